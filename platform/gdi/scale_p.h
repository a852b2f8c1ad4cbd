// Scaling 32-bit pixel rows (blue, green, red, x) for the plain stretched copies: the painter's
// general scaling costs several times as much and, for smoothing, wakes worker threads for every
// picture. Both write every target pixel with a fourth byte of 255.
#pragma once

#include <QtGlobal>

namespace gdi_p {

/// Each target pixel takes the source pixel under its centre. `source` rows are `sourceStride`
/// pixels apart, `target` rows `targetStride`.
void ScaleNearest(const quint32* source, int sourceWidth, int sourceHeight, qsizetype sourceStride, quint32* target,
                  int width, int height, qsizetype targetStride);

/// Bilinear: each target pixel weighs the four source pixels around its centre (edges repeat),
/// with weights in 256ths.
void ScaleBilinear(const quint32* source, int sourceWidth, int sourceHeight, qsizetype sourceStride, quint32* target,
                   int width, int height, qsizetype targetStride);

}  // namespace gdi_p
