/*
 * Checks the live-view kernels on small hand-built frames: keying a frame against a background,
 * blending an overlay, greying and toning, the rectangle arithmetic that cuts, zooms, crops and
 * places the picture, and the row copies that feed the screen. Table-driven tests run each row
 * under SCOPED_TRACE, and most expected values are written as the arithmetic that produces them.
 * One test draws the padded 24-bit copy and the 32-bit copy through StretchDIBits with halftone
 * and requires identical screen pixels, so the two copy paths stay interchangeable for drawing.
 * The scale tests feed the denominator from LiveViewScaleDenominator into LiveViewShownPart.
 */
#include "photobooth/LiveViewKernels.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/objects.h"

namespace {

// Packs an opaque pixel as 0xAARRGGBB with alpha 0xFF, red in bits 16–23, green in 8–15 and blue
// in 0–7; Pixel(1, 2, 3) is 0xFF010203.
DWORD Pixel(BYTE r, BYTE g, BYTE b) { return 0xFF000000u | DWORD(r) << 16 | DWORD(g) << 8 | b; }

// Builds an enabled key from one table row; the last argument is stored in bluePercentage.
GreenScreenKey Key(bool blue, WORD threshold, WORD red, WORD third) {
  GreenScreenKey key;
  key.enable = TRUE;
  key.blueScreen = blue;
  key.threshold = threshold;
  key.redPercentage = red;
  key.bluePercentage = third;
  return key;
}

// Each row gives a key and one pixel and says whether the pixel is swapped for the background. The
// rows pin both conditions: the key channel must be above the threshold (green 100 at threshold
// 100 stays, 101 goes), and red must fall strictly under the ratio, so 100 × 256 = 25600 against
// 200 × 128 = 25600 keeps the pixel while 99 × 256 = 25344 lets it go. Blue mode swaps the roles:
// pure blue is keyed, pure green is not.
TEST(LiveViewKernelsTest, KeyingReplacesOnlyPixelsOfTheKeyColour) {
  const struct {
    const char* name;
    bool blue;
    WORD threshold, red, third;
    DWORD pixel;
    bool replaced;
  } rows[] = {
      {"pure green", false, 100, 128, 128, Pixel(0, 255, 0), true},
      {"too much red", false, 100, 128, 128, Pixel(200, 255, 0), false},
      {"too much blue", false, 100, 128, 128, Pixel(0, 255, 200), false},
      {"green at the threshold", false, 100, 128, 128, Pixel(0, 100, 0), false},
      {"green just above it", false, 100, 128, 128, Pixel(0, 101, 0), true},
      {"red at the ratio's edge", false, 0, 128, 128, Pixel(100, 200, 0), false},  // 100 x 256 == 200 x 128
      {"red under the ratio", false, 0, 128, 128, Pixel(99, 200, 0), true},
      {"blue in green mode", false, 100, 128, 128, Pixel(0, 0, 255), false},
      {"blue in blue mode", true, 100, 128, 128, Pixel(0, 0, 255), true},
      {"green in blue mode", true, 100, 128, 128, Pixel(0, 255, 0), false},
      {"blue mode, green third", true, 100, 128, 128, Pixel(0, 200, 255), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Wide enough for vector code: the pixel under test at every place of a run.
    for (int at : {0, 5, 16}) {
      // The same result is required whether the pixel stands first, inside or near the end of the
      // 20-pixel row.
      SCOPED_TRACE(at);
      // Fresh rows each pass: a dark frame filler and a background of another colour, so a
      // replaced pixel is told apart from an untouched one.
      std::vector<DWORD> frame(20, Pixel(3, 2, 1)), background(20, Pixel(7, 8, 9));
      frame[at] = row.pixel;
      // KeyRows changes frame in place; the count covers both rows.
      KeyRows(frame.data(), background.data(), frame.size(), Key(row.blue, row.threshold, row.red, row.third));
      // A replaced pixel must equal the background exactly, and a kept one must be unchanged to
      // the bit, alpha included.
      EXPECT_EQ(row.replaced ? Pixel(7, 8, 9) : row.pixel, frame[at]);
      EXPECT_EQ(Pixel(3, 2, 1), frame[at == 0 ? 1 : 0]);  // a dark pixel is never keyed
    }
  }
}

// BlendOverlay(frame, overlay, start, count) mixes each channel as (overlay × alpha + frame × (256
// − alpha)) >> 8, per the expected values, so alpha 255 still keeps 1/256 of the frame: (200 × 255
// + 60) >> 8 = 51060 >> 8 = 199. Alpha 0 leaves the frame pixel as it was.
TEST(LiveViewKernelsTest, OverlayBlendsByItsAlphaAndLeavesClearPixels) {
  OverlayPlanes overlay;
  overlay.width = 4;
  overlay.height = 1;
  overlay.red = {9, 200, 200, 200};
  overlay.green = {9, 100, 100, 100};
  overlay.blue = {9, 0, 0, 0};
  overlay.alpha = {255, 0, 255, 128};
  // The overlay's pixels from the second on, over three pixels of the frame.
  std::vector<DWORD> frame(3, Pixel(60, 50, 40));
  BlendOverlay(frame.data(), overlay, 1, 3);
  // The first frame pixel meets overlay pixel 1, whose alpha is 0, so it is untouched.
  EXPECT_EQ(Pixel(60, 50, 40), frame[0]);
  EXPECT_EQ(Pixel((200 * 255 + 60 * 1) >> 8, (100 * 255 + 50 * 1) >> 8, (0 * 255 + 40 * 1) >> 8), frame[1]);
  // Alpha 128 weighs both sides equally: (200 × 128 + 60 × 128) >> 8 = 130 for red.
  EXPECT_EQ(Pixel((200 * 128 + 60 * 128) >> 8, (100 * 128 + 50 * 128) >> 8, (40 * 128) >> 8), frame[2]);
  // Pixels past the overlay's end are left as they are.
  std::vector<DWORD> two(2, Pixel(1, 1, 1));
  BlendOverlay(two.data(), overlay, 3, 2);
  // Start 3 leaves one overlay pixel of the four: alpha 128 over Pixel(1, 1, 1) gives (200 × 128 +
  // 128) >> 8 = 100 for red; the second frame pixel has no overlay pixel left.
  EXPECT_EQ(Pixel((200 * 128 + 128) >> 8, (100 * 128 + 128) >> 8, 128 >> 8), two[0]);
  EXPECT_EQ(Pixel(1, 1, 1), two[1]);
  // Start 4 equals the overlay's width, so no overlay pixel remains and the frame stays as it was.
  BlendOverlay(two.data(), overlay, 4, 2);
  EXPECT_EQ(Pixel(1, 1, 1), two[1]);
}

// GreyRows puts the truncated mean of the three channels in each: 10 + 20 + 31 = 61, 61 / 3 = 20;
// white stays white.
TEST(LiveViewKernelsTest, GreyAveragesAndToningLooksUpTheLuminance) {
  DWORD frame[2] = {Pixel(10, 20, 31), Pixel(255, 255, 255)};
  GreyRows(frame, 2);
  EXPECT_EQ(Pixel(20, 20, 20), frame[0]);  // 61 / 3
  EXPECT_EQ(Pixel(255, 255, 255), frame[1]);

  BYTE table[256][3];
  // Table row i holds (i, 255 − i, 7), so the toned pixel shows which luminance index was looked
  // up; entry 0 lands in red, 1 in green, 2 in blue.
  for (int i = 0; i < 256; ++i) table[i][0] = BYTE(i), table[i][1] = BYTE(255 - i), table[i][2] = 7;
  // The expected indices follow weights of about 0.2127 red, 0.7152 green and 0.0722 blue,
  // truncated: 50, 200, 10 gives 10.63 + 143.03 + 0.72 = 154.38, index 154.
  const struct {
    DWORD pixel;
    int luma;
  } rows[] = {
      {Pixel(100, 0, 0), 21},        // 21.2671
      {Pixel(0, 100, 0), 71},        // 71.516
      {Pixel(0, 0, 100), 7},         // 7.2169
      {Pixel(255, 0, 0), 54},        // 54.23
      {Pixel(50, 200, 10), 154},     // 10.63 + 143.03 + 0.72
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.luma);
    DWORD pixel = row.pixel;
    // One pixel per call keeps each row independent of the others.
    ToneRows(&pixel, 1, table);
    EXPECT_EQ(Pixel(BYTE(row.luma), BYTE(255 - row.luma), 7), pixel);
  }
}

TEST(LiveViewKernelsTest, GeometryCutsZoomsCropsAndPlaces) {
  // Band3to2 keeps the full width and a centred 3:2 band: 640 × 2 / 3 = 426 rows, starting at (480
  // − 426) / 2 = 27.
  EXPECT_EQ((LiveRect{0, 27, 640, 426}), Band3to2(640, 480));
  EXPECT_EQ((LiveRect{0, 0, 300, 100}), Band3to2(300, 100));  // already wider than 3:2
  // 300 wide gives 200 rows, centred from (400 − 200) / 2 = 100.
  EXPECT_EQ((LiveRect{0, 100, 300, 200}), Band3to2(300, 400));

  // Zoom 0 or 1 keeps the whole frame; zoom z keeps a centred 1/z of each side, and the crop is
  // then taken from that, half on each side: zoom 2 with crop 40 gives 320 − 40 = 280 by 240 − 40
  // = 200 at 160 + 20, 120 + 20. At zoom 3, 640 / 3 = 213.3 becomes 213 and (640 − 213) / 2 =
  // 213.5 becomes 213.
  const struct {
    int width, height;
    double zoom;
    int crop;
    LiveRect expected;
  } sources[] = {
      {640, 480, 0, 0, {0, 0, 640, 480}},
      {640, 480, 1, 0, {0, 0, 640, 480}},
      {640, 480, 2, 0, {160, 120, 320, 240}},
      {640, 480, 3, 0, {213, 160, 213, 160}},  // 213.3 and 160 rounded
      {640, 480, 0, 40, {20, 20, 600, 440}},
      {640, 480, 2, 40, {180, 140, 280, 200}},
      {640, 480, 0, 500, {250, 0, 140, 480}},  // more than the height: only the width loses pixels
  };
  for (const auto& row : sources) {
    SCOPED_TRACE(testing::Message() << row.zoom << " " << row.crop);
    EXPECT_EQ(row.expected, LiveViewSourceRect(row.width, row.height, row.zoom, row.crop));
  }

  // The source is scaled to the 480 band: 320 × 480 / 240 = 640 wide. Offset −1 centres it at
  // (1920 − 640) / 2 = 640; 1870 is not below 1920 − 50 = 1870 and is centred too, while 1869 is
  // kept.
  const struct {
    int xOffset, yOffset;
    LiveRect expected;
  } places[] = {
      {-1, 0, {(1920 - 640) / 2, 0, 640, 480}},
      {0, 10, {0, 10, 640, 480}},
      {1869, 0, {1869, 0, 640, 480}},
      {1870, 0, {640, 0, 640, 480}},  // not less than the client width - 50: centred
  };
  for (const auto& row : places) {
    SCOPED_TRACE(row.xOffset);
    EXPECT_EQ(row.expected, LiveViewDestRect(320, 240, 480, row.xOffset, row.yOffset, 1920));
  }
  // The width is truncated: 600 × 480 / 440 = 654.5 gives 654.
  EXPECT_EQ(654, LiveViewDestRect(600, 440, 480, -1, 0, 1920).width);
}

// Three by two pixels of three bytes, each byte equal to its pixel's 1-based number. DibStride
// rounds width × 3 bytes up to a multiple of four: 9 → 12, 12 → 12, 6 → 8.
TEST(LiveViewKernelsTest, PaddedRowsOfThePreview) {
  const BYTE frame[18] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6};
  EXPECT_EQ(12, DibStride(3));
  EXPECT_EQ(12, DibStride(4));
  EXPECT_EQ(8, DibStride(2));
  std::vector<BYTE> out;
  // The rectangle reads x, y, width, height: pixels 2 and 3 of the first row and 5 and 6 of the
  // second, each row padded with zero bytes to the stride.
  ASSERT_TRUE(CopyPaddedRows(frame, 3, 2, {1, 0, 2, 2}, out));
  ASSERT_EQ(16u, out.size());  // two rows of 6 bytes padded to 8
  EXPECT_EQ(2, out[0]);
  EXPECT_EQ(3, out[3]);
  // Byte 6 is padding of the first row; the second row starts at byte 8 with pixel 5.
  EXPECT_EQ(0, out[6]);
  EXPECT_EQ(5, out[8]);
  EXPECT_FALSE(CopyPaddedRows(frame, 3, 2, {2, 0, 2, 2}, out));  // past the right edge
  // A rectangle of no width is refused.
  EXPECT_FALSE(CopyPaddedRows(frame, 3, 2, {0, 0, 0, 2}, out));
}

