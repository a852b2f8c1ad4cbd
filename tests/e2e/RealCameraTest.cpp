// The built program with its real camera back end: libgphoto2 drives the PTP/IP test camera
// on loopback, named by TAVORIN_CAMERA_PORT, and tavorin-test drives the program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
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
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Starts the program with its real camera back end on the camera's port and waits until it
// answers the remote control.
::testing::AssertionResult StartOnCamera(TestDesktop& desktop, const std::string& port) {
  desktop.AddEnvironment("TAVORIN_CAMERA_SIM=");
  desktop.AddEnvironment("TAVORIN_CAMERA_PORT=" + port);
  if (!desktop.Start()) return ::testing::AssertionFailure() << "the program did not start";
  if (!desktop.WaitUntilAnswering(120))
    return ::testing::AssertionFailure() << ReadWhole(desktop.Root() + "/program.log");
  return ::testing::AssertionSuccess();
}

// Waits (bounded) until the program's status names the test camera: it is connected.
bool WaitUntilConnected(TestDesktop& desktop, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  return WaitUntil([&] {
    ClientRun query = desktop.Client({"-q", "-n"}, 30);
    return query.exitCode == 0 && Contains(query.out, "Camera model: Canon PowerShot Test Camera");
  }, limit);
}

// Sets a number among the program's settings in the registry file it will open.
void SetProgramNumber(TestDesktop& desktop, const char* name, DWORD number) {
  ProgramRegistry(desktop).SetDword("", name, number);
}

// The size of a value the program keeps for a camera model in its registry file; 0 when absent.
DWORD ProgramValueSize(TestDesktop& desktop, const std::string& model, const char* name) {
  return ProgramRegistry(desktop).ValueSize(model, name);
}

class RealCameraTest : public ::testing::Test {
 protected:
  explicit RealCameraTest(std::vector<std::string> cameraOptions = {}) : m_camera(std::move(cameraOptions)) {}

  void SetUp() override {
    ASSERT_TRUE(m_camera.Running());
    Prepare();
    m_desktop.AddEnvironment("TAVORIN_CAMERA_SIM=");  // the real back end
    m_desktop.AddEnvironment("TAVORIN_CAMERA_PORT=" + m_camera.PortName());
    ASSERT_TRUE(m_desktop.Start());
    ASSERT_TRUE(m_desktop.WaitUntilAnswering(120)) << ReadWhole(m_desktop.Root() + "/program.log");
    ClientRun connect = m_desktop.Client({"-C", "1", "-o", Photos(), "-q", "-n"});
    ASSERT_EQ(connect.exitCode, 0) << connect.out << connect.err;
    ASSERT_TRUE(Contains(connect.out, "Camera model: Canon PowerShot Test Camera")) << connect.out;
  }

  /// Runs before the program starts.
  virtual void Prepare() {}

  std::string Photos() const { return m_desktop.Root() + "/photos"; }
  static std::string Fixture(const char* name) {
    return PtpipTestCamera::ReadFile(PtpipTestCamera::DefaultPhotos() + "/" + name);
  }

  /// What the camera logged after `mark` (a length of its log read earlier).
  std::string LoggedSince(size_t mark) const { return m_camera.Log().substr(std::min(mark, m_camera.Log().size())); }

  PtpipTestCamera m_camera;
  TestDesktop m_desktop;
};

