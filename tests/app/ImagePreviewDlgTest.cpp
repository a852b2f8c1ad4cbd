/*
 * Checks CImagePreviewDlg::MakeBitmap against libjpeg's own decoding of the same photo. MakeJpeg
 * draws a pattern, compresses it in memory and decodes it back to B,G,R. WrongPixels reads the
 * bitmap back through GetDIBits and counts the source pixels that do not appear at the place
 * TurnedPlace gives for the rotation. The first test runs the four rotations and a cut-off file.
 * The second passes a kept bitmap and checks that it is reused only when the turned size matches.
 */
#include "app/ImagePreviewDlg.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "support/TopDownDib.h"
#include "tests/support/TurnedPlace.h"

namespace {

// The test compares against this decoded copy rather than the drawn pixels, so the loss from
// compression at quality 90 is not counted as wrong.
struct Jpeg {
  std::vector<BYTE> bytes;
  std::vector<BYTE> bgr;  // the decoded pixels, B,G,R, top row first
};

// A small photo whose every pixel differs from its neighbours, and how libjpeg decodes it.
Jpeg MakeJpeg(int width, int height, int shade = 0) {
  std::vector<BYTE> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      BYTE* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      // The red and green ramps stay below 255: with width 37, x = 36 gives 9180 / 37 = 248.
      p[0] = static_cast<BYTE>(x * 255 / width);
      p[1] = static_cast<BYTE>(y * 255 / height);
      // The blue channel mixes x and y so that neighbours differ; shade shifts every pixel so two
      // photos of one size differ.
      p[2] = static_cast<BYTE>((x * 7 + y * 13 + shade) & 255);
    }
  jpeg_compress_struct out{};
  jpeg_error_mgr error{};
  out.err = jpeg_std_error(&error);
  jpeg_create_compress(&out);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the buffer with malloc and sets size when compression finishes, which is why
  // the bytes are copied out and freed with std::free.
  jpeg_mem_dest(&out, &buffer, &size);
  out.image_width = width;
  out.image_height = height;
  out.input_components = 3;
  out.in_color_space = JCS_RGB;
  jpeg_set_defaults(&out);
  jpeg_set_quality(&out, 90, TRUE);
  jpeg_start_compress(&out, TRUE);
  while (out.next_scanline < out.image_height) {
    JSAMPROW row = &rgb[static_cast<size_t>(out.next_scanline) * width * 3];
    jpeg_write_scanlines(&out, &row, 1);
  }
  jpeg_finish_compress(&out);
  jpeg_destroy_compress(&out);
  Jpeg jpeg;
  jpeg.bytes.assign(buffer, buffer + size);
  std::free(buffer);

  jpeg_decompress_struct in{};
  in.err = jpeg_std_error(&error);
  jpeg_create_decompress(&in);
  jpeg_mem_src(&in, jpeg.bytes.data(), jpeg.bytes.size());
  jpeg_read_header(&in, TRUE);
  // JCS_EXT_BGR is libjpeg-turbo's output order B,G,R, the same order as the bitmap's bytes, so
  // the channels compare one to one.
  in.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&in);
  jpeg.bgr.resize(static_cast<size_t>(width) * height * 3);
  while (in.output_scanline < in.output_height) {
    JSAMPROW row = &jpeg.bgr[static_cast<size_t>(in.output_scanline) * width * 3];
    jpeg_read_scanlines(&in, &row, 1);
  }
  jpeg_finish_decompress(&in);
  jpeg_destroy_decompress(&in);
  return jpeg;
}

// Pixels of the bitmap that differ from the decoded photo turned by the rotation.
int WrongPixels(CBitmap& bitmap, const Jpeg& jpeg, int W, int H, int rotation) {
  const bool turned = rotation == 90 || rotation == 270;
  // A turn by 90 or 270 swaps the sides: 37×23 is read back as 23×37.
  const int width = turned ? H : W, height = turned ? W : H;
  BITMAPINFO info = TopDownDibInfo(width, height, 32);
  // The read-back has four bytes per pixel and the reference has three, hence the strides of 4 and
  // 3 below.
  std::vector<BYTE> shown(static_cast<size_t>(width) * height * 4);
  HDC dc = CreateCompatibleDC(nullptr);
  const int rows = GetDIBits(dc, static_cast<HBITMAP>(bitmap), 0, height, shown.data(), &info, DIB_RGB_COLORS);
  DeleteDC(dc);
  // If fewer rows were copied, every pixel counts as wrong, so the buffer is never trusted half
  // filled.
  if (rows != height) return W * H;
  int wrong = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Each source pixel (x, y) is looked up at its turned place in the bitmap; a fourth byte is
      // never compared.
      const auto [nx, ny] = TurnedPlace(x, y, W, H, rotation);
      const BYTE* want = &jpeg.bgr[(static_cast<size_t>(y) * W + x) * 3];
      const BYTE* got = &shown[(static_cast<size_t>(ny) * width + nx) * 4];
      if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) ++wrong;
    }
  return wrong;
}

}  // namespace