// CopyRows32 fills a buffer of exactly width × height with the rectangle's pixels, setting every
// alpha byte to 255 and, when mirroring, reversing each row on its own.
TEST(LiveViewKernelsTest, Rows32CutMirrorAndKeepEveryPixel) {
  // Fourth bytes of 0: the copies make them 255.
  const DWORD frame[6] = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112};
  const struct {
    const char* name;
    bool mirror;
    std::vector<DWORD> expected;  // two rows of two pixels
  } rows[] = {
      {"as it comes", false, {0xFF040506, 0xFF070809, 0xFF0D0E0F, 0xFF101112}},
      {"mirrored", true, {0xFF070809, 0xFF040506, 0xFF101112, 0xFF0D0E0F}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<DWORD> out(100, 0xEE);  // a larger buffer of an earlier frame is cut to size
    // Rectangle {1, 0, 2, 2} takes frame indices 1, 2, 4 and 5; mirrored, each pair swaps within
    // its own row.
    ASSERT_TRUE(CopyRows32(frame, 3, 2, {1, 0, 2, 2}, row.mirror, out));
    EXPECT_EQ(row.expected, out);
  }
  std::vector<DWORD> out;
  EXPECT_FALSE(CopyRows32(frame, 3, 2, {2, 0, 2, 2}, false, out));  // past the right edge
  EXPECT_FALSE(CopyRows32(frame, 3, 2, {0, 1, 3, 2}, false, out));  // past the bottom
  EXPECT_FALSE(CopyRows32(frame, 3, 2, {0, 0, 0, 2}, false, out));
  // A null frame is refused as well.
  EXPECT_FALSE(CopyRows32(nullptr, 3, 2, {0, 0, 1, 1}, false, out));
  // After only refused calls the buffer, empty to begin with, is still empty.
  EXPECT_TRUE(out.empty());
  // A row longer than vector code takes at once, reversed.
  std::vector<DWORD> in(37), reversed(37);
  for (int i = 0; i < 37; ++i) in[i] = DWORD(i);
  // CopyRow32 takes one row: source, pixel count, mirror flag, destination.
  CopyRow32(in.data(), 37, true, reversed.data());
  // Reversed, index i holds input 36 − i with alpha set, so reversed[0] is 0xFF000024.
  for (int i = 0; i < 37; ++i) EXPECT_EQ(0xFF000000u | DWORD(36 - i), reversed[i]) << i;
}

