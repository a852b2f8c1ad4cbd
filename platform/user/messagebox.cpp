/*
 * Shows Win32-style message boxes with QMessageBox and keeps a record of each one. MessageBoxA
 * first takes a scripted answer queued by PushMessageBoxAnswer. Failing that, a test run gives the
 * default button, and otherwise a modal box is run on the UI thread. MessageBoxWithoutWaiting
 * records the box at once and queues a non-modal one to be shown later. EndMessageBoxes rejects
 * the boxes whose exec is running, and GetShownMessageBoxes reads the record.
 */
#include "platform/user/messagebox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/user/activation_p.h"
#include "platform/user/qtstring_p.h"
#include "platform/user/threadqueue_p.h"
#include "platform/user/window_p.h"
#include "platform/user/winmsg.h"
#include "platform/win32/trace.h"

using namespace user_p;

namespace {

// Guards g_answers and g_shown, which any thread may touch; g_open is not under it.
std::mutex g_mutex;
// First in, first out: each box takes the front answer instead of asking the user.
std::deque<int> g_answers;
// Every box, scripted or not, with its answer. A non-waiting box that was not scripted keeps
// answer 0.
std::vector<ShownMessageBox> g_shown;
std::vector<QMessageBox*> g_open;  // UI thread only: the boxes whose loops are on the stack

struct Button {
  int id;
  const char* label;
};

// Button order is the order MB_DEFBUTTONn counts in. MB_OK and any value not listed give a single
// OK button.
std::vector<Button> ButtonsOf(UINT buttons) {
  switch (buttons) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
  }
  return {{IDOK, "OK"}};
}

int DefaultAnswer(UINT type) {
  std::vector<Button> buttons = ButtonsOf(type & MB_TYPEMASK);
  // MB_DEFBUTTON2 (0x100) gives index 1. MB_YESNO with MB_DEFBUTTON3 gives index 2, which is out
  // of range and falls back to 0, so the answer is IDYES.
  size_t index = (type & MB_DEFMASK) >> 8;
  return buttons[index < buttons.size() ? index : 0].id;
}

// The box's text, icon and buttons; the buttons with the answers they give.
std::vector<std::pair<QAbstractButton*, int>> SetUpBox(QMessageBox& box, const std::string& text,
                                                       const std::string& caption, UINT type) {
  box.setWindowTitle(ToQString(caption));
  box.setText(ToQString(text));
  // Icon values not listed leave the box without an icon.
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
  }
  // Both MB_TOPMOST and MB_SYSTEMMODAL map to staying on top.
  if (type & (MB_TOPMOST | MB_SYSTEMMODAL)) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  std::vector<Button> buttons = ButtonsOf(type & MB_TYPEMASK);
  std::vector<std::pair<QAbstractButton*, int>> made;
  for (const Button& button : buttons) {
    // Cancel and No take the reject role; every other button accepts.
    QMessageBox::ButtonRole role = button.id == IDCANCEL || button.id == IDNO ? QMessageBox::RejectRole
                                                                                : QMessageBox::AcceptRole;
    QPushButton* push = box.addButton(ToQString(button.label), role);
    made.push_back({push, button.id});
    if (button.id == DefaultAnswer(type)) box.setDefaultButton(push);
    // Escape goes to Cancel, or to the sole button of a one-button box. Yes/No gets no escape
    // button here.
    if (button.id == IDCANCEL || (buttons.size() == 1)) box.setEscapeButton(push);
  }
  return made;
}

