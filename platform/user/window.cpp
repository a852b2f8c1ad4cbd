/*
 * Implements window classes, creation, destruction, window longs, hierarchy queries and the
 * default window procedure on top of Qt widgets. Registered classes live in a mutex-guarded map
 * keyed by lower-cased name. Each window is a WindowRecord added to the window table before
 * WM_CREATE, with a LocalRoute that delivers its messages through the creating thread's queue.
 * Windows created on the UI thread get a QWidget; those made elsewhere or under HWND_MESSAGE are
 * message-only. Widget work requested from another thread goes through RunOnOwnerThread, which
 * runs it inline on the owner thread or hands it to the UI thread.
 */
#include "platform/user/window.h"

#include <QApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/user/activation_p.h"
#include "platform/user/controls_p.h"
#include "platform/user/hwndwidget_p.h"
#include "platform/user/message.h"
#include "platform/user/paint_p.h"
#include "platform/user/qtstring_p.h"
#include "platform/user/station_p.h"
#include "platform/user/threadqueue_p.h"
#include "platform/user/timer_p.h"
#include "platform/user/window_p.h"
#include "platform/win32/error.h"
#include "platform/win32/sync.h"
#include "platform/win32/thread.h"

using namespace user_p;

namespace {

// Guards g_classes; RegisterClassA and the class lookup in CreateWindowExA both take it.
std::mutex g_classMutex;
// Keys are lower-cased, so "MyClass" and "MYCLASS" name one class; the value is a copy of the
// caller's struct.
std::map<std::string, WNDCLASSA> g_classes;  // lower-case name -> class

// Casting each byte to unsigned char keeps bytes above 127 from reaching tolower as negative
// values; a null text gives an empty string.
std::string Lower(const char* text) {
  std::string out = text ? text : "";
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A window of this process: its owner thread's queue serves it.
class LocalRoute : public WindowRoute {
 public:
  explicit LocalRoute(std::shared_ptr<ThreadQueue> queue) : m_queue(std::move(queue)) {}
  LRESULT Send(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    // Queues are compared so that a thread sending to its own window calls the procedure directly
    // instead of queueing and waiting on itself, which would never return.
    if (m_queue == CurrentQueue()) return CallProc(hWnd, message, wParam, lParam);
    auto item = std::make_shared<SentItem>();
    item->hwnd = hWnd;
    item->message = message;
    item->wParam = wParam;
    item->lParam = lParam;
    // From another thread the call blocks until the owner thread has run the procedure; 0 is
    // returned when SendAndWait reports failure.
    return m_queue->SendAndWait(item) ? item->result : 0;
  }
  BOOL Post(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    // Posting returns at once; the message carries the current tick count and a zero point.
    MSG msg{hWnd, message, wParam, lParam, GetTickCount(), {0, 0}};
    return m_queue->Post(msg) ? TRUE : FALSE;
  }

 private:
  std::shared_ptr<ThreadQueue> m_queue;
};

Qt::WindowFlags TopLevelFlags(const std::string& className, DWORD style, DWORD exStyle) {
  Qt::WindowFlags flags = className == "#32770" ? Qt::Dialog : Qt::Window;
  // Only a popup with the full caption mask keeps a frame: WS_POPUP|WS_BORDER gives 0x00800000,
  // not 0x00C00000, so it becomes frameless.
  if ((style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION) flags |= Qt::FramelessWindowHint;
  if (exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
  if (exStyle & WS_EX_TOOLWINDOW) flags |= Qt::Tool;
  if (exStyle & WS_EX_NOACTIVATE) flags |= Qt::WindowDoesNotAcceptFocus;
  return flags;
}

}  // namespace

namespace user_p {

// Only the minimum track size is used, and it only raises the current minimum. For example, a
// layout minimum of 100x50 and a procedure answer of 80x120 give 100x120; negative answers count
// as 0.
void ApplyMinMaxInfo(HWND hWnd) {
  QWidget* widget = WidgetOf(hWnd);
  if (!widget) return;
  MINMAXINFO info{};
  info.ptMaxTrackSize = {32767, 32767};
  CallProc(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  if (info.ptMinTrackSize.x > 0 || info.ptMinTrackSize.y > 0) {
    // A minimum the window's own layout already needs stays.
    const QSize now = widget->minimumSize();
    widget->setMinimumSize(std::max<int>(now.width(), std::max<LONG>(0, info.ptMinTrackSize.x)),
                           std::max<int>(now.height(), std::max<LONG>(0, info.ptMinTrackSize.y)));
  }
}

bool RunOnOwnerThread(HWND hWnd, const std::function<void()>& call) {
  std::shared_ptr<WindowRecord> record = FindWindowRecord(hWnd);
  if (!record) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (record->queue == CurrentQueue()) {
    call();
    return true;
  }
  // Only the UI thread takes work for another thread; a window owned by a plain worker thread is
  // reachable only by messages.
  if (!record->queue->IsUi()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return RunOnUiThread(call);
}

}  // namespace user_p

WORD RegisterClassA(const WNDCLASSA* wndClass) {
  // Both a name and a procedure are required; an empty name is rejected like a null one.
  if (!wndClass || !wndClass->lpszClassName || !*wndClass->lpszClassName || !wndClass->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string name = Lower(wndClass->lpszClassName);
  std::lock_guard<std::mutex> lock(g_classMutex);
  // Built-in class names count as taken, so a program cannot register over them.
  if (g_classes.count(name) || FindBuiltinClass(name)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  g_classes[name] = *wndClass;
  // The atom is 0xC000 plus the class count after the insert, so the first class gets 0xC001 and
  // the second 0xC002.
  return static_cast<WORD>(0xC000 + g_classes.size());
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  std::string cls = Lower(className);
  WNDPROC proc = nullptr;
  // Built-in classes win over registered ones. The registered lookup holds the lock only inside
  // its block, so a procedure may register classes during WM_CREATE.
  const BuiltinClass* builtin = FindBuiltinClass(cls);
  if (builtin) {
    proc = builtin->proc;
  } else {
    std::lock_guard<std::mutex> lock(g_classMutex);
    auto it = g_classes.find(cls);
    if (it != g_classes.end()) proc = it->second.lpfnWndProc;
  }
  if (!proc) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // Off the UI thread no widget can be made, so the window becomes message-only even with a real
  // parent; HWND_MESSAGE itself is never stored as the parent.
  bool messageOnly = parent == HWND_MESSAGE || !IsUiThread();
  HWND realParent = parent == HWND_MESSAGE ? nullptr : parent;
  std::shared_ptr<WindowRecord> parentRecord = FindWindowRecord(realParent);
  // A non-null parent must be a live window of this process.
  if (realParent && !parentRecord) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if ((style & WS_CHILD) && !parentRecord) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }

  auto record = std::make_shared<WindowRecord>();
  record->hwnd = AllocateWindowHandle();
  StartStationListener();  // a process with windows answers the other processes' messages
  record->className = cls;
  record->proc = proc;
  record->style = style;
  record->exStyle = exStyle;
  // The menu argument is the control id only for child windows; a top-level window's id stays 0.
  record->id = (style & WS_CHILD) ? static_cast<int>(reinterpret_cast<INT_PTR>(menu)) : 0;
  record->parent = realParent;
  record->text = windowName ? windowName : "";
  record->ownerThread = GetCurrentThreadId();
  record->queue = CurrentQueue();
  record->route = std::make_shared<LocalRoute>(record->queue);
  HWND hWnd = record->hwnd;

  if (!messageOnly) {
    QWidget* parentWidget = parentRecord ? parentRecord->widget.data() : nullptr;
    QWidget* widget = nullptr;
    if (builtin && builtin->create) {
      // Built-in classes make their own control widget. Other children are plain widgets inside
      // the parent, and a top-level window with a parent is a Qt window over its parent widget.
      widget = builtin->create(hWnd, style, parentWidget);
    } else if (style & WS_CHILD) {
      widget = new HwndWidget(hWnd, parentWidget, Qt::Widget);
    } else {
      widget = new HwndWidget(hWnd, parentWidget, TopLevelFlags(cls, style, exStyle));
    }
    widget->setProperty("tavorin_hwnd", HandleToDword(hWnd));
    if (!(style & WS_CHILD)) widget->setWindowTitle(ToQString(record->text));
    if (exStyle & WS_EX_ACCEPTFILES) widget->setAcceptDrops(true);
    if (style & WS_DISABLED) widget->setEnabled(false);
    // A CW_USEDEFAULT or non-positive size, or a CW_USEDEFAULT coordinate, leaves Qt's default for
    // that part. For example, width 300 with height CW_USEDEFAULT changes no size.
    bool sized = width != CW_USEDEFAULT && height != CW_USEDEFAULT && width > 0 && height > 0;
    bool placed = x != CW_USEDEFAULT && y != CW_USEDEFAULT;
    if (widget->isWindow()) {
      // For a top-level window the numbers describe the frame. Starting from the current frame
      // rectangle means only the given parts change, and passing `placed` keeps an unplaced window
      // where Qt puts it.
      QRect outer = OuterRect(widget);
      if (sized) outer.setSize(QSize(width, height));
      if (placed) outer.moveTopLeft(QPoint(x, y));
      if (sized || placed) PlaceTopLevel(widget, outer, placed);
    } else {
      if (sized) widget->resize(width, height);
      if (placed) widget->move(x, y);
    }
    record->widget = widget;
  }
  // The record enters the table before WM_CREATE, so the procedure can already look itself up,
  // send to itself or create children.
  AddWindow(record);

  // The initializer follows the struct's field order, which lists cy before cx and y before x.
  CREATESTRUCTA create{param,     instance, menu, realParent, height, width,
                       y,         x,        static_cast<LONG>(style), windowName, className, exStyle};
  // A procedure answering -1 refuses creation: the half-made window is torn down and NULL
  // returned.
  if (CallProc(hWnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    DestroyWindow(hWnd);
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // The procedure may destroy the window itself during WM_CREATE; then NULL is returned without
  // setting a last error here.
  if (!IsWindow(hWnd)) return nullptr;  // destroyed while being created
  if (QWidget* widget = record->widget.data()) {
    // Minimum size is asked after WM_CREATE, so state the procedure set up there is reflected.
    ApplyMinMaxInfo(hWnd);
    // A control shows its creation text through its own procedure.
    // No change notification for it: the parent has not seen the control yet.
    if (builtin && builtin->create) {
      // Qt signals of the control are blocked while its own procedure applies the creation text.
      QSignalBlocker quiet(widget);
      CallProc(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(record->text.c_str()));
    }
    // Showing comes last, after text and minimum size are in place.
    if (style & WS_VISIBLE) ShowWindow(hWnd, SW_SHOW);
  }
  return hWnd;
}

BOOL DestroyWindow(HWND hWnd) {
  std::shared_ptr<WindowRecord> record = FindWindowRecord(hWnd);
  if (!record) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (record->queue != CurrentQueue()) {
    BOOL result = FALSE;
    // The forwarded call re-enters this function on the owner thread, where the queue check
    // passes.
    if (!RunOnOwnerThread(hWnd, [&] { result = DestroyWindow(hWnd); })) return FALSE;
    return result;
  }
  // Once the flag is set below, repeated calls during teardown return TRUE without sending the
  // messages again.
  if (record->destroying) return TRUE;
  if (QWidget* widget = record->widget.data()) user_p::HideAndHandBack(widget);
  CallProc(hWnd, WM_DESTROY, 0, 0);
  record->destroying = true;
  // Each child goes through its own WM_DESTROY and WM_NCDESTROY after the parent's WM_DESTROY and
  // before the parent's WM_NCDESTROY.
  for (HWND child : ChildWindows(hWnd)) DestroyWindow(child);
  KillWindowTimers(hWnd);
  CallProc(hWnd, WM_NCDESTROY, 0, 0);
  // The handle leaves the table only after WM_NCDESTROY, so the procedure can still use it there.
  RemoveWindow(hWnd);
  if (QWidget* widget = record->widget.data()) {
    // The handle value is cleared from the widget, which outlives the record until its deferred
    // deletion.
    widget->setProperty("tavorin_hwnd", QVariant());
    // Later, because we may be inside one of the widget's own event handlers.
    widget->deleteLater();
  }
  return TRUE;
}

LONG_PTR GetWindowLongPtrA(HWND hWnd, int index) {
  std::shared_ptr<WindowRecord> record = FindWindowRecord(hWnd);
  if (!record) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // An unknown index returns 0 with ERROR_INVALID_PARAMETER. Since 0 is also a valid value,
  // callers tell the two apart by the last error.
  switch (index) {
    case GWL_STYLE: return static_cast<LONG_PTR>(record->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(record->exStyle);
    case GWLP_USERDATA: return record->userData;
    case GWLP_ID: return record->id;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(record->proc);
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return 0;
}

// The record changes at once on the calling thread; the matching widget change runs on the owner
// thread, and it is skipped when that thread cannot be reached.
LONG_PTR SetWindowLongPtrA(HWND hWnd, int index, LONG_PTR value) {
  std::shared_ptr<WindowRecord> record = FindWindowRecord(hWnd);
  if (!record) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = 0;
  switch (index) {
    case GWL_STYLE:
      old = record->style;
      record->style = static_cast<DWORD>(value);
      // A top-level window that gains or loses its caption changes its frame now, shown or not.
      if (!(record->style & WS_CHILD) && ((static_cast<DWORD>(old) ^ record->style) & WS_CAPTION)) {
        // Both caption bits are needed for a frame. Going from WS_POPUP|WS_CAPTION to
        // WS_POPUP|WS_BORDER changes the caption bits and yields framed == false.
        bool framed = (record->style & WS_CAPTION) == WS_CAPTION;
        user_p::RunOnOwnerThread(hWnd, [hWnd, framed] {
          QWidget* widget = user_p::WidgetOf(hWnd);
          if (!widget || !widget->isWindow()) return;
          bool visible = widget->isVisible();
          widget->setWindowFlag(Qt::FramelessWindowHint, !framed);
          if (visible) widget->show();  // changing flags hides a window
        });
      }
      break;
    case GWL_EXSTYLE:
      old = record->exStyle;
      record->exStyle = static_cast<DWORD>(value);
      if (!(record->style & WS_CHILD) && ((static_cast<DWORD>(old) ^ record->exStyle) & WS_EX_NOACTIVATE)) {
        bool noActivate = (record->exStyle & WS_EX_NOACTIVATE) != 0;
        user_p::RunOnOwnerThread(hWnd, [hWnd, noActivate] {
          QWidget* widget = user_p::WidgetOf(hWnd);
          if (widget && widget->isWindow()) user_p::SetTopLevelFlag(widget, Qt::WindowDoesNotAcceptFocus, noActivate);
        });
      }
      break;
    case GWLP_USERDATA: old = record->userData; record->userData = value; break;
    case GWLP_ID: old = record->id; record->id = static_cast<int>(value); break;
    case GWLP_WNDPROC:
      // A null procedure is refused and the old one is kept, so every window keeps a procedure to
      // call.
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(record->proc);
      record->proc = reinterpret_cast<WNDPROC>(value);
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
  return old;
}

HWND GetParent(HWND hWnd) {
  std::shared_ptr<WindowRecord> record = FindWindowRecord(hWnd);
  return record ? record->parent : nullptr;
}

HWND GetWindow(HWND hWnd, UINT command) {
  std::shared_ptr<WindowRecord> record = FindWindowRecord(hWnd);
  if (!record) return nullptr;
  if (command == GW_CHILD) {
    std::vector<HWND> children = ChildWindows(hWnd);
    return children.empty() ? nullptr : children.front();
  }
  // GW_OWNER reads the parent field only for top-level windows; a child has no owner.
  if (command == GW_OWNER) return (record->style & WS_CHILD) ? nullptr : record->parent;
  // A window's siblings are its parent's children, or all top-level windows when it has no parent.
  std::vector<HWND> siblings = record->parent ? ChildWindows(record->parent) : TopLevelWindows();
  auto it = std::find(siblings.begin(), siblings.end(), hWnd);
  if (it == siblings.end() || siblings.empty()) return nullptr;
  switch (command) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    // With siblings [A, B, C] and hWnd B, NEXT gives C and PREV gives A; NEXT from C and PREV from
    // A give NULL.
    case GW_HWNDNEXT: return std::next(it) == siblings.end() ? nullptr : *std::next(it);
    case GW_HWNDPREV: return it == siblings.begin() ? nullptr : *std::prev(it);
  }
  return nullptr;
}

DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD processId) {
  std::shared_ptr<WindowRecord> record = FindWindowRecord(hWnd);
  if (!record) {
    // Another process's window: its owner as published; its thread is not known here, so the
    // process id stands in for it.
    StationWindow foreign;
    // A foreign window without a published process id counts as unknown and returns 0.
    if (!FindForeignWindow(hWnd, &foreign) || !foreign.pid) return 0;
    if (processId) *processId = foreign.pid;
    return foreign.pid;
  }
  if (processId) *processId = GetCurrentProcessId();
  // For a local window the thread id is the one recorded at creation, and the process is this one.
  return record->ownerThread;
}

LRESULT DefWindowProcA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<WindowRecord> record = FindWindowRecord(hWnd);
  if (!record) return 0;
  switch (message) {
    // WM_CLOSE destroys the window directly; a procedure that wants to refuse closing must handle
    // the message itself.
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_SETTEXT: {
      record->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      if (QWidget* widget = record->widget.data()) widget->setWindowTitle(ToQString(record->text));
      // The new text is also published for other processes of the station.
      PublishWindowText(hWnd, record->text);
      return TRUE;
    }
    case WM_GETTEXT: {
      // A zero-size buffer returns 0 without writing. Otherwise at most wParam-1 characters fit:
      // "Hello" with wParam 4 copies "Hel", adds a terminator and returns 3.
      if (!wParam || !lParam) return 0;
      size_t count = std::min(record->text.size(), static_cast<size_t>(wParam) - 1);
      std::copy_n(record->text.data(), count, reinterpret_cast<LPSTR>(lParam));
      reinterpret_cast<LPSTR>(lParam)[count] = '\0';
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(record->text.size());
    case WM_SYSCOMMAND:
      // The low four bits of the command are masked off; SC_CLOSE is sent as WM_CLOSE, so the
      // procedure's own close handling decides.
      if ((wParam & 0xFFF0) == SC_CLOSE) return SendMessageA(hWnd, WM_CLOSE, 0, 0);
      if ((wParam & 0xFFF0) == SC_MINIMIZE) ShowWindow(hWnd, SW_MINIMIZE);
      if ((wParam & 0xFFF0) == SC_MAXIMIZE) ShowWindow(hWnd, SW_MAXIMIZE);
      if ((wParam & 0xFFF0) == SC_RESTORE) ShowWindow(hWnd, SW_RESTORE);
      return 0;
    case WM_ERASEBKGND: return DefaultEraseBackground(hWnd, reinterpret_cast<HDC>(wParam));
    case WM_PAINT: return DefaultPaint(hWnd);
  }
  return 0;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hWnd, message, wParam, lParam) : 0;
}

int GetSystemMetrics(int index) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 0;
  switch (index) {
    // Sizes come from the primary screen's full geometry; an unknown index or no screen gives 0.
    case SM_CXSCREEN: return screen->geometry().width();
    case SM_CYSCREEN: return screen->geometry().height();
  }
  return 0;
}

BOOL SystemParametersInfoA(UINT action, UINT /*uiParam*/, PVOID pvParam, UINT /*winIni*/) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (action != SPI_GETWORKAREA || !pvParam || !screen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  QRect area = screen->availableGeometry();
  *static_cast<RECT*>(pvParam) = {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
  return TRUE;
}

namespace {

HWND TopLevelOf(HWND hWnd) {
  while (hWnd && (GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD)) hWnd = GetParent(hWnd);
  return hWnd;
}

}  // namespace

HWND GetLastActivePopup(HWND hWnd) {
  if (!IsWindow(hWnd)) return nullptr;
  // Only Qt's active modal widget is considered; one that stands for no window leaves the answer
  // as hWnd.
  QWidget* modal = QApplication::activeModalWidget();
  HWND popup = modal ? user_p::HwndOf(modal) : nullptr;
  if (!popup || popup == hWnd) return hWnd;
  HWND top = TopLevelOf(hWnd);
  // The owner chain is followed through each owner's top-level window until it reaches hWnd's
  // top-level window or runs out.
  for (HWND owner = GetWindow(popup, GW_OWNER); owner; owner = GetWindow(TopLevelOf(owner), GW_OWNER)) {
    if (TopLevelOf(owner) == top) return popup;
  }
  return hWnd;
}
