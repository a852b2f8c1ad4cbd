// What the decode benchmarks share: the best-of timing and libjpeg-turbo's own scaled decode,
// the reference the program's display paths are measured against.
#pragma once

#include <stdio.h>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "platform/win32/windef.h"

/// Best wall time in milliseconds over the repeats, after one untimed warm-up run.
inline double BestOf(int repeats, const std::function<bool()>& work) {
  if (!work()) return -1;
  double best = 1e30;
  for (int i = 0; i < repeats; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (!work()) return -1;
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// libjpeg-turbo alone: the picture at 1/divisor in `space` (3- or 4-byte pixels) into one
// buffer; with `pick`, only the rows it picks of the scaled picture (first and count, given its
// width and height), the rest left undecoded, as a program showing part of a frame decodes it.
inline bool TurboDecode(const std::vector<BYTE>& jpeg, int divisor, J_COLOR_SPACE space, std::vector<BYTE>& pixels,
                        const std::function<std::pair<int, int>(int, int)>& pick = nullptr) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return false;
  cinfo.scale_num = 1;
  cinfo.scale_denom = unsigned(divisor);
  cinfo.out_color_space = space;
  jpeg_start_decompress(&cinfo);
  const auto [first, count] = pick ? pick(int(cinfo.output_width), int(cinfo.output_height))
                                   : std::pair<int, int>(0, int(cinfo.output_height));
  size_t stride = size_t(cinfo.output_width) * cinfo.output_components;
  pixels.resize(stride * count);
  if (first > 0) jpeg_skip_scanlines(&cinfo, JDIMENSION(first));
  for (int y = 0; y < count; ++y) {
    JSAMPROW row = &pixels[stride * y];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_abort_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// libjpeg-turbo alone: decode at 1/divisor into one RGB buffer, as a viewer would.
inline bool TurboScaledDecode(const std::vector<BYTE>& jpeg, int divisor, std::vector<BYTE>& rgb) {
  return TurboDecode(jpeg, divisor, JCS_RGB, rgb);
}
