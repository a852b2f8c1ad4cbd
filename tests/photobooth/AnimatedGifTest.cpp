/*
 * Drives CreatePhotoboothGifs end to end on solid-colour photos, then reads each written GIF back
 * through GDI+ to check its frame count, per-frame delays, loop count, size and two sample pixels
 * per frame. The fixture points the images folder and the session folders at fresh TempFolder
 * objects and clears recorded message boxes before each test. That lets each test look for its
 * GIF, clip and frame copies under its own session folder and count any error box from zero.
 * GifPlaybackOrder is checked separately as a pure function of counts and options.
 */
#include "photobooth/AnimatedGif.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/user/messagebox.h"
#include "platform/user/winmsg.h"
#include "support/OctreeQuantizer.h"
#include "tests/photobooth/PhotoboothTestFiles.h"

using namespace Gdiplus;

namespace {

// One distinct opaque colour per photo, so a frame's centre pixel tells which photo it shows.
const ARGB kPhotoColours[] = {0xffff0000u, 0xff00c000u, 0xff0000ffu, 0xffc0c000u, 0xff00c0c0u};

// Photo i is filled with kPhotoColours[i], so count must not exceed the five entries of that
// array.
std::vector<std::unique_ptr<Bitmap>> Photos(int count, int width = 800, int height = 600) {
  std::vector<std::unique_ptr<Bitmap>> out;
  for (int i = 0; i < count; ++i) out.push_back(SolidBitmap(width, height, kPhotoColours[i]));
  return out;
}

// What Read recovers from a GIF. If the file has no delay or loop property items, delays stays
// empty and loop stays -1. If the file cannot be opened, frames stays 0 and the frame assertions
// fail.
struct ReadGif {
  UINT frames = 0;
  std::vector<ULONG> delays;
  int loop = -1;
  std::vector<ARGB> centre, corner;  // per frame: pixel at the centre and near the bottom-right
  UINT width = 0, height = 0;
};

// Opens the GIF with GDI+ and copies the frame-delay and loop-count property items into plain
// values. It then selects each time frame in turn and samples the centre pixel and the pixel two
// in from the bottom-right corner.
ReadGif Read(const std::string& path) {
  ReadGif out;
  std::unique_ptr<Bitmap> gif(Bitmap::FromFile(WidePath(path.c_str()).c_str()));
  if (!gif || gif->GetLastStatus() != Ok) return out;
  out.frames = gif->GetFrameCount(&FrameDimensionTime);
  out.width = gif->GetWidth(), out.height = gif->GetHeight();
  // GDI+ property items vary in size: ask for the size, allocate that many bytes, and the
  // PropertyItem header's value pointer then points into the same buffer.
  UINT size = gif->GetPropertyItemSize(PropertyTagFrameDelay);
  if (size) {
    std::vector<unsigned char> buffer(size);
    auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
    gif->GetPropertyItem(PropertyTagFrameDelay, size, item);
    auto* values = static_cast<ULONG*>(item->value);
    // The delay item holds one 32-bit value per frame, so its byte length over 4 gives the count.
    // GDI+ gives delays in hundredths of a second, so 75 means 0.75 s.
    out.delays.assign(values, values + item->length / 4);
  }
  size = gif->GetPropertyItemSize(PropertyTagLoopCount);
  if (size) {
    std::vector<unsigned char> buffer(size);
    auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
    gif->GetPropertyItem(PropertyTagLoopCount, size, item);
    // A 16-bit count: the looping test expects 0, meaning loop forever, and the no-loop test
    // expects 1.
    out.loop = *static_cast<USHORT*>(item->value);
  }
  for (UINT i = 0; i < out.frames; ++i) {
    gif->SelectActiveFrame(&FrameDimensionTime, i);
    Color c;
    gif->GetPixel(INT(out.width / 2), INT(out.height / 2), &c);
    // Alpha is forced opaque, so comparisons with the opaque expected colours do not depend on how
    // the decoder fills alpha.
    out.centre.push_back(c.GetValue() | 0xff000000u);
    // Two pixels in from the corner, where bottom-right-aligned overlays and the white margin
    // round a centred title show.
    gif->GetPixel(INT(out.width) - 2, INT(out.height) - 2, &c);
    out.corner.push_back(c.GetValue() | 0xff000000u);
  }
  return out;
}

class AnimatedGifTest : public ::testing::Test {
 protected:
  // The global g_bDitherGIFs is cleared so solid photos stay exact colours in palette frames; any
  // test that sets it must reset it. Titles and overlays are read from the images folder, while
  // output goes under the session folder.
  void SetUp() override {
    ClearMessageBoxes();
    g_bDitherGIFs = FALSE;
    settings.imagesFolder = images.Path().c_str();
    settings.imageFolder = session.Path().c_str();
    settings.firstPhotoFolder = session.Path().c_str();
    settings.baseName = "20240101_120000";
  }
  // Output lands in the session folder's GIF subfolder, named after baseName unless another name
  // is given.
  std::string GifPath(const char* name = "20240101_120000.gif") { return session.File(std::string("GIF/") + name); }

