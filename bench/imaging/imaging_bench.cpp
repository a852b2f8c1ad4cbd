// Times the imaging work the photo road and the photobooth wait on, each beside a reference run
// on the same data in the same run. The compared references run in this process, as ours do:
// libjpeg-turbo through its own API (tjbench, and its scaled decode) and libvips through its C
// API on the same pixels in memory. The whole tool runs (djpeg, cjpeg: process start-up and
// files included) are printed beside them as context, without a ratio.
// Usage: imaging_bench [work folder] [repeats]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <vips/vips.h>

#include "bench/common/BenchFolder.h"
#include "bench/common/DecodeBench.h"
#include "platform/polyimage/polyimage.h"

// Passed to posix_spawnp below, so each spawned tool runs with this process's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Replaced by the second argument when one is given, and never less than 1, so Best always times
// at least one run.
int g_repeats = 5;

/// Best wall time in milliseconds over the repeats; `prepare` runs untimed before each.
double Best(const std::function<void()>& prepare, const std::function<bool()>& work) {
  double best = 1e30;
  for (int i = 0; i < g_repeats; ++i) {
    prepare();
    auto start = Clock::now();
    if (!work()) return -1;
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

// Looks the first word of the command up on PATH. True only when the program starts, exits
// normally and returns status 0; a failed spawn or a death by signal gives false.
bool Run(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both output streams go to /dev/null, so the tools' chatter does not mix with the table.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// libvips in-process on the photo's pixels in memory, result written to memory; -1 on failure.
double VipsInProcess(const std::vector<BYTE>& bgr, int width, int height,
                     const std::function<int(VipsImage* in, VipsImage** out)>& operation) {
  // Wrapping the pixels, running the operation and writing the result to memory all sit inside the
  // timed call. Because libvips evaluates lazily, it is the write to memory that makes the
  // operation actually run.
  return Best([] {}, [&] {
    VipsImage* in = vips_image_new_from_memory(bgr.data(), bgr.size(), width, height, 3, VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    bool ok = in && !operation(in, &out);
    size_t size = 0;
    void* bytes = ok ? vips_image_write_to_memory(out, &size) : nullptr;
    g_free(bytes);
    if (out) g_object_unref(out);
    if (in) g_object_unref(in);
    // A run succeeds only when the operation succeeded and the write gave a buffer. The buffer is
    // freed at once, since only the time is wanted.
    return ok && bytes;
  });
}

// Runs tjbench (libjpeg-turbo timing its own API in-process, output buffers allocated once)
// and returns milliseconds per frame for the line starting with `label`; -1 on failure.
double Tjbench(const std::string& arguments, const char* label) {
  // The caller quotes the file path. Standard error is dropped, so only tjbench's report is read.
  FILE* pipe = ::popen(("tjbench " + arguments + " 2>/dev/null").c_str(), "r");
  if (!pipe) return -1;
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  ::pclose(pipe);
  size_t at = output.find(label);
  // The search for "Frame rate:" starts at the label, so a rate from an earlier section of the
  // report is never taken.
  if (at == std::string::npos || (at = output.find("Frame rate:", at)) == std::string::npos) return -1;
  // The number is read after the 11 characters of "Frame rate:". For example, a rate of 40 gives
  // 1000/40 = 25 ms per frame; zero or unreadable text gives -1.
  double fps = std::atof(output.c_str() + at + 11);
  return fps > 0 ? 1000.0 / fps : -1;
}

double BestRun(const std::vector<std::string>& command) {
  return Best([] {}, [&] { return Run(command); });
}

// The shell's command -v exits 0 only when the tool is found, and Run turns that into true.
bool Have(const char* tool) { return Run({"sh", "-c", std::string("command -v ") + tool}); }

struct Row {
  std::string what, reference;
  double ours, theirs;
  bool context;  // a whole tool run: shown beside, never as a ratio
};

// A row takes one of three forms: a ratio, a context time without a ratio, or n/a when the
// reference time is not positive (tool missing or run failed).
void Print(const std::vector<Row>& rows) {
  std::printf("\n| operation (4000x3000) | ours ms | reference | ref ms | ours/ref |\n");
  std::printf("|---|---:|---|---:|---:|\n");
  for (const Row& r : rows) {
    if (r.theirs > 0 && !r.context)
      std::printf("| %s | %.1f | %s | %.1f | %.2f |\n", r.what.c_str(), r.ours, r.reference.c_str(), r.theirs,
                  r.ours / r.theirs);
    else if (r.theirs > 0)
      std::printf("| %s | %.1f | %s | %.1f | (context) |\n", r.what.c_str(), r.ours, r.reference.c_str(), r.theirs);
    else
      std::printf("| %s | %.1f | %s | n/a | |\n", r.what.c_str(), r.ours, r.reference.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (VIPS_INIT(argv[0])) {
    std::fprintf(stderr, "imaging_bench: libvips did not start\n");
    return 1;
  }
  // A folder named on the command line is created if needed and kept. Otherwise a fresh one is
  // made and then removed at the end. Repeats can only be given after a folder.
  fs::path work;
  if (argc > 1) {
    work = fs::path(argv[1]);
    fs::create_directories(work);
  } else {
    work = MakeBenchFolder("imaging-bench");
    if (work.empty()) return 1;
  }
  if (argc > 2) g_repeats = std::max(1, std::atoi(argv[2]));
  auto file = [&](const char* name) { return (work / name).string(); };

  // A photo-like picture: smooth gradients with fine texture, so the codecs have real work.
  const int W = 4000, H = 3000;
  std::vector<BYTE> bgr(size_t(W) * H * 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      BYTE* p = &bgr[(size_t(y) * W + x) * 3];
      // The noise is a hash of x and y modulo 23, in 0..22. For x=1, y=0 it is 73856093 % 23 = 11,
      // so that pixel becomes 11, 22, 11.
      int noise = int(((uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u)) % 23u);
      p[0] = BYTE((x / 16 + noise) & 255);
      p[1] = BYTE((y / 12 + noise * 2) & 255);
      p[2] = BYTE(((x + y) / 28 + noise) & 255);
    }
  int photo = cNewSession();
  // The JPEG parameters match the call before the encode rows, so the test photo and the encode
  // rows are set up the same way.
  cSetJPEGParams(photo, 90, 1.0, 1, 0);
  if (!cLoadImage8(photo, bgr.data(), DWORD(bgr.size()), W, H, 0, 0, 0) ||
      !cSave(photo, file("photo.jpg").c_str(), PIP_FORMAT_JPEG, 0, 0, 0)) {
    std::fprintf(stderr, "imaging_bench: cannot make the test photo in %s\n", work.c_str());
    return 1;
  }
  std::vector<std::string> notes;
  // The djpeg flag stands for both djpeg and cjpeg; tjbench is checked on its own.
  bool djpeg = Have("djpeg") && Have("cjpeg"), tjbench = Have("tjbench");
  if (!djpeg) notes.push_back("djpeg/cjpeg/tjbench missing: install libjpeg-turbo-progs");
  // photo.ppm is the input for the cjpeg and tjbench compress rows, which is why those rows also
  // require djpeg.
  if (djpeg) Run({"djpeg", "-outfile", file("photo.ppm"), file("photo.jpg")});

  std::vector<BYTE> jpeg;
  {
    // Ours decodes from the file on every run; the libjpeg-turbo reference decodes these bytes in
    // memory.
    FILE* f = std::fopen(file("photo.jpg").c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    jpeg.resize(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(jpeg.data(), 1, jpeg.size(), f) != jpeg.size()) return 1;
    std::fclose(f);
  }
  // Best(reload, ...) reloads session s before every timed run, so each operation starts from the
  // original 4000x3000 pixels.
  int s = cNewSession(), overlay = cNewSession();
  auto reload = [&] { cLoadImage8(s, bgr.data(), DWORD(bgr.size()), W, H, 0, 0, 0); };
  std::vector<Row> rows;

  std::vector<BYTE> decoded;
  // Measured once and shared by the three decode rows.
  const double decode = Best([] {}, [&] { return cLoadImage(s, file("photo.jpg").c_str(), 0, 0, 0) != 0; });
  rows.push_back({"decode JPEG", "libjpeg-turbo decode (in-process)", decode,
                  Best([] {}, [&] { return TurboScaledDecode(jpeg, 1, decoded); }), false});
  rows.push_back({"decode JPEG", "tjbench decompress (in-process)", decode,
                  tjbench ? Tjbench("'" + file("photo.jpg") + "' -benchtime 1 -warmup 0", "Decompress") : -1, false});
  rows.push_back({"decode JPEG", "djpeg, whole tool run", decode,
                  djpeg ? BestRun({"djpeg", "-outfile", "/dev/null", file("photo.jpg")}) : -1, true});
  const double fit = Best([] {}, [&] { return cLoadThumbnail(s, file("photo.jpg").c_str(), 1600, 1200) != 0; });
  // At 1/2 the decode gives 2000x1500, the smallest DCT scale still covering 1600x1200; 1/4 would
  // give only 1000x750.
  rows.push_back({"decode to fit 1600x1200", "libjpeg-turbo decode at 1/2 (in-process)", fit,
                  Best([] {}, [&] { return TurboScaledDecode(jpeg, 2, decoded); }), false});
  rows.push_back({"decode to fit 1600x1200", "djpeg -scale 1/2, whole tool run", fit,
                  djpeg ? BestRun({"djpeg", "-scale", "1/2", "-outfile", "/dev/null", file("photo.jpg")}) : -1, true});
  rows.push_back({"resize to 1800x1200, quality 7", "libvips resize lanczos3 (in-process)",
                  Best(reload, [&] { return cOpResize(s, 1800, 1200, 7, 0, 0) != 0; }),
                  VipsInProcess(bgr, W, H, [](VipsImage* in, VipsImage** out) {
                    // The horizontal and vertical scales are set separately: 1800/4000 = 0.45 and
                    // 1200/3000 = 0.4.
                    return vips_resize(in, out, 0.45, "vscale", 0.4, "kernel", VIPS_KERNEL_LANCZOS3, nullptr);
                  }),
                  false});
  rows.push_back({"rotate 3.5 degrees", "libvips rotate (in-process)",
                  Best(reload, [&] { return cOpRotateFine(s, 3.5) != 0; }),
                  VipsInProcess(bgr, W, H, [](VipsImage* in, VipsImage** out) { return vips_rotate(in, out, 3.5, nullptr); }),
                  false});
  // Every mask value is 128. The libvips side matches this by appending a constant alpha band of
  // 128 to the same pixels and compositing them over themselves.
  std::vector<BYTE> mask(size_t(W) * H, 128);
  cLoadImage8(overlay, bgr.data(), DWORD(bgr.size()), W, H, 0, 0, 0);
  cLoadAlphaMask(overlay, mask.data());
  rows.push_back({"merge with alpha", "libvips composite2 over (in-process)",
                  Best(reload, [&] { return cMergeImage(s, overlay, 0, 0, 255, 0) != 0; }),
                  VipsInProcess(bgr, W, H, [](VipsImage* in, VipsImage** out) {
                    VipsImage* top = nullptr;
                    // The || stops at the first failure, so composite2 never runs without a top
                    // image. Either way, top is released here.
                    int failed = vips_bandjoin_const1(in, &top, 128, nullptr) ||
                                 vips_composite2(in, top, out, VIPS_BLEND_MODE_OVER, nullptr);
                    if (top) g_object_unref(top);
                    return failed;
                  }),
                  false});
  rows.push_back({"sharpen (3x3)", "libvips conv 3x3 integer (in-process)",
                  Best(reload, [&] { return cOpSharpen(s, 50) != 0; }),
                  VipsInProcess(bgr, W, H, [](VipsImage* in, VipsImage** out) {
                    // A 3x3 integer kernel: centre 17, eight neighbours -1, so the weights sum to
                    // 9.
                    VipsImage* matrix = vips_image_new_matrixv(3, 3, -1.0, -1.0, -1.0, -1.0, 17.0, -1.0, -1.0, -1.0, -1.0);
                    int failed = !matrix || vips_conv(in, out, matrix, "precision", VIPS_PRECISION_INTEGER, nullptr);
                    if (matrix) g_object_unref(matrix);
                    return failed;
                  }),
                  false});
  // Session s still holds the last row's sharpened result, so it is reloaded first and the encode
  // runs on the original pixels.
  reload();
  cSetJPEGParams(s, 90, 1.0, 1, 0);
  const double encode =
      Best([] {}, [&] { return cSave(s, file("out.jpg").c_str(), PIP_FORMAT_JPEG, 0, 0, 0) != 0; });
  rows.push_back({"encode JPEG quality 90", "tjbench compress 4:2:0 (in-process)", encode,
                  tjbench && djpeg ? Tjbench("'" + file("photo.ppm") + "' 90 -subsamp 420 -benchtime 1 -warmup 0 -componly",
                                             "Compress")
                                   : -1,
                  false});
  rows.push_back({"encode JPEG quality 90", "cjpeg -quality 90, whole tool run", encode,
                  djpeg ? BestRun({"cjpeg", "-quality", "90", "-outfile", "/dev/null", file("photo.ppm")}) : -1, true});

  std::printf("imaging_bench: ours best of %d runs on %u cores, beside\n"
              "  tjbench: libjpeg-turbo alone, in-process, mean per frame;\n"
              "  libjpeg-turbo and libvips %s through their C APIs in this process, pixels in memory, best of %d;\n"
              "  djpeg/cjpeg: whole tool runs (start-up and file I/O included), context only, best of %d\n",
              g_repeats, std::thread::hardware_concurrency(), vips_version_string(), g_repeats, g_repeats);
  Print(rows);
  for (const std::string& note : notes) std::printf("note: %s\n", note.c_str());
  cDestroySession(s);
  cDestroySession(overlay);
  cDestroySession(photo);
  // Only the folder made by this run is removed; a folder named on the command line stays.
  if (argc <= 1) fs::remove_all(work);
  vips_shutdown();
  return 0;
}
