// Pictures through the player: foreign images against orxdec's own decode,
// the report fields a caller reads, the probe, the open checks and hooks.
#include "player_fixture.h"

#include <cstring>

#include "orx_encoder.h"

using namespace kxptest;
using orxtest::OrxHeader;
using orxtest::OrxRecord;

namespace {

// orxdec's own decode of a whole file at the same depth.
Bytes Reference(const Api& L, const Bytes& file, uint32_t depth) {
  KxDecompressParams p{};
  p.size = sizeof p;
  p.depth = depth;
  p.flags = KX_F_BACKGROUND | KX_F_HOLD | 0x20 | KX_F_MASK;
  // White, as in ProgramParams, so that pixels showing the background agree in both decodes.
  p.background = 0xFFFFFF;
  KxDecompressorHandle d = nullptr;
  EXPECT_EQ(L.InitDecompress(&d, &p), 0u);
  int32_t updated = 0;
  L.DecompressBlock(d, file.data(), uint32_t(file.size()), &updated);
  KxHandle img = nullptr;
  L.DecGetImage(d, &img);
  // No image gives empty bytes, which the comparison then meets. The pixels are copied here, and
  // the handle is freed separately after the decompressor is gone.
  Bytes rgb = img ? DibRgb(L, img) : Bytes{};
  L.DestroyDecompressor(d);
  if (img) L.GlobalFree(img);
  return rgb;
}

}  // namespace

TEST_F(PlayerTest, ForeignImagesEqualTheDecoderAndReportAsTheProgramReadsThem) {
  struct Case {
    const char* file;
    bool mask;
  } cases[] = {{"plain.gif", false}, {"transparent.gif", true}, {"baseline.jpg", false}, {"bits24.bmp", false}};
  for (const Case& c : cases) {
    // A piece of 0 stands for the whole file in one call; 100 makes the player recognise and
    // decode the image across many calls.
    for (size_t piece : {size_t(0), size_t(100)}) {
      SCOPED_TRACE(::testing::Message() << c.file << " in pieces of " << piece);
      Bytes file = ReadFile(Fixture(c.file));
      ASSERT_FALSE(file.empty());
      KxpPlayer pl = Open(ProgramParams());
      ASSERT_NE(pl, nullptr);
      size_t step = piece ? piece : file.size();
      for (size_t at = 0; at < file.size(); at += step)
        EXPECT_EQ(L.KxpInputStream(pl, file.data() + at, int32_t(std::min(step, file.size() - at))), 0);
      KxpReport r = Report(pl);
      EXPECT_EQ(r.image_known, 1u);
      EXPECT_EQ(r.new_image, 1u);
      EXPECT_EQ(r.ended, 1u);
      EXPECT_EQ(r.complete, 1u);
      EXPECT_EQ(r.playing, 0u);
      // An index below 256 means the image has a transparent colour; the same images must have a
      // mask.
      EXPECT_EQ(r.transparent < 256, c.mask);
      KxHandle img = nullptr, mask = nullptr;
      ASSERT_EQ(L.KxpGetImage(pl, &img), 0);
      ASSERT_NE(img, nullptr);
      int w = 0, h = 0;
      Bytes got = DibRgb(L, img, &w, &h);
      // The changed area must reach the right and bottom edges, since the whole picture is new to
      // the caller.
      EXPECT_EQ(r.changed_right, uint32_t(w));
      EXPECT_EQ(r.changed_bottom, uint32_t(h));
      EXPECT_EQ(MaxDiff(got, Reference(L, file, 24)), 0);
      // Asking for a mask the image does not have still succeeds; the handle just stays null.
      EXPECT_EQ(L.KxpGetMask(pl, &mask), 0);
      EXPECT_EQ(mask != nullptr, c.mask);
      EXPECT_EQ(Report(pl).new_image, 0u);  // a report clears it
      EXPECT_EQ(L.KxpClose(pl), 0);
      L.GlobalFree(img);  // the handles are the caller's
      if (mask) L.GlobalFree(mask);
    }
  }
}

