#include "platform/gdi/scale_p.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <vector>

namespace gdi_p {

namespace {

// Where target pixel i of `size` falls between the source pixels of `sourceSize`: the first of
// the two around its centre and the second one's weight in 256ths (edges repeat).
struct Tap {
  int first, second, weight;
};

void BilinearTaps(int sourceSize, int size, std::vector<Tap>& taps) {
  taps.resize(size_t(size));
  for (int i = 0; i < size; ++i) {
    // Centre (i + 0.5) x sourceSize / size - 0.5 in 256ths of a source pixel.
    const long long at = ((2LL * i + 1) * sourceSize * 256) / (2LL * size) - 128;
    int first = int(at >> 8), weight = int(at & 255);
    if (at < 0) first = 0, weight = 0;
    if (first >= sourceSize - 1) first = sourceSize - 1, weight = 0;
    taps[size_t(i)] = {first, std::min(first + 1, sourceSize - 1), weight};
  }
}

__attribute__((target_clones("avx2", "default"))) void GatherRow(const quint32* from, const int* columns, int count,
                                                                  quint32* to) {
  for (int i = 0; i < count; ++i) to[i] = from[columns[i]] | 0xFF000000u;
}

// Two rows blended channel by channel into 16-bit values of 256ths: top x (256 - w) + bottom x w.
__attribute__((target_clones("avx2", "default"))) void BlendRows(const quint32* top, const quint32* bottom,
                                                                  int weight, int count, quint16* out) {
  const auto* a = reinterpret_cast<const quint8*>(top);
  const auto* b = reinterpret_cast<const quint8*>(bottom);
  const unsigned keep = unsigned(256 - weight), take = unsigned(weight);
  for (int i = 0; i < 4 * count; ++i) out[i] = quint16(a[i] * keep + b[i] * take);
}

// Target pixels from the blended row: two neighbours weighed, 16-bit values of 256ths in, bytes out.
void SpreadRow(const quint16* row, const Tap* taps, int count, quint32* to) {
#if defined(__x86_64__)
  for (int i = 0; i < count; ++i) {
    const Tap& tap = taps[i];
    // Both neighbours' four channels, halved so that the signed multiply-add cannot overflow,
    // interleaved as (first, second) pairs per channel.
    const __m128i first = _mm_srli_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 4 * tap.first)), 1);
    const __m128i second = _mm_srli_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 4 * tap.second)), 1);
    const __m128i pairs = _mm_unpacklo_epi16(first, second);
    const __m128i weights = _mm_set1_epi32(int(unsigned(tap.weight) << 16 | unsigned(256 - tap.weight)));
    const __m128i sums = _mm_srli_epi32(_mm_madd_epi16(pairs, weights), 15);
    const __m128i words = _mm_packs_epi32(sums, sums);
    to[i] = quint32(_mm_cvtsi128_si32(_mm_packus_epi16(words, words))) | 0xFF000000u;
  }
#else
  for (int i = 0; i < count; ++i) {
    const Tap& tap = taps[i];
    quint32 pixel = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      const unsigned value =
          ((row[4 * tap.first + c] >> 1) * unsigned(256 - tap.weight) + (row[4 * tap.second + c] >> 1) * unsigned(tap.weight)) >> 15;
      pixel |= std::min(value, 255u) << (8 * c);
    }
    to[i] = pixel;
  }
#endif
}

}  // namespace

void ScaleNearest(const quint32* source, int sourceWidth, int sourceHeight, qsizetype sourceStride, quint32* target,
                  int width, int height, qsizetype targetStride) {
  thread_local std::vector<int> columns;
  columns.resize(size_t(width));
  for (int i = 0; i < width; ++i) columns[size_t(i)] = int((2LL * i + 1) * sourceWidth / (2LL * width));
  const quint32* last = nullptr;
  int lastRow = -1;
  for (int y = 0; y < height; ++y) {
    const int from = int((2LL * y + 1) * sourceHeight / (2LL * height));
    quint32* to = target + targetStride * y;
    // A row the one above already shows is copied, not gathered again.
    if (from == lastRow) std::memcpy(to, last, size_t(width) * sizeof(quint32));
    else GatherRow(source + sourceStride * from, columns.data(), width, to);
    last = to;
    lastRow = from;
  }
}

void ScaleBilinear(const quint32* source, int sourceWidth, int sourceHeight, qsizetype sourceStride, quint32* target,
                   int width, int height, qsizetype targetStride) {
  thread_local std::vector<Tap> columns, rows;
  thread_local std::vector<quint16> blended;
  BilinearTaps(sourceWidth, width, columns);
  BilinearTaps(sourceHeight, height, rows);
  blended.resize(4 * size_t(sourceWidth));
  for (int y = 0; y < height; ++y) {
    const Tap& tap = rows[size_t(y)];
    BlendRows(source + sourceStride * tap.first, source + sourceStride * tap.second, tap.weight, sourceWidth,
              blended.data());
    SpreadRow(blended.data(), columns.data(), width, target + targetStride * y);
  }
}

}  // namespace gdi_p
