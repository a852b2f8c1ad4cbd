/*
 * Implements critical sections as a std::recursive_mutex built inside the caller's struct,
 * in-process events as kernel objects, and waits that check object state under KernelMutex() and
 * sleep on KernelSignal(). SetEvent changes state under that mutex and then notifies, and each
 * waiter re-checks with isSignaled() and takes an object with acquire(), so an auto-reset event
 * lets only one waiter through per signal. Objects whose waitsAlone() is true use their own
 * waitAlone() and are refused by the multi-object wait. WaitOnAddress and WakeByAddressAll are
 * shared futexes, and the Interlocked calls are GCC sequentially consistent atomics.
 */
#include "platform/win32/sync.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/error.h"
#include "platform/win32/kernel_object_p.h"

using namespace win32_p;

namespace {

// std::launder is needed because the mutex was placement-constructed in the byte array, and this
// is valid only between InitializeCriticalSection and DeleteCriticalSection.
std::recursive_mutex& MutexOf(LPCRITICAL_SECTION cs) {
  return *std::launder(reinterpret_cast<std::recursive_mutex*>(cs->storage));
}

struct Event;
// The map holds raw pointers and no reference of its own, so an entry must leave when its event's
// last handle closes.
std::map<std::string, Event*>& NamedEvents() {  // guarded by KernelMutex()
  static auto* events = new std::map<std::string, Event*>;
  return *events;
}

struct Event : KernelObject {
  bool manualReset = false;
  bool signaled = false;
  std::string name;
  bool isSignaled() const override { return signaled; }
  // Runs under KernelMutex() when a wait takes this event; clearing an auto-reset event here is
  // what limits each SetEvent to one waiter.
  void acquire() override {
    if (!manualReset) signaled = false;
  }
  // The pointer comparison keeps a later event that reuses this name from being erased.
  void onLastHandleClosed() override {
    if (name.empty()) return;
    auto it = NamedEvents().find(name);
    if (it != NamedEvents().end() && it->second == this) NamedEvents().erase(it);
  }
};

Event* RetainEvent(HANDLE handle) { return RetainKernelObjectAs<Event>(handle); }

}  // namespace

// The destructor call in DeleteCriticalSection does not free the storage, which stays owned by the
// caller's struct.
void InitializeCriticalSection(LPCRITICAL_SECTION cs) { new (cs->storage) std::recursive_mutex; }
void DeleteCriticalSection(LPCRITICAL_SECTION cs) { MutexOf(cs).~recursive_mutex(); }
void EnterCriticalSection(LPCRITICAL_SECTION cs) { MutexOf(cs).lock(); }
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { MutexOf(cs).unlock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return MutexOf(cs).try_lock() ? TRUE : FALSE; }

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
  auto* event = new (std::nothrow) Event;
  if (!event) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  event->manualReset = manualReset != FALSE;
  event->signaled = initialState != FALSE;
  if (!name || !*name) {
    SetLastError(ERROR_SUCCESS);
    return RegisterKernelObject(event);
  }
  // Look up and insert under one lock so that two threads opening a name meet one event.
  std::lock_guard<std::mutex> lock(KernelMutex());
  auto it = NamedEvents().find(name);
  if (it != NamedEvents().end()) {
    // The new event was never registered, so a plain delete is enough; the second caller's
    // manualReset and initialState are dropped and the existing event keeps its state.
    delete event;
    // Handles are object addresses: the second opener gets the same one, counted once more.
    it->second->refs.fetch_add(1);
    ++it->second->handles;
    SetLastError(ERROR_ALREADY_EXISTS);
    return it->second;
  }
  event->name = name;
  NamedEvents()[name] = event;
  SetLastError(ERROR_SUCCESS);
  // This is the Locked variant because KernelMutex() is already held by the guard above.
  return RegisterKernelObjectLocked(event);
}

