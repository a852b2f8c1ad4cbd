// Taps through a real X server (xdotool on Xvfb): Start on the booth's ready screen arms a
// session, Confirm on the confirm screen ends it with 1; the confirm screen is saved as a
// screenshot. Skipped unless the window layer runs on xcb.
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>
#include <filesystem>

#include "camera/Camera.h"
#include "photobooth/ConfirmPrintingDlg.h"
#include "photobooth/FullscreenDlg.h"
#include "settings/TouchActionTable.h"
#include "platform/mfc/dialogscript.h"
#include "tests/photobooth/BoothTestSupport.h"

namespace {

// Builds a path in the test-output folder under the build tree, creating that folder and any
// missing parents first so the screenshot save at the end of the test has somewhere to go; a
// folder that already exists is left as it is.
QString OutputPath(const char* name) {
  QString folder = QString::fromUtf8(TAVORIN_BINARY_DIR) + "/test-output";
  std::filesystem::create_directories(folder.toStdString());
  return folder + "/" + name;
}

// Waits by the tick clock rather than sleeping, handling events in slices of at most 20 ms, so
// paints, window creation and the pointer events that xdotool injects into the X server are
// processed before the test looks at the screen.
void Settle(int ms = 700) {
  ULONGLONG until = GetTickCount64() + ms;
  while (GetTickCount64() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

/// A screen picture with labelled buttons where the touch areas lie.
void WriteScreen(const std::filesystem::path& path, QSize size, const char* title,
                 std::vector<std::pair<QRect, QString>> buttons) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(QColor(20, 30, 70));
  QPainter painter(&image);
  QFont font("Arial");
  font.setPixelSize(40);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 20, size.width(), 80), Qt::AlignCenter, title);
  for (const auto& [rect, label] : buttons) {
    // Only the button labelled Cancel is red; every other button is green, and the last check of
    // the test reads that green on the Confirm button.
    painter.fillRect(rect, label == "Cancel" ? QColor(170, 40, 40) : QColor(40, 150, 60));
    painter.drawText(rect, Qt::AlignCenter, label);
  }
  painter.end();
  ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "JPG", 92));
}

/// A click of the X server's pointer at a client point of the window.
void XClick(HWND window, QPoint at) {
  // xdotool moves the real X pointer in root-window coordinates, so the client point is first
  // mapped to global through the widget behind the window handle; --sync waits for the pointer to
  // arrive before button 1 is clicked, and any non-zero exit of the shell command fails the test.
  QPoint global = user_p::WidgetOf(window)->mapToGlobal(at);
  std::string command = "xdotool mousemove --sync " + std::to_string(global.x()) + " " + std::to_string(global.y()) +
                        " click 1";
  ASSERT_EQ(0, std::system(command.c_str()));
}

class ConfirmPrintingXvfbTest : public ViewTestBase {
 protected:
  void SetUp() override {
    // Both skips come before the base SetUp, so no view is built when the window layer is not xcb
    // or when the shell cannot find xdotool.
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs QT_QPA_PLATFORM=xcb (Xvfb)";
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "needs xdotool";
    ViewTestBase::SetUp();
  }
};