int AskUser(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  // The box is parented to the owner's top-level widget, or has no parent when the handle has no
  // widget.
  QMessageBox box(WidgetOf(owner) ? WidgetOf(owner)->window() : nullptr);
  std::vector<Button> buttons = ButtonsOf(type & MB_TYPEMASK);
  std::vector<std::pair<QAbstractButton*, int>> made = SetUpBox(box, text, caption, type);
  // Listed only while exec runs, so EndMessageBoxes can reach it. It is removed before return
  // because the box lives on the stack.
  g_open.push_back(&box);
  box.exec();
  std::erase(g_open, &box);
  HandBackActivation(&box);
  for (auto& [push, id] : made) {
    if (box.clickedButton() == push) return id;
  }
  // Closed without a button: Cancel when there is one, else the only button.
  for (const Button& button : buttons) {
    if (button.id == IDCANCEL) return IDCANCEL;
  }
  // Several buttons and no Cancel give 0. For example, a Yes/No box rejected by EndMessageBoxes
  // returns 0.
  return buttons.size() == 1 ? buttons[0].id : 0;
}

}  // namespace

// TRUE when the variable is set, non-empty and not "0"; values such as "1" or "yes" count.
BOOL IsUserTestRun() {
  const char* test = std::getenv("TAVORIN_TEST");
  return test && *test && std::string(test) != "0" ? TRUE : FALSE;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  // Missing text becomes empty and a missing caption becomes "Error". Only the icon and
  // button-type bits of the type are kept.
  ShownMessageBox shown{text ? text : "", caption ? caption : "Error", type & MB_ICONMASK, type & MB_TYPEMASK, 0};
  TRACE("MessageBox: %s: %s\n", shown.caption.c_str(), shown.text.c_str());
  bool scripted = false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_answers.empty()) {
      shown.answer = g_answers.front();
      g_answers.pop_front();
      scripted = true;
    }
  }
  if (!scripted) {
    if (IsUserTestRun()) {
      shown.answer = DefaultAnswer(type);
    } else if (!RunOnUiThread([&] { shown.answer = AskUser(owner, shown.text, shown.caption, type); })) {
      return 0;
    }
  }
  // Recorded only after the answer is known, so the record holds the final answer.
  std::lock_guard<std::mutex> lock(g_mutex);
  g_shown.push_back(shown);
  return shown.answer;
}

void MessageBoxWithoutWaiting(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  ShownMessageBox shown{text ? text : "", caption ? caption : "Error", type & MB_ICONMASK, type & MB_TYPEMASK, 0};
  TRACE("MessageBox (not waited for): %s: %s\n", shown.caption.c_str(), shown.text.c_str());
  bool answered = false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_answers.empty()) {
      shown.answer = g_answers.front();
      g_answers.pop_front();
      answered = true;
    }
    g_shown.push_back(shown);
  }
  QCoreApplication* application = QCoreApplication::instance();
  // Nothing is shown when the box was scripted, during a test run, or without an application.
  if (answered || IsUserTestRun() || !application) return;
  // Built on the UI thread whenever it next runs its loop; it takes no keyboard from the window
  // under it and goes when answered.
  QMetaObject::invokeMethod(
      application,
      [owner, text = shown.text, caption = shown.caption, type] {
        // Text and caption were copied into the capture, so the caller's pointers need not outlive
        // the queued call.
        auto* box = new QMessageBox(WidgetOf(owner) ? WidgetOf(owner)->window() : nullptr);
        // Deleted when closed. Nothing else keeps this pointer, and EndMessageBoxes never reaches
        // it because it is not in g_open.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setAttribute(Qt::WA_ShowWithoutActivating);
        box->setWindowModality(Qt::NonModal);
        SetUpBox(*box, text, caption, type);
        box->show();
      },
      Qt::QueuedConnection);
}

// Rejecting a box makes its AskUser return Cancel or its sole button. TRUE when at least one box
// was open.
BOOL EndMessageBoxes() {
  BOOL any = FALSE;
  RunOnUiThread([&] {
    any = g_open.empty() ? FALSE : TRUE;
    for (QMessageBox* box : g_open) box->reject();
  });
  return any;
}

void PushMessageBoxAnswer(int answer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_answers.push_back(answer);
}

// Returns a copy taken under the lock.
std::vector<ShownMessageBox> GetShownMessageBoxes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_shown;
}

// Drops both the record and any scripted answers not yet used.
void ClearMessageBoxes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_shown.clear();
  g_answers.clear();
}
