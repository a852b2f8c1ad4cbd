// The camera layer's road with the real camera back end: libgphoto2 drives the PTP/IP test
// camera on loopback, the built program and tavorin-test drive everything else. Large photos,
// a release whose answer was lost, a stalled camera at SIGTERM, live view across an unplug.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/camera/PtpipTestCamera.h"
#include "tests/e2e/CameraPhotos.h"
#include "tests/e2e/E2eProcess.h"
#include "tests/e2e/ProgramRegistry.h"

namespace {

using namespace std::chrono_literals;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

std::string SavedPath(const ClientRun& run) {
  const std::string prefix = "Success, image saved as: ";
  size_t at = run.out.find(prefix);
  if (at == std::string::npos) return "";
  std::string path = run.out.substr(at + prefix.size());
  return path.substr(0, path.find('\n'));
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

// A soak, outside the default run: TAVORIN_SOAK_RELEASES releases (200 or more) on the test
// camera, after the first 100 of which the program's memory stays flat. Meaningful on a build
// without sanitizers (TAVORIN_E2E_PROGRAM names one), whose allocator keeps freed memory.
TEST_F(RealCameraRoadTest, MemoryStaysFlatOverManyReleases) {
  const char* count = std::getenv("TAVORIN_SOAK_RELEASES");
  const int releases = count ? std::atoi(count) : 0;
  if (releases < 200) GTEST_SKIP() << "a soak: set TAVORIN_SOAK_RELEASES to 200 or more";
  long afterFirst = 0;
  for (int i = 1; i <= releases; ++i) {
    ClientRun release = m_desktop.Client({});
    ASSERT_FALSE(SavedPath(release).empty()) << i << ": " << release.out << release.err;
    std::filesystem::remove(SavedPath(release));
    if (i == 100) afterFirst = ResidentKb(m_desktop.ProgramPid());
  }
  long atEnd = ResidentKb(m_desktop.ProgramPid());
  std::printf("soak: RSS at release 100 %ld kB, at release %d %ld kB, growth %ld kB\n", afterFirst, releases, atEnd,
              atEnd - afterFirst);
  EXPECT_LT(atEnd - afterFirst, 2048);
}

TEST_F(RealCameraRoadTest, SigtermWithTheCameraStalledEndsTheProgramWithinFiveSeconds) {
  // The camera stops answering its event polls: the next poll hangs in the camera library.
  ASSERT_EQ(m_camera.Control("fault stall 9013"), "ok");
  std::this_thread::sleep_for(1s);
  auto start = std::chrono::steady_clock::now();
  m_desktop.Signal(SIGTERM);
  int code = m_desktop.WaitForExit(30);
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::printf("SIGTERM took %d ms\n", static_cast<int>(took.count()));
  EXPECT_EQ(code, 0) << Log();
  EXPECT_LT(took, 5s) << Log();
}

}  // namespace

namespace {

void SetProgramDword(TestDesktop& desktop, const char* name, DWORD value) {
  ProgramRegistry(desktop).SetDword("", name, value);
}

void SetProgramText(TestDesktop& desktop, const char* name, const std::string& text) {
  ProgramRegistry(desktop).SetText("", name, text);
}

// The program on the test camera, connected, with the automatic reconnection on.
void ConnectReconnecting(TestDesktop& desktop, const PtpipTestCamera& camera) {
  SetProgramDword(desktop, "AutoReconnect", 1);
  desktop.AddEnvironment("TAVORIN_CAMERA_SIM=");
  desktop.AddEnvironment("TAVORIN_CAMERA_PORT=" + camera.PortName());
  ASSERT_TRUE(desktop.Start());
  ASSERT_TRUE(desktop.WaitUntilAnswering(120)) << ReadWhole(desktop.Root() + "/program.log");
  ASSERT_EQ(desktop.Client({"-C", "1", "-n"}).exitCode, 0);
}

int Frames(const PtpipTestCamera& camera) {
  std::string answer = camera.Control("frames");
  return answer.rfind("frames ", 0) == 0 ? std::atoi(answer.c_str() + 7) : -1;
}

// Live view that ran when the camera was unplugged runs again once it is back.
TEST(RealCameraReconnectRoadTest, LiveViewRunsAgainAfterAnUnplugAndPlug) {
  PtpipTestCamera camera;
  ASSERT_TRUE(camera.Running());
  TestDesktop desktop;
  ASSERT_NO_FATAL_FAILURE(ConnectReconnecting(desktop, camera));
  ASSERT_EQ(desktop.Client({"-v", "1", "-n"}).exitCode, 0);
  ASSERT_TRUE(WaitUntil([&] { return Frames(camera) > 5; })) << camera.Log();
  ASSERT_EQ(camera.Control("unplug"), "ok");
  ASSERT_TRUE(WaitUntil([&] { return Contains(desktop.Client({"-q", "-n"}, 30).out, "Camera model: \n"); }));
  ASSERT_EQ(camera.Control("plug"), "ok");
  ASSERT_TRUE(WaitUntil([&] {
    return Contains(desktop.Client({"-q", "-n"}, 30).out, "Camera model: Canon PowerShot Test Camera");
  }));
  EXPECT_TRUE(WaitUntil([&] { return Count(camera.Log(), "viewfinder on") >= 2; }, 20s)) << camera.Log();
  int frames = Frames(camera);
  EXPECT_TRUE(WaitUntil([&] { return Frames(camera) > frames + 5; }, 20s)) << camera.Log();
}

// A camera that stops answering while it is opened again after an unplug: the remote-control
// channel keeps answering, and SIGTERM still ends the program.
TEST(RealCameraOpeningTest, ACameraStalledWhileOpeningHoldsUpNeitherTheChannelNorTheEnd) {
  PtpipTestCamera camera;
  ASSERT_TRUE(camera.Running());
  TestDesktop desktop;
  ASSERT_NO_FATAL_FAILURE(ConnectReconnecting(desktop, camera));
  ASSERT_EQ(camera.Control("unplug"), "ok");
  ASSERT_TRUE(WaitUntil([&] { return Contains(desktop.Client({"-q", "-n"}, 30).out, "Camera model: \n"); }));
  ASSERT_EQ(camera.Control("fault stall 1002"), "ok");
  ASSERT_EQ(camera.Control("plug"), "ok");
  // Within 6 s the view opens the camera again, and the opening hangs in the camera library.
  int slow = 0;
  for (int i = 0; i < 20; ++i) {
    auto start = std::chrono::steady_clock::now();
    ClientRun query = desktop.Client({"-q", "-n"}, 30);
    EXPECT_EQ(query.exitCode, 0) << query.err;
    if (std::chrono::steady_clock::now() - start > 1500ms) ++slow;
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_TRUE(camera.Logged("session open") || Contains(camera.Log(), "1002")) << camera.Log();
  EXPECT_EQ(slow, 0) << "remote-control answers held up by the camera";
  auto start = std::chrono::steady_clock::now();
  desktop.Signal(SIGTERM);
  EXPECT_EQ(desktop.WaitForExit(30), 0) << ReadWhole(desktop.Root() + "/program.log");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// The program on the test camera with the booth (and its live view) started on connection, on
// the X display; its screens are in the desktop's "booth" folder.
std::string StartBoothOnDisplay(TestDesktop& desktop, const PtpipTestCamera& camera, const char* display) {
  const std::string screens = desktop.Root() + "/booth";
  std::filesystem::create_directories(screens);
  for (const char* name : {"ready", "taking", "processing", "camera_not_connected", "1", "2", "3", "4"})
    std::filesystem::copy_file(PtpipTestCamera::DefaultPhotos() + "/IMG_0001.JPG", screens + "/" + name + ".jpg");
  SetProgramDword(desktop, "AutoReconnect", 0);
  SetProgramDword(desktop, "StartPhotoboothOnConnect", 1);
  SetProgramText(desktop, "PhotoboothImageDir", screens);
  desktop.AddEnvironment("TAVORIN_CAMERA_SIM=");
  desktop.AddEnvironment("TAVORIN_CAMERA_PORT=" + camera.PortName());
  desktop.AddEnvironment("TAVORIN_TRACE=1");
  desktop.AddEnvironment("QT_QPA_PLATFORM=xcb");
  desktop.AddEnvironment(std::string("DISPLAY=") + display);
  if (const char* authority = std::getenv("XAUTHORITY")) desktop.AddEnvironment(std::string("XAUTHORITY=") + authority);
  return screens;
}

// The booth started on connection with automatic reconnection off, as it is by default: an
// unplugged camera shows the booth's own screen and no desktop box, and the booth is back at its
// ready screen by itself once the camera is plugged in again. The booth window needs a real X
// display (the e2e_xvfb run); the offscreen run skips it.
TEST(RealCameraBoothXvfbTest, TheBoothWaitsForItsCameraAndIsBackAtReady) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "needs an X display";
  PtpipTestCamera camera;
  ASSERT_TRUE(camera.Running());
  TestDesktop desktop;
  const std::string screens = StartBoothOnDisplay(desktop, camera, display);
  const std::string log = desktop.Root() + "/program.log";
  ASSERT_TRUE(desktop.Start());
  ASSERT_TRUE(WaitUntil([&] { return Contains(ReadWhole(log), "DrawWindow() " + screens + "/ready.jpg"); }))
      << ReadWhole(log);
  ASSERT_EQ(camera.Control("unplug"), "ok");
  ASSERT_TRUE(WaitUntil([&] { return Contains(ReadWhole(log), "camera_not_connected.jpg"); })) << ReadWhole(log);
  size_t lost = ReadWhole(log).size();
  ASSERT_EQ(camera.Control("plug"), "ok");
  EXPECT_TRUE(WaitUntil([&] {
    return Contains(ReadWhole(log).substr(lost), "DrawWindow() " + screens + "/ready.jpg");
  })) << ReadWhole(log).substr(lost);
  EXPECT_FALSE(Contains(ReadWhole(log), "MessageBox:")) << ReadWhole(log);
  EXPECT_TRUE(Contains(desktop.Client({"-q", "-n"}, 30).out, "Camera model: Canon PowerShot Test Camera"));
}

// The booth, started on connection with its live view, losing its camera and finding it again
// over and over (a soak, outside the default run, on an X display): after the first ten times the
// program's memory stays flat.
TEST(RealCameraBoothSoakXvfbTest, ABoothThatLosesItsCameraLeavesNothingBehind) {
  const char* count = std::getenv("TAVORIN_SOAK_RELEASES");
  if (!count || std::atoi(count) < 200) GTEST_SKIP() << "a soak: set TAVORIN_SOAK_RELEASES to 200 or more";
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "needs an X display";
  PtpipTestCamera camera;
  ASSERT_TRUE(camera.Running());
  TestDesktop desktop;
  StartBoothOnDisplay(desktop, camera, display);
  ASSERT_TRUE(desktop.Start());
  auto model = [&] { return desktop.Client({"-q", "-n"}, 30).out; };
  ASSERT_TRUE(WaitUntil([&] { return Contains(model(), "Camera model: Canon PowerShot Test Camera"); }, 120s));
  long afterTen = 0;
  for (int i = 1; i <= 30; ++i) {
    std::this_thread::sleep_for(2s);  // the live view runs a while
    ASSERT_EQ(camera.Control("unplug"), "ok");
    ASSERT_TRUE(WaitUntil([&] { return Contains(model(), "Camera model: \n"); })) << i;
    ASSERT_EQ(camera.Control("plug"), "ok");
    ASSERT_TRUE(WaitUntil([&] { return Contains(model(), "Camera model: Canon PowerShot Test Camera"); }, 120s)) << i;
    if (i == 10) afterTen = ResidentKb(desktop.ProgramPid());
  }
  long atEnd = ResidentKb(desktop.ProgramPid());
  std::printf("booth soak: RSS after 10 losses %ld kB, after 30 %ld kB\n", afterTen, atEnd);
  std::fflush(stdout);
  EXPECT_LT(atEnd - afterTen, 2048);
}

}  // namespace
