// Decoding JPEGs straight into 32-bit pixels (blue, green, red and an opaque fourth byte): a file
// into the rows of a drawing surface, so that a full-screen picture costs one decode and no copy,
// and a picture held in memory a strip of rows at a time, for the live picture's per-frame work.
#pragma once

#include <cstddef>

#include "platform/win32/windef.h"

/// Decodes the file at the surface's top-left corner; what the picture does not cover is made
/// black and what lies beyond the surface is left out. `width` and `height` receive the
/// picture's size. False for a file that does not read or is not a colour or grey JPEG; the
/// surface may then hold part of a picture.
bool DecodeJpegFileToSurface(const char* path, BYTE* bits, size_t stride, int surfaceWidth, int surfaceHeight,
                             int& width, int& height);

/// Takes a JPEG from DecodeJpegStrips a few rows at a time, so that the pixels are worked on
/// while they are still in the processor's cache.
class JpegStripSink {
 public:
  virtual ~JpegStripSink() = default;
  /// Told the picture's size, picks the DCT scale to decode at: 1/denominator, 1, 2, 4 or 8.
  virtual int ScaleDenominator(int width, int height) {
    (void)width, (void)height;
    return 1;
  }
  /// Told the size at that scale, picks the rows to decode: `count` rows from `first` (both
  /// preset to the whole picture). False refuses the picture.
  virtual bool Start(int width, int height, int& first, int& count) = 0;
  /// Where rows first ... first + count - 1 are decoded to, rows `width` pixels apart; NULL (as
  /// here): a strip of the decoder's own, gone after Rows.
  virtual DWORD* Destination(int first, int count) {
    (void)first, (void)count;
    return nullptr;
  }
  /// Rows first ... first + count - 1 as 32-bit pixels (blue, green, red, 255), rows `width`
  /// pixels apart; the sink may change them.
  virtual void Rows(DWORD* pixels, int first, int count) = 0;
};

/// Decodes a colour or grey JPEG held in memory for the sink. False for data that does not
/// decode (a truncated picture included), a side above `maxSide` at the chosen scale, a scale
/// libjpeg does not offer or rows outside the picture; the sink may have had rows by then.
bool DecodeJpegStrips(const BYTE* jpeg, size_t size, int maxSide, JpegStripSink& sink);
