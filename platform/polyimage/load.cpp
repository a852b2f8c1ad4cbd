// Loading images from files, memory and raw pixel rows; thumbnails; file facts.
#include "platform/polyimage/polyimage_pvt.h"

namespace pip {

// Each test checks n first, so no signature reads past the end. The TIFF tests cover the
// little-endian (II) and big-endian (MM) byte orders.
FileKind Sniff(const uint8_t* d, size_t n) {
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return FileKind::Jpeg;
  if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return FileKind::Png;
  if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return FileKind::Gif;
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return FileKind::Bmp;
  if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0)) return FileKind::Tiff;
  return FileKind::Unknown;
}

namespace {

// The box and the accurate flag reach only the JPEG decoder; other kinds always decode whole. A
// JPEG also gets its Exif orientation recorded in out.orientation, which is not applied here.
bool Decode(const uint8_t* data, size_t size, Image& out, int boxWidth = 0, int boxHeight = 0,
            bool accurate = false) {
  switch (Sniff(data, size)) {
    case FileKind::Jpeg:
      if (!DecodeJpeg(data, size, out, boxWidth, boxHeight, accurate)) return false;
      out.orientation = JpegExifOrientation(data, size);
      return true;
    case FileKind::Png: return DecodePng(data, size, out);
    case FileKind::Gif: return DecodeGif(data, size, out);
    case FileKind::Bmp: return DecodeBmp(data, size, out);
    case FileKind::Tiff: return DecodeTiff(data, size, out);
    case FileKind::Unknown: break;
  }
  return false;
}

// Replaces the session's image; a failed load leaves it empty. A box (sides of the upright
// picture) lets a JPEG decode at a reduced DCT scale that still covers it.
int Load(Session* s, const uint8_t* data, size_t size, const char* function, int boxWidth = 0, int boxHeight = 0,
         bool accurate = false) {
  // The image is cleared first, so every failure path leaves the session empty.
  s->image = Image();
  Image image;
  // Orientations 5 to 8 turn the picture a quarter. An 800x600 box for the upright picture
  // therefore becomes 600x800 for the stored rows.
  if ((boxWidth > 0 || boxHeight > 0) && s->autoRotate && Sniff(data, size) == FileKind::Jpeg &&
      JpegExifOrientation(data, size) >= 5)
    std::swap(boxWidth, boxHeight);  // the file's rows become the picture's columns
  if (!Decode(data, size, image, boxWidth, boxHeight, accurate)) {
    Fail(function, "not a readable image");
    return 0;
  }
  // A failed turn returns 0 with the session already empty, and no Fail message is given.
  if (s->autoRotate && image.orientation > 1 && !ApplyOrientation(image, image.orientation)) return 0;
  s->image = std::move(image);
  return 1;
}

// Offset of the first JPEG start of image (FF D8 FF) in a file that is not itself an image.
bool FindEmbeddedJpeg(const std::vector<uint8_t>& file, size_t& at) {
  // memchr jumps to the next 0xFF. On a miss, i is left at that byte and the loop's ++i moves past
  // it. In FF 00 FF D8 FF, the hit at 0 fails, and the hit at 2 matches with at = 2.
  for (size_t i = 0; i + 3 <= file.size(); ++i) {
    const uint8_t* hit = static_cast<const uint8_t*>(std::memchr(file.data() + i, 0xFF, file.size() - i));
    if (!hit) return false;
    i = size_t(hit - file.data());
    if (i + 3 <= file.size() && hit[1] == 0xD8 && hit[2] == 0xFF) {
      at = i;
      return true;
    }
  }
  return false;
}

}  // namespace
}  // namespace pip

using namespace pip;

// The three unnamed arguments are ignored.
int cLoadImage(int session, LPCSTR path, int, int, int) {
  return Guard("cLoadImage", [&] {
    Session* s = Find(session);
    if (!s) return 0;
    Bytes file;
    if (!ReadFile(path, file)) {
      s->image = Image();
      Fail("cLoadImage", "cannot read the file");
      return 0;
    }
    return Load(s, file.data(), file.size(), "cLoadImage");
  });
}

// A quality above PIP_RESAMPLE_FAST selects the accurate DCT. Negative minima become 0, which puts
// no limit on that side.
int cLoadImageCovering(int session, LPCSTR path, int minWidth, int minHeight, int quality) {
  return Guard("cLoadImageCovering", [&] {
    Session* s = Find(session);
    if (!s) return 0;
    Bytes file;
    if (!ReadFile(path, file)) {
      s->image = Image();
      Fail("cLoadImageCovering", "cannot read the file");
      return 0;
    }
    return Load(s, file.data(), file.size(), "cLoadImageCovering", std::max(0, minWidth), std::max(0, minHeight),
                quality > PIP_RESAMPLE_FAST);
  });
}

