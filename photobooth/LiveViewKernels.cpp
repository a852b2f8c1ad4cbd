/*
 * Computes which part of a camera frame the live view decodes, cuts and shows, and where that part
 * lands on screen, and runs in-place passes that key, blend, grey or tone runs of 32-bit pixels.
 * The rectangle helpers build on each other: LiveViewScaleDenominator tries decode scales through
 * LiveViewShownPart, which takes the 3:2 band and then LiveViewSourceRect's zoom and crop. The
 * pixel passes take a pointer and a count and keep no state between calls. BlendOverlay, GreyRows,
 * ToneRows and CopyRow32 write a fourth byte of 255 into every pixel they touch.
 */
#include "photobooth/LiveViewKernels.h"

#include <algorithm>
#include <cstring>

#include "camera/ViewfinderPixels.h"
#include "support/Toning.h"

LiveRect Band3to2(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  // For 600 x 500 the band is 400 tall and starts at (500 - 400) / 2 = 50; for 600 x 300 a
  // 400-tall band does not fit, so the whole frame is returned.
  int band = 2 * width / 3;
  if (band >= height) return {0, 0, width, height};
  return {0, (height - band) / 2, width, band};
}

int LiveViewScaleDenominator(int width, int height, int angle, const LiveViewSettings& settings) {
  // Tries the smallest decodes first. A 1920 x 1280 frame with maxHeight 480 and no band, zoom or
  // crop shows 160 rows at 1/8 and 320 at 1/4, both too short, and 640 at 1/2, so 2 is returned.
  for (int denominator : {8, 4, 2})
    if (LiveViewShownPart(width, height, angle, denominator, settings).height >= settings.maxHeight) return denominator;
  return 1;
}

namespace {

const DWORD kOpaque = 0xFF000000u;

// Packs the channels as red << 16, green << 8 and blue, with the fourth byte 255; callers pass
// values from 0 to 255.
DWORD Pixel(unsigned red, unsigned green, unsigned blue) { return kOpaque | red << 16 | green << 8 | blue; }

}  // namespace

// Plain loops over whole pixels that the compiler turns into vector code; the AVX2 clones run
// where the processor has them.
__attribute__((target_clones("avx2", "default"))) void KeyRows(DWORD* pixels, const DWORD* background,
                                                                size_t count, const GreenScreenKey& key) {
  if (!pixels || !background) return;
  const unsigned threshold = key.threshold, redPercentage = key.redPercentage, thirdPercentage = key.bluePercentage;
  // A green screen tests green (bits 8 to 15) and checks blue as the other channel; a blue screen
  // tests blue (bits 0 to 7) and checks green. Red is checked in both.
  const unsigned keyShift = key.blueScreen ? 0 : 8, thirdShift = key.blueScreen ? 8 : 0;
  for (size_t i = 0; i < count; ++i) {
    const DWORD v = pixels[i];
    const unsigned k = (v >> keyShift) & 0xFF, third = (v >> thirdShift) & 0xFF, red = (v >> 16) & 0xFF;
    // The percentages act as 256ths of the key channel: with k = 200 and redPercentage = 160, red
    // must stay below 200 x 160 / 256 = 125. The bitwise & evaluates all three tests, so the loop
    // has no branches.
    const bool keyed = (k > threshold) & (red * 256u < k * redPercentage) & (third * 256u < k * thirdPercentage);
    const DWORD replacement = background[i];  // read for every pixel, so that the choice needs no branch
    pixels[i] = keyed ? replacement : v;
  }
}

