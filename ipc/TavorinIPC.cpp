#include "ipc/TavorinIPC.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "ipc/MappedFile.h"
#include "platform/user/message.h"
#include "platform/user/window.h"
#include "platform/win32/error.h"
#include "platform/win32/filemapping.h"
#include "platform/win32/handle.h"
#include "platform/win32/sync.h"
#include "platform/win32/trace.h"

UINT TavorinIPC::s_nMessage = 0;

namespace {

/// The client's candidate windows: at most 100; an index outside the list gives NULL.
struct ServerWindowList {
  HWND windows[100] = {};
  int count = 0;
  void Add(HWND hWnd) {
    if (count < 100) windows[count++] = hWnd;
  }
  HWND Get(int index) const { return index >= 0 && index < count ? windows[index] : nullptr; }
};

// A client that is not woken (a wake lost to a server that only writes) still looks this often.
const DWORD kLookAgainMs = 20;
const int kWatchMicroseconds = 60;
// How often a long wait looks whether the server's program still runs.
const DWORD kServerLookMs = 250;

// The status word is the one field both sides hand over with; the rest follows it.
std::atomic_ref<int32_t> Status(TavorinIpcBlock* block) { return std::atomic_ref<int32_t>(block->status); }

int LoadStatus(TavorinIpcBlock* block) { return Status(block).load(std::memory_order_acquire); }

// Publishes the status (and all written before it) and wakes the clients waiting on it.
void PublishStatus(TavorinIpcBlock* block, int status) {
  Status(block).store(status, std::memory_order_release);
  WakeByAddressAll(&block->status);
}

HWND ToHwnd(uint32_t value) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(value)); }

// The server also writes unasked-for statuses (a photo saved after a release) and late answers
// to requests that timed out: only a status the command can give counts as its answer.
bool AnswersStatusCommand(int status) {
  return status == kIpcNotConnected || status == kIpcIdle || status == kIpcBusy || status == kIpcConnecting;
}

bool AnswersCommand(int command, int status) {
  if (status == 0) return false;
  if (command == kIpcStatus) return AnswersStatusCommand(status);
  return status != kIpcSaved || command == kIpcRelease;
}

// Waits until the status word satisfies `done`: the server wakes us when it writes the word.
// Most answers come within tens of microseconds, sooner than a sleeping thread is woken: the
// word is watched for that long first.
template <typename Done>
bool WaitForStatus(TavorinIpcBlock* block, Done done, DWORD timeoutMs) {
  const auto watchUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(kWatchMicroseconds);
  do {
    if (done(LoadStatus(block))) return true;
    std::this_thread::yield();
  } while (std::chrono::steady_clock::now() < watchUntil);
  const ULONGLONG limit = GetTickCount64() + timeoutMs;
  for (;;) {
    int32_t status = LoadStatus(block);
    if (done(status)) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= limit) return false;
    WaitOnAddress(&block->status, &status, sizeof status, static_cast<DWORD>(std::min<ULONGLONG>(limit - now, kLookAgainMs)));
  }
}

}  // namespace

TavorinIPC::TavorinIPC() {
  if (s_nMessage == 0) {
    TRACE("TavorinIPC::TavorinIPC() registering window message\n");
    s_nMessage = RegisterWindowMessageA(kTavorinIpcMessageName);
  }
}

TavorinIPC::~TavorinIPC() {
  while (m_nChannelDepth > 0) unlockChannel();
  if (m_hChannel) CloseHandle(m_hChannel);
}

void TavorinIPC::Initialise() {
  if (m_pBlock) return;
  TRACE("TavorinIPC::Initialise()\n");
  MappedFile mapping;
  m_pBlock = mapping.GetMappedView();
}

void TavorinIPC::flush() { FlushViewOfFile(m_pBlock, kTavorinIpcUsedSize); }

void TavorinIPC::mend() {
  if (m_pBlock && !RepairViewOfFile(m_pBlock))
    TRACE("TavorinIPC::mend() - the block's file cannot be mended (%lu)\n", static_cast<unsigned long>(GetLastError()));
}

