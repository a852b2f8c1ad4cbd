/*
 * Implements the live view's pixel steps: decoding a whole JPEG frame into a reused per-thread
 * buffer, chroma keying, onion-skin blending, shading outside the crop, copying to the motion
 * frame, turning, and the layout arithmetic. FrameRowsToScreen turns the key settings into a
 * ScreenStep and uses KeptColumns to split each row into at most three runs, so that only the
 * middle run is left unshaded. ScreenRun then dispatches to a template instance with every choice
 * fixed at compile time, so the inner loop never tests per pixel what it does. KeyPixel serves
 * both the screen path and the key-only path.
 */
#include "camera/ViewfinderPixels.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "support/JpegSurface.h"

namespace {

// The columns of row y kept unshaded, from <= x < to: all of them when nothing is shaded, none
// outside the kept rectangle's rows.
std::pair<int, int> KeptColumns(int y, int width, bool shade, const RECT& keep) {
  if (!shade) return {0, width};
  // A row above or below the kept rectangle gets an empty middle run at the row's end, so the
  // whole row falls into the first, shaded run.
  if (y < keep.top || y > keep.bottom) return {width, width};
  const int from = static_cast<int>(std::clamp<LONG>(keep.left, 0, width));
  // The right edge is inclusive, hence the +1; both ends are clamped to the row, and the end never
  // comes before the start. Example: width 320, left -5, right 400 gives {0, 320}; left 200, right
  // 100 gives {200, 200}.
  return {from, std::max(from, static_cast<int>(std::clamp<LONG>(keep.right + 1, 0, width)))};
}

// Collects a whole frame: its rows are decoded where they belong.
class WholeFrame : public JpegStripSink {
 public:
  explicit WholeFrame(std::vector<DWORD>& pixels) : m_pixels(pixels) {}
  // Sizes the buffer to the whole frame and leaves the two out parameters as they are; resize
  // keeps earlier contents, so only the decoder's writes change the pixels.
  bool Start(int width, int height, int&, int&) override {
    m_width = width;
    m_height = height;
    m_pixels.resize(static_cast<size_t>(width) * height);
    return true;
  }
  // Points the decoder straight at row `first` of the frame, so rows are decoded in place and Rows
  // has nothing left to copy.
  DWORD* Destination(int first, int) override { return m_pixels.data() + static_cast<size_t>(first) * m_width; }
  void Rows(DWORD*, int, int) override {}
  int m_width = 0, m_height = 0;

 private:
  std::vector<DWORD>& m_pixels;
};

const DWORD kOpaque = 0xFF000000u;
const DWORD kMagenta = 0xFFFF00FFu;
const DWORD kHalfMask = 0x7F7F7F7Fu;  // each byte halved after a shift right by one

}  // namespace

bool DecodeViewfinderJpeg(const BYTE* jpeg, size_t size, std::vector<DWORD>& pixels, int& width, int& height) {
  // Frames come at the camera's rate: the buffer of the last one is reused, not zeroed again.
  thread_local std::vector<DWORD> decoded;
  WholeFrame frame(decoded);
  if (!DecodeJpegStrips(jpeg, size, kMaxViewfinderSide, frame)) return false;
  // The swap hands the caller the frame and puts the caller's old vector into `decoded`, whose
  // capacity then serves the next frame on this thread; on failure the caller's pixels stay
  // untouched.
  pixels.swap(decoded);
  width = frame.m_width;
  height = frame.m_height;
  return true;
}

bool IsKeyedPixel(const ChromakeySettings& key, BYTE r, BYTE g, BYTE b) {
  // Mode 1 leads with green and compares red and blue; any other mode leads with blue and compares
  // red and green.
  DWORD lead = key.mode == 1 ? g : b;
  DWORD other1 = r, other2 = key.mode == 1 ? b : g;
  // Example: threshold 20, percentage 70, g 200, r 100, b 130: 10000 and 13000 are both below
  // 14000, so the pixel is keyed.
  return lead > key.threshold && other1 * 100 < key.percentage * lead && other2 * 100 < key.percentage * lead;
}

