/*
 * Draws the layout model into an off-screen preview scaled to the client area, then copies that
 * preview to the window in one block transfer. DrawLayout fits the page into the client area and
 * drops the cached images when that size changes. It reads and scales the background, header and
 * footer while the overlay loads on another thread. It then draws paper, layers, boxes, overlay,
 * captions, selection and margin lines into the cached bitmap. DrawBoxes and DrawCaptions store
 * outlines that DrawSelection and hit testing read afterwards, so they must run before it.
 * MakeThumbnail borrows the same path: it overrides the shared show flags, selection and undo
 * callback, draws, crops, resizes and encodes, then restores them.
 */
#include "printlayout/PhotoboothLayoutRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "platform/gdi/wingdi.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/polyimage/polyimage.h"
#include "platform/user/window.h"
#include "platform/win32/codepage.h"
#include "platform/win32/files.h"
#include "support/DrawCaption.h"
#include "support/PipSession.h"
#include "support/TextTemplate.h"
#include "support/TopDownDib.h"

// Shared by every renderer; MakeThumbnail overwrites it for one draw and puts the saved value
// back.
LayoutShowFlags PhotoboothLayoutRenderer::s_show;

namespace {

const double kPi = 3.14159265358979323846;
// Indexed by photo number minus one, modulo 12, in BoxColour.
const COLORREF kBoxColours[12] = {0x96FF96, 0xFF9696, 0x96FFFF, 0xFF96FF, 0xFFFF96, 0x3C3CB4,
                                  0x96FF96, 0xFF9696, 0x96FFFF, 0xFF96FF, 0xFFFF96, 0x3C3CB4};
// Used for the dashed selection pen, the solid guide pen and a single selected box's label.
const COLORREF kSelection = 0x0000FF;

// Leaves the DC's current position at the line's end.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// The caller owns the pen and must delete it after selecting the old pen back.
HPEN SelectionPen() {
  LOGBRUSH brush{BS_SOLID, kSelection, 0};
  return ExtCreatePen(PS_GEOMETRIC | PS_DASH, 3, &brush, 0, nullptr);
}

// A DC on a bitmap for the scope.
class BitmapDC {
 public:
  // If CreateCompatibleDC fails, Get returns null and the destructor does nothing, so callers must
  // check Get.
  BitmapDC(HDC compatible, HBITMAP bitmap) : m_dc(CreateCompatibleDC(compatible)) {
    m_old = m_dc ? SelectObject(m_dc, bitmap) : nullptr;
  }
  ~BitmapDC() {
    if (!m_dc) return;
    // Selecting the old object back frees the bitmap from this DC; GDI lets a bitmap sit in only
    // one DC at a time.
    SelectObject(m_dc, m_old);
    DeleteDC(m_dc);
  }
  HDC Get() const { return m_dc; }

 private:
  HDC m_dc;
  HGDIOBJ m_old = nullptr;
};

}  // namespace

// Zeroed so hit testing before the first draw sees empty outlines.
PhotoboothLayoutRenderer::PhotoboothLayoutRenderer(PrintLayoutModel& model) : m_model(model) {
  std::memset(m_boxOutlines, 0, sizeof(m_boxOutlines));
  std::memset(m_captionOutlines, 0, sizeof(m_captionOutlines));
}

PhotoboothLayoutRenderer::~PhotoboothLayoutRenderer() { DropAllCaches(); }

// Photo 1 gives index 0 and photo 13 gives 12 % 12 = 0; zero or negative numbers also use index 0.
COLORREF PhotoboothLayoutRenderer::BoxColour(int photo) { return kBoxColours[(photo > 0 ? photo - 1 : 0) % 12]; }

// Uses the width ratio for both axes, so vertical printer units scale by the same factor as
// horizontal ones.
int PhotoboothLayoutRenderer::ToPreview(int value) const {
  return PrinterToPreview(value, m_nPreviewWidth, m_model.pageWidth);
}

int PhotoboothLayoutRenderer::ToPrinter(int value) const {
  // Returns 0 until a draw has set a preview width.
  return m_nPreviewWidth ? PrinterToPreview(value, m_model.pageWidth, m_nPreviewWidth) : 0;
}

void PhotoboothLayoutRenderer::FreeImage(ScaledImage& image) {
  if (image.bitmap) DeleteObject(image.bitmap);
  // A null bitmap is what marks the cache as empty for MakeScaledImage.
  image = ScaledImage{};
}

