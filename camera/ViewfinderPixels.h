// The pixel steps of the live view, one pure function each, so that they can be tested and
// timed without a window or a camera.
//
// Frames are 32-bit pixels (blue, green, red and a fourth byte of 255, the screen's order, as the
// JPEG decoder delivers them), rows top first, without padding. Rectangles are inclusive.
// Nothing here throws or reads outside the buffers it is given.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/win32/windef.h"

/// Size of the frame the motion-trigger peer gets: 320 x 240 pixels of 3 bytes.
const int kMotionFrameWidth = 320;
const int kMotionFrameHeight = 240;
const size_t kMotionFrameBytes = static_cast<size_t>(kMotionFrameWidth) * kMotionFrameHeight * 3;

/// Frames larger than this are refused as camera data we cannot mean (a viewfinder is far smaller).
const int kMaxViewfinderSide = 4096;

/// The chroma-key values, read from the registry for every frame.
struct ChromakeySettings {
  DWORD mode = 0;  // 0 off, 1 green key, any other value blue key
  DWORD threshold = 20;
  DWORD percentage = 70;
};

/// Decodes a JPEG frame at full size into `pixels`; false (nothing kept) for data that is not a
/// JPEG, a truncated one, or a frame larger than kMaxViewfinderSide.
bool DecodeViewfinderJpeg(const BYTE* jpeg, size_t size, std::vector<DWORD>& pixels, int& width, int& height);

/// True when the pixel counts as background for this key (threshold itself is not keyed).
bool IsKeyedPixel(const ChromakeySettings& key, BYTE r, BYTE g, BYTE b);

/// Turns a picture of top-down blue-green-red rows (the imaging library's order) into a
/// background for FrameRowsToScreen: the same picture in the frame's pixels.
void MakeFrameBackground(const BYTE* bgr, int width, int height, std::vector<DWORD>& background);

/// The frame's way to the screen in one pass, for `rows` rows of a frame `width` pixels wide
/// from row `top` (every pointer at that row's first pixel):
/// - each pixel of `frame` is keyed in place (key.mode 0: not keyed): a keyed pixel takes the
///   pixel of `background` at the same place, or magenta without one; `frame` is then the
///   current frame;
/// - that, blended with `kept` (each byte frame / 2 + kept / 2; NULL: not blended; `kept` may be
///   `frame` itself) and, with `shade`, halved outside the rectangle `keep`, goes to `screen`
///   with a fourth byte of 255 (NULL: the rows are only keyed).
void FrameRowsToScreen(DWORD* frame, int width, int top, int rows, const ChromakeySettings& key,
                       const DWORD* background, const DWORD* kept, bool shade, const RECT& keep, DWORD* screen);

/// Copies a frame into the 320 x 240 motion frame in blue-green-red order; a frame of another
/// size is scaled (nearest pixel) to fill it.
void CopyToMotionFrame(const DWORD* frame, int width, int height, BYTE* motion);

/// The crop rectangle, kept in 320 x 240 viewfinder pixels, in pixels of a frame of this size.
RECT ScaleCropRect(const RECT& crop, int width, int height);

/// Turns the frame by 0, 90 (clockwise), 180 or 270 degrees into `out`; width and height
/// change places for 90 and 270. Another angle copies the frame unturned.
void RotateFrame(const DWORD* pixels, int width, int height, int angle, std::vector<DWORD>& out, int& outWidth,
                 int& outHeight);

/// Where a frame is drawn: scale 1-4 that many screen pixels a frame pixel at (0, 0); scale 5
/// fills the screen keeping the frame's shape, centred. `offset` is the top-left corner.
SIZE DestinationSize(int width, int height, int scale, int screenWidth, int screenHeight, POINT& offset);

/// The part of the frame shown at digital-zoom magnification `zoom` (the whole frame at 1 or
/// below), centred, as left, top, width, height.
RECT ZoomSourceRect(int width, int height, double zoom);

/// Positions of the grid lines across an extent of `extent` pixels cut in `divisions` parts.
std::vector<int> GridLines(int extent, int divisions);
