// Simulated-camera frames at 30 fps through the live view window's ViewfinderCB, shown at 2x
// with crop, onion skin, grid and green keying against a background picture, beside
// libjpeg-turbo decoding the same frames at full size (the decode the window needs), fed at the
// same pace through the same harness in the same run. Reports the CPU time of the whole process
// (every thread: the frame thread, the window thread's repaints and anything else) per frame.
// The window thread waits for messages rather than polling, so the process costs next to nothing
// between frames; the idle run shows that.
// Usage: liveview_bench [seconds per run] [WIDTHxHEIGHT: that frame size only]
#include <stdio.h>
#include <time.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/common/DecodeBench.h"
#include "camera/ViewfinderDlg.h"
#include "platform/canon/simulator.h"
#include "platform/registry/registry.h"
#include "platform/user/message.h"
#include "support/ProgramGlobals.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

class BenchOwner : public ViewfinderOwner {
 public:
  void OnViewfinderCommand(UINT) override {}
  void OnViewfinderCommentKey(UINT) override {}
  ViewfinderOverlay GetViewfinderOverlay() override {
    ViewfinderOverlay overlay;
    overlay.grid = true;
    overlay.gridColumns = 3;
    overlay.gridRows = 3;
    overlay.gridColour = RGB(255, 255, 255);
    return overlay;
  }
};

struct Result {
  double msPerFrame = 0;  // CPU of the whole process per frame
  double corePercent = 0;
  double frameThreadMs = 0, windowThreadMs = 0;  // the two threads' shares of msPerFrame
  int frames = 0;
};

// Feeds the frames at 30 fps from a thread of their own while this (UI) thread runs the
// window's messages, waiting for them between frames.
Result Run(const std::vector<std::vector<BYTE>>& frames, double seconds, HWND window,
           const std::function<void(const std::vector<BYTE>&)>& handle) {
  volatile BOOL done = FALSE;
  int count = 0;
  double feederCpu = 0;
  const double cpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID), windowStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  const auto wallStart = Clock::now();
  std::thread feeder([&] {
    const double feederStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    auto next = Clock::now();
    for (size_t i = 0; Clock::now() - wallStart < std::chrono::duration<double>(seconds); ++i) {
      if (!frames.empty()) {
        handle(frames[i % frames.size()]);
        ++count;
      }
      next += std::chrono::microseconds(33333);
      std::this_thread::sleep_until(next);
    }
    feederCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - feederStart;
    done = TRUE;
    ::PostMessageA(window, WM_NULL, 0, 0);  // the window thread looks at `done` again
  });
  RunModalLoop(&done);
  feeder.join();
  PumpWaitingMessages();
  Result result;
  const double windowCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - windowStart;
  const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
  const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
  result.frames = count;
  result.msPerFrame = count ? 1000.0 * cpu / count : 0;
  result.frameThreadMs = count ? 1000.0 * feederCpu / count : 0;
  result.windowThreadMs = count ? 1000.0 * windowCpu / count : 0;
  result.corePercent = 100.0 * cpu / wall;
  return result;
}