// The scaled overlay is not dropped here; DrawOverlay rebuilds it itself when its scaled size
// changes.
void PhotoboothLayoutRenderer::DropSizeCaches() {
  if (m_hPreview) DeleteObject(m_hPreview);
  m_hPreview = nullptr;
  FreeImage(m_background);
  FreeImage(m_header);
  FreeImage(m_footer);
}

void PhotoboothLayoutRenderer::DropAllCaches() {
  DropSizeCaches();
  DropOverlay();
}

void PhotoboothLayoutRenderer::DropBackground() { FreeImage(m_background); }

void PhotoboothLayoutRenderer::DropOverlay() {
  delete m_pOverlay;
  m_pOverlay = nullptr;
  delete m_pScaledOverlay;
  m_pScaledOverlay = nullptr;
  // Clearing the flag lets the next draw read overlay.png again.
  m_bOverlayTried = false;
}

// Unlike DropSizeCaches, this keeps the composed preview bitmap, whose size has not changed.
void PhotoboothLayoutRenderer::DropLayerCaches() {
  FreeImage(m_background);
  FreeImage(m_header);
  FreeImage(m_footer);
  DropOverlay();
}

// Works in printer units and converts to preview pixels. Example: page width 1000, both side
// margins 100, picture 600 printer units wide gives x = 100 + (1000 - 200 - 600) / 2 = 200. A
// picture wider than the printable area gets a smaller or negative x.
POINT PhotoboothLayoutRenderer::BackgroundPlace(int fullWidth, int fullHeight) const {
  const int L = m_model.leftMargin, T = m_model.topMargin, R = m_model.rightMargin, B = m_model.bottomMargin;
  const int x = L + (m_model.pageWidth - R - L - ToPrinter(fullWidth)) / 2;
  const int y = T + (m_model.pageHeight - B - T - ToPrinter(fullHeight)) / 2;
  return POINT{ToPreview(x), ToPreview(y)};
}

void PhotoboothLayoutRenderer::MakeScaledImage(HDC dc, const char* file, ScaledImage& image, bool background) {
  // Header and footer are read once per cache; only the background is checked against its current
  // place.
  if (image.bitmap) {
    if (!background) return;
    const POINT place = BackgroundPlace(image.fullWidth, image.fullHeight);
    if (place.x == image.place.x && place.y == image.place.y) return;
    FreeImage(image);  // the margins moved it: another part shows
  }
  const CString path = m_strImagesFolder + "/" + file;
  if (!PathFileExistsA(path)) return;
  DWORD w = 0, h = 0;
  // On any failure nothing is cached, so the next draw tries again.
  if (!cGetImageFileInfo(path, 0, &w, &h, nullptr, nullptr) || !w || !h) return;
  int scaledWidth = ToPreview(static_cast<int>(w)), scaledHeight = ToPreview(static_cast<int>(h));
  if (scaledWidth <= 0 || scaledHeight <= 0) return;
  // Round up whichever side lost more, so the scaled image never lacks a pixel.
  const unsigned sw = static_cast<unsigned>(scaledWidth), sh = static_cast<unsigned>(scaledHeight);
  // Example: 1000 x 750 scaled to 333 x 250. 333 * 750 / 1000 = 249 < 250, so the width lost more
  // and becomes 334. When the height lost more, the inner test grows the height instead; when
  // neither did, nothing changes.
  if (static_cast<unsigned long long>(sw) * h / w >= sh) {
    if (static_cast<unsigned long long>(w) * sh / h < sw) ++scaledHeight;
  } else {
    ++scaledWidth;
  }
  // The part to keep: all of it, or of the background what lies on the page.
  int left = 0, top = 0, right = scaledWidth, bottom = scaledHeight;
  POINT place{0, 0};
  if (background) {
    place = BackgroundPlace(scaledWidth, scaledHeight);
    // Clips the whole picture to the preview. Example: place.x = -20, width 400, preview 300 gives
    // left = 20 and right = min(400, 320) = 320, a part 300 wide.
    left = std::max(0, -static_cast<int>(place.x));
    top = std::max(0, -static_cast<int>(place.y));
    right = std::min(scaledWidth, m_nPreviewWidth - static_cast<int>(place.x));
    bottom = std::min(scaledHeight, m_nPreviewHeight - static_cast<int>(place.y));
    // The picture lies wholly off the page: nothing is cached, and the next draw tries again.
    if (right <= left || bottom <= top) return;
  }
  const int partWidth = right - left, partHeight = bottom - top;
  // Decoded at a reduced scale when the preview needs no more, and of a large photo only the
  // rows and columns of the part.
  PipSession session;
  if (!cLoadScaledPart(session.m_hSession, path, scaledWidth, scaledHeight, left, top, partWidth, partHeight)) return;
  // The scaled pixels go straight into a 32-bit top-down DIB: no drawing, no conversion.
  BITMAPINFO info = TopDownDibInfo(partWidth, partHeight, 32);
  void* bits = nullptr;
  BYTE* source = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return;
  // Fast path for a 24-bit source: each pixel's three bytes are copied in order and the fourth
  // byte is set to 255.
  if (bits && cGetBitsPtr(session.m_hSession, &source) && source && session.GetBitsPerPixel() == 24) {
    for (int y = 0; y < partHeight; ++y) {
      const BYTE* from = source + static_cast<size_t>(y) * partWidth * 3;
      BYTE* to = static_cast<BYTE*>(bits) + static_cast<size_t>(y) * partWidth * 4;
      for (int x = 0; x < partWidth; ++x, from += 3, to += 4) to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = 255;
    }
    GdiFlush();
  } else {
    // The temporary DC is released at the end of this block, before the bitmap is stored, so
    // DrawLayout can later select the bitmap into its own DC.
    BitmapDC target(dc, bitmap);
    cDrawImage(session.m_hSession, target.Get(), 0, 0, partWidth - 1, partHeight - 1, 0, 0, 0, 1);
  }
  // Stored only after success; place is what the next call compares against.
  image.bitmap = bitmap;
  image.width = partWidth;
  image.height = partHeight;
  image.fullWidth = scaledWidth;
  image.fullHeight = scaledHeight;
  image.left = left;
  image.top = top;
  image.place = place;
}

