// The live view's pixel steps on small frames with known pixels.
#include "camera/ViewfinderPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/canon/simulator.h"

namespace {

using Pixels = std::vector<DWORD>;

DWORD Pixel(BYTE r, BYTE g, BYTE b) { return 0xFF000000u | DWORD(r) << 16 | DWORD(g) << 8 | b; }
BYTE Red(DWORD p) { return BYTE(p >> 16); }
BYTE Green(DWORD p) { return BYTE(p >> 8); }
BYTE Blue(DWORD p) { return BYTE(p); }

// Each byte halved, as the onion skin and the crop shading halve them.
DWORD Half(DWORD p) { return (p >> 1) & 0x7F7F7F7Fu; }

// The frame's way to the screen step by step, as the window's description gives it: key,
// keep as the current frame, blend with the kept frame, shade outside the crop rectangle.
void StepsInTurn(const Pixels& frame, int width, int height, const ChromakeySettings& key, const Pixels* background,
                 const Pixels* kept, bool shade, const RECT& keep, Pixels& current, Pixels& screen) {
  current = frame;
  screen.assign(frame.size(), 0);
  for (size_t n = 0; n < frame.size(); ++n) {
    DWORD p = frame[n];
    if (key.mode != 0 && IsKeyedPixel(key, Red(p), Green(p), Blue(p))) p = background ? (*background)[n] : Pixel(255, 0, 255);
    current[n] = p;
    if (kept) p = Half(p) + Half((*kept)[n]);
    const int x = int(n % width), y = int(n / width);
    if (shade && (x < keep.left || x > keep.right || y < keep.top || y > keep.bottom)) p = Half(p);
    screen[n] = p | 0xFF000000u;
  }
  (void)height;
}

// FrameRowsToScreen over the whole frame, `rows` rows a call, as the decoder hands them over.
void OnePass(const Pixels& frame, int width, int height, int rows, const ChromakeySettings& key,
             const Pixels* background, const Pixels* kept, bool shade, const RECT& keep, Pixels& current,
             Pixels& screen) {
  current = frame;
  screen.assign(frame.size(), 0xEEEEEEEEu);
  for (int top = 0; top < height; top += rows) {
    const int count = std::min(rows, height - top);
    const size_t at = size_t(top) * width;
    FrameRowsToScreen(current.data() + at, width, top, count, key, background ? background->data() + at : nullptr,
                      kept ? kept->data() + at : nullptr, shade, keep, screen.data() + at);
  }
}

}  // namespace

