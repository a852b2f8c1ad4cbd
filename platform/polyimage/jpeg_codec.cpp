// JPEG through libjpeg-turbo's IJG API: decode straight into B,G,R rows (optionally reduced
// by DCT scaling) and encode with an Exif APP1 block.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/polyimage/polyimage_pvt.h"

namespace pip {
namespace {

// libjpeg hands callbacks a pointer to pub, and because pub is the first member that pointer can
// be cast back to the whole struct. jump holds the frame that a fatal error returns to, and
// corrupt records warnings that mark the data as damaged.
struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  bool corrupt;
};

// libjpeg calls error_exit on a fatal error and does not expect it to return. The longjmp lands in
// the setjmp of RunDecoder or EncodeJpeg, which destroy the codec and return false.
void OnError(j_common_ptr info) {
  ErrorManager* err = reinterpret_cast<ErrorManager*>(info->err);
  longjmp(err->jump, 1);
}

// A premature end or undecodable entropy data means the file is damaged: refuse it rather
// than hand out an image with a grey tail.
void OnMessage(j_common_ptr info, int level) {
  ErrorManager* err = reinterpret_cast<ErrorManager*>(info->err);
  // A negative level is a warning. Trace messages at level 0 and above are dropped, and nothing is
  // printed for any message.
  if (level < 0) {
    int code = err->pub.msg_code;
    // Only these three warnings set corrupt. Every other warning lets the decode go on.
    if (code == JWRN_JPEG_EOF || code == JWRN_HUFF_BAD_CODE || code == JWRN_NOT_SEQUENTIAL) err->corrupt = true;
  }
}

// This must run before jpeg_create_decompress or jpeg_create_compress, which need info->err set.
// It replaces the standard error_exit, which would end the process, with the longjmp in OnError.
void InstallErrors(j_common_ptr info, ErrorManager& err) {
  info->err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  err.corrupt = false;
}

// Keeps the decompress state and its error manager together so both live in RunDecoder's frame.
struct Decoder {
  jpeg_decompress_struct info;
  ErrorManager err;
};

// Runs `body` on a decoder of the bytes: false when it is, or libjpeg stops on an error. The
// body runs inside the setjmp frame, so no object with a destructor may live in it.
template <class Body>
bool RunDecoder(const uint8_t* data, size_t size, Body&& body) {
  // Inputs under 4 bytes are refused. The upper bound keeps the size inside the unsigned long that
  // jpeg_mem_src takes, which is 32 bits on some platforms.
  if (!data || size < 4 || size > 0xFFFFFFFFu) return false;
  Decoder d;
  d.info.err = nullptr;
  InstallErrors(reinterpret_cast<j_common_ptr>(&d.info), d.err);
  // setjmp returns nonzero only when OnError jumps back. Destroying the decompressor then frees
  // whatever libjpeg had allocated.
  if (setjmp(d.err.jump)) {
    jpeg_destroy_decompress(&d.info);
    return false;
  }
  jpeg_create_decompress(&d.info);
  jpeg_mem_src(&d.info, data, static_cast<unsigned long>(size));
  bool ok = body(d);
  jpeg_destroy_decompress(&d.info);
  return ok;
}

// Converts Adobe CMYK (stored inverted) to B,G,R.
void CmykRowToBgr(const uint8_t* cmyk, uint8_t* bgr, int width, bool inverted) {
  // Blue comes from y, green from m and red from c, each multiplied by k. With the Adobe marker
  // the values already mean 255 = no ink, so they are used as they are. For example, y=128 and
  // k=255 give blue (32640+127)/255 = 128.
  for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    bgr[0] = uint8_t((y * k + 127) / 255);
    bgr[1] = uint8_t((m * k + 127) / 255);
    bgr[2] = uint8_t((c * k + 127) / 255);
  }
}

