#include "support/TurnPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/support/TurnedPlace.h"

namespace {

// Every pixel its own value.
std::vector<uint32_t> Picture(int width, int height) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x01000000u + static_cast<uint32_t>(i) * 2654435761u;
  return pixels;
}

// The turn written the plain way: where each pixel of the picture goes, clockwise.
std::vector<uint32_t> Reference(const std::vector<uint32_t>& pixels, int width, int height, int rotation) {
  const bool quarter = rotation == 90 || rotation == 270;
  const int outWidth = quarter ? height : width;
  std::vector<uint32_t> out(pixels.size());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto [nx, ny] = TurnedPlace(x, y, width, height, rotation);
      out[static_cast<size_t>(ny) * outWidth + nx] = pixels[static_cast<size_t>(y) * width + x];
    }
  return out;
}

}  // namespace

// Pictures with sides that are and are not whole blocks, fed in bands of several heights, land
// where the plain turn puts every pixel.
TEST(TurnPixelsTest, BandsLandWhereThePlainTurnPutsEachPixel) {
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{37, 23}, Size{1, 1}, Size{3, 2}, Size{8, 4}, Size{69, 41}}) {
    const std::vector<uint32_t> pixels = Picture(size.width, size.height);
    for (int rotation : {0, 90, 180, 270}) {
      const std::vector<uint32_t> want = Reference(pixels, size.width, size.height, rotation);
      const int outWidth = rotation == 90 || rotation == 270 ? size.height : size.width;
      for (int band : {1, 5, 16, 32, size.height}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " turned " << rotation << " in bands of "
                                        << band);
        std::vector<uint32_t> out(pixels.size(), 0);
        for (int top = 0; top < size.height; top += band) {
          const int count = std::min(band, size.height - top);
          TurnRows(pixels.data() + static_cast<size_t>(top) * size.width, size.width, size.height, top, count, rotation,
                   out.data(), outWidth);
        }
        EXPECT_EQ(out, want);
      }
    }
  }
}
