// Times live frames through the booth window's whole draw path (decode, 3:2 band, keying against
// a full-HD background, overlay, mirror, drawing into an offscreen window of 1920 x 1080 with
// smoothing) beside libjpeg-turbo decoding the same rows of the same frames at the same scale
// (the decode the booth needs), in-process and in the same run. Frames of 640 x 480, and of
// 4000 x 3000, which the booth decodes at a quarter of their size. Reports the CPU time of the
// whole process per frame (the window's repaints and any worker thread included).
// Usage: booth-liveview_bench [frames per run]
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/common/DecodeBench.h"
#include "photobooth/FullscreenDlg.h"
#include "platform/mfc/winapp.h"
#include "platform/user/window.h"

namespace {

double ProcessCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

std::vector<BYTE> Jpeg(const QImage& image, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", quality);
  return std::vector<BYTE>(bytes.begin(), bytes.end());
}

// A person-sized shape with detail in front of a green screen, moving a little each frame.
std::vector<BYTE> MakeFrame(int width, int height, int n) {
  QImage image(width, height, QImage::Format_RGB32);
  const int scale = width / 640;
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      int dx = (x - width / 2) / std::max(1, scale) - (n % 20), dy = (y - height * 13 / 24) / std::max(1, scale);
      bool subject = dx * dx / 2 + dy * dy / 3 < 160 * 160 / 2;
      int noise = ((x * 7 + y * 13 + n) * 2654435761u >> 24) & 15;
      row[x] = subject ? qRgb(150 + noise, 110 + (x & 31), 90 + (y & 15)) : qRgb(20 + noise, 200 + noise, 30);
    }
  }
  return Jpeg(image, 90);
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // A folder of this run's own: two runs at once never share a registry or a picture.
  std::string folder = (fs::temp_directory_path() / "tavorin-booth-liveview-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 2;
  const fs::path work = folder;
  setenv("TAVORIN_REGISTRY", (work / "registry.sqlite3").c_str(), 1);
  QApplication qtApp(argc, argv);
  CWinApp app("Tavorin");

  QImage background(1920, 1080, QImage::Format_RGB32);
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) background.setPixel(x, y, qRgb(x * 255 / 1920, 80, y * 255 / 1080));
  std::string backgroundPath = (work / "greenscreen_background.jpg").string();
  background.save(QString::fromStdString(backgroundPath), "JPG", 90);
  QImage overlay(640, 480, QImage::Format_ARGB32);
  overlay.fill(Qt::transparent);
  for (int y = 400; y < 480; ++y)
    for (int x = 0; x < 640; ++x) overlay.setPixel(x, y, qRgba(255, 255, 255, 160));
  std::string overlayPath = (work / "live_view_overlay.png").string();
  overlay.save(QString::fromStdString(overlayPath), "PNG");

  CFullscreenDlg booth(nullptr, 1);
  if (!booth.Create(IDD_FULLSCREEN, nullptr)) return 1;
  booth.ShowWindow(SW_SHOWNORMAL);
  booth.MoveWindow(0, 0, 1920, 1080);
  booth.m_bShowingScreen = true;
  booth.m_strGreenScreenBackground = backgroundPath.c_str();
  booth.m_strOverlayPath = overlayPath.c_str();
  LiveViewSettings settings;
  settings.key.enable = TRUE;
  settings.key.threshold = 70;
  settings.key.redPercentage = 230;
  settings.key.bluePercentage = 179;
  settings.cut3to2 = true;
  settings.mirror = true;
  settings.maxHeight = 480;

  std::printf("booth-liveview_bench: %d frames a run, best of 3 runs; CPU of the whole process per frame\n", frames);
  std::printf("| frames | path | CPU per frame (ms) | libjpeg-turbo decode of the same rows (ms) | ratio | "
              "full-size decode (ms) | share of one core at 30 fps |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  bool allDrawn = true;
  double draw640 = 0;
  for (auto [width, height] : {std::pair{640, 480}, std::pair{4000, 3000}}) {
    std::vector<std::vector<BYTE>> clips;
    for (int n = 0; n < 4; ++n) clips.push_back(MakeFrame(width, height, n));
    const int denominator = LiveViewScaleDenominator(width, height, 0, settings);
    const int runFrames = width > 640 ? std::max(10, frames / 5) : frames;
    auto drawRun = [&] {
      double start = ProcessCpuMs();
      for (int i = 0; i < runFrames; ++i) {
        const std::vector<BYTE>& frame = clips[size_t(i) % clips.size()];
        booth.OnLiveViewFrame(frame.data(), static_cast<DWORD>(frame.size()), 0);
        booth.DrawLiveViewFrame(settings);
        QApplication::processEvents();  // the window shows what was drawn
      }
      return (ProcessCpuMs() - start) / runFrames;
    };
    std::vector<BYTE> pixels;
    // The rows the booth decodes: the 3:2 band of the frame at its scale.
    const std::function<std::pair<int, int>(int, int)> band = [](int w, int h) {
      const LiveRect rows = Band3to2(w, h);
      return std::pair<int, int>(rows.y, rows.height);
    };
    auto decodeRun = [&](int scale, bool banded) {
      double start = ProcessCpuMs();
      for (int i = 0; i < runFrames; ++i)
        TurboDecode(clips[size_t(i) % clips.size()], scale, JCS_EXT_BGRX, pixels, banded ? band : nullptr);
      return (ProcessCpuMs() - start) / runFrames;
    };
    booth.m_bLiveViewFrameReceived = false;
    drawRun();  // warm-up: background and overlay decoded once for this size
    allDrawn = allDrawn && booth.m_bLiveViewFrameReceived && booth.m_liveRect.height == settings.maxHeight;
    double draw = 1e30, decode = 1e30, full = 1e30;
    for (int run = 0; run < 3; ++run) {
      draw = std::min(draw, drawRun());
      decode = std::min(decode, decodeRun(denominator, true));
      full = std::min(full, decodeRun(1, false));
    }
    if (width == 640) draw640 = draw;
    std::printf("| %dx%d, decoded at 1/%d | decode, 3:2, key, overlay, mirror, draw %dx%d | %.2f | %.2f | %.2fx | %.2f | "
                "%.0f%% |\n",
                width, height, denominator, booth.m_liveRect.width, booth.m_liveRect.height, draw, decode,
                decode > 0 ? draw / decode : 0.0, full, draw * 30 / 10);
  }
  std::printf("goal: at most 2 ms a 640x480 frame: %s\n", allDrawn && draw640 <= 2 ? "met" : "NOT met");
  booth.DestroyWindow();
  std::error_code error;
  fs::remove_all(work, error);
  return 0;
}