TEST_F(PlayerTest, PaletteOfAnEightBitImageAndNoneForTwentyFourBits) {
  Bytes file = ReadFile(Fixture("plain.gif"));
  for (uint32_t depth : {8u, 24u}) {
    KxpOpenParams p = ProgramParams();
    p.depth = depth;
    // ProgramParams asks for mode 2, the built-in palette, so it has to be changed here.
    p.palette_mode = 0;  // the image's own palette
    KxpPlayer pl = Open(p);
    ASSERT_EQ(L.KxpInputStream(pl, file.data(), int32_t(file.size())), 0);
    uint8_t* pal = nullptr;
    int32_t n = 0;
    if (depth == 8) {
      ASSERT_EQ(L.KxpGetPalette(pl, &pal, &n), 0);
      EXPECT_EQ(n, 256);
      // The palette is a block from the player's allocator and goes back through KxpFree while the
      // player is still open.
      L.KxpFree(pl, pal);
    } else {
      EXPECT_EQ(L.KxpGetPalette(pl, &pal, &n), KXP_ERR_NOPALETTE);
    }
    // The image is fetched only to be freed: it belongs to the caller once handed out.
    KxHandle img = nullptr;
    L.KxpGetImage(pl, &img);
    L.KxpClose(pl);
    if (img) L.GlobalFree(img);
  }
}

TEST_F(PlayerTest, FixedPaletteAtFourAndEightBits) {
  // Palette mode 2: the built-in palette, mapped through the context's palette map.
  Bytes file = ReadFile(Fixture("baseline.jpg"));
  for (uint32_t depth : {8u, 4u}) {
    // Palette mode 2 comes with ProgramParams, so the depth is all that changes.
    KxpOpenParams p = ProgramParams();
    p.depth = depth;
    KxpPlayer pl = Open(p);
    ASSERT_EQ(L.KxpInputStream(pl, file.data(), int32_t(file.size())), 0) << depth;
    KxHandle img = nullptr;
    ASSERT_EQ(L.KxpGetImage(pl, &img), 0) << depth;
    ASSERT_NE(img, nullptr) << depth;
    auto* dib = static_cast<const uint8_t*>(L.GlobalLock(img));
    // Offset 14 of a BITMAPINFOHEADER is the bit count, after the size, width, height and planes
    // (4 + 4 + 4 + 2). Its low byte is enough for these depths.
    EXPECT_EQ(dib[14], depth);
    L.GlobalUnlock(img);
    L.KxpClose(pl);
    L.GlobalFree(img);
  }
}

TEST_F(PlayerTest, ProbeWaitsForEnoughBytesAndRefusesWhatNoLibraryReads) {
  // The start of a GIF: too short to tell, so the player waits.
  Bytes gif = ReadFile(Fixture("plain.gif"));
  KxpPlayer pl = Open(ProgramParams());
  // Too few bytes are no error: the call answers 0 and the report still knows no image.
  EXPECT_EQ(L.KxpInputStream(pl, gif.data(), 4), 0);
  EXPECT_EQ(Report(pl).image_known, 0u);
  // Feeding goes on from byte 4, so this works only if the player kept the first four.
  EXPECT_EQ(L.KxpInputStream(pl, gif.data() + 4, int32_t(gif.size() - 4)), 0);
  EXPECT_EQ(Report(pl).image_known, 1u);
  KxHandle first = nullptr;
  L.KxpGetImage(pl, &first);
  L.KxpClose(pl);
  if (first) L.GlobalFree(first);
  // Bytes no library reads.
  pl = Open(ProgramParams());
  // Unlike the four bytes above, 1500 are enough for the player to give up waiting and refuse.
  Bytes junk(1500, 'z');
  EXPECT_EQ(L.KxpInputStream(pl, junk.data(), 1500), KXP_ERR_UNSUPPORTED);
  L.KxpClose(pl);
  // A foreign image for a player without an image track.
  KxpOpenParams p = ProgramParams();
  p.no_image = 1;
  // Sound must be switched on here: ProgramParams has sound and MIDI off, and an open with every
  // track off is refused.
  p.no_audio = 0;
  pl = Open(p);
  Bytes jpeg = ReadFile(Fixture("baseline.jpg"));
  EXPECT_EQ(L.KxpInputStream(pl, jpeg.data(), int32_t(jpeg.size())), KXP_ERR_UNSUPPORTED);
  KxHandle img = nullptr;
  // The refused image leaves nothing to hand out, so there is no handle to free.
  EXPECT_EQ(L.KxpGetImage(pl, &img), KXP_ERR_NOTREADY);
  L.KxpClose(pl);
}