  TempFolder images, session;
  PhotoboothGifSettings settings;
};

}  // namespace

// Each row gives photo and title counts, ping-pong, title-at-end and repeats, plus the exact entry
// sequence, where true marks a title. Ping-pong without titles stops before photo 0 (0 1 2 3 2 1),
// but with titles first it returns to photo 0. Repeats duplicate each entry in place.
TEST(GifPlaybackOrderTest, OrdersTable) {
  auto P = [](int i) { return GifPlayEntry{false, i}; };
  auto T = [](int i) { return GifPlayEntry{true, i}; };
  struct Row {
    const char* name;
    int photos, titles;
    bool pingPong, titleAtEnd;
    int repeats;
    std::vector<GifPlayEntry> expected;
  } rows[] = {
      {"plain", 4, 0, false, false, 1, {P(0), P(1), P(2), P(3)}},
      {"ping-pong 1 2 3 4 3 2", 4, 0, true, false, 1, {P(0), P(1), P(2), P(3), P(2), P(1)}},
      {"titles first T 1 2 3 4 3 2 1", 4, 1, true, false, 1, {T(0), P(0), P(1), P(2), P(3), P(2), P(1), P(0)}},
      {"titles last", 2, 2, false, true, 1, {P(0), P(1), T(0), T(1)}},
      {"one photo has nothing to ping-pong", 1, 0, true, false, 1, {P(0)}},
      {"repeats", 2, 0, false, false, 3, {P(0), P(0), P(0), P(1), P(1), P(1)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(GifPlaybackOrder(row.photos, row.titles, row.pingPong, row.titleAtEnd, row.repeats), row.expected);
  }
}

// Default settings scale 800x600 photos to 400x300 and give every frame a delay of 75. Four photos
// in ping-pong make six frames, in the order 0 1 2 3 2 1, checked by centre colour. No error box
// is shown and no _temp file is left beside the GIF.
TEST_F(AnimatedGifTest, PingPongGifPlaysBackAndForthAndLoops) {
  settings.pingPong = TRUE;
  auto frames = Photos(4);
  CString path = CreatePhotoboothGifs(settings, frames);
  EXPECT_EQ(std::string(path.GetString()), GifPath());
  EXPECT_TRUE(GetShownMessageBoxes().empty());
  ReadGif gif = Read(GifPath());
  EXPECT_EQ(gif.width, 400u);  // scaled to photoboothGifWidth
  EXPECT_EQ(gif.height, 300u);
  // An ASSERT, so the centre vector indexed below surely has six entries.
  ASSERT_EQ(gif.frames, 6u);
  EXPECT_EQ(gif.delays, std::vector<ULONG>(6, 75));
  EXPECT_EQ(gif.loop, 0);
  const int order[] = {0, 1, 2, 3, 2, 1};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gif.centre[size_t(i)], kPhotoColours[order[i]]);
  }
  EXPECT_FALSE(std::filesystem::exists(GifPath() + "_temp"));
}

// A 200x100 black title and a stale 10x10 white GIF at the output path are set up first. Two
// photos with a title first make T 1 2 1: 150 for the title, 75 for photos, and loop count 1 with
// looping off. The title is centred on white, so the centre is black and the corner white; the
// last frame is photo 0 again.
TEST_F(AnimatedGifTest, TitleFirstNoLoopAndTheOldGifIsReplaced) {
  ASSERT_TRUE(SaveSolid(images.File("GIF_title.jpg"), 200, 100, 0xff000000u));
  std::filesystem::create_directories(session.File("GIF"));
  // Any size or frame count left from this old file would fail the checks below, so they prove it
  // was replaced.
  ASSERT_TRUE(SaveSolid(GifPath(), 10, 10, 0xffffffffu));
  settings.pingPong = TRUE;
  settings.looping = FALSE;
  settings.titleDelay = 150;
  auto frames = Photos(2);
  CreatePhotoboothGifs(settings, frames);
  ReadGif gif = Read(GifPath());
  ASSERT_EQ(gif.frames, 4u);  // T 1 2 1
  EXPECT_EQ(gif.delays, (std::vector<ULONG>{150, 75, 75, 75}));
  EXPECT_EQ(gif.loop, 1);
  EXPECT_EQ(gif.centre[0], 0xff000000u);  // the title, centred on white
  EXPECT_EQ(gif.corner[0], 0xffffffffu);
  EXPECT_EQ(gif.centre[3], kPhotoColours[0]);
}

