// Dialogs on a real X display (Xvfb, without a window manager and with openbox): a printer's
// Properties box opened from Printer Setup stays above it and above the window that owns them
// whatever raises that window, and a dialog the user resizes stays where it stands. Offscreen
// these cases skip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "platform/mfc/dialogscript.h"
#include "platform/user/window_p.h"
#include "printlayout/PhotoboothPrinterSetupDlg.h"
#include "sharing/ResendEmailDlg.h"
#include "sharing/SharingResource.h"
#include "tests/app/dialogs/RealDisplay.h"

namespace {

class DialogsOnARealDisplayTest : public testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X display";
    ClearDialogScripts();
  }
  void TearDown() override { ClearDialogScripts(); }
};

/// Waits (bounded) for the modal box whose title ends so.
QDialog* WaitForBox(const QString& titleEnd) {
  const ULONGLONG start = GetTickCount64();
  while (GetTickCount64() - start < 20000) {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (box && box->isVisible() && box->windowTitle().endsWith(titleEnd)) return box;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return nullptr;
}

QPushButton* ButtonOf(QWidget* box, const QString& text) {
  for (QPushButton* button : box->findChildren<QPushButton*>())
    if (button->text().remove('&') == text) return button;
  return nullptr;
}

TEST_F(DialogsOnARealDisplayTest, XvfbAPrintersPropertiesBoxStaysAbovePrinterSetupAndItsOwner) {
  // The main window that owns Printer Setup.
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, "#32770", "Tavorin - Owner", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 1300, 700,
                             nullptr, nullptr));
  owner.ShowWindow(SW_SHOW);
  QWidget* ownerWindow = user_p::WidgetOf(owner.m_hWnd);
  ASSERT_NE(nullptr, ownerWindow);
  Settle(ownerWindow);

  int ownerAt = -1, setupAt = -1, boxAt = -1;
  bool chosen = false, accepted = false;
  PushDialogScript(
      DialogScript(IDD_PHOTOBOOTH_PRINTER_SETUP)
          .Call([&](CDialog* setup) {
            QWidget* setupWindow = user_p::WidgetOf(setup->m_hWnd);
            Settle(setupWindow);
            // The Properties box runs a loop of its own: these steps run from inside it.
            QTimer::singleShot(0, [&, setupWindow] {
              QDialog* box = WaitForBox(" Properties");
              if (!box) return;
              Settle(box);
              // A paper size chosen from the list, as the user does: the list closes over the windows.
              auto* paper = box->findChild<QComboBox*>();
              const int before = paper ? paper->currentIndex() : -1;
              if (paper) QTest::mouseClick(paper, Qt::LeftButton);
              PumpFor(500);
              if (QWidget* popup = QApplication::activePopupWidget()) {
                QWidget* list = popup->findChild<QListView*>();
                QTest::keyClick(list ? list : popup, before == 0 ? Qt::Key_Down : Qt::Key_Up);
                QTest::keyClick(list ? list : popup, Qt::Key_Return);
              }
              PumpFor(500);
              chosen = paper && paper->currentIndex() != before;
              // The owner raised, as a click on it or its exposure after the list raises it.
              ::SetWindowPos(owner.m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
              PumpFor(800);
              ownerAt = StackingIndex(ownerWindow);
              setupAt = StackingIndex(setupWindow);
              boxAt = StackingIndex(box);
              const QString folder = QString::fromUtf8(TAVORIN_BINARY_DIR) + "/test-output";
              QDir().mkpath(folder);
              box->screen()->grabWindow(0).save(folder + "/printer-properties-1366x768" + PictureSuffix() + ".png");
              if (QPushButton* ok = ButtonOf(box, "OK")) {
                QTest::mouseClick(ok, Qt::LeftButton);
                accepted = true;
              }
              if (box->isVisible()) box->reject();
            });
            ::SendMessageA(::GetDlgItem(setup->m_hWnd, IDC_PBPS_SETUP_PRINTER), BM_CLICK, 0, 0);
          })
          .Press(IDCANCEL));
  CPhotoboothPrinterSetupDlg setup(&owner);
  setup.DoModal();
  owner.DestroyWindow();
  EXPECT_TRUE(accepted) << "the Properties box did not open or had no OK";
  EXPECT_TRUE(chosen) << "the paper list gave no other paper";
  EXPECT_GE(ownerAt, 0);
  EXPECT_GT(setupAt, ownerAt) << "Printer Setup below its owner";
  EXPECT_GT(boxAt, setupAt) << "the Properties box below Printer Setup";
}

TEST_F(DialogsOnARealDisplayTest, XvfbADialogTheUserResizesStaysWhereItIs) {
  const QString xdotool = QStandardPaths::findExecutable("xdotool");
  if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed";
  RECT before{}, after{};
  QSize resized;
  PushDialogScript(DialogScript(IDD_RESEND_EMAIL)
                       .Call([&](CDialog* dialog) {
                         QWidget* window = user_p::WidgetOf(dialog->m_hWnd);
                         Settle(window);
                         ::GetWindowRect(dialog->m_hWnd, &before);
                         // Another program resizes it through the X server, as a drag of its frame does
                         // (to a size a window manager leaves where it is on this screen).
                         QProcess::execute(xdotool, {"windowsize", QString::number(window->winId()), "900", "500"});
                         const ULONGLONG start = GetTickCount64();
                         while (window->size() != QSize(900, 500) && GetTickCount64() - start < 10000)
                           QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                         PumpFor(500);
                         resized = window->size();
                         ::GetWindowRect(dialog->m_hWnd, &after);
                       })
                       .Press(IDCANCEL));
  CResendEmailDlg dialog(nullptr);
  dialog.DoModal();
  EXPECT_EQ(QSize(900, 500), resized);
  EXPECT_EQ(before.left, after.left);
  EXPECT_EQ(before.top, after.top);
}

}  // namespace
