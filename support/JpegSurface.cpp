/*
 * Decodes JPEGs with libjpeg into 32-bit blue, green, red and fourth-byte pixels, either straight
 * into a drawing surface's rows or a strip at a time for a JpegStripSink. Both functions read the
 * JPEG from memory, stop with jpeg_abort_decompress once the rows they need are out, and destroy
 * the decompressor whether or not they succeeded.
 */
#include "support/JpegSurface.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/win32/files.h"
#include "support/JpegMemory.h"

namespace {

// Opaque black: three zero colour bytes and 0xFF in the fourth, four bytes a pixel.
void FillBlack(BYTE* row, int pixels) {
  for (int x = 0; x < pixels; ++x, row += 4) {
    row[0] = row[1] = row[2] = 0;
    row[3] = 0xFF;
  }
}

}  // namespace

bool DecodeJpegFileToSurface(const char* path, BYTE* bits, size_t stride, int surfaceWidth, int surfaceHeight,
                             int& width, int& height) {
  width = height = 0;
  // A row must hold surfaceWidth pixels of four bytes: a width of 1920 needs a stride of at least
  // 7680.
  if (!path || !bits || surfaceWidth <= 0 || surfaceHeight <= 0 || stride < size_t(surfaceWidth) * 4) return false;
  std::vector<BYTE> file;
  // Checks the JPEG start-of-image marker (FF D8) before libjpeg sees the data.
  if (!ReadWholeFile(path, file) || file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) return false;
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr error{};
  cinfo.err = InitJpegErrorManager(&error);
  bool done = false;
  try {
    jpeg_create_decompress(&cinfo);
    jpeg_memory_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    // libjpeg-turbo cannot turn CMYK or YCCK into BGRX, so such files are refused.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) throw CString("CMYK");
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
    const int shownWidth = std::min(w, surfaceWidth), shownHeight = std::min(h, surfaceHeight);
    // A picture wider than the surface is decoded a row at a time and cut.
    std::vector<BYTE> wide(w > surfaceWidth ? static_cast<size_t>(w) * 4 : 0);
    // output_scanline counts the rows read so far, so it is also the surface row the next one goes
    // to.
    while (static_cast<int>(cinfo.output_scanline) < shownHeight) {
      BYTE* row = bits + stride * cinfo.output_scanline;
      // A picture no wider than the surface decodes straight into the surface row. A wider one
      // goes to the scratch row, and only its first surfaceWidth pixels are copied.
      JSAMPROW target = wide.empty() ? row : wide.data();
      if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) throw CString("short");
      if (!wide.empty()) std::memcpy(row, wide.data(), static_cast<size_t>(surfaceWidth) * 4);
      // A picture 800 wide on a surface 1024 wide leaves pixels 800 to 1023 of each row to be made
      // black.
      if (shownWidth < surfaceWidth) FillBlack(row + static_cast<size_t>(shownWidth) * 4, surfaceWidth - shownWidth);
    }
    for (int y = shownHeight; y < surfaceHeight; ++y) FillBlack(bits + stride * y, surfaceWidth);
    // Rows below the surface are not needed: the decode stops here.
    jpeg_abort_decompress(&cinfo);
    // The picture's full size, not the part shown, and set only on success.
    width = w;
    height = h;
    done = true;
  } catch (const CString&) {
  } catch (const std::bad_alloc&) {
  }
  jpeg_destroy_decompress(&cinfo);
  return done;
}

bool DecodeJpegStrips(const BYTE* jpeg, size_t size, int maxSide, JpegStripSink& sink) {
  if (!jpeg || size == 0) return false;
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr error{};
  cinfo.err = InitJpegErrorManager(&error);
  bool done = false;
  try {
    jpeg_create_decompress(&cinfo);
    jpeg_memory_src(&cinfo, jpeg, size);
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.num_components != 1 && cinfo.num_components != 3) throw CString("colours");
    const int denominator = sink.ScaleDenominator(int(cinfo.image_width), int(cinfo.image_height));
    if (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8) throw CString("scale");
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned>(denominator);
    // Straight into the screen's 32-bit order: libjpeg-turbo converts at the same cost.
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_calc_output_dimensions(&cinfo);
    const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
    // The limit applies after scaling: 4000 pixels wide at denominator 4 gives 1000.
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) throw CString("size");
    int first = 0, count = h;
    // The picked rows must lie inside the picture, so first + count may not exceed h.
    if (!sink.Start(w, h, first, count) || first < 0 || count <= 0 || first > h - count) throw CString("rows");
    jpeg_start_decompress(&cinfo);
    // Rows above the pick are skipped (libjpeg still decodes what the rows below need).
    if (first > 0 && jpeg_skip_scanlines(&cinfo, static_cast<JDIMENSION>(first)) != static_cast<JDIMENSION>(first))
      throw CString("skip");
    // A strip of rows that stays in the cache while the sink works on it.
    const int kMaxStripRows = 16;
    // About 128 KiB a strip. A width of 1000 gives 131072 / 4000 = 32 rows, clamped to 16, and a
    // width of 4000 gives 8.
    const int stripRows = std::clamp(static_cast<int>((128 * 1024) / (static_cast<size_t>(w) * 4)), 1, kMaxStripRows);
    // Kept per thread across calls, so a thread's later decodes reuse its buffer.
    thread_local std::vector<DWORD> strip;
    strip.resize(static_cast<size_t>(w) * stripRows);
    JSAMPROW rows[kMaxStripRows];
    for (int y = 0; y < count;) {
      const int want = std::min(stripRows, count - y);
      // A destination from the sink must hold `want` rows of w pixels each.
      DWORD* target = sink.Destination(first + y, want);
      if (!target) target = strip.data();
      // jpeg_read_scanlines may return fewer rows than asked for, so the row pointers are rebuilt
      // from `got` on. A return of zero means the data ran out.
      for (int got = 0; got < want;) {
        for (int i = got; i < want; ++i) rows[i - got] = reinterpret_cast<JSAMPROW>(target + static_cast<size_t>(i) * w);
        const JDIMENSION read = jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(want - got));
        if (read == 0) throw CString("short");
        got += static_cast<int>(read);
      }
      sink.Rows(target, first + y, want);
      y += want;
    }
    // Rows below the pick are not needed: the decode stops here.
    jpeg_abort_decompress(&cinfo);
    done = true;
  } catch (const CString&) {
  } catch (const std::bad_alloc&) {
  }
  jpeg_destroy_decompress(&cinfo);
  return done;
}
