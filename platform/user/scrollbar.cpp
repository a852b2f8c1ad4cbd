/*
 * Gives windows with WS_HSCROLL or WS_VSCROLL a QScrollBar child for each bar, found by object
 * name and made on first use. The Win32 range and page live in dynamic properties, while the Qt
 * range is narrowed to the positions the thumb can reach. User actions are only reported to the
 * window as WM_HSCROLL or WM_VSCROLL; the window then moves the thumb through SetScrollInfo. A bar
 * appears or goes as its range needs, and the window is sent WM_SIZE with its client size minus
 * the shown bars.
 */
#include "platform/user/scrollbar.h"

#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "platform/user/message.h"
#include "platform/user/window_p.h"

using namespace user_p;

namespace {

// Indexed by SB_HORZ (0) and SB_VERT (1).
const char* const kBarName[] = {"tavorinHScroll", "tavorinVScroll"};

// Win32-side values. The max default of 100 matches the property set when a bar is made.
struct BarState {
  int min = 0, max = 100, page = 0, pos = 0;
};

// Properties that were never set read as 0; pos is the Qt value.
BarState StateOf(QScrollBar* bar) {
  BarState state;
  state.min = bar->property("nMin").toInt();
  state.max = bar->property("nMax").toInt();
  state.page = bar->property("nPage").toInt();
  state.pos = bar->value();
  return state;
}

int Extent(QWidget* widget) { return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

// Keeps the bars along the window's edges, clear of each other's corner.
void PlaceBars(QWidget* widget) {
  auto* horz = widget->findChild<QScrollBar*>(kBarName[SB_HORZ], Qt::FindDirectChildrenOnly);
  auto* vert = widget->findChild<QScrollBar*>(kBarName[SB_VERT], Qt::FindDirectChildrenOnly);
  int extent = Extent(widget);
  const bool horzShown = horz && !horz->isHidden(), vertShown = vert && !vert->isHidden();
  // For a 300x200 widget with extent 16 and both bars shown, the horizontal bar is (0,184,284,16)
  // and the vertical one is (284,0,16,184).
  if (horz) horz->setGeometry(0, widget->height() - extent, widget->width() - (vertShown ? extent : 0), extent);
  if (vert) vert->setGeometry(widget->width() - extent, 0, extent, widget->height() - (horzShown ? extent : 0));
}

// A bar with nothing to scroll (its page covers its range) goes, as the window system's own
// bars do, unless it is asked to stay disabled; the window hears of its new client size.
void ShowWhenNeeded(HWND hWnd, QScrollBar* scroll, const BarState& state, bool keepDisabled) {
  // With min 0 and max 99, a page of 100 gives 100 <= 99, false, so the bar is not needed; a page
  // of 50 is needed.
  const bool needed = state.page <= state.max - state.min;
  scroll->setEnabled(needed);
  const bool shown = needed || keepDisabled;
  // Only a change of visibility goes on to placement and WM_SIZE.
  if (scroll->isHidden() != shown) return;
  scroll->setVisible(shown);
  QWidget* widget = scroll->parentWidget();
  if (!widget) return;
  PlaceBars(widget);
  int width = widget->width(), height = widget->height();
  ScrollBarClientInset(widget, width, height);
  SendMessageA(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
}

// The window's bar, made on first use when the window has the style for it.
QScrollBar* BarOf(HWND hWnd, int bar, bool create) {
  // Any other bar value, such as SB_CTL, gives nullptr.
  if (bar != SB_HORZ && bar != SB_VERT) return nullptr;
  auto record = FindWindowRecord(hWnd);
  QWidget* widget = record ? record->widget.data() : nullptr;
  if (!widget) return nullptr;
  // Without the matching style the window has no bar, and nothing is made.
  if (!(record->style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL))) return nullptr;
  auto* scroll = widget->findChild<QScrollBar*>(kBarName[bar], Qt::FindDirectChildrenOnly);
  if (scroll || !create) return scroll;
  scroll = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, widget);
  scroll->setObjectName(kBarName[bar]);
  scroll->setProperty("nMax", 100);
  UINT message = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
  // The window moves the thumb itself in answer; the bar only reports what the user asked.
  QObject::connect(scroll, &QScrollBar::actionTriggered, [hWnd, scroll, message](int action) {
    int code = -1;
    switch (action) {
      case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
      case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
      case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
      case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
      case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
      case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
      case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    }
    // Actions not listed, such as SliderNoAction, send nothing.
    if (code < 0) return;
    // The requested position is read first. Except while tracking, the thumb is then put back on
    // the current value until the window answers.
    int position = scroll->sliderPosition();
    if (code != SB_THUMBTRACK) scroll->setSliderPosition(scroll->value());
    SendMessageA(hWnd, message, MAKEWPARAM(code, position), 0);
    if (code != SB_THUMBTRACK) SendMessageA(hWnd, message, SB_ENDSCROLL, 0);
  });
  // The end of a drag sends the final position as SB_THUMBPOSITION, then SB_ENDSCROLL.
  QObject::connect(scroll, &QScrollBar::sliderReleased, [hWnd, scroll, message] {
    SendMessageA(hWnd, message, MAKEWPARAM(SB_THUMBPOSITION, scroll->sliderPosition()), 0);
    SendMessageA(hWnd, message, SB_ENDSCROLL, 0);
  });
  scroll->show();
  PlaceBars(widget);
  return scroll;
}

// Runs call on the window's owner thread and returns its result, or a value-initialised one if it
// did not run.
template <typename Call>
auto OnUiThread(HWND hWnd, Call call) -> decltype(call()) {
  decltype(call()) result{};
  RunOnOwnerThread(hWnd, [&] { result = call(); });
  return result;
}

}  // namespace