TEST_F(ConfirmPrintingXvfbTest, XvfbTapsOnStartAndConfirmAndAScreenshotOfTheConfirmScreen) {
  QSize screen = QGuiApplication::primaryScreen()->size();
  std::filesystem::path folder = FreshBoothFolder("xvfb-confirm");
  // On a 1920 x 1080 screen Start is 400 x 160 at (760, 460) in the middle, Confirm is 360 x 120
  // at (1460, 900) at bottom right, and Cancel is the same size at (100, 900) at bottom left.
  QRect start(screen.width() / 2 - 200, screen.height() / 2 - 80, 400, 160);
  QRect confirm(screen.width() - 460, screen.height() - 180, 360, 120);
  QRect cancel(100, screen.height() - 180, 360, 120);
  WriteScreen(folder / "ready.jpg", screen, "Touch Start", {{start, "Start"}});
  WriteScreen(folder / "confirm_printing.jpg", screen, "Print this page?", {{confirm, "Confirm"}, {cancel, "Cancel"}});
  // The composed page: two photos side by side on white.
  QImage pageImage(1200, 800, QImage::Format_RGB32);
  pageImage.fill(Qt::white);
  // Each temporary QPainter paints and ends within its own statement. The left photo is orange
  // with red 200, and that red above 150 at (width / 2 - 100, height / 2) is what the wait loop
  // and the final check look for.
  QPainter(&pageImage).fillRect(QRect(40, 40, 540, 720), QColor(200, 120, 40));
  QPainter(&pageImage).fillRect(QRect(620, 40, 540, 720), QColor(60, 120, 200));
  ASSERT_TRUE(pageImage.save(QString::fromStdString((folder / "page.jpg").string()), "JPG", 92));

  m_view->m_strPhotoboothImagesDir = folder.string().c_str();
  m_view->m_pCamera = new CCamera(m_view);
  m_view->m_nPhotoboothUseMouseToTrigger = 5;
  m_view->m_nNumberOfPhotoboothImages = 2;
  // Every slot is emptied so only the three areas below can match a tap. QRect::right() and
  // bottom() give the last pixel inside the rectangle (left + width - 1), which fits the inclusive
  // area edges the touch tests check.
  for (PhotoboothTouchscreenButton& area : m_view->m_touchscreenButtons) area = {};
  m_view->m_touchscreenButtons[0] = {kTouchStart, start.left(), start.top(), start.right(), start.bottom()};
  m_view->m_touchscreenButtons[1] = {kTouchConfirmPrinting, confirm.left(), confirm.top(), confirm.right(),
                                     confirm.bottom()};
  m_view->m_touchscreenButtons[2] = {kTouchCancelPrinting, cancel.left(), cancel.top(), cancel.right(),
                                     cancel.bottom()};
  m_view->m_bPhotoboothActive = true;
  CFullscreenDlg booth(m_view, 1);
  m_view->m_pFullscreenDlg = &booth;
  ASSERT_TRUE(booth.Create(IDD_FULLSCREEN, m_view));
  Settle();
  XClick(booth.m_hWnd, start.center());
  EXPECT_TRUE(PumpUntil([&] { return m_view->m_nShotsLeft == 2; }, 10000)) << "Start armed a session";
  // Put back to -1, the value the touch tests treat as no session, once the tap on Start is seen
  // to have armed one.
  m_view->m_nShotsLeft = -1;

  PipSession page;
  ASSERT_NE(0, cLoadImage(page.m_hSession, (folder / "page.jpg").string().c_str(), 0, 0, 0));
  int copies = 1;
  // copies is handed over by pointer and read again after the dialog ends, and must still be 1
  // after a single tap on Confirm.
  CConfirmPrintingDlg dialog(&booth, &copies, page, m_view->m_touchscreenButtons);
  dialog.m_strBackgroundPath = (folder / "confirm_printing.jpg").string().c_str();
  dialog.m_nPreviewW = screen.width() / 2;
  dialog.m_nPreviewH = screen.height() / 2;
  QImage shot;
  CString title;
  // While DoModal runs, the script records the window title. It then grabs the whole screen after
  // every Settle until the probe pixel's red passes 150 or 15 seconds go by, and only then taps
  // Confirm through X. The RunUntil predicate never turns true, so the tap is what has to end the
  // dialog.
  PushDialogScript(DialogScript(IDD_CONFIRM_PRINTING)
                       .Call([&](CDialog* d) {
                         d->GetWindowText(title);
                         ULONGLONG until = GetTickCount64() + 15000;
                         do {
                           Settle();
                           shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
                         } while (GetTickCount64() < until && shot.pixelColor(screen.width() / 2 - 100,
                                                                              screen.height() / 2).red() < 150);
                         XClick(d->m_hWnd, confirm.center());
                       })
                       .RunUntil([] { return false; }));
  INT_PTR result = dialog.DoModal();
  // The booth lives on the stack, so the view's pointer to it is cleared before its window is
  // destroyed.
  m_view->m_pFullscreenDlg = nullptr;
  booth.DestroyWindow();
  ASSERT_TRUE(shot.save(OutputPath("confirm-screen.png")));
  EXPECT_EQ(IDOK, result) << "the tap on Confirm";
  EXPECT_EQ(1, copies);
  EXPECT_TRUE(std::string(title.GetString()).ends_with("confirm_printing.jpg"));
  EXPECT_GT(shot.pixelColor(screen.width() / 2 - 100, screen.height() / 2).red(), 150) << "the page's left photo";
  // Five pixels below Confirm's top edge, inside the button, a green channel above 100 shows that
  // the button picture from confirm_printing.jpg was drawn under the tap.
  EXPECT_GT(shot.pixelColor(confirm.center().x(), confirm.top() + 5).green(), 100) << "the Confirm button";
}

}  // namespace