BOOL SetEvent(HANDLE handle) {
  Event* event = RetainEvent(handle);
  if (!event) return FALSE;
  {
    std::lock_guard<std::mutex> lock(KernelMutex());
    // Setting the flag under the lock means a waiter cannot check the predicate, miss the change
    // and then sleep through the notify.
    event->signaled = true;
  }
  KernelSignal().notify_all();
  ReleaseKernelObject(event);
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  Event* event = RetainEvent(handle);
  if (!event) return FALSE;
  {
    std::lock_guard<std::mutex> lock(KernelMutex());
    // No notify is sent because a reset can never satisfy a waiter.
    event->signaled = false;
  }
  ReleaseKernelObject(event);
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  KernelObject* object = RetainKernelObject(handle);
  if (!object) return WAIT_FAILED;
  // Released before the call because WaitForMultipleObjects retains the handle again itself.
  if (!object->waitsAlone()) {
    ReleaseKernelObject(object);
    return WaitForMultipleObjects(1, &handle, TRUE, milliseconds);
  }
  DWORD result = object->waitAlone(milliseconds);
  ReleaseKernelObject(object);
  return result;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<KernelObject*> objects;
  for (DWORD i = 0; i < count; ++i) {
    KernelObject* object = RetainKernelObject(handles[i]);
    // A single object that waits alone fails the whole call, and the objects already retained are
    // released first.
    if (object && object->waitsAlone()) {
      ReleaseKernelObject(object);
      object = nullptr;
      SetLastError(ERROR_NOT_SUPPORTED);
    }
    if (!object) {
      for (KernelObject* held : objects) ReleaseKernelObject(held);
      return WAIT_FAILED;
    }
    objects.push_back(object);
  }

  DWORD result = WAIT_TIMEOUT;
  {
    std::unique_lock<std::mutex> lock(KernelMutex());
    // Runs under the lock on every wake. With waitAll nothing is taken until every object is
    // signalled. Otherwise the lowest index wins: if objects 1 and 3 are signalled, only 1 is
    // acquired and WAIT_OBJECT_0 + 1 is returned.
    auto ready = [&]() -> bool {
      if (waitAll) {
        for (KernelObject* object : objects)
          if (!object->isSignaled()) return false;
        for (KernelObject* object : objects) object->acquire();
        result = WAIT_OBJECT_0;
        return true;
      }
      for (DWORD i = 0; i < count; ++i) {
        if (objects[i]->isSignaled()) {
          objects[i]->acquire();
          result = WAIT_OBJECT_0 + i;
          return true;
        }
      }
      return false;
    };
    if (milliseconds == INFINITE) {
      KernelSignal().wait(lock, ready);
    } else {
      // If the time runs out with the predicate still false, result stays WAIT_TIMEOUT; a zero
      // time-out checks the predicate only once.
      KernelSignal().wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
    }
  }
  for (KernelObject* object : objects) ReleaseKernelObject(object);
  return result;
}

// Futexes without FUTEX_PRIVATE_FLAG: the kernel keys a shared file mapping's word by the
// file and offset, so waiters and wakers in other processes meet.
BOOL WaitOnAddress(volatile void* address, PVOID compare, SIZE_T size, DWORD milliseconds) {
  if (!address || !compare || size != sizeof(int32_t)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int32_t expected;
  std::memcpy(&expected, compare, sizeof expected);
  // The futex time-out is relative; for example 2500 ms becomes {2 s, 500000000 ns}.
  timespec timeout{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  long result = syscall(SYS_futex, const_cast<void*>(address), FUTEX_WAIT, expected,
                        milliseconds == INFINITE ? nullptr : &timeout, nullptr, 0);
  // errno is read only after a failed call.
  if (result != 0 && errno == ETIMEDOUT) {
    SetLastError(ERROR_TIMEOUT);
    return FALSE;
  }
  return TRUE;  // woken, changed already (EAGAIN) or interrupted: the caller looks again
}

void WakeByAddressAll(PVOID address) {
  // INT_MAX wakes every waiter on the word.
  if (address) syscall(SYS_futex, address, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ULONGLONG GetTickCount64() {
  using namespace std::chrono;
  return static_cast<ULONGLONG>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Truncating to 32 bits is what makes this counter wrap.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

LONG InterlockedIncrement(LONG volatile* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(LONG volatile* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  // On a mismatch the builtin writes the current value into comparand; on a match comparand
  // already holds it. Either way the initial value is returned.
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