TEST(ViewfinderPixelsTest, KeyDecidesByModeThresholdAndPercentage) {
  struct Row {
    const char* name;
    DWORD mode;
    BYTE r, g, b;
    bool keyed;
  };
  const Row rows[] = {
      {"green screen, green key", 1, 10, 200, 10, true},
      {"red share at 70% of green is too much", 1, 140, 200, 10, false},
      {"red share just under 70%", 1, 139, 200, 10, true},
      {"green at the threshold is not keyed", 1, 0, 20, 0, false},
      {"green one above the threshold", 1, 0, 21, 0, true},
      {"blue screen with the green key", 1, 10, 10, 200, false},
      {"mode 2 keys blue", 2, 10, 10, 200, true},
      {"mode 7 keys blue too", 7, 10, 10, 200, true},
      {"green screen with the blue key", 2, 10, 200, 10, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ChromakeySettings key;
    key.mode = row.mode;
    EXPECT_EQ(row.keyed, IsKeyedPixel(key, row.r, row.g, row.b));
  }
}

TEST(ViewfinderPixelsTest, KeyedPixelsTakeMagentaOrTheBackgroundPixelAtTheSamePlace) {
  ChromakeySettings key;
  key.mode = 1;
  // Keyed, kept, keyed, keyed.
  const Pixels frame = {Pixel(0, 250, 0), Pixel(200, 200, 200), Pixel(0, 250, 0), Pixel(0, 250, 0)};
  Pixels current, screen;
  OnePass(frame, 2, 2, 2, key, nullptr, nullptr, false, RECT{}, current, screen);
  const DWORD magenta = Pixel(255, 0, 255);
  EXPECT_EQ((Pixels{magenta, Pixel(200, 200, 200), magenta, magenta}), current);
  EXPECT_EQ(current, screen);

  // A 2 x 2 picture of four colours in the imaging library's order (blue, green, red) lands
  // upright: each keyed pixel takes the picture's pixel at its own place.
  const BYTE picture[] = {/*red*/ 0, 0, 255, /*green*/ 0, 255, 0, /*blue*/ 255, 0, 0, /*white*/ 255, 255, 255};
  Pixels background;
  MakeFrameBackground(picture, 2, 2, background);
  OnePass(frame, 2, 2, 1, key, &background, nullptr, false, RECT{}, current, screen);
  EXPECT_EQ((Pixels{Pixel(255, 0, 0), Pixel(200, 200, 200), Pixel(0, 0, 255), Pixel(255, 255, 255)}), current);

  // Rows no screen row is made from are keyed all the same.
  Pixels keyedOnly = frame;
  FrameRowsToScreen(keyedOnly.data(), 2, 0, 2, key, background.data(), nullptr, true, RECT{}, nullptr);
  EXPECT_EQ(current, keyedOnly);
}

TEST(ViewfinderPixelsTest, OnionSkinHalvesBothFramesAndShadingHalvesOutsideAnInclusiveRectangle) {
  ChromakeySettings off;
  const Pixels frame = {Pixel(255, 3, 0), Pixel(1, 100, 201)};
  const Pixels kept = {Pixel(255, 3, 255), Pixel(1, 50, 200)};
  Pixels current, screen;
  OnePass(frame, 2, 1, 1, off, nullptr, &kept, false, RECT{}, current, screen);
  EXPECT_EQ(frame, current) << "the current frame is the frame as keyed, not as blended";
  EXPECT_EQ((Pixels{Pixel(254, 2, 127), Pixel(0, 75, 200)}), screen);

  const Pixels grey(16, Pixel(200, 100, 10));
  OnePass(grey, 4, 4, 3, off, nullptr, nullptr, true, RECT{1, 1, 2, 2}, current, screen);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
      EXPECT_EQ(inside ? Pixel(200, 100, 10) : Pixel(100, 50, 5), screen[y * 4 + x]);
    }
}

