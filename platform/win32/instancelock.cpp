/*
 * Keeps one instance lock per name for the process. Opening "<name>.lock" in the station folder,
 * taking a non-blocking exclusive flock on it and writing the process id all run under one mutex.
 * The descriptor is then kept in a map that is never emptied, so the lock lasts until the process
 * ends and a second call for the same name succeeds at once. A process that loses the lock reads
 * the winner's id from the file.
 */
#include "platform/win32/instancelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win32/stationfolder.h"

namespace {

std::mutex g_mutex;
std::map<std::string, int>& Held() {
  // The map is never destroyed, so no descriptor is closed during exit.
  static auto* held = new std::map<std::string, int>;  // kept to the end: the locks go with the process
  return *held;
}

bool ValidName(const std::string& name) {
  // Without '/' the name cannot leave the station folder, and since it cannot start with '.', it
  // can be neither ".." nor a hidden file.
  if (name.empty() || name.size() > 200) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok) return false;
  }
  return name[0] != '.';
}

DWORD ReadHolder(int fd) {
  char text[24] = {};
  ssize_t got = pread(fd, text, sizeof text - 1, 0);
  if (got <= 0) return 0;
  char* end = nullptr;
  unsigned long pid = std::strtoul(text, &end, 10);
  // The id must end in a newline, so a file still being written (for instance "12" with no "\n"
  // yet) or an empty one reads as 0.
  return end != text && *end == '\n' && pid > 0 && pid < 0x7fffffff ? static_cast<DWORD>(pid) : 0;
}

}  // namespace

BOOL TakeInstanceLock(const std::string& name, DWORD* holder, std::string* problem) {
  if (holder) *holder = 0;
  auto refuse = [&](const std::string& why) {
    if (problem) *problem = why;
    return FALSE;
  };
  if (!ValidName(name)) return refuse("not a lock name: " + name);
  std::lock_guard<std::mutex> lock(g_mutex);
  if (Held().count(name)) return TRUE;
  const std::string& folder = GetStationFolder();
  if (folder.empty()) return refuse(GetStationFolderProblem());
  std::string path = folder + "/" + name + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return refuse("cannot open " + path + ": " + std::strerror(errno));
  int rc;
  // Retried only when a signal interrupts the call; being held elsewhere fails at once because of
  // LOCK_NB.
  while ((rc = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    int error = errno;
    if (error == EWOULDBLOCK) {
      if (holder) *holder = ReadHolder(fd);
      close(fd);
      return FALSE;
    }
    close(fd);
    return refuse("cannot lock " + path + ": " + std::strerror(error));
  }
  std::string text = std::to_string(getpid()) + "\n";
  // Truncating first keeps a shorter id from leaving digits of a longer one behind: "123456\n"
  // followed by "99\n" would otherwise read "99\n456\n".
  if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
    // Held all the same: the others only cannot name the holder.
  }
  // The descriptor stays open for good: closing it would drop the lock.
  Held()[name] = fd;
  return TRUE;
}
