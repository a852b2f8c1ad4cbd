#include "app/SessionInstance.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/registry/registry.h"
#include "platform/user/window.h"
#include "platform/win32/instancelock.h"
#include "platform/win32/sync.h"
#include "platform/win32/trace.h"

namespace {

// The running program may still be starting: its window shows within this time.
constexpr ULONGLONG kWindowWaitMs = 30000;

// One lock per settings file within the runtime folder's station.
std::string LockName() {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : RegistryFilePath()) hash = (hash ^ c) * 1099511628211ull;
  char name[40];
  std::snprintf(name, sizeof name, "tavorin-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

struct Search {
  DWORD pid;
  HWND found;
};

// The running program's main window: a top-level window of that process titled "Tavorin...",
// not one of its dialogs.
BOOL CALLBACK MatchMainWindow(HWND hWnd, LPARAM lParam) {
  auto* search = reinterpret_cast<Search*>(lParam);
  DWORD pid = 0;
  if (!GetWindowThreadProcessId(hWnd, &pid) || pid != search->pid) return TRUE;
  char className[64] = {}, title[64] = {};
  GetClassNameA(hWnd, className, sizeof className);
  GetWindowTextA(hWnd, title, sizeof title);
  if (std::strcmp(className, "#32770") == 0 || std::strncmp(title, "Tavorin", 7) != 0) return TRUE;
  search->found = hWnd;
  return FALSE;
}

}  // namespace

bool ClaimSessionInstance(int* exitCode) {
  *exitCode = 0;
  const std::string name = LockName();
  const ULONGLONG deadline = GetTickCount64() + kWindowWaitMs;
  DWORD holder = 0;
  std::string problem;
  for (;;) {
    if (TakeInstanceLock(name, &holder, &problem)) return true;
    if (!holder && !problem.empty()) {
      // Without a station there is no other program to find either.
      TRACE("ClaimSessionInstance() - %s\n", problem.c_str());
      return true;
    }
    if (holder) {
      Search search{holder, nullptr};
      EnumWindows(MatchMainWindow, reinterpret_cast<LPARAM>(&search));
      if (search.found && SetForegroundWindow(search.found)) {
        std::fprintf(stderr, "Tavorin is already running (process %u): its window was brought to the front.\n",
                     static_cast<unsigned>(holder));
        return false;
      }
    }
    if (GetTickCount64() >= deadline) break;
    Sleep(100);
  }
  std::fprintf(stderr, "Tavorin is already running (process %u), but its window could not be brought to the front.\n",
               static_cast<unsigned>(holder));
  *exitCode = 1;
  return false;
}