// Returns the new position. The redraw argument is ignored.
int SetScrollInfo(HWND hWnd, int bar, LPCSCROLLINFO info, BOOL) {
  if (!info) return 0;
  return OnUiThread(hWnd, [&]() -> int {
    QScrollBar* scroll = BarOf(hWnd, bar, true);
    if (!scroll) return 0;
    BarState state = StateOf(scroll);
    if (info->fMask & SIF_RANGE) {
      state.min = info->nMin;
      // max is never allowed below min.
      state.max = std::max(info->nMin, info->nMax);
    }
    // nPage is capped at INT_MAX before the cast to int.
    if (info->fMask & SIF_PAGE) state.page = static_cast<int>(std::min<UINT>(info->nPage, 0x7FFFFFFF));
    if (info->fMask & SIF_POS) state.pos = info->nPos;
    state.page = std::min(state.page, state.max - state.min + 1);
    // For min 0, max 99 and page 10, top is max(0, 99-9) = 90, so the Qt range is 0..90 and a pos
    // of 95 is clamped to 90.
    int top = std::max(state.min, state.max - std::max(state.page - 1, 0));
    // Signals are blocked so that these changes emit nothing to the window.
    scroll->blockSignals(true);
    scroll->setProperty("nMin", state.min);
    scroll->setProperty("nMax", state.max);
    scroll->setProperty("nPage", state.page);
    scroll->setRange(state.min, top);
    scroll->setPageStep(std::max(state.page, 1));
    scroll->setValue(std::clamp(state.pos, state.min, top));
    // Drops any position still being tracked.
    scroll->setSliderPosition(scroll->value());
    scroll->blockSignals(false);
    if (QWidget* widget = scroll->parentWidget()) PlaceBars(widget);
    const int position = scroll->value();
    // Only a range or page change can change whether the bar is needed. SIF_DISABLENOSCROLL keeps
    // an unneeded bar visible but disabled.
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) ShowWhenNeeded(hWnd, scroll, state, (info->fMask & SIF_DISABLENOSCROLL) != 0);
    return position;
  });
}

// Also makes the bar if it is missing. During a drag, nTrackPos can differ from nPos.
BOOL GetScrollInfo(HWND hWnd, int bar, LPSCROLLINFO info) {
  if (!info) return FALSE;
  return OnUiThread(hWnd, [&]() -> BOOL {
    QScrollBar* scroll = BarOf(hWnd, bar, true);
    if (!scroll) return FALSE;
    BarState state = StateOf(scroll);
    if (info->fMask & SIF_RANGE) {
      info->nMin = state.min;
      info->nMax = state.max;
    }
    if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(state.page);
    if (info->fMask & SIF_POS) info->nPos = state.pos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = scroll->sliderPosition();
    return TRUE;
  });
}

// Reads then writes in two separate owner-thread calls, and returns the earlier position.
int SetScrollPos(HWND hWnd, int bar, int position, BOOL redraw) {
  int previous = GetScrollPos(hWnd, bar);
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0};
  SetScrollInfo(hWnd, bar, &info, redraw);
  return previous;
}

int GetScrollPos(HWND hWnd, int bar) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  // 0 when the window has no such bar.
  return GetScrollInfo(hWnd, bar, &info) ? info.nPos : 0;
}

namespace user_p {

// Subtracts the thickness of each shown bar, never going below 0.
void ScrollBarClientInset(QWidget* widget, int& width, int& height) {
  auto* horz = widget->findChild<QScrollBar*>(kBarName[SB_HORZ], Qt::FindDirectChildrenOnly);
  auto* vert = widget->findChild<QScrollBar*>(kBarName[SB_VERT], Qt::FindDirectChildrenOnly);
  if (horz && !horz->isHidden()) height = std::max(0, height - horz->height());
  if (vert && !vert->isHidden()) width = std::max(0, width - vert->width());
}

}  // namespace user_p