void PhotoboothLayoutRenderer::DrawLayout(HDC dc, int clientWidth, int clientHeight, int controlsRight, int undoTag) {
  const int pageWidth = m_model.pageWidth, pageHeight = m_model.pageHeight;
  // Leaves a 20-pixel border. Example: client 1200 x 800 with controls up to 200 gives W = 980. A
  // 2400 x 3600 page then needs H = 1470 > 780, so H = 780 and W = 2400 * 780 / 3600 = 520.
  int W = clientWidth - controlsRight - 20;
  int H = 0;
  if (pageWidth > 0 && pageHeight > 0) {
    H = static_cast<int>(static_cast<long long>(W) * pageHeight / pageWidth);
    if (clientHeight - 20 < H) {
      H = clientHeight - 20;
      W = static_cast<int>(static_cast<long long>(pageWidth) * H / pageHeight);
    }
  }
  // A new size invalidates the preview bitmap and the scaled layer images.
  if (W != m_nPreviewWidth || H != m_nPreviewHeight) DropSizeCaches();
  m_nPreviewWidth = W;
  m_nPreviewHeight = H;
  // Centres the page in the area right of the controls.
  m_nOriginX = controlsRight + (clientWidth - W - controlsRight) / 2;
  m_nOriginY = (clientHeight - H) / 2;
  const int x0 = m_nOriginX, y0 = m_nOriginY;

  // 1. The page outline, dashed while the margins are hidden.
  HPEN outlinePen = CreatePen(s_show.printerMargins ? PS_SOLID : PS_DASH, 1, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, outlinePen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  // Drawn one pixel outside the preview so the page blit later leaves it visible.
  Rectangle(dc, x0 - 1, y0 - 1, x0 + W + 1, y0 + H + 1);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(outlinePen);
  // Without a printer there is no page to scale to.
  if (W <= 0 || H <= 0 || pageWidth <= 0 || pageHeight <= 0) return;

  // 2. Caches.
  if (s_show.background) {
    // The overlay, when it is still to be read, is read meanwhile on a thread of its own.
    std::thread overlay;
    // A thread is started only when the overlay is shown and neither loaded nor tried. LoadOverlay
    // writes only the overlay members, while MakeScaledImage writes the three layer images.
    if (s_show.overlay && !m_pOverlay && !m_bOverlayTried) {
      try {
        // If the thread cannot start, it stays unjoinable and DrawOverlay loads the overlay on
        // this thread instead.
        overlay = std::thread([this] { LoadOverlay(); });
      } catch (const std::system_error&) {
        // It is read when drawn.
      }
    }
    MakeScaledImage(dc, "background.jpg", m_background, true);
    MakeScaledImage(dc, "header.jpg", m_header);
    MakeScaledImage(dc, "footer.jpg", m_footer);
    // Joined before the block ends: destroying a joinable std::thread calls std::terminate, and
    // DrawOverlay reads m_pOverlay later.
    if (overlay.joinable()) overlay.join();
  }
  // Kept across draws and made again only after DropSizeCaches clears it.
  if (!m_hPreview) {
    m_hPreview = CreateCompatibleBitmap(dc, W, H);
    m_nPreviewBitmapWidth = W;
    m_nPreviewBitmapHeight = H;
  }
  if (!m_hPreview) return;
  BitmapDC preview(dc, m_hPreview);
  HDC memory = preview.Get();
  if (!memory) return;

  // 3. The paper.
  RECT all{0, 0, W, H};
  HBRUSH paper = CreateSolidBrush(s_show.backgroundColour ? m_model.background : RGB(255, 255, 255));
  FillRect(memory, &all, paper);
  DeleteObject(paper);

  const int L = m_model.leftMargin, T = m_model.topMargin, R = m_model.rightMargin, B = m_model.bottomMargin;
  // 4, 5. Background centred on the printable area; header and footer on the page's edges.
  if (s_show.background) {
    if (m_background.bitmap) {
      BitmapDC source(memory, m_background.bitmap);
      // The whole picture's place plus the part's offset. In the clipping example, -20 + 20 puts
      // the part at x = 0.
      BitBlt(memory, m_background.place.x + m_background.left, m_background.place.y + m_background.top,
             m_background.width, m_background.height, source.Get(), 0, 0, SRCCOPY);
    }
    if (m_header.bitmap) {
      BitmapDC source(memory, m_header.bitmap);
      // Header is centred at the top. The footer's bottom row is at H - 1, the preview's last row.
      BitBlt(memory, (W - m_header.width) / 2, 0, m_header.width, m_header.height, source.Get(), 0, 0, SRCCOPY);
    }
    if (m_footer.bitmap) {
      BitmapDC source(memory, m_footer.bitmap);
      BitBlt(memory, (W - m_footer.width) / 2, H - m_footer.height - 1, m_footer.width, m_footer.height, source.Get(),
             0, 0, SRCCOPY);
    }
  }

  // 6 - 10.
  DrawBoxes(memory);
  if (s_show.overlay) DrawOverlay(memory);
  DrawCaptions(memory);
  DrawSelection(memory);

  // 11. Printer margins: lines on the page and ticks outside it.
  const int ml = ToPreview(L), mr = W - ToPreview(R) - 1, mt = ToPreview(T), mb = H - ToPreview(B) - 1;
  oldPen = SelectObject(memory, GetStockObject(BLACK_PEN));
  // The ticks go straight onto the target DC and reach past the page by a few pixels, so they show
  // even when the margin strips are not copied.
  HGDIOBJ oldTargetPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  for (int x : {ml, mr}) {
    Line(memory, x, 0, x, H);
    Line(dc, x0 + x, y0 - 7, x0 + x, y0 + H + 7);
  }
  for (int y : {mt, mb}) {
    Line(memory, 0, y, W, y);
    Line(dc, x0 - 5, y0 + y, x0 + W + 7, y0 + y);
  }
  SelectObject(memory, oldPen);
  SelectObject(dc, oldTargetPen);

  // 12. One block transfer; the margin strips stay unpainted while they are hidden.
  if (s_show.printerMargins)
    BitBlt(dc, x0, y0, W, H, memory, 0, 0, SRCCOPY);
  else
    BitBlt(dc, x0 + ml, y0 + mt, W - ToPreview(L) - ToPreview(R), H - ToPreview(T) - ToPreview(B), memory, ml, mt,
           SRCCOPY);

  // 13.
  if (!::GetCapture() && m_recordUndo) m_recordUndo(undoTag);
}

void PhotoboothLayoutRenderer::DrawBoxLabel(HDC dc, int index, COLORREF colour) {
  const LayoutEditBox& box = m_model.boxes[index];
  const LayoutBoxOutline& outline = m_boxOutlines[index];
  CString label;
  // Image numbers beyond the photo count belong to the QR box.
  if (box.image > m_model.photos)
    label = "QR";
  else
    label.Format("%d", box.image);
  LOGFONTA font{};
  font.lfHeight = ToPreview(box.height) / 2;
  // Below one pixel the label is skipped.
  if (font.lfHeight < 1) return;
  // Escapement is in tenths of a degree; 0 stays 0, and a stored rotation of 900 becomes 2700.
  const int escapement = ((3600 - StoredRotation(box.rotation)) % 3600);
  font.lfEscapement = font.lfOrientation = escapement;
  std::strcpy(font.lfFaceName, "Arial");
  HFONT made = CreateFontIndirectA(&font);
  HGDIOBJ old = SelectObject(dc, made);
  SIZE extent{};
  GetTextExtentPoint32A(dc, label, label.GetLength(), &extent);
  // The text runs along (cos e, -sin e) with its lines below it; centre its extent on the box.
  const double e = escapement / 10.0 * kPi / 180.0, c = std::cos(e), s = std::sin(e);
  const double x = outline.centre.x - extent.cx / 2.0 * c - extent.cy / 2.0 * s;
  const double y = outline.centre.y + extent.cx / 2.0 * s - extent.cy / 2.0 * c;
  SetTextColor(dc, colour);
  TextOutA(dc, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), label, label.GetLength());
  SelectObject(dc, old);
  DeleteObject(made);
}