void MakeFrameBackground(const BYTE* bgr, int width, int height, std::vector<DWORD>& background) {
  // A zero or negative side yields an empty background rather than a wrapped size.
  size_t count = width > 0 && height > 0 ? static_cast<size_t>(width) * height : 0;
  background.resize(count);
  // Source bytes come in blue, green, red order; each is moved to its place in the word along with
  // the opaque fourth byte.
  for (size_t n = 0; n < count; ++n)
    background[n] = kOpaque | DWORD(bgr[3 * n + 2]) << 16 | DWORD(bgr[3 * n + 1]) << 8 | bgr[3 * n];
}

namespace {

struct ScreenStep {
  int lead = 0;  // 0 no key, 1 green, 2 blue
  unsigned threshold = 0, percentage = 0;
};

// kLead: 0 no key, 1 green key, 2 blue key. Whole pixels are moved, halved and added as 32-bit
// words (a shift and a mask halve each byte; two halves never carry into the next byte), and
// the key's products are 32-bit as IsKeyedPixel's are, so vector code takes 8 pixels at a time.
template <int kLead, bool kBackground>
inline __attribute__((always_inline)) DWORD KeyPixel(DWORD v, const DWORD* background, int x, unsigned threshold,
                                                     unsigned percentage) {
  if constexpr (kLead == 0) return v;
  const unsigned b = v & 0xFF, g = (v >> 8) & 0xFF, r = (v >> 16) & 0xFF;
  const unsigned lead = kLead == 1 ? g : b, other = kLead == 1 ? b : g;
  const unsigned most = r > other ? r : other;
  // Testing only the larger of the two other channels is the same as testing both, as IsKeyedPixel
  // does; & in place of && leaves no branch in the test.
  const bool keyed = (lead > threshold) & (most * 100u < percentage * lead);
  DWORD replacement = kMagenta;
  if constexpr (kBackground) replacement = background[x];
  return keyed ? replacement : v;
}

template <int kLead, bool kBackground, bool kBlend, bool kShade>
inline __attribute__((always_inline)) void ScreenPixels(DWORD* frame, const DWORD* background, const DWORD* kept,
                                                        DWORD* screen, int count, unsigned threshold,
                                                        unsigned percentage) {
  for (int x = 0; x < count; ++x) {
    DWORD v = KeyPixel<kLead, kBackground>(frame[x], background, x, threshold, percentage);
    // Only a keyed pass writes back; with no key the frame already holds its pixels.
    if constexpr (kLead != 0) frame[x] = v;
    // Example: bytes 200 and 101 give 100 + 50 = 150; the low bits are dropped, so a byte's sum is
    // at most 254 and never carries.
    if constexpr (kBlend) v = ((v >> 1) & kHalfMask) + ((kept[x] >> 1) & kHalfMask);
    // Shading halves every byte again, after any blend.
    if constexpr (kShade) v = (v >> 1) & kHalfMask;
    // The fourth byte is forced back to 255, since halving leaves it at 127 or less.
    screen[x] = v | kOpaque;
  }
}

template <int kLead, bool kShade>
inline __attribute__((always_inline)) void ScreenPixelsFor(DWORD* frame, const DWORD* background,
                                                           const DWORD* kept, DWORD* screen, int count,
                                                           const ScreenStep& step) {
  const unsigned t = step.threshold, p = step.percentage;
  // Two run-time choices pick one of four template instances, so the loop body has no per-pixel
  // tests.
  if (background) {
    if (kept) ScreenPixels<kLead, true, true, kShade>(frame, background, kept, screen, count, t, p);
    else ScreenPixels<kLead, true, false, kShade>(frame, background, kept, screen, count, t, p);
  } else {
    if (kept) ScreenPixels<kLead, false, true, kShade>(frame, background, kept, screen, count, t, p);
    else ScreenPixels<kLead, false, false, kShade>(frame, background, kept, screen, count, t, p);
  }
}

// One run of pixels of a row, shaded or not: plain loops over the pixels that the compiler
// turns into vector code; the AVX2 clone runs where the processor has it.
__attribute__((target_clones("avx2", "default"))) void ScreenRun(DWORD* frame, const DWORD* background,
                                                                  const DWORD* kept, DWORD* screen, int count,
                                                                  const ScreenStep& step, bool shade) {
  if (count <= 0) return;
  // With no key the background is never read, so null is passed and the instances without a
  // background are chosen.
  const DWORD* b = step.lead != 0 ? background : nullptr;
  if (shade) {
    if (step.lead == 0) ScreenPixelsFor<0, true>(frame, b, kept, screen, count, step);
    else if (step.lead == 1) ScreenPixelsFor<1, true>(frame, b, kept, screen, count, step);
    else ScreenPixelsFor<2, true>(frame, b, kept, screen, count, step);
  } else {
    if (step.lead == 0) ScreenPixelsFor<0, false>(frame, b, kept, screen, count, step);
    else if (step.lead == 1) ScreenPixelsFor<1, false>(frame, b, kept, screen, count, step);
    else ScreenPixelsFor<2, false>(frame, b, kept, screen, count, step);
  }
}

// Rows no screen row is made from: only keyed, in place.
__attribute__((target_clones("avx2", "default"))) void KeyRun(DWORD* frame, const DWORD* background, int count,
                                                               const ScreenStep& step) {
  const unsigned t = step.threshold, p = step.percentage;
  if (step.lead == 1) {
    if (background) for (int x = 0; x < count; ++x) frame[x] = KeyPixel<1, true>(frame[x], background, x, t, p);
    else for (int x = 0; x < count; ++x) frame[x] = KeyPixel<1, false>(frame[x], background, x, t, p);
  } else if (step.lead == 2) {
    if (background) for (int x = 0; x < count; ++x) frame[x] = KeyPixel<2, true>(frame[x], background, x, t, p);
    else for (int x = 0; x < count; ++x) frame[x] = KeyPixel<2, false>(frame[x], background, x, t, p);
  }
}

}  // namespace