int TavorinIPC::readRequest(int* parameter) {
  Initialise();
  if (!m_pBlock) return 0;
  mend();
  m_bRequestTextSuspect = m_bLateTextWritten;
  m_bLateTextWritten = false;
  if (parameter) *parameter = m_pBlock->parameter;
  return m_pBlock->command;
}

const char* TavorinIPC::requestString() { return m_pBlock ? m_pBlock->text : nullptr; }

bool TavorinIPC::requestText(char (&text)[768]) {
  text[0] = '\0';
  if (!m_pBlock || m_bRequestTextSuspect) return false;
  std::memcpy(text, m_pBlock->text, sizeof text);
  bool terminated = std::memchr(text, '\0', sizeof text) != nullptr;
  text[sizeof text - 1] = '\0';
  return terminated;
}

void TavorinIPC::setProgress(int percent) {
  if (!m_pBlock) return;
  mend();
  m_pBlock->progress = percent;
}

bool TavorinIPC::sendReply(HWND server, int status, const char* text) {
  Initialise();
  if (!m_pBlock) return false;  // mended when the request was read, a moment ago
  size_t length = text ? strnlen(text, kTavorinIpcMaxText) : 0;
  std::memset(m_pBlock->text, 0, sizeof m_pBlock->text);
  if (length) std::memcpy(m_pBlock->text, text, length);
  m_pBlock->serverWindow = HandleToDword(server);
  PublishStatus(m_pBlock, status);
  return FlushViewOfFile(m_pBlock, kTavorinIpcUsedSize) != FALSE;
}

bool TavorinIPC::sendFinalReply(HWND server, int pending, int status, const char* text) {
  Initialise();
  if (!m_pBlock) return false;
  mend();
  // A client that begins a command writes status 0 before anything else of it.
  if (LoadStatus(m_pBlock) != pending) return false;
  size_t length = text ? strnlen(text, kTavorinIpcMaxText) : 0;
  std::memset(m_pBlock->text, 0, sizeof m_pBlock->text);
  if (length) std::memcpy(m_pBlock->text, text, length);
  m_pBlock->serverWindow = HandleToDword(server);
  int32_t expected = pending;
  if (!Status(m_pBlock).compare_exchange_strong(expected, status, std::memory_order_acq_rel)) {
    m_bLateTextWritten = true;  // a request began after all, and its text may be ours now
    return false;
  }
  WakeByAddressAll(&m_pBlock->status);
  return FlushViewOfFile(m_pBlock, kTavorinIpcUsedSize) != FALSE;
}

bool TavorinIPC::lockChannel(DWORD timeoutMs) {
  if (!m_hChannel) m_hChannel = CreateMutexA(nullptr, FALSE, kTavorinIpcLockName);
  if (!m_hChannel) return true;  // no session folder: there is no block either
  if (WaitForSingleObject(m_hChannel, timeoutMs) != WAIT_OBJECT_0) return false;
  ++m_nChannelDepth;
  return true;
}

void TavorinIPC::unlockChannel() {
  if (m_nChannelDepth > 0 && ReleaseMutex(m_hChannel)) --m_nChannelDepth;
}

int TavorinIPC::getProgress() { return m_pBlock ? m_pBlock->progress : 0; }

int TavorinIPC::getStatus() { return m_pBlock ? LoadStatus(m_pBlock) : 0; }

void TavorinIPC::getReplyText(char* buffer, int size) {
  if (!buffer || size <= 0) return;
  buffer[0] = '\0';
  if (!m_pBlock) return;
  char text[768];
  std::memcpy(text, m_pBlock->text, sizeof text);
  text[sizeof text - 1] = '\0';
  std::strncpy(buffer, text, static_cast<size_t>(size) - 1);
  buffer[size - 1] = '\0';
}

BOOL CALLBACK TavorinIPC::collectServerWindow(HWND hWnd, LPARAM list) {
  char title[256] = {};
  GetWindowTextA(hWnd, title, sizeof title);
  if (std::strncmp(title, "Tavorin", 7) == 0) reinterpret_cast<ServerWindowList*>(list)->Add(hWnd);
  return TRUE;
}

