// Lines and shapes with the selected pen and brush. Outlines cover the pixels from left/top
// to right-1/bottom-1, as on the platform.
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>

#include "platform/gdi/draw.h"
#include "platform/gdi/gdi_p.h"

using namespace gdi_p;

namespace {

// Corners are put in order, and the rectangle is one pixel narrower and shorter than they span:
// (0,0,10,5) gives QRectF(0,0,9,4).
QRectF ShapeRect(int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  return QRectF(left, top, right - left - 1, bottom - top - 1);
}

// Only the style bits count; width and colour do not decide whether an outline is drawn.
bool HasPen(const DC& dc) { return (dc.pen->style & PS_STYLE_MASK) != PS_NULL; }

// A shape with a null pen loses its last row and column, like the platform's.
template <typename Draw>
BOOL DrawShape(HDC handle, Draw draw) {
  // Painter is asked without an area, so every shape marks the drawn extent unknown;
  // ApplyPenAndBrush returning false (R2_NOP) still reports success without drawing.
  DC* dc = DcFromHandle(handle);
  if (!dc) return FALSE;
  QPainter* p = Painter(*dc);
  if (!p) return FALSE;
  if (!ApplyPenAndBrush(*dc, *p)) return TRUE;
  draw(*p, HasPen(*dc));
  return TRUE;
}

}  // namespace

// `previous` may be null; the position only changes here, in LineTo and in Polyline.
BOOL MoveToEx(HDC handle, int x, int y, LPPOINT previous) {
  DC* dc = DcFromHandle(handle);
  if (!dc) return FALSE;
  if (previous) *previous = dc->position;
  dc->position = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC handle, int x, int y) {
  DC* dc = DcFromHandle(handle);
  if (!dc) return FALSE;
  // The position moves before the painter is tried, so it advances even when nothing can be drawn.
  const POINT from = dc->position;
  dc->position = POINT{x, y};
  // The line's box widened by the pen on every side (caps and joins stay inside it).
  const qreal reach = std::max(1, dc->pen->width) + 1;
  const QRectF area = QRectF(QPointF(from.x, from.y), QPointF(x, y)).normalized().adjusted(-reach, -reach, reach, reach);
  QPainter* p = Painter(*dc, &area);
  if (!p) return FALSE;
  if (!ApplyPenAndBrush(*dc, *p, true, false)) return TRUE;
  // Qt's thin aliased lines already leave out the end point, as the platform's do.
  p->drawLine(QPoint(from.x, from.y), QPoint(x, y));
  return TRUE;
}

// Fewer than two points fail; drawing stops at the first LineTo that fails, and the saved position
// is put back whatever happened.
BOOL Polyline(HDC handle, const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  DC* dc = DcFromHandle(handle);
  if (!dc) return FALSE;
  const POINT saved = dc->position;
  MoveToEx(handle, points[0].x, points[0].y, nullptr);
  BOOL ok = TRUE;
  for (int i = 1; i < count && ok; ++i) ok = LineTo(handle, points[i].x, points[i].y);
  dc->position = saved;  // Polyline leaves the current position alone
  return ok;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  return DrawShape(dc, [&](QPainter& p, bool pen) {
    const QRectF r = ShapeRect(left, top, right, bottom);
    if (pen) {
      p.drawRect(r);
    } else {
      // Without a pen the brush fills only the ShapeRect area, one row and column short of the
      // corners.
      p.setPen(Qt::NoPen);
      p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height()));
    }
  });
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  return DrawShape(dc, [&](QPainter& p, bool) {
    // The ellipse sizes are diameters, so half of each, sign dropped, is the corner radius.
    p.drawRoundedRect(ShapeRect(left, top, right, bottom), std::abs(ellipseWidth) / 2.0, std::abs(ellipseHeight) / 2.0);
  });
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  return DrawShape(dc, [&](QPainter& p, bool) {
    QPolygonF shape;
    // Half a pixel moves each vertex to the centre of its pixel.
    for (int i = 0; i < count; ++i) shape << QPointF(points[i].x + 0.5, points[i].y + 0.5);
    p.drawPolygon(shape);
  });
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  return DrawShape(dc, [&](QPainter& p, bool) { p.drawEllipse(ShapeRect(left, top, right, bottom)); });
}

int FillRect(HDC handle, const RECT* rect, HBRUSH hbrush) {
  DC* dc = DcFromHandle(handle);
  Brush* brush = BrushFromHandle(hbrush);
  if (!dc || !brush || !rect) return 0;
  QPainter* p = Painter(*dc);
  if (!p) return 0;
  // Right and bottom are exclusive; an empty or inverted rectangle draws nothing yet returns 1,
  // and the DC's brush and ROP2 mode are not used.
  if (rect->right > rect->left && rect->bottom > rect->top)
    p->fillRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top), ToQBrush(*brush));
  return 1;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH hbrush) {
  DC* dc = DcFromHandle(handle);
  Brush* brush = BrushFromHandle(hbrush);
  if (!dc || !brush || !rect) return 0;
  QPainter* p = Painter(*dc);
  if (!p) return 0;
  const int w = rect->right - rect->left, h = rect->bottom - rect->top;
  if (w <= 0 || h <= 0) return 1;
  const QBrush b = ToQBrush(*brush);
  // Four one-pixel bands, top, bottom, left and right, each inside the rectangle.
  p->fillRect(QRect(rect->left, rect->top, w, 1), b);
  p->fillRect(QRect(rect->left, rect->bottom - 1, w, 1), b);
  p->fillRect(QRect(rect->left, rect->top, 1, h), b);
  p->fillRect(QRect(rect->right - 1, rect->top, 1, h), b);
  return 1;
}

COLORREF GetPixel(HDC handle, int x, int y) {
  DC* dc = DcFromHandle(handle);
  if (!dc) return CLR_INVALID;
  const QSize size = SurfaceSize(*dc);
  // Bounds come from SurfaceSize; a device whose pixels cannot be read still fails afterwards
  // through the null image.
  if (x < 0 || y < 0 || x >= size.width() || y >= size.height()) return CLR_INVALID;
  QImage pixel = ReadableImage(*dc, QRect(x, y, 1, 1));
  if (pixel.isNull()) return CLR_INVALID;
  return FromQColor(pixel.pixelColor(0, 0));
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color) {
  DC* dc = DcFromHandle(handle);
  if (!dc) return CLR_INVALID;
  QPainter* p = Painter(*dc);
  if (!p) return CLR_INVALID;
  p->fillRect(QRect(x, y, 1, 1), ToQColor(color));
  // The colour passed in, low 24 bits kept, is returned rather than a value read back from the
  // surface.
  return color & 0x00FFFFFFu;
}
