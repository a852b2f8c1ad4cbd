// Messages from other processes of the station, the owner's side: each window-owning process
// listens on its socket and delivers what other processes send to its windows, from the
// connection's thread with SendMessage or PostMessage, so the message runs on the window's own
// thread. Any process of the user can connect, so only messages whose parameters are plain
// values are delivered (a pointer from another process would be read here), payloads are read
// as they arrive under a cap per peer, a peer that sends nothing is dropped, and a connection
// is served until its peer closes it or leaves it quiet for a moment.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/user/message.h"
#include "platform/user/station_p.h"
#include "platform/user/stationwire_p.h"
#include "platform/user/window.h"
#include "platform/user/window_p.h"
#include "platform/win32/error.h"
#include "platform/win32/stationfolder.h"
#include "platform/win32/trace.h"

namespace user_p {
namespace {

// Payload bytes held for one peer process, and for all peers together.
const size_t kPeerPayloadCap = 16u << 20;
const size_t kTotalPayloadCap = 64u << 20;
const size_t kPayloadChunk = 64u << 10;
const int kMaxConnections = 64;
// One peer process may not hold every connection.
const int kMaxPeerConnections = 8;

std::atomic<int> g_connections{0};

// Connections and payload bytes per peer process.
struct PeerUse {
  int connections = 0;
  size_t bytes = 0;
};
// Connection threads are detached and may still be ending while the process exits, so the books
// they return their connection to are never destroyed.
std::mutex& g_peerMutex = *new std::mutex;
std::map<pid_t, PeerUse>& g_peers = *new std::map<pid_t, PeerUse>;
size_t g_payloadBytes = 0;

bool TakeConnection(pid_t peer) {
  std::lock_guard<std::mutex> lock(g_peerMutex);
  PeerUse& use = g_peers[peer];
  if (use.connections >= kMaxPeerConnections) return false;
  ++use.connections;
  return true;
}

void ReturnConnection(pid_t peer) {
  std::lock_guard<std::mutex> lock(g_peerMutex);
  if (--g_peers[peer].connections <= 0) g_peers.erase(peer);
}

void ReturnPayloadBytes(pid_t peer, size_t bytes) {
  if (!bytes) return;
  std::lock_guard<std::mutex> lock(g_peerMutex);
  g_peers[peer].bytes -= bytes;
  g_payloadBytes -= bytes;
}

bool TakePayloadBytes(pid_t peer, size_t bytes) {
  std::lock_guard<std::mutex> lock(g_peerMutex);
  PeerUse& use = g_peers[peer];
  if (use.bytes + bytes > kPeerPayloadCap || g_payloadBytes + bytes > kTotalPayloadCap) return false;
  use.bytes += bytes;
  g_payloadBytes += bytes;
  return true;
}

// What another process may ask for: the message's parameters must mean the same here, so only
// values (registered messages, WM_NULL, WM_CLOSE, WM_GETTEXTLENGTH) and the data messages whose
// payload travels with them (sent, never posted). Private messages may carry pointers.
bool AcceptedFromPeer(uint32_t kind, uint32_t message) {
  if (kind == kIsWindow || kind == kZOrder || kind == kForeground) return true;
  if (message >= 0xC000 && message <= 0xFFFF) return true;
  switch (message) {
    case WM_NULL:
    case WM_CLOSE: return true;
    case WM_GETTEXTLENGTH:
    case WM_COPYDATA:
    case WM_SETTEXT: return kind == kSend;
    default: return false;
  }
}

// Runs one request on this side (on the connection's own thread).
WireReply Deliver(const WireRequest& request, std::string& payload) {
  WireReply reply{kWireMagic, kOk, 0};
  HWND hWnd = DwordToHwnd(request.hwnd);
  if (!request.hwnd || !FindWindowRecord(hWnd)) {
    reply.status = request.kind == kIsWindow ? kOk : kNoWindow;
    return reply;
  }
  WPARAM wParam = static_cast<WPARAM>(request.wParam);
  LPARAM lParam = static_cast<LPARAM>(request.lParam);
  switch (request.kind) {
    case kIsWindow: reply.result = IsWindow(hWnd); break;
    case kZOrder: {
      // Only the order and visibility: a position means nothing on another process's screen.
      HWND insertAfter = reinterpret_cast<HWND>(static_cast<LONG_PTR>(static_cast<int64_t>(request.wParam)));
      if (insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST && insertAfter != HWND_TOP &&
          insertAfter != HWND_BOTTOM)
        insertAfter = HWND_TOP;
      UINT flags = static_cast<UINT>(request.lParam) & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
      reply.result = SetWindowPos(hWnd, insertAfter, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
      break;
    }
    case kForeground:
      // A second start of the program asks for its window: a minimised one comes back first.
      if (IsIconic(hWnd)) ShowWindow(hWnd, SW_RESTORE);
      reply.result = SetForegroundWindow(hWnd);
      break;
    case kPost: reply.result = PostMessageA(hWnd, request.message, wParam, lParam); break;
    case kSend:
      if (request.message == WM_COPYDATA) {
        COPYDATASTRUCT data{static_cast<ULONG_PTR>(request.dwData), static_cast<DWORD>(payload.size()),
                            payload.empty() ? nullptr : payload.data()};
        reply.result = SendMessageA(hWnd, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(&data));
      } else if (request.message == WM_SETTEXT) {
        reply.result = SendMessageA(hWnd, WM_SETTEXT, wParam, reinterpret_cast<LPARAM>(payload.c_str()));
      } else {
        reply.result = SendMessageA(hWnd, request.message, wParam, lParam);
      }
      break;
  }
  return reply;
}

// Reads the announced payload as it arrives, never holding more than the peer's share; false
// when the peer stalls, closes or passes its cap.
bool ReadPayload(int fd, pid_t peer, size_t size, std::string& payload, size_t& charged, Clock::time_point deadline) {
  char chunk[4096];
  while (payload.size() < size) {
    Clock::time_point idle = std::min(deadline, Clock::now() + std::chrono::milliseconds(kIdleTimeout));
    if (!WaitFor(fd, POLLIN, idle)) return false;
    size_t want = std::min(sizeof chunk, size - payload.size());
    ssize_t got = recv(fd, chunk, want, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got <= 0) return false;
    if (payload.capacity() < payload.size() + static_cast<size_t>(got)) {
      size_t grown = std::min(size, std::max(payload.capacity() * 2, payload.size() + kPayloadChunk));
      if (!TakePayloadBytes(peer, grown - payload.capacity())) return false;
      charged += grown - payload.capacity();
      try {
        payload.reserve(grown);
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
    payload.append(chunk, static_cast<size_t>(got));
  }
  return true;
}

// Serves one request that has begun to arrive; false when the connection is done for (the
// peer closed, stalled or asked for what it may not have).
bool ServeRequest(int fd, pid_t peer) {
  // A peer must say what it wants at once; one that says nothing only holds a connection.
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kIdleTimeout);
  WireRequest request;
  if (!ReadAll(fd, &request, sizeof request, deadline)) return false;
  WireReply reply{kWireMagic, kBadRequest, 0};
  bool carriesData = request.message == WM_COPYDATA || request.message == WM_SETTEXT;
  bool valid = request.magic == kWireMagic && request.kind >= kSend && request.kind <= kForeground &&
               AcceptedFromPeer(request.kind, request.message) && request.payloadSize <= kMaxPayload &&
               (!request.payloadSize || (carriesData && request.kind == kSend));
  if (!valid) TRACE("Serve() - refused message 0x%x (kind %u) from process %d\n", request.message, request.kind, peer);
  std::string payload;
  size_t charged = 0;
  bool read = true;
  if (valid && request.payloadSize) {
    // Big frames get time in proportion; a peer that stops sending is dropped.
    deadline = Clock::now() + std::chrono::milliseconds(kIoTimeout + (request.payloadSize >> 10));
    read = ReadPayload(fd, peer, request.payloadSize, payload, charged, deadline);
  }
  if (read) {
    if (valid) reply = Deliver(request, payload);
    read = WriteAll(fd, &reply, sizeof reply, Clock::now() + std::chrono::milliseconds(kIoTimeout));
  }
  payload = std::string();
  ReturnPayloadBytes(peer, charged);
  return read && valid;
}

// Serves the requests of one connection until the peer closes it or leaves it quiet too long.
void Serve(int fd, pid_t peer) {
  while (WaitFor(fd, POLLIN, Clock::now() + std::chrono::milliseconds(kIdleTimeout)) && ServeRequest(fd, peer)) {
  }
}

// Serves a request that waits for nothing (a posted message, a window check) on the listener's
// own thread when it has arrived whole with its connection, as it usually has: a thread to start
// first would cost more than the request. False when it is not one of those; then nothing was
// read.
bool ServeQuickly(int fd) {
  WireRequest request;
  if (recv(fd, &request, sizeof request, MSG_PEEK | MSG_DONTWAIT) != static_cast<ssize_t>(sizeof request))
    return false;
  if (request.magic != kWireMagic || request.payloadSize != 0 || (request.kind != kPost && request.kind != kIsWindow) ||
      !AcceptedFromPeer(request.kind, request.message))
    return false;
  if (recv(fd, &request, sizeof request, MSG_DONTWAIT) != static_cast<ssize_t>(sizeof request)) return false;
  std::string payload;
  WireReply reply = Deliver(request, payload);
  WriteAll(fd, &reply, sizeof reply, Clock::now() + std::chrono::milliseconds(kIoTimeout));
  return true;
}

void Listen(int listener) {
  for (;;) {
    int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOMEM || errno == ENOBUFS) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      TRACE("Listen() - accept failed (%d); no more messages from other processes\n", errno);
      return;
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid()) {
      close(fd);
      continue;
    }
    if (g_connections.fetch_add(1) >= kMaxConnections || !TakeConnection(peer.pid)) {
      g_connections.fetch_sub(1);
      close(fd);
      continue;
    }
    // The first request is often answered here at once; the connection's later ones go to a
    // thread of its own.
    ServeQuickly(fd);
    try {
      std::thread([fd, pid = peer.pid] {
        Serve(fd, pid);
        close(fd);
        ReturnConnection(pid);
        g_connections.fetch_sub(1);
      }).detach();
    } catch (...) {
      close(fd);
      ReturnConnection(peer.pid);
      g_connections.fetch_sub(1);
    }
  }
}

}  // namespace

namespace {
std::mutex g_problemMutex;
std::string g_listenerProblem;

void SetListenerProblem(const std::string& problem) {
  TRACE("StartStationListener() - %s\n", problem.c_str());
  std::lock_guard<std::mutex> lock(g_problemMutex);
  g_listenerProblem = problem;
}
}  // namespace

std::string StationListenerProblem() {
  std::lock_guard<std::mutex> lock(g_problemMutex);
  return g_listenerProblem;
}

void StartStationListener() {
  if (StationFolder().empty()) return;  // windows stay local to the process
  static std::once_flag once;
  std::call_once(once, [] {
    sockaddr_un address;
    DWORD pid = static_cast<DWORD>(getpid());
    std::string path = StationSocketPath(pid);
    if (!SocketAddress(path, &address)) {
      SetListenerProblem("the socket path " + path + " is longer than the system allows (" +
                         std::to_string(sizeof address.sun_path - 1) + " bytes)");
      return;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return SetListenerProblem(std::string("no socket: ") + std::strerror(errno));
    unlink(path.c_str());  // left by an earlier process with our pid
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || chmod(path.c_str(), 0600) != 0 ||
        listen(fd, 64) != 0) {
      SetListenerProblem("cannot listen on " + path + ": " + std::strerror(errno));
      close(fd);
      return;
    }
    std::thread(Listen, fd).detach();
  });
}

}  // namespace user_p

std::string GetStationProblem() {
  if (user_p::StationFolder().empty()) return GetStationFolderProblem();
  return user_p::StationListenerProblem();
}
