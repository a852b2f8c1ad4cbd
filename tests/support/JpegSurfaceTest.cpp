/*
 * Checks the two JPEG decoders of the surface code. One decodes a file into a 32-bit surface; the
 * other hands rows of an in-memory JPEG to a JpegStripSink. The file tests check placement at the
 * top left, cutting to the surface, black fill outside the picture, untouched row padding and
 * refusal of bad files. For strips, CollectingSink records the size, scale and row range asked
 * for, and its rows are compared with a plain libjpeg decode at the same scale. The last test
 * covers each refusal, from bad data to row ranges outside the picture.
 */
#include "support/JpegSurface.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/JpegTestImages.h"

namespace {

class JpegSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp gives each test its own directory, which TearDown removes.
    char pattern[] = "/tmp/tavorin-surface-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    m_dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }
  std::string Write(const char* name, const jpegtest::Bytes& bytes) {
    std::string path = m_dir + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }
  std::string m_dir;
};

// Blue, green, red and the opaque fourth byte of a surface pixel.
struct Pixel {
  int b, g, r, x;
};
// Reads the four bytes of the pixel at x, y from a surface with stride bytes per row.
Pixel At(const std::vector<BYTE>& surface, size_t stride, int x, int y) {
  const BYTE* p = &surface[stride * y + size_t(x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST_F(JpegSurfaceTest, PicturesLandAtTheTopLeftCutToTheSurfaceAndTheRestIsBlack) {
  // Left half red, right half blue.
  jpegtest::Bytes jpeg = jpegtest::Encode(40, 30, [](int x, int) {
    return x < 20 ? jpegtest::Rgb{230, 20, 20} : jpegtest::Rgb{20, 20, 230};
  });
  std::string path = Write("screen.jpg", jpeg);
  const struct {
    int surfaceWidth, surfaceHeight;
  } rows[] = {{64, 48}, {24, 16}, {40, 30}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.surfaceWidth);
    // Eight spare bytes per row, filled with 0x77 below, show whether writes stay within the
    // pixels.
    const size_t stride = size_t(row.surfaceWidth) * 4 + 8;  // rows padded beyond their pixels
    std::vector<BYTE> surface(stride * row.surfaceHeight, 0x77);
    int width = 0, height = 0;
    ASSERT_TRUE(DecodeJpegFileToSurface(path.c_str(), surface.data(), stride, row.surfaceWidth, row.surfaceHeight,
                                        width, height));
    // The reported size is the picture's own, even when the surface cuts it.
    EXPECT_EQ(40, width);
    EXPECT_EQ(30, height);
    Pixel red = At(surface, stride, 5, 5);
    EXPECT_NEAR(230, red.r, 10);
    EXPECT_NEAR(20, red.b, 10);
    EXPECT_EQ(255, red.x);
    if (row.surfaceWidth > 30) {
      // Column 30 lies in the blue half and is only checked where the surface reaches it.
      EXPECT_NEAR(230, At(surface, stride, 30, 10).b, 10);
    }
    if (row.surfaceWidth > 40) {
      Pixel beside = At(surface, stride, 45, 5), below = At(surface, stride, 5, 35);
      EXPECT_EQ(0, beside.r + beside.g + beside.b);
      EXPECT_EQ(255, beside.x);
      EXPECT_EQ(0, below.r + below.g + below.b);
    }
    // Byte surfaceWidth * 4 is the first padding byte of row 0.
    EXPECT_EQ(0x77, surface[size_t(row.surfaceWidth) * 4]);  // the padding is not written
  }
}

TEST_F(JpegSurfaceTest, GreyPicturesDecodeAndOtherFilesAreRefused) {
  std::string grey = Write("grey.jpg", jpegtest::Encode(8, 8, [](int, int) { return jpegtest::Rgb{100, 100, 100}; },
                                                         95, true));
  std::vector<BYTE> surface(8 * 8 * 4);
  int width = 0, height = 0;
  // Stride 32 is 8 pixels of 4 bytes.
  ASSERT_TRUE(DecodeJpegFileToSurface(grey.c_str(), surface.data(), 32, 8, 8, width, height));
  EXPECT_NEAR(100, At(surface, 32, 3, 3).g, 3);

  jpegtest::Bytes truncated = jpegtest::Encode(64, 64, [](int x, int y) { return jpegtest::Rgb{x * 4, y * 4, 0}; });
  truncated.resize(truncated.size() / 2);
  const struct {
    const char* name;
    std::string path;
  } rows[] = {
      {"missing", m_dir + "/none.jpg"},
      {"not a JPEG", Write("text.jpg", jpegtest::Bytes{'h', 'e', 'l', 'l', 'o'})},
      {"truncated", Write("cut.jpg", truncated)},
  };
  std::vector<BYTE> big(64 * 64 * 4);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(DecodeJpegFileToSurface(row.path.c_str(), big.data(), 256, 64, 64, width, height));
  }
}

// libjpeg-turbo's own decode of every row at 1/denominator, 32-bit.
std::vector<DWORD> FullDecode(const jpegtest::Bytes& jpeg, int denominator, int& width, int& height) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = 1;
  cinfo.scale_denom = unsigned(denominator);
  cinfo.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&cinfo);
  width = int(cinfo.output_width);
  height = int(cinfo.output_height);
  std::vector<DWORD> out(size_t(width) * height);
  while (cinfo.output_scanline < cinfo.output_height) {
    // Each scanline is read straight into its own row of out.
    JSAMPROW row = reinterpret_cast<JSAMPROW>(&out[size_t(cinfo.output_scanline) * width]);
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

// Keeps every strip it is handed, checking that they come in order and cover the pick.
class CollectingSink : public JpegStripSink {
 public:
  int denominator = 1;
  bool pick = false;  // rows first .. first + count - 1; else the whole picture
  int first = 0, count = 0;
  bool refuse = false;
  int fullWidth = 0, fullHeight = 0, width = 0, height = 0, next = 0, strips = 0;
  std::vector<DWORD> rows;

  // Records the full size it is offered and answers with the scale the test chose.
  int ScaleDenominator(int w, int h) override {
    fullWidth = w;
    fullHeight = h;
    return denominator;
  }
  // The decoder offers all rows, 0 to h. The sink may narrow the range, or return false to refuse.
  bool Start(int w, int h, int& pickFirst, int& pickCount) override {
    width = w;
    height = h;
    EXPECT_EQ(0, pickFirst);
    EXPECT_EQ(h, pickCount);
    if (pick) pickFirst = first, pickCount = count;
    next = pickFirst;
    rows.clear();
    return !refuse;
  }
  // Strips must be contiguous and in order, and each must hold 1 to 16 rows.
  void Rows(DWORD* pixels, int from, int n) override {
    EXPECT_EQ(next, from) << "strips in order, none left out";
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 16);
    rows.insert(rows.end(), pixels, pixels + size_t(n) * width);
    next = from + n;
    ++strips;
  }
};

