// The UI thread's message queue and Qt's event loop: a wake event per batch of messages for the
// UI thread, served on it. Hooks itself into the thread queues before main.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <atomic>

#include "platform/user/message.h"
#include "platform/user/threadqueue_p.h"
#include "platform/user/window.h"
#include "platform/user/window_p.h"
#include "platform/win32/thread.h"

namespace user_p {
namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 0x3a1);

// Lives on the UI thread; each wake event serves the UI queue once.
class UiWaker : public QObject {
 public:
  std::atomic<bool> pending{false};
  bool event(QEvent* e) override {
    if (e->type() != kWakeEvent) return QObject::event(e);
    pending = false;
    ServeUiQueue();
    return true;
  }
};

std::mutex g_uiMutex;
std::shared_ptr<ThreadQueue> g_uiQueue;
UiWaker* g_waker = nullptr;

bool OnQtMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// The UI thread's queue when called on the Qt main thread, else NULL.
std::shared_ptr<ThreadQueue> UiQueueHere() { return OnQtMainThread() ? UiQueue() : nullptr; }

void EndThreadWindows(ThreadQueue* queue) {
  for (HWND hwnd : WindowsOfQueue(queue)) DestroyWindow(hwnd);
}

void PostWakeEvent() {
  if (g_waker && !g_waker->pending.exchange(true)) QCoreApplication::postEvent(g_waker, new QEvent(kWakeEvent));
}

const bool g_hooked = [] {
  SetQueueHooks({&UiQueueHere, &EndThreadWindows, &PostWakeEvent});
  return true;
}();

}  // namespace

std::shared_ptr<ThreadQueue> UiQueue() {
  std::lock_guard<std::mutex> lock(g_uiMutex);
  if (!g_uiQueue) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    // The UI thread's id is known only on it; until it asks, 0 marks "not yet seen".
    g_uiQueue = std::make_shared<ThreadQueue>(OnQtMainThread() ? GetCurrentThreadId() : 0, true);
    g_waker = new UiWaker;
    if (!OnQtMainThread()) g_waker->moveToThread(app->thread());
  }
  return g_uiQueue;
}

bool RunOnUiThread(const std::function<void()>& call) {
  std::shared_ptr<ThreadQueue> ui = UiQueue();
  if (!ui) return false;
  if (OnQtMainThread()) {
    call();
    return true;
  }
  auto item = std::make_shared<SentItem>();
  item->call = call;
  return ui->SendAndWait(item);
}

void ServeUiQueue() {
  std::shared_ptr<ThreadQueue> queue = CurrentQueue();
  queue->RunSentItems();
  MSG msg;
  if (queue->TakePosted(&msg, nullptr, 0, 0, true)) {
    // One message per wake, so a modal loop opened by this message still serves the rest.
    MSG next;
    if (queue->TakePosted(&next, nullptr, 0, 0, false)) queue->Wake();
    if (msg.message != WM_QUIT) FilterAndDispatch(&msg);
  }
  CheckModalLoops();
}

void WakeUiLoop() {
  if (std::shared_ptr<ThreadQueue> ui = UiQueue()) ui->Wake();
}

}  // namespace user_p
