// Turning a picture of 32-bit pixels by a quarter turn or a half turn while it is decoded, a
// band of rows at a time, so that the band is still in cache when it is placed.
#pragma once

#include <cstdint>

/// Writes `count` rows of `width` pixels (one after another, the first being row `top` of a
/// picture `height` rows tall) into `out`, the picture turned clockwise by `rotation` (90, 180
/// or 270; any other value copies the rows unturned). `out` is the turned picture, top row
/// first, `outWidth` pixels a row: `height` wide for 90 and 270, `width` otherwise.
void TurnRows(const uint32_t* rows, int width, int height, int top, int count, int rotation, uint32_t* out,
              int outWidth);
