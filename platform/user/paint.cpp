/*
 * Gives windows device contexts that draw on their HwndWidget's back buffer. Opening one locks the
 * buffer's recursive mutex, marks the buffer in use and records the DC in g_dcs. Closing it
 * destroys the DC, unlocks the buffer and invalidates the drawn area so the widget repaints.
 * BeginPaint, EndPaint, GetDC, GetWindowDC and ReleaseDC sit on this pair. The default background
 * fill and layered-window attributes work on the same widget.
 */
#include "platform/user/paint.h"

#include <QGuiApplication>
#include <map>
#include <mutex>

#include "platform/gdi/dc_p.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/objects.h"
#include "platform/user/hwndwidget_p.h"
#include "platform/user/message.h"
#include "platform/user/paint_p.h"
#include "platform/user/window.h"
#include "platform/user/window_p.h"
#include "platform/win32/error.h"

using namespace user_p;

namespace {

// The lock stays held from open to close. The QPointer reads null if the widget is deleted in
// between.
struct OpenDc {
  HWND hwnd;
  QPointer<QWidget> widget;
  std::recursive_mutex* lock;
};
// Guards g_dcs only; it is never held while the buffer mutex is being unlocked.
std::mutex g_dcMutex;
std::map<HDC, OpenDc> g_dcs;

// Null for unknown handles and for windows whose widget is not an HwndWidget.
HwndWidget* PaintableWidget(HWND hWnd) {
  std::shared_ptr<WindowRecord> record = FindWindowRecord(hWnd);
  return record ? dynamic_cast<HwndWidget*>(record->widget.data()) : nullptr;
}

HDC OpenBufferDc(HWND hWnd) {
  HwndWidget* widget = PaintableWidget(hWnd);
  if (!widget) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The lock is still held when this returns and is released only by CloseBufferDc. Because it is
  // recursive, one thread may hold several DCs on the same window.
  std::recursive_mutex& lock = widget->BufferMutex();
  lock.lock();
  widget->UseBuffer();
  HDC dc = gdi_p::CreatePaintDeviceDC(widget->Buffer());
  if (!dc) {
    lock.unlock();
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(g_dcMutex);
  g_dcs[dc] = {hWnd, widget, &lock};
  return dc;
}

BOOL CloseBufferDc(HWND hWnd, HDC dc) {
  OpenDc open;
  {
    std::lock_guard<std::mutex> guard(g_dcMutex);
    auto it = g_dcs.find(dc);
    // A DC must be closed with the window it was opened for; a mismatched pair returns FALSE and
    // leaves the DC open.
    if (it == g_dcs.end() || it->second.hwnd != hWnd) return FALSE;
    open = it->second;
    g_dcs.erase(it);
  }
  // Only what was drawn is shown again: a live picture drawn many times a second then leaves
  // the controls beside it alone.
  RECT drawn{};
  // An empty area, such as {10,10,10,50} with zero width, counts as unknown, and the whole window
  // is invalidated.
  const bool known = gdi_p::DrawnArea(dc, drawn) && drawn.right > drawn.left && drawn.bottom > drawn.top;
  gdi_p::DestroyDC(dc);
  open.lock->unlock();
  auto* widget = dynamic_cast<HwndWidget*>(open.widget.data());
  // No invalidation while the UI thread is inside the widget's paint. Any other close, from any
  // thread, asks for a repaint.
  if (widget && !(IsUiThread() && widget->InPaint())) InvalidateRect(hWnd, known ? &drawn : nullptr, FALSE);
  return TRUE;
}

}  // namespace

namespace user_p {

// Fills the whole widget with its palette's Window colour. Returns 1, meaning erased, or 0 when
// there is no widget or DC.
LRESULT DefaultEraseBackground(HWND hWnd, HDC dc) {
  HwndWidget* widget = PaintableWidget(hWnd);
  if (!widget || !dc) return 0;
  QColor color = widget->palette().color(QPalette::Window);
  HBRUSH brush = CreateSolidBrush(RGB(color.red(), color.green(), color.blue()));
  RECT rect{0, 0, widget->width(), widget->height()};
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
  return 1;
}

LRESULT DefaultPaint(HWND) { return 0; }

}  // namespace user_p

// UI thread only. rcPaint is the whole client rectangle. fErase is TRUE when WM_ERASEBKGND
// returned 0.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT paint) {
  if (!paint || !IsUiThread()) return nullptr;
  HDC dc = OpenBufferDc(hWnd);
  if (!dc) return nullptr;
  *paint = {};
  paint->hdc = dc;
  GetClientRect(hWnd, &paint->rcPaint);
  paint->fErase = SendMessageA(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* paint) {
  return paint && paint->hdc ? CloseBufferDc(hWnd, paint->hdc) : FALSE;
}

HDC GetDC(HWND hWnd) { return OpenBufferDc(hWnd); }

// Draws on the same client-sized buffer as GetDC.
HDC GetWindowDC(HWND hWnd) { return OpenBufferDc(hWnd); }

int ReleaseDC(HWND hWnd, HDC dc) { return CloseBufferDc(hWnd, dc) ? 1 : 0; }

BOOL SetLayeredWindowAttributes(HWND hWnd, COLORREF colorKey, BYTE alpha, DWORD flags) {
  std::shared_ptr<WindowRecord> record = FindWindowRecord(hWnd);
  // Requires the WS_EX_LAYERED extended style.
  if (!record || !(record->exStyle & 0x00080000u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BOOL result = FALSE;
  RunOnOwnerThread(hWnd, [&] {
    HwndWidget* widget = PaintableWidget(hWnd);
    if (!widget) return;
    // The key is masked to 24 bits; without LWA_COLORKEY it is -1, which clears the shape mask.
    widget->SetColorKey((flags & LWA_COLORKEY) ? static_cast<long>(colorKey & 0xFFFFFF) : -1);
    // Wayland always composites; on X11 and offscreen we cannot count on it, so the window
    // is shaped to its pixels outside the key colour instead.
    bool compositing = QGuiApplication::platformName().startsWith("wayland");
    if ((flags & LWA_COLORKEY) && compositing) widget->setAttribute(Qt::WA_TranslucentBackground, true);
    // An alpha of 128 gives an opacity of about 0.502; without LWA_ALPHA the window is fully
    // opaque.
    widget->setWindowOpacity((flags & LWA_ALPHA) ? alpha / 255.0 : 1.0);
    widget->update();
    result = TRUE;
  });
  return result;
}