// Outlines of all boxes are recomputed every draw, empty ones included, so selection and hit
// testing see current geometry.
void PhotoboothLayoutRenderer::DrawBoxes(HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  for (int i = 0; i < kLayoutBoxCount; ++i) {
    const LayoutEditBox& box = m_model.boxes[i];
    m_boxOutlines[i] = OutlineToPreview(ComputeBoxOutline(box.left, box.top, box.width, box.height, box.rotation),
                                        m_nPreviewWidth, m_model.pageWidth);
    if (box.image < 1) continue;
    HBRUSH colour = nullptr;
    HGDIOBJ oldBrush;
    // The stock grey brush is not deleted; only the created colour brush is.
    if (box.image > m_model.photos) {
      oldBrush = SelectObject(dc, GetStockObject(GRAY_BRUSH));
    } else {
      colour = CreateSolidBrush(BoxColour(box.image));
      oldBrush = SelectObject(dc, colour);
    }
    Polygon(dc, m_boxOutlines[i].corner, 4);
    SelectObject(dc, oldBrush);
    if (colour) DeleteObject(colour);
    // Drawn in black; DrawSelection redraws it in the selection colour when this box is the only
    // selection.
    DrawBoxLabel(dc, i, RGB(0, 0, 0));
  }
  SelectObject(dc, oldPen);
}

