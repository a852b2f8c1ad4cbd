// The camera layer's road with the real camera back end: libgphoto2 drives the PTP/IP test
// camera on loopback, the built program and tavorin-test drive everything else. Large photos,
// a release whose answer was lost, a stalled camera at SIGTERM, live view across an unplug.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/camera/PtpipTestCamera.h"
#include "tests/e2e/E2eProcess.h"

namespace {

using namespace std::chrono_literals;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

[[maybe_unused]] size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// A JPEG without its leading marker segments (APP0 to APP15, comments): its image data.
std::string ImageData(const std::string& jpeg) {
  size_t pos = 2;
  while (pos + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[pos]) == 0xFF) {
    unsigned char marker = static_cast<unsigned char>(jpeg[pos + 1]);
    if (!((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE)) break;
    pos += 2 + (static_cast<unsigned char>(jpeg[pos + 2]) << 8 | static_cast<unsigned char>(jpeg[pos + 3]));
  }
  return pos < jpeg.size() ? jpeg.substr(pos) : std::string();
}

std::vector<std::string> Jpegs(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code error;
  for (auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    if (entry.path().extension() == ".JPG") found.push_back(entry.path().string());
  return found;
}

std::string SavedPath(const ClientRun& run) {
  const std::string prefix = "Success, image saved as: ";
  size_t at = run.out.find(prefix);
  if (at == std::string::npos) return "";
  std::string path = run.out.substr(at + prefix.size());
  return path.substr(0, path.find('\n'));
}

[[maybe_unused]] bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

class RealCameraRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_camera.Running());
    m_desktop.AddEnvironment("TAVORIN_CAMERA_SIM=");  // the real back end
    m_desktop.AddEnvironment("TAVORIN_CAMERA_PORT=" + m_camera.PortName());
    m_desktop.AddEnvironment("TAVORIN_TRACE=1");
    ASSERT_TRUE(m_desktop.Start());
    ASSERT_TRUE(m_desktop.WaitUntilAnswering(120)) << Log();
    ClientRun connect = m_desktop.Client({"-C", "1", "-o", Photos(), "-q", "-n"});
    ASSERT_EQ(connect.exitCode, 0) << connect.out << connect.err;
    ASSERT_TRUE(Contains(connect.out, "Camera model: Canon PowerShot Test Camera")) << connect.out;
  }

  std::string Photos() const { return m_desktop.Root() + "/photos"; }
  std::string Log() const { return ReadWhole(m_desktop.Root() + "/program.log"); }
  static std::string Fixture(const char* name) {
    return PtpipTestCamera::ReadFile(PtpipTestCamera::DefaultPhotos() + "/" + name);
  }

  PtpipTestCamera m_camera;
  TestDesktop m_desktop;
};

TEST_F(RealCameraRoadTest, APhotoOfThirtyMegabytesIsSavedWhole) {
  ASSERT_TRUE(m_camera.PhotoMegabytes(30));
  ClientRun release = m_desktop.Client({});
  ASSERT_EQ(release.exitCode, 0) << release.out << release.err;
  std::string path = SavedPath(release);
  ASSERT_FALSE(path.empty()) << release.out << release.err;
  std::string saved = PtpipTestCamera::ReadFile(path);
  EXPECT_GE(saved.size(), 30000000u);
  EXPECT_EQ(ImageData(saved), ImageData(Fixture("IMG_0001.JPG")));
  EXPECT_EQ(Jpegs(Photos()).size(), 1u);
}

TEST_F(RealCameraRoadTest, AReleaseWhoseAnswerIsLostIsAnsweredWithItsPhotoOnce) {
  // The camera shoots, but its answer to the capture is garbage: the photo comes all the same.
  ASSERT_EQ(m_camera.Control("fault garbage 901a 1"), "ok");
  ClientRun release = m_desktop.Client({});
  EXPECT_EQ(release.exitCode, 0) << release.out << release.err;
  std::string path = SavedPath(release);
  ASSERT_FALSE(path.empty()) << release.out << release.err << Log();
  EXPECT_EQ(ImageData(PtpipTestCamera::ReadFile(path)), ImageData(Fixture("IMG_0001.JPG")));
  // Once: no second photo, no second shot, no failure told besides.
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(Jpegs(Photos()).size(), 1u);
  EXPECT_EQ(Count(m_camera.Log(), "\ncapture "), 1u) << m_camera.Log();
  EXPECT_FALSE(Contains(Log(), "Error taking photo")) << Log();
  // The next release is an ordinary one.
  ClientRun next = m_desktop.Client({});
  EXPECT_FALSE(SavedPath(next).empty()) << next.out << next.err;
  EXPECT_EQ(Jpegs(Photos()).size(), 2u);
}

}  // namespace
