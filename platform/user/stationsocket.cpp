// Messages to windows of other processes of the station, the sending side (the owner's side is
// platform/user/stationlistener.cpp). A request is a fixed header, then the payload of messages
// that carry data (WM_COPYDATA, WM_SETTEXT), answered by a fixed reply. A connection to the
// owner's socket carries one request after another: a sender keeps it for its next request
// while the owner does (the owner lets a connection go after a moment with nothing on it).
// Everything read from a socket is checked; every wait has a deadline.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/user/station_p.h"
#include "platform/user/stationwire_p.h"
#include "platform/user/threadqueue_p.h"
#include "platform/user/window_p.h"
#include "platform/win32/error.h"

namespace user_p {

int MillisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int ready = poll(&p, 1, MillisecondsLeft(deadline));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

bool WriteAll(int fd, const void* data, size_t size, Clock::time_point deadline) {
  auto* p = static_cast<const char*>(data);
  while (size) {
    ssize_t sent = send(fd, p, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      p += sent;
      size -= static_cast<size_t>(sent);
    } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size, Clock::time_point deadline) {
  auto* p = static_cast<char*>(data);
  while (size) {
    ssize_t got = recv(fd, p, size, MSG_DONTWAIT);
    if (got > 0) {
      p += got;
      size -= static_cast<size_t>(got);
    } else if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(fd, POLLIN, deadline)) return false;
    } else {
      return false;  // the peer closed or failed
    }
  }
  return true;
}

bool SocketAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

namespace {

// SendMessage to another process gives up after this long (a hung or dying peer).
const DWORD kSendTimeout = 10000;
const auto kReplyWatch = std::chrono::microseconds(60);

// A connection to a process's socket, made within the deadline; -1 when nobody listens there.
int Connect(DWORD pid, Clock::time_point deadline, DWORD* error) {
  sockaddr_un address;
  if (!SocketAddress(StationSocketPath(pid), &address)) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  for (;;) {
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    // A full backlog is a busy peer, not a dead one: try again until the deadline.
    if ((errno != EAGAIN && errno != EINTR) || !MillisecondsLeft(deadline)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (errno == EAGAIN || errno == EINTR) *error = ERROR_TIMEOUT;
  close(fd);
  return -1;
}

// Connections kept for the next request, one per process. One the owner may be about to let go
// (it drops connections that stay quiet for kIdleTimeout) is not used again.
struct KeptConnection {
  int fd;
  Clock::time_point since;
};
std::mutex g_keptMutex;
std::map<DWORD, KeptConnection>& KeptConnections() {
  static auto* kept = new std::map<DWORD, KeptConnection>;
  return *kept;
}

int TakeKeptConnection(DWORD pid) {
  std::lock_guard<std::mutex> lock(g_keptMutex);
  auto it = KeptConnections().find(pid);
  if (it == KeptConnections().end()) return -1;
  KeptConnection kept = it->second;
  KeptConnections().erase(it);
  if (Clock::now() - kept.since < std::chrono::milliseconds(kIdleTimeout / 2)) return kept.fd;
  close(kept.fd);
  return -1;
}

void KeepConnection(DWORD pid, int fd) {
  std::lock_guard<std::mutex> lock(g_keptMutex);
  auto [it, added] = KeptConnections().try_emplace(pid, KeptConnection{fd, Clock::now()});
  if (!added) close(fd);  // another thread's connection is kept already
}

// One request to a process and its reply. On failure *error says why (a dead peer is an
// invalid window, a slow one a time-out), and *unreached whether the request surely had no
// effect: nobody listens at the process's socket, or the process has no such window.
bool Exchange(DWORD pid, const WireRequest& request, const void* payload, DWORD timeout, WireReply* reply,
              DWORD* error, bool* unreached = nullptr) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout);
  *error = ERROR_INVALID_WINDOW_HANDLE;
  if (unreached) *unreached = true;
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = attempt == 0 ? TakeKeptConnection(pid) : -1;
    const bool kept = fd >= 0;
    if (!kept && (fd = Connect(pid, deadline, error)) < 0) return false;
    if (unreached) *unreached = false;
    bool sent = WriteAll(fd, &request, sizeof request, deadline) &&
                (!request.payloadSize || WriteAll(fd, payload, request.payloadSize, deadline));
    char first = 0;
    // A reply usually comes within tens of microseconds, sooner than a sleeping thread is woken:
    // it is looked for that long before the wait.
    const Clock::time_point watchUntil = Clock::now() + kReplyWatch;
    while (sent && recv(fd, &first, 1, MSG_DONTWAIT | MSG_PEEK) < 0 && errno == EAGAIN && Clock::now() < watchUntil)
      std::this_thread::yield();
    // A kept connection the owner has let go meanwhile ends before the reply's first byte: the
    // owner never read the request, which goes again on a new connection.
    bool answered = sent && ReadAll(fd, &first, 1, deadline);
    if (kept && !answered && MillisecondsLeft(deadline)) {
      close(fd);
      if (unreached) *unreached = true;
      continue;
    }
    bool ok = answered && ReadAll(fd, reinterpret_cast<char*>(reply) + 1, sizeof *reply - 1, deadline);
    if (ok) std::memcpy(reply, &first, 1);
    ok = ok && reply->magic == kWireMagic;
    if (ok) {
      KeepConnection(pid, fd);
    } else {
      close(fd);
      *error = MillisecondsLeft(deadline) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_TIMEOUT;
      return false;
    }
    if (reply->status != kOk) {
      *error = reply->status == kNoWindow ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER;
      if (unreached) *unreached = reply->status == kNoWindow;
      return false;
    }
    return true;
  }
  return false;
}