void FrameRowsToScreen(DWORD* frame, int width, int top, int rows, const ChromakeySettings& key,
                       const DWORD* background, const DWORD* kept, bool shade, const RECT& keep, DWORD* screen) {
  if (width <= 0 || rows <= 0) return;
  ScreenStep step;
  // A threshold of 255 or more keys no pixel: the frame then takes the unkeyed way.
  step.lead = key.mode == 0 || key.threshold >= 255 ? 0 : key.mode == 1 ? 1 : 2;
  step.threshold = key.threshold;
  step.percentage = key.percentage;
  if (!screen) {
    // Without a screen only keying remains, and the rows lie end to end, so all width * rows
    // pixels go through one run; with no key nothing is done.
    if (step.lead != 0) KeyRun(frame, background, width * rows, step);
    return;
  }
  for (int row = 0; row < rows; ++row) {
    const auto [from, to] = KeptColumns(top + row, width, shade, keep);
    // The runs are shaded left, unshaded kept, shaded right; without shading the kept run is the
    // whole row and the other two are empty.
    const int starts[3] = {0, from, to}, ends[3] = {from, to, width};
    for (int part = 0; part < 3; ++part) {
      const size_t first = static_cast<size_t>(row) * width + starts[part];
      // `part != 1` shades the outer runs; every pointer is offset by the same index, so
      // background and kept must have the frame's layout.
      ScreenRun(frame + first, background ? background + first : nullptr, kept ? kept + first : nullptr,
                screen + first, ends[part] - starts[part], step, part != 1);
    }
  }
}

void CopyToMotionFrame(const DWORD* frame, int width, int height, BYTE* motion) {
  if (width <= 0 || height <= 0) return;
  for (int y = 0; y < kMotionFrameHeight; ++y) {
    // The nearest source row is y * height / 240, rounded down, so row 239 of a 480-row frame
    // reads row 478.
    int sy = static_cast<int>(static_cast<long long>(y) * height / kMotionFrameHeight);
    const DWORD* row = frame + static_cast<size_t>(sy) * width;
    BYTE* out = motion + static_cast<size_t>(y) * kMotionFrameWidth * 3;
    for (int x = 0; x < kMotionFrameWidth; ++x) {
      // The column is chosen the same way; the word's low three bytes go out in blue, green, red
      // order.
      const DWORD p = row[static_cast<long long>(x) * width / kMotionFrameWidth];
      out[3 * x] = static_cast<BYTE>(p);
      out[3 * x + 1] = static_cast<BYTE>(p >> 8);
      out[3 * x + 2] = static_cast<BYTE>(p >> 16);
    }
  }
}

