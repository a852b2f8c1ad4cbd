// Private: what both ends of a connection between the station's processes know: the request
// and reply records and the bounded socket reads and writes (platform/user/stationsocket.cpp
// sends, platform/user/stationlistener.cpp serves).
#pragma once

#include <sys/un.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/user/winmsg.h"

namespace user_p {

using Clock = std::chrono::steady_clock;

const uint32_t kWireMagic = 0x54565331;  // "TVS1"
// kZOrder: wParam the insert-after value, lParam the SetWindowPos flags (no move, no size).
// kForeground: the window restored when minimised, raised and activated.
const uint32_t kSend = 1, kPost = 2, kIsWindow = 3, kZOrder = 4, kForeground = 5;
const uint32_t kOk = 0, kNoWindow = 1, kBadRequest = 2;
const uint32_t kMaxPayload = 16u << 20;
// A request must arrive, and a reply leave, within this time; a stalled peer gets no more.
const DWORD kIoTimeout = 5000;
// A peer that sends nothing for this long is dropped.
const DWORD kIdleTimeout = 2000;

struct WireRequest {
  uint32_t magic;
  uint32_t kind;
  uint32_t hwnd;
  uint32_t message;
  uint64_t wParam;
  uint64_t lParam;
  uint64_t dwData;
  uint32_t payloadSize;
  uint32_t reserved;
};
struct WireReply {
  uint32_t magic;
  uint32_t status;
  int64_t result;
};
static_assert(sizeof(WireRequest) == 48 && sizeof(WireReply) == 16, "wire layout");

int MillisecondsLeft(Clock::time_point deadline);
/// Waits for the events on the socket until the deadline; false when it passed.
bool WaitFor(int fd, short events, Clock::time_point deadline);
/// False when the peer stalls past the deadline or fails.
bool WriteAll(int fd, const void* data, size_t size, Clock::time_point deadline);
bool ReadAll(int fd, void* data, size_t size, Clock::time_point deadline);
/// False for a path longer than a socket address holds.
bool SocketAddress(const std::string& path, sockaddr_un* address);

}  // namespace user_p