TEST(ViewfinderPixelsTest, OnePassToTheScreenGivesThePixelsOfTheStepsInTurn) {
  // A 41 x 5 frame of mixed pixels, many of them near the key's edges; wide enough for vector code.
  const int w = 41, h = 5;
  Pixels frame, kept, background;
  unsigned seed = 12345;
  auto next = [&seed] { return static_cast<BYTE>((seed = seed * 1103515245u + 12345u) >> 16); };
  for (int n = 0; n < w * h; ++n) {
    BYTE lead = next();
    BYTE a = static_cast<BYTE>(lead * (next() % 100) / 100), c = static_cast<BYTE>(lead * (next() % 100) / 100);
    frame.push_back(n % 3 == 0 ? Pixel(a, c, lead) : Pixel(a, lead, c));  // some blue leads
    kept.push_back(Pixel(next(), next(), next()));
    background.push_back(Pixel(next(), next(), next()));
  }
  // Pixels on the edges of the default key (threshold 20, 70%), green and blue leads.
  const Pixels edges = {Pixel(70, 100, 10), Pixel(69, 100, 10), Pixel(10, 100, 70), Pixel(10, 100, 69),
                        Pixel(0, 20, 0),    Pixel(0, 21, 0),    Pixel(70, 10, 100), Pixel(69, 10, 100),
                        Pixel(10, 70, 100), Pixel(10, 69, 100), Pixel(0, 0, 20),    Pixel(0, 0, 21)};
  std::copy(edges.begin(), edges.end(), frame.begin() + w + 2);
  struct Row {
    const char* name;
    DWORD mode, threshold, percentage;
    bool withBackground, blend, shade;
    RECT keep;
  };
  const Row rows[] = {
      {"nothing but the copy", 0, 20, 70, false, false, false, {0, 0, 6, 4}},
      {"green key on magenta", 1, 20, 70, false, false, false, {0, 0, 6, 4}},
      {"green key, background, onion, crop", 1, 20, 70, true, true, true, {1, 1, 36, 3}},
      {"blue key, background, crop reaching out", 2, 50, 90, true, false, true, {-3, 2, 9, 2}},
      {"key with a percentage product that wraps", 1, 0, 0x80000000u, true, true, false, {0, 0, 6, 4}},
      {"key at 100 percent, threshold 0", 1, 0, 100, true, false, true, {40, 0, 2, 4}},
      {"onion and crop without a key", 0, 20, 70, false, true, true, {2, 5, 3, 9}},
      {"threshold 254 and 255", 1, 254, 300, true, false, false, {0, 0, 6, 4}},
      {"threshold above every level", 2, 255, 70, true, true, false, {0, 0, 6, 4}},
      {"percentage 257 and 258", 2, 30, 257, true, true, false, {0, 0, 6, 4}},
      {"percentage 258", 1, 30, 258, false, false, true, {1, 1, 38, 3}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ChromakeySettings key;
    key.mode = row.mode;
    key.threshold = row.threshold;
    key.percentage = row.percentage;
    Pixels wantCurrent, wantScreen;
    StepsInTurn(frame, w, h, key, row.withBackground ? &background : nullptr, row.blend ? &kept : nullptr, row.shade,
                row.keep, wantCurrent, wantScreen);
    // One row at a time and two at a time: the crop rectangle counts rows from the frame's top.
    for (int strip : {1, 2, h}) {
      SCOPED_TRACE(strip);
      Pixels current, screen;
      OnePass(frame, w, h, strip, key, row.withBackground ? &background : nullptr, row.blend ? &kept : nullptr,
              row.shade, row.keep, current, screen);
      EXPECT_EQ(wantCurrent, current);
      EXPECT_EQ(wantScreen, screen);
    }
  }
}

// The first frame of a size is its own onion-skin frame: the current frame doubles as the kept one.
TEST(ViewfinderPixelsTest, AFrameBlendedWithItselfLosesOnlyItsLowestBits) {
  const Pixels frame = {Pixel(255, 3, 0), Pixel(1, 100, 201), Pixel(0, 250, 0)};
  ChromakeySettings key;
  key.mode = 1;
  Pixels current = frame, screen(frame.size());
  FrameRowsToScreen(current.data(), 3, 0, 1, key, nullptr, current.data(), false, RECT{}, screen.data());
  EXPECT_EQ((Pixels{Pixel(255, 3, 0), Pixel(1, 100, 201), Pixel(255, 0, 255)}), current);
  EXPECT_EQ((Pixels{Pixel(254, 2, 0), Pixel(0, 100, 200), Pixel(254, 0, 254)}), screen);
}

TEST(ViewfinderPixelsTest, TurnsA3By2Frame) {
  // a b c / d e f  is pixels 0 1 2 / 3 4 5.
  struct Row {
    int angle;
    int width, height;
    Pixels order;
  };
  const Row rows[] = {{0, 3, 2, {0, 1, 2, 3, 4, 5}},
                      {90, 2, 3, {3, 0, 4, 1, 5, 2}},
                      {180, 3, 2, {5, 4, 3, 2, 1, 0}},
                      {270, 2, 3, {2, 5, 1, 4, 0, 3}},
                      {45, 3, 2, {0, 1, 2, 3, 4, 5}}};
  const Pixels frame = {0, 1, 2, 3, 4, 5};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.angle);
    Pixels out(99, 7);  // the buffer of an earlier frame
    int width = 0, height = 0;
    RotateFrame(frame.data(), 3, 2, row.angle, out, width, height);
    EXPECT_EQ(row.width, width);
    EXPECT_EQ(row.height, height);
    EXPECT_EQ(row.order, out);
  }
}

TEST(ViewfinderPixelsTest, DestinationFillsTheScreenAtScale5) {
  struct Row {
    int frameWidth, frameHeight, scale, screenWidth, screenHeight;
    SIZE size;
    POINT offset;
  };
  const Row rows[] = {{320, 240, 1, 1920, 1080, {320, 240}, {0, 0}},
                      {320, 240, 4, 1920, 1080, {1280, 960}, {0, 0}},
                      {320, 240, 5, 1920, 1080, {1440, 1080}, {240, 0}},
                      {320, 240, 5, 1080, 1920, {1080, 810}, {0, 555}},
                      {240, 320, 5, 1920, 1080, {810, 1080}, {555, 0}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.frameWidth << "x" << row.frameHeight << " scale " << row.scale << " on "
                                    << row.screenWidth << "x" << row.screenHeight);
    POINT offset{-1, -1};
    SIZE size = DestinationSize(row.frameWidth, row.frameHeight, row.scale, row.screenWidth, row.screenHeight, offset);
    EXPECT_EQ(row.size.cx, size.cx);
    EXPECT_EQ(row.size.cy, size.cy);
    EXPECT_EQ(row.offset.x, offset.x);
    EXPECT_EQ(row.offset.y, offset.y);
  }
}