void PhotoboothLayoutRenderer::LoadOverlay() {
  if (m_pOverlay || m_bOverlayTried) return;
  // Set before reading, so a missing or bad file is not retried on each draw until DropOverlay.
  m_bOverlayTried = true;
  const CString path = m_strImagesFolder + "/overlay.png";
  if (!PathFileExistsA(path)) return;
  WCHAR wide[4096] = {};
  // GDI+ takes a wide path; the ANSI path is converted with the system code page.
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, reinterpret_cast<LPWSTR>(wide), 4095) <= 0) return;
  m_pOverlay = Gdiplus::Bitmap::FromFile(wide);
  // A load that failed or has zero width leaves m_pOverlay null, which means no overlay.
  if (m_pOverlay && (m_pOverlay->GetLastStatus() != Gdiplus::Ok || !m_pOverlay->GetWidth())) {
    delete m_pOverlay;
    m_pOverlay = nullptr;
  }
}

void PhotoboothLayoutRenderer::DrawOverlay(HDC dc) {
  // Returns at once when already loaded or tried; this covers the case where the thread could not
  // start.
  LoadOverlay();
  if (!m_pOverlay) return;
  const int width = static_cast<int>(m_pOverlay->GetWidth()), height = static_cast<int>(m_pOverlay->GetHeight());
  // The overlay's pixel size is taken as printer units and centred between the margins, as
  // BackgroundPlace does.
  const int x = m_model.leftMargin + (m_model.pageWidth - m_model.rightMargin - m_model.leftMargin - width) / 2;
  const int y = m_model.topMargin + (m_model.pageHeight - m_model.bottomMargin - m_model.topMargin - height) / 2;
  const int scaledWidth = ToPreview(width), scaledHeight = ToPreview(height);
  if (scaledWidth <= 0 || scaledHeight <= 0) return;
  // Scaled once for the preview's size: a redraw while dragging only lays it over the page.
  if (!m_pScaledOverlay || static_cast<int>(m_pScaledOverlay->GetWidth()) != scaledWidth ||
      static_cast<int>(m_pScaledOverlay->GetHeight()) != scaledHeight) {
    delete m_pScaledOverlay;
    m_pScaledOverlay = new (std::nothrow) Gdiplus::Bitmap(scaledWidth, scaledHeight, Gdiplus::PixelFormat32bppARGB);
    if (m_pScaledOverlay && m_pScaledOverlay->GetLastStatus() == Gdiplus::Ok) {
      Gdiplus::Graphics scaler(m_pScaledOverlay);
      scaler.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
      scaler.DrawImage(m_pOverlay, Gdiplus::Rect(0, 0, scaledWidth, scaledHeight), 0, 0, width, height,
                       Gdiplus::UnitPixel);
    }
  }
  Gdiplus::Graphics graphics(dc);
  graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
  // If the scaled copy could not be made, the original is scaled on every draw instead.
  if (m_pScaledOverlay && m_pScaledOverlay->GetLastStatus() == Gdiplus::Ok)
    graphics.DrawImage(m_pScaledOverlay, ToPreview(x), ToPreview(y));
  else
    graphics.DrawImage(m_pOverlay, Gdiplus::Rect(ToPreview(x), ToPreview(y), scaledWidth, scaledHeight), 0, 0, width,
                       height, Gdiplus::UnitPixel);
}

