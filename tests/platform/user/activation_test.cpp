// WM_ACTIVATE when the activation moves between the program's top-level windows, and
// WM_ACTIVATE and WM_ACTIVATEAPP when another program takes it (on a real X display). Which
// window keeps the keyboard: a window that takes no activation never takes it, SetFocus brings
// it to the window's top-level window, a window that goes gives it back to its owner, and the
// last activation asked for wins also when the window system maps an earlier one after it.
#include <gtest/gtest.h>

#include <memory>

#include <QGuiApplication>
#include <QProcess>
#include <QWindow>
#include <QStandardPaths>
#include <QWidget>

#include "platform/user/window.h"
#include "platform/user/window_p.h"
#include "platform/user/winmsg.h"
#include "testwindow.h"

namespace {

size_t Count(TestWindow& window, UINT message) { return window.Messages(message).size(); }

void ShowAndActivate(TestWindow& window) {
  ShowWindow(window.hwnd, SW_SHOWNORMAL);
  SetForegroundWindow(window.hwnd);
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == window.hwnd; }));
}

TEST(ActivationTest, BothWindowsOfAnActivationChangeAreToldAndNameEachOther) {
  TestWindow first, second;
  ShowAndActivate(first);
  ASSERT_FALSE(first.Messages(WM_ACTIVATE).empty());
  EXPECT_EQ(WA_ACTIVE, LOWORD(first.Messages(WM_ACTIVATE).back().wParam));
  struct Row {
    TestWindow* from;
    TestWindow* to;
  } rows[] = {{&first, &second}, {&second, &first}, {&first, &second}};
  for (const Row& row : rows) {
    size_t fromBefore = Count(*row.from, WM_ACTIVATE), toBefore = Count(*row.to, WM_ACTIVATE);
    ShowAndActivate(*row.to);
    ASSERT_TRUE(PumpUntil([&] { return Count(*row.from, WM_ACTIVATE) > fromBefore; }));
    RecordedMessage lost = row.from->Messages(WM_ACTIVATE).back();
    RecordedMessage gained = row.to->Messages(WM_ACTIVATE).back();
    EXPECT_EQ(fromBefore + 1, Count(*row.from, WM_ACTIVATE)) << "once per change";
    EXPECT_EQ(toBefore + 1, Count(*row.to, WM_ACTIVATE));
    EXPECT_EQ(WA_INACTIVE, LOWORD(lost.wParam));
    EXPECT_EQ(row.to->hwnd, reinterpret_cast<HWND>(lost.lParam));
    EXPECT_EQ(WA_ACTIVE, LOWORD(gained.wParam));
    EXPECT_EQ(row.from->hwnd, reinterpret_cast<HWND>(gained.lParam));
  }
}

// The window system's idea of the keyboard focus (xdotool), as an X window id; empty without.
QString XFocus() {
  const QString xdotool = QStandardPaths::findExecutable("xdotool");
  if (xdotool.isEmpty()) return QString();
  QProcess query;
  query.start(xdotool, {"getwindowfocus"});
  query.waitForFinished();
  return QString::fromUtf8(query.readAllStandardOutput()).trimmed();
}

QString XId(HWND hWnd) { return QString::number(user_p::WidgetOf(hWnd)->winId()); }

bool OnTheScreen(HWND hWnd) {
  QWidget* widget = user_p::WidgetOf(hWnd);
  return widget && widget->isVisible() &&
         (QGuiApplication::platformName() != "xcb" || (widget->windowHandle() && widget->windowHandle()->isExposed()));
}

// An overlay (WS_EX_NOACTIVATE, set after creation as a dialog does in its initialisation) shown
// maximised, hidden and shown again on top leaves the keyboard with the window under it.
TEST(ActivationTest, AWindowThatTakesNoActivationLeavesTheKeyboardWhereItIs) {
  TestWindow booth;
  ShowAndActivate(booth);
  TestWindow overlay(booth.hwnd, WS_POPUP);
  SetWindowLongPtrA(overlay.hwnd, GWL_EXSTYLE, WS_EX_LAYERED | WS_EX_NOACTIVATE);
  ShowWindow(overlay.hwnd, SW_SHOWMAXIMIZED);
  ShowWindow(overlay.hwnd, SW_HIDE);
  SetWindowPos(overlay.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  ASSERT_TRUE(PumpUntil([&] { return OnTheScreen(overlay.hwnd); }));
  if (QGuiApplication::platformName() == "xcb") {
    ASSERT_TRUE(PumpUntil([&] { return XFocus() == XId(booth.hwnd); })) << "X focus on " << XFocus().toStdString();
  }
  EXPECT_EQ(booth.hwnd, GetForegroundWindow());
  EXPECT_TRUE(overlay.Messages(WM_ACTIVATE).empty()) << "the overlay was activated";
}

// SetFocus on a window of another top-level window activates that one; a window that goes hands
// the keyboard to its nearest owner that takes it (past an overlay that does not).
TEST(ActivationTest, SetFocusActivatesAndAWindowThatGoesGivesTheKeyboardBack) {
  TestWindow booth, other;
  ShowAndActivate(booth);
  ShowAndActivate(other);
  SetFocus(booth.hwnd);
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == booth.hwnd; }));

  TestWindow overlay(booth.hwnd, WS_POPUP);
  SetWindowLongPtrA(overlay.hwnd, GWL_EXSTYLE, WS_EX_NOACTIVATE);
  ShowWindow(overlay.hwnd, SW_SHOW);
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "hidden");
    auto dialog = std::make_unique<TestWindow>(overlay.hwnd, WS_POPUP | WS_CAPTION);
    ShowAndActivate(*dialog);
    if (destroy) dialog.reset();
    else ShowWindow(dialog->hwnd, SW_HIDE);
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == booth.hwnd; }))
        << "the keyboard is with " << GetForegroundWindow();
  }
}

