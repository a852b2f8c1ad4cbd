// Private: which top-level window has the keyboard. The window system activates windows later
// than asked (a window not yet mapped is activated once it is), so the order of the program's
// requests is kept here: the last one asked for wins, as it does on the platform the program
// was written for.
#pragma once

#include <QWidget>

namespace user_p {

/// Asks for the window (of a widget) to become the active window; a window that takes no
/// activation (WS_EX_NOACTIVATE) is left alone. A window not yet on the screen gets it when it
/// shows, unless another was asked for meanwhile.
void Activate(QWidget* widget);
/// Activate unless the window is active already and no other is waiting to be.
void KeepActive(QWidget* window);
/// For an active window that goes (about to be hidden, or hidden): its nearest owner that can
/// take the keyboard gets it (one blocked by a modal window does not: the modal window gets it
/// then). The window itself, modal or not, blocks nothing any more.
void HandBackActivation(QWidget* hidden);
/// Hides a top-level window; the keyboard it held goes back to its owner first.
void HideAndHandBack(QWidget* window);
/// Shown and able to take the keyboard now: not WS_EX_NOACTIVATE, not under a modal window.
bool CanTakeActivation(QWidget* window);

}  // namespace user_p
