// Faults between a release and its saved file, a camera that stops answering and a camera whose
// settings change under the program, with the real camera back end: libgphoto2 drives the PTP/IP
// test camera on loopback, the built program and its remote-control clients do the rest. Every
// release is answered and the operator told, the window never waits on the camera, and the form
// shows what the camera holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ipc/TavorinIPC.h"
#include "tests/camera/PtpipTestCamera.h"
#include "tests/e2e/CameraPhotos.h"
#include "tests/e2e/E2eProcess.h"
#include "tests/e2e/ProgramRegistry.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char kModel[] = "Canon PowerShot Test Camera";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

long Milliseconds(Clock::duration d) { return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()); }

// The program on the test camera with its trace on; `connect` connects it and sets the photo folder.
class RealCameraFaultTest : public ::testing::Test {
 protected:
  explicit RealCameraFaultTest(std::vector<std::string> cameraOptions = {}) : m_camera(std::move(cameraOptions)) {}

  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start(true)); }

  void Start(bool connect) {
    ASSERT_TRUE(m_camera.Running());
    m_desktop.AddEnvironment("TAVORIN_CAMERA_SIM=");  // the real back end
    m_desktop.AddEnvironment("TAVORIN_CAMERA_PORT=" + m_camera.PortName());
    m_desktop.AddEnvironment("TAVORIN_TRACE=1");
    ASSERT_TRUE(m_desktop.Start());
    if (!connect) return;
    ASSERT_TRUE(m_desktop.WaitUntilAnswering(120)) << Log();
    ClientRun run = m_desktop.Client({"-C", "1", "-o", Photos(), "-q", "-n"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_TRUE(Contains(run.out, std::string("Camera model: ") + kModel)) << run.out;
  }

  std::string Photos() const { return m_desktop.Root() + "/photos"; }
  std::string Log() const { return ReadWhole(m_desktop.Root() + "/program.log"); }

  /// A client of the channel in this process, made in the desktop's window station.
  TavorinIPC& Channel() {
    if (!m_channel) {
      setenv("XDG_RUNTIME_DIR", (m_desktop.Root() + "/run").c_str(), 1);
      m_channel = std::make_unique<TavorinIPC>();
    }
    return *m_channel;
  }

  PtpipTestCamera m_camera;
  TestDesktop m_desktop;
  std::unique_ptr<TavorinIPC> m_channel;
};

// Each fault at the capture and at the transfer of the photo: the client's release is answered
// with status 7 and the reason, the operator sees the release error (box and status bar), and a
// photo the camera took and could not deliver is named as lost.
struct ReleaseFaultRow {
  const char* name;
  const char* control;
  const char* told;  // what the operator's box says besides "Error taking photo."
  int seconds;       // the answer's bound: 5 s after the program can know, plus the camera library's own wait
};

class RealCameraReleaseFaultTest : public RealCameraFaultTest, public ::testing::WithParamInterface<ReleaseFaultRow> {};

TEST_P(RealCameraReleaseFaultTest, TheReleaseIsAnsweredAndTheOperatorTold) {
  const ReleaseFaultRow& row = GetParam();
#ifdef __SANITIZE_ADDRESS__
  // libgphoto2 grows a photo in memory block by block, and the sanitizer's realloc copies it
  // each time: a photo over the bound takes minutes to arrive there.
  if (std::string(row.name) == "TooLargePhoto") GTEST_SKIP() << "a 300 MB transfer under AddressSanitizer";
#endif
  ASSERT_EQ(m_camera.Control(row.control), "ok");
  auto start = Clock::now();
  ClientRun release = m_desktop.Client({}, 120);
  auto took = Clock::now() - start;
  std::printf("%s: answered in %ld ms\n", row.name, Milliseconds(took));
  std::fflush(stdout);
  EXPECT_EQ(release.exitCode, 0) << release.err;
  EXPECT_TRUE(Contains(release.err, "unexpected return status: 7 (")) << release.out << release.err;
  EXPECT_TRUE(Contains(release.err, row.told)) << release.err;
  EXPECT_LT(took, std::chrono::seconds(row.seconds)) << Log();
  EXPECT_TRUE(WaitUntil([&] { return Contains(Log(), "MessageBox: Tavorin: Error taking photo."); }, 20s)) << Log();
  EXPECT_TRUE(Contains(Log(), "SetStatusText() - Error taking photo.")) << Log();
  EXPECT_TRUE(Contains(Log(), row.told)) << Log();
  EXPECT_TRUE(Jpegs(Photos()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RealCameraReleaseFaultTest,
    ::testing::Values(
        ReleaseFaultRow{"RefusedCapture", "fault refuse 901a 1", "Error code=0x0008", 5},
        ReleaseFaultRow{"DroppedCapture", "fault drop 901a 1", "Error code=0x0301", 5},
        ReleaseFaultRow{"StalledCapture", "fault stall 901a 1", "Error code=0x0301", 15},
        ReleaseFaultRow{"UnpluggedCapture", "fault unplug 901a 1", "Error code=0x0301", 5},
        ReleaseFaultRow{"DroppedTransfer", "fault drop 1009 1", "the photo is lost", 5},
        ReleaseFaultRow{"StalledTransfer", "fault stall 1009 1", "the photo is lost", 15},
        ReleaseFaultRow{"TruncatedTransfer", "fault truncate 1009 1", "the photo is lost", 5},
        ReleaseFaultRow{"HugeTransfer", "fault huge 1009 1", "the photo is lost", 5},
        ReleaseFaultRow{"UnpluggedTransfer", "fault unplug 1009 1", "the photo is lost", 5},
        ReleaseFaultRow{"TooLargePhoto", "photo-mb 300", "The photo is too large to download", 60}),
    [](const ::testing::TestParamInfo<ReleaseFaultRow>& info) { return std::string(info.param.name); });

// A camera that stops answering a set, a release, the viewfinder's start or its closing leaves
// the window answering: every status query comes back within a second while the camera is silent
// and after the program has let it go.
struct StallRow {
  const char* name;
  const char* opcode;
  std::vector<std::string> args;
  const char* under;  // the program's trace once the stalled call is under way ("" when the client's end says so)
};

class RealCameraStallTest : public RealCameraFaultTest, public ::testing::WithParamInterface<StallRow> {};

TEST_P(RealCameraStallTest, StatusIsAnsweredWithinASecond) {
  const StallRow& row = GetParam();
  ASSERT_EQ(m_camera.Control(std::string("fault stall ") + row.opcode), "ok");
  std::thread call([&] { m_desktop.Client(row.args, 60); });
  struct Joined {
    std::thread& thread;
    ~Joined() {
      if (thread.joinable()) thread.join();
    }
  } joined{call};
  if (*row.under) {
    EXPECT_TRUE(WaitUntil([&] { return Contains(Log(), row.under); }, 30s)) << Log();
  } else {
    call.join();  // answered before the camera is asked: the channel is free for the queries
  }
  EXPECT_NE(Channel().findServer(5000), kIpcNoAnswer) << Log();
  std::vector<long> slow;
  long slowest = 0;
  int asked = 0;
  for (auto end = Clock::now() + 8s; Clock::now() < end; ++asked) {
    auto start = Clock::now();
    int status = Channel().sendCommand(kIpcStatus, 0, 5000);
    long took = Milliseconds(Clock::now() - start);
    EXPECT_NE(status, kIpcNoAnswer);
    slowest = std::max(slowest, took);
    if (took >= 1000) slow.push_back(took);
    std::this_thread::sleep_for(100ms);
  }
  std::printf("%s stalled: %d status queries, the slowest answered in %ld ms\n", row.name, asked, slowest);
  std::fflush(stdout);
  EXPECT_TRUE(slow.empty()) << slow.size() << " of " << asked << " queries took a second or more, the first "
                            << (slow.empty() ? 0 : slow.front()) << " ms";
}

INSTANTIATE_TEST_SUITE_P(
    Calls, RealCameraStallTest,
    ::testing::Values(StallRow{"Set", "1016", {"-I", "2", "-n"}, ""},
                      StallRow{"Release", "901a", {}, "SetStatusText() - Taking picture"},
                      StallRow{"ViewfinderStart", "900b", {"-v", "1", "-n"}, ""},
                      StallRow{"Close", "9009", {"-C", "0", "-n"}, ""}),
    [](const ::testing::TestParamInfo<StallRow>& info) { return std::string(info.param.name); });

// A program killed while a client waits for its photo leaves no one to answer: the client says
// so within a second or so and gives the channel back, so the next client is not told busy.
TEST_F(RealCameraFaultTest, AClientWaitingOnAKilledProgramSaysSoAndFreesTheChannel) {
  ASSERT_EQ(m_camera.Control("fault stall 1009 1"), "ok");
  TestDesktop::StartedClient release = m_desktop.StartClient({});
  ASSERT_TRUE(WaitUntil([&] { return Contains(Log(), "SetStatusText() - Taking picture"); }, 30s)) << Log();
  m_desktop.Signal(SIGKILL);
  m_desktop.WaitForExit(10);
  ClientRun run = m_desktop.FinishClient(release, 20);
  EXPECT_NE(run.exitCode, -1) << "the client still waits for a program that is gone";
  EXPECT_TRUE(Contains(run.err, "Tavorin is not running")) << run.out << run.err;
  ClientRun next = m_desktop.Client({}, 20);
  EXPECT_TRUE(Contains(next.err, "Tavorin is not running")) << next.out << next.err;
}

// A camera that opened its session but never answered the opening: the client's connection is
// told it failed, the program lets the camera go (the camera library's driver would keep it
// held), and the next connection takes the camera.
TEST_F(RealCameraFaultTest, ACameraThatDidNotAnswerItsOpeningIsTakenByTheNextConnection) {
  ClientRun off = m_desktop.Client({"-C", "0"});
  ASSERT_EQ(off.exitCode, 0) << off.err;
  ASSERT_EQ(m_camera.Control("fault stall 1002 1"), "ok");
  ClientRun failed = m_desktop.Client({"-C", "1"}, 120);
  EXPECT_EQ(failed.exitCode, 1) << failed.out;
  EXPECT_TRUE(Contains(failed.err, "Error connecting/disconnecting, error: 5")) << failed.err;
  ClientRun again = m_desktop.Client({"-C", "1", "-q"}, 120);
  EXPECT_EQ(again.exitCode, 0) << again.err << Log();
  EXPECT_TRUE(Contains(again.out, std::string("Camera model: ") + kModel)) << again.out;
  EXPECT_FALSE(m_camera.Logged("refused busy")) << m_camera.Log();
}

// Settings turned on the camera itself are shown in the form as the camera holds them: what the
// program keeps of the form at its end is the camera's ISO 400, daylight and medium size.
TEST_F(RealCameraFaultTest, SettingsChangedOnTheCameraAreShownInTheForm) {
  struct Row {
    const char* dial;
    const char* followed;
  } rows[] = {{"dial d01c 0x58", "FollowCameraSettings() - 0xd01c"},
              {"dial d013 1", "FollowCameraSettings() - 0xd013"},
              {"dial d008 1", "FollowCameraSettings() - 0xd008"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dial);
    ASSERT_EQ(m_camera.Control(row.dial), "ok");
    EXPECT_TRUE(WaitUntil([&] { return Contains(Log(), row.followed); }, 20s)) << Log();
  }
  ASSERT_EQ(m_desktop.Client({"-X"}).exitCode, 0);
  ASSERT_EQ(m_desktop.WaitForExit(60), 0) << Log();
  ProgramRegistry registry(m_desktop);
  const std::string settings = std::string(kModel) + "\\Settings";
  DWORD iso = 0, balance = 0, size = 0;
  EXPECT_TRUE(registry.GetDword(settings, "ISO", iso));
  EXPECT_TRUE(registry.GetDword(settings, "WhiteBalance", balance));
  EXPECT_TRUE(registry.GetDword(settings, "SizeQuality", size));
  EXPECT_EQ(iso, 0x58u);
  EXPECT_EQ(balance, 1u);
  EXPECT_EQ(size, 0x10005u);  // medium 1, superfine
}

// A camera that answers busy to a few live view frames in a row (focusing, writing its card) is
// still there: live view goes on and the camera stays connected, nothing tells it lost.
TEST_F(RealCameraFaultTest, LiveViewGoesOnAfterFramesTheCameraWasBusyFor) {
  auto frames = [&] {
    std::string answer = m_camera.Control("frames");
    return answer.rfind("frames ", 0) == 0 ? std::atoi(answer.c_str() + 7) : -1;
  };
  ClientRun on = m_desktop.Client({"-v", "1", "-n"});
  ASSERT_EQ(on.exitCode, 0) << on.out << on.err;
  ASSERT_TRUE(WaitUntil([&] { return frames() > 5; }, 30s)) << m_camera.Log();
  ASSERT_EQ(m_camera.Control("fault refuse 901d 6"), "ok");
  const int before = frames();
  // Frames come again only after the six refusals.
  EXPECT_TRUE(WaitUntil([&] { return frames() > before + 10; }, 30s)) << Log();
  EXPECT_FALSE(Contains(Log(), "Camera shutdown")) << Log();
  EXPECT_FALSE(m_camera.Logged("session closed")) << m_camera.Log();
  ClientRun query = m_desktop.Client({"-q", "-n"});
  EXPECT_TRUE(Contains(query.out, std::string("Camera model: ") + kModel)) << query.out;
}

// Connected means ready: until the form holds the camera's values the status says the connection
// is under way, and a set sent the moment the status first says connected is taken.
class RealCameraReadyTest : public RealCameraFaultTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Start(false)); }
};

