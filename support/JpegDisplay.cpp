#include "support/JpegDisplay.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/polyimage/polyimage.h"
#include "support/JpegMemory.h"
#include "support/Toning.h"

namespace {

// Decoded pictures larger than this are refused before any pixel memory is taken.
const unsigned long long kMaxDecodedPixels = 120ull * 1000 * 1000;

struct Picture {
  int width = 0;
  int height = 0;
  BYTE* pixels = nullptr;  // 3 bytes a pixel, rows without padding
};

// Pixel buffers kept by each rendering thread from one picture to the next, so that a render
// does not fault in fresh pages for every picture; very large ones are let go afterwards.
struct ThreadBuffers {
  std::vector<BYTE> picture;
  std::vector<DWORD> screen;
};

ThreadBuffers& Buffers() {
  thread_local ThreadBuffers buffers;
  return buffers;
}

template <typename T>
T* Grown(std::vector<T>& buffer, size_t count) {
  if (buffer.size() < count) buffer.resize(count);
  return buffer.data();
}

void LetGoOfLargeBuffers() {
  const size_t kKeepBytes = 32u << 20;
  ThreadBuffers& buffers = Buffers();
  if (buffers.picture.capacity() > kKeepBytes) std::vector<BYTE>().swap(buffers.picture);
  if (buffers.screen.capacity() * sizeof(DWORD) > kKeepBytes) std::vector<DWORD>().swap(buffers.screen);
}

// Destroys the decompression object on every way out, thrown errors included.
struct DecompressGuard {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  DecompressGuard() {
    cinfo.err = InitJpegErrorManager(&err);
    jpeg_create_decompress(&cinfo);
  }
  ~DecompressGuard() { jpeg_destroy_decompress(&cinfo); }
};

// Toned pixels: the luminance summed in doubles term by term as it always was, then the
// toning table's colour for it, B,G,R out; vector code with gathers where AVX2 is there.
__attribute__((target_clones("avx2", "default"))) void ToneRow(BYTE* px, int width, const DWORD* tones) {
  for (int x = 0; x < width; ++x) {
    const double sum = 0.212671 * px[3 * x] + 0.71516 * px[3 * x + 1] + 0.072169 * px[3 * x + 2];
    int lum = int(sum);
    lum = lum > 255 ? 255 : lum;
    const DWORD tone = tones[lum];
    px[3 * x] = BYTE(tone), px[3 * x + 1] = BYTE(tone >> 8), px[3 * x + 2] = BYTE(tone >> 16);
  }
}

// The live-view crop shading and grey or toned look of the display, applied to one row of the
// fitted picture as it is made: B,G,R out, the histogram counted from the colours in. Rows come
// in B,G,R already (InputIsBgr) except for toning, which weighs R,G,B.
class RowMapper {
 public:
  RowMapper(int width, int height, CHistogram* histogram, int greyMode, bool shade, int cropLeft, int cropTop,
            int cropRight, int cropBottom)
      : m_width(width), m_histogram(histogram), m_greyMode(greyMode), m_shade(shade) {
    m_left = cropLeft * width / 320, m_right = (cropRight + 1) * width / 320 - 1;
    m_top = cropTop * height / 240, m_bottom = (cropBottom + 1) * height / 240 - 1;
    if (greyMode == 2)
      for (int v = 0; v < 256; ++v)
        m_tones[v] = DWORD(g_toningTable[v][2]) | DWORD(g_toningTable[v][1]) << 8 | DWORD(g_toningTable[v][0]) << 16;
  }
  bool InputIsBgr() const { return m_greyMode != 2; }

  /// Adds the counts to the histogram, once the whole picture is made.
  void CountInto() {
    if (!m_histogram) return;
    m_histogram->m_pixelCount += m_pixels;
    for (int v = 0; v < 256; ++v) {
      const int red = m_red[0][v] + m_red[1][v], green = m_green[0][v] + m_green[1][v];
      const int blue = m_blue[0][v] + m_blue[1][v], mean = m_mean[0][v] + m_mean[1][v];
      m_histogram->m_red[v] += red;
      m_histogram->m_green[v] += green;
      m_histogram->m_blue[v] += blue;
      m_histogram->m_intensity[v] += red + green + blue + mean;
    }
  }