__attribute__((target_clones("avx2", "default"))) void BlendOverlay(DWORD* pixels, const OverlayPlanes& overlay,
                                                                     size_t first, size_t count) {
  if (!pixels || !overlay.IsLoaded() || first >= overlay.alpha.size()) return;
  // Clipped so that the planes are never read past their end; pixels beyond the clip keep their
  // values.
  count = std::min(count, overlay.alpha.size() - first);
  const BYTE* red = overlay.red.data() + first;
  const BYTE* green = overlay.green.data() + first;
  const BYTE* blue = overlay.blue.data() + first;
  const BYTE* alpha = overlay.alpha.data() + first;
  // Alpha 0 gives (pixel x 256) >> 8, the pixel itself: no test a pixel.
  for (size_t i = 0; i < count; ++i) {
    // Alpha is a byte, so rest is at least 1. With a = 128, an overlay byte of 255 and a pixel
    // byte of 0, the channel becomes (255 x 128) >> 8 = 127.
    const unsigned a = alpha[i], rest = 256 - a, v = pixels[i];
    pixels[i] = Pixel((red[i] * a + ((v >> 16) & 0xFF) * rest) >> 8, (green[i] * a + ((v >> 8) & 0xFF) * rest) >> 8,
                      (blue[i] * a + (v & 0xFF) * rest) >> 8);
  }
}

void GreyRows(DWORD* pixels, size_t count) {
  if (!pixels) return;
  for (size_t i = 0; i < count; ++i) {
    const DWORD v = pixels[i];
    // A plain mean of the three channels: (30, 60, 90) becomes 60 in every channel.
    const unsigned grey = ((v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF)) / 3;
    pixels[i] = Pixel(grey, grey, grey);
  }
}

void ToneRows(DWORD* pixels, size_t count, const BYTE (*table)[3]) {
  if (!pixels || !table) return;
  for (size_t i = 0; i < count; ++i) {
    const DWORD v = pixels[i];
    double luma = 0.212671 * ((v >> 16) & 0xFF) + 0.71516 * ((v >> 8) & 0xFF) + 0.072169 * (v & 0xFF);
    // The luma is truncated, so white gives very nearly 255. The mask keeps the index within the
    // table's 256 rows.
    const BYTE* entry = table[static_cast<unsigned>(luma) & 255];
    pixels[i] = Pixel(entry[0], entry[1], entry[2]);
  }
}

void ApplyColourMode(DWORD* pixels, size_t count, int colourMode) {
  if (colourMode == 1) GreyRows(pixels, count);
  else if (colourMode == 2) ToneRows(pixels, count, g_toningTable);
}

LiveRect LiveViewSourceRect(int width, int height, double zoom, int evfCrop) {
  if (width <= 0 || height <= 0) return {};
  LiveRect rect{0, 0, width, height};
  if (zoom > 1) {
    RECT zoomed = ZoomSourceRect(width, height, zoom);  // left, top, width, height
    // ZoomSourceRect's right and bottom carry a width and a height, not edges, and each is kept at
    // least 1.
    rect = {zoomed.left, zoomed.top, std::max(1, int(zoomed.right)), std::max(1, int(zoomed.bottom))};
  }
  // The crop applies on an axis only when it leaves at least one pixel. An odd crop such as 5
  // moves the left edge by 2 and shortens the width by 5.
  if (evfCrop > 0 && evfCrop < rect.width) {
    rect.x += evfCrop / 2;
    rect.width -= evfCrop;
  }
  if (evfCrop > 0 && evfCrop < rect.height) {
    rect.y += evfCrop / 2;
    rect.height -= evfCrop;
  }
  return rect;
}

LiveRect LiveViewShownPart(int width, int height, int angle, int denominator, const LiveViewSettings& settings) {
  if (width <= 0 || height <= 0 || denominator <= 0) return {};
  // The size libjpeg decodes at 1/denominator.
  const int decodedWidth = (width + denominator - 1) / denominator, decodedHeight = (height + denominator - 1) / denominator;
  LiveRect band = settings.cut3to2 ? Band3to2(decodedWidth, decodedHeight) : LiveRect{0, 0, decodedWidth, decodedHeight};
  // A turned frame shows its height across, so the band's two sizes trade places before zoom and
  // crop.
  if (angle == 90 || angle == 270) std::swap(band.width, band.height);
  // The crop setting counts full-frame pixels, so it is divided by the decode scale.
  return LiveViewSourceRect(band.width, band.height, settings.zoom, settings.evfCrop / denominator);
}