int cLoadData(int session, const void* bytes, DWORD length, int, int, int) {
  return Guard("cLoadData", [&] {
    Session* s = Find(session);
    if (!s || !bytes) return 0;
    return Load(s, static_cast<const uint8_t*>(bytes), length, "cLoadData");
  });
}

// The length is compared in 64 bits because width*height*3 can pass 32 bits: 40000x40000 needs
// 4.8e9. The resolution of the previous image is kept.
int cLoadImage8(int session, const BYTE* pixels, DWORD length, int width, int height, int, int, int) {
  return Guard("cLoadImage8", [&] {
    Session* s = Find(session);
    Image image;
    if (!s || !pixels || !ValidSize(width, height) || length < uint64_t(width) * height * 3) return 0;
    if (!Allocate(image, width, height, 3)) return 0;
    std::memcpy(image.pixels.data(), pixels, image.pixels.size());
    image.xDpi = s->image.xDpi;
    image.yDpi = s->image.yDpi;
    s->image = std::move(image);
    return 1;
  });
}

// Passing 0x0 reuses the current image's size. Alpha is carried over only when the size is
// unchanged. Pixels are stored as B,G,R.
int cLoadImageChannels8(int session, const BYTE* red, const BYTE* green, const BYTE* blue, int width, int height) {
  return Guard("cLoadImageChannels8", [&] {
    Session* s = Find(session);
    if (!s || !red || !green || !blue) return 0;
    if (width == 0 && height == 0) width = s->image.width, height = s->image.height;
    Image image;
    if (!Allocate(image, width, height, 3)) return 0;
    size_t count = size_t(width) * height;
    uint8_t* d = image.pixels.data();
    for (size_t i = 0; i < count; ++i, d += 3) d[0] = blue[i], d[1] = green[i], d[2] = red[i];
    if (width == s->image.width && height == s->image.height) image.alpha = std::move(s->image.alpha);
    image.xDpi = s->image.xDpi;
    image.yDpi = s->image.yDpi;
    s->image = std::move(image);
    return 1;
  });
}

int cLoadThumbnail(int session, LPCSTR path, int maxWidth, int maxHeight) {
  return Guard("cLoadThumbnail", [&] {
    Session* s = Find(session);
    if (!s || maxWidth <= 0 || maxHeight <= 0) return 0;
    s->image = Image();
    std::vector<uint8_t> file;
    if (!ReadFile(path, file)) return 0;
    size_t at = 0;
    // A file of no known kind is searched for an embedded JPEG, and decoding starts at its offset.
    if (Sniff(file.data(), file.size()) == FileKind::Unknown && !FindEmbeddedJpeg(file, at)) return 0;
    const uint8_t* data = file.data() + at;
    size_t size = file.size() - at;
    // DCT scaling only for upright files: the box applies to the turned picture.
    int orientation = Sniff(data, size) == FileKind::Jpeg ? JpegExifOrientation(data, size) : 0;
    // For a turned file the box is swapped, as in Load.
    bool turned = s->autoRotate && orientation >= 5;
    Image image;
    if (!Decode(data, size, image, turned ? maxHeight : maxWidth, turned ? maxWidth : maxHeight)) return 0;
    if (s->autoRotate && image.orientation > 1 && !ApplyOrientation(image, image.orientation)) return 0;
    if (image.width > maxWidth || image.height > maxHeight) {
      // Fits inside the box, keeping the aspect ratio. For 1000x600 into 200x200, the scale is
      // min(0.2, 0.333) = 0.2, giving 200x120.
      double scale = std::min(double(maxWidth) / image.width, double(maxHeight) / image.height);
      int w = std::max(1, int(image.width * scale + 0.5)), h = std::max(1, int(image.height * scale + 0.5));
      // min keeps rounding from stepping one pixel past the box.
      if (!ResizeImage(image, std::min(w, maxWidth), std::min(h, maxHeight), PIP_RESAMPLE_FAST)) return 0;
    }
    if (!ToColour(image)) return 0;
    s->image = std::move(image);
    return 1;
  });
}

