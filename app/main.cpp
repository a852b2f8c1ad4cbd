// The program: the application object and the entry the window layer starts from.
// TAVORIN_QUIT_AFTER_MS=<n> closes the main window after n milliseconds (scripts and tests).
#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include "app/LaunchOptions.h"
#include "app/MyQuilletApp.h"
#include "camera/Camera.h"
#include "platform/registry/registry.h"

CMyQuilletApp theApp;

int main(int argc, char** argv) {
  // Answered before any window or display is needed.
  LaunchDecision launch = DecideLaunch(argc, argv);
  if (launch.action != LaunchAction::Start) {
    std::FILE* out = launch.action == LaunchAction::Refuse ? stderr : stdout;
    std::fputs(launch.text.c_str(), out);
    return launch.action == LaunchAction::Refuse ? 2 : 0;
  }
  // Every photo passes through buffers of several megabytes: the camera library's, the
  // download's, the view's. Mapped on their own, each would be fresh memory every shot, a page
  // fault for every 4 kB and the other threads' TLBs flushed when it is unmapped, which costs
  // more than the transfer itself. Kept in the heap instead, with a fixed threshold (glibc's
  // sliding one would keep whatever the largest photo was) and the top of each heap given back
  // beyond 32 MB, the same memory serves photo after photo and the resident size stays flat.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
  // The camera's calls, releases and closings each run on short threads of their own; glibc gives
  // new threads heaps of their own (up to eight per core), each keeping what it once held, so
  // that a long session with a camera that comes and goes grows without end. Two are enough.
  mallopt(M_ARENA_MAX, 2);
  int code = AfxWinMain(argc, argv);
  // The settings are saved by now: the settings file is left whole, without its log beside it.
  RegistryCloseFile();
  // A camera whose library calls hang (it stopped answering) was left closing when the window
  // closed; everything of ours is saved by now. Ending here keeps the program's end bounded and
  // keeps the process's teardown away from the thread still inside the camera library.
  if (CCamera::AnyCameraWorkLeft()) {
    std::fflush(nullptr);
    _exit(code);
  }
  return code;
}