// The owners of other processes' handle blocks as last found: reading every process's list for
// each message would cost more than the message. Handle blocks are never handed out twice, so
// a remembered owner is either right or gone (ExchangeWithOwner then looks again).
std::mutex g_ownerMutex;
std::map<DWORD, DWORD>& KnownOwners() {  // handle block -> process
  static auto* owners = new std::map<DWORD, DWORD>;
  return *owners;
}

DWORD RememberedOwner(HWND hWnd) {
  std::lock_guard<std::mutex> lock(g_ownerMutex);
  auto it = KnownOwners().find(HandleToDword(hWnd) >> 16);
  return it == KnownOwners().end() ? 0 : it->second;
}

DWORD FindOwner(HWND hWnd) {
  DWORD pid = OwnerOfForeignHandle(hWnd);
  std::lock_guard<std::mutex> lock(g_ownerMutex);
  if (pid)
    KnownOwners()[HandleToDword(hWnd) >> 16] = pid;
  else
    KnownOwners().erase(HandleToDword(hWnd) >> 16);
  return pid;
}

// Exchange with the window's owner; when a remembered owner turns out to be gone, with the
// owner found now (at most once more, and only when the first try surely had no effect).
bool ExchangeWithOwner(HWND hWnd, DWORD pid, const WireRequest& request, const void* payload, DWORD timeout,
                       WireReply* reply, DWORD* error) {
  bool unreached = false;
  if (Exchange(pid, request, payload, timeout, reply, error, &unreached)) return true;
  if (!unreached) return false;
  DWORD now = FindOwner(hWnd);
  return now && now != pid && Exchange(now, request, payload, timeout, reply, error);
}

// A window of another process: messages go to its owner's socket.
class ForeignRoute : public WindowRoute {
 public:
  explicit ForeignRoute(DWORD pid) : m_pid(pid) {}

  LRESULT Send(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    LRESULT result = 0;
    SendTimeout(hWnd, message, wParam, lParam, kSendTimeout, &result);
    return result;
  }