TEST_F(PlayerTest, OpenChecksItsBlock) {
  KxHandle fakePalette = reinterpret_cast<KxHandle>(&fakePalette);  // never locked: refused before
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture; the palette handle comes in as an
    // argument instead.
    void (*edit)(KxpOpenParams&, KxHandle);
    int32_t answer;
  } cases[] = {
      {"depth 12", [](KxpOpenParams& p, KxHandle) { p.palette_mode = 0, p.depth = 12; }, KXP_ERR_UNSUPPORTED},
      {"depth 12 without image", [](KxpOpenParams& p, KxHandle) { p.palette_mode = 0, p.depth = 12, p.no_image = 1, p.no_audio = 0; }, 0},
      {"palette of 0", [](KxpOpenParams& p, KxHandle h) { p.palette_mode = 0, p.depth = 8, p.palette = h, p.palette_count = 0; }, KXP_ERR_BADARG},
      {"palette of 257", [](KxpOpenParams& p, KxHandle h) { p.palette_mode = 0, p.depth = 8, p.palette = h, p.palette_count = 257; }, KXP_ERR_BADARG},
      {"audio format 3", [](KxpOpenParams& p, KxHandle) { p.audio_format = 3; }, KXP_ERR_BADARG},
      {"every track off", [](KxpOpenParams& p, KxHandle) { p.no_image = 1; }, KXP_ERR_BADARG},
      {"gamma 3", [](KxpOpenParams& p, KxHandle) { p.gamma = 3; }, KXP_ERR_BADARG},
      {"resize 5", [](KxpOpenParams& p, KxHandle) { p.resize = 5; }, KXP_ERR_BADARG},
      {"transparent 300 at depth 8", [](KxpOpenParams& p, KxHandle) { p.palette_mode = 0, p.depth = 8, p.transparent_index = 300; }, KXP_ERR_BADARG},
      {"palette mode 3", [](KxpOpenParams& p, KxHandle) { p.palette_mode = 3, p.depth = 8; }, KXP_ERR_BADARG},
  };
  // Each case starts from a fresh ProgramParams and is edited from there, so a refusal comes from
  // the edited fields. Depth 12 appears twice because it is refused only when there is an image
  // track to use it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KxpOpenParams p = ProgramParams();
    c.edit(p, fakePalette);
    // Starts as a non-null value, so the null check below proves that a refused open clears the
    // caller's handle.
    KxpPlayer pl = reinterpret_cast<KxpPlayer>(&p);
    EXPECT_EQ(L.KxpOpen(&pl, &p), c.answer);
    if (c.answer) {
      EXPECT_EQ(pl, nullptr);
    }
    if (pl) L.KxpClose(pl);
  }
  // A block of 8 bytes: the given depth, defaults for the rest.
  KxpOpenParams shortBlock{};
  // The size covers just the first 8 bytes, so later fields of the block do not count, whatever
  // they hold.
  shortBlock.size = 8;
  shortBlock.depth = 8;
  KxpPlayer pl = nullptr;
  ASSERT_EQ(L.KxpOpen(&pl, &shortBlock), 0);
  Bytes gif = ReadFile(Fixture("plain.gif"));
  ASSERT_EQ(L.KxpInputStream(pl, gif.data(), int32_t(gif.size())), 0);
  KxHandle img = nullptr;
  ASSERT_EQ(L.KxpGetImage(pl, &img), 0);
  auto* dib = static_cast<const uint8_t*>(L.GlobalLock(img));
  EXPECT_EQ(dib[14], 8);
  L.GlobalUnlock(img);
  L.KxpClose(pl);
  L.GlobalFree(img);
}

