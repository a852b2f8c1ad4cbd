// libgphoto2's settings file (~/.gphoto/settings) is the user's whatever becomes of the
// program: the built program with its real camera back end on the PTP/IP test camera, ended by
// SIGTERM while the camera hangs, killed, and run cleanly again.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/camera/PtpipTestCamera.h"
#include "tests/e2e/E2eProcess.h"

namespace {

using namespace std::chrono_literals;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The user keeps photos on the card, trusts descriptions for 5 s, and has used this camera on the
// network before (libgphoto2 keeps the computer's identity for it).
const char kUsersSettings[] =
    "ptp2_ip=guid=0a:1b:2c:3d:4e:5f:60:71:82:93:a4:b5:c6:d7:e8:f9\n"
    "ptp2=capturetarget=card\n"
    "ptp2=cachetime=5\n";

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(RealCameraSettingsFileTest, TheUsersLibgphotoSettingsOutliveEveryEndOfTheProgram) {
  PtpipTestCamera camera({"--card"});
  ASSERT_TRUE(camera.Running());
  TestDesktop desktop;
  const std::string home = desktop.Root() + "/home";
  const std::string file = home + "/.gphoto/settings";
  std::filesystem::create_directories(home + "/.gphoto");
  std::ofstream(file) << kUsersSettings;
  chmod(file.c_str(), 0640);
  desktop.AddEnvironment("TAVORIN_CAMERA_SIM=");
  desktop.AddEnvironment("TAVORIN_CAMERA_PORT=" + camera.PortName());

  struct End {
    const char* name;
    int signal;
  } ends[] = {{"SIGTERM", SIGTERM}, {"kill -9", SIGKILL}};
  for (const End& end : ends) {
    SCOPED_TRACE(end.name);
    ASSERT_TRUE(desktop.Start());
    ASSERT_TRUE(desktop.WaitUntilAnswering(120)) << ReadWhole(desktop.Root() + "/program.log");
    // A photo into the computer only: the program's capture target, not the user's card.
    ClientRun connect = desktop.Client({"-C", "1", "-q", "-n"});
    ASSERT_TRUE(Contains(connect.out, "Camera model: Canon PowerShot Test Camera")) << connect.out << connect.err;
    ClientRun shot = desktop.Client({"-o", desktop.Root() + "/photos"});
    EXPECT_TRUE(Contains(shot.out, "Success, image saved as: ")) << shot.out << shot.err;
    EXPECT_TRUE(camera.CardFiles().empty()) << camera.Log();
    // The next release hangs in the camera, and the program is ended meanwhile.
    size_t captures = Count(camera.Log(), "capture 0x");
    ASSERT_EQ(camera.Control("fault stall 901a"), "ok");
    std::thread release([&] { desktop.Client({}, 15); });
    EXPECT_TRUE(WaitUntil([&] { return Count(camera.Log(), "capture 0x") > captures; }, 30s)) << camera.Log();
    desktop.Signal(end.signal);
    EXPECT_EQ(desktop.WaitForExit(60), end.signal == SIGTERM ? 0 : -1);
    release.join();
    ASSERT_EQ(camera.Control("clear"), "ok");
    EXPECT_EQ(ReadWhole(file), kUsersSettings);
    EXPECT_EQ(ModeOf(file), 0640u);
  }

  // A clean start and exit after the runs that were ended.
  ASSERT_TRUE(desktop.Start());
  ASSERT_TRUE(desktop.WaitUntilAnswering(120)) << ReadWhole(desktop.Root() + "/program.log");
  ClientRun connect = desktop.Client({"-C", "1", "-q", "-n"});
  EXPECT_TRUE(Contains(connect.out, "Camera model: Canon PowerShot Test Camera")) << connect.out << connect.err;
  desktop.Signal(SIGTERM);
  EXPECT_EQ(desktop.WaitForExit(60), 0);
  EXPECT_EQ(ReadWhole(file), kUsersSettings);
  EXPECT_EQ(ModeOf(file), 0640u);
  EXPECT_FALSE(std::filesystem::exists(desktop.Root() + "/config/tavorin/libgphoto2-settings.kept"));
  // libgphoto2's own client reads the user's target.
  auto [status, out] = camera.Gphoto2(home, "--get-config capturetarget");
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(Contains(out, "Current: Memory card")) << out;
}

}  // namespace