LiveRect CutToAspect(int width, int height, int aspectWidth, int aspectHeight) {
  if (width <= 0 || height <= 0) return {};
  if (aspectWidth <= 0 || aspectHeight <= 0) return {0, 0, width, height};
  // Cross-multiplied in 64 bits, so the shapes are compared without division and without int
  // overflow.
  const long long wide = static_cast<long long>(width) * aspectHeight;
  const long long tall = static_cast<long long>(height) * aspectWidth;
  if (wide > tall) {
    // Wider than the shape: the sides go.
    int cut = std::max(1, static_cast<int>((2LL * height * aspectWidth + aspectHeight) / (2LL * aspectHeight)));
    return {(width - cut) / 2, 0, cut, height};
  }
  int cut = std::max(1, static_cast<int>((2LL * width * aspectHeight + aspectWidth) / (2LL * aspectWidth)));
  return {0, (height - cut) / 2, width, cut};
}

LiveRect LiveViewDestRect(int sourceWidth, int sourceHeight, int maxHeight, int xOffset, int yOffset,
                          int clientWidth) {
  if (sourceWidth <= 0 || sourceHeight <= 0 || maxHeight <= 0) return {};
  LiveRect rect;
  rect.height = maxHeight;
  // Keeps the source's shape at the fixed height: 640 x 427 shown 480 high is 640 x 480 / 427 =
  // 719 wide.
  rect.width = static_cast<int>(static_cast<long long>(sourceWidth) * maxHeight / sourceHeight);
  rect.y = yOffset;
  // A negative offset, or one within 50 pixels of the client's right edge, falls back to centring.
  rect.x = xOffset >= 0 && xOffset < clientWidth - 50 ? xOffset : (clientWidth - rect.width) / 2;
  return rect;
}

// A row of 3-byte pixels is rounded up to a multiple of 4: 5 pixels take 15 bytes and are stored
// in 16.
int DibStride(int width) { return width > 0 ? (width * 3 + 3) & ~3 : 0; }

bool CopyPaddedRows(const BYTE* bgr, int frameWidth, int frameHeight, const LiveRect& rect, std::vector<BYTE>& out) {
  if (!bgr || rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 || rect.x + rect.width > frameWidth ||
      rect.y + rect.height > frameHeight)
    return false;
  const size_t stride = static_cast<size_t>(DibStride(rect.width));
  // The buffer is filled with zeros, so the padding at the end of each row is 0.
  out.assign(stride * rect.height, 0);
  // Source rows have no padding: row y of the part starts at byte ((rect.y + y) x frameWidth +
  // rect.x) x 3.
  for (int y = 0; y < rect.height; ++y)
    std::memcpy(&out[stride * y], bgr + (static_cast<size_t>(rect.y + y) * frameWidth + rect.x) * 3,
                static_cast<size_t>(rect.width) * 3);
  return true;
}

__attribute__((target_clones("avx2", "default"))) void CopyRow32(const DWORD* in, int count, bool mirror, DWORD* out) {
  if (mirror) {
    // When mirrored, the first input pixel goes to the last output place.
    for (int x = 0; x < count; ++x) out[count - 1 - x] = in[x] | kOpaque;
  } else {
    for (int x = 0; x < count; ++x) out[x] = in[x] | kOpaque;
  }
}

bool CopyRows32(const DWORD* frame, int frameWidth, int frameHeight, const LiveRect& rect, bool mirror,
                std::vector<DWORD>& out) {
  // The part must lie wholly inside the frame; otherwise out is left as it was.
  if (!frame || rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 || rect.x + rect.width > frameWidth ||
      rect.y + rect.height > frameHeight)
    return false;
  out.resize(static_cast<size_t>(rect.width) * rect.height);  // no clearing: every pixel is written below
  for (int y = 0; y < rect.height; ++y)
    CopyRow32(frame + static_cast<size_t>(rect.y + y) * frameWidth + rect.x, rect.width, mirror,
              out.data() + static_cast<size_t>(y) * rect.width);
  return true;
}
