// The remote-control channel: one shared block, "TavorinFileMapping", and the registered
// message "WM_MORVANESYS_TAVORIN_IPC". A client writes a command, its parameter or text and
// status 0, then posts the message to the server's window; the server (the main view) runs
// the command on its UI thread and writes the reply text, then the status, and wakes the
// clients waiting on the status word (a client that only polls sees it as well). Other
// processes write the block at any time, so every field read from it is checked before use,
// every client wait ends after a time limit, and the server mends the block's file before it
// reads or writes it. The block carries one conversation at a time: clients of this class take
// the channel's lock for a whole command (lockChannel); one that does not can still talk while
// nobody else does.
#pragma once

#include <cstdint>

#include "platform/win32/windef.h"

/// The shared block: 1,024 bytes mapped, the first 788 used, little-endian 32-bit integers.
struct TavorinIpcBlock {
  int32_t command;        // client: 1..22
  int32_t parameter;      // client: integer argument, 0 with a text
  int32_t status;         // client clears to 0; server answers 1..8
  char text[768];         // string argument or reply, NUL-terminated
  uint32_t serverWindow;  // server's view handle; kTavorinNoServer when unknown
  int32_t progress;       // download progress 0..100 of the picture under way
};
static_assert(sizeof(TavorinIpcBlock) == 788, "the block layout is shared with other programs");

inline constexpr const char* kTavorinIpcMappingName = "TavorinFileMapping";
inline constexpr const char* kTavorinIpcMessageName = "WM_MORVANESYS_TAVORIN_IPC";
// The named mutex clients hold for a whole command.
inline constexpr const char* kTavorinIpcLockName = "TavorinFileMappingLock";
inline constexpr DWORD kTavorinIpcMappingSize = 1024;
inline constexpr DWORD kTavorinIpcUsedSize = sizeof(TavorinIpcBlock);
inline constexpr uint32_t kTavorinNoServer = 0xFFFF;
inline constexpr int kTavorinIpcMaxText = 767;

// Commands.
enum TavorinIpcCommand {
  kIpcStatus = 1, kIpcRelease, kIpcZoom, kIpcTv, kIpcAv, kIpcSetDirectory, kIpcGetDirectory, kIpcComment,
  kIpcGetModel, kIpcExpMode, kIpcExpComp, kIpcIso, kIpcPrefix, kIpcSizeQuality, kIpcWhiteBalance, kIpcFlash,
  kIpcConnect, kIpcExit, kIpcViewfinder, kIpcAfDistance, kIpcAfLock, kIpcRefocus
};
// Statuses.
enum TavorinIpcStatus {
  kIpcNoAnswer = 0, kIpcNotConnected, kIpcIdle, kIpcReleaseStarted, kIpcSaved, kIpcBusy, kIpcDone, kIpcRefused,
  kIpcConnecting
};

class TavorinIPC {
 public:
  /// Registers the channel's message once per process.
  TavorinIPC();
  /// Gives the channel back if this endpoint holds it; the block stays mapped.
  ~TavorinIPC();
  TavorinIPC(const TavorinIPC&) = delete;
  TavorinIPC& operator=(const TavorinIPC&) = delete;

  /// Maps the shared block on first use; the block stays NULL when that fails.
  void Initialise();

  // Server side. Each but sendReply (which answers the request just read) mends the block's
  // file first: the server owns the block.
  /// The command code (0 without a block); stores the parameter when `parameter` is given.
  int readRequest(int* parameter);
  /// The raw text field, or NULL without a block; it may lack a terminator (see requestText).
  const char* requestString();
  /// Copies the text argument with a forced terminator; false when it fills the whole field
  /// (longer than 767 bytes), when a dropped final answer may have written over it, or
  /// without a block.
  bool requestText(char (&text)[768]);
  void setProgress(int percent);
  /// Writes the text (cut to 767 bytes; emptied when NULL), the server window, then the status
  /// behind a barrier, so a client that sees the status also sees the text, and wakes the
  /// waiting clients. False without a block.
  bool sendReply(HWND server, int status, const char* text);
  /// The last answer to a command answered `pending` before (a release's 3, a connection's 8),
  /// written only while the block still holds `pending`: once a client has begun another
  /// command, the answer is not that client's and is dropped. False when it was dropped.
  bool sendFinalReply(HWND server, int pending, int status, const char* text);

  // Client side. Each returns 0 when the block, the message or the server is missing, or when
  // no answer came within the time limit.
  /// Takes the channel for one whole command, from writing it to reading its last answer;
  /// false when another client kept it past `timeoutMs`. Each true is undone by one
  /// unlockChannel; the thread holding the channel may take it again. Without a lock to take
  /// (no session folder) it returns true and the command fails on its own.
  bool lockChannel(DWORD timeoutMs);
  void unlockChannel();
  int getProgress();
  int getStatus();
  /// Copies the reply text (terminated, at most size-1 bytes); "" without a block.
  void getReplyText(char* buffer, int size);
  /// Finds the server's window and returns its answer to the status command.
  int findServer(DWORD timeoutMs);
  /// Sends a command with an integer and waits for the first status.
  int sendCommand(int command, int parameter, DWORD timeoutMs);
  /// Sends a command with a text; refused locally (7) when the text exceeds 767 bytes.
  int sendCommandString(int command, const char* text, DWORD timeoutMs);
  /// Waits until the status is neither `current` nor 0 (another client's request being
  /// written); returns it, or `current` on time-out or as soon as the server's program has
  /// ended (killed, crashed: it never answers), which `serverEnded` then tells.
  int waitStatusChange(int current, DWORD timeoutMs, bool* serverEnded = nullptr);
  /// The enumeration callback that collects windows whose title begins with "Tavorin".
  static BOOL CALLBACK collectServerWindow(HWND hWnd, LPARAM list);

  static UINT s_nMessage;

 private:
  int post(DWORD timeoutMs);
  void flush();
  /// Starts a request: status 0 first, so that a late answer of the server never lands in it.
  void beginRequest(int command, int parameter);
  /// Mends the block's file (server side only).
  void mend();

  TavorinIpcBlock* m_pBlock = nullptr;
  HANDLE m_hChannel = nullptr;
  int m_nChannelDepth = 0;  // lockChannel calls not yet undone (a call may hold the channel for calls it makes)
  // A final answer was dropped after its text was written: a request begun that moment may
  // have lost its text to it (told to the next request's requestText).
  bool m_bLateTextWritten = false;
  bool m_bRequestTextSuspect = false;
};