TEST_F(PlayerTest, StartUpHooksAndTheCallersWord) {
  // SetUp has already started the library, and a second start is refused.
  EXPECT_EQ(L.KxpStartUp(nullptr), KXP_ERR_INIT);
  L.KxpShutDown();
  KxpPlayer pl = nullptr;
  KxpOpenParams p = ProgramParams();
  // After the shutdown even a good block is refused until the library is started again below.
  EXPECT_EQ(L.KxpOpen(&pl, &p), KXP_ERR_INIT);
  KxpStartupBlock small{8, 0, 0, 0}, odd{16, 1, 0, 0};
  EXPECT_EQ(L.KxpStartUp(&small), KXP_ERR_SMALLBLOCK);
  EXPECT_EQ(L.KxpStartUp(&odd), KXP_ERR_BADARG);
  ASSERT_EQ(L.KxpStartUp(nullptr), 0);
  EXPECT_EQ(L.KxpSetUiHook(nullptr, 5), KXP_ERR_BADARG);
  // A stop hook that answers 7: the play stops, the answer says the hook refused.
  static int stops;
  stops = 0;
  ASSERT_EQ(L.KxpSetUiHook([](KxpPlayer, int32_t) -> int32_t { return ++stops, 7; }, KXP_HOOK_STOP), 0);
  pl = Open(p);
  EXPECT_EQ(L.KxpStartPlay(pl), 0);
  EXPECT_EQ(Report(pl).playing, 1u);  // a start is pending without timed tracks
  // The hook's answer changes the return code and not the outcome: the next report shows play
  // stopped, and the pause after it finds nothing playing.
  EXPECT_EQ(L.KxpStopPlay(pl), KXP_HOOK_REFUSED);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(Report(pl).playing, 0u);
  EXPECT_EQ(L.KxpPausePlay(pl), KXP_ERR_NOTPLAYING);
  intptr_t word = 0;
  EXPECT_EQ(L.KxpSetUiLong(pl, 42), 0);
  EXPECT_EQ(L.KxpGetUiLong(pl, &word), 0);
  EXPECT_EQ(word, 42);
  EXPECT_EQ(L.KxpGetUiLong(pl, nullptr), KXP_ERR_BADARG);
  // Nothing has been fed, so there is no timed track in which position 10 could lie.
  EXPECT_EQ(L.KxpSetPosition(pl, 10), KXP_ERR_POSITION);
  L.KxpClose(pl);
}

TEST_F(PlayerTest, QueriesOfForeignAndOrxStreams) {
  Bytes gif = ReadFile(Fixture("plain.gif"));
  KxpStreamInfo info{};
  info.size = sizeof info;
  ASSERT_EQ(L.KxpQueryStream(gif.data(), int32_t(gif.size()), &info), 0);
  EXPECT_EQ(info.kind, 0u);
  EXPECT_EQ(info.format_tag, KX_TAG_GIF);
  EXPECT_EQ(info.flags & 1u, 1u);
  EXPECT_GT(info.width, 0u);
  EXPECT_GT(info.height, 0u);
  // The same bytes with a smaller claimed size: the block's size is checked even when the stream
  // is good.
  info.size = 20;
  EXPECT_EQ(L.KxpQueryStream(gif.data(), int32_t(gif.size()), &info), KXP_ERR_SMALLBLOCK);

  // An Orx stream with a sound note of 2400 ms and a 300-character text note.
  orxtest::Bytes s = OrxHeader();
  // Three leading bytes, then the backlog and the length as 7-bit groups: 500 is 0x83 0x74 and
  // 2400 is 0x92 0x60, so the note has 7 bytes. The query gives the 2400 back as play_ms.
  Bytes note = {2, 0x04, 0x01};
  PutNumber(note, 500);
  PutNumber(note, 2400);
  OrxRecord(s, 56, note);
  // Five bytes come before the text. The last one, 3, has its two low bits set, and both flags are
  // expected as 1.
  Bytes text = {0, 0, 0, 0, 0x3};
  text.insert(text.end(), 300, 'a');
  OrxRecord(s, 20, text);
  info = KxpStreamInfo{};
  info.size = sizeof info;
  ASSERT_EQ(L.KxpQueryStream(s.data(), int32_t(s.size()), &info), 0);
  EXPECT_EQ(info.kind, 3u);
  EXPECT_EQ(info.subkind, 5u);
  EXPECT_EQ(info.format_tag, KX_TAG_ORX);
  EXPECT_EQ(info.flags, 0xA2u | 0x8u);
  EXPECT_EQ(info.play_ms, 2400u);
  EXPECT_EQ(info.rate_a, 250u);
  EXPECT_EQ(info.rate_b, 14400u);
  KxpNote n{};
  n.size = sizeof n;
  char buf[260];
  // Filled with x so that the string can end after 200 letters only if the call wrote the
  // terminator there. The other 100 letters of the note are cut off.
  std::memset(buf, 'x', sizeof buf);
  ASSERT_EQ(L.KxpGetORXNote(s.data(), int32_t(s.size()), &n, buf), 0);
  EXPECT_EQ(n.first_flag, 1u);
  EXPECT_EQ(n.second_flag, 1u);
  EXPECT_EQ(std::string(buf), std::string(200, 'a'));
  n.size = 8;
  EXPECT_EQ(L.KxpGetORXNote(s.data(), int32_t(s.size()), &n, nullptr), KXP_ERR_SMALLBLOCK);
  // 12 bytes are accepted where 8 were not, so the answer below is about the stream, which has an
  // end record but no text note.
  n.size = 12;
  orxtest::Bytes bare = OrxHeader();
  OrxRecord(bare, 11, {});
  EXPECT_EQ(L.KxpGetORXNote(bare.data(), int32_t(bare.size()), &n, nullptr), KXP_ERR_NONOTE);
  // A malformed note: in the query and in a player.
  orxtest::Bytes bad = OrxHeader();
  OrxRecord(bad, 56, {}, 3);
  OrxRecord(bad, 11, {});
  info.size = sizeof info;
  EXPECT_EQ(L.KxpQueryStream(bad.data(), int32_t(bad.size()), &info), KXP_ERR_BADDATA);
  KxpPlayer pl = Open(ProgramParams());
  // The player must refuse the same bytes with the same code as the query.
  EXPECT_EQ(L.KxpInputStream(pl, bad.data(), int32_t(bad.size())), KXP_ERR_BADDATA);
  L.KxpClose(pl);
}