// Three overlays per photo split imageDelay 75 into three frames of 25. The first photo's frames
// take the numbered overlays _1 to _3 in order. The second photo's first frame shows the
// unnumbered GIF_overlay.png in its corner, while its centre keeps the photo's own colour.
TEST_F(AnimatedGifTest, OverlaysPerPhotoSplitTheDelayAndTakeNumberedOverlays) {
  const ARGB overlayColours[] = {0xff111111u, 0xff555555u, 0xff999999u};
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(SaveSolid(images.File("GIF_overlay_" + std::to_string(i + 1) + ".png"), 50, 40, overlayColours[i]));
  ASSERT_TRUE(SaveSolid(images.File("GIF_overlay.png"), 50, 40, 0xffddddddu));
  settings.overlaysPerPhoto = 3;
  settings.imageDelay = 75;
  auto frames = Photos(2);
  CreatePhotoboothGifs(settings, frames);
  ReadGif gif = Read(GifPath());
  ASSERT_EQ(gif.frames, 6u);
  EXPECT_EQ(gif.delays, std::vector<ULONG>(6, 25));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gif.corner[size_t(i)], overlayColours[i]) << i;  // bottom-right aligned
  EXPECT_EQ(gif.corner[3], 0xffddddddu);
  EXPECT_EQ(gif.centre[3], kPhotoColours[1]);
}

// A reset entry in frames makes the call fail. It returns an empty path, shows exactly one error
// box with fixed text, caption and error icon, and writes no GIF.
TEST_F(AnimatedGifTest, AMissingFrameFailsWithTheInsufficientFramesMessage) {
  auto frames = Photos(3);
  frames[2].reset();  // photo 3 never placed on the page
  // Queues the answer that the recorded message box will return.
  PushMessageBoxAnswer(IDOK);
  CString path = CreatePhotoboothGifs(settings, frames);
  EXPECT_TRUE(path.IsEmpty());
  auto shown = GetShownMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text,
            "Error creating animated GIF:\nInsufficient GIF frames. Please check each photo is included in the print "
            "layout");
  EXPECT_EQ(shown[0].caption, "Tavorin");
  EXPECT_EQ(shown[0].icon, UINT(MB_ICONERROR));
  EXPECT_FALSE(std::filesystem::exists(GifPath()));
}

// With perPhoto, each photo gets its own one-frame GIF numbered from _1, and the returned path is
// the last one written. Dithering is on for the call but cleared straight after it, before any
// ASSERT can end the test early.
TEST_F(AnimatedGifTest, PerPhotoGifsAreNumberedAndDitheringLeavesFramesToTheEncoder) {
  settings.perPhoto = TRUE;
  g_bDitherGIFs = TRUE;
  auto frames = Photos(2);
  CString last = CreatePhotoboothGifs(settings, frames);
  g_bDitherGIFs = FALSE;
  EXPECT_EQ(std::string(last.GetString()), GifPath("20240101_120000_2.gif"));
  for (int i = 1; i <= 2; ++i) {
    ReadGif gif = Read(GifPath(("20240101_120000_" + std::to_string(i) + ".gif").c_str()));
    ASSERT_EQ(gif.frames, 1u);
    EXPECT_EQ(gif.centre[0], kPhotoColours[i - 1]);
  }
}

