// Feeds arbitrary bytes to the live view's pixel steps: as a JPEG frame, and as raw pixels of
// a size taken from the first bytes, through keying with a background, onion skin, crop
// shading, every turn and the motion copy.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "camera/ViewfinderPixels.h"

namespace {

void RunSteps(const std::vector<DWORD>& frame, int width, int height, const uint8_t* data, size_t size) {
  const size_t pixels = static_cast<size_t>(width) * height;
  if (frame.size() != pixels || pixels == 0) return;
  ChromakeySettings key;
  key.mode = size ? data[0] % 3 : 1;
  key.threshold = size > 1 ? data[1] : 20;
  key.percentage = size > 2 ? data[2] : 70;
  std::vector<BYTE> picture(pixels * 3, 0x5A);
  std::vector<DWORD> background, current = frame, screen(pixels);
  MakeFrameBackground(picture.data(), width, height, background);
  RECT crop{size > 3 ? data[3] : 100, size > 4 ? data[4] : 100, 250, 200};
  const RECT keep = ScaleCropRect(crop, width, height);
  // The first frame of a size blends with itself; later ones with the kept frame.
  FrameRowsToScreen(current.data(), width, 0, height, key, background.data(), current.data(), true, keep,
                    screen.data());
  const std::vector<DWORD> kept = current;
  current = frame;
  for (int top = 0; top < height; top += 3) {
    const int rows = std::min(3, height - top);
    const size_t at = static_cast<size_t>(top) * width;
    FrameRowsToScreen(current.data() + at, width, top, rows, key, nullptr, kept.data() + at, top % 2 == 0, keep,
                      screen.data() + at);
  }
  std::vector<BYTE> motion(kMotionFrameBytes);
  CopyToMotionFrame(current.data(), width, height, motion.data());
  for (int angle : {0, 90, 180, 270}) {
    std::vector<DWORD> turned;
    int turnedWidth = 0, turnedHeight = 0;
    RotateFrame(screen.data(), width, height, angle, turned, turnedWidth, turnedHeight);
    POINT offset{};
    DestinationSize(turnedWidth, turnedHeight, 1 + angle % 5, 1920, 1080, offset);
    ZoomSourceRect(turnedWidth, turnedHeight, 2.5);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<DWORD> frame;
  int width = 0, height = 0;
  if (DecodeViewfinderJpeg(data, size, frame, width, height)) RunSteps(frame, width, height, data, size);

  if (size < 2) return 0;
  width = 1 + data[0] % 48;
  height = 1 + data[1] % 48;
  frame.assign(static_cast<size_t>(width) * height, 0);
  std::memcpy(frame.data(), data + 2, std::min(frame.size() * sizeof(DWORD), size - 2));
  RunSteps(frame, width, height, data, size);
  return 0;
}