void WriteBackground(const std::string& path) {
  std::vector<BYTE> photo = tavsim::SimMakePhoto(1024, 768, 99, "Canon PowerShot G9");
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  std::fwrite(photo.data(), 1, photo.size(), file);
  std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  if (seconds <= 0) seconds = 2.0;
  int onlyWidth = 0, onlyHeight = 0;
  if (argc > 2 && std::sscanf(argv[2], "%dx%d", &onlyWidth, &onlyHeight) != 2) onlyWidth = onlyHeight = 0;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // A folder of this run's own: two runs at once never share a registry or a picture.
  std::string folder = std::filesystem::temp_directory_path().string() + "/tavorin-liveview-bench-XXXXXX";
  if (!mkdtemp(folder.data())) return 2;
  setenv("TAVORIN_REGISTRY", (folder + "/registry.sqlite3").c_str(), 1);
  std::string background = folder + "/background.jpg";
  WriteBackground(background);
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    DWORD green = 1;
    RegSetValueExA(key, "ChromakeyMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&green), sizeof green);
    RegSetValueExA(key, "ChromakeyBackground", 0, REG_SZ, reinterpret_cast<const BYTE*>(background.c_str()),
                   static_cast<DWORD>(background.size() + 1));
    RegCloseKey(key);
  }

  QApplication app(argc, argv);
  BenchOwner owner;
  CViewfinderDlg dialog(nullptr, &owner);
  dialog.m_bCrop = TRUE;
  dialog.m_bOnionSkin = TRUE;
  dialog.SetCropRect({60, 40, 260, 200});
  dialog.SetScale(getenv("LVSCALE") ? atoi(getenv("LVSCALE")) : 2);
  dialog.ShowViewfinder(true);

  Result idle = Run({}, 1.0, dialog.m_hWnd, [](const std::vector<BYTE>&) {});
  std::printf("Live view window at 30 fps, best of 3 runs of %.0f s; CPU of the whole process (all threads); idle, it spends "
              "%.2f%% of one core\n\n",
              seconds, idle.corePercent);
  std::printf("| frames | path | frames run | CPU ms per frame | of which frame thread, window thread | %% of one core | "
              "ratio to the decode |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|\n");
  for (auto [width, height] : {std::pair{320, 240}, std::pair{640, 480}, std::pair{1024, 768}, std::pair{1920, 1080}}) {
    if (onlyWidth && (width != onlyWidth || height != onlyHeight)) continue;
    std::vector<std::vector<BYTE>> frames;
    for (int i = 0; i < 30; ++i) frames.push_back(tavsim::SimMakePhoto(width, height, i + 1, "Canon PowerShot G9"));
    // The first frames of a size load the background and lay the window out; they are not timed.
    for (int i = 0; i < 2; ++i) {
      dialog.ViewfinderCB(frames[0].data(), static_cast<DWORD>(frames[0].size()), 0);
      PumpWaitingMessages();
    }
    // The runs take turns, three rounds; each row keeps its cheapest round, so that a burst of
    // other work on the machine weighs on neither side.
    auto best = [](Result& kept, const Result& run) {
      if (kept.frames == 0 || run.msPerFrame < kept.msPerFrame) kept = run;
    };
    Result path, rgb, bgrx;
    std::vector<BYTE> pixels;
    for (int round = 0; round < 3; ++round) {
      best(path, Run(frames, seconds, dialog.m_hWnd, [&](const std::vector<BYTE>& jpeg) {
             dialog.ViewfinderCB(jpeg.data(), static_cast<DWORD>(jpeg.size()), 0);
           }));
      best(rgb, Run(frames, seconds, dialog.m_hWnd,
                    [&](const std::vector<BYTE>& jpeg) { TurboDecode(jpeg, 1, JCS_RGB, pixels); }));
      best(bgrx, Run(frames, seconds, dialog.m_hWnd,
                     [&](const std::vector<BYTE>& jpeg) { TurboDecode(jpeg, 1, JCS_EXT_BGRX, pixels); }));
    }
    // The ratio is taken to the faster of the two decodes.
    const double decode = std::min(rgb.msPerFrame, bgrx.msPerFrame);
    auto row = [&](const char* name, const Result& r, bool ratio) {
      std::printf("| %dx%d | %s | %d | %.2f | %.2f, %.2f | %.1f |", width, height, name, r.frames, r.msPerFrame,
                  r.frameThreadMs, r.windowThreadMs, r.corePercent);
      if (ratio && decode > 0) std::printf(" %.2fx |\n", r.msPerFrame / decode);
      else std::printf(" |\n");
    };
    row("ViewfinderCB (2x, crop, onion, grid, green key)", path, true);
    row("libjpeg-turbo decode, 3-byte RGB", rgb, false);
    row("libjpeg-turbo decode, 32-bit (the window's pixels)", bgrx, false);
  }
  std::printf("\nGoal: the frame path at most 1.4x the decode at 640x480, 1024x768 and 1920x1080.\n");
  dialog.DestroyWindow();
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  return 0;
}