// Runs inside the setjmp frame: no objects with destructors live here.
bool DecodeBody(Decoder& d, Image& out, int boxWidth, int boxHeight, bool accurate) {
  jpeg_decompress_struct& info = d.info;
  jpeg_read_header(&info, TRUE);
  // YCCK is also requested as CMYK output, so both take the CmykRowToBgr path.
  bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  int channels = 3;
  if (info.jpeg_color_space == JCS_GRAYSCALE) {
    info.out_color_space = JCS_GRAYSCALE;
    channels = 1;
  } else if (cmyk) {
    info.out_color_space = JCS_CMYK;
  } else {
    info.out_color_space = JCS_EXT_BGR;
  }
  // Tries 1/8, 2/8, 4/8 and 8/8 in turn. For a 4000x3000 picture and an 800x600 box, 1/8 gives
  // 500x375, which is too small, and 2/8 gives 1000x750, where the loop stops. If no scale covers
  // the box, the break at num == 8 keeps the full size.
  if (boxWidth > 0 || boxHeight > 0) {
    // The smallest DCT scale whose output still covers the box; only 1/8, 1/4, 1/2 and 1/1
    // have fast paths in the codec (7/8 of a 3 MP photo costs three full decodes).
    for (unsigned num = 1; num <= 8; num *= 2) {
      info.scale_num = num;
      info.scale_denom = 8;
      jpeg_calc_output_dimensions(&info);
      if (int(info.output_width) >= boxWidth && int(info.output_height) >= boxHeight) break;
      if (num == 8) break;
    }
    // The DCT method is set only when a box is given; otherwise libjpeg's default stays.
    info.dct_method = accurate ? JDCT_ISLOW : JDCT_IFAST;
  }
  jpeg_start_decompress(&info);
  int width = int(info.output_width), height = int(info.output_height);
  bool allocated = false;
  // The bad_alloc is caught here because an exception leaving the body would skip RunDecoder's
  // jpeg_destroy_decompress.
  try {
    allocated = Allocate(out, width, height, channels);
  } catch (const std::bad_alloc&) {
  }
  if (!allocated) return false;
  // density_unit 0 carries only an aspect ratio and is ignored. For example, 118 dots per
  // centimetre becomes int(118*2.54+0.5) = 300 dpi.
  if (info.saw_JFIF_marker && info.X_density > 0 && info.Y_density > 0 && info.density_unit != 0) {
    double perInch = info.density_unit == 2 ? 2.54 : 1.0;  // 2: dots per centimetre
    out.xDpi = int(info.X_density * perInch + 0.5);
    out.yDpi = int(info.Y_density * perInch + 0.5);
  }
  uint8_t* cmykRow = nullptr;
  if (cmyk) {
    // CMYK scanlines have 4 bytes per pixel while out has 3. Each line is therefore read into this
    // buffer and converted into out.
    cmykRow = static_cast<uint8_t*>(std::malloc(size_t(width) * 4));
    if (!cmykRow) return false;
  }
  // Up to 16 row pointers go to each read, and outside CMYK they point straight into out.
  JSAMPROW rows[16];
  while (info.output_scanline < info.output_height && !d.err.corrupt) {
    if (cmyk) {
      rows[0] = cmykRow;
      // The row index is taken before the read, because jpeg_read_scanlines advances
      // output_scanline.
      JDIMENSION y = info.output_scanline;
      if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
      CmykRowToBgr(cmykRow, out.Row(int(y)), width, info.saw_Adobe_marker);
      continue;
    }
    int batch = 0;
    for (; batch < 16 && info.output_scanline + batch < info.output_height; ++batch)
      rows[batch] = out.Row(int(info.output_scanline) + batch);
    if (jpeg_read_scanlines(&info, rows, JDIMENSION(batch)) == 0) break;
  }
  std::free(cmykRow);
  // A short read or a corrupt warning fails the decode. jpeg_finish_decompress runs only on a
  // complete image and can itself raise a warning, hence the second check.
  if (d.err.corrupt || info.output_scanline < info.output_height) return false;
  jpeg_finish_decompress(&info);
  return !d.err.corrupt;
}

}  // namespace

