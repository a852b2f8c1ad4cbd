/*
 * Checks the win32 sync layer inside one process, with threads standing in for other parties. It
 * covers events, named mutexes, critical sections, interlocked counters, tick counts and
 * wait-on-address. Auto-reset events are consumed by the wait they satisfy, while manual-reset
 * events stay signalled until ResetEvent. Opening a name again returns a handle equal to the
 * first, and that value closes once for each open. Bad handles make calls fail with
 * ERROR_INVALID_HANDLE.
 */
#include "platform/win32/sync.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

#include "platform/win32/error.h"
#include "platform/win32/handle.h"

// The event starts signalled, so the first zero-timeout poll succeeds and clears it.
TEST(SyncTest, AutoResetEventReleasesOneWaitThenClears) {
  HANDLE event = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(event));
}

TEST(SyncTest, ManualResetEventStaysSignalledUntilReset) {
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  SetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  ResetEvent(event);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

// The lower bound is 29 rather than 30 to allow for rounding of the tick count.
TEST(SyncTest, WaitTimesOutWithoutSignal) {
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT);
  EXPECT_GE(GetTickCount64() - start, 29u);
  CloseHandle(event);
}

// The setter may run before or after the wait starts. The wait succeeds either way because the
// signal stays until a wait consumes it.
TEST(SyncTest, WaitWakesWhenAnotherThreadSignals) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::thread setter([event] { SetEvent(event); });
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  setter.join();
  CloseHandle(event);
}

// With waitAll FALSE, the lowest signalled index is reported. When events 1 and 2 are both set,
// index 1 is returned.
TEST(SyncTest, WaitForMultipleAnyReportsFirstSignalledIndex) {
  HANDLE events[3] = {CreateEvent(nullptr, TRUE, FALSE, nullptr), CreateEvent(nullptr, TRUE, FALSE, nullptr),
                      CreateEvent(nullptr, FALSE, FALSE, nullptr)};
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
  SetEvent(events[2]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT) << "auto-reset event consumed";
  SetEvent(events[1]);
  SetEvent(events[2]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
  for (HANDLE event : events) CloseHandle(event);
}

// A wait for all objects consumes the auto-reset event only once every object is signalled. The
// manual-reset event stays signalled afterwards.
TEST(SyncTest, WaitForMultipleAllNeedsEveryObject) {
  HANDLE events[2] = {CreateEvent(nullptr, TRUE, FALSE, nullptr), CreateEvent(nullptr, FALSE, FALSE, nullptr)};
  SetEvent(events[0]);
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_TIMEOUT);
  SetEvent(events[1]);
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(events[1], 0), WAIT_TIMEOUT) << "the auto-reset one was consumed";
  EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_OBJECT_0);
  for (HANDLE event : events) CloseHandle(event);
}

// The four kinds of handle are a null handle, the invalid value, a pointer to a local int, and a
// handle already closed. Each one fails without being acted on. A single bad entry among good ones
// fails the multiple wait, and so does a count of zero.
TEST(SyncTest, BadHandlesFailInsteadOfCrashing) {
  int notAnObject = 0;
  HANDLE closed = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  CloseHandle(closed);
  struct Case {
    const char* what;
    HANDLE handle;
  } cases[] = {{"null", nullptr}, {"invalid", INVALID_HANDLE_VALUE}, {"made up", &notAnObject}, {"closed", closed}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(row.handle, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(SetEvent(row.handle));
    EXPECT_FALSE(ResetEvent(row.handle));
  }
  HANDLE good = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  HANDLE mixed[2] = {good, &notAnObject};
  EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects(0, mixed, FALSE, 0), WAIT_FAILED);
  CloseHandle(good);
}

// A successful create of a new name sets ERROR_SUCCESS, and a create of an existing name sets
// ERROR_ALREADY_EXISTS. Once both handles are closed the name is gone, so the next create makes a
// fresh event that is not signalled.
TEST(SyncTest, NamedEventIsSharedUntilLastHandleCloses) {
  HANDLE first = CreateEvent(nullptr, TRUE, FALSE, "TavorinTestNamedEvent");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE second = CreateEvent(nullptr, TRUE, FALSE, "TavorinTestNamedEvent");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  SetEvent(second);
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0) << "still open through the second handle";
  EXPECT_TRUE(CloseHandle(second));

  HANDLE fresh = CreateEvent(nullptr, TRUE, FALSE, "TavorinTestNamedEvent");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_TIMEOUT);
  CloseHandle(fresh);
}

// Eight threads race to create the same name and all receive one handle value. Each of the eight
// closes succeeds, and a ninth close of that value fails.
TEST(SyncTest, NamedEventOpenedConcurrentlyIsOneEvent) {
  constexpr int kThreads = 8;
  HANDLE handles[kThreads];
  std::thread threads[kThreads];
  for (int i = 0; i < kThreads; ++i)
    threads[i] = std::thread([&handles, i] { handles[i] = CreateEvent(nullptr, TRUE, FALSE, "TavorinTestRace"); });
  for (std::thread& thread : threads) thread.join();
  for (int i = 1; i < kThreads; ++i) EXPECT_EQ(handles[i], handles[0]);
  for (HANDLE handle : handles) EXPECT_TRUE(CloseHandle(handle));
  EXPECT_FALSE(CloseHandle(handles[0]));
}

