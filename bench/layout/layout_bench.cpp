// Times the layout renderer drawing a 6x4 inch page at 300 dpi (1800 x 1200) into a 1200 x 800
// preview with a 12 MP background, header, footer, an RGBA overlay, five boxes (one turned, one
// the QR code) and three captions: cold (empty caches) and warm (a drag redraw). Beside it, in
// the same run and process, libvips through its C API does the same with the program's own
// kernel: the part of the background the preview shows and the overlay, each resized bilinear
// to the preview's scale (libvips computes only the pixels asked for), to memory, composed with
// integer arithmetic. Last, the drag redraw again with a fourth caption of 10,000 characters
// wrapped at 600 pixels.
// Usage: layout_bench [repeats]
#include <stdlib.h>
#include <unistd.h>
#include <vips/vips.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/BenchFolder.h"
#include "platform/canon/simulator.h"
#include "platform/polyimage/polyimage.h"
#include "platform/win32/files.h"
#include "printlayout/PhotoboothLayoutRenderer.h"
#include "support/PipSession.h"

namespace {

using Clock = std::chrono::steady_clock;
int g_repeats = 7;

double Best(const std::function<bool()>& work) {
  if (!work()) return -1;
  double best = 1e30;
  for (int i = 0; i < g_repeats; ++i) {
    auto start = Clock::now();
    if (!work()) return -1;
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

bool SaveImage(const std::string& path, int width, int height, COLORREF colour, int format, bool alpha = false) {
  PipSession image;
  if (!cNewImage(image.m_hSession, width, height, colour)) return false;
  if (alpha) {
    // A frame of opaque colour around a see-through middle, with a soft step between.
    std::vector<BYTE> mask(size_t(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        int edge = std::min(std::min(x, width - 1 - x), std::min(y, height - 1 - y));
        mask[size_t(y) * width + x] = edge < 60 ? 255 : edge < 90 ? 128 : 0;
      }
    if (!cLoadAlphaMask(image.m_hSession, mask.data())) return false;
  }
  return cSave(image.m_hSession, path.c_str(), format, 0, 0, 0) != 0;
}

// libvips: the background's visible part (the page shows its middle at one page pixel a photo
// pixel) and the overlay, each resized bilinear to the preview's scale, read into memory, and
// the overlay composed over the background in integer arithmetic.
bool VipsReference(const std::string& folder, int bgWidth, int bgHeight, int pageWidth, int pageHeight,
                   int previewWidth, int previewHeight, std::vector<unsigned char>& canvas) {
  const double scale = double(previewWidth) / pageWidth;
  const std::string bgPath = folder + "/background.jpg", ovPath = folder + "/overlay.png";
  VipsImage *photo = nullptr, *visible = nullptr, *background = nullptr, *overlayFile = nullptr, *overlay = nullptr;
  bool ok = !vips_jpegload(bgPath.c_str(), &photo, "access", VIPS_ACCESS_SEQUENTIAL, nullptr) &&
            !vips_extract_area(photo, &visible, (bgWidth - pageWidth) / 2, (bgHeight - pageHeight) / 2, pageWidth,
                               pageHeight, nullptr) &&
            !vips_resize(visible, &background, scale, "kernel", VIPS_KERNEL_LINEAR, nullptr) &&
            !vips_pngload(ovPath.c_str(), &overlayFile, nullptr) &&
            !vips_resize(overlayFile, &overlay, scale, "kernel", VIPS_KERNEL_LINEAR, nullptr);
  size_t bgSize = 0, ovSize = 0;
  auto* bg = ok ? static_cast<unsigned char*>(vips_image_write_to_memory(background, &bgSize)) : nullptr;
  auto* ov = ok ? static_cast<unsigned char*>(vips_image_write_to_memory(overlay, &ovSize)) : nullptr;
  ok = bg && ov;
  const int bw = ok ? vips_image_get_width(background) : 0, bh = ok ? vips_image_get_height(background) : 0;
  const int bands = ok ? vips_image_get_bands(background) : 0, ovBands = ok ? vips_image_get_bands(overlay) : 0;
  const int ow = ok ? vips_image_get_width(overlay) : 0, oh = ok ? vips_image_get_height(overlay) : 0;
  ok = ok && bands >= 3 && ovBands == 4;
  if (ok) {
    canvas.assign(size_t(previewWidth) * previewHeight * 3, 255);
    for (int y = 0; y < previewHeight; ++y) {
      unsigned char* out = &canvas[size_t(y) * previewWidth * 3];
      for (int x = 0; x < previewWidth; ++x) {
        unsigned r = 255, g = 255, b = 255;
        if (y < bh && x < bw) {
          const unsigned char* p = &bg[(size_t(y) * bw + x) * bands];
          r = p[0], g = p[1], b = p[2];
        }
        if (y < oh && x < ow) {
          const unsigned char* o = &ov[(size_t(y) * ow + x) * 4];
          const unsigned a = o[3], na = 255 - a;
          r = (o[0] * a + r * na + 127) / 255, g = (o[1] * a + g * na + 127) / 255, b = (o[2] * a + b * na + 127) / 255;
        }
        out[3 * x] = static_cast<unsigned char>(r), out[3 * x + 1] = static_cast<unsigned char>(g),
        out[3 * x + 2] = static_cast<unsigned char>(b);
      }
    }
  }
  g_free(bg);
  g_free(ov);
  for (VipsImage* image : {photo, visible, background, overlayFile, overlay})
    if (image) g_object_unref(image);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  if (VIPS_INIT(argv[0])) return 1;
  if (argc > 1) g_repeats = std::max(1, std::atoi(argv[1]));
  fs::path work = MakeBenchFolder("layout-bench");
  if (work.empty()) return 1;
  setenv("TAVORIN_REGISTRY", (work / "registry.sqlite3").c_str(), 1);
  const std::string folder = work.string();

  std::vector<BYTE> photo = tavsim::SimMakePhoto(4000, 3000, 1, "Canon PowerShot G9");
  if (photo.empty() || !WriteFileReplacing((folder + "/background.jpg").c_str(), photo.data(), photo.size()) ||
      !SaveImage(folder + "/header.jpg", 1800, 150, RGB(200, 40, 40), PIP_FORMAT_JPEG) ||
      !SaveImage(folder + "/footer.jpg", 1800, 150, RGB(40, 40, 200), PIP_FORMAT_JPEG) ||
      !SaveImage(folder + "/overlay.png", 1800, 1200, RGB(250, 220, 60), PIP_FORMAT_PNG, true)) {
    std::fprintf(stderr, "layout_bench: cannot make the layer images\n");
    return 1;
  }

  PrintLayoutModel model;
  model.pageWidth = 1800, model.pageHeight = 1200, model.dpiX = model.dpiY = 300;
  model.leftMargin = model.rightMargin = model.topMargin = model.bottomMargin = 0;
  model.photos = 4;
  model.boxes[0] = LayoutEditBox{1, 0.0, 60, 60, 540, 360};
  model.boxes[1] = LayoutEditBox{2, 0.0, 660, 60, 540, 360};
  model.boxes[2] = LayoutEditBox{3, 90.0, 1260, 60, 540, 360};
  model.boxes[3] = LayoutEditBox{4, 0.0, 60, 480, 540, 360};
  model.boxes[4] = LayoutEditBox{5, 0.0, 700, 600, 300, 300};
  for (int i = 0; i < 3; ++i) {
    model.captions[i] = PhotoboothCaption::MakeNew(i + 1, 100 + 500 * i, 1000);
    model.captions[i].m_strText = "Happy birthday, %d";
  }
  const int clientWidth = 1230, clientHeight = 840, controlsRight = 10;  // a 1200 x 800 preview
  PipSession canvas;
  cNewImage(canvas.m_hSession, clientWidth, clientHeight, RGB(240, 240, 240));
  HDC dc = cGetImageDC(canvas.m_hSession);

  double cold = Best([&] {
    PhotoboothLayoutRenderer renderer(model);
    renderer.m_strImagesFolder = folder.c_str();
    renderer.DrawLayout(dc, clientWidth, clientHeight, controlsRight, 0);
    return renderer.m_nPreviewWidth == 1200;
  });
  PhotoboothLayoutRenderer dragged(model);
  dragged.m_strImagesFolder = folder.c_str();
  dragged.m_selectedBoxes = {0};
  int step = 0;
  double warm = Best([&] {
    model.boxes[0].left = 60 + (++step % 20);  // the selected box follows the mouse
    dragged.DrawLayout(dc, clientWidth, clientHeight, controlsRight, 0);
    return true;
  });
  // A long caption: what it adds to a redraw is its wrapping and drawing, twice (outline and preview).
  std::string words;
  while (words.size() < 10000) words += "lorem ipsum dolor sit amet ";
  model.captions[3] = PhotoboothCaption::MakeNew(4, 100, 200);
  model.captions[3].m_strText = words.substr(0, 10000).c_str();
  model.captions[3].m_nMaxLineWidth = 600;
  PhotoboothLayoutRenderer withCaption(model);
  withCaption.m_strImagesFolder = folder.c_str();
  withCaption.DrawLayout(dc, clientWidth, clientHeight, controlsRight, 0);
  double longCaption = Best([&] {
    withCaption.DrawLayout(dc, clientWidth, clientHeight, controlsRight, 0);
    return true;
  });
  cReleaseImageDC(canvas.m_hSession, dc);

  std::vector<unsigned char> reference;
  double vips = Best([&] { return VipsReference(folder, 4000, 3000, 1800, 1200, 1200, 800, reference); });

  std::printf("layout_bench: 1800x1200 page into a 1200x800 preview, 4000x3000 background.jpg (%zu bytes), header, "
              "footer, 1800x1200 RGBA overlay.png, 5 boxes (one turned, one QR), 3 captions; best of %d runs on %u "
              "cores\nreference: libvips %s C API in-process: the background's visible part and the overlay resized "
              "bilinear to the preview's scale, to memory, integer composite\n",
              photo.size(), g_repeats, std::thread::hardware_concurrency(), vips_version_string());
  std::printf("\n| case | ours ms | libvips ms | ratio | goal |\n|---|---:|---:|---:|---|\n");
  std::printf("| cold (empty caches) | %.1f | %.1f | %.2f x vips | <= 1.0 x vips |\n", cold, vips,
              vips > 0 ? cold / vips : 0.0);
  std::printf("| warm (drag redraw) | %.1f | | %.3f x cold | <= 0.1 x cold |\n", warm, cold > 0 ? warm / cold : 0.0);
  std::printf("| warm with a 10,000-character caption | %.1f | | caption %.1f ms | caption < 50 ms |\n", longCaption,
              longCaption - warm);
  std::error_code ignored;
  fs::remove_all(work, ignored);
  vips_shutdown();
  return 0;
}