// The live picture goes to the screen as 32-bit rows; the screen shows exactly what 24-bit rows of
// the same pixels show, scaled with halftone.
TEST(LiveViewKernelsTest, Rows32DrawTheSamePixelsAs24BitRows) {
  // The 50 × 40 part is stretched to 72 × 48, so halftone must resample, and its 24-bit rows need
  // padding: 50 × 3 = 150 bytes become 152.
  const int width = 64, height = 43, destWidth = 72, destHeight = 48;
  std::vector<BYTE> frame(size_t(width) * height * 3);
  // A repeatable byte pattern gives neighbouring pixels different colours.
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<BYTE>((i * 37 + i / 191 * 11) & 0xFF);
  std::vector<DWORD> frame32(size_t(width) * height);
  // Byte 3n goes to bits 0–7, 3n + 1 to 8–15 and 3n + 2 to 16–23, the order in which a 24-bit DIB
  // stores blue, green and red, so both buffers hold the same colours; the top byte stays 0 for
  // CopyRows32 to set.
  for (size_t n = 0; n < frame32.size(); ++n)
    frame32[n] = DWORD(frame[3 * n]) | DWORD(frame[3 * n + 1]) << 8 | DWORD(frame[3 * n + 2]) << 16;
  const LiveRect part{3, 2, 50, 40};
  std::vector<BYTE> padded;
  std::vector<DWORD> rows32;
  ASSERT_TRUE(CopyPaddedRows(frame.data(), width, height, part, padded));
  ASSERT_TRUE(CopyRows32(frame32.data(), width, height, part, false, rows32));
  // drawn[0] receives the 24-bit drawing and drawn[1] the 32-bit one.
  COLORREF drawn[2][destWidth * destHeight];
  for (int bits : {24, 32}) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, destWidth, destHeight);
    HGDIOBJ old = SelectObject(dc, bitmap);
    BITMAPINFO info{};
    // A negative height makes the bitmap top-down, the row order both copies were written in.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), part.width, -part.height, 1, static_cast<WORD>(bits), BI_RGB,
                      0, 0, 0, 0, 0};
    SetStretchBltMode(dc, HALFTONE);
    const void* bitsIn = bits == 24 ? static_cast<const void*>(padded.data()) : rows32.data();
    // StretchDIBits returns the scan lines copied, all 40 rows of the part on success.
    EXPECT_EQ(part.height, StretchDIBits(dc, 0, 0, destWidth, destHeight, 0, 0, part.width, part.height, bitsIn, &info,
                                         DIB_RGB_COLORS, SRCCOPY));
    for (int y = 0; y < destHeight; ++y)
      for (int x = 0; x < destWidth; ++x) drawn[bits == 32][y * destWidth + x] = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  int differing = 0;
  for (int i = 0; i < destWidth * destHeight; ++i) differing += drawn[0][i] != drawn[1][i];
  EXPECT_EQ(0, differing);
  EXPECT_NE(drawn[0][0], drawn[0][destWidth - 1]);  // the picture has detail to compare
}