void PhotoboothLayoutRenderer::DrawCaptions(HDC dc) {
  if (!s_show.captions) return;
  HDC screen = CreateCompatibleDC(nullptr);
  // Falls back to 96 when no screen DC can be made; the printer falls back to 300.
  const int screenDpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) DeleteDC(screen);
  const int printerDpi = m_model.dpiY > 0 ? m_model.dpiY : 300;
  HPEN selection = SelectionPen();
  for (int i = 0; i < kLayoutCaptionCount; ++i) {
    PhotoboothCaption& caption = m_model.captions[i];
    if (!caption.m_nEnable || caption.m_strText.IsEmpty()) continue;
    CMapStringToString noValues;
    // Expanded with no values, and kept on the caption.
    caption.m_strExpandedText = caption.m_strText;
    ExpandTextTemplate(noValues, caption.m_strExpandedText);
    SetTextColor(dc, caption.m_colour);
    LOGFONTA font = caption.m_font;
    // Converts the screen-based height to printer pixels. Example: -20 at 96 dpi with a 300 dpi
    // printer gives -6000 / 96 = -62 after truncation.
    font.lfHeight = static_cast<LONG>(static_cast<long long>(font.lfHeight) * printerDpi / (screenDpi ? screenDpi : 96));
    // An angle of 15 degrees gives 3600 - 150 = 3450.
    font.lfEscapement = font.lfOrientation = static_cast<LONG>(3600 - caption.m_dAngle * 10);
    int corners[8] = {};
    // Called in printer units to fill corners; they are scaled into the outline used for selection
    // and hit testing.
    DrawCaption(dc, caption.m_nLeft, caption.m_nTop, caption.m_strExpandedText, caption.m_nAlignment, font, corners,
                caption.m_nMaxNumberOfLines, caption.m_nMaxLineWidth);
    POINT points[4];
    for (int k = 0; k < 4; ++k) points[k] = {ToPreview(corners[2 * k]), ToPreview(corners[2 * k + 1])};
    m_captionOutlines[i] = OutlineFromCorners(points);
    LOGFONTA previewFont = font;
    previewFont.lfHeight = ToPreview(font.lfHeight);
    // A height of 0 would ask for the default font size, so a height that scales to zero becomes 1
    // with its sign kept.
    if (previewFont.lfHeight == 0) previewFont.lfHeight = font.lfHeight < 0 ? -1 : 1;
    const int maxWidth = ToPreview(caption.m_nMaxLineWidth);
    DrawCaption(dc, ToPreview(caption.m_nLeft), ToPreview(caption.m_nTop), caption.m_strExpandedText,
                caption.m_nAlignment, previewFont, nullptr, caption.m_nMaxNumberOfLines, maxWidth);

    // With neither a line limit nor a width limit there is no guide frame.
    if (caption.m_nMaxNumberOfLines < 1 && caption.m_nMaxLineWidth < 1) continue;
    // A guide frame of the lines the caption may use.
    CString text = caption.m_strExpandedText;
    text.Remove('\r');
    int lines = 1;
    // A trailing newline is not counted: "a\nb\n" gives 2 lines.
    for (int k = 0; k + 1 < text.GetLength(); ++k)
      if (text[k] == '\n') ++lines;
    // However many lines were stored, the guide never draws more than a caption may hold.
    const int k = ClampCaptionLines(caption.m_nMaxNumberOfLines >= 1 ? caption.m_nMaxNumberOfLines : lines);
    const POINT* P = points;
    double ax = P[0].x, ay = P[0].y;
    // d is the first corner moved along the left edge by k / lines of its length. With 2 lines and
    // k = 4, the frame is twice the text's height.
    double dx = P[0].x + double(P[3].x - P[0].x) * k / lines, dy = P[0].y + double(P[3].y - P[0].y) * k / lines;
    double wx = P[1].x - P[0].x, wy = P[1].y - P[0].y;
    // With a width limit, the frame's width vector becomes maxWidth along the caption angle. It is
    // then shifted by share times the difference, so the frame keeps the text's left, centre or
    // right edge.
    if (caption.m_nMaxLineWidth >= 1) {
      const double share = caption.m_nAlignment == 1 ? 0.5 : caption.m_nAlignment == 2 ? 1.0 : 0.0;
      const double angle = caption.m_dAngle * kPi / 180.0;
      const double vx = std::cos(angle) * maxWidth, vy = std::sin(angle) * maxWidth;
      ax += share * wx - share * vx, ay += share * wy - share * vy;
      dx += share * wx - share * vx, dy += share * wy - share * vy;
      wx = vx, wy = vy;
    }
    HGDIOBJ oldPen = SelectObject(dc, selection);
    POINT frame[5] = {{int(ax), int(ay)}, {int(ax + wx), int(ay + wy)}, {int(dx + wx), int(dy + wy)},
                      {int(dx), int(dy)}, {int(ax), int(ay)}};
    Polyline(dc, frame, 5);
    // Inner lines split the frame into k rows.
    for (int j = 1; j < k; ++j) {
      const double px = ax + (dx - ax) * j / k, py = ay + (dy - ay) * j / k;
      Line(dc, int(px), int(py), int(px + wx), int(py + wy));
    }
    SelectObject(dc, oldPen);
  }
  DeleteObject(selection);
}

