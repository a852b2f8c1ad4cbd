#include "platform/user/frameextents_p.h"

#include <QGuiApplication>
#include <QThread>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifdef TAVORIN_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace user_p {
namespace {

#ifdef TAVORIN_HAVE_XCB

xcb_connection_t* XConnection() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name),
      nullptr);
  xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

/// The 32-bit values of a window's property of that type (at most `count`).
std::vector<uint32_t> Values(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                             uint32_t count) {
  std::vector<uint32_t> values;
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, type, 0, count), nullptr);
  if (reply && reply->format == 32 && reply->type == type) {
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    const int length = xcb_get_property_value_length(reply) / 4;
    if (data && length > 0) values.assign(data, data + length);
  }
  std::free(reply);
  return values;
}

struct Atoms {
  xcb_atom_t check, supported, request, extents;
};

/// The running window manager's own window (EWMH: the check window names itself), or none.
xcb_window_t WindowManager(xcb_connection_t* connection, xcb_window_t root, const Atoms& atoms) {
  std::vector<uint32_t> named = Values(connection, root, atoms.check, XCB_ATOM_WINDOW, 1);
  if (named.empty() || named[0] == XCB_NONE) return XCB_NONE;
  std::vector<uint32_t> itself = Values(connection, named[0], atoms.check, XCB_ATOM_WINDOW, 1);
  if (itself.empty() || itself[0] != named[0]) return XCB_NONE;
  return named[0];
}

bool Supports(xcb_connection_t* connection, xcb_window_t root, const Atoms& atoms) {
  for (uint32_t atom : Values(connection, root, atoms.supported, XCB_ATOM_ATOM, 4096))
    if (atom == atoms.request) return true;
  return false;
}

/// Asks the window manager for the frame it would give the (unmapped) window and waits a
/// bounded time for its answer in the window's _NET_FRAME_EXTENTS (left, right, top, bottom).
std::optional<QMargins> AskFrameExtents(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                                        const Atoms& atoms) {
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = window;
  request.type = atoms.request;
  xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(connection);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  do {
    std::vector<uint32_t> extents = Values(connection, window, atoms.extents, XCB_ATOM_CARDINAL, 4);
    // A frame wider than a screen is no answer a window manager means.
    if (extents.size() == 4 && extents[0] < 4096 && extents[1] < 4096 && extents[2] < 4096 && extents[3] < 4096)
      return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
    QThread::msleep(5);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

#endif

// The frame Qt itself knows for a window of these flags that was made but never shown.
QMargins ProbeMargins(QWindow& probe, Qt::WindowFlags flags) {
  probe.setFlags(flags);
  probe.create();
  return probe.frameMargins();
}

}  // namespace

QMargins PredictedFrameMargins(Qt::WindowFlags flags) {
  // Per window manager (its window; 0 where there is none to ask) and kind of window.
  static std::map<std::pair<unsigned long, int>, QMargins> known;
  unsigned long manager = 0;
#ifdef TAVORIN_HAVE_XCB
  xcb_connection_t* connection = XConnection();
  xcb_window_t root = XCB_NONE;
  static Atoms atoms{};
  if (connection) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem && screens.data) root = screens.data->root;
    if (atoms.check == XCB_ATOM_NONE) {
      atoms = {Atom(connection, "_NET_SUPPORTING_WM_CHECK"), Atom(connection, "_NET_SUPPORTED"),
               Atom(connection, "_NET_REQUEST_FRAME_EXTENTS"), Atom(connection, "_NET_FRAME_EXTENTS")};
    }
    if (root != XCB_NONE) manager = WindowManager(connection, root, atoms);
  }
#endif
  const auto key = std::make_pair(manager, static_cast<int>(flags));
  if (auto found = known.find(key); found != known.end()) return found->second;
  QWindow probe;
  QMargins margins = ProbeMargins(probe, flags);
#ifdef TAVORIN_HAVE_XCB
  if (connection && margins.isNull() && manager != 0 && !(flags & Qt::FramelessWindowHint) &&
      Supports(connection, root, atoms)) {
    std::optional<QMargins> asked = AskFrameExtents(connection, root, static_cast<xcb_window_t>(probe.winId()), atoms);
    if (!asked) return margins;  // not kept: a window manager still starting may answer later
    margins = *asked;
  }
#endif
  known[key] = margins;
  return margins;
}

}  // namespace user_p