  BOOL SendTimeout(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeout, LRESULT* result) override {
    *result = 0;
    if (message == WM_GETTEXT || message == WM_GETTEXTLENGTH) return PublishedText(hWnd, message, wParam, lParam, result);
    WireRequest request{kWireMagic, kSend, HandleToDword(hWnd), message, static_cast<uint64_t>(wParam),
                        static_cast<uint64_t>(lParam), 0, 0, 0};
    const void* payload = nullptr;
    if (message == WM_COPYDATA) {
      auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (!data || data->cbData > kMaxPayload || (data->cbData && !data->lpData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      request.dwData = data->dwData;
      request.payloadSize = data->cbData;
      payload = data->lpData;
      request.lParam = 0;
    } else if (message == WM_SETTEXT) {
      const char* text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      request.payloadSize = static_cast<uint32_t>(std::min<size_t>(std::strlen(text), kMaxPayload));
      payload = text;
      request.lParam = 0;
    }
    // The exchange runs on a helper thread while this one keeps serving messages sent to its
    // own windows: the receiver may send back to us before it answers. A thread with no
    // windows has nothing to serve and waits for the exchange itself.
    std::shared_ptr<ThreadQueue> self = CurrentQueue();
    if (WindowsOfQueue(self.get()).empty()) {
      WireReply reply{};
      DWORD error = 0;
      if (!ExchangeWithOwner(hWnd, m_pid, request, payload, timeout, &reply, &error)) {
        SetLastError(error);
        return FALSE;
      }
      *result = static_cast<LRESULT>(reply.result);
      return TRUE;
    }
    auto item = std::make_shared<SentItem>();
    item->waiter = self;
    bool ok = false;
    DWORD error = 0;
    std::thread io;
    try {
      io = std::thread([&] {
        WireReply reply{};
        ok = ExchangeWithOwner(hWnd, m_pid, request, payload, timeout, &reply, &error);
        ThreadQueue::Finish(item, ok ? static_cast<LRESULT>(reply.result) : 0);
      });
    } catch (...) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    self->WaitServing(item);
    io.join();
    if (!ok) {
      SetLastError(error);
      return FALSE;
    }
    *result = item->result;
    return TRUE;
  }

  BOOL Post(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    // Data behind a pointer cannot wait in a queue of another process.
    if (message == WM_COPYDATA || message == WM_SETTEXT || message == WM_GETTEXT) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    WireRequest request{kWireMagic, kPost, HandleToDword(hWnd), message, static_cast<uint64_t>(wParam),
                        static_cast<uint64_t>(lParam), 0, 0, 0};
    WireReply reply{};
    DWORD error = 0;
    // Waiting for the owner's acknowledgement keeps a thread's posts in order.
    if (!ExchangeWithOwner(hWnd, m_pid, request, nullptr, kIoTimeout, &reply, &error)) {
      SetLastError(error);
      return FALSE;
    }
    return reply.result ? TRUE : FALSE;
  }

 private:
  // Another process's title is read from what it published, as a caption is read without
  // asking a possibly hung window.
  static BOOL PublishedText(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    StationWindow window;
    if (!FindForeignWindow(hWnd, &window)) window.title.clear();
    if (message == WM_GETTEXTLENGTH) {
      *result = static_cast<LRESULT>(window.title.size());
      return TRUE;
    }
    if (!wParam || !lParam) return TRUE;
    size_t count = std::min(window.title.size(), static_cast<size_t>(wParam) - 1);
    std::memcpy(reinterpret_cast<char*>(lParam), window.title.data(), count);
    reinterpret_cast<char*>(lParam)[count] = '\0';
    *result = static_cast<LRESULT>(count);
    return TRUE;
  }

  DWORD m_pid;
};

}  // namespace

std::shared_ptr<WindowRoute> StationRoute(HWND hWnd) {
  if (StationFolder().empty()) return nullptr;
  DWORD value = HandleToDword(hWnd);
  if (!value || (value >> 16) == 0) return nullptr;
  DWORD pid = RememberedOwner(hWnd);
  if (!pid) pid = FindOwner(hWnd);
  return pid ? std::make_shared<ForeignRoute>(pid) : nullptr;
}

namespace {

// A request about a foreign window's state to its owner; true when the owner carried it out.
bool AskWindowOwner(HWND hWnd, uint32_t kind, uint64_t wParam, uint64_t lParam) {
  if (StationFolder().empty()) return false;
  DWORD pid = OwnerOfForeignHandle(hWnd);
  if (!pid) return false;
  WireRequest request{kWireMagic, kind, HandleToDword(hWnd), 0, wParam, lParam, 0, 0, 0};
  WireReply reply{};
  DWORD error = 0;
  if (!Exchange(pid, request, nullptr, kIoTimeout, &reply, &error)) {
    SetLastError(error);
    return false;
  }
  return reply.result != 0;
}

}  // namespace

bool SetForeignWindowZOrder(HWND hWnd, HWND insertAfter, UINT flags) {
  return AskWindowOwner(hWnd, kZOrder, static_cast<uint64_t>(static_cast<int64_t>(reinterpret_cast<LONG_PTR>(insertAfter))),
                        static_cast<uint64_t>(flags));
}

bool SetForeignWindowForeground(HWND hWnd) { return AskWindowOwner(hWnd, kForeground, 0, 0); }

bool IsForeignWindow(HWND hWnd) {
  if (StationFolder().empty()) return false;
  DWORD pid = OwnerOfForeignHandle(hWnd);
  if (!pid) return false;
  if (FindForeignWindow(hWnd, nullptr)) return true;
  WireRequest request{kWireMagic, kIsWindow, HandleToDword(hWnd), 0, 0, 0, 0, 0, 0};
  WireReply reply{};
  DWORD error = 0;
  return Exchange(pid, request, nullptr, kIoTimeout, &reply, &error) && reply.result;
}

}  // namespace user_p