// The part is given in coordinates of the picture resized to scaledWidth x scaledHeight.
int cLoadScaledPart(int session, LPCSTR path, int scaledWidth, int scaledHeight, int left, int top, int width,
                    int height) {
  return Guard("cLoadScaledPart", [&] {
    Session* s = Find(session);
    if (!s) return 0;
    s->image = Image();
    // The sums are taken in 64 bits so that a large left plus width cannot wrap.
    if (!ValidSize(scaledWidth, scaledHeight) || width <= 0 || height <= 0 || left < 0 || top < 0 ||
        left + int64_t(width) > scaledWidth || top + int64_t(height) > scaledHeight)
      return 0;
    Bytes file;
    if (!ReadFile(path, file)) {
      Fail("cLoadScaledPart", "cannot read the file");
      return 0;
    }
    const uint8_t* data = file.data();
    const size_t size = file.size();
    // An upright colour JPEG: only the rows and columns the part reads are decoded, at the
    // smallest DCT scale that covers the scaled size, and only the part is resized.
    if (Sniff(data, size) == FileKind::Jpeg && (!s->autoRotate || JpegExifOrientation(data, size) <= 1)) {
      int decodedWidth = 0, decodedHeight = 0;
      // A scale of 0 means the header could not be read, and the whole-file path below is taken.
      const int scale = JpegScaleCovering(data, size, scaledWidth, scaledHeight, decodedWidth, decodedHeight);
      if (scale) {
        int columnFirst, columnEnd, rowFirst, rowEnd;
        // These give the span of decoded columns and rows that the part is resized from.
        ResizeSourceSpan(decodedWidth, scaledWidth, left, width, columnFirst, columnEnd);
        ResizeSourceSpan(decodedHeight, scaledHeight, top, height, rowFirst, rowEnd);
        // A margin of a block row and column keeps the decoder's edges away from what is used.
        constexpr int kMargin = 16;
        // The margin is clamped to the decoded picture. For example, columnFirst 5 gives x0 = 0.
        const int x0 = std::max(0, columnFirst - kMargin), x1 = std::min(decodedWidth, columnEnd + kMargin);
        const int y0 = std::max(0, rowFirst - kMargin), y1 = std::min(decodedHeight, rowEnd + kMargin);
        Image image;
        int decodedLeft = 0;
        // decodedLeft and y0 tell ResizePart where the decoded block sits in the scaled-down
        // picture.
        if (DecodeJpegPart(data, size, scale, x0, y0, x1 - x0, y1 - y0, image, decodedLeft) &&
            ResizePart(image, decodedLeft, y0, decodedWidth, decodedHeight, scaledWidth, scaledHeight, left, top, width,
                       height)) {
          image.orientation = 1;
          s->image = std::move(image);
          return 1;
        }
      }
    }
    // Anything else is read whole, turned upright, resized and cut.
    if (!Load(s, data, size, "cLoadScaledPart", scaledWidth, scaledHeight)) return 0;
    // cSetOpRectangle changes the session's operation rectangle, so it is saved here and put back
    // afterwards. Its right and bottom are inclusive, hence the -1.
    const RECT kept = s->opRect;
    const bool ok = cOpResize(session, scaledWidth, scaledHeight, PIP_RESAMPLE_FAST, 0, 0) &&
                    cSetOpRectangle(session, left, top, left + width - 1, top + height - 1, 0) && cOpCrop(session) &&
                    ToColour(s->image);
    s->opRect = kept;
    if (!ok) s->image = Image();
    return ok ? 1 : 0;
  });
}

int cGetImageFileInfo(LPCSTR path, int, DWORD* width, DWORD* height, BYTE* bitsPerPixel, DWORD* fileFormat) {
  // The outputs are zeroed first, so any failure leaves them at 0.
  if (width) *width = 0;
  if (height) *height = 0;
  if (bitsPerPixel) *bitsPerPixel = 0;
  if (fileFormat) *fileFormat = 0;
  return Guard("cGetImageFileInfo", [&] {
    std::vector<uint8_t> file;
    if (!ReadFile(path, file)) return 0;
    int w = 0, h = 0, channels = 0, format = 0;
    // A JPEG's facts come from its header alone; every other kind is decoded whole.
    if (Sniff(file.data(), file.size()) == FileKind::Jpeg) {
      if (!JpegHeader(file.data(), file.size(), w, h, channels)) return 0;
      format = PIP_FORMAT_JPEG;
    } else {
      Image image;
      if (!Decode(file.data(), file.size(), image)) return 0;
      w = image.width, h = image.height, channels = image.channels, format = image.format;
    }
    if (width) *width = DWORD(w);
    if (height) *height = DWORD(h);
    // Reports 8 bits per channel, so a JPEG reports 8 or 24, CMYK included.
    if (bitsPerPixel) *bitsPerPixel = BYTE(channels * 8);
    if (fileFormat) *fileFormat = DWORD(format);
    return 1;
  });
}