// Two enters give a count of 2. After one leave the section is still held, so another thread's
// TryEnter fails. The last thread leaves if it got the section, so DeleteCriticalSection never
// runs on a held section.
TEST(SyncTest, CriticalSectionIsRecursiveAndExcludesOthers) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);  // the printer lock is re-entered by its holder
  std::atomic<int> otherGot{-1};
  std::thread other([&] { otherGot = TryEnterCriticalSection(&cs); });
  other.join();
  EXPECT_EQ(otherGot, FALSE);
  LeaveCriticalSection(&cs);
  std::thread stillHeld([&] { otherGot = TryEnterCriticalSection(&cs); });
  stillHeld.join();
  EXPECT_EQ(otherGot, FALSE);
  LeaveCriticalSection(&cs);
  std::thread free([&] {
    otherGot = TryEnterCriticalSection(&cs);
    if (otherGot) LeaveCriticalSection(&cs);
  });
  free.join();
  EXPECT_EQ(otherGot, TRUE);
  DeleteCriticalSection(&cs);
}

// 4 threads times 10000 increments gives 40000. Exchange returns the old value. Compare-exchange
// always returns the previous value but swaps only when it equals the comparand: 5 against 4
// leaves 5, and 5 against 5 stores 9.
TEST(SyncTest, InterlockedCountersAreAtomic) {
  LONG volatile counter = 0;
  std::thread threads[4];
  for (std::thread& thread : threads)
    thread = std::thread([&] {
      for (int i = 0; i < 10000; ++i) InterlockedIncrement(&counter);
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, 40000);
  EXPECT_EQ(InterlockedDecrement(&counter), 39999);
  EXPECT_EQ(InterlockedExchange(&counter, 5), 39999);
  EXPECT_EQ(InterlockedCompareExchange(&counter, 9, 4), 5) << "no swap when the comparand differs";
  EXPECT_EQ(counter, 5);
  EXPECT_EQ(InterlockedCompareExchange(&counter, 9, 5), 5);
  EXPECT_EQ(counter, 9);
}

TEST(SyncTest, TickCountsAreMonotonicAndAgree) {
  ULONGLONG before = GetTickCount64();
  Sleep(5);
  ULONGLONG after = GetTickCount64();
  EXPECT_GE(after - before, 5u);
  // The 32-bit count is the low half of the same clock, so differences agree across a wrap.
  EXPECT_GE(static_cast<DWORD>(GetTickCount() - static_cast<DWORD>(before)), 5u);
}

// A named mutex belongs to one thread at a time, recursively; a second open of the name is the
// same mutex; only its owner releases it; and it cannot be waited for among other objects.
TEST(SyncTest, NamedMutexIsOneThreadsAtATime) {
  // The process id keeps concurrent test runs from sharing one mutex.
  const std::string name = "TavorinSyncTestMutex" + std::to_string(getpid());
  HANDLE first = CreateMutexA(nullptr, FALSE, name.c_str());
  ASSERT_TRUE(first);
  HANDLE second = CreateMutexA(nullptr, FALSE, name.c_str());
  ASSERT_EQ(second, first);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Releasing a mutex nobody owns fails with ERROR_NOT_OWNER. The two waits that follow make this
  // thread the owner with a count of 2.
  EXPECT_FALSE(ReleaseMutex(first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  ASSERT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // again, by its owner

  // Another thread's wait for it, then its release: what each returned.
  auto fromAnotherThread = [&](DWORD milliseconds) {
    std::pair<DWORD, BOOL> results;
    std::thread([&] {
      results.first = WaitForSingleObject(first, milliseconds);
      results.second = ReleaseMutex(first);
    }).join();
    return results;
  };
  EXPECT_EQ(fromAnotherThread(50), std::make_pair(WAIT_TIMEOUT, FALSE));
  HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE both[] = {event, first};
  // A mutex is refused among multiple objects even though the other object, the event, is already
  // signalled.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_FAILED);

  // Two releases match the two acquisitions, and a third fails. The other thread can then take the
  // mutex and release it, which leaves it free.
  EXPECT_TRUE(ReleaseMutex(first));
  EXPECT_TRUE(ReleaseMutex(first));
  EXPECT_FALSE(ReleaseMutex(first));
  EXPECT_EQ(fromAnotherThread(10000), std::make_pair(WAIT_OBJECT_0, TRUE));
  EXPECT_EQ(CreateMutexA(nullptr, TRUE, name.c_str()), nullptr);  // initial ownership is not offered
  CloseHandle(event);
  CloseHandle(second);
  CloseHandle(first);
}

// A wait on an address ends when another thread changes the value and wakes it, at once when the
// value differs already, and after its time otherwise.
TEST(SyncTest, WaitOnAddressEndsWithAWakeOrItsTime) {
  // Value and comparand are both 0, so the first wait runs its full 20 ms and fails with
  // ERROR_TIMEOUT.
  std::atomic<int32_t> value{0};
  int32_t zero = 0;
  SetLastError(0);
  EXPECT_FALSE(WaitOnAddress(&value, &zero, sizeof zero, 20));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  std::thread waker([&] {
    Sleep(20);
    value = 7;
    WakeByAddressAll(&value);
  });
  while (value.load() == 0) EXPECT_TRUE(WaitOnAddress(&value, &zero, sizeof zero, 60000));
  waker.join();
  EXPECT_TRUE(WaitOnAddress(&value, &zero, sizeof zero, 60000));  // 7 is not 0: no wait
  int64_t wide = 0;
  // A compare size of 8 bytes is refused with ERROR_INVALID_PARAMETER before any wait.
  EXPECT_FALSE(WaitOnAddress(&wide, &wide, sizeof wide, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