  void Map(BYTE* px, int y) {
    if (m_histogram) {
      // The intensity counts of r, g and b are the colour counts: only their mean is counted apart.
      // Neighbouring pixels, often alike, count into separate tables so that the counts do
      // not wait on each other.
      const int red = InputIsBgr() ? 2 : 0, blue = 2 - red;
      const BYTE* p = px;
      int x = 0;
      for (; x + 1 < m_width; x += 2, p += 6) {
        const unsigned r0 = p[red], g0 = p[1], b0 = p[blue], r1 = p[3 + red], g1 = p[4], b1 = p[3 + blue];
        ++m_red[0][r0], ++m_green[0][g0], ++m_blue[0][b0], ++m_mean[0][(r0 + g0 + b0) / 3];
        ++m_red[1][r1], ++m_green[1][g1], ++m_blue[1][b1], ++m_mean[1][(r1 + g1 + b1) / 3];
      }
      if (x < m_width) {
        const unsigned r = p[red], g = p[1], b = p[blue];
        ++m_red[0][r], ++m_green[0][g], ++m_blue[0][b], ++m_mean[0][(r + g + b) / 3];
      }
      m_pixels += m_width;
    }
    const bool rowOutside = m_shade && (y < m_top || y > m_bottom);
    // The kept columns, left <= x <= right; every column is kept when nothing is shaded.
    const int left = !m_shade ? 0 : rowOutside ? m_width : std::clamp(m_left, 0, m_width);
    const int right = !m_shade ? m_width - 1 : rowOutside ? m_width - 1 : std::min(m_right, m_width - 1);
    if (m_greyMode == 2) {
      ToneRow(px, m_width, m_tones);
      return;
    }
    if (m_greyMode == 1) {
      for (int x = 0; x < m_width; ++x, px += 3) {
        const unsigned sum = px[0] + px[1] + px[2];
        const bool outside = x < left || x > right;
        px[0] = px[1] = px[2] = BYTE(outside ? sum / 6 : sum / 3);
      }
      return;
    }
    // Colour rows are in B,G,R already: only the shaded columns, outside from <= x < to, change.
    const int from = std::clamp(left, 0, m_width), to = std::clamp(right + 1, from, m_width);
    auto halve = [](BYTE* p, int count) {
      for (int i = 0; i < 3 * count; ++i) p[i] = BYTE(p[i] >> 1);
    };
    halve(px, from);
    halve(px + 3 * to, m_width - to);
  }

 private:
  int m_width;
  CHistogram* m_histogram;
  int m_greyMode;
  bool m_shade;
  int m_left, m_right, m_top, m_bottom;
  int m_pixels = 0;
  int m_red[2][256] = {}, m_green[2][256] = {}, m_blue[2][256] = {}, m_mean[2][256] = {};
  DWORD m_tones[256] = {};  // the toning table's B,G,R as one value a level
};

// The JPEG decoded at 1/divisor, only as far as its next rows are wanted: the middle 3:2 band
// of a taller picture when asked, grey pictures as three equal bytes. The last two rows stay.
class ScaledRows {
 public:
  ScaledRows(const BYTE* jpeg, DWORD size, int targetWidth, int targetHeight, bool crop3x2, bool bgr) {
    jpeg_memory_src(&m_d.cinfo, jpeg, size);
    jpeg_read_header(&m_d.cinfo, TRUE);
    int divisor =
        ChooseDctDivisor(int(m_d.cinfo.image_width), int(m_d.cinfo.image_height), targetWidth, targetHeight);
    m_d.cinfo.scale_num = 1;
    m_d.cinfo.scale_denom = unsigned(divisor);
    m_d.cinfo.out_color_space = m_d.cinfo.num_components == 1 ? JCS_GRAYSCALE : bgr ? JCS_EXT_BGR : JCS_RGB;
    jpeg_calc_output_dimensions(&m_d.cinfo);
    if (1ull * m_d.cinfo.output_width * m_d.cinfo.output_height > kMaxDecodedPixels) return;
    jpeg_start_decompress(&m_d.cinfo);
    width = int(m_d.cinfo.output_width);
    height = int(m_d.cinfo.output_height);
    if (width <= 0 || height <= 0) return;
    // Keeps the middle rows of a picture taller than 3:2.
    int keep = 2 * width / 3;
    if (crop3x2 && height > keep && keep > 0) {
      m_first = (height - keep) / 2;
      height = keep;
    }
    m_grey = m_d.cinfo.output_components == 1;
    if (m_grey) m_greyRow.resize(size_t(width));
    for (auto& row : m_rows) row.resize(size_t(width) * 3);
  }

