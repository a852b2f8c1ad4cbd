// Critical sections, events, waits, interlocked counters, Sleep and the tick counters.
#pragma once

#include <mutex>

#include "platform/win32/handle.h"
#include "platform/win32/windef.h"

/// Recursive, like the platform's: the printer lock is re-entered by the thread holding it.
struct CRITICAL_SECTION {
  alignas(std::recursive_mutex) unsigned char storage[sizeof(std::recursive_mutex)];
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

/// Named events are shared within this process only: a second open of the same name returns
/// the same event with ERROR_ALREADY_EXISTS. Returns NULL on failure.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
#define CreateEvent CreateEventA
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

/// Named mutexes are shared by the processes of the user's desktop session (a file of the
/// station folder, platform/win32/stationfolder.h, locked while owned). A name is required and
/// `initialOwner` must be FALSE. Ownership is per thread and recursive, as the platform's; the
/// lock goes with the owning process however it ends, so a killed owner never leaves it held
/// (its next owner gets WAIT_OBJECT_0, never WAIT_ABANDONED). Returns NULL on failure.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
#define CreateMutex CreateMutexA
/// FALSE (ERROR_NOT_OWNER) when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

/// Waits for an event, a thread or a mutex; WAIT_FAILED (ERROR_INVALID_HANDLE) for a bad handle.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
/// Returns WAIT_OBJECT_0 + index of the first signalled object (or all, when waitAll). Named
/// mutexes are waited for with WaitForSingleObject only (WAIT_FAILED, ERROR_NOT_SUPPORTED).
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

/// Waits until the 32-bit value at `address` no longer equals `*compare`, until a wake for
/// the address, or until the time-out (FALSE, ERROR_TIMEOUT); may also return early. Inside a
/// view of a named shared block (platform/win32/filemapping.h) the address is shared with the
/// other processes' views of the same bytes, and their wakes reach this wait. Only 4-byte
/// values (FALSE, ERROR_INVALID_PARAMETER otherwise).
BOOL WaitOnAddress(volatile void* address, PVOID compare, SIZE_T size, DWORD milliseconds);
/// Wakes every thread waiting on the address, in any process whose view shares it.
void WakeByAddressAll(PVOID address);

void Sleep(DWORD milliseconds);
/// Milliseconds since an arbitrary start, monotonic; wraps after 49.7 days like the original.
DWORD GetTickCount();
/// Monotonic milliseconds that never wrap; use it for deadlines.
ULONGLONG GetTickCount64();

LONG InterlockedIncrement(LONG volatile* value);
LONG InterlockedDecrement(LONG volatile* value);
LONG InterlockedExchange(LONG volatile* target, LONG value);
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand);
