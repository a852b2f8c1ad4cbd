// Device contexts on Qt paint devices: creation, the lazily started painter, drawing state.
#include <QGuiApplication>
#include <QPaintDevice>

#include "platform/gdi/dc.h"
#include "platform/gdi/dc_p.h"
#include "platform/gdi/gdi_p.h"
#include "platform/win32/error.h"

namespace gdi_p {

// Looks the handle up in the live set with the DC type, so a freed DC or a handle to a pen or
// bitmap returns null with ERROR_INVALID_HANDLE already set; callers only check for null.
DC* DcFromHandle(HDC handle) {
  if (!IsLiveHandle(handle, HandleType::DC)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return reinterpret_cast<DC*>(handle);
}

// Each stock object's selectedCount is raised here and lowered in FreeDC for whatever pen, brush
// and font the DC holds then, so any code that changes the selection must move the counts to keep
// them balanced.
DC* NewDC(DcKind kind) {
  auto* dc = new DC;
  dc->kind = kind;
  dc->pen = static_cast<Pen*>(StockObject(BLACK_PEN));
  dc->brush = static_cast<Brush*>(StockObject(WHITE_BRUSH));
  dc->font = static_cast<Font*>(StockObject(DEFAULT_GUI_FONT));
  ++dc->pen->selectedCount;
  ++dc->brush->selectedCount;
  ++dc->font->selectedCount;
  RegisterHandle(dc, HandleType::DC);
  return dc;
}

// The handle is unregistered first so that no later call can reach the DC while it is torn down,
// and the bitmap's selectedIn is cleared only when it still names this DC.
void FreeDC(DC* dc) {
  UnregisterHandle(dc);
  EndPainting(*dc);
  --dc->pen->selectedCount;
  --dc->brush->selectedCount;
  --dc->font->selectedCount;
  if (dc->bitmap) {
    if (dc->bitmap->selectedIn == dc) dc->bitmap->selectedIn = nullptr;
    --dc->bitmap->selectedCount;
  }
  dc->extension.reset();  // a print job may own the device; painting has ended above
  delete dc;
}

// Painting is ended before the switch because the painter was begun on the old device and cannot
// carry over to the new one.
void SetDevice(DC& dc, QPaintDevice* device, QImage* image) {
  EndPainting(dc);
  dc.device = device;
  dc.image = image;
}

void EndPainting(DC& dc) {
  if (dc.painter.isActive()) dc.painter.end();
}

// An active painter is reused, but every call resets hints, composition mode, opacity, transform
// and clip, so a mode set by one call (such as a raster op in a blit) never leaks into the next.
// With identity base and area (10,10,4,4), drawn grows by QRect(10,10,4,4); without an area
// drawnUnknown is set and nothing here clears it.
QPainter* Painter(DC& dc, const QRectF* area) {
  if (!dc.device) return nullptr;
  if (!dc.painter.isActive()) {
    // Qt cannot paint on palette or one-bit images.
    if (dc.image && (dc.image->isNull() || dc.image->depth() < 16)) return nullptr;
    if (!dc.painter.begin(dc.device)) return nullptr;
  }
  QPainter& p = dc.painter;
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setOpacity(1.0);
  p.setTransform(dc.base);
  if (dc.clip)
    p.setClipRegion(*dc.clip);
  else
    p.setClipping(false);
  if (area) dc.drawn |= p.transform().mapRect(*area).toAlignedRect();
  else dc.drawnUnknown = true;
  return &p;
}

// Set resolutions win only when both are positive; otherwise the device's own size is used.
QSize SurfaceSize(const DC& dc) {
  if (dc.horzRes > 0 && dc.vertRes > 0) return QSize(dc.horzRes, dc.vertRes);
  if (!dc.device) return QSize(0, 0);
  return QSize(dc.device->width(), dc.device->height());
}

// Bottom-up bitmaps keep rows in memory order, so the top-down rectangle is turned into memory
// rows and the copy mirrored back. With height 100 and rect y=10, height 5, rows 85 to 89 are
// copied, then flipped.
QImage ReadableImage(DC& dc, const QRect& rect) {
  if (!dc.image || dc.image->isNull()) return QImage();
  if (dc.bitmap && dc.bitmap->bottomUp) {
    const int h = dc.image->height();
    QRect memory(rect.x(), h - rect.y() - rect.height(), rect.width(), rect.height());
    return dc.image->copy(memory).mirrored(false, true);
  }
  return dc.image->copy(rect);
}

QColor ToQColor(COLORREF color) { return QColor(GetRValue(color), GetGValue(color), GetBValue(color)); }

COLORREF FromQColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

HDC CreatePaintDeviceDC(QPaintDevice* device) {
  if (!device) return nullptr;
  DC* dc = NewDC(DcKind::Device);
  QImage* image = device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
  SetDevice(*dc, device, image);
  return reinterpret_cast<HDC>(dc);
}

// QRect right() and bottom() are inclusive while RECT edges are exclusive: QRect(10,10,4,4) has
// right() 13 and becomes a RECT right of 14.
bool DrawnArea(HDC handle, RECT& area) {
  DC* dc = DcFromHandle(handle);
  if (!dc || dc->drawnUnknown) return false;
  const QRect& r = dc->drawn;
  area = r.isEmpty() ? RECT{0, 0, 0, 0} : RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
  return true;
}

// Each row must hold width times bytes per pixel: 100 pixels at 24 bits need a stride of at least
// 300.
HDC CreatePixelRowsDC(void* bits, int width, int height, int stride, int bitsPerPixel) {
  if (!bits || width <= 0 || height <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 32) ||
      stride < width * (bitsPerPixel / 8)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DC* dc = NewDC(DcKind::PixelRows);
  dc->ownImage = std::make_unique<QImage>(static_cast<uchar*>(bits), width, height, stride,
                                          bitsPerPixel == 24 ? QImage::Format_BGR888 : QImage::Format_ARGB32);
  SetDevice(*dc, dc->ownImage.get(), dc->ownImage.get());
  return reinterpret_cast<HDC>(dc);
}

void DestroyDC(HDC handle) {
  if (DC* dc = DcFromHandle(handle)) FreeDC(dc);
}

}  // namespace gdi_p

using namespace gdi_p;

// A non-null `other` must be a live DC but is used for nothing else; the new DC draws on and reads
// from the stock 1x1 bitmap until another is selected.
HDC CreateCompatibleDC(HDC other) {
  if (other && !DcFromHandle(other)) return nullptr;
  DC* dc = NewDC(DcKind::Memory);
  auto* bitmap = static_cast<Bitmap*>(StockObject(kStockBitmap));
  dc->bitmap = bitmap;
  ++bitmap->selectedCount;
  SetDevice(*dc, &bitmap->image, &bitmap->image);
  return reinterpret_cast<HDC>(dc);
}

BOOL DeleteDC(HDC handle) {
  DC* dc = DcFromHandle(handle);
  if (!dc) return FALSE;
  FreeDC(dc);
  return TRUE;
}

BOOL GdiFlush() { return TRUE; }

namespace {
// Returns the previous value, or `failure` when the handle is bad, which lets each setter below be
// one line.
template <typename T>
T Swap(HDC handle, T DC::*member, T value, T failure) {
  DC* dc = DcFromHandle(handle);
  if (!dc) return failure;
  T previous = dc->*member;
  dc->*member = value;
  return previous;
}
template <typename T>
T Get(HDC handle, T DC::*member, T failure) {
  DC* dc = DcFromHandle(handle);
  return dc ? dc->*member : failure;
}
}  // namespace

int SetROP2(HDC dc, int mode) { return Swap(dc, &DC::rop2, mode, 0); }
int GetROP2(HDC dc) { return Get(dc, &DC::rop2, 0); }
// Any other mode returns 0 and leaves the DC unchanged without setting a last error.
int SetBkMode(HDC dc, int mode) {
  return mode == OPAQUE || mode == TRANSPARENT ? Swap(dc, &DC::bkMode, mode, 0) : 0;
}
int GetBkMode(HDC dc) { return Get(dc, &DC::bkMode, 0); }
COLORREF SetBkColor(HDC dc, COLORREF color) { return Swap(dc, &DC::bkColor, color, CLR_INVALID); }
COLORREF GetBkColor(HDC dc) { return Get(dc, &DC::bkColor, CLR_INVALID); }
COLORREF SetTextColor(HDC dc, COLORREF color) { return Swap(dc, &DC::textColor, color, CLR_INVALID); }
COLORREF GetTextColor(HDC dc) { return Get(dc, &DC::textColor, CLR_INVALID); }
// Only modes from BLACKONWHITE to HALFTONE are taken; others return 0 and change nothing.
int SetStretchBltMode(HDC dc, int mode) {
  return mode >= BLACKONWHITE && mode <= HALFTONE ? Swap(dc, &DC::stretchMode, mode, 0) : 0;
}
int GetStretchBltMode(HDC dc) { return Get(dc, &DC::stretchMode, 0); }
