// Runs a fuzz harness over saved inputs without libFuzzer: every file named on the command line,
// and every file in a named folder, in name order, after one empty input. The test build links
// each harness with this, so a harness that no longer builds or a kept finding that crashes
// again fails the suite.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool RunFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "fuzz replay: cannot read %s\n", path.c_str());
    return false;
  }
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::printf("fuzz replay: %s (%zu bytes)\n", path.c_str(), data.size());
  std::fflush(stdout);
  LLVMFuzzerTestOneInput(data.data(), data.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Under the test suite the harnesses' scratch files go to the test's own home.
  if (const char* home = std::getenv("HOME"); home && std::getenv("TAVORIN_TEST")) {
    const std::string scratch = std::string(home) + "/fuzz-tmp";
    mkdir(scratch.c_str(), 0700);
    setenv("TMPDIR", scratch.c_str(), 1);
  }
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  const uint8_t none = 0;
  LLVMFuzzerTestOneInput(&none, 0);
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path = argv[i];
    if (!std::filesystem::is_directory(path)) {
      ok = RunFile(path) && ok;
      continue;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(path))
      if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) ok = RunFile(file) && ok;
  }
  return ok ? 0 : 1;
}