TEST_F(RealCameraReadyTest, ASetRightAfterTheFirstConnectedStatusIsTaken) {
  std::vector<int> seen;
  int status = kIpcNoAnswer;
  for (auto end = Clock::now() + 120s; Clock::now() < end && status != kIpcIdle;) {
    status = Channel().findServer(5000);
    if (status != kIpcNoAnswer && (seen.empty() || seen.back() != status)) seen.push_back(status);
    if (status == kIpcNotConnected) Channel().sendCommand(kIpcConnect, 1, 5000);
    if (status != kIpcIdle) std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(status, kIpcIdle) << Log();
  // Index 3 of the camera's ISO list (Auto, 100, 200, 400, ...).
  EXPECT_EQ(Channel().sendCommand(kIpcIso, 3, 5000), kIpcDone);
  EXPECT_TRUE(m_camera.WaitFor("set 0xd01c 0x58")) << m_camera.Log();
  std::string statuses;
  for (int s : seen) statuses += std::to_string(s) + " ";
  EXPECT_NE(std::find(seen.begin(), seen.end(), kIpcConnecting), seen.end()) << statuses;
}

// A soak, outside the default run: TAVORIN_SOAK_RELEASES releases (200 or more) with a fault
// every tenth, the automatic reconnection on as at an event. Every release is answered, saved or
// failed, none is left to the client's time-out; after the first 100 the program's memory stays
// flat. Meaningful on a build without sanitizers (TAVORIN_E2E_PROGRAM names one).
TEST(RealCameraFaultSoakTest, EveryReleaseIsAnsweredAndMemoryStaysFlat) {
  const char* count = std::getenv("TAVORIN_SOAK_RELEASES");
  const int releases = count ? std::atoi(count) : 0;
  if (releases < 200) GTEST_SKIP() << "a soak: set TAVORIN_SOAK_RELEASES to 200 or more";
  const char* const faults[] = {"fault drop 901a 1",     "fault stall 901a 1",  "fault stall 1009 1",
                                "fault truncate 1009 1", "fault huge 1009 1",   "fault drop 1009 1",
                                "fault unplug 1009 1",   "fault garbage 901a 1", "fault refuse 901a 1",
                                "fault unplug 901a 1"};
  PtpipTestCamera camera;
  ASSERT_TRUE(camera.Running());
  TestDesktop desktop;
  ProgramRegistry(desktop).SetDword("", "AutoReconnect", 1);
  desktop.AddEnvironment("TAVORIN_CAMERA_SIM=");
  desktop.AddEnvironment("TAVORIN_CAMERA_PORT=" + camera.PortName());
  // The operator answers every box at once (a box left open keeps the shot, and the next ones, waiting).
  desktop.AddEnvironment("TAVORIN_TEST=1");
  ASSERT_TRUE(desktop.Start());
  ASSERT_TRUE(desktop.WaitUntilAnswering(120));
  const std::string photos = desktop.Root() + "/photos";
  ASSERT_EQ(desktop.Client({"-C", "1", "-o", photos, "-n"}).exitCode, 0);
  setenv("XDG_RUNTIME_DIR", (desktop.Root() + "/run").c_str(), 1);
  TavorinIPC channel;
  auto ready = [&] { return channel.findServer(5000) == kIpcIdle; };
  ASSERT_TRUE(WaitUntil(ready, 120s));

  // What the camera sends, outside the Exif block the program writes into.
  std::vector<std::string> sent;
  for (auto& entry : std::filesystem::directory_iterator(PtpipTestCamera::DefaultPhotos()))
    sent.push_back(ImageData(PtpipTestCamera::ReadFile(entry.path().string())));
  int saved = 0, damaged = 0, failed = 0, unanswered = 0, other = 0;
  std::vector<std::pair<int, long>> rss = {{0, ResidentKb(desktop.ProgramPid())}};
  for (int i = 1; i <= releases; ++i) {
    const bool fault = i % 10 == 0;
    if (fault) {
      ASSERT_EQ(camera.Control(faults[(i / 10 - 1) % std::size(faults)]), "ok");
    }
    ClientRun run = desktop.Client({}, 150);
    const std::string prefix = "Success, image saved as: ";
    if (run.out.rfind(prefix, 0) == 0) {
      std::string path = run.out.substr(prefix.size());
      path.erase(path.find_last_not_of('\n') + 1);
      if (std::find(sent.begin(), sent.end(), ImageData(PtpipTestCamera::ReadFile(path))) != sent.end()) {
        ++saved;
      } else {
        ++damaged;
        ADD_FAILURE() << i << ": " << path << " is not the camera's photo";
      }
      std::filesystem::remove(path);
    } else if (Contains(run.err, "unexpected return status: 7 (")) {
      ++failed;
      EXPECT_TRUE(fault) << i << ": " << run.err;
    } else if (Contains(run.err, "Timeout waiting for image to be saved")) {
      ++unanswered;
      ADD_FAILURE() << i << ": unanswered";
    } else {
      ++other;
      ADD_FAILURE() << i << ": " << run.out << run.err;
    }
    if (fault) {
      camera.Control("clear");
      camera.Control("plug");
      EXPECT_TRUE(WaitUntil(ready, 120s)) << i << ": not connected again";
    }
    if (i == 100 || i == 500 || i == releases) rss.push_back({i, ResidentKb(desktop.ProgramPid())});
  }
  std::printf("soak: releases %d, saved byte-exact %d, saved damaged %d, answered failed %d, unanswered %d, other %d\n",
              releases, saved, damaged, failed, unanswered, other);
  for (auto [at, kb] : rss) std::printf("soak: RSS at release %d: %ld kB\n", at, kb);
  std::fflush(stdout);
  EXPECT_EQ(unanswered, 0);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(damaged, 0);
  EXPECT_EQ(saved + failed, releases);
  EXPECT_LT(rss.back().second - rss[1].second, 2048) << "growth after the first 100 releases";
}

}  // namespace