TEST(ViewfinderPixelsTest, ZoomAndGrid) {
  RECT whole = ZoomSourceRect(320, 240, 1.0);
  EXPECT_EQ(0, whole.left);
  EXPECT_EQ(320, whole.right);
  RECT zoomed = ZoomSourceRect(320, 240, 3.0);  // 107 x 80, centred
  EXPECT_EQ(106, zoomed.left);
  EXPECT_EQ(80, zoomed.top);
  EXPECT_EQ(107, zoomed.right);
  EXPECT_EQ(80, zoomed.bottom);
  EXPECT_EQ((std::vector<int>{213, 426}), GridLines(640, 3));
  // What is drawn is the frame's own width, odd or not.
  POINT offset{};
  EXPECT_EQ(644, DestinationSize(322, 2, 2, 1920, 1080, offset).cx);
  EXPECT_EQ(322, ZoomSourceRect(322, 2, 0).right);
  EXPECT_TRUE(GridLines(640, 1).empty());
}

TEST(ViewfinderPixelsTest, MotionFrameIsBlueGreenRedAndAlways320By240) {
  std::vector<BYTE> motion(kMotionFrameBytes, 0);
  // A frame of the motion size is copied pixel for pixel.
  Pixels frame(320 * 240, Pixel(10, 20, 30));
  frame[320 * 239 + 319] = Pixel(99, 20, 30);
  CopyToMotionFrame(frame.data(), 320, 240, motion.data());
  EXPECT_EQ((std::vector<BYTE>{30, 20, 10}), std::vector<BYTE>(motion.begin(), motion.begin() + 3));
  EXPECT_EQ(99, motion[kMotionFrameBytes - 1]);

  // A wider frame is scaled down, not cut: its right half reaches the right half.
  Pixels wide(640 * 480, Pixel(0, 0, 0));
  for (int y = 0; y < 480; ++y)
    for (int x = 320; x < 640; ++x) wide[y * 640 + x] = Pixel(255, 0, 0);
  CopyToMotionFrame(wide.data(), 640, 480, motion.data());
  EXPECT_EQ(0, motion[(239 * 320 + 159) * 3 + 2]);
  EXPECT_EQ(255, motion[(239 * 320 + 160) * 3 + 2]);
  EXPECT_EQ(255, motion[kMotionFrameBytes - 1]);

  // A smaller frame is scaled up to fill it.
  Pixels small(160 * 120, Pixel(1, 2, 3));
  std::fill(motion.begin(), motion.end(), 0);
  CopyToMotionFrame(small.data(), 160, 120, motion.data());
  EXPECT_EQ(3, motion[kMotionFrameBytes - 3]);
}

TEST(ViewfinderPixelsTest, DecodesCameraFramesAndRefusesOtherBytes) {
  std::vector<BYTE> jpeg = tavsim::SimMakePhoto(320, 240, 1, "Canon PowerShot G9");
  Pixels pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(DecodeViewfinderJpeg(jpeg.data(), jpeg.size(), pixels, width, height));
  EXPECT_EQ(320, width);
  EXPECT_EQ(240, height);
  ASSERT_EQ(320u * 240, pixels.size());
  EXPECT_GT(Red(pixels[10]), 200) << "the test card's first bar is light";
  EXPECT_EQ(0xFFu, pixels[10] >> 24);
  Pixels before = pixels;
  EXPECT_FALSE(DecodeViewfinderJpeg(jpeg.data(), 200, pixels, width, height));
  const BYTE junk[] = {1, 2, 3, 4};
  EXPECT_FALSE(DecodeViewfinderJpeg(junk, sizeof junk, pixels, width, height));
  EXPECT_EQ(before, pixels) << "a failed decode keeps nothing";
}