// A window shown to be activated and, before the window system mapped it, the keyboard asked
// back for the first window: the first keeps it once the second is on the screen (on a real X
// display, where activation follows the mapping).
TEST(ActivationTest, TheLastActivationAskedForWinsXvfb) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs QT_QPA_PLATFORM=xcb (Xvfb)";
  if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "needs xdotool";
  TestWindow booth;
  ShowAndActivate(booth);
  ASSERT_TRUE(PumpUntil([&] { return XFocus() == XId(booth.hwnd); }));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    TestWindow later(booth.hwnd, WS_POPUP);
    ShowWindow(later.hwnd, SW_SHOW);
    SetFocus(booth.hwnd);
    ASSERT_TRUE(PumpUntil([&] { return OnTheScreen(later.hwnd); }));
    // The map, and any activation it set off, came before the exposure: the focus has settled.
    EXPECT_TRUE(PumpUntil([&] { return XFocus() == XId(booth.hwnd); }));
    EXPECT_EQ(XId(booth.hwnd), XFocus()) << "the later window took the keyboard";
  }
}

// Another program's window (xmessage) takes the keyboard focus through the X server, then ours
// takes it back, each as a click would give it (xdotool; without a window manager).
TEST(ActivationTest, AnotherProgramsWindowDeactivatesTheProgramXvfb) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs QT_QPA_PLATFORM=xcb (Xvfb)";
  const QString xmessage = QStandardPaths::findExecutable("xmessage");
  const QString xdotool = QStandardPaths::findExecutable("xdotool");
  if (xmessage.isEmpty() || xdotool.isEmpty()) GTEST_SKIP() << "needs xmessage and xdotool";
  TestWindow ours;
  ShowWindow(ours.hwnd, SW_SHOWNORMAL);
  QWidget* widget = user_p::WidgetOf(ours.hwnd);
  ASSERT_NE(nullptr, widget);
  const QString ourId = QString::number(widget->winId());
  auto focusOurs = [&] {
    QProcess::execute(xdotool, {"windowfocus", "--sync", ourId});
    return PumpUntil([&] { return GetForegroundWindow() == ours.hwnd; });
  };
  ASSERT_TRUE(focusOurs());
  QProcess other;
  other.start(xmessage, {"-name", "tavorin-other-program", "another program"});
  ASSERT_TRUE(other.waitForStarted());
  QString id;
  ASSERT_TRUE(PumpUntil([&] {
    QProcess search;
    search.start(xdotool, {"search", "--onlyvisible", "--classname", "tavorin-other-program"});
    search.waitForFinished();
    id = QString::fromUtf8(search.readAllStandardOutput()).split('\n').value(0).trimmed();
    return !id.isEmpty();
  }));
  size_t activates = Count(ours, WM_ACTIVATE), apps = Count(ours, WM_ACTIVATEAPP);
  QProcess::execute(xdotool, {"windowfocus", id});
  ASSERT_TRUE(PumpUntil([&] { return Count(ours, WM_ACTIVATEAPP) > apps; }));
  EXPECT_EQ(WA_INACTIVE, LOWORD(ours.Messages(WM_ACTIVATE).back().wParam));
  EXPECT_EQ(nullptr, reinterpret_cast<HWND>(ours.Messages(WM_ACTIVATE).back().lParam)) << "not one of ours";
  EXPECT_EQ(static_cast<WPARAM>(FALSE), ours.Messages(WM_ACTIVATEAPP).back().wParam);
  EXPECT_GT(Count(ours, WM_ACTIVATE), activates);

  apps = Count(ours, WM_ACTIVATEAPP);
  ASSERT_TRUE(focusOurs());
  ASSERT_TRUE(PumpUntil([&] { return Count(ours, WM_ACTIVATEAPP) > apps; }));
  EXPECT_EQ(static_cast<WPARAM>(TRUE), ours.Messages(WM_ACTIVATEAPP).back().wParam);
  EXPECT_EQ(WA_ACTIVE, LOWORD(ours.Messages(WM_ACTIVATE).back().wParam));
  other.kill();
  other.waitForFinished();
}

}  // namespace