// TMPDIR points at a fresh folder, so the test can see the clip-making leaves nothing there.
// mp4Subfolder 1 puts the clip under MP4/, and gifInPrints puts the GIF under prints/, which is
// the path returned. With frameCopies off, no GIF_frames folder may appear.
TEST_F(AnimatedGifTest, Mp4ClipInItsSubfolderAndTheTemporaryFramesCleanedUp) {
  TempFolder temp;
  // getenv may return null, so an unset TMPDIR is recorded as empty and later removed with
  // unsetenv instead of being set to empty.
  std::string oldTemp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
  setenv("TMPDIR", temp.Path().c_str(), 1);
  settings.createMp4 = TRUE;
  settings.mp4Subfolder = 1;
  settings.mp4MinDuration = 0;
  settings.gifInPrints = TRUE;
  auto frames = Photos(2, 320, 240);
  CString gif = CreatePhotoboothGifs(settings, frames);
  oldTemp.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", oldTemp.c_str(), 1);
  EXPECT_EQ(std::string(gif.GetString()), session.File("prints/20240101_120000.gif"));
  EXPECT_TRUE(GetShownMessageBoxes().empty());
  EXPECT_GT(std::filesystem::file_size(session.File("MP4/20240101_120000.mp4")), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
  EXPECT_FALSE(std::filesystem::exists(session.File("GIF_frames")));
}

// An encoder that fails every clip: the booth goes on making its GIFs, and the operator hears
// of it once in the run, in a box nobody has to answer, not on every session.
TEST_F(AnimatedGifTest, AClipThatCannotBeMadeIsToldOncePerRun) {
  // A script named ffmpeg that exits with status 1 is put first on PATH. Each of three sessions
  // still returns its GIF path and leaves no MP4 beside it. Only one box is shown over the whole
  // run, and rfind(prefix, 0) == 0 checks that its text starts with the clip error prefix.
  TempFolder tools, temp;
  {
    // The inner scope closes the stream, so the script is written out before its permissions are
    // set and it can be run.
    std::ofstream fake(tools.File("ffmpeg"));
    fake << "#!/bin/sh\nexit 1\n";
  }
  // owner_all includes execute; without it, lookup through PATH could not run the script.
  std::filesystem::permissions(tools.File("ffmpeg"), std::filesystem::perms::owner_all);
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  const std::string oldTemp = getenv("TMPDIR") ? getenv("TMPDIR") : "";
  setenv("PATH", (tools.Path() + ":" + oldPath).c_str(), 1);
  setenv("TMPDIR", temp.Path().c_str(), 1);
  settings.createMp4 = TRUE;
  for (const char* base : {"20240101_120000", "20240101_120500", "20240101_121000"}) {
    SCOPED_TRACE(base);
    settings.baseName = base;
    auto frames = Photos(2, 320, 240);
    EXPECT_EQ(std::string(CreatePhotoboothGifs(settings, frames).GetString()),
              session.File(std::string("GIF/") + base + ".gif"));
    EXPECT_FALSE(std::filesystem::exists(session.File(std::string("GIF/") + base + ".mp4")));
  }
  setenv("PATH", oldPath.c_str(), 1);
  oldTemp.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", oldTemp.c_str(), 1);
  const auto boxes = GetShownMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Tavorin");
  EXPECT_EQ(boxes[0].text.rfind("Error creating animated GIF:\nUnable to make the clip ", 0), 0u) << boxes[0].text;
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));  // every session's private folder is gone
}

// frameCopies keeps a PNG of every photo frame and every title in GIF_frames, numbered from 001.
// Two numbered titles plus two photos also make a four-frame GIF.
TEST_F(AnimatedGifTest, FrameCopiesAreKeptInGifFrames) {
  ASSERT_TRUE(SaveSolid(images.File("GIF_title_1.jpg"), 100, 50, 0xff000000u));
  ASSERT_TRUE(SaveSolid(images.File("GIF_title_2.jpg"), 100, 50, 0xff202020u));
  settings.frameCopies = TRUE;
  auto frames = Photos(2);
  CreatePhotoboothGifs(settings, frames);
  for (const char* name : {"20240101_120000_frame001.png", "20240101_120000_frame002.png",
                           "20240101_120000_title001.png", "20240101_120000_title002.png"})
    EXPECT_TRUE(std::filesystem::exists(session.File(std::string("GIF_frames/") + name))) << name;
  EXPECT_EQ(Read(GifPath()).frames, 4u);
}

TEST_F(AnimatedGifTest, AGifWidthOfTenOrLessKeepsThePhotosSize) {
  // 400 and 11 scale the frames down to that width; 10, 1 and 0 keep them whole.
  const struct {
    int width;
    UINT gifWidth, gifHeight;
  } rows[] = {{400, 400, 300}, {11, 11, 8}, {10, 800, 600}, {1, 800, 600}, {0, 800, 600}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.width);
    settings.width = row.width;
    std::vector<std::unique_ptr<Bitmap>> frames = Photos(2);
    // Every row writes the same session path, so Read sees this row's GIF.
    ASSERT_FALSE(CreatePhotoboothGifs(settings, frames).IsEmpty());
    const ReadGif gif = Read(GifPath());
    EXPECT_EQ(row.gifWidth, gif.width);
    EXPECT_EQ(row.gifHeight, gif.height);
  }
  EXPECT_TRUE(GetShownMessageBoxes().empty());
}
