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

// A modal window blocks every window but itself and those it owns.
bool BlockedByModal(QWidget* window) {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal) return false;
  for (QWidget* w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
    if (w == modal) return false;
  }
  return true;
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

}  // namespace

bool CanTakeActivation(QWidget* window) {
  return window && window->isVisible() && TakesFocus(window) && !BlockedByModal(window);
}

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
  for (QWidget* owner = hidden->parentWidget(); owner; owner = owner->parentWidget()) {
    owner = owner->window();
    if (CanTakeActivation(owner)) {
      Activate(owner);
      return;
    }
  }
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != hidden && CanTakeActivation(modal)) Activate(modal);
}

void HideAndHandBack(QWidget* window) {
  const bool held = window->isWindow() && window->isVisible() && HoldsActivation(window);
  window->hide();
  if (held) HandBackActivation(window);
}

}  // namespace user_p