TEST_F(JpegSurfaceTest, StripsOfAMemoryJpegAreExactlyTheRowsOfAFullDecodeAtTheirScale) {
  // A live frame's size and subsampling, with detail in every row.
  jpegtest::Bytes jpeg = jpegtest::Encode(640, 480, [](int x, int y) {
    return jpegtest::Rgb{(x * 3 + y) & 0xFF, (y * 5) & 0xFF, ((x ^ y) * 7) & 0xFF};
  }, 80);
  const struct {
    int denominator, first, count;
  } picks[] = {{1, 27, 426}, {1, -1, -1}, {1, 1, 5}, {1, 479, 1}, {1, 16, 16}, {1, 300, 179},
               {2, -1, -1},  {2, 13, 213}, {4, 7, 100}, {8, -1, -1}};
  // A first of -1 means the whole picture. The other picks touch the first and last rows and a
  // strip boundary at row 16.
  for (const auto& pick : picks) {
    SCOPED_TRACE(testing::Message() << "1/" << pick.denominator << " from " << pick.first);
    int fullWidth = 0, fullHeight = 0;
    const std::vector<DWORD> full = FullDecode(jpeg, pick.denominator, fullWidth, fullHeight);
    CollectingSink sink;
    sink.denominator = pick.denominator;
    sink.pick = pick.first >= 0;
    sink.first = pick.first;
    sink.count = pick.count;
    ASSERT_TRUE(DecodeJpegStrips(jpeg.data(), jpeg.size(), 4096, sink));
    EXPECT_EQ(640, sink.fullWidth);
    EXPECT_EQ(480, sink.fullHeight);
    EXPECT_EQ(fullWidth, sink.width);
    EXPECT_EQ(fullHeight, sink.height);
    // For 1/1 from row 27 with 426 rows, the sink must end at row 453.
    const int first = pick.first < 0 ? 0 : pick.first, count = pick.first < 0 ? fullHeight : pick.count;
    EXPECT_EQ(first + count, sink.next);
    ASSERT_EQ(size_t(fullWidth) * count, sink.rows.size());
    // Each kept row must equal the same row of the reference decode.
    EXPECT_TRUE(std::equal(sink.rows.begin(), sink.rows.end(), full.begin() + size_t(fullWidth) * first));
    EXPECT_EQ(0xFFu, sink.rows[0] >> 24) << "an opaque fourth byte";
  }

  jpegtest::Bytes grey = jpegtest::Encode(16, 8, [](int, int) { return jpegtest::Rgb{100, 100, 100}; }, 95, true);
  CollectingSink sink;
  ASSERT_TRUE(DecodeJpegStrips(grey.data(), grey.size(), 4096, sink));
  ASSERT_EQ(size_t(16 * 8), sink.rows.size());
  // Pixel 20 is row 1, column 4 of the 16-wide grey picture, and its three colour bytes must
  // match.
  const DWORD pixel = sink.rows[20];
  EXPECT_NEAR(100, int(pixel & 0xFF), 3);
  EXPECT_EQ(pixel & 0xFF, (pixel >> 8) & 0xFF);
  EXPECT_EQ(pixel & 0xFF, (pixel >> 16) & 0xFF);
  EXPECT_EQ(0xFFu, pixel >> 24);
}

