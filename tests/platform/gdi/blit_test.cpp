/*
 * Tests the GDI layer's copies onto memory surfaces: StretchDIBits from a padded 24-bit or 32-bit
 * DIB at several orientations, mirrorings, scales and clips, and with bad headers; BitBlt and
 * StretchBlt between two Canvas surfaces; and DCs opened over raw BGR rows and over a QImage.
 * OddDib gives each pixel its own colour and fills padding with 0xEE, so a row read at the wrong
 * stride or from padding shows up as a wrong colour. Each test draws and then reads pixels back.
 * Everywhere outside what was drawn, the tests expect white.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "canvas.h"
#include "platform/gdi/dc_p.h"

namespace {

// A 3x2 24-bit DIB (odd width: 9 bytes of pixels, 3 of padding per row) with distinct pixels.
struct OddDib {
  BITMAPINFO info{};
  // Two rows of 12 bytes each. Three pixels take 9 bytes, and the row is rounded up to a multiple
  // of 4.
  std::vector<unsigned char> bits = std::vector<unsigned char>(24, 0xEE);
  COLORREF colour(int x, int row) const { return RGB(10 + x * 60, 20 + row * 100, 200); }
  explicit OddDib(bool bottomUp) {
    // A negative height marks a top-down DIB. A biSizeImage of 0 leaves the size to be worked out
    // from width, height and bit count.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 3, bottomUp ? 2 : -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Memory row r holds visual row (bottomUp ? 1 - r : r).
    for (int r = 0; r < 2; ++r)
      for (int x = 0; x < 3; ++x) {
        const int visual = bottomUp ? 1 - r : r;
        COLORREF c = colour(x, visual);
        // DIB pixels are stored blue, green, red. Pixel x of memory row r starts at r*12 + x*3;
        // for example, x=2, r=1 starts at byte 18.
        bits[r * 12 + x * 3 + 0] = GetBValue(c);
        bits[r * 12 + x * 3 + 1] = GetGValue(c);
        bits[r * 12 + x * 3 + 2] = GetRValue(c);
      }
  }
};

}  // namespace

TEST(GdiBlitTest, OddWidthDibRoundTripsWithoutSkew) {
  struct Row {
    const char* what;
    bool bottomUp;
    int width, height;  // destination size; negative mirrors
  };
  const Row rows[] = {
      {"top-down", false, 3, 2},
      {"bottom-up", true, 3, 2},
      {"bottom-up mirrored horizontally", true, -3, 2},
      {"top-down mirrored vertically", false, 3, -2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    OddDib dib(row.bottomUp);
    Canvas c(10, 10);
    // With a negative width or height the origin is the far edge and the span runs back from it.
    // For example, x=7 with width -3 covers columns 7, 6 and 5, so both mirrored cases land on the
    // same 5..7 by 5..6 block.
    const int x = row.width < 0 ? 5 + 2 : 5, y = row.height < 0 ? 5 + 1 : 5;
    // StretchDIBits returns the number of scan lines copied, which here is both source rows.
    EXPECT_EQ(StretchDIBits(c.dc, x, y, row.width, row.height, 0, 0, 3, 2, dib.bits.data(), &dib.info,
                            DIB_RGB_COLORS, SRCCOPY),
              2);
    for (int vy = 0; vy < 2; ++vy)
      for (int vx = 0; vx < 3; ++vx) {
        // When mirrored, visual column vx lands at 2 - vx. For example, the leftmost source pixel
        // ends up in column 7.
        const int dx = row.width < 0 ? 2 - vx : vx, dy = row.height < 0 ? 1 - vy : vy;
        EXPECT_EQ(c.at(5 + dx, 5 + dy), dib.colour(vx, vy)) << vx << "," << vy;
      }
    // Column 8 is one past the three-pixel block. It stays white only if the three padding bytes
    // were not drawn as a fourth pixel.
    EXPECT_EQ(c.at(8, 5), RGB(255, 255, 255));
  }
}

TEST(GdiBlitTest, StretchDibitsScalesAndRejectsBadHeaders) {
  OddDib dib(true);
  Canvas c(12, 8);
  // 3x2 to 12x8 is an exact 4x enlargement, so each corner of the surface holds the matching
  // corner pixel.
  EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 12, 8, 0, 0, 3, 2, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(c.at(0, 0), dib.colour(0, 0));
  EXPECT_EQ(c.at(11, 7), dib.colour(2, 1));
  BITMAPINFO bad = dib.info;
  bad.bmiHeader.biBitCount = 16;
  EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 3, 2, 0, 0, 3, 2, dib.bits.data(), &bad, DIB_RGB_COLORS, SRCCOPY), 0);
  bad = dib.info;
  // The two 12-byte rows need 24 bytes, and 10 is less than that.
  bad.bmiHeader.biSizeImage = 10;  // says the rows do not fit
  EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 3, 2, 0, 0, 3, 2, dib.bits.data(), &bad, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 3, 2, 0, 0, 3, 2, nullptr, &dib.info, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST(GdiBlitTest, BitBltCopiesBetweenMemoryDcs) {
  Canvas a(10, 10), b(10, 10);
  SetPixel(a.dc, 1, 2, RGB(1, 2, 3));
  SetPixel(a.dc, 2, 2, RGB(4, 5, 6));
  // The source origin is (0,1), so a's pixel (1,2) lands at offset (1,1) from (5,5), which is b's
  // (6,6).
  EXPECT_TRUE(BitBlt(b.dc, 5, 5, 3, 3, a.dc, 0, 1, SRCCOPY));
  EXPECT_EQ(b.at(6, 6), RGB(1, 2, 3));
  EXPECT_EQ(b.at(7, 6), RGB(4, 5, 6));
  // A negative width starts at the given column and runs left: columns 3, 2, 1.
  EXPECT_TRUE(StretchBlt(b.dc, 3, 0, -3, 3, a.dc, 0, 1, 3, 3, SRCCOPY));
  EXPECT_EQ(b.at(2, 1), RGB(1, 2, 3));
  EXPECT_EQ(b.at(1, 1), RGB(4, 5, 6));
  // WHITENESS uses no source, so a null source DC is accepted. SRCCOPY needs one, so the same call
  // fails.
  EXPECT_TRUE(BitBlt(b.dc, 0, 0, 10, 10, nullptr, 0, 0, WHITENESS));
  EXPECT_EQ(b.at(6, 6), RGB(255, 255, 255));
  EXPECT_FALSE(BitBlt(b.dc, 0, 0, 10, 10, nullptr, 0, 0, SRCCOPY));
}

TEST(GdiBlitTest, PixelRowsDcDrawsIntoBgrRowsAndLeavesPadding) {
  // 3 pixels of 3 bytes plus 3 bytes of padding per row.
  std::vector<unsigned char> rows(12 * 2, 0x77);
  // The arguments are bits, width 3, height 2, a stride of 12 bytes and 24 bits per pixel.
  HDC dc = gdi_p::CreatePixelRowsDC(rows.data(), 3, 2, 12, 24);
  ASSERT_NE(dc, nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(255, 128, 0));
  RECT r{1, 1, 3, 2};
  FillRect(dc, &r, brush);
  gdi_p::DestroyDC(dc);
  // The rect {1,1,3,2} covers columns 1 and 2 of row 1 only. Column 1 of row 1 starts at byte 12 +
  // 3.
  EXPECT_EQ(rows[12 + 3], 0);    // B
  EXPECT_EQ(rows[12 + 4], 128);  // G
  EXPECT_EQ(rows[12 + 5], 255);  // R
  EXPECT_EQ(rows[12 + 0], 0x77);
  EXPECT_EQ(rows[9], 0x77);
  EXPECT_EQ(rows[12 + 9], 0x77) << "padding untouched";
  DeleteObject(brush);
  // Five 24-bit pixels need 15 bytes, which is more than the 12-byte stride.
  EXPECT_EQ(gdi_p::CreatePixelRowsDC(rows.data(), 5, 2, 12, 24), nullptr) << "stride too small";
}

TEST(GdiBlitTest, PaintDeviceDcDrawsOnTheImage) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::white);
  HDC dc = gdi_p::CreatePaintDeviceDC(&image);
  ASSERT_NE(dc, nullptr);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Rectangle(dc, 0, 0, 4, 4);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 0));
  gdi_p::DestroyDC(dc);
  EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
}

TEST(GdiBlitTest, WholeNumberEnlargementsRepeatEachPixel) {
  // Whole-number factors, a clipped surface and a span running off the surface all show each
  // source pixel as a block of the factor's size.
  struct Row {
    const char* what;
    int x, y, width, height;
    bool clip;
  } rows[] = {
      {"2x", 1, 2, 6, 4, false},         {"3x by 2x", 0, 0, 9, 4, false}, {"4x", 2, 1, 12, 8, false},
      {"2x clipped", 1, 1, 6, 4, true},  {"2x off the edge", 12, 8, 6, 4, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    OddDib dib(false);
    Canvas c(16, 12);
    if (row.clip) {
      HRGN clip = CreateRectRgn(0, 0, 4, 12);
      SelectClipRgn(c.dc, clip);
      DeleteObject(clip);
    }
    EXPECT_EQ(StretchDIBits(c.dc, row.x, row.y, row.width, row.height, 0, 0, 3, 2, dib.bits.data(), &dib.info,
                            DIB_RGB_COLORS, SRCCOPY),
              2);
    for (int py = 0; py < c.height; ++py)
      for (int px = 0; px < c.width; ++px) {
        const int dx = px - row.x, dy = py - row.y;
        // The clip region spans columns 0 to 3, so anything at px of 4 or more stays white even
        // inside the target rectangle.
        const bool inside = dx >= 0 && dy >= 0 && dx < row.width && dy < row.height && (!row.clip || px < 4);
        // Each source pixel is found by scaling the offset back. For example, in "2x" dx=5 gives
        // 5*3/6 = 2, the last source column. In "off the edge" only columns 12 to 15 exist, and
        // the rest of the block is cut off.
        const COLORREF expected = inside ? dib.colour(dx * 3 / row.width, dy * 2 / row.height) : RGB(255, 255, 255);
        ASSERT_EQ(c.at(px, py), expected) << px << "," << py;
      }
  }
}

// Stretched copies that neither clip nor mirror are drawn by the layer itself; the same copies
// through a clip region that covers the whole surface take the painter's way. Both show the
// same picture: without smoothing pixel for pixel, with halftone within a step of rounding.
TEST(GdiBlitTest, PlainStretchedCopiesDrawWhatThePainterDraws) {
  const int width = 37, height = 23;
  std::vector<unsigned char> bits(size_t(width) * height * 4);
  // A fixed, varied byte pattern gives neighbouring pixels different colours, so a misplaced
  // sample changes the result.
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<unsigned char>((i * 37 + i / 149 * 11) & 0xFF);
  BITMAPINFO info{};
  // 32-bit rows are 37*4 bytes, already a multiple of 4, so there is no padding.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  struct Row {
    const char* what;
    int mode, x, y, width, height;
    int tolerance;
  } rows[] = {
      {"enlarged 1.3x", COLORONCOLOR, 3, 2, 48, 30, 0},   {"made smaller", COLORONCOLOR, 0, 0, 20, 13, 0},
      {"wider, not taller", COLORONCOLOR, 1, 1, 80, 23, 0}, {"halftone, enlarged", HALFTONE, 2, 3, 53, 31, 2},
      {"halftone, smaller", HALFTONE, 0, 0, 29, 17, 2},   {"halftone, much larger", HALFTONE, 0, 0, 90, 60, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Canvas plain(96, 64), painted(96, 64);
    for (Canvas* c : {&plain, &painted}) {
      SetStretchBltMode(c->dc, row.mode);
      // Only the painted canvas gets a clip region covering the whole surface, which sends the
      // same copy down the other drawing path.
      if (c == &painted) {
        HRGN everything = CreateRectRgn(0, 0, 96, 64);
        SelectClipRgn(c->dc, everything);
        DeleteObject(everything);
      }
      ASSERT_EQ(height, StretchDIBits(c->dc, row.x, row.y, row.width, row.height, 0, 0, width, height, bits.data(), &info,
                                      DIB_RGB_COLORS, SRCCOPY));
    }
    int worst = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x) {
        const COLORREF a = plain.at(x, y), b = painted.at(x, y);
        // worst keeps the largest difference in any one channel over the whole surface. It is
        // compared against the row's tolerance: 0 for COLORONCOLOR, 2 for HALFTONE.
        worst = std::max({worst, std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                          std::abs(GetBValue(a) - GetBValue(b))});
      }
    EXPECT_LE(worst, row.tolerance);
    // Column row.x + row.width is the first column past the rectangle.
    EXPECT_EQ(RGB(255, 255, 255), plain.at(row.x + row.width, row.y)) << "nothing drawn past the rectangle";
  }
}
