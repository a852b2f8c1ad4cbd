// Pixel effects of the display renderer: the 3 x 3 sharpen and histogram counting of a session.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/polyimage/polyimage.h"
#include "support/JpegDisplay.h"

namespace {

// The inside bytes of a row: every neighbour exists. v / divisor is taken as v * magic >> 20 on
// v held to 0..255 * divisor, which gives the same quotient for every divisor up to 64 (checked
// for all of them); the result is the clamped quotient the plain kernel gives.
__attribute__((target_clones("avx2", "default"))) void SharpenInside(
    const BYTE* __restrict up, const BYTE* __restrict mid, const BYTE* __restrict down, BYTE* __restrict out,
    size_t from, size_t to, int centre, int limit, uint32_t magic) {
  for (size_t i = from; i < to; ++i) {
    int corners = up[i - 3] + up[i + 3] + down[i - 3] + down[i + 3];
    int edges = up[i] + down[i] + mid[i - 3] + mid[i + 3];
    int v = centre * mid[i] - corners - 2 * edges;
    v = v < 0 ? 0 : v > limit ? limit : v;
    out[i] = BYTE((uint32_t(v) * magic) >> 20);
  }
}

}  // namespace

void SharpenRgb24(BYTE* pixels, int width, int height, int strength) {
  if (!pixels || width <= 0 || height <= 0) return;
  const int centre = (100 - strength) / 2 + 13;
  int divisor = std::abs(centre - 4 * 1 - 4 * 2);
  if (divisor < 1) divisor = 1;
  const size_t stride = size_t(width) * 3;
  // The rows above and at the one being written, as they were; the row below is not written yet.
  std::vector<BYTE> above(stride), level(stride);
  const bool fast = divisor <= 64;
  const uint32_t magic = ((1u << 20) + uint32_t(divisor) - 1) / uint32_t(divisor);
  for (int y = 0; y < height; ++y) {
    BYTE* out = pixels + size_t(y) * stride;
    std::memcpy(level.data(), out, stride);
    const BYTE* up = y > 0 ? above.data() : level.data();
    const BYTE* mid = level.data();
    const BYTE* down = y + 1 < height ? out + stride : level.data();
    bool hasUp = y > 0, hasDown = y + 1 < height;
    // Inside rows: every neighbour exists, so the plain kernel runs without edge tests.
    if (hasUp && hasDown && width > 2) {
      if (fast) {
        SharpenInside(up, mid, down, out, 3, stride - 3, centre, 255 * divisor, magic);
      } else {
        for (size_t i = 3; i < stride - 3; ++i) {
          int corners = up[i - 3] + up[i + 3] + down[i - 3] + down[i + 3];
          int edges = up[i] + down[i] + mid[i - 3] + mid[i + 3];
          int v = (centre * mid[i] - corners - 2 * edges) / divisor;
          out[i] = BYTE(v < 0 ? 0 : v > 255 ? 255 : v);
        }
      }
    }
    for (int x = 0; x < width; ++x) {
      if (hasUp && hasDown && width > 2 && x > 0 && x + 1 < width) x = width - 1;
      bool hasLeft = x > 0, hasRight = x + 1 < width;
      int l = (x - 1) * 3, c = x * 3, r = (x + 1) * 3;
      for (int k = 0; k < 3; ++k) {
        int self = mid[c + k];
        // Neighbours outside the picture count as the centre pixel.
        auto at = [&](const BYTE* row, bool rowIn, int col, bool colIn) {
          return rowIn && colIn ? row[col + k] : self;
        };
        int corners = at(up, hasUp, l, hasLeft) + at(up, hasUp, r, hasRight) + at(down, hasDown, l, hasLeft) +
                      at(down, hasDown, r, hasRight);
        int edges = at(up, hasUp, c, true) + at(down, hasDown, c, true) + at(mid, true, l, hasLeft) +
                    at(mid, true, r, hasRight);
        int v = (centre * self - corners - 2 * edges) / divisor;
        out[c + k] = BYTE(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
    above.swap(level);
  }
}

void HistogramFromImage(int session, CHistogram* histogram) {
  if (!histogram) return;
  DWORD width = 0, height = 0;
  BYTE bits = 0;
  if (!cGetImageInfo(session, &width, &height, &bits, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) return;
  if (bits == 24) {
    PolyArray pixels;
    if (cGetImage16(session, &pixels) && pixels.Size() >= size_t(width) * height * 3) {
      const BYTE* p = pixels.Data();
      for (size_t i = 0, n = size_t(width) * height; i < n; ++i, p += 3) histogram->AddPixel(p[2], p[1], p[0]);
      return;
    }
  }
  for (DWORD y = 0; y < height; ++y)
    for (DWORD x = 0; x < width; ++x) {
      COLORREF colour = 0;
      if (cGetPixelColor(session, int(x), int(y), &colour))
        histogram->AddPixel(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    }
}
