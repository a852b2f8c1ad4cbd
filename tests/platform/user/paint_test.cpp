/*
 * Checks GDI drawing on toolkit-backed windows: a WM_PAINT handler using BeginPaint, worker
 * threads drawing through GetDC, a layered window's colour key and a parent colouring a static
 * through WM_CTLCOLORSTATIC. Results are read back by rendering the window's widget (PixelOf) or
 * by grabbing the screen, and PaintCounter filters count paint events to show which widgets were
 * repainted. Fill is the drawing step most tests share, with a brush that lives only for the call.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <atomic>
#include <thread>

#include "platform/gdi/wingdi.h"
#include "platform/user/window_p.h"
#include "testwindow.h"

namespace {

// Renders the widget behind the handle and reads one pixel; a handle without a widget gives 0,
// whose channels are all zero, so a colour check fails instead of crashing.
QRgb PixelOf(HWND hwnd, int x, int y) {
  QWidget* widget = user_p::WidgetOf(hwnd);
  return widget ? widget->grab().toImage().pixel(x, y) : 0;
}

// Fills from the origin to (right, bottom); the brush is created and deleted within the call, so
// none is left over between draws.
void Fill(HDC dc, int right, int bottom, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  RECT rect{0, 0, right, bottom};
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

// Counts paint events on whatever it is installed on and returns false so every event still
// reaches the widget; the count is atomic because it is read from the test body while events are
// pumped.
class PaintCounter : public QObject {
 public:
  std::atomic<int> paints{0};
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

}  // namespace

TEST(PaintTest, WmPaintDrawsThroughBeginPaintOntoTheWindow) {
  TestWindow window;
  window.handler = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message != WM_PAINT) return 0;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window.hwnd, &paint);
    if (dc) Fill(dc, 50, 50, RGB(255, 0, 0));
    EndPaint(window.hwnd, &paint);
    return 1;
  };
  ShowWindow(window.hwnd, SW_SHOW);
  // (10, 10) lies inside the 50 x 50 red square the handler fills.
  EXPECT_EQ(qRed(PixelOf(window.hwnd, 10, 10)), 255);
  EXPECT_EQ(qGreen(PixelOf(window.hwnd, 10, 10)), 0);
  // Showing the window must also have erased its background before the paint.
  EXPECT_FALSE(window.Messages(WM_ERASEBKGND).empty());
}

TEST(PaintTest, WorkerDrawsThroughAWindowDcAndTheWindowShowsIt) {
  TestWindow window;
  ShowWindow(window.hwnd, SW_SHOW);
  std::atomic<bool> drawn{false};
  std::thread worker([&] {
    HDC dc = GetDC(window.hwnd);
    if (dc) Fill(dc, 200, 100, RGB(0, 0, 255));
    // ReleaseDC gives 1 for a DC it released; drawn is set only for a real DC, so the assertion
    // below catches a failed GetDC.
    EXPECT_EQ(ReleaseDC(window.hwnd, dc), 1);
    drawn = dc != nullptr;
  });
  worker.join();
  ASSERT_TRUE(drawn);
  QRgb pixel = PixelOf(window.hwnd, 20, 20);
  EXPECT_EQ(qBlue(pixel), 255);
  EXPECT_EQ(qRed(pixel), 0);
}

// Live pictures are drawn many times a second: the window shows what a DC drew (a picture and
// lines over it) without painting the controls beside it again.
TEST(PaintTest, AWorkersPictureAndLinesShowWithoutRepaintingTheControlsBesideThem) {
  TestWindow window;
  SetWindowPos(window.hwnd, nullptr, 0, 0, 300, 240, SWP_NOZORDER | SWP_NOMOVE);
  HWND label = CreateWindowExA(0, "STATIC", "Stay on top", WS_CHILD | WS_VISIBLE, 10, 200, 150, 24, window.hwnd,
                               reinterpret_cast<HMENU>(1013), nullptr, nullptr);
  ASSERT_TRUE(label);
  ShowWindow(window.hwnd, SW_SHOW);
  QWidget* widget = user_p::WidgetOf(window.hwnd);
  ASSERT_TRUE(widget);
  // Waits for the first show and its pending paints before the counters go in, so only paints
  // caused by the worker's drawing are counted.
  PumpUntil([&] { return widget->isVisible(); });
  QCoreApplication::processEvents();
  PaintCounter parent, control;
  widget->installEventFilter(&parent);
  user_p::WidgetOf(label)->installEventFilter(&control);

  // 2 x 2 pixels enlarged to 160 x 120, the second row green, a red line across the bottom.
  const DWORD pixels[4] = {0x000000FF, 0x000000FF, 0x0000FF00, 0x0000FF00};
  std::thread worker([&] {
    HDC dc = GetDC(window.hwnd);
    ASSERT_TRUE(dc);
    BITMAPINFO info{};
    // The negative height makes the bitmap top-down, so the first two pixels are the top row;
    // stretched to 120 rows, the top row covers y 30 to 89 and the second y 90 to 149, and 2 is
    // the number of scan lines copied.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(StretchDIBits(dc, 20, 30, 160, 120, 0, 0, 2, 2, pixels, &info, DIB_RGB_COLORS, SRCCOPY), 2);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    // The line at y 160 runs below the picture; the label at y 200 to 224 is outside both.
    MoveToEx(dc, 20, 160, nullptr);
    LineTo(dc, 180, 160);
    SelectObject(dc, old);
    DeleteObject(pen);
    ReleaseDC(window.hwnd, dc);
  });
  worker.join();
  PumpUntil([&] { return parent.paints > 0; });
  QCoreApplication::processEvents();
  EXPECT_EQ(control.paints, 0) << "the control lies outside what was drawn";

  // Reads what the screen shows; the 0xFFFFFF mask drops alpha so only RGB is compared. (25, 35)
  // is in the top row, (175, 145) in the second and (100, 160) on the line.
  QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
  auto shown = [&](int x, int y) { return screen.pixel(origin + QPoint(x, y)) & 0xFFFFFFu; };
  EXPECT_EQ(shown(25, 35), 0x0000FFu);
  EXPECT_EQ(shown(175, 145), 0x00FF00u);
  EXPECT_EQ(shown(100, 160), 0xFF0000u);
}

TEST(PaintTest, DcFailuresAreReportedNotCrashed) {
  // GetDC for a handle that names no window gives null, and ReleaseDC of a DC it never handed out
  // gives 0.
  EXPECT_EQ(GetDC(DwordToHwnd(0x7FFFFFF2u)), nullptr);
  TestWindow window;
  EXPECT_EQ(ReleaseDC(window.hwnd, reinterpret_cast<HDC>(0x1234)), 0);
  PAINTSTRUCT paint;
  std::thread worker([&] { EXPECT_EQ(BeginPaint(window.hwnd, &paint), nullptr); });  // UI thread only
  worker.join();
}

TEST(PaintTest, LayeredColourKeyNeedsTheLayeredStyleAndIsCutOutWithoutACompositor) {
  TestWindow plain;
  // Without WS_EX_LAYERED the attributes are refused.
  EXPECT_FALSE(SetLayeredWindowAttributes(plain.hwnd, RGB(255, 0, 255), 255, LWA_COLORKEY));
  HWND layered = CreateWindowExA(WS_EX_LAYERED, "TavorinTestWindow", "overlay", WS_POPUP, 0, 0, 60, 60, nullptr,
                                 nullptr, nullptr, nullptr);
  ASSERT_TRUE(layered);
  EXPECT_TRUE(SetLayeredWindowAttributes(layered, RGB(255, 0, 255), 255, LWA_COLORKEY));
  ShowWindow(layered, SW_SHOW);
  HDC dc = GetDC(layered);
  // The whole 60 x 60 window takes the key colour, then a 20 x 20 red square goes over its
  // top-left corner: (5, 5) is red and kept, (40, 40) is key colour and cut out.
  Fill(dc, 60, 60, RGB(255, 0, 255));
  Fill(dc, 20, 20, RGB(255, 0, 0));
  ReleaseDC(layered, dc);
  QWidget* widget = user_p::WidgetOf(layered);
  widget->grab();  // paints
  // Offscreen there is no compositor: the window's shape leaves the key colour out, so it
  // shows (and passes clicks to) what lies below.
  QRegion shape = widget->mask();
  EXPECT_TRUE(shape.contains(QPoint(5, 5)));
  EXPECT_FALSE(shape.contains(QPoint(40, 40)));
  EXPECT_EQ(qRed(PixelOf(layered, 5, 5)), 255);
  // Switching to LWA_ALPHA drops the key, and with it the mask.
  EXPECT_TRUE(SetLayeredWindowAttributes(layered, RGB(255, 0, 255), 255, LWA_ALPHA));
  EXPECT_TRUE(widget->mask().isEmpty()) << "without a key the whole window shows again";
  DestroyWindow(layered);
}

TEST(PaintTest, ParentColoursAStaticThroughCtlColor) {
  TestWindow parent;
  HWND label = CreateWindowExA(0, "STATIC", "WARNING WARNING", WS_CHILD | WS_VISIBLE, 0, 0, 150, 24, parent.hwnd,
                               reinterpret_cast<HMENU>(1012), nullptr, nullptr);
  ASSERT_TRUE(label);
  // Sets the text colour only for this label and returns 0, so no brush is supplied.
  parent.handler = [&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == label) {
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 0, 0));
    }
    return 0;
  };
  ShowWindow(parent.hwnd, SW_SHOW);
  QImage shot = user_p::WidgetOf(label)->grab().toImage();
  // Counts strongly red pixels; more than 10 means the text itself was drawn red, not just a stray
  // edge pixel.
  int red = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      QRgb pixel = shot.pixel(x, y);
      if (qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80) ++red;
    }
  }
  EXPECT_GT(red, 10);
  EXPECT_FALSE(parent.Messages(WM_CTLCOLORSTATIC).empty());
}
