#include "tools/tavorinlib/TavorinLib.h"

#include <cstring>

#include "ipc/TavorinIPC.h"
#include "platform/win32/sync.h"

namespace {

const DWORD kFindMs = 5000;
const DWORD kCommandMs = 10000;

TavorinIPC& Channel() {
  static TavorinIPC channel;
  return channel;
}

// The channel held for one call, from its first request to its last answer, so that another
// client's command cannot write over ours or take our answer; given back however the call ends.
class ChannelTurn {
 public:
  explicit ChannelTurn(DWORD waitMs) : m_bHeld(Channel().lockChannel(waitMs)) {}
  ~ChannelTurn() {
    if (m_bHeld) Channel().unlockChannel();
  }
  ChannelTurn(const ChannelTurn&) = delete;
  ChannelTurn& operator=(const ChannelTurn&) = delete;
  /// False when another client kept the channel past the wait: the caller answers busy.
  bool Held() const { return m_bHeld; }

 private:
  bool m_bHeld;
};

// What is left of a time limit that ends at `deadline`.
DWORD Left(ULONGLONG deadline) {
  ULONGLONG now = GetTickCount64();
  return now < deadline ? static_cast<DWORD>(deadline - now) : 0;
}

DWORD LimitOf(int timeoutSeconds) { return timeoutSeconds > 0 ? static_cast<DWORD>(timeoutSeconds) * 1000 : kCommandMs; }

int FromStatus(int status) {
  switch (status) {
    case kIpcNoAnswer: return kTavorinLibTimeout;
    case kIpcNotConnected: return kTavorinLibNotConnected;
    case kIpcBusy: return kTavorinLibBusy;
    case kIpcRefused: return kTavorinLibRefused;
    default: return kTavorinLibSuccess;
  }
}

bool Find() { return Channel().findServer(kFindMs) != 0; }

// One command in a turn of its own (or in the caller's, which a nested turn joins).
int Command(int command, int parameter) {
  ChannelTurn turn(kCommandMs);
  if (!turn.Held()) return kTavorinLibBusy;
  if (!Find()) return kTavorinLibNotRunning;
  return FromStatus(Channel().sendCommand(command, parameter, kCommandMs));
}

int CommandText(int command, const char* text) {
  ChannelTurn turn(kCommandMs);
  if (!turn.Held()) return kTavorinLibBusy;
  if (!Find()) return kTavorinLibNotRunning;
  return FromStatus(Channel().sendCommandString(command, text ? text : "", kCommandMs));
}

// The reply text is read in the same turn as its command, before another client's reply.
int Query(int command, char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = '\0';
  ChannelTurn turn(kCommandMs);
  if (!turn.Held()) return kTavorinLibBusy;
  int result = Command(command, 0);
  if (result == kTavorinLibSuccess) Channel().getReplyText(buffer, size);
  return result;
}

}  // namespace

int TavorinLibReleaseShutter(int timeoutSeconds, char* path, int pathSize) {
  if (path && pathSize > 0) path[0] = '\0';
  // The time-out bounds the whole call: waiting for our turn and for the photo.
  const ULONGLONG deadline = GetTickCount64() + LimitOf(timeoutSeconds);
  ChannelTurn turn(Left(deadline));
  if (!turn.Held()) return kTavorinLibBusy;
  int status = Channel().findServer(kFindMs);
  if (status == kIpcNoAnswer) return kTavorinLibNotRunning;
  if (status == kIpcNotConnected) return kTavorinLibNotConnected;
  // A connection under way is no camera to release yet.
  if (status == kIpcBusy || status == kIpcConnecting) return kTavorinLibBusy;
  status = Channel().sendCommand(kIpcRelease, 0, kCommandMs);
  if (status != kIpcReleaseStarted) return FromStatus(status == kIpcDone ? kIpcRefused : status);
  // Only the view writes this release's last answer: 4 with the photo, 7 when none was saved,
  // 5 when it was not taken.
  bool ended = false;
  status = Channel().waitStatusChange(kIpcReleaseStarted, Left(deadline), &ended);
  if (ended) return kTavorinLibNotRunning;
  if (status == kIpcSaved) {
    Channel().getReplyText(path, pathSize);
    return kTavorinLibSuccess;
  }
  if (status == kIpcRefused) {
    Channel().getReplyText(path, pathSize);
    return kTavorinLibNotSaved;
  }
  // Another shot took the camera before ours began: ours was not taken.
  if (status == kIpcBusy) return kTavorinLibBusy;
  // No answer in time, or a client that takes no turns wrote over the conversation.
  return kTavorinLibTimeout;
}

int TavorinLibSetZoom(int position) { return Command(kIpcZoom, position); }
int TavorinLibSetIso(int index) { return Command(kIpcIso, index); }
int TavorinLibSetImageQuality(int index) { return Command(kIpcSizeQuality, index); }
int TavorinLibSetExposureMode(int index) { return Command(kIpcExpMode, index); }
int TavorinLibSetExposureCompensation(int index) { return Command(kIpcExpComp, index); }

int TavorinLibSetShutterAperture(int shutterIndex, int apertureIndex) {
  ChannelTurn turn(kCommandMs);  // both values in one turn
  if (!turn.Held()) return kTavorinLibBusy;
  int result = kTavorinLibSuccess;
  if (shutterIndex != -1) result = Command(kIpcTv, shutterIndex);
  if (result == kTavorinLibSuccess && apertureIndex != -1) result = Command(kIpcAv, apertureIndex);
  return result;
}

int TavorinLibSetWhiteBalance(int index) { return Command(kIpcWhiteBalance, index); }
int TavorinLibSetFilenamePrefix(const char* prefix) { return CommandText(kIpcPrefix, prefix); }
int TavorinLibSetOutputDirectory(const char* directory) { return CommandText(kIpcSetDirectory, directory); }
int TavorinLibGetOutputDirectory(char* buffer, int size) { return Query(kIpcGetDirectory, buffer, size); }
int TavorinLibSetComment(const char* comment) { return CommandText(kIpcComment, comment); }
int TavorinLibGetCameraModel(char* buffer, int size) { return Query(kIpcGetModel, buffer, size); }
int TavorinLibSetFlash(int index) { return Command(kIpcFlash, index); }
int TavorinLibSetAfDistance(int distance) { return Command(kIpcAfDistance, distance); }
int TavorinLibRefreshAeAf() { return Command(kIpcRefocus, 0); }
int TavorinLibSetAfLock(int unlock) { return Command(kIpcAfLock, unlock); }
int TavorinLibSetViewfinder(int mode) { return Command(kIpcViewfinder, mode); }

int TavorinLibConnect(int connect, int timeoutSeconds) {
  const ULONGLONG deadline = GetTickCount64() + LimitOf(timeoutSeconds);
  ChannelTurn turn(Left(deadline));
  if (!turn.Held()) return kTavorinLibBusy;
  if (!Find()) return kTavorinLibNotRunning;
  int status = Channel().sendCommand(kIpcConnect, connect, kCommandMs);
  if (status == kIpcConnecting) {
    bool ended = false;
    status = Channel().waitStatusChange(kIpcConnecting, Left(deadline), &ended);
    if (ended) return kTavorinLibNotRunning;
    if (status == kIpcConnecting) return kTavorinLibTimeout;
  }
  return FromStatus(status);
}

int TavorinLibSelectCamera(int) { return kTavorinLibNotSupported; }
int TavorinLibExit() { return Command(kIpcExit, 0); }
