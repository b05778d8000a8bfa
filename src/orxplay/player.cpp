// The player: the exported interface, the player record and the routing of a
// stream's bytes to the slide-show track, the image track or, record by
// record, to the image, sound, MIDI, note and volume handling.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "orxplay/image_track.h"
#include "orxplay/show_track.h"
#include "orxplay/timed_tracks.h"

using namespace kxp;

namespace {

// Bytes gathered at most before the kind of stream must be settled. A first piece at least this
// long is judged where it lies, without copying.
constexpr size_t kProbe = 2000;
// Bytes in a palette table: 256 entries of four. KxpOpen copies this many into SharedPalette's
// entries, so the two sizes must stay in step.
constexpr size_t kPaletteTable = 1024;

bool g_started = false;
int g_open = 0;
// Indexed by the KXP_HOOK_* values and shared by all players; KxpStartUp clears them.
KxpControlHook g_hooks[5] = {};
KxpInputHook g_inputHook = nullptr;
KxpReportHook g_reportHook = nullptr;

// With no hook set the status itself comes back, so a nonzero answer means a refusal only where
// the caller passed 0.
int32_t Hook(int index, KxPlayer* pl, int32_t status) {
  return g_hooks[index] ? g_hooks[index](pl, status) : status;
}

// Nulls what it frees, because KxpClose calls it again after the routing has already done so.
void FreeProbe(KxPlayer* pl) {
  std::free(pl->probe);
  pl->probe = nullptr;
  pl->probeFill = 0;
  std::free(pl->paletteTable);
  pl->paletteTable = nullptr;
}

// Folds the progress of one feed into what the next report will show. The first valid progress
// fixes the tag, the transparent value and the rectangle.
void TakeProgress(KxPlayer* pl, const ImageProgress& p) {
  if (!p.valid) return;
  if (!pl->imageKnown) {
    pl->imageKnown = pl->newImage = true;
    pl->transparent = p.transparent;
    pl->tag = p.tag;
    pl->left = p.left, pl->top = p.top, pl->right = p.right, pl->bottom = p.bottom;
  } else if (p.changed) {
    // If newImage is clear, the last change has been reported and the rectangle starts afresh.
    // Otherwise it grows to cover both changes: 0,0-10,10 and then 5,5-20,20 give 0,0-20,20.
    if (!pl->newImage) {
      pl->left = p.left, pl->top = p.top, pl->right = p.right, pl->bottom = p.bottom;
    } else {
      pl->left = std::min(pl->left, p.left), pl->top = std::min(pl->top, p.top);
      pl->right = std::max(pl->right, p.right), pl->bottom = std::max(pl->bottom, p.bottom);
    }
    pl->newImage = true;
  }
  if (!pl->complete && p.complete) pl->complete = p.complete;
}

int32_t FeedImage(KxPlayer* pl, const uint8_t* data, size_t n) {
  ImageProgress p{};
  int32_t rc = ImageTrackFeed(pl, data, n, &p);
  if (rc) return rc;
  TakeProgress(pl, p);
  return 0;
}

int32_t Route(KxPlayer* pl, const Record& r) {
  pl->records += 1;
  switch (r.type) {
    case 56: {
      if (!ParseNote(r.payload, r.length, &pl->note)) return KXP_ERR_BADDATA;
      pl->noteSeen = true;
      // A stream whose note says it has no image counts as complete at once. Setting noImage also
      // keeps later records away from the released track.
      if (!pl->note.hasImage) {
        pl->noImage = true;
        pl->complete = 1;
        ImageTrackRelease(pl);
      }
      // TimedSetup gets only the player, so the note must be stored in it before this call.
      return TimedSetup(pl);
    }
    case 57:
      return TimedVolume(pl, r.payload, r.length);
    case 55: case 58: case 59: case 60: case 61: case 62:
      return TimedSegment(pl, r.type, r.payload, r.length);
    case 11: {
      // The result is held back instead of returned at once, so that the end is marked even when
      // the image track fails.
      int32_t rc = pl->noImage ? 0 : FeedImage(pl, r.at, r.total);
      pl->eof = true;
      TimedMarkEnd(pl);  // the sound ends with the stream
      return rc;
    }
    default:
      // The image track gets the record from r.at over its total length, where the timed tracks
      // get just the payload.
      return pl->noImage ? 0 : FeedImage(pl, r.at, r.total);
  }
}

// Feeds the record reader and routes every complete record.
int32_t RouteRecords(KxPlayer* pl, const uint8_t* data, size_t n) {
  // Append may take less than it is given. Routing the complete records makes room for the next
  // round, so a piece larger than the reader's buffer passes through in several turns.
  for (;;) {
    size_t k = pl->reader.Append(data, n);
    data += k, n -= k;
    pl->fed += k;
    Record r{};
    bool any = false;
    while (pl->reader.Next(&r)) {
      any = true;
      if (int32_t rc = Route(pl, r)) return rc;
    }
    if (n == 0) {
      // False while part of a record is still held. A call without data also gets here and routes
      // whatever complete records are waiting.
      pl->consumed = pl->reader.Empty();
      return 0;
    }
    if (k == 0 && !any) return KXP_ERR_BADDATA;  // cannot happen with a whole record always fitting
  }
}

// Decides, once, what the stream is. Answers 0 with *wait set when more
// bytes are needed, and with *bare set as well when the call is to end at
// once (the slide-show library cannot tell yet).
int32_t Probe(KxPlayer* pl, const uint8_t*& data, size_t& n, bool* wait, bool* bare) {
  Libraries& L = Libs();
  *wait = false;
  size_t taken = 0;
  // Once gathering has begun it must go on, even if the next piece is large. With 1500 bytes held
  // and 800 arriving, 500 are taken and 300 stay in the caller's piece.
  if (n < kProbe || pl->probeFill) {
    taken = std::min(n, kProbe - pl->probeFill);
    std::memcpy(pl->probe + pl->probeFill, data, taken);
    pl->probeFill += taken;
  }
  const uint8_t* view = pl->probeFill ? pl->probe : data;
  size_t viewLen = pl->probeFill ? pl->probeFill : n;
  // The first word is the block's own size: 24 words of 4 bytes make 96.
  uint32_t showInfo[24] = {96};
  int32_t st = TranslateShow(L.show.StreamInfo(view, int32_t(viewLen), showInfo));
  // Not ready and unsupported only mean that the show library does not claim these bytes; the
  // image tests below still get their turn.
  if (st && st != KXP_ERR_NOTREADY && st != KXP_ERR_UNSUPPORTED) return st;
  if (!st && showInfo[4]) {
    if (!showInfo[3]) return *wait = *bare = true, 0;
    // A slide show: the probe's bytes, then the rest of the given ones, go
    // to the show; the routing is decided once the show is open.
    pl->showMode = true;
    // The gathered bytes come first and the piece resumes after the part already copied, so the
    // show sees the stream in order, with no byte twice.
    int32_t rc = pl->probeFill ? ShowInput(pl, pl->probe, pl->probeFill) : 0;
    if (!rc && n > taken) rc = ShowInput(pl, data + taken, n - taken);
    if (pl->show) {
      FreeProbe(pl);
      pl->decided = true;
    }
    data += n, n = 0;
    return rc;
  }
  bool skipInfo = false;
  // A stream without an image is settled by its note alone, and the image query is skipped. A
  // negative answer from FindNote is bad data; 0 lets the note's hasImage count; any other value
  // leaves the decision to ImageInfo.
  if (viewLen > 8 && view[0] == 'K' && view[1] == 'X') {
    Note note{};
    int f = FindNote(view, viewLen, &note, nullptr);
    if (f < 0) return KXP_ERR_BADDATA;
    if (f == 0 && !note.hasImage) {
      pl->noImage = true;
      pl->complete = 1;
      pl->decided = true;
      skipInfo = true;
    }
  }
  if (!skipInfo) {
    KxImageInfo ii{};
    ii.size = sizeof ii;
    uint32_t rc = L.dec.ImageInfo(view, uint32_t(viewLen), &ii);
    if (rc == KX_NO_READER || rc == KX_ERR_FOREIGN_UNSUPPORTED || rc == KX_ERR_FOREIGN_UNKNOWN)
      return KXP_ERR_UNSUPPORTED;
    if (rc == KX_ERR_INCOMPLETE) {
      // Waiting makes sense only while the probe has room and the end is not marked. By then the
      // whole piece has been copied, so returning loses nothing. With 2000 bytes in view, an
      // incomplete answer becomes unsupported.
      if (viewLen < kProbe && !pl->eof) return *wait = true, 0;
      return KXP_ERR_UNSUPPORTED;
    }
    if (rc) return TranslateDec(rc);
    if (ii.format_tag != KX_TAG_ORX) {
      pl->foreign = true;
      if (pl->params.no_image || !pl->track) return KXP_ERR_UNSUPPORTED;
    }
    pl->decided = true;
  }
  if (!pl->foreign) {
    // The opening eight bytes go straight to the image track, ahead of the records that
    // RouteRecords will feed it.
    if (!pl->noImage && pl->track)
      if (int32_t rc = FeedImage(pl, view, 8)) return rc;
    // Gathered bytes must enter the reader before the rest of the piece. If the piece was judged
    // in place the probe is empty, and RouteRecords takes all of it.
    if (pl->probeFill) pl->fed += pl->reader.Append(pl->probe, pl->probeFill);
    FreeProbe(pl);
  }
  data += taken, n -= taken;
  return 0;
}

// Copies a report into the caller's block (as much as its size word asks
// for) and lets the report hook decide the answer.
int32_t DeliverReport(KxPlayer* pl, const KxpReport& r, KxpReport* out, int32_t status) {
  // Read the size before the block is cleared, since the clearing wipes it. A larger block ends in
  // zeros; a smaller one gets only the leading fields.
  size_t room = out->size;
  std::memset(out, 0, room);
  std::memcpy(out, &r, std::min(room, sizeof r));
  if (room < sizeof out->size) std::memcpy(out, &r.size, room);
  // The hook sees the filled block and may change it. Any nonzero answer leaves as
  // KXP_HOOK_REFUSED, and without a hook that includes a failed status.
  int32_t answer = g_reportHook ? g_reportHook(pl, out, status) : status;
  return answer ? KXP_HOOK_REFUSED : status;
}

// An open show takes its bytes directly. For everything else TimedTurn comes first, even when the
// call brings no data, which is what makes KxpHeartBeat useful to the sound.
int32_t Input(KxPlayer* pl, const uint8_t* data, size_t n, bool* bare) {
  if (pl->showMode && pl->decided) return ShowInput(pl, data, n);
  TimedTurn(pl);
  if (!pl->decided && n) {
    bool wait = false;
    bool fromProbe = pl->probeFill > 0 || n < kProbe;
    if (int32_t rc = Probe(pl, data, n, &wait, bare)) return rc;
    if (wait || pl->showMode) return 0;
    if (pl->foreign) {
      // Probe leaves a foreign picture's gathered bytes in place, so they are fed here before the
      // rest. In the 1500 and 800 case, 2000 bytes go in now and the last 300 below.
      if (fromProbe && pl->probeFill)
        if (int32_t rc = FeedImage(pl, pl->probe, pl->probeFill)) return FreeProbe(pl), rc;
      FreeProbe(pl);
    }
  }
  if (!pl->decided) return 0;
  if (pl->foreign) {
    int32_t rc = n ? FeedImage(pl, data, n) : FeedImage(pl, nullptr, 0);
    // Foreign bytes bypass the record reader, which does the counting otherwise. This value lies
    // above the 50 that KxpGetReport tests, so the report can show the play as ended.
    pl->fed = 1000;
    return rc;
  }
  return RouteRecords(pl, data, n);
}

}  // namespace

