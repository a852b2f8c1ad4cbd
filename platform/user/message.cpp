/*
 * Runs the program's message loops. Worker threads read their own per-thread queue through
 * GetMessageA, PeekMessageA and RunModalLoop. The UI thread runs Qt's event loop instead, with
 * RunModalLoop nesting a QEventLoop for each modal wait. PostQuitMessage on the UI thread sets a
 * shared quit flag and code, which end the main loop and every registered modal loop. On other
 * threads it posts WM_QUIT to the calling thread's queue. An optional message filter sees
 * UI-thread messages before they are dispatched.
 */
#include "platform/user/message.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <vector>

#include "platform/user/hwndwidget_p.h"
#include "platform/user/threadqueue_p.h"
#include "platform/user/window.h"
#include "platform/user/window_p.h"
#include "platform/win32/error.h"
#include "platform/win32/sync.h"

using namespace user_p;

namespace {

// Set only by PostQuitMessage on the UI thread. RunUiMessageLoop clears the flag and hands back
// the code, resetting it to 0 through exchange.
std::atomic<bool> g_quit{false};
std::atomic<int> g_quitCode{0};
bool g_inMainLoop = false;  // RunUiMessageLoop's QCoreApplication::exec is running
// Set by SetUiMessageFilter; nullptr means messages go straight to dispatch.
MESSAGEFILTER g_filter = nullptr;

// Pairs a caller's done flag with the QEventLoop waiting on it. The loop lives on RunModalLoop's
// stack, so its entry must be removed before that call returns.
struct ModalLoop {
  const volatile BOOL* done;
  QEventLoop* loop;
};
std::vector<ModalLoop> g_modalLoops;  // UI thread only

}  // namespace

namespace user_p {

// A QEventLoop does not watch the done flag itself, so this must run after a flag changes or a
// quit is asked for. Quitting makes exec return, and RunModalLoop then re-checks its condition.
void CheckModalLoops() {
  for (ModalLoop& modal : g_modalLoops) {
    if (*modal.done || g_quit) modal.loop->quit();
  }
}

}  // namespace user_p

// FALSE before a QCoreApplication exists.
BOOL IsUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

// Worker threads only. The UI thread gets -1 and ERROR_NOT_SUPPORTED. WM_QUIT yields FALSE, so the
// usual loop that runs while GetMessage returns more than zero ends. Sent items run before every
// attempt and after every wait.
BOOL GetMessageA(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax) {
  if (!msg) return -1;
  if (IsUiThread()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  for (;;) {
    queue->RunSentItems();
    if (queue->TakePosted(msg, hWnd, filterMin, filterMax, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    queue->WaitForWork();
  }
}

// Never waits. PM_REMOVE decides whether the message found is taken out of the queue.
BOOL PeekMessageA(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) return FALSE;
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  queue->RunSentItems();
  return queue->TakePosted(msg, hWnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  // A WM_TIMER message with a non-zero lParam carries a callback, which is called in place of the
  // window procedure.
  if (msg->message == WM_TIMER && msg->lParam) {
    typedef void(CALLBACK * TimerCallback)(HWND, UINT, UINT_PTR, DWORD);
    reinterpret_cast<TimerCallback>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  return msg->hwnd ? CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

// Generates no messages; it only reports TRUE for key-down messages.
BOOL TranslateMessage(const MSG* msg) {
  // Character messages come with the key events already.
  return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
  if (IsUiThread()) {
    g_quitCode = exitCode;
    g_quit = true;
    // Qt's exit() also makes every event loop started after it return at once (a menu, a
    // message box): ask it only of a running main loop; before that the flag is enough.
    if (g_inMainLoop) QCoreApplication::exit(exitCode);
    CheckModalLoops();
    return;
  }
  // The exit code travels in wParam, to the calling thread's own queue.
  MSG msg{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, GetTickCount(), {0, 0}};
  CurrentQueue()->Post(msg);
}

// Returns -1 off the UI thread. If a quit was asked for before the call, exec is skipped. The flag
// is cleared afterwards, so a later call runs again.
int RunUiMessageLoop() {
  if (!IsUiThread()) return -1;
  CurrentQueue();
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    app->setQuitOnLastWindowClosed(false);  // the program decides when to quit
  }
  if (!g_quit) {
    g_inMainLoop = true;
    QCoreApplication::exec();
    g_inMainLoop = false;
  }
  g_quit = false;
  return g_quitCode.exchange(0);
}

// Worker threads pump their own queue until *done is set. The UI thread spins a registered
// QEventLoop, which also stops once a quit is asked for.
void RunModalLoop(const volatile BOOL* done) {
  if (!done) return;
  if (!IsUiThread()) {
    std::shared_ptr<ThreadQueue> queue = CurrentQueue();
    MSG msg;
    while (!*done) {
      queue->RunSentItems();
      if (*done) break;
      if (queue->TakePosted(&msg, nullptr, 0, 0, true)) {
        if (msg.message == WM_QUIT) {
          queue->Post(msg);  // the outer loop must end too
          break;
        }
        DispatchMessageA(&msg);
      } else {
        queue->WaitForWork();
      }
    }
    return;
  }
  CurrentQueue();
  QEventLoop loop;
  g_modalLoops.push_back({done, &loop});
  while (!*done && !g_quit) loop.exec();
  // Entries are matched by loop address, because nested modal loops each remove only their own
  // entry.
  for (auto it = g_modalLoops.begin(); it != g_modalLoops.end(); ++it) {
    if (it->loop == &loop) {
      g_modalLoops.erase(it);
      break;
    }
  }
}

// Drains what is waiting without blocking.
void PumpWaitingMessages() {
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  MSG msg;
  if (!IsUiThread()) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    return;
  }
  // Bounded, so a message that re-posts itself cannot hold the caller forever.
  for (int round = 0; round < 10000; ++round) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    queue->RunSentItems();
    // Stops at the first round with no posted message left.
    if (!queue->TakePosted(&msg, nullptr, 0, 0, true)) break;
    // A WM_QUIT taken here is discarded.
    if (msg.message != WM_QUIT) FilterAndDispatch(&msg);
  }
}

namespace user_p {

// Unlike FilterAndDispatch, this does not check the calling thread.
BOOL PreTranslateInput(MSG* msg) { return g_filter && g_filter(msg) ? TRUE : FALSE; }

}  // namespace user_p

void SetUiMessageFilter(MESSAGEFILTER filter) { g_filter = filter; }

// The filter is consulted only on the UI thread. When it returns true, the message counts as
// consumed and 0 is returned without dispatch.
LRESULT FilterAndDispatch(MSG* msg) {
  if (g_filter && IsUiThread() && g_filter(msg)) return 0;
  return DispatchMessageA(msg);
}