TEST_F(PlayerTest, DoTestReportsTheAudioFigures) {
  int32_t block[4] = {};
  // The block takes four 32-bit words: 8 bytes are refused, 16 are filled, and the first word
  // comes back as the size.
  EXPECT_EQ(L.KxpDoTest(block, 8), KXP_ERR_SMALLBLOCK);
  EXPECT_EQ(L.KxpDoTest(nullptr, 16), KXP_ERR_BADARG);
  ASSERT_EQ(L.KxpDoTest(block, 16), 0);
  EXPECT_EQ(block[0], 16);
  EXPECT_EQ(block[1], 1);  // the virtual device is usable
  EXPECT_TRUE(block[3] == 0 || block[3] == 1 || block[3] == 2 || block[3] == 4 || block[3] == 8) << block[3];
}

TEST_F(PlayerTest, OrxStreamsWithoutPicturesAndTheEndRecord) {
  // A note saying "no image": no picture ever; the end record marks the end.
  orxtest::Bytes s = OrxHeader();
  OrxRecord(s, 56, {1, 0x00});
  OrxRecord(s, 27, {1, 10, 20, 30});
  OrxRecord(s, 11, {});
  KxpPlayer pl = Open(ProgramParams());
  EXPECT_EQ(L.KxpInputStream(pl, s.data(), int32_t(s.size())), 0);
  KxpReport r = Report(pl);
  // The end record sets eof, which is separate from ended: a stream this short does not yet count
  // as played out.
  EXPECT_EQ(r.eof, 1u);
  EXPECT_EQ(r.image_known, 0u);
  EXPECT_EQ(r.ended, 0u);  // 26 bytes fed
  KxHandle img = nullptr;
  EXPECT_EQ(L.KxpGetImage(pl, &img), KXP_ERR_NOTREADY);
  EXPECT_EQ(img, nullptr);
  L.KxpClose(pl);
  // More than 50 bytes of a stream without timed tracks: play has ended.
  orxtest::Bytes t = OrxHeader();
  OrxRecord(t, 56, {1, 0x00});
  OrxRecord(t, 57, orxtest::Bytes(60, 0));  // a volume record stored as all zeros
  pl = Open(ProgramParams());
  // Started before any data, so the start is pending. Once the player has seen enough to know that
  // no timed track is coming, it reports the play as ended instead of leaving it pending.
  EXPECT_EQ(L.KxpStartPlay(pl), 0);
  EXPECT_EQ(L.KxpInputStream(pl, t.data(), int32_t(t.size())), 0);
  r = Report(pl);
  EXPECT_EQ(r.ended, 1u);
  EXPECT_EQ(r.playing, 0u);
  L.KxpClose(pl);
  // A record cut short stays in the reader: nothing is routed, nothing fails.
  orxtest::Bytes cut = OrxHeader();
  OrxRecord(cut, 56, {1, 0x00});
  OrxRecord(cut, 20, orxtest::Bytes(400, 'x'));
  pl = Open(ProgramParams());
  // All but the last byte, then that byte alone: the reader must hold the unfinished record across
  // the calls and complete it with the second.
  EXPECT_EQ(L.KxpInputStream(pl, cut.data(), int32_t(cut.size() - 1)), 0);
  EXPECT_EQ(L.KxpInputStream(pl, cut.data() + cut.size() - 1, 1), 0);
  L.KxpClose(pl);
}

