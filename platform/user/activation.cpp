// Activation in the program's order: the last window asked for gets the keyboard, also when an
// earlier one maps after it, and a window that goes hands the keyboard back to its owner.
#include "platform/user/activation_p.h"

#include <QApplication>
#include <QPointer>
#include <QWindow>

namespace user_p {
namespace {

// Asked for while not yet on the screen.
QPointer<QWidget> g_pending;
// The window last asked to be active (the window system may not have told us yet).
QPointer<QWidget> g_lastAsked;

bool TakesFocus(QWidget* window) { return !(window->windowFlags() & Qt::WindowDoesNotAcceptFocus); }

QWidget* OwnerOf(QWidget* window) { return window->parentWidget() ? window->parentWidget()->window() : nullptr; }

bool Owns(QWidget* owner, QWidget* window) {
  for (QWidget* w = window; w; w = OwnerOf(w)) {
    if (w == owner) return true;
  }
  return false;
}

// A modal window blocks every window but itself and those it owns. A modal window on its way
// off the screen (leaving) blocks nothing: the modal windows still shown do.
bool BlockedByModal(QWidget* window, QWidget* leaving = nullptr) {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal) return false;
  if (modal != leaving) return !Owns(modal, window);
  for (QWidget* other : QApplication::topLevelWidgets()) {
    if (other != leaving && other->isVisible() && other->isModal() && !Owns(other, window)) return true;
  }
  return false;
}

// Activating an unmapped window makes the window system activate it whenever it maps, after any
// later request: such a window is activated here once it is exposed, if still the one wanted.
class ActivateWhenExposed : public QObject {
 public:
  explicit ActivateWhenExposed(QWidget* window) : QObject(window), m_window(window) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* handle = static_cast<QWindow*>(watched);
    if (event->type() == QEvent::Expose && g_pending == m_window && handle->isExposed()) {
      g_pending = nullptr;
      m_window->activateWindow();
    }
    return false;
  }

 private:
  QWidget* m_window;
};

// The window is active or is the last one asked to be (the window system may lag behind).
bool HoldsActivation(QWidget* window) {
  return window == QApplication::activeWindow() || window == g_lastAsked || window == g_pending;
}

// Shown, able to take the keyboard, and blocked by no modal window but `leaving` (on its way off
// the screen, it counts for nothing).
bool TakesActivationWithout(QWidget* window, QWidget* leaving) {
  return window && window != leaving && window->isVisible() && TakesFocus(window) &&
         !BlockedByModal(window, leaving);
}

}  // namespace

bool CanTakeActivation(QWidget* window) { return TakesActivationWithout(window, nullptr); }

namespace {

// Where the keyboard of a window that goes (leaving) belongs: its nearest owner that can take it,
// else the modal window still shown.
QWidget* HandBackTarget(QWidget* leaving) {
  for (QWidget* owner = OwnerOf(leaving); owner; owner = OwnerOf(owner)) {
    if (TakesActivationWithout(owner, leaving)) return owner;
  }
  for (QWidget* modal : QApplication::topLevelWidgets()) {
    if (modal->isModal() && TakesActivationWithout(modal, leaving)) return modal;
  }
  return nullptr;
}

}  // namespace

void Activate(QWidget* widget) {
  QWidget* window = widget ? widget->window() : nullptr;
  if (!window || !TakesFocus(window)) return;
  g_lastAsked = window;
  QWindow* handle = window->windowHandle();
  if (QGuiApplication::platformName() == "offscreen" || (handle && handle->isExposed())) {
    g_pending = nullptr;
    window->activateWindow();
    return;
  }
  g_pending = window;
  if (handle && !handle->property("tavorin_activate_when_exposed").toBool()) {
    handle->setProperty("tavorin_activate_when_exposed", true);
    handle->installEventFilter(new ActivateWhenExposed(window));
  }
}

void KeepActive(QWidget* window) {
  if (window == QApplication::activeWindow() && (!g_pending || g_pending == window)) return;
  Activate(window);
}

void HandBackActivation(QWidget* hidden) {
  if (!hidden) return;
  if (g_pending == hidden) g_pending = nullptr;
  if (g_lastAsked == hidden) g_lastAsked = nullptr;
  if (QWidget* target = HandBackTarget(hidden)) Activate(target);
}

void HideAndHandBack(QWidget* window) {
  const bool held = window->isWindow() && window->isVisible() && HoldsActivation(window);
  // The keyboard moves before the window goes. Once it has gone the window system gives the
  // keyboard to a window of its choosing: a window manager may offer it to one that takes none
  // (an overlay) and park it on a window of its own, stamped later than our request, which the
  // X server then drops.
  if (held) HandBackActivation(window);
  window->hide();
}

}  // namespace user_p