TEST(ImagePreviewDlgTest, TheBitmapHoldsTheDecodedPhotoTurnedByTheRotation) {
  const int W = 37, H = 23;  // odd sizes, several strips of rows
  Jpeg jpeg = MakeJpeg(W, H);
  for (int rotation : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotation);
    int width = 0, height = 0;
    std::unique_ptr<CBitmap> bitmap(
        CImagePreviewDlg::MakeBitmap(jpeg.bytes.data(), static_cast<DWORD>(jpeg.bytes.size()), rotation, width, height));
    ASSERT_NE(bitmap, nullptr);
    const bool turned = rotation == 90 || rotation == 270;
    ASSERT_EQ(width, turned ? H : W);
    ASSERT_EQ(height, turned ? W : H);
    EXPECT_EQ(WrongPixels(*bitmap, jpeg, W, H, rotation), 0);
  }
  int width = 0, height = 0;
  // A file cut after 20 bytes must give no bitmap at all.
  std::vector<BYTE> cut(jpeg.bytes.begin(), jpeg.bytes.begin() + 20);
  EXPECT_EQ(CImagePreviewDlg::MakeBitmap(cut.data(), static_cast<DWORD>(cut.size()), 0, width, height), nullptr);
}

// The next photo of the same turned size is decoded into the bitmap the window keeps; one of
// another size gets a bitmap of its own and leaves the kept one as it was.
TEST(ImagePreviewDlgTest, TheNextPhotoOfTheSameSizeIsDecodedIntoTheKeptBitmap) {
  const int W = 37, H = 23;
  // upright stands the other way (23×37), so unturned it has the same bitmap size as first turned
  // by 90.
  const Jpeg first = MakeJpeg(W, H), second = MakeJpeg(W, H, 100), upright = MakeJpeg(H, W, 50);
  int width = 0, height = 0;
  std::unique_ptr<CBitmap> kept(
      CImagePreviewDlg::MakeBitmap(first.bytes.data(), static_cast<DWORD>(first.bytes.size()), 90, width, height));
  ASSERT_NE(kept, nullptr);
  // Guards the test itself: if second matched the kept pixels already, the reuse check below would
  // prove nothing.
  ASSERT_GT(WrongPixels(*kept, second, W, H, 90), 0) << "the two photos differ";

  EXPECT_EQ(CImagePreviewDlg::MakeBitmap(second.bytes.data(), static_cast<DWORD>(second.bytes.size()), 270, width,
                                         height, kept.get()),
            kept.get());
  EXPECT_EQ(WrongPixels(*kept, second, W, H, 270), 0);

  // The same bitmap size, but from a photo standing the other way and not turned.
  EXPECT_EQ(CImagePreviewDlg::MakeBitmap(upright.bytes.data(), static_cast<DWORD>(upright.bytes.size()), 0, width,
                                         height, kept.get()),
            kept.get());
  EXPECT_EQ(WrongPixels(*kept, upright, H, W, 0), 0);

  // first at rotation 0 is 37×23, which does not match kept's 23×37, so a new bitmap must come
  // back.
  std::unique_ptr<CBitmap> other(CImagePreviewDlg::MakeBitmap(first.bytes.data(), static_cast<DWORD>(first.bytes.size()),
                                                              0, width, height, kept.get()));
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other.get(), kept.get());
  EXPECT_EQ(WrongPixels(*other, first, W, H, 0), 0);
  EXPECT_EQ(WrongPixels(*kept, upright, H, W, 0), 0) << "the kept bitmap is left alone";
}