// On failure out is reset to an empty Image, so a partly filled image is never returned.
bool DecodeJpeg(const uint8_t* data, size_t size, Image& out, int boxWidth, int boxHeight, bool accurate) {
  bool ok = RunDecoder(data, size, [&](Decoder& d) { return DecodeBody(d, out, boxWidth, boxHeight, accurate); });
  if (!ok) out = Image();
  else out.format = PIP_FORMAT_JPEG;
  return ok;
}

namespace {

// Runs inside the setjmp frame: no objects with destructors live here.
bool DecodePartBody(Decoder& d, int scaleNum, int left, int top, int width, int height, Image& out, int& decodedLeft) {
  jpeg_decompress_struct& info = d.info;
  jpeg_read_header(&info, TRUE);
  // Only YCbCr or RGB sources take this path, since the output is always B,G,R.
  if (info.jpeg_color_space == JCS_GRAYSCALE || info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
    return false;  // the caller decodes such files whole
  info.out_color_space = JCS_EXT_BGR;
  // scaleNum is in eighths, as JpegScaleCovering returns it.
  info.scale_num = unsigned(scaleNum);
  info.scale_denom = 8;
  info.dct_method = JDCT_IFAST;
  jpeg_start_decompress(&info);
  const int fullWidth = int(info.output_width), fullHeight = int(info.output_height);
  // The bounds are checked against the scaled output size, not the file's size.
  if (left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > fullWidth || top + height > fullHeight)
    return false;
  // The columns start at an iMCU boundary, at or before the ones asked for.
  JDIMENSION xoffset = JDIMENSION(left), cropWidth = JDIMENSION(width);
  // jpeg_crop_scanline moves xoffset down to an iMCU boundary and widens the width by the same
  // amount. With 16-pixel iMCUs, left 37 and width 50 become 32 and 55. It then sets output_width
  // to that width.
  if (left > 0 || width < fullWidth) jpeg_crop_scanline(&info, &xoffset, &cropWidth);
  decodedLeft = int(xoffset);
  const int rowWidth = int(info.output_width);  // the cropped width
  // Refuses the part unless the aligned columns still contain every column asked for.
  if (decodedLeft > left || decodedLeft + rowWidth < left + width) return false;
  bool allocated = false;
  try {
    allocated = Allocate(out, rowWidth, height, 3);
  } catch (const std::bad_alloc&) {
  }
  if (!allocated) return false;
  // The rows above the part are skipped, not decoded into out. A short skip fails.
  if (top > 0 && jpeg_skip_scanlines(&info, JDIMENSION(top)) != JDIMENSION(top)) return false;
  JSAMPROW rows[16];
  int done = 0;
  while (done < height && !d.err.corrupt) {
    int batch = std::min(16, height - done);
    for (int i = 0; i < batch; ++i) rows[i] = out.Row(done + i);
    JDIMENSION got = jpeg_read_scanlines(&info, rows, JDIMENSION(batch));
    if (got == 0) break;
    done += int(got);
  }
  // The rows below are never wanted: the decoder stops here.
  jpeg_abort_decompress(&info);
  return done == height && !d.err.corrupt;
}

}  // namespace

bool DecodeJpegPart(const uint8_t* data, size_t size, int scaleNum, int left, int top, int width, int height,
                    Image& out, int& decodedLeft) {
  bool ok = RunDecoder(data, size, [&](Decoder& d) {
    return DecodePartBody(d, scaleNum, left, top, width, height, out, decodedLeft);
  });
  if (!ok) out = Image();
  else out.format = PIP_FORMAT_JPEG;
  return ok;
}

// Returns the numerator (1, 2, 4 or 8, over 8) that DecodeBody would pick, or 0 when the header
// cannot be read. width and height receive the output size at that scale. A box of 0x0 yields 1.
int JpegScaleCovering(const uint8_t* data, size_t size, int boxWidth, int boxHeight, int& width, int& height) {
  unsigned num = 1;
  bool ok = RunDecoder(data, size, [&](Decoder& d) {
    jpeg_read_header(&d.info, TRUE);
    for (;; num *= 2) {  // as DecodeBody chooses
      d.info.scale_num = num;
      d.info.scale_denom = 8;
      jpeg_calc_output_dimensions(&d.info);
      if ((int(d.info.output_width) >= boxWidth && int(d.info.output_height) >= boxHeight) || num == 8) break;
    }
    width = int(d.info.output_width);
    height = int(d.info.output_height);
    return width > 0 && height > 0;
  });
  return ok ? int(num) : 0;
}

// Reads only the header. Every colour space but greyscale reports 3 channels, CMYK included,
// matching what DecodeJpeg produces.
bool JpegHeader(const uint8_t* data, size_t size, int& width, int& height, int& channels) {
  return RunDecoder(data, size, [&](Decoder& d) {
    jpeg_read_header(&d.info, TRUE);
    width = int(d.info.image_width);
    height = int(d.info.image_height);
    channels = d.info.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3;
    return width > 0 && height > 0;
  });
}

namespace {

// jpeg_mem_dest fills buffer and size with a malloc'd block that the caller must free.
struct Encoder {
  jpeg_compress_struct info;
  ErrorManager err;
  unsigned char* buffer;
  unsigned long size;
};

void EncodeBody(Encoder& e, const Image& image, int quality, const std::vector<uint8_t>& app1) {
  jpeg_compress_struct& info = e.info;
  info.image_width = JDIMENSION(image.width);
  info.image_height = JDIMENSION(image.height);
  info.input_components = image.channels;
  // Only 1 or 3 channel images map to a libjpeg input space here.
  info.in_color_space = image.channels == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  // TRUE keeps the quantisation tables within baseline limits.
  jpeg_set_quality(&info, quality, TRUE);
  if (image.xDpi > 0 && image.yDpi > 0) {
    // Unit 1 stores the resolution as dots per inch.
    info.density_unit = 1;
    info.X_density = UINT16(image.xDpi);
    info.Y_density = UINT16(image.yDpi);
  }
  jpeg_start_compress(&info, TRUE);
  // A marker's length field is 16 bits and counts its own 2 bytes, so the payload can be at most
  // 65533 bytes. Larger or empty blocks are left out without an error.
  if (!app1.empty() && app1.size() <= 65533) jpeg_write_marker(&info, JPEG_APP0 + 1, app1.data(), unsigned(app1.size()));
  JSAMPROW rows[16];
  while (info.next_scanline < info.image_height) {
    int batch = 0;
    for (; batch < 16 && info.next_scanline + batch < info.image_height; ++batch)
      rows[batch] = const_cast<uint8_t*>(image.Row(int(info.next_scanline) + batch));
    jpeg_write_scanlines(&info, rows, JDIMENSION(batch));
  }
  jpeg_finish_compress(&info);
}

}  // namespace

bool EncodeJpeg(const Image& image, int quality, const std::vector<uint8_t>& app1, std::vector<uint8_t>& out) {
  if (image.Empty()) return false;
  Encoder e;
  e.buffer = nullptr;
  e.size = 0;
  InstallErrors(reinterpret_cast<j_common_ptr>(&e.info), e.err);
  // After a fatal error the output buffer may already be allocated, so it is freed along with the
  // compressor.
  if (setjmp(e.err.jump)) {
    jpeg_destroy_compress(&e.info);
    std::free(e.buffer);
    return false;
  }
  jpeg_create_compress(&e.info);
  jpeg_mem_dest(&e.info, &e.buffer, &e.size);
  EncodeBody(e, image, quality, app1);
  // The compressor is destroyed before the copy; the buffer from jpeg_mem_dest stays with the
  // caller.
  jpeg_destroy_compress(&e.info);
  bool ok = false;
  try {
    // If the copy throws bad_alloc, ok stays false. The libjpeg buffer is freed on both paths.
    out.assign(e.buffer, e.buffer + e.size);
    ok = true;
  } catch (const std::bad_alloc&) {
  }
  std::free(e.buffer);
  return ok;
}

}  // namespace pip