TEST_F(JpegSurfaceTest, MemoryJpegsThatDoNotDecodeOrPicksOutsideAreRefused) {
  jpegtest::Bytes jpeg = jpegtest::Encode(64, 48, [](int x, int y) { return jpegtest::Rgb{x * 4, y * 4, 0}; });
  jpegtest::Bytes truncated(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
  const struct {
    const char* name;
    const jpegtest::Bytes* data;
    int maxSide, denominator;
    bool pick;
    int first, count;
    bool refuse;
  } rows[] = {
      {"truncated", &truncated, 4096, 1, false, 0, 0, false},
      {"wider than allowed", &jpeg, 63, 1, false, 0, 0, false},
      {"a scale libjpeg does not offer", &jpeg, 4096, 3, false, 0, 0, false},
      {"starts above the picture", &jpeg, 4096, 1, true, -1, 5, false},
      {"no rows", &jpeg, 4096, 1, true, 0, 0, false},
      {"ends below the picture", &jpeg, 4096, 1, true, 40, 9, false},
      {"ends below the picture at half size", &jpeg, 4096, 2, true, 20, 5, false},
      {"far below", &jpeg, 4096, 1, true, 0x7FFFFFF0, 0x7FFFFFF0, false},
      {"refused by the sink", &jpeg, 4096, 1, false, 0, 0, true},
  };
  // Each row must be refused. The cases are a 64-wide picture against a limit of 63 and a scale of
  // 1/3. Then come a range starting at -1, an empty range, rows 40 + 9 of a 48-row picture, and
  // rows 20 + 5 of the 24-row half-size picture. Last are a range whose sum passes the int range
  // and a sink that refuses in Start.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CollectingSink sink;
    sink.denominator = row.denominator;
    sink.pick = row.pick;
    sink.first = row.first;
    sink.count = row.count;
    sink.refuse = row.refuse;
    EXPECT_FALSE(DecodeJpegStrips(row.data->data(), row.data->size(), row.maxSide, sink));
  }
  // The side limit counts at the scale decoded: the same picture at half size is taken.
  CollectingSink half;
  half.denominator = 2;
  // At 1/2 the width is 32, which is within the limit of 63.
  EXPECT_TRUE(DecodeJpegStrips(jpeg.data(), jpeg.size(), 63, half));
  EXPECT_EQ(32, half.width);
  CollectingSink sink;
  const BYTE text[] = {'h', 'i'};
  EXPECT_FALSE(DecodeJpegStrips(text, sizeof text, 4096, sink));
  // A null buffer is refused whatever its length.
  EXPECT_FALSE(DecodeJpegStrips(nullptr, 10, 4096, sink));
}

}  // namespace
