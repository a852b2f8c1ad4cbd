// Named mutexes shared by the processes of the user's desktop session. A mutex is the file
// "<name>.mutex" in the private station folder; owning it is holding a write lock on its first
// byte. The lock is tied to the open file, not to a thread or a process image, so the kernel
// drops it when the owning process ends, however it ends. Inside a process, ownership is per
// thread and recursive, as the platform's mutexes are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "platform/win32/error.h"
#include "platform/win32/kernel_object_p.h"
#include "platform/win32/stationfolder.h"
#include "platform/win32/sync.h"

using namespace win32_p;

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiter looks again while another process owns the mutex: it is held for one
// remote-control command at a time, so a waiter loses at most this much of its turn.
const auto kRetry = std::chrono::microseconds(500);

bool LockFirstByte(int fd, short type) {
  struct flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

struct NamedMutex;
// The mutexes this process has open, by file: a second open of a name is the same mutex, as
// on the platform. Guarded by KernelMutex().
std::map<std::string, NamedMutex*>& OpenMutexes() {
  static auto* mutexes = new std::map<std::string, NamedMutex*>;
  return *mutexes;
}

struct NamedMutex : KernelObject {
  std::string path;
  int fd = -1;
  std::mutex guard;  // the threads of this process
  std::condition_variable released;
  std::thread::id owner;
  int count = 0;

  ~NamedMutex() override {
    if (fd >= 0) close(fd);  // an owner closing its last handle gives the lock up with it
  }
  bool waitsAlone() const override { return true; }
  void onLastHandleClosed() override {
    auto it = OpenMutexes().find(path);
    if (it != OpenMutexes().end() && it->second == this) OpenMutexes().erase(it);
  }

  DWORD waitAlone(DWORD milliseconds) override {
    const Clock::time_point deadline =
        milliseconds == INFINITE ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(milliseconds);
    const std::thread::id self = std::this_thread::get_id();
    {
      std::unique_lock<std::mutex> lock(guard);
      if (owner == self) {
        ++count;
        return WAIT_OBJECT_0;
      }
      // Another thread of ours owns it: wait for it here, not on the file.
      if (!released.wait_until(lock, deadline, [&] { return owner == std::thread::id(); })) return WAIT_TIMEOUT;
      owner = self;
    }
    for (;;) {
      if (LockFirstByte(fd, F_WRLCK)) {
        std::lock_guard<std::mutex> lock(guard);
        count = 1;
        return WAIT_OBJECT_0;
      }
      const int error = errno;
      const Clock::time_point now = Clock::now();
      if ((error != EAGAIN && error != EACCES) || now >= deadline) {
        GiveBack();
        if (error != EAGAIN && error != EACCES) {
          SetLastError(Win32ErrorFromErrno(error));
          return WAIT_FAILED;
        }
        return WAIT_TIMEOUT;
      }
      std::this_thread::sleep_for(std::min<Clock::duration>(kRetry, deadline - now));
    }
  }

  BOOL Release() {
    std::unique_lock<std::mutex> lock(guard);
    if (owner != std::this_thread::get_id() || count == 0) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    if (--count > 0) return TRUE;
    LockFirstByte(fd, F_UNLCK);
    owner = std::thread::id();
    lock.unlock();
    released.notify_one();
    return TRUE;
  }

 private:
  void GiveBack() {
    {
      std::lock_guard<std::mutex> lock(guard);
      owner = std::thread::id();
    }
    released.notify_one();
  }
};

}  // namespace

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name) {
  (void)attributes;
  if (initialOwner) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  const std::string path = GetStationObjectPath(name, ".mutex");
  if (path.empty()) {
    SetLastError(GetStationFolder().empty() ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME);
    return nullptr;
  }
  // One lock over look-up and opening, so that two threads opening a name meet one mutex.
  std::lock_guard<std::mutex> lock(KernelMutex());
  auto it = OpenMutexes().find(path);
  if (it != OpenMutexes().end()) {
    // Handles are object addresses: the second opener gets the same one, counted once more.
    it->second->refs.fetch_add(1);
    ++it->second->handles;
    SetLastError(ERROR_ALREADY_EXISTS);
    return it->second;
  }
  bool existed = true;
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT) {
    existed = false;
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  }
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    SetLastError(fd < 0 ? Win32ErrorFromErrno(errno) : ERROR_ACCESS_DENIED);  // never someone else's file
    if (fd >= 0) close(fd);
    return nullptr;
  }
  auto* mutex = new (std::nothrow) NamedMutex;
  if (!mutex) {
    close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  mutex->path = path;
  mutex->fd = fd;
  OpenMutexes()[path] = mutex;
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return RegisterKernelObjectLocked(mutex);
}

BOOL ReleaseMutex(HANDLE handle) {
  NamedMutex* mutex = RetainKernelObjectAs<NamedMutex>(handle);
  if (!mutex) return FALSE;
  BOOL released = mutex->Release();
  ReleaseKernelObject(mutex);
  return released;
}
