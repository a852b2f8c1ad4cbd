#include "support/TurnPixels.h"

#include <algorithm>
#include <cstddef>

#if defined(__x86_64__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace {

// Where pixel (x, y) of the picture lands in the turned one.
inline uint32_t* Target(uint32_t* out, int outWidth, int width, int height, int rotation, int x, int y) {
  switch (rotation) {
    case 90: return out + static_cast<size_t>(x) * outWidth + (height - 1 - y);
    case 270: return out + static_cast<size_t>(width - 1 - x) * outWidth + y;
    default: return out + static_cast<size_t>(height - 1 - y) * outWidth + (width - 1 - x);  // 180
  }
}

// Pixel by pixel, for the columns and rows the 4 x 4 blocks leave over.
void TurnRect(const uint32_t* rows, int width, int height, int top, int rotation, uint32_t* out, int outWidth,
              int x0, int x1, int j0, int j1) {
  for (int j = j0; j < j1; ++j)
    for (int x = x0; x < x1; ++x)
      *Target(out, outWidth, width, height, rotation, x, top + j) = rows[static_cast<size_t>(j) * width + x];
}

// Rows of the turned picture are fetched this many ahead of the block being written: each
// block's stores land in four rows a whole turned row apart, which the hardware does not
// foresee, and waiting for each row's cache line in turn doubled the cost of the turn.
const int kRowsAhead = 32;

// A quarter turn by 4 x 4 blocks: each block is four loads, a transpose in registers and four
// stores, instead of sixteen scattered stores that each touch another row of the turned picture.
template <int rotation>
void TurnQuarter(const uint32_t* rows, int width, int height, int top, int count, uint32_t* out, int outWidth) {
  const int blockWidth = width & ~3, blockCount = count & ~3;
#if defined(__x86_64__)
  for (int x = 0; x < blockWidth; x += 4) {
    if (x + kRowsAhead + 4 <= width) {
      for (int k = 0; k < 4; ++k) {
        // Every cache line the band covers in that row, whichever way the row runs.
        const int ahead = x + kRowsAhead + k;
        const int bottom = top + count - 1;
        const auto a = reinterpret_cast<uintptr_t>(Target(out, outWidth, width, height, rotation, ahead, top));
        const auto b = reinterpret_cast<uintptr_t>(Target(out, outWidth, width, height, rotation, ahead, bottom));
        const uintptr_t last = std::max(a, b) + sizeof(uint32_t) - 1;
        for (uintptr_t line = std::min(a, b) & ~uintptr_t{63}; line <= last; line += 64)
          _mm_prefetch(reinterpret_cast<const char*>(line), _MM_HINT_T0);
      }
    }
    for (int j = 0; j < blockCount; j += 4) {
      const uint32_t* s = rows + static_cast<size_t>(j) * width + x;
      __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
      __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + width));
      __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * static_cast<size_t>(width)));
      __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * static_cast<size_t>(width)));
      if (rotation == 90) std::swap(r0, r3), std::swap(r1, r2);  // the bottom row lands leftmost
      // Column k of the block, top to bottom, becomes c[k].
      const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
      const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
      const __m128i c[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1), _mm_unpacklo_epi64(t2, t3),
                            _mm_unpackhi_epi64(t2, t3)};
      // The leftmost pixel each column lands on.
      const int y = rotation == 90 ? top + j + 3 : top + j;
      for (int k = 0; k < 4; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Target(out, outWidth, width, height, rotation, x + k, y)), c[k]);
    }
  }
#else
  TurnRect(rows, width, height, top, rotation, out, outWidth, 0, blockWidth, 0, blockCount);
#endif
  TurnRect(rows, width, height, top, rotation, out, outWidth, blockWidth, width, 0, blockCount);
  TurnRect(rows, width, height, top, rotation, out, outWidth, 0, width, blockCount, count);
}

}  // namespace

void TurnRows(const uint32_t* rows, int width, int height, int top, int count, int rotation, uint32_t* out,
              int outWidth) {
  if (width <= 0 || count <= 0) return;
  if (rotation == 90) {
    TurnQuarter<90>(rows, width, height, top, count, out, outWidth);
  } else if (rotation == 270) {
    TurnQuarter<270>(rows, width, height, top, count, out, outWidth);
  } else if (rotation == 180) {
    for (int j = 0; j < count; ++j) {
      const uint32_t* row = rows + static_cast<size_t>(j) * width;
      std::reverse_copy(row, row + width, out + static_cast<size_t>(height - 1 - top - j) * outWidth);
    }
  } else {
    for (int j = 0; j < count; ++j)
      std::copy_n(rows + static_cast<size_t>(j) * width, width, out + static_cast<size_t>(top + j) * outWidth);
  }
}