extern "C" {

// Loading the library already calls this, so a host's own call answers KXP_ERR_INIT unless that
// start failed or KxpShutDown came between. After a failed load it answers KXP_ERR_CODECHECK,
// because LoadLibraries does not try again.
int32_t KxpStartUp(const KxpStartupBlock* block) {
  if (g_started) return KXP_ERR_INIT;
  if (block && block->size < 16) return KXP_ERR_SMALLBLOCK;
  // The two paired words must be both zero or both nonzero.
  if (block && ((block->paired_a == 0) != (block->paired_b == 0))) return KXP_ERR_BADARG;
  if (!LoadLibraries()) return KXP_ERR_CODECHECK;
  Libs().audio.StartUp();
  Libs().midi.StartUp();
  // A restart drops every hook, so a host must set its hooks after this call.
  for (auto& h : g_hooks) h = nullptr;
  g_inputHook = nullptr;
  g_reportHook = nullptr;
  g_started = true;
  return 0;
}

// Close the players first: once g_started is false, KxpClose answers KXP_ERR_INIT and frees
// nothing. A repeated shutdown succeeds without touching the libraries.
int32_t KxpShutDown() {
  if (g_started) {
    Libs().audio.ShutDown();
    Libs().midi.ShutDown();
  }
  g_started = false;
  return 0;
}

// Sets defaults, lays the caller's block over them, checks the result and only then allocates. The
// caller's handle stays null until everything has succeeded.
int32_t KxpOpen(KxpPlayer* out, const KxpOpenParams* given) {
  if (out) *out = nullptr;
  if (!g_started) return KXP_ERR_INIT;
  if (!out) return KXP_ERR_BADARG;
  KxpOpenParams o{};
  o.size = sizeof o;
  o.depth = 24;
  o.transparent_index = 0xFFFF;
  // Copies no more than the caller's size word claims, so fields beyond it keep their defaults: a
  // size of 8 sets the depth and leaves transparent_index at 0xFFFF.
  if (given) std::memcpy(&o, given, std::min<size_t>(given->size, sizeof o));
  o.size = sizeof o;
  KxPlayer* shared = o.shared_player;
  if (shared) {
    // The shared player's choices replace the caller's, which is why the depth and palette checks
    // below pass over a sharing player.
    o.depth = shared->params.depth;
    o.no_image = shared->params.no_image;
    o.gamma = shared->params.gamma;
    o.palette_mode = shared->params.palette_mode;
    o.palette = nullptr;
  }
  if (!o.no_image && !shared && o.palette_mode != 2) {
    if (o.depth != 4 && o.depth != 8 && o.depth != 16 && o.depth != 24) return KXP_ERR_UNSUPPORTED;
    if (o.palette && o.depth == 8 && (o.palette_count < 1 || o.palette_count > 256)) return KXP_ERR_BADARG;
    if (o.palette && o.depth == 4 && (o.palette_count < 1 || o.palette_count > 16)) return KXP_ERR_BADARG;
  }
  if (o.no_image && o.no_audio && o.no_midi) return KXP_ERR_BADARG;
  if (o.audio_format != 0 && o.audio_format != 1 && o.audio_format != 2 && o.audio_format != 4 &&
      o.audio_format != 8)
    return KXP_ERR_BADARG;
  auto* pl = new (std::nothrow) KxPlayer{};
  if (!pl) return KXP_ERR_MEM;
  g_open += 1;
  pl->params = o;
  pl->transparent = 0;
  pl->probe = static_cast<uint8_t*>(std::malloc(kProbe));
  pl->paletteTable = static_cast<uint8_t*>(std::calloc(1, kPaletteTable));
  // From here on a failure is kept in rc, so that one call to KxpClose can undo a half-built
  // player.
  int32_t rc = 0;
  if (!pl->probe || !pl->paletteTable || !pl->reader.Create(kRecordBuffer)) rc = KXP_ERR_MEM;
  if (!rc && !o.no_image) {
    if (shared && !shared->track) rc = KXP_ERR_PREVIOUS;
    else rc = ImageTrackCreate(pl, o, shared ? shared->track : nullptr);
  }
  if (!rc) {
    // Formats 1, 2, 4 and 8 become 11/8, 11/16, 22/8 and 22/16 (kHz/bits); format 0 leaves both at
    // 0.
    int rate = o.audio_format == 0 ? 0 : (o.audio_format <= 2 ? 11 : 22);
    int bits = o.audio_format == 0 ? 0 : (o.audio_format == 1 || o.audio_format == 4) ? 8 : 16;
    pl->audio.params[0] = rate;
    pl->audio.params[1] = bits;
    if (o.no_image) pl->noImage = true;
  }
  // A player opened on one that shares its palette joins the same SharedPalette and raises its use
  // count. Otherwise a sharing player makes a new one with a count of 1.
  if (!rc && shared && shared->paletteSharing) {
    if (!shared->shared) rc = KXP_ERR_PREVIOUS;
    else pl->shared = shared->shared, shared->shared->uses += 1, pl->paletteSharing = true;
  } else if (!rc && pl->paletteSharing) {
    pl->shared = new (std::nothrow) SharedPalette{};
    if (!pl->shared) rc = KXP_ERR_MEM;
    else {
      // The shared palette needs its own copy, because FreeProbe releases paletteTable.
      std::memcpy(pl->shared->entries, pl->paletteTable, kPaletteTable);
      pl->shared->count = pl->paletteCount;
      pl->shared->uses = 1;
    }
  }
  if (rc) {
    // This also runs the close hook, so a host can see a close for a player whose KxpOpen failed.
    KxpClose(pl);
    return rc;
  }
  *out = pl;
  return 0;
}

// The tracks close first, then the hook runs while the record still exists, then the memory goes.
// The hook's answer is passed on but cannot stop the close: the handle is dead even when the
// result is nonzero.
int32_t KxpClose(KxpPlayer pl) {
  if (!g_started) return KXP_ERR_INIT;
  if (!pl) return KXP_ERR_BADARG;
  ShowClose(pl);
  TimedClose(pl);
  int32_t rc = Hook(KXP_HOOK_CLOSE, pl, 0);
  FreeProbe(pl);
  pl->reader.Destroy();
  ImageTrackRelease(pl);
  // Whichever player closes last deletes the shared palette.
  if (pl->shared && --pl->shared->uses == 0) delete pl->shared;
  delete pl;
  g_open -= 1;
  return rc;
}

int32_t KxpInputStream(KxpPlayer pl, const void* data, int32_t length) {
  if (!pl) return KXP_ERR_BADARG;
  // Null data or a negative length turns into a call without data, not an error.
  if (!data || length < 0) length = 0;
  bool bare = false;
  int32_t rc = Input(pl, static_cast<const uint8_t*>(data), size_t(length), &bare);
  // An undecided slide show ends the call here, before the end check and the input hook.
  if (bare) return 0;
  TimedEndCheck(pl);
  // The hook gets the caller's pointer with the corrected length, and its answer replaces the
  // result, errors included.
  return g_inputHook ? g_inputHook(pl, data, length, rc) : rc;
}

int32_t KxpSetEOFMark(KxpPlayer pl) {
  if (!pl) return KXP_ERR_BADARG;
  // Probe reads this flag too: after it, an incomplete beginning is no longer waited for.
  pl->eof = true;
  if (!pl->show) TimedMarkEnd(pl);
  return 0;
}

int32_t KxpHeartBeat(KxpPlayer pl) {
  if (!pl) return KXP_ERR_BADARG;
  // Taking the ordinary input path means the input hook also runs on each heartbeat, with null
  // data and length 0.
  return KxpInputStream(pl, nullptr, 0);
}

int32_t KxpGetReport(KxpPlayer pl, KxpReport* out) {
  if (!pl) return KXP_ERR_BADARG;
  if (!out) {
    // Asking without a block just acknowledges the picture: the next change starts a new
    // rectangle.
    pl->newImage = false;
    return 0;
  }
  KxpReport r{};
  r.size = 76;
  int32_t status = 0;
  if (pl->show) {
    bool askPause = false, askResume = false;
    status = ShowReport(pl, &r, &askPause, &askResume);
    // The report only passes these requests on; the hooks' answers are not used.
    if (askPause) Hook(KXP_HOOK_PAUSE, pl, 0);
    if (askResume) Hook(KXP_HOOK_RESUME, pl, 0);
    return DeliverReport(pl, r, out, status);
  }
  r.image_known = r.image_known_2 = pl->imageKnown;
  r.eof = pl->eof;
  r.new_image = pl->newImage;
  r.transparent = pl->imageKnown ? uint32_t(pl->transparent) : 0;
  r.changed_left = uint32_t(pl->left), r.changed_top = uint32_t(pl->top);
  r.changed_right = uint32_t(pl->right), r.changed_bottom = uint32_t(pl->bottom);
  r.complete = pl->complete ? 1 : 0;
  if (pl->hasTimed) {
    bool end = TimedEndCheck(pl);
    r.position = uint32_t(TimedPosition(pl));
    r.duration = uint32_t(TimedLength(pl));
    r.audio_device = TimedDevicesHeld(pl, false);
    r.midi_device = TimedDevicesHeld(pl, true);
    // Sound released during play is reported as paused although the player still counts as
    // playing.
    r.paused = pl->paused || (pl->playing && pl->released);
    r.playing = pl->playing;
    r.complete = r.ended = end;
  } else {
    // Without a timed track, start and pause exist only as pending wishes, and the report shows
    // those.
    r.position = uint32_t(pl->kept);
    r.paused = pl->pausePending;
    r.playing = pl->startPending;
    if (pl->consumed && pl->eof) r.paused = r.playing = 0;
    // More than 50 bytes have gone in and no timed track has come of them, so the pending wishes
    // are dropped and the play is reported as ended.
    if (pl->fed > 50) {
      pl->startPending = pl->pausePending = false;
      r.ended = 1;
      r.playing = 0;
    }
    if (!r.playing) r.paused = 0;
  }
  // A foreign picture has no play to wait for, so it always reports ended; once complete it also
  // clears paused and playing.
  if (pl->tag && pl->tag != KX_TAG_ORX) {
    r.ended = 1;
    if (pl->complete) r.complete = 1, r.paused = r.playing = 0;
  }
  // This has the last word on complete: 0 while playing, and for an Orx image the end-of-stream
  // flag, whatever was set above. With no tag the earlier value stands.
  if (r.playing) r.complete = 0;
  else if (pl->tag == KX_TAG_ORX) r.complete = pl->eof;
  // Cleared before delivery, so a refusal by the report hook does not bring the flag back.
  pl->newImage = false;
  return DeliverReport(pl, r, out, status);
}

int32_t KxpGetImage(KxpPlayer pl, KxHandle* image) {
  if (!pl || !image) return KXP_ERR_BADARG;
  *image = nullptr;
  if (pl->show) {
    const uint8_t* dib = nullptr;
    int32_t rc = ShowGetImage(pl, &dib);
    *image = reinterpret_cast<KxHandle>(const_cast<uint8_t*>(dib));
    return rc;
  }
  if (!pl->track || !pl->track->image.handle) return KXP_ERR_NOTREADY;
  *image = pl->track->image.handle;
  return 0;
}

int32_t KxpGetMask(KxpPlayer pl, KxHandle* mask) {
  // Having no mask is no error: the call succeeds with a null handle.
  if (!pl || !mask) return KXP_ERR_BADARG;
  *mask = pl->track && !pl->show ? pl->track->mask.handle : nullptr;
  return 0;
}

int32_t KxpGetPalette(KxpPlayer pl, uint8_t** palette, int32_t* count) {
  if (!pl) return KXP_ERR_BADARG;
  if (palette) *palette = nullptr;
  if (count) *count = 0;
  // A show's picture is plain memory; the image track's is a locked handle.
  const uint8_t* dib = nullptr;
  if (pl->show) {
    if (ShowGetImage(pl, &dib) || !dib) return KXP_ERR_NOTREADY;
  } else if (!pl->track || !pl->track->image.handle) {
    return KXP_ERR_NOTREADY;
  }
  uint16_t bits = 0;
  // The bit count sits at offset 14 of a DIB header, after the size, width, height and planes.
  if (dib) std::memcpy(&bits, dib + 14, 2);
  else bits = uint16_t(pl->track->image.bits);
  if (bits != 1 && bits != 4 && bits != 8) return KXP_ERR_NOPALETTE;
  // 1, 4 or 8 bits give 2, 16 or 256 entries of four bytes each.
  int32_t n = 1 << bits;
  auto* out = static_cast<uint8_t*>(KxpAlloc(pl, size_t(n) * 4));
  if (!out) return KXP_ERR_MEM;
  // Noted before dib is filled in, since afterwards both kinds look alike and only the handle may
  // be unlocked.
  const bool locked = !dib;
  if (locked) dib = static_cast<const uint8_t*>(Libs().dec.Lock(pl->track->image.handle));
  if (!dib) return KxpFree(pl, out), KXP_ERR_MEM;
  uint32_t header = 0;
  std::memcpy(&header, dib, 4);
  // The colour table follows the header, whose first word is its own length.
  const uint8_t* table = dib + header;
  for (int32_t i = 0; i < n; ++i) {
    // DIB entries run blue, green, red; the caller gets red, green, blue and a zero.
    out[i * 4] = table[i * 4 + 2];
    out[i * 4 + 1] = table[i * 4 + 1];
    out[i * 4 + 2] = table[i * 4];
    out[i * 4 + 3] = 0;
  }
  if (locked) Libs().dec.Unlock(pl->track->image.handle);
  if (palette) *palette = out;
  else KxpFree(pl, out);
  if (count) *count = n;
  return 0;
}

int32_t KxpStartPlay(KxpPlayer pl) {
  if (!pl) return KXP_ERR_BADARG;
  // Start asks its hook first, so a refusal leaves the player untouched.
  if (Hook(KXP_HOOK_START, pl, 0)) return KXP_HOOK_REFUSED;
  if (pl->show) return TranslateShow(Libs().show.Start(pl->show));
  if (!pl->hasTimed) {
    pl->startPending = true;
    return 0;
  }
  return TimedStart(pl);
}

int32_t KxpStopPlay(KxpPlayer pl) {
  if (!pl) return KXP_ERR_BADARG;
  int32_t rc = 0;
  if (pl->show) rc = TranslateShow(Libs().show.Stop(pl->show));
  else if (pl->hasTimed) rc = TimedStop(pl);
  else pl->startPending = pl->pausePending = false;
  // The stop has already happened when the hook runs: KXP_HOOK_REFUSED does not mean that play
  // goes on.
  int32_t h = Hook(KXP_HOOK_STOP, pl, rc);
  return rc ? rc : h ? KXP_HOOK_REFUSED : 0;
}

int32_t KxpPausePlay(KxpPlayer pl) {
  if (!pl) return KXP_ERR_BADARG;
  int32_t rc = 0;
  if (pl->show) rc = TranslateShow(Libs().show.Pause(pl->show));
  else if (pl->hasTimed) rc = TimedPause(pl);
  else if (pl->startPending) pl->pausePending = true;
  else rc = KXP_ERR_NOTPLAYING;
  int32_t h = Hook(KXP_HOOK_PAUSE, pl, 0);
  return rc ? rc : h ? KXP_HOOK_REFUSED : 0;
}

int32_t KxpResumePlay(KxpPlayer pl) {
  if (!pl) return KXP_ERR_BADARG;
  // As with start, a refusal here comes before anything changes, so a paused player stays paused.
  if (Hook(KXP_HOOK_RESUME, pl, 0)) return KXP_HOOK_REFUSED;
  if (pl->show) return TranslateShow(Libs().show.Resume(pl->show));
  if (pl->hasTimed) return TimedResume(pl);
  if (!pl->startPending) return KXP_ERR_NOTPLAYING;
  pl->pausePending = false;
  return 0;
}

int32_t KxpReleaseSound(KxpPlayer pl) {
  if (!pl) return KXP_ERR_BADARG;
  int32_t rc = pl->show ? TranslateShow(Libs().show.Sound(pl->show, 0)) : TimedRelease(pl);
  // Releasing sound reports through the pause hook, even after a failure; KxpResumeSound calls its
  // hook only on success.
  int32_t h = Hook(KXP_HOOK_PAUSE, pl, rc);
  return rc ? rc : h ? KXP_HOOK_REFUSED : 0;
}

int32_t KxpResumeSound(KxpPlayer pl) {
  if (!pl) return KXP_ERR_BADARG;
  int32_t rc = pl->show ? TranslateShow(Libs().show.Sound(pl->show, 1)) : TimedResumeSound(pl);
  if (rc) return rc;
  return Hook(KXP_HOOK_RESUME, pl, 0) ? KXP_HOOK_REFUSED : 0;
}

int32_t KxpSetPosition(KxpPlayer pl, int32_t ms) {
  if (!pl) return KXP_ERR_BADARG;
  // Seeking is wrapped in the stop and start hooks. Both run whatever happens, and a refusal is
  // reported without undoing the move. Without a timed track only position 0 is accepted.
  int32_t h1 = Hook(KXP_HOOK_STOP, pl, 0);
  int32_t rc = pl->show       ? TranslateShow(Libs().show.SetTime(pl->show, ms))
               : pl->hasTimed ? TimedSetPosition(pl, ms)
                              : (ms == 0 ? 0 : KXP_ERR_POSITION);
  int32_t h2 = Hook(KXP_HOOK_START, pl, rc);
  return rc ? rc : (h1 || h2) ? KXP_HOOK_REFUSED : 0;
}

int32_t KxpGetPosition(KxpPlayer pl, int32_t* ms) {
  if (!pl || !ms) return KXP_ERR_BADARG;
  *ms = 0;
  if (pl->show) return TranslateShow(Libs().show.GetTime(pl->show, ms));
  *ms = pl->hasTimed ? TimedPosition(pl) : pl->kept;
  return 0;
}

int32_t KxpSetUiHook(KxpControlHook hook, int32_t index) {
  if (index < 0 || index > 4) return KXP_ERR_BADARG;
  // A null hook removes the old one, and Hook then falls back to the plain status.
  g_hooks[index] = hook;
  return 0;
}
int32_t KxpGetUiHook(KxpControlHook* hook, int32_t index) {
  if (index < 0 || index > 4 || !hook) return KXP_ERR_BADARG;
  *hook = g_hooks[index];
  return 0;
}
int32_t KxpSetUiInputHook(KxpInputHook hook) {
  g_inputHook = hook;
  return 0;
}
int32_t KxpGetUiInputHook(KxpInputHook* hook) {
  if (!hook) return KXP_ERR_BADARG;
  *hook = g_inputHook;
  return 0;
}
int32_t KxpSetUiReportHook(KxpReportHook hook) {
  g_reportHook = hook;
  return 0;
}
int32_t KxpGetUiReportHook(KxpReportHook* hook) {
  if (!hook) return KXP_ERR_BADARG;
  *hook = g_reportHook;
  return 0;
}
int32_t KxpSetUiLong(KxpPlayer pl, intptr_t value) {
  if (!pl) return KXP_ERR_BADARG;
  pl->uiLong = value;
  return 0;
}
int32_t KxpGetUiLong(KxpPlayer pl, intptr_t* value) {
  if (!pl || !value) return KXP_ERR_BADARG;
  *value = pl->uiLong;
  return 0;
}

// At least one byte is requested, because malloc(0) may answer null, which callers would take for
// lack of memory.
void* KxpAlloc(KxpPlayer, size_t size) { return std::malloc(size ? size : 1); }
void KxpFree(KxpPlayer, void* block) { std::free(block); }
// The minimum also keeps a size of 0 away from realloc, which might free the block.
void* KxpReAlloc(KxpPlayer, void* block, size_t size) { return std::realloc(block, std::max<size_t>(size, 32)); }

int32_t KxpDoTest(void* block, int32_t size) {
  if (!g_started) return KXP_ERR_INIT;
  if (!block) return KXP_ERR_BADARG;
  if (size < 16) return KXP_ERR_SMALLBLOCK;
  std::memset(block, 0, size_t(size));
  Libraries& L = Libs();
  int32_t loads[4] = {};  // the audio library's figures, for formats 1, 4, 2 and 8 in that order
  int32_t w[4] = {16, 0, 0, 0};
  // A failed sound test leaves words 1 and 3 at zero; the MIDI figure is still asked for.
  bool ok = L.AudioDoTest(loads, 16) == 0;
  int32_t st[8] = {};
  if (ok && L.audio.Status(st, 32) == 0) w[1] = st[0];
  int32_t md[5] = {};
  if (L.midi.Status(md, 20) == 0) w[2] = md[0];
  if (ok) {
    // Puts the figures in format order so that the last one under 40 wins: loads of 10, 20, 30 and
    // 50 belong to formats 1, 4, 2 and 8, and the answer is 4.
    const int32_t byFormat[4][2] = {{1, loads[0]}, {2, loads[2]}, {4, loads[1]}, {8, loads[3]}};
    for (const auto& f : byFormat)
      if (f[1] < 40) w[3] = f[0];
  }
  std::memcpy(block, w, 16);
  return 0;
}

}  // extern "C"

namespace {
// The library starts itself when loaded and shuts down when unloaded.
__attribute__((constructor)) void OrxPlayLoad() { KxpStartUp(nullptr); }
// Does no harm if the host has already shut down, because KxpShutDown checks g_started.
__attribute__((destructor)) void OrxPlayUnload() { KxpShutDown(); }
}  // namespace
