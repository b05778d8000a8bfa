// The timed tracks: opening the sound and MIDI streams, passing segments,
// starting only once enough is buffered, play control and positions.
#include "orxplay/timed_tracks.h"

namespace kxp {

namespace {

// Plays a stream's sound and MIDI tracks through two libraries with the same call shape, chosen by
// a midi flag. TimedSegment opens a stream and feeds it, and TimedSetup carries out a start
// requested earlier. StartTrack either starts a track or marks it pending, and TimedTurn must be
// called repeatedly to retry pending ones. Stopping, pausing and releasing store the position in
// kept before ending the tracks, and starting or resuming reads it back. The playing, paused and
// released flags describe the player, while the track flags describe the streams.
struct LibReport {
  int32_t state, position, buffered, w3, w4, w5;
};

TimedApi& Api(bool midi) { return midi ? Libs().midi : Libs().audio; }
TimedTrack& Track(KxPlayer* pl, bool midi) { return midi ? pl->midi : pl->audio; }
int32_t DecoderError(bool midi) { return midi ? KXP_ERR_MIDIDECODER : KXP_ERR_AUDIODECODER; }
bool SwitchedOff(const KxPlayer* pl, bool midi) { return midi ? pl->params.no_midi : pl->params.no_audio; }

int32_t OpenStream(KxPlayer* pl, bool midi) {
  TimedTrack& t = Track(pl, midi);
  if (t.open) return 0;
  int32_t rc = Api(midi).Open(&t.id);
  if (rc) return rc == (midi ? 9993 : 9593) ? KXP_ERR_MEM : DecoderError(midi);
  t.open = true;
  return 0;
}

bool Report(KxPlayer* pl, bool midi, LibReport* r) {
  *r = LibReport{};
  TimedTrack& t = Track(pl, midi);
  return t.open && Api(midi).GetReport(t.id, r, sizeof *r) == 0;
}

// Without a note 3000 must be buffered. A note's backlog replaces that but is raised to at least
// 1000, so 0 becomes 1000 and 4000 stays.
int32_t Threshold(const KxPlayer* pl, bool midi) {
  int32_t v = 3000;
  if (pl->noteSeen) v = int32_t(midi ? pl->note.midiBacklog : pl->note.audioBacklog);
  return v < 1000 ? 1000 : v;
}

// Starts now when enough is buffered, else leaves a start pending at pos.
int32_t StartTrack(KxPlayer* pl, bool midi, int32_t pos) {
  TimedTrack& t = Track(pl, midi);
  TimedApi& A = Api(midi);
  LibReport r{};
  if (!Report(pl, midi, &r)) return DecoderError(midi);
  if (midi && pl->noteSeen && !t.eofSent && r.buffered >= int32_t(pl->note.midiLength)) {
    A.SetEOF(t.id);
    t.eofSent = true;
  }
  // Once no more data is due, waiting for the threshold would hold a short track back for good.
  bool ended = pl->eof || t.eofSent || r.w3;
  // With a threshold of 4000 and 2500 buffered, a start at 0 waits, but goes ahead once the end is
  // marked. A start at 2500 waits even then, as nothing is buffered beyond it. Waiting counts as
  // success.
  if ((r.buffered < Threshold(pl, midi) && !ended) || pos >= r.buffered) {
    t.pending = true;
    t.pendingPos = pos;
    return 0;
  }
  if (!midi && pl->noteSeen && pl->note.hasAudioParams) {
    t.params[2] = int32_t(pl->note.maxBacklog);
    t.params[3] = int32_t(pl->note.originalBacklog);
    t.params[4] = int32_t(pl->note.breakBacklog);
  }
  // The sound library takes all five parameters, 20 bytes; the MIDI library takes the first, 4
  // bytes.
  A.SetParams(t.id, t.params, midi ? 4 : 20);
  t.pending = false;
  if (A.StartPlay(t.id, pos)) return DecoderError(midi);
  t.playing = true;
  return 0;
}

void StopTrack(KxPlayer* pl, bool midi) {
  TimedTrack& t = Track(pl, midi);
  if (t.open && (t.playing || t.pending)) {
    // Terminate's position is dropped, so callers that need it must ask TimedPosition before
    // stopping.
    int32_t at = 0;
    Api(midi).Terminate(t.id, &at);
  }
  t.playing = t.pending = false;
}

int32_t TakeDevices(KxPlayer* pl) {
  for (bool midi : {false, true}) {
    TimedTrack& t = Track(pl, midi);
    if (!t.present || !t.open || SwitchedOff(pl, midi) || t.device) continue;
    TimedApi& A = Api(midi);
    A.SetParams(t.id, t.params, midi ? 4 : 20);
    if (A.GetDevice(t.id) != 0) {
      // If MIDI is refused its device, the sound device is given back so that it is not held
      // alone.
      if (midi && pl->audio.device) {
        Libs().audio.ReleaseDevice(pl->audio.id);
        pl->audio.device = false;
      }
      return KXP_ERR_RESOURCE;
    }
    t.device = true;
  }
  return 0;
}

void GiveDevices(KxPlayer* pl) {
  for (bool midi : {false, true}) {
    TimedTrack& t = Track(pl, midi);
    if (t.device) Api(midi).ReleaseDevice(t.id);
    t.device = false;
  }
}

// Restarts the tracks that are present, hold their device and are not playing.
int32_t RestartHeld(KxPlayer* pl, int32_t pos) {
  for (bool midi : {false, true}) {
    TimedTrack& t = Track(pl, midi);
    // Switched-off tracks get no device from TakeDevices, and released ones have given theirs up,
    // so this test keeps both silent.
    if (!t.present || !t.device || t.playing) continue;
    if (int32_t rc = StartTrack(pl, midi, pos)) {
      // Sound was handled first, so it may already be running when MIDI fails.
      if (midi) StopTrack(pl, false);
      return rc;
    }
  }
  return 0;
}

int32_t TrackPosition(KxPlayer* pl, bool midi) {
  TimedTrack& t = Track(pl, midi);
  if (t.pending) return t.pendingPos;
  LibReport r{};
  if (!Report(pl, midi, &r)) return 0;
  if (r.state == 1) return r.position;
  if (r.state == 2) return r.buffered;
  return 0;
}

int32_t Buffered(KxPlayer* pl, bool midi) {
  LibReport r{};
  Report(pl, midi, &r);
  return r.buffered;
}

bool TrackPlaying(KxPlayer* pl, bool midi) {
  TimedTrack& t = Track(pl, midi);
  return t.present && (t.playing || t.pending);
}

}  // namespace

int32_t TimedSetup(KxPlayer* pl) {
  if (pl->noteSeen) {
    pl->audio.present |= pl->note.hasAudio;
    pl->midi.present |= pl->note.hasMidi;
    for (bool midi : {false, true})
      if (Track(pl, midi).present)
        if (int32_t rc = OpenStream(pl, midi)) return rc;
  }
  pl->timed = true;
  pl->hasTimed = pl->audio.present || pl->midi.present;
  // With no track yet the pending flags survive; the first segment of a track calls this method
  // again and uses them.
  if (!pl->hasTimed) return 0;
  int32_t rc = 0;
  if (pl->startPending) {
    if (pl->pausePending) {
      // A start with a pause takes the devices but starts no track; TimedResume does that later.
      pl->playing = pl->paused = true;
      if (!pl->released) rc = TakeDevices(pl);
    } else {
      rc = TimedStart(pl);
    }
  }
  pl->startPending = pl->pausePending = false;
  return rc;
}

int32_t TimedSegment(KxPlayer* pl, int type, const uint8_t* data, size_t n) {
  // Type 62 goes to MIDI and other types to sound.
  bool midi = type == 62;
  TimedTrack& t = Track(pl, midi);
  if (int32_t rc = OpenStream(pl, midi)) return rc;
  bool first = !t.present;
  int32_t rc = Api(midi).Input(t.id, type, data, int32_t(n));
  if (rc) return rc == (midi ? 9993 : 9593) ? KXP_ERR_MEM : DecoderError(midi);
  // The first segment of a track the note did not announce makes it present and runs the setup.
  if (first) {
    t.present = true;
    return TimedSetup(pl);
  }
  return 0;
}

int32_t TimedVolume(KxPlayer* pl, const uint8_t* p, size_t n) {
  // Events beyond the twentieth are dropped without an error.
  if (pl->volumeCount >= 20) return 0;
  if (n == 0) return KXP_ERR_VOLUME;
  VolumeEvent e{};
  if ((p[0] & 0x0F) == 1) {
    if (n != 7) return KXP_ERR_VOLUME;
    e.midiAbsolute = p[0] & 0x10;
    e.audioAbsolute = p[0] & 0x40;
    e.time = uint32_t(p[1]) | uint32_t(p[2]) << 8 | uint32_t(p[3]) << 16 | uint32_t(p[4]) << 24;
    // Multiplying by 257 spreads 0..255 over 0..65535: a byte of 128 gives 32896, or -32896 with
    // the sign bit 0x80 set. If the low four bits of the first byte are not 1, an all-zero event
    // is stored.
    e.audio = p[5] * 257 * ((p[0] & 0x80) ? -1 : 1);
    e.midi = p[6] * 257 * ((p[0] & 0x20) ? -1 : 1);
  }
  pl->volume[pl->volumeCount++] = e;
  return 0;
}

void TimedTurn(KxPlayer* pl) {
  for (bool midi : {false, true}) {
    TimedTrack& t = Track(pl, midi);
    if (!t.open) continue;
    Api(midi).Heartbeat();
    if (t.pending) {
      // Cleared first because StartTrack sets it again if the track must go on waiting. A start
      // that fails here is not retried.
      t.pending = false;
      StartTrack(pl, midi, t.pendingPos);
    }
  }
}

void TimedMarkEnd(KxPlayer* pl) {
  for (bool midi : {false, true}) {
    TimedTrack& t = Track(pl, midi);
    // eofSent is shared with StartTrack, so the stream is told of its end once.
    if (t.open && !t.eofSent) Api(midi).SetEOF(t.id), t.eofSent = true;
  }
}

void TimedClose(KxPlayer* pl) {
  // Playback ends and the devices go back while the stream ids are still open.
  TimedStop(pl);
  for (bool midi : {false, true}) {
    TimedTrack& t = Track(pl, midi);
    if (t.open) Api(midi).Close(t.id);
    t.open = false;
  }
}

int32_t TimedStart(KxPlayer* pl) {
  if (!pl->released)
    if (int32_t rc = TakeDevices(pl)) return rc;
  if (int32_t rc = RestartHeld(pl, pl->kept)) return rc;
  // While released, no track starts above, yet the player counts as playing, and TimedResumeSound
  // picks it up from kept.
  pl->playing = true;
  pl->paused = false;
  return 0;
}

int32_t TimedStop(KxPlayer* pl) {
  // This must come before the stops: with no track playing or pending, TimedPosition just returns
  // kept.
  if (pl->hasTimed) pl->kept = TimedPosition(pl);
  StopTrack(pl, false);
  StopTrack(pl, true);
  GiveDevices(pl);
  pl->playing = pl->paused = false;
  return 0;
}

int32_t TimedPause(KxPlayer* pl) {
  if (!pl->playing) return KXP_ERR_NOTPLAYING;
  if (pl->paused) return 0;
  pl->kept = TimedPosition(pl);
  StopTrack(pl, false);
  StopTrack(pl, true);
  // The player stays playing and the devices stay held, unlike in TimedStop.
  pl->paused = true;
  return 0;
}

int32_t TimedResume(KxPlayer* pl) {
  if (!pl->playing) return KXP_ERR_NOTPLAYING;
  if (!pl->paused) return 0;
  int32_t rc = RestartHeld(pl, pl->kept);
  pl->paused = false;
  return rc;
}

int32_t TimedRelease(KxPlayer* pl) {
  if (!pl->hasTimed || pl->released) return 0;
  int32_t pos = TimedPosition(pl);
  StopTrack(pl, false);
  StopTrack(pl, true);
  pl->kept = pos;
  GiveDevices(pl);
  // The playing and paused flags are left alone so that TimedResumeSound knows whether to restart.
  pl->released = true;
  return 0;
}

int32_t TimedResumeSound(KxPlayer* pl) {
  if (!pl->released) return 0;
  pl->released = false;
  if (!pl->playing) return 0;
  if (int32_t rc = TakeDevices(pl)) return rc;
  return pl->paused ? 0 : RestartHeld(pl, pl->kept);
}

int32_t TimedSetPosition(KxPlayer* pl, int32_t ms) {
  if (ms < 0 || ms > TimedLength(pl)) return KXP_ERR_POSITION;
  pl->kept = ms;
  // Noted before the stops clear the flags. A paused player has no running tracks, so it just
  // keeps the new position.
  bool wasA = TrackPlaying(pl, false), wasM = TrackPlaying(pl, true);
  StopTrack(pl, false);
  StopTrack(pl, true);
  int32_t rc = 0;
  if (wasA) rc = StartTrack(pl, false, ms);
  if (!rc && wasM) rc = StartTrack(pl, true, ms);
  if (rc) {
    StopTrack(pl, false);
    StopTrack(pl, true);
    pl->playing = false;
  }
  return rc;
}

int32_t TimedPosition(KxPlayer* pl) {
  bool a = TrackPlaying(pl, false), m = TrackPlaying(pl, true);
  if (pl->hasTimed && pl->playing && !pl->paused && (a || m)) {
    if (a && m)
      return pl->noteSeen && pl->note.midiLength < pl->note.audioLength ? TrackPosition(pl, false)
                                                                          : TrackPosition(pl, true);
    return TrackPosition(pl, m);
  }
  return pl->kept;
}

int32_t TimedLength(KxPlayer* pl) {
  if (!pl->hasTimed) return 0;
  bool a = pl->audio.present, m = pl->midi.present;
  // At least one track is present here, so equal flags below mean both.
  if (a != m) return Buffered(pl, m);
  int32_t ba = Buffered(pl, false), bm = Buffered(pl, true);
  int32_t big = ba > bm ? ba : bm, small = ba < bm ? ba : bm;
  if (pl->eof) return big;
  if (!pl->noteSeen) return small;
  bool ca = ba >= int32_t(pl->note.audioLength), cm = bm >= int32_t(pl->note.midiLength);
  if (ca && cm) return big;
  // A complete track no longer limits the length, so the one still arriving does: with sound
  // complete at 3000 and 5000 of 9000 MIDI buffered, the result is 5000.
  if (ca) return bm;
  if (cm) return ba;
  return small;
}

bool TimedEndCheck(KxPlayer* pl) {
  if (!pl->noteSeen) return pl->endReached = false;
  int32_t pos = TimedPosition(pl);
  bool end = true;
  for (bool midi : {false, true}) {
    uint32_t len = midi ? pl->note.midiLength : pl->note.audioLength;
    // Absent and switched-off tracks do not hold up the end; the others must be passed. With
    // lengths 5000 and 7000, position 6000 is not the end.
    if (!(SwitchedOff(pl, midi) || !Track(pl, midi).present || pos >= int32_t(len))) end = false;
  }
  pl->endReached = end;
  if (end && pl->playing) TimedStop(pl);
  return end;
}

bool TimedDevicesHeld(const KxPlayer* pl, bool midi) { return midi ? pl->midi.device : pl->audio.device; }

}  // namespace kxp
