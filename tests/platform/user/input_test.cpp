// AltGr is Ctrl+Alt to the program: key events through the toolkit as QTest sends them (the
// AltGr key's own press and release around a symbol, or the symbol with the group-switch
// modifier), judged by GetKeyState and by an accelerator table, and the symbols still typed
// into an edit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "platform/user/message.h"
#include "platform/user/window_p.h"
#include "testwindow.h"

namespace {

// The toolkit names a key without a name of its own by its character.
const Qt::Key kEuroKey = static_cast<Qt::Key>(0x20AC);

const UINT kPlainTwo = 101, kCtrlAltTwo = 102, kCtrlTwo = 103;

struct Seen {
  UINT command = 0;
  bool control = false, alt = false;
};

// The window's key filter, as the program's is: the accelerators first.
HACCEL g_table = nullptr;
HWND g_window = nullptr;
Seen* g_seen = nullptr;

BOOL Filter(MSG* msg) {
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  if (g_seen) {
    g_seen->control = GetKeyState(VK_CONTROL) & 0x8000;
    g_seen->alt = GetKeyState(VK_MENU) & 0x8000;
  }
  return g_table && TranslateAcceleratorA(g_window, g_table, msg) ? TRUE : FALSE;
}

bool Down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

/// A symbol key as the toolkit delivers it: its Qt key and the text it types.
void Symbol(QWidget* widget, Qt::Key key, const char* text) {
  QTest::sendKeyEvent(QTest::Press, widget, key, QString::fromUtf8(text), Qt::NoModifier);
  QTest::sendKeyEvent(QTest::Release, widget, key, QString::fromUtf8(text), Qt::NoModifier);
}

class AltGrTest : public testing::Test {
 protected:
  void SetUp() override {
    ACCEL keys[] = {{FVIRTKEY, '2', kPlainTwo}, {FVIRTKEY | FCONTROL | FALT, '2', kCtrlAltTwo},
                    {FVIRTKEY | FCONTROL, '2', kCtrlTwo}};
    g_table = CreateAcceleratorTableA(keys, 3);
    g_window = window.hwnd;
    g_seen = &seen;
    window.handler = [this](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
      if (message == WM_COMMAND) seen.command = LOWORD(wParam);
      return 0;
    };
    SetUiMessageFilter(Filter);
    edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 24, window.hwnd,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(7)), nullptr, nullptr);
    ShowWindow(window.hwnd, SW_SHOW);
  }
  void TearDown() override {
    SetUiMessageFilter(nullptr);
    g_seen = nullptr;
    DestroyAcceleratorTable(g_table);
    g_table = nullptr;
  }
  QWidget* Window() { return user_p::WidgetOf(window.hwnd); }
  std::string EditText() {
    char text[64] = {};
    GetWindowTextA(edit, text, sizeof(text));
    return text;
  }

  TestWindow window;
  HWND edit = nullptr;
  Seen seen;
};

TEST_F(AltGrTest, ASymbolTypedWithAltGrIsCtrlAltForKeyStateAndAccelerators) {
  // Without a scan code a symbol is taken as the US key that gives it: '@' is the 2 key.
  struct Row {
    const char* name;
    std::function<void(QWidget*)> keys;
    UINT command;
    bool control, alt;  // as GetKeyState says at the key's message
  } rows[] = {
      {"AltGr pressed and released around '@'",
       [](QWidget* w) {
         QTest::sendKeyEvent(QTest::Press, w, Qt::Key_AltGr, QString(), Qt::NoModifier);
         Symbol(w, Qt::Key_At, "@");
         QTest::sendKeyEvent(QTest::Release, w, Qt::Key_AltGr, QString(), Qt::NoModifier);
       },
       kCtrlAltTwo, true, true},
      {"'@' carrying the group-switch modifier, AltGr let go before the key",
       [](QWidget* w) {
         QTest::sendKeyEvent(QTest::Press, w, Qt::Key_At, QStringLiteral("@"), Qt::GroupSwitchModifier);
         QTest::sendKeyEvent(QTest::Release, w, Qt::Key_At, QStringLiteral("@"), Qt::NoModifier);
       },
       kCtrlAltTwo, true, true},
      {"the plain 2 after AltGr's release", [](QWidget* w) { QTest::keyClick(w, Qt::Key_2); }, kPlainTwo, false, false},
      {"Ctrl+2 after AltGr's release", [](QWidget* w) { QTest::keyClick(w, Qt::Key_2, Qt::ControlModifier); }, kCtrlTwo,
       true, false},
      {"Shift+2 ('@' on a US keyboard) is no Ctrl+Alt",
       [](QWidget* w) { QTest::keyClick(w, Qt::Key_At, Qt::ShiftModifier); }, 0, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    seen = {};
    row.keys(Window());
    EXPECT_EQ(row.command, seen.command);
    EXPECT_EQ(row.control, seen.control);
    EXPECT_EQ(row.alt, seen.alt);
    EXPECT_FALSE(Down(VK_CONTROL));
    EXPECT_FALSE(Down(VK_MENU));
  }
}

TEST_F(AltGrTest, KeyStateHoldsCtrlAndAltExactlyWhileAltGrIsDown) {
  QTest::sendKeyEvent(QTest::Press, Window(), Qt::Key_AltGr, QString(), Qt::NoModifier);
  EXPECT_TRUE(Down(VK_CONTROL));
  EXPECT_TRUE(Down(VK_MENU));
  EXPECT_FALSE(Down(VK_SHIFT));
  // Another key's release does not end it; its own release does.
  Symbol(Window(), Qt::Key_BraceLeft, "{");
  EXPECT_TRUE(Down(VK_CONTROL));
  QTest::sendKeyEvent(QTest::Release, Window(), Qt::Key_AltGr, QString(), Qt::NoModifier);
  EXPECT_FALSE(Down(VK_CONTROL));
  EXPECT_FALSE(Down(VK_MENU));
}

TEST_F(AltGrTest, SymbolsTypedWithAltGrArriveInAnEdit) {
  SetUiMessageFilter(nullptr);  // no accelerator between the keys and the edit
  QWidget* field = user_p::WidgetOf(edit);
  ASSERT_NE(nullptr, field);
  field->setFocus();
  QTest::sendKeyEvent(QTest::Press, field, Qt::Key_AltGr, QString(), Qt::NoModifier);
  Symbol(field, Qt::Key_BraceLeft, "{");
  Symbol(field, Qt::Key_BracketLeft, "[");
  Symbol(field, Qt::Key_At, "@");
  Symbol(field, kEuroKey, "\u20ac");
  QTest::sendKeyEvent(QTest::Release, field, Qt::Key_AltGr, QString(), Qt::NoModifier);
  EXPECT_EQ("{[@\x80", EditText());  // the euro sign in the program's code page
}

}  // namespace