RECT ScaleCropRect(const RECT& crop, int width, int height) {
  // A frame that is already 320 x 240 keeps the rectangle as it is.
  if (width == kMotionFrameWidth && height == kMotionFrameHeight) return crop;
  // Edges scale with the pixel they end at, so 0..319 covers 0..width-1.
  RECT out;
  out.left = crop.left * width / kMotionFrameWidth;
  out.top = crop.top * height / kMotionFrameHeight;
  // Example: in a 640-wide frame, right 319 becomes 320 * 640 / 320 - 1 = 639, and left 160
  // becomes 320.
  out.right = (crop.right + 1) * width / kMotionFrameWidth - 1;
  out.bottom = (crop.bottom + 1) * height / kMotionFrameHeight - 1;
  return out;
}

void RotateFrame(const DWORD* pixels, int width, int height, int angle, std::vector<DWORD>& out, int& outWidth,
                 int& outHeight) {
  size_t count = width > 0 && height > 0 ? static_cast<size_t>(width) * height : 0;
  out.resize(count);
  if (count && (angle == 90 || angle == 270)) {
    outWidth = height;
    outHeight = width;
    for (int r = 0; r < outHeight; ++r) {
      DWORD* row = &out[static_cast<size_t>(r) * outWidth];
      // 90: row r, column c is source column r, row height-1-c; 270: column width-1-r, row c.
      const int sx = angle == 90 ? r : width - 1 - r;
      for (int c = 0; c < outWidth; ++c) {
        const int sy = angle == 90 ? height - 1 - c : c;
        row[c] = pixels[static_cast<size_t>(sy) * width + sx];
      }
    }
    return;
  }
  outWidth = width;
  outHeight = height;
  // 180 degrees reverses the pixel order, which flips rows and columns at once; any other angle is
  // copied unturned.
  if (angle == 180) std::reverse_copy(pixels, pixels + count, out.begin());
  else if (count) std::memcpy(out.data(), pixels, count * sizeof(DWORD));
}

SIZE DestinationSize(int width, int height, int scale, int screenWidth, int screenHeight, POINT& offset) {
  offset = {0, 0};
  if (width <= 0 || height <= 0) return {0, 0};
  // Scales 1-4 multiply both sides; any other scale fills the screen.
  if (scale >= 1 && scale <= 4) return {width * scale, height * scale};
  SIZE size{screenWidth, static_cast<LONG>(static_cast<long long>(screenWidth) * height / width)};
  // The picture is fitted to the width first, then to the height if too tall. Example: a 640 x 480
  // frame on a 1920 x 1080 screen is 1920 x 1440, too tall, so 1440 x 1080 at offset (240, 0).
  if (size.cy > screenHeight) size = {static_cast<LONG>(static_cast<long long>(screenHeight) * width / height),
                                      screenHeight};
  offset = {(screenWidth - size.cx) / 2, (screenHeight - size.cy) / 2};
  return size;
}

RECT ZoomSourceRect(int width, int height, double zoom) {
  // The negated test also treats a NaN zoom as no zoom.
  if (!(zoom > 1)) return {0, 0, width, height};
  int w = static_cast<int>(width / zoom + 0.5), h = static_cast<int>(height / zoom + 0.5);
  // The right and bottom fields hold the width and height. Example: 640 x 480 at zoom 2 gives 320
  // x 240 from (160, 120).
  return {(width - w) / 2, (height - h) / 2, w, h};
}

std::vector<int> GridLines(int extent, int divisions) {
  std::vector<int> lines;
  // Gives divisions - 1 inner lines, none for divisions of 1 or less; extent 320 in 3 parts gives
  // 106 and 213.
  for (int k = 1; k < divisions; ++k) lines.push_back(static_cast<int>(static_cast<long long>(k) * extent / divisions));
  return lines;
}