TEST_F(RealCameraTest, SettingsFromTheClientReachTheCamera) {
  struct Row {
    std::vector<std::string> args;
    std::string seen;
  } rows[] = {
      // The lists are the camera's own: index 3 of its ISO list (Auto, 100, 200, 400, ...) is
      // ISO 400, index 1 of its white balances daylight; its modes are P, Tv, Av and M, and in
      // Tv index 4 of its shutter speeds is 6" (it takes Tv only in Tv and M, Av in Av and M).
      {{"-I", "3", "-n"}, "set 0xd01c 0x58"},
      {{"-W", "1", "-n"}, "set 0xd013 0x1\n"},
      {{"-e", "1", "-s", "4", "-n"}, "set 0xd01e 0x23"},
      {{"-e", "3", "-a", "2", "-n"}, "set 0xd01d 0x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0]);
    size_t mark = m_camera.Log().size();
    ClientRun run = m_desktop.Client(row.args);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(WaitUntil([&] { return Contains(LoggedSince(mark), row.seen); }, 20s)) << LoggedSince(mark);
  }
}

// A shutter speed asked for while the camera chooses it itself (Av mode: the form's control is
// greyed) is refused and never reaches the camera; in Tv mode the same request is set.
TEST_F(RealCameraTest, AShutterSpeedInAvModeIsRefusedAndNotSent) {
  ASSERT_EQ(m_desktop.Client({"-e", "2", "-n"}).exitCode, 0);  // the camera's modes: P, Tv, Av, M
  size_t mark = m_camera.Log().size();
  ClientRun refused = m_desktop.Client({"-s", "0", "-n"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, "Error setting shutter speed, error: 5\n");
  // Anything the program still had to send would go before it answers the next command.
  ASSERT_EQ(m_desktop.Client({"-q", "-n"}).exitCode, 0);
  EXPECT_FALSE(Contains(LoggedSince(mark), "set 0xd01e")) << LoggedSince(mark);

  ClientRun taken = m_desktop.Client({"-e", "1", "-s", "4", "-n"});
  EXPECT_EQ(taken.exitCode, 0) << taken.err;
  EXPECT_TRUE(WaitUntil([&] { return Contains(LoggedSince(mark), "set 0xd01e 0x23"); }, 20s)) << LoggedSince(mark);
}

TEST_F(RealCameraTest, ReleaseSavesTheCamerasOwnImageData) {
  ClientRun release = m_desktop.Client({});
  ASSERT_EQ(release.exitCode, 0) << release.out << release.err;
  const std::string prefix = "Success, image saved as: ";
  size_t at = release.out.find(prefix);
  ASSERT_NE(at, std::string::npos) << release.out;
  std::string path = release.out.substr(at + prefix.size());
  path = path.substr(0, path.find('\n'));
  std::string saved = PtpipTestCamera::ReadFile(path);
  ASSERT_FALSE(saved.empty()) << path;
  EXPECT_TRUE(m_camera.Logged("capture 0x1001 IMG_0001.JPG"));
  // Byte for byte outside the Exif block the program writes its comment into.
  EXPECT_EQ(ImageData(saved), ImageData(Fixture("IMG_0001.JPG")));
}

TEST_F(RealCameraTest, TheCamerasOwnButtonSavesAPhoto) {
  EXPECT_EQ(m_camera.Control("press"), "ok");
  ASSERT_TRUE(WaitUntil([&] { return Jpegs(Photos()).size() == 1; })) << m_camera.Log();
  std::string saved = PtpipTestCamera::ReadFile(Jpegs(Photos()).front());
  EXPECT_EQ(ImageData(saved), ImageData(Fixture("IMG_0001.JPG")));
}

// The camera's bus stays quiet while the program is idle: the camera is asked for its events at
// most five times a second, and for nothing else but the battery once a minute.
TEST_F(RealCameraTest, AnIdleProgramOnlyAsksTheCameraForItsEvents) {
  std::this_thread::sleep_for(1s);  // what the connection started has ended
  auto before = m_camera.Requests();
  auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(3s);
  auto after = m_camera.Requests();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long polls = after["9013"] - before["9013"];
  EXPECT_LE(polls, 5 * seconds + 1);
  EXPECT_LE(after["total"] - before["total"] - polls, 1);
}

// Each save mode leaves the photo where its name says, with a card and without one: the photo
// folder, the card (as the camera lists it) and the client's answer agree.
struct SaveModeRow {
  const char* name;
  DWORD mode;  // 1 PC only, 2 camera only, 3 camera and PC
  bool card;
  size_t inFolder, onCard;
  const char* answer;
};

class RealCameraSaveModeTest : public RealCameraTest, public ::testing::WithParamInterface<SaveModeRow> {
 protected:
  RealCameraSaveModeTest() : RealCameraTest(GetParam().card ? std::vector<std::string>{"--card"} : std::vector<std::string>{}) {}
  void Prepare() override { SetProgramNumber(m_desktop, "StoreImage", GetParam().mode); }
};

TEST_P(RealCameraSaveModeTest, ThePhotoIsWhereTheSaveModeSays) {
  const SaveModeRow& row = GetParam();
  ClientRun release = m_desktop.Client({"-o", Photos()});
  EXPECT_TRUE(Contains(release.out + release.err, row.answer)) << release.out << release.err;
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(Jpegs(Photos()).size(), row.inFolder);
  EXPECT_EQ(m_camera.CardFiles().size(), row.onCard) << m_camera.Log();
  // Nothing taken without a card for a photo that was to stay on it.
  if (row.mode != 1 && !row.card) {
    EXPECT_FALSE(m_camera.Logged("capture 0x1001 IMG_0001.JPG")) << m_camera.Log();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RealCameraSaveModeTest,
    ::testing::Values(SaveModeRow{"PcOnlyWithCard", 1, true, 1, 0, "Success, image saved as: "},
                      SaveModeRow{"CameraAndPcWithCard", 3, true, 1, 1, "Success, image saved as: "},
                      SaveModeRow{"CameraOnlyWithCard", 2, true, 0, 1, "Success, image saved on CF card?"},
                      SaveModeRow{"PcOnlyWithoutCard", 1, false, 1, 0, "Success, image saved as: "},
                      SaveModeRow{"CameraOnlyWithoutCard", 2, false, 0, 0, "ERROR"},
                      SaveModeRow{"CameraAndPcWithoutCard", 3, false, 0, 0, "ERROR"}),
    [](const ::testing::TestParamInfo<SaveModeRow>& info) { return std::string(info.param.name); });

// What the camera does on its own reaches the camera layer as the SDK's events: a setting
// changed on the camera (the form is refilled), its rotation, its card door.
class RealCameraTracedTest : public RealCameraTest {
 protected:
  void Prepare() override { m_desktop.AddEnvironment("TAVORIN_TRACE=1"); }
  std::string ProgramLog() const { return ReadWhole(m_desktop.Root() + "/program.log"); }
};

TEST_F(RealCameraTracedTest, TheCamerasOwnEventsReachTheCameraLayer) {
  struct Row {
    std::string control, seen;
  } rows[] = {
      {"dial d01c 104", "code=0x4006"},
      {"event c00c", "code=0xc00c"},
      {"event c00e", "code=0xc00e"},
      {"rotate 90", "angle=90"},
      {"door open", "code=0xc001"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control);
    ASSERT_EQ(m_camera.Control(row.control), "ok");
    EXPECT_TRUE(WaitUntil([&] { return Contains(ProgramLog(), row.seen); }, 20s));
  }
}

// A card whose GetStorageInfo the camera refuses (a real case) hides no setting.
class RealCameraRefusedStorageTest : public RealCameraTest {
 protected:
  RealCameraRefusedStorageTest() : RealCameraTest({"--card"}) {}
  void Prepare() override { ASSERT_EQ(m_camera.Control("fault refuse 1005"), "ok"); }
};

TEST_F(RealCameraRefusedStorageTest, EverySettingStillWorks) {
  struct Row {
    std::vector<std::string> args;
    std::string seen;
  } rows[] = {
      {{"-I", "3", "-n"}, "set 0xd01c 0x58"},
      {{"-W", "1", "-n"}, "set 0xd013 0x1\n"},
      {{"-e", "3", "-n"}, "set 0xd00c 0x4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0]);
    size_t mark = m_camera.Log().size();
    ClientRun run = m_desktop.Client(row.args);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(WaitUntil([&] { return Contains(LoggedSince(mark), row.seen); }, 20s)) << LoggedSince(mark);
  }
  // The camera's lists were learned whole: none is kept for the model as if it had none.
  for (const char* name : {"ExpMode", "SizeQuality", "Flash"}) {
    SCOPED_TRACE(name);
    EXPECT_GT(ProgramValueSize(m_desktop, "Canon PowerShot Test Camera", name), 2u);
  }
}

// Live view off switches the camera's viewfinder off.
TEST_F(RealCameraTest, LiveViewOffSwitchesTheCamerasViewfinderOff) {
  ClientRun on = m_desktop.Client({"-v", "1", "-n"});
  EXPECT_EQ(on.exitCode, 0) << on.out << on.err;
  ASSERT_TRUE(WaitUntil([&] { return m_camera.Logged("viewfinder on"); }, 20s)) << m_camera.Log();
  ClientRun off = m_desktop.Client({"-v", "0", "-n"});
  EXPECT_EQ(off.exitCode, 0) << off.out << off.err;
  EXPECT_TRUE(WaitUntil([&] { return m_camera.Logged("viewfinder off"); }, 20s)) << m_camera.Log();
}

// With the automatic reconnection on, as a booth runs.
class RealCameraReconnectTest : public RealCameraTest {
 protected:
  void Prepare() override { SetProgramNumber(m_desktop, "AutoReconnect", 1); }
};

TEST_F(RealCameraReconnectTest, AnUnpluggedCameraIsReconnectedWhenItIsBack) {
  EXPECT_EQ(m_camera.Control("unplug"), "ok");
  // The view drops the camera and looks for it again: no model while it is away.
  ASSERT_TRUE(WaitUntil([&] {
    ClientRun query = m_desktop.Client({"-q", "-n"}, 30);
    return query.exitCode == 0 && Contains(query.out, "Camera model: \n");
  }));
  EXPECT_EQ(m_camera.Control("plug"), "ok");
  ASSERT_TRUE(WaitUntilConnected(m_desktop, 120s));
  // The reconnected camera shoots once the connection has settled.
  ClientRun release;
  EXPECT_TRUE(WaitUntil([&] {
    release = m_desktop.Client({});
    return Contains(release.out, "Success, image saved as: ");
  })) << release.out << release.err;
}

// Settings chosen while connected are the camera's again after it was lost and reconnected by
// itself, not those the program stored at an earlier end (ISO 800, auto white balance, P).
class RealCameraStoredSettingsReconnectTest : public RealCameraReconnectTest {
 protected:
  void Prepare() override {
    RealCameraReconnectTest::Prepare();
    m_desktop.AddEnvironment("TAVORIN_TRACE=1");
    ProgramRegistry registry(m_desktop);
    const std::string settings = "Canon PowerShot Test Camera\\Settings";
    registry.SetDword(settings, "ISO", 0x60);
    registry.SetDword(settings, "WhiteBalance", 0);
    registry.SetDword(settings, "ExpMode", 1);
  }
};

TEST_F(RealCameraStoredSettingsReconnectTest, SettingsChosenBeforeTheCameraWasLostAreTheCamerasAgain) {
  struct Row {
    const char* property;
    std::vector<std::string> args;
    std::string chosen;
  } rows[] = {{"d01c", {"-I", "2", "-n"}, ""}, {"d013", {"-W", "1", "-n"}, ""}, {"d00c", {"-e", "3", "-n"}, ""}};
  ASSERT_EQ(m_camera.Control("get d01c"), "value 0xd01c 0x60");  // the stored settings are the camera's
  for (Row& row : rows) {
    SCOPED_TRACE(row.property);
    const std::string get = std::string("get ") + row.property;
    const std::string before = m_camera.Control(get);
    ClientRun set = m_desktop.Client(row.args);
    ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
    ASSERT_TRUE(WaitUntil([&] { return m_camera.Control(get) != before; }, 20s)) << before << "\n" << m_camera.Log();
    row.chosen = m_camera.Control(get);
  }
  ASSERT_EQ(m_camera.Control("unplug"), "ok");
  ASSERT_TRUE(WaitUntil([&] {
    ClientRun query = m_desktop.Client({"-q", "-n"}, 30);
    return query.exitCode == 0 && Contains(query.out, "Camera model: \n");
  }));
  ASSERT_EQ(m_camera.Control("plug"), "ok");
  // The connection has ended once the title names the camera again: the settings are applied.
  const std::string log = m_desktop.Root() + "/program.log";
  ASSERT_TRUE(WaitUntil([&] { return Count(ReadWhole(log), "SetStatusText() - Tavorin - Connected to") >= 2; }, 120s))
      << ReadWhole(log);
  for (const Row& row : rows)
    EXPECT_EQ(m_camera.Control(std::string("get ") + row.property), row.chosen) << m_camera.Log();
}

}  // namespace

namespace {

// The real back end with no camera attached: the program waits for one, as it does for a
// camera that does not answer, and finds it once it is there.
TEST(RealCameraAbsentTest, WithoutACameraTheProgramWaitsForOne) {
  PtpipTestCamera camera;
  ASSERT_TRUE(camera.Running());
  ASSERT_EQ(camera.Control("unplug"), "ok");
  TestDesktop desktop;
  ASSERT_TRUE(StartOnCamera(desktop, camera.PortName()));
  ClientRun query = desktop.Client({"-q", "-n"});
  EXPECT_EQ(query.exitCode, 0) << query.err;
  EXPECT_TRUE(Contains(query.out, "Camera model: \n")) << query.out;
  ASSERT_EQ(camera.Control("plug"), "ok");
  ClientRun connect = desktop.Client({"-C", "1", "-q", "-n"});
  EXPECT_EQ(connect.exitCode, 0) << connect.err;
  EXPECT_TRUE(Contains(connect.out, "Camera model: Canon PowerShot Test Camera")) << connect.out;
}

}  // namespace

namespace {

// A camera of another make is named on standard error and let go at once: libgphoto2's own
// client reaches it while the program runs.
TEST(RealCameraOtherMakeTest, ACameraOfAnotherMakeIsToldAndLetGo) {
  PtpipTestCamera camera({"--model", "Nikon Z 6"});
  ASSERT_TRUE(camera.Running());
  TestDesktop desktop;
  ASSERT_TRUE(StartOnCamera(desktop, camera.PortName()));
  desktop.Client({"-C", "1", "-q", "-n"});
  std::string log = ReadWhole(desktop.Root() + "/program.log");
  EXPECT_NE(log.find("Nikon Z 6: Tavorin remote-controls Canon PowerShot compact cameras only"), std::string::npos)
      << log;
  auto [status, out] = camera.Gphoto2(desktop.Root() + "/home", "--summary");
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("Nikon"), std::string::npos) << out;
  // Told once, however often the program looked again.
  log = ReadWhole(desktop.Root() + "/program.log");
  EXPECT_EQ(log.find("Nikon Z 6: Tavorin"), log.rfind("Nikon Z 6: Tavorin")) << log;
}

// A camera another program holds (gphoto2 waiting for its events) is named with its port and
// how to free it once it stays held; when that program ends, the program connects by itself,
// with the automatic reconnection off (its default), as the text promises.
TEST(RealCameraHeldTest, ACameraHeldByAnotherProgramIsToldAndTakenWhenFree) {
  PtpipTestCamera camera;
  ASSERT_TRUE(camera.Running());
  TestDesktop desktop;
  std::string home = desktop.Root() + "/other-home";
  std::filesystem::create_directories(home);
  std::string port = camera.PortName();
  std::string full = port + port.substr(port.rfind(':'));
  pid_t holder = fork();
  if (holder == 0) {
    setpgid(0, 0);
    std::string command = "HOME=" + home + " exec gphoto2 --port " + full +
                          " --camera 'PTP/IP Camera' --wait-event=600s >/dev/null 2>&1";
    execl("/bin/bash", "bash", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(holder, 0);
  EXPECT_TRUE(camera.WaitFor("session open")) << camera.Log();
  ASSERT_TRUE(StartOnCamera(desktop, port));
  const std::string told = "The camera on " + full + " is held by another program";
  EXPECT_TRUE(WaitUntil([&] { return Contains(ReadWhole(desktop.Root() + "/program.log"), told); }))
      << ReadWhole(desktop.Root() + "/program.log");
  kill(-holder, SIGTERM);
  waitpid(holder, nullptr, 0);
  auto freed = std::chrono::steady_clock::now();
  // The camera's second session is the program's, without the client asking.
  EXPECT_TRUE(WaitUntil([&] { return Count(camera.Log(), "session open") >= 2; }, 20s)) << camera.Log();
  EXPECT_LT(std::chrono::steady_clock::now() - freed, 10s);
  EXPECT_TRUE(WaitUntilConnected(desktop));
  std::string log = ReadWhole(desktop.Root() + "/program.log");
  EXPECT_EQ(log.find(told), log.rfind(told)) << "told once: " << log;
}

// A camera that is only coming back (after a replug it still ends its last session and refuses
// a new one a moment) is not named as held by another program: the program waits for it.
TEST(RealCameraHeldTest, ACameraComingBackIsNotNamedAsHeld) {
  PtpipTestCamera camera;
  ASSERT_TRUE(camera.Running());
  ASSERT_EQ(camera.Control("refuse-sessions 2"), "ok");
  TestDesktop desktop;
  ASSERT_TRUE(StartOnCamera(desktop, camera.PortName()));
  EXPECT_TRUE(WaitUntilConnected(desktop)) << camera.Log();
  EXPECT_GE(Count(camera.Log(), "refused busy"), 2u) << camera.Log();
  std::string log = ReadWhole(desktop.Root() + "/program.log");
  EXPECT_FALSE(Contains(log, "held by another")) << log;
}

}  // namespace

namespace {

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

// libgphoto2's settings file (~/.gphoto/settings) is the user's whatever becomes of the
// program: ended by SIGTERM while the camera hangs, killed, and run cleanly again.
TEST(RealCameraSettingsFileTest, TheUsersLibgphotoSettingsOutliveEveryEndOfTheProgram) {
  PtpipTestCamera camera({"--card"});
  ASSERT_TRUE(camera.Running());
  TestDesktop desktop;
  const std::string home = desktop.Root() + "/home";
  const std::string file = home + "/.gphoto/settings";
  std::filesystem::create_directories(home + "/.gphoto");
  std::ofstream(file) << kUsersSettings;
  chmod(file.c_str(), 0640);

  struct End {
    const char* name;
    int signal;
  } ends[] = {{"SIGTERM", SIGTERM}, {"kill -9", SIGKILL}};
  for (const End& end : ends) {
    SCOPED_TRACE(end.name);
    ASSERT_TRUE(StartOnCamera(desktop, camera.PortName()));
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
  ASSERT_TRUE(StartOnCamera(desktop, camera.PortName()));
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
