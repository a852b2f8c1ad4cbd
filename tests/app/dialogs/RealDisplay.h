// What the dialog cases need of a real X display (Xvfb): the window manager they run under,
// time for it to frame a window, and the X server's stacking order.
#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <cstdlib>
#include <string>

#include <xcb/xcb.h>

#include "platform/win32/sync.h"

/// The window manager the suite runs under (TAVORIN_TEST_WM), empty without one.
inline std::string WindowManager() {
  const char* wm = std::getenv("TAVORIN_TEST_WM");
  return wm && std::string(wm) != "none" ? wm : "";
}

/// Lets a window just shown settle: a window manager frames it a moment after it is mapped.
inline void Settle(QWidget* window) {
  if (QGuiApplication::platformName() != "xcb") return;
  const ULONGLONG start = GetTickCount64();
  const bool framed = !WindowManager().empty();
  QRect last = window->frameGeometry();
  ULONGLONG steady = start;
  while (GetTickCount64() - start < (framed ? 10000u : 200u)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QRect now = window->frameGeometry();
    if (now != last) last = now, steady = GetTickCount64();
    // Framed, and left alone by the window manager for a while (a maximised window is framed
    // first as it was, then again as it ends up).
    if (framed && now != window->geometry() && GetTickCount64() - steady > 300) break;
  }
}

/// Runs the UI thread's events for `ms` milliseconds.
inline void PumpFor(unsigned ms) {
  const ULONGLONG start = GetTickCount64();
  while (GetTickCount64() - start < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

/// "-openbox" for pictures taken under a window manager.
inline QString PictureSuffix() {
  const std::string wm = WindowManager();
  return wm.empty() ? QString() : QString::fromStdString("-" + wm);
}

/// The X connection of a real display; NULL elsewhere.
inline xcb_connection_t* X11Connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

/// The root window's child that holds the window: a window manager's frame, or the window
/// itself without one. XCB_NONE when the tree cannot be read.
inline xcb_window_t TopLevelAncestor(xcb_connection_t* connection, QWidget* window) {
  xcb_window_t id = static_cast<xcb_window_t>(window->winId());
  for (int depth = 0; depth < 16; ++depth) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr);
    if (!tree) return XCB_NONE;
    const xcb_window_t parent = tree->parent, root = tree->root;
    std::free(tree);
    if (parent == root || parent == XCB_NONE) break;
    id = parent;
  }
  return id;
}

/// A top-level window's frame as the X server has it (its top-level ancestor, border included),
/// in screen coordinates. The toolkit's own frame geometry can lag behind a window manager that
/// changed the frame's edges after the window was maximised. An empty rectangle when it cannot
/// be read.
inline QRect ServerFrame(QWidget* window) {
  xcb_connection_t* connection = X11Connection();
  const xcb_window_t id = connection && window ? TopLevelAncestor(connection, window) : XCB_NONE;
  if (id == XCB_NONE) return QRect();
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
  if (!geometry) return QRect();
  const int border = geometry->border_width;
  const QRect frame(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
  std::free(geometry);
  return frame;
}

/// A top-level window's place in the X server's stacking order, higher above: the index of its
/// ancestor (a window manager's frame, or itself) among the root window's children, which the
/// server lists from the bottom up. -1 when it is not found.
inline int StackingIndex(QWidget* window) {
  xcb_connection_t* connection = X11Connection();
  const xcb_window_t id = connection && window ? TopLevelAncestor(connection, window) : XCB_NONE;
  if (id == XCB_NONE) return -1;
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
  if (!tree) return -1;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  int index = -1;
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
    if (children[i] == id) index = i;
  std::free(tree);
  return index;
}