void PhotoboothLayoutRenderer::DrawHandles(HDC dc, const LayoutBoxOutline& outline) {
  HPEN selection = SelectionPen();
  HGDIOBJ oldPen = SelectObject(dc, selection);
  // Dashed line between the two handle points; then white circles of radius 5 sit on each corner
  // and on the second handle.
  Line(dc, outline.handle1.x, outline.handle1.y, outline.handle2.x, outline.handle2.y);
  HPEN black = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
  SelectObject(dc, black);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  for (int i = 0; i < 4; ++i)
    Ellipse(dc, outline.corner[i].x - 5, outline.corner[i].y - 5, outline.corner[i].x + 5, outline.corner[i].y + 5);
  Ellipse(dc, outline.handle2.x - 5, outline.handle2.y - 5, outline.handle2.x + 5, outline.handle2.y + 5);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(black);
  DeleteObject(selection);
}

void PhotoboothLayoutRenderer::DrawSelection(HDC dc) {
  // True only when exactly one box or caption is selected in all. Only then are handles, the
  // coloured label and guide lines drawn.
  const bool single = m_selectedBoxes.size() + m_selectedCaptions.size() == 1;
  HPEN selection = SelectionPen();
  HPEN red = CreatePen(PS_SOLID, 1, kSelection);
  for (int index : m_selectedBoxes) {
    // Indexes outside the box table are skipped.
    if (index < 0 || index >= kLayoutBoxCount) continue;
    HGDIOBJ oldPen = SelectObject(dc, selection);
    Polyline(dc, m_boxOutlines[index].corner, 5);
    SelectObject(dc, oldPen);
    if (!single) continue;
    DrawHandles(dc, m_boxOutlines[index]);
    if (m_model.boxes[index].image >= 1) DrawBoxLabel(dc, index, kSelection);
    // Boxes lined up with this one.
    oldPen = SelectObject(dc, red);
    const LayoutEditBox& box = m_model.boxes[index];
    for (int other = 0; other < kLayoutBoxCount; ++other) {
      if (other == index || m_model.boxes[other].image < 1) continue;
      // A guide line crosses the whole preview for each other filled box with exactly the same
      // left or top in printer units.
      if (m_model.boxes[other].left == box.left) Line(dc, ToPreview(box.left), 0, ToPreview(box.left), m_nPreviewHeight);
      if (m_model.boxes[other].top == box.top) Line(dc, 0, ToPreview(box.top), m_nPreviewWidth, ToPreview(box.top));
    }
    SelectObject(dc, oldPen);
  }
  for (int index : m_selectedCaptions) {
    // Disabled captions are skipped; DrawCaptions does not update their outlines.
    if (index < 0 || index >= kLayoutCaptionCount || !m_model.captions[index].m_nEnable) continue;
    HGDIOBJ oldPen = SelectObject(dc, selection);
    Polyline(dc, m_captionOutlines[index].corner, 5);
    SelectObject(dc, oldPen);
    if (single) DrawHandles(dc, m_captionOutlines[index]);
  }
  DeleteObject(red);
  DeleteObject(selection);
}