// A frame much larger than the band it is shown in is decoded at a DCT scale that still leaves
// the part shown at least as tall as the band, so the picture is only ever made smaller.
TEST(LiveViewKernelsTest, LargeFramesAreDecodedSmallerButNeverBelowThePicturesHeight) {
  // Sets only the fields the rows vary; the others keep the defaults of LiveViewSettings.
  auto settings = [](int maxHeight, bool cut, double zoom, int crop) {
    LiveViewSettings s;
    s.maxHeight = maxHeight;
    s.cut3to2 = cut;
    s.zoom = zoom;
    s.evfCrop = crop;
    return s;
  };
  // The chosen denominator is the largest of 1, 2, 4 and 8 whose shown part stays at least
  // maxHeight tall: 4000 × 3000 in a 480 band keeps 750 rows at 1/4 but only 375 at 1/8. Sizes
  // divide rounding up, 3001 / 8 = 375.1 → 376, which fits a 376 band. The crop shrinks with the
  // scale, 400 / 4 = 100, and zoom 3 of 2000 × 1500 keeps 667 × 500 from x = 666. Turned 90
  // degrees, the 4000 side must fill the 800 band.
  const struct {
    const char* name;
    int width, height, angle;
    LiveViewSettings settings;
    int denominator;
    LiveRect shown;  // at that scale
  } rows[] = {
      {"640x480 in a 480 band", 640, 480, 0, settings(480, false, 0, 0), 1, {0, 0, 640, 480}},
      {"640x480 in a 240 band", 640, 480, 0, settings(240, false, 0, 0), 2, {0, 0, 320, 240}},
      {"4000x3000 in a 480 band", 4000, 3000, 0, settings(480, false, 0, 0), 4, {0, 0, 1000, 750}},
      {"4000x3000, 3:2 cut", 4000, 3000, 0, settings(480, true, 0, 0), 4, {0, 0, 1000, 666}},
      {"4000x3000 in a 240 band", 4000, 3000, 0, settings(240, false, 0, 0), 8, {0, 0, 500, 375}},
      {"4000x3000 turned", 4000, 3000, 90, settings(800, false, 0, 0), 4, {0, 0, 750, 1000}},
      {"4000x3000 zoomed 3x", 4000, 3000, 0, settings(480, false, 3, 0), 2, {666, 500, 667, 500}},
      {"the crop counts in full-size pixels", 4000, 3000, 0, settings(480, false, 0, 400), 4, {50, 50, 900, 650}},
      {"1280x960 with the 3:2 cut", 1280, 960, 0, settings(480, true, 0, 0), 1, {0, 0, 1280, 853}},
      {"an odd size rounds up as libjpeg does", 4001, 3001, 0, settings(376, false, 0, 0), 8, {0, 0, 501, 376}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int denominator = LiveViewScaleDenominator(row.width, row.height, row.angle, row.settings);
    EXPECT_EQ(row.denominator, denominator);
    EXPECT_EQ(row.shown, LiveViewShownPart(row.width, row.height, row.angle, denominator, row.settings));
  }
}

// CutToAspect keeps a centred part in the given proportion: 800 × 600 to 480:320 keeps 800 × 320 /
// 480 = 533 rows from (600 − 533) / 2 = 33; turned, 600 × 320 / 480 = 400 columns from x = 200. A
// zero aspect keeps everything, a part that would round to nothing keeps one pixel, and an empty
// source gives an empty rectangle.
TEST(LiveViewKernelsTest, CutToAspectKeepsTheCentreInTheLivePicturesShape) {
  const struct {
    int width, height, aspectWidth, aspectHeight;
    LiveRect expected;
  } rows[] = {
      {800, 600, 480, 320, {0, 33, 800, 533}},   // 4:3 photo, 3:2 live picture: top and bottom go
      {800, 600, 320, 480, {200, 0, 400, 600}},  // a turned live picture: the sides go
      {800, 533, 480, 320, {0, 0, 800, 533}},    // already that shape (rounded)
      {800, 600, 640, 480, {0, 0, 800, 600}},
      {800, 600, 0, 0, {0, 0, 800, 600}},        // no live picture yet: all of it
      {1, 600, 1000, 1, {0, 299, 1, 1}},         // never empty
      {0, 600, 3, 2, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << " to " << row.aspectWidth << ":"
                                    << row.aspectHeight);
    EXPECT_EQ(row.expected, CutToAspect(row.width, row.height, row.aspectWidth, row.aspectHeight));
  }
}

}  // namespace
