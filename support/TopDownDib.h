// The header of an uncompressed bitmap whose rows run top row first, as our decoders and
// scalers write them.
#pragma once

#include "platform/gdi/types.h"

inline BITMAPINFO TopDownDibInfo(int width, int height, WORD bitCount) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bitCount;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}