void TavorinIPC::beginRequest(int command, int parameter) {
  Status(m_pBlock).store(0, std::memory_order_seq_cst);
  m_pBlock->command = command;
  m_pBlock->parameter = parameter;
}

int TavorinIPC::findServer(DWORD timeoutMs) {
  Initialise();
  if (!s_nMessage || !m_pBlock) return 0;
  beginRequest(kIpcStatus, 0);
  flush();
  auto answered = [](int status) { return AnswersStatusCommand(status); };

  // A remembered window that no longer answers (a closed program) sends us searching again.
  if (m_pBlock->serverWindow != kTavorinNoServer) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(ToHwnd(m_pBlock->serverWindow), s_nMessage, 0, 0, SMTO_ABORTIFHUNG, 1000, &result))
      m_pBlock->serverWindow = kTavorinNoServer;
    else if (!WaitForStatus(m_pBlock, answered, timeoutMs))
      m_pBlock->serverWindow = kTavorinNoServer;
  }
  if (m_pBlock->serverWindow == kTavorinNoServer) {
    ServerWindowList list;
    EnumWindows(collectServerWindow, reinterpret_cast<LPARAM>(&list));
    for (int i = 0; i < list.count; ++i) {
      DWORD_PTR result = 0;
      if (SendMessageTimeoutA(list.Get(i), s_nMessage, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) && result != 0) {
        // The frame passes the command on to the view, whose reply names the view.
        if (LoadStatus(m_pBlock) == 0) m_pBlock->serverWindow = HandleToDword(list.Get(i));
        break;
      }
    }
    if (m_pBlock->serverWindow == kTavorinNoServer) return 0;
    WaitForStatus(m_pBlock, answered, timeoutMs);
  }
  int status = LoadStatus(m_pBlock);
  return AnswersStatusCommand(status) ? status : kIpcNoAnswer;
}

int TavorinIPC::post(DWORD timeoutMs) {
  const int command = m_pBlock->command;
  flush();
  if (!PostMessageA(ToHwnd(m_pBlock->serverWindow), s_nMessage, 0, 0)) return 0;
  WaitForStatus(m_pBlock, [command](int status) { return AnswersCommand(command, status); }, timeoutMs);
  int status = LoadStatus(m_pBlock);
  return AnswersCommand(command, status) ? status : kIpcNoAnswer;
}

int TavorinIPC::sendCommand(int command, int parameter, DWORD timeoutMs) {
  Initialise();
  if (!s_nMessage || !m_pBlock || m_pBlock->serverWindow == kTavorinNoServer) return 0;
  beginRequest(command, parameter);
  return post(timeoutMs);
}

int TavorinIPC::sendCommandString(int command, const char* text, DWORD timeoutMs) {
  Initialise();
  if (!s_nMessage || !m_pBlock || m_pBlock->serverWindow == kTavorinNoServer) return 0;
  size_t length = text ? strnlen(text, kTavorinIpcMaxText + 1) : 0;
  if (length > static_cast<size_t>(kTavorinIpcMaxText)) return kIpcRefused;
  beginRequest(command, 0);
  std::memset(m_pBlock->text, 0, sizeof m_pBlock->text);
  if (length) std::memcpy(m_pBlock->text, text, length);
  return post(timeoutMs);
}

int TavorinIPC::waitStatusChange(int current, DWORD timeoutMs, bool* serverEnded) {
  if (serverEnded) *serverEnded = false;
  if (!m_pBlock) return current;
  auto changed = [current](int status) { return status != current && status != 0; };
  // A long wait (a release until its photo) looks for the server's window now and then: a
  // program that ended leaves no one to answer, and the waiting client holds the channel.
  const uint32_t server = m_pBlock->serverWindow;
  const ULONGLONG limit = GetTickCount64() + timeoutMs;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    const DWORD slice = static_cast<DWORD>(std::min<ULONGLONG>(limit > now ? limit - now : 0, kServerLookMs));
    if (WaitForStatus(m_pBlock, changed, slice)) return LoadStatus(m_pBlock);
    if (GetTickCount64() >= limit) return current;
    if (server != kTavorinNoServer && !IsWindow(ToHwnd(server))) {
      if (serverEnded) *serverEnded = true;
      return current;
    }
  }
}
