// The playback volume of an ALSA device through its card's mixer: the
// "Master" control, else "PCM", else the first control with a playback
// volume, its range mapped onto 0-65535.
#include "platform/sound/alsa_mixer.h"

#ifdef BRELVO_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

namespace wave_mixer {

#ifdef BRELVO_HAVE_ALSA
namespace {

// The mixer of a PCM device's card: "hw:N" for "hw:N,M" and "plughw:N,M",
// else the device's own name ("default" names the default card's mixer).
std::string MixerName(const std::string& pcm) {
  for (const char* prefix : {"hw:", "plughw:"}) {
    const std::string p = prefix;
    // For "plughw:1,0" the count is 8 - 7 = 1, which gives "hw:1". Without a comma find returns
    // npos, the count is huge and substr stops at the end of the string, so "hw:0" stays whole.
    if (pcm.rfind(p, 0) == 0) return "hw:" + pcm.substr(p.size(), pcm.find(',') - p.size());
  }
  return pcm;
}

// Opened afresh for a single Get or Set. The constructor reports no error, so ok() must be checked
// before mono, Read or Write, which use elem_ unchecked.
class Mixer {
 public:
  explicit Mixer(const std::string& pcm) {
    if (snd_mixer_open(&handle_, 0) < 0) {
      handle_ = nullptr;
      return;
    }
    // Leaving here keeps elem_ null, so ok() is false, while handle_ stays set for the destructor
    // to close.
    if (snd_mixer_attach(handle_, MixerName(pcm).c_str()) < 0 || snd_mixer_selem_register(handle_, nullptr, nullptr) < 0 ||
        snd_mixer_load(handle_) < 0)
      return;
    snd_mixer_elem_t* any = nullptr;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(handle_); e; e = snd_mixer_elem_next(e)) {
      if (!snd_mixer_selem_is_active(e) || !snd_mixer_selem_has_playback_volume(e)) continue;
      const std::string name = snd_mixer_selem_get_name(e);
      if (name == "Master") {
        elem_ = e;
        break;
      }
      // elem_ can only hold a "PCM" control at this point, so the first one is kept. The loop runs
      // on in case a "Master" follows.
      if (name == "PCM" && (!elem_ || std::string(snd_mixer_selem_get_name(elem_)) != "PCM")) elem_ = e;
      if (!any) any = e;
    }
    if (!elem_) elem_ = any;
    // Read divides by max_ - min_, so a control with an empty range is dropped here.
    if (elem_ && (snd_mixer_selem_get_playback_volume_range(elem_, &min_, &max_) < 0 || max_ <= min_)) elem_ = nullptr;
  }
  ~Mixer() {
    if (handle_) snd_mixer_close(handle_);
  }
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  bool ok() const { return elem_ != nullptr; }
  bool mono() const { return snd_mixer_selem_is_playback_mono(elem_); }
  bool Read(snd_mixer_selem_channel_id_t ch, uint32_t* level) const {
    long v = 0;
    if (snd_mixer_selem_get_playback_volume(elem_, ch, &v) < 0) return false;
    // Clamping keeps the level within 0-65535, and adding half the range rounds to nearest. With a
    // range of 0-87, 40 reads as (2621400 + 43) / 87 = 30131, and Write turns that back into
    // (2621397 + 32767) / 65535 = 40.
    if (v < min_) v = min_;
    if (v > max_) v = max_;
    *level = uint32_t(((v - min_) * 65535 + (max_ - min_) / 2) / (max_ - min_));
    return true;
  }
  bool Write(snd_mixer_selem_channel_id_t ch, uint32_t level) const {
    // Only the low 16 bits count: 0x10000 is written as 0, not as full volume.
    const long v = min_ + (long(level & 0xFFFF) * (max_ - min_) + 32767) / 65535;
    return snd_mixer_selem_set_playback_volume(elem_, ch, v) >= 0;
  }

 private:
  snd_mixer_t* handle_ = nullptr;
  snd_mixer_elem_t* elem_ = nullptr;
  long min_ = 0, max_ = 0;
};

}  // namespace

bool Get(const std::string& pcm, uint32_t* left, uint32_t* right) {
  Mixer m(pcm);
  if (!m.ok() || !m.Read(SND_MIXER_SCHN_FRONT_LEFT, left)) return false;
  // A right channel that cannot be read takes the left level and is not an error.
  if (m.mono() || !m.Read(SND_MIXER_SCHN_FRONT_RIGHT, right)) *right = *left;
  return true;
}

bool Set(const std::string& pcm, uint32_t left, uint32_t right) {
  Mixer m(pcm);
  if (!m.ok()) return false;
  if (m.mono()) return m.Write(SND_MIXER_SCHN_MONO, left);
  return m.Write(SND_MIXER_SCHN_FRONT_LEFT, left) && m.Write(SND_MIXER_SCHN_FRONT_RIGHT, right);
}
#else
bool Get(const std::string&, uint32_t*, uint32_t*) { return false; }
bool Set(const std::string&, uint32_t, uint32_t) { return false; }
#endif

}  // namespace wave_mixer