  /// Decodes rows up to `row` of the picture into `into` (the last one) and returns it.
  void ReadInto(int row, BYTE* into) {
    while (m_read <= row) Next(m_read == row ? into : m_rows[m_read & 1].data());
  }
  /// Decodes rows up to `row` and gives it; the row before it stays readable too.
  const BYTE* Row(int row) {
    while (m_read <= row) Next(m_rows[m_read & 1].data());
    return m_rows[row & 1].data();
  }
  /// Decodes what is left and ends the decode, so that damage at the end is still reported.
  void Finish() {
    std::vector<BYTE>& scratch = m_rows[0];
    while (m_d.cinfo.output_scanline < m_d.cinfo.output_height) ReadScanline(scratch.data());
    jpeg_finish_decompress(&m_d.cinfo);
  }

  int width = 0, height = 0;

 private:
  void ReadScanline(BYTE* row) {
    JSAMPROW target = m_grey ? m_greyRow.data() : row;
    jpeg_read_scanlines(&m_d.cinfo, &target, 1);
    if (m_grey)
      for (int x = 0; x < width; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = m_greyRow[x];
  }
  void Next(BYTE* row) {
    while (int(m_d.cinfo.output_scanline) < m_first) ReadScanline(row);
    ReadScanline(row);
    ++m_read;
  }

  DecompressGuard m_d;
  int m_first = 0;  // rows above the 3:2 band
  int m_read = 0;   // rows of the picture decoded so far
  bool m_grey = false;
  std::vector<BYTE> m_greyRow;
  std::vector<BYTE> m_rows[2];
};

// Each byte of two rows weighted (256 - wy) : wy; at most 255 * 256, so 16 bits hold it.
__attribute__((target_clones("avx2", "default"))) void BlendRows(const BYTE* r0, const BYTE* r1, unsigned wy,
                                                                  uint16_t* out, size_t count) {
  const unsigned w0 = 256 - wy;
  for (size_t i = 0; i < count; ++i) out[i] = uint16_t(r0[i] * w0 + r1[i] * wy);
}

// The picture decoded, fitted into the target (bilinear: each output pixel samples the source
// at its centre times the ratio) and mapped row by row as each row is made.
Picture DecodeFitted(const BYTE* jpeg, DWORD size, int targetWidth, int targetHeight, bool crop3x2,
                     CHistogram* histogram, int greyMode, bool shade, int cropLeft, int cropTop, int cropRight,
                     int cropBottom) {
  const bool bgr = greyMode != 2;  // as RowMapper::InputIsBgr
  ScaledRows src(jpeg, size, targetWidth, targetHeight, crop3x2, bgr);
  Picture out;
  if (src.width <= 0 || src.height <= 0) return out;
  int width = targetWidth;
  int height = int(1ll * targetWidth * src.height / src.width);
  if (height > targetHeight) {
    height = targetHeight;
    width = int(1ll * targetHeight * src.width / src.height);
  }
  const bool resample = width < src.width && width > 0 && height > 0;
  if (!resample) width = src.width, height = src.height;
  out.width = width;
  out.height = height;
  out.pixels = Grown(Buffers().picture, size_t(width) * height * 3);
  RowMapper mapper(width, height, histogram, greyMode, shade, cropLeft, cropTop, cropRight, cropBottom);
  if (!resample) {
    for (int y = 0; y < height; ++y) {
      BYTE* o = &out.pixels[size_t(y) * width * 3];
      src.ReadInto(y, o);
      mapper.Map(o, y);
    }
    src.Finish();
    mapper.CountInto();
    return out;
  }
  double rx = double(src.width) / width, ry = double(src.height) / height;
  std::vector<int> x0(width), x1(width);
  std::vector<int> wx(width);  // weight of x1 in 1/256
  for (int x = 0; x < width; ++x) {
    double sx = (x + 0.5) * rx;
    int ix = int(sx);
    if (ix > src.width - 1) ix = src.width - 1;
    x0[x] = ix * 3;
    x1[x] = (ix + 1 < src.width ? ix + 1 : ix) * 3;
    wx[x] = int((sx - int(sx)) * 256);
  }
  // Rows first, then columns: (256 - wy) * (r0 * (256 - fx) + ...) regrouped, the same integers.
  std::vector<uint16_t> blended(size_t(src.width) * 3);
  const size_t srcBytes = blended.size();
  for (int y = 0; y < height; ++y) {
    double sy = (y + 0.5) * ry;
    int iy = int(sy);
    if (iy > src.height - 1) iy = src.height - 1;
    int iy1 = iy + 1 < src.height ? iy + 1 : iy;
    const unsigned wy = unsigned((sy - int(sy)) * 256);
    const BYTE* r1 = src.Row(iy1);
    const BYTE* r0 = src.Row(iy);
    BlendRows(r0, r1, wy, blended.data(), srcBytes);
    BYTE* o = &out.pixels[size_t(y) * width * 3];
    const uint16_t* v = blended.data();
    for (int x = 0; x < width; ++x) {
      const int a = x0[x], b = x1[x];
      const unsigned fx = unsigned(wx[x]);
      for (int c = 0; c < 3; ++c) o[3 * x + c] = BYTE((v[a + c] * (256 - fx) + v[b + c] * fx + 32768) >> 16);
    }
    mapper.Map(o, y);
  }
  src.Finish();
  mapper.CountInto();
  return out;
}

// A screen-compatible bitmap of the B,G,R picture, turned by a quarter turn clockwise (90),
// a half (180) or a quarter anticlockwise (270), drawn 1:1 from 32-bit rows.
CBitmap* ToScreenBitmap(const Picture& p, int angle) {
  if (p.width <= 0 || p.height <= 0) return nullptr;
  const bool swap = angle == 90 || angle == 270;
  const int width = swap ? p.height : p.width, height = swap ? p.width : p.height;
  DWORD* dib = Grown(Buffers().screen, size_t(width) * height);
  const BYTE* src = p.pixels;
  auto pixel = [src](size_t n) {
    return 0xFF000000u | DWORD(src[3 * n + 2]) << 16 | DWORD(src[3 * n + 1]) << 8 | src[3 * n];
  };
  if (angle == 90 || angle == 270) {
    // Output row r, column c is source column r (90: from the bottom row up) or the mirror.
    for (int r = 0; r < height; ++r) {
      DWORD* out = &dib[size_t(r) * width];
      for (int c = 0; c < width; ++c) {
        int sx = angle == 90 ? r : p.width - 1 - r;
        int sy = angle == 90 ? p.height - 1 - c : c;
        out[c] = pixel(size_t(sy) * p.width + sx);
      }
    }
  } else if (angle == 180) {
    const size_t count = size_t(width) * height;
    for (size_t n = 0; n < count; ++n) dib[n] = pixel(count - 1 - n);
  } else {
    const size_t count = size_t(width) * height;
    for (size_t n = 0; n < count; ++n) dib[n] = pixel(n);
  }
  // The screen-compatible kind of bitmap, made straight from the rows.
  HBITMAP bitmap = CreateBitmap(width, height, 1, 32, dib);
  if (!bitmap) return nullptr;
  CBitmap* result = new (std::nothrow) CBitmap;
  if (!result) {
    DeleteObject(bitmap);
    return nullptr;
  }
  result->Attach(bitmap);
  return result;
}

// Camera previews: the imaging library decodes, turns, counts and fits them.
CBitmap* RenderSmallJpeg(const BYTE* jpeg, DWORD size, CHistogram* histogram, int angle, int boxWidth, int boxHeight,
                         int greyMode, bool& loaded) {
  loaded = false;
  int session = cNewSession();
  if (!session) return nullptr;
  CBitmap* result = nullptr;
  // The angle below already says how to turn it: the library must not turn it by its tag too.
  cSetAutoRotate(session, 0);
  if (cLoadData(session, jpeg, size, 0, 0, 0)) {
    loaded = true;
    if (greyMode != 0) cOpGrayScale(session);
    if (angle != 0) cOpRotateFine(session, angle);
    if (histogram) HistogramFromImage(session, histogram);
    DWORD width = 0, height = 0;
    cGetImageInfo(session, &width, &height, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (int(width) > boxWidth || int(height) > boxHeight) {
      cOpResizeEx(session, boxWidth, boxHeight, PIP_RESAMPLE_HIGH, 1);
      cGetImageInfo(session, &width, &height, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = dc && width && height ? CreateCompatibleBitmap(dc, int(width), int(height)) : nullptr;
    if (bitmap) {
      HGDIOBJ old = SelectObject(dc, bitmap);
      cDrawImage(session, dc, 0, 0, int(width) - 1, int(height) - 1, 0, 0, 0, PIP_RESAMPLE_FAST);
      SelectObject(dc, old);
      result = new (std::nothrow) CBitmap;
      if (result) result->Attach(bitmap);
      else DeleteObject(bitmap);
    }
    if (dc) DeleteDC(dc);
  }
  cDestroySession(session);
  return result;
}

}  // namespace

int ChooseDctDivisor(int width, int height, int targetWidth, int targetHeight) {
  int divisor = 1;
  if (targetWidth <= 0 || width < 2 * targetWidth) return divisor;
  int w = width, h = height;
  do {
    // A step that may not double ends the search instead of going round for ever.
    if (h < targetHeight || divisor >= 8 || w % 2 != 0 || h % 2 != 0) break;
    divisor *= 2;
    w = width / divisor;
    h = height / divisor;
  } while (w >= 2 * targetWidth);
  return divisor;
}

CBitmap* RenderJpegForDisplay(const BYTE* jpeg, DWORD size, CHistogram* histogram, int angle, int boxWidth,
                              int boxHeight, int sharpening, int greyMode, BOOL crop3x2, int cropLeft, int cropTop,
                              int cropRight, int cropBottom, const DisplayColourProfiles* profiles) {
  if (histogram) histogram->Reset();
  if (!jpeg || size == 0 || boxWidth <= 0 || boxHeight <= 0) return nullptr;
  if (size < kSmallJpegSize) {
    bool loaded = false;
    CBitmap* bitmap = RenderSmallJpeg(jpeg, size, histogram, angle, boxWidth, boxHeight, greyMode, loaded);
    if (loaded) return bitmap;
  }
  bool turned = angle == 90 || angle == 270;
  int targetWidth = turned ? boxHeight : boxWidth;
  int targetHeight = turned ? boxWidth : boxHeight;

  bool shade = cropLeft >= 0 && cropTop >= 0 && cropRight >= 0 && cropBottom >= 0;
  Picture p = DecodeFitted(jpeg, size, targetWidth, targetHeight, crop3x2 != FALSE, histogram, greyMode, shade,
                           cropLeft, cropTop, cropRight, cropBottom);
  if (p.width <= 0 || p.height <= 0) return nullptr;
  if (sharpening >= 1 && sharpening <= 100) SharpenRgb24(p.pixels, p.width, p.height, sharpening);
  if (greyMode == 0)
    ApplyDisplayColourManagement(p.pixels, size_t(p.width) * p.height,
                                 profiles ? *profiles : CurrentDisplayColourProfiles());
  CBitmap* bitmap = ToScreenBitmap(p, angle);
  LetGoOfLargeBuffers();
  return bitmap;
}