TEST_F(PlayerTest, PlayersOpenedTogetherShareOneDecoderContext) {
  KxpPlayer first = Open(ProgramParams());
  KxpOpenParams p = ProgramParams();
  p.shared_player = first;
  KxpPlayer second = Open(p);
  ASSERT_NE(second, nullptr);
  // Closed before the second player has decoded anything, so the decode below depends on a context
  // that outlived the player which opened it.
  EXPECT_EQ(L.KxpClose(first), 0);  // the context lives on with the second
  Bytes gif = ReadFile(Fixture("plain.gif"));
  ASSERT_EQ(L.KxpInputStream(second, gif.data(), int32_t(gif.size())), 0);
  KxHandle img = nullptr;
  ASSERT_EQ(L.KxpGetImage(second, &img), 0);
  // Compared with stored RGB pixels and not with another decode, in the top-down order that DibRgb
  // gives.
  EXPECT_EQ(MaxDiff(DibRgb(L, img), ReadFile(Fixture("plain.gif.0.rgb"))), 0);
  L.KxpClose(second);
  L.GlobalFree(img);
  // Against a player whose image track went with a note saying "no image".
  KxpPlayer imageless = Open(ProgramParams());
  orxtest::Bytes s = OrxHeader();
  OrxRecord(s, 56, {1, 0x00});
  // The note has to be fed first: it is what takes the image track, and with it the context to
  // share, from this player.
  ASSERT_EQ(L.KxpInputStream(imageless, s.data(), int32_t(s.size())), 0);
  p.shared_player = imageless;
  // Non-null at first, to show that the refusal clears it.
  KxpPlayer pl = reinterpret_cast<KxpPlayer>(&p);
  EXPECT_EQ(L.KxpOpen(&pl, &p), KXP_ERR_PREVIOUS);
  EXPECT_EQ(pl, nullptr);
  L.KxpClose(imageless);
}

TEST_F(PlayerTest, FourBitsWithoutAPaletteUseTheBuiltInSixteenColours) {
  KxpOpenParams p = ProgramParams();
  p.depth = 4;
  // Mode 0 with no palette handle in the block: at 4 bits the player has to supply the colours
  // itself.
  p.palette_mode = 0;
  KxpPlayer pl = Open(p);
  ASSERT_NE(pl, nullptr);
  Bytes gif = ReadFile(Fixture("plain.gif"));
  ASSERT_EQ(L.KxpInputStream(pl, gif.data(), int32_t(gif.size())), 0);
  uint8_t* pal = nullptr;
  int32_t n = 0;
  ASSERT_EQ(L.KxpGetPalette(pl, &pal, &n), 0);
  // Asserted before the entries are read, since entry 15 exists only with all 16 colours there.
  ASSERT_EQ(n, 16);
  // Entries are four bytes apart, so entry 7 starts at byte 28 and entry 15 at byte 60. Entry 7 is
  // a grey, equal in its three colours, so the check does not depend on their order.
  EXPECT_EQ(pal[7 * 4], 192);
  EXPECT_EQ(pal[7 * 4 + 1], 192);
  EXPECT_EQ(pal[7 * 4 + 2], 192);
  EXPECT_EQ(pal[15 * 4], 255);
  L.KxpFree(pl, pal);
  KxHandle img = nullptr;
  L.KxpGetImage(pl, &img);
  L.KxpClose(pl);
  if (img) L.GlobalFree(img);
}
