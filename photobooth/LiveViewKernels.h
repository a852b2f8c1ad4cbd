// The pixel steps of the booth window's live picture and preview, one free function each.
//
// The live picture's pixels are 32-bit (blue, green, red and a fourth byte of 255, a screen
// bitmap's order), rows top first and without padding; the preview's padded rows are 3 bytes a
// pixel. Buffers given together have the same size; nothing here reads outside them or throws.
#pragma once

#include <cstddef>
#include <vector>

#include "photobooth/PhotoboothEffects.h"
#include "platform/win32/windef.h"

/// A part of a picture: left, top, width and height in pixels.
struct LiveRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const LiveRect&) const = default;
};

/// An overlay picture as four byte planes of width x height pixels.
struct OverlayPlanes {
  int width = 0, height = 0;
  std::vector<BYTE> red, green, blue, alpha;
  bool IsLoaded() const { return width > 0 && height > 0 && alpha.size() == size_t(width) * height; }
  void Clear() { *this = OverlayPlanes(); }
};

/// What the live picture's steps are set to for one frame.
struct LiveViewSettings {
  GreenScreenKey key;  // keying when key.enable
  bool cut3to2 = false;
  bool mirror = false;
  int colourMode = 0;  // 0 colour, 1 grey, 2 toned
  double zoom = 0;     // digital zoom; 1 or below shows the whole frame
  int evfCrop = 0;
  int maxHeight = 480;
  int xOffset = -1, yOffset = 0;
};

/// The 3:2 band of a frame: the whole width, height 2 x width / 3, centred vertically; the
/// whole frame when it is not that wide.
LiveRect Band3to2(int width, int height);

/// The part of a width x height frame shown: its centre 1/zoom when zoom is above 1 (sizes
/// rounded), then `evfCrop` pixels fewer each way (half on each side) where that leaves some.
LiveRect LiveViewSourceRect(int width, int height, double zoom, int evfCrop);

/// The part of a width x height frame (turned by `angle` when 90 or 270) shown with these
/// settings: the 3:2 band, then the part LiveViewSourceRect takes, with the crop in pixels of the
/// frame decoded at 1/denominator.
LiveRect LiveViewShownPart(int width, int height, int angle, int denominator, const LiveViewSettings& settings);

/// The DCT scale a frame is decoded at: the largest denominator (8, 4, 2) at which the part
/// shown is still at least settings.maxHeight pixels tall, so that it is only ever made smaller
/// on the screen; 1 when no smaller decode is.
int LiveViewScaleDenominator(int width, int height, int angle, const LiveViewSettings& settings);

/// Replaces each keyed pixel (by IsKeyedPixel) by the background pixel at the same place.
void KeyRows(DWORD* pixels, const DWORD* background, size_t count, const GreenScreenKey& key);

/// Blends the overlay's pixels from pixel `first` on over `count` pixels: each channel becomes
/// (overlay x a + pixel x (256 - a)) >> 8 for the overlay's alpha a (a = 0 leaves the pixel).
/// Pixels past the overlay's end are left as they are.
void BlendOverlay(DWORD* pixels, const OverlayPlanes& overlay, size_t first, size_t count);

/// Each pixel becomes grey (R + G + B) / 3.
void GreyRows(DWORD* pixels, size_t count);

/// Each pixel becomes the table's colour (red, green, blue) for its luminance
/// 0.212671 R + 0.71516 G + 0.072169 B, truncated.
void ToneRows(DWORD* pixels, size_t count, const BYTE (*table)[3]);

/// Colour mode 1 greys, 2 tones with the program's toning table, anything else keeps colours.
void ApplyColourMode(DWORD* pixels, size_t count, int colourMode);

/// The centre of a width x height picture in the shape aspectWidth : aspectHeight (sizes
/// rounded); the whole picture when a size is not above 0.
LiveRect CutToAspect(int width, int height, int aspectWidth, int aspectHeight);

/// Where the live picture goes: `maxHeight` high, the source's shape, at y = yOffset; x centred
/// in the client width, or xOffset when that is 0 or more and less than clientWidth - 50.
LiveRect LiveViewDestRect(int sourceWidth, int sourceHeight, int maxHeight, int xOffset, int yOffset,
                          int clientWidth);

/// Copies `count` pixels, reversed left to right with `mirror`, with a fourth byte of 255.
void CopyRow32(const DWORD* in, int count, bool mirror, DWORD* out);

/// Copies the part `rect` of a frame `frameWidth` pixels wide into rows of its width, reversed
/// left to right with `mirror`. The buffer keeps its memory from frame to frame. False, with
/// nothing copied, when the part is empty or outside the frame.
bool CopyRows32(const DWORD* frame, int frameWidth, int frameHeight, const LiveRect& rect, bool mirror,
                std::vector<DWORD>& out);

/// Bytes in a 24-bit bitmap row of `width` pixels (a multiple of 4).
int DibStride(int width);

/// Copies the part `rect` of a 3-byte frame `frameWidth` pixels wide into rows of DibStride
/// bytes. False, with nothing copied, when the part is empty or outside the frame.
bool CopyPaddedRows(const BYTE* bgr, int frameWidth, int frameHeight, const LiveRect& rect, std::vector<BYTE>& out);