std::vector<BYTE> PhotoboothLayoutRenderer::MakeThumbnail(int clientWidth, int clientHeight, int controlsRight) {
  const LayoutShowFlags shown = s_show;
  const std::vector<int> boxes = m_selectedBoxes, captions = m_selectedCaptions;
  std::function<void(int)> undo;
  undo.swap(m_recordUndo);
  m_selectedBoxes.clear();
  m_selectedCaptions.clear();
  // printerMargins keeps its current value, so it still decides whether the margin strips are
  // copied.
  s_show.background = s_show.overlay = s_show.captions = s_show.backgroundColour = true;

  std::vector<BYTE> jpeg;
  PipSession image;
  if (clientWidth > 0 && clientHeight > 0 && cNewImage(image.m_hSession, clientWidth, clientHeight, RGB(255, 255, 255))) {
    if (HDC dc = cGetImageDC(image.m_hSession)) {
      // This draw also updates the geometry fields, outlines and caches, and they stay after
      // return.
      DrawLayout(dc, clientWidth, clientHeight, controlsRight, 0);
      cReleaseImageDC(image.m_hSession, dc);
    }
    // Every margin scales by the width ratio, halves away from zero.
    auto scaled = [&](int margin) { return PrinterToPreview(margin, m_nPreviewWidth, m_model.pageWidth); };
    const int X = m_nOriginX, Y = m_nOriginY;
    cSetOpRectangle(image.m_hSession, X + scaled(m_model.leftMargin), Y + scaled(m_model.topMargin),
                    X + m_nPreviewWidth - scaled(m_model.rightMargin), Y + m_nPreviewHeight - scaled(m_model.bottomMargin),
                    0);
    if (m_nPreviewWidth > 0 && m_nPreviewHeight > 0 && cOpCrop(image.m_hSession) &&
        cOpResizeEx(image.m_hSession, 200, 200, 3, 1)) {
      const int w = static_cast<int>(image.GetWidth()), h = static_cast<int>(image.GetHeight());
      if (HDC dc = cGetImageDC(image.m_hSession)) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
        // Polyline leaves out its last point, so the starting corner is set by SetPixel.
        POINT frame[5] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}, {0, 0}};
        Polyline(dc, frame, 5);
        SetPixel(dc, 0, 0, RGB(0, 0, 0));
        SelectObject(dc, old);
        cReleaseImageDC(image.m_hSession, dc);
      }
      PolyArray bytes;
      // The bytes are kept only when saving succeeded and produced data.
      if (cSaveToMemory(image.m_hSession, PIP_FORMAT_JPEG, &bytes, 0, 0) && bytes.Size() > 0) jpeg = bytes.Bytes();
    }
  }

  // Reached on every path, so show flags, selection and undo callback are restored even when
  // nothing was made.
  s_show = shown;
  m_selectedBoxes = boxes;
  m_selectedCaptions = captions;
  m_recordUndo.swap(undo);
  return jpeg;
}
