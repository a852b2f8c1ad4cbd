// Several remote-control clients at once, as scripts run them: each command has the channel to
// itself from its request to its last answer, every answer is the one of its own command, a
// client killed mid-command does not keep the channel, and a block another process scribbled
// over or took away is mended by the program. The built program with the threaded simulated
// camera; tavorin-test and clients of the block itself.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ipc/MappedFile.h"
#include "ipc/TavorinIPC.h"
#include "platform/user/message.h"
#include "platform/win32/filemapping.h"
#include "platform/win32/sync.h"
#include "tests/e2e/CameraPhotos.h"
#include "tests/e2e/E2eProcess.h"

namespace {

using namespace std::chrono_literals;

const std::string kSaved = "Success, image saved as: ";

class RemoteControlTurnsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_desktop.AddEnvironment("TAVORIN_CAMERA_SIM_CALL_LOG=" + m_desktop.Root() + "/camera-calls.log");
    m_desktop.AddEnvironment("TAVORIN_CAMERA_SIM_RELEASE_GATE=" + Gate());
    OpenGate();
    ASSERT_TRUE(m_desktop.Start());
    ASSERT_TRUE(m_desktop.WaitUntilAnswering(120)) << ReadWhole(m_desktop.Root() + "/program.log");
    ClientRun setup = m_desktop.Client({"-C", "1", "-o", Photos(), "-q", "-n"});
    ASSERT_EQ(setup.exitCode, 0) << setup.err;
    m_query = setup.out;  // what every query must answer from now on
    ASSERT_NE(m_query.find("\nCamera model: Canon"), std::string::npos) << m_query;
    // This process talks to the same program as a client of the block.
    setenv("XDG_RUNTIME_DIR", (m_desktop.Root() + "/run").c_str(), 1);
  }

  std::string Photos() const { return m_desktop.Root() + "/photos"; }
  std::string Gate() const { return m_desktop.Root() + "/release-gate"; }
  std::string Block() const { return SharedBlockPath(kTavorinIpcMappingName); }
  void OpenGate() { std::ofstream(Gate()).put('1'); }
  void CloseGate() { std::filesystem::remove(Gate()); }
  size_t CameraReleases() const {
    std::string log = ReadWhole(m_desktop.Root() + "/camera-calls.log");
    size_t count = 0;
    for (size_t at = log.find("PR_RC_Release "); at != std::string::npos; at = log.find("PR_RC_Release ", at + 1)) ++count;
    return count;
  }

  /// Checks a release client's answer: a photo of its own, whole, in the chosen folder.
  void ExpectSavedPhoto(const ClientRun& run, std::set<std::string>& photos) {
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(run.out.rfind(kSaved + Photos() + "/", 0), 0u) << run.out << run.err;
    ASSERT_EQ(run.out.back(), '\n') << run.out;
    std::string path = run.out.substr(kSaved.size(), run.out.size() - kSaved.size() - 1);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(photos.insert(path).second) << path << " was another client's answer too";
    EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
  }

  TestDesktop m_desktop;
  std::string m_query;
};

// Two and four scripts at once, each round every client starting together: releases and queries
// mixed. Every release answers with a photo of its own, every query with the program's folder
// and model, and the camera took exactly as many pictures as were answered.
TEST_F(RemoteControlTurnsTest, ClientsAtOnceEachGetTheirOwnAnswer) {
  std::set<std::string> photos;
  size_t releases = 0;
  for (int clients : {2, 4}) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(testing::Message() << clients << " clients, round " << round);
      std::vector<TestDesktop::StartedClient> started;
      std::vector<bool> releasing;
      for (int i = 0; i < clients; ++i) {
        releasing.push_back((i + round) % 2 == 0);
        std::vector<std::string> args = releasing.back() ? std::vector<std::string>{} : std::vector<std::string>{"-q", "-n"};
        started.push_back(m_desktop.StartClient(args, "client" + std::to_string(i)));
      }
      for (int i = 0; i < clients; ++i) {
        ClientRun run = m_desktop.FinishClient(started[i]);
        if (releasing[i]) {
          ++releases;
          ExpectSavedPhoto(run, photos);
        } else {
          EXPECT_EQ(run.exitCode, 0) << run.err;
          EXPECT_EQ(run.out, m_query);
          EXPECT_EQ(run.err, "");
        }
      }
    }
  }
  EXPECT_EQ(Jpegs(Photos()).size(), releases);
  EXPECT_EQ(CameraReleases(), releases);
}

// A client killed while it waits for its photo gives the channel up with its life; the next
// client is served at once. The shot it asked for still ends with its photo, which no later
// client takes for its own.
TEST_F(RemoteControlTurnsTest, AClientKilledMidCommandLeavesTheChannelFree) {
  CloseGate();
  TestDesktop::StartedClient victim = m_desktop.StartClient({}, "victim");
  TavorinIPC probe;
  // The victim holds the channel while the camera holds its picture back.
  ASSERT_TRUE(WaitUntil([&] {
    if (!probe.lockChannel(0)) return true;
    probe.unlockChannel();
    return false;
  }));
  ASSERT_TRUE(WaitUntil([&] { return CameraReleases() == 1; }));
  kill(victim.pid, SIGKILL);
  EXPECT_EQ(m_desktop.FinishClient(victim).exitCode, -1);

  ClientRun query = m_desktop.Client({"-q", "-n"});
  EXPECT_EQ(query.exitCode, 0) << query.err;
  EXPECT_EQ(query.out, m_query);
  OpenGate();
  ASSERT_TRUE(WaitUntil([&] { return Jpegs(Photos()).size() == 1; }));
  const std::vector<std::string> first = Jpegs(Photos());
  std::set<std::string> photos(first.begin(), first.end());
  ClientRun release = m_desktop.Client({});
  ExpectSavedPhoto(release, photos);
  EXPECT_EQ(CameraReleases(), 2u);
}

// A client that cannot have its turn within its time limit says the program is busy and goes
// no further; once the channel is free, the next client is served.
TEST_F(RemoteControlTurnsTest, AClientThatGetsNoTurnSaysBusy) {
  TavorinIPC holder;
  ASSERT_TRUE(holder.lockChannel(0));
  ClientRun waited = m_desktop.Client({"-c", "not written", "-q", "-n"});
  EXPECT_EQ(waited.exitCode, 1);
  EXPECT_EQ(waited.err, "Error setting comment, error: 3\n");
  EXPECT_EQ(waited.out, "");
  holder.unlockChannel();
  ClientRun after = m_desktop.Client({"-q", "-n"});
  EXPECT_EQ(after.exitCode, 0) << after.err;
  EXPECT_EQ(after.out, m_query);
}

// Whatever another process of the user does to the block's file, no client removes it and the
// program answers the next command: a release saves its photo.
TEST_F(RemoteControlTurnsTest, ADamagedBlockIsMendedAndTheNextReleaseAnswered) {
  std::mt19937 random(54);
  auto randomBytes = [&](size_t count) {
    std::string bytes(count, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
  };
  auto overwrite = [&](off_t at, size_t count) {
    int fd = open(Block().c_str(), O_WRONLY);
    std::string bytes = randomBytes(count);
    bool written = fd >= 0 && pwrite(fd, bytes.data(), bytes.size(), at) == static_cast<ssize_t>(bytes.size());
    if (fd >= 0) close(fd);
    return written;
  };
  struct Row {
    const char* damage;
    std::function<bool()> make;
  } rows[] = {
      {"random bytes over the whole file", [&] { return overwrite(0, 4096 + 1024); }},
      {"random bytes over the header", [&] { return overwrite(0, 4096); }},
      {"random bytes over the fields", [&] { return overwrite(4096, 788); }},
      {"the file cut short", [&] { return truncate(Block().c_str(), 100) == 0; }},
      {"the file removed", [&] { return std::filesystem::remove(Block()); }},
      {"the file replaced", [&] {
         std::ofstream(Block() + ".new", std::ios::binary) << randomBytes(4096 + 1024);
         return rename((Block() + ".new").c_str(), Block().c_str()) == 0;
       }},
  };
  std::set<std::string> photos;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.damage);
    ASSERT_TRUE(row.make());
    ExpectSavedPhoto(m_desktop.Client({}), photos);
    EXPECT_TRUE(std::filesystem::exists(Block()));
    ClientRun query = m_desktop.Client({"-q", "-n"});
    EXPECT_EQ(query.out, m_query) << query.err;
  }
  EXPECT_EQ(Jpegs(Photos()).size(), std::size(rows));
}

// A client that knows only the block and the message: it takes no turn, is woken by nobody and
// looks at the status word every 50 ms.
class PollingClient {
 public:
  /// False when the program cannot be found.
  bool Open() {
    TavorinIPC finder;  // the search for the server's window is the channel's own
    m_block = m_mapping.GetMappedView();
    return finder.findServer(5000) == kIpcIdle && m_block;
  }
  /// The status the command ends at: the first non-zero one, or for a release (3 first) the one
  /// after it; 0 when none came within a minute.
  int Command(int command, int parameter) {
    m_block->command = command;
    m_block->parameter = parameter;
    m_block->status = 0;
    FlushViewOfFile(m_block, kTavorinIpcUsedSize);
    HWND server = reinterpret_cast<HWND>(static_cast<UINT_PTR>(m_block->serverWindow));
    if (!PostMessageA(server, RegisterWindowMessageA(kTavorinIpcMessageName), 0, 0)) return 0;
    int status = Poll([](int s) { return s != 0; });
    if (command == kIpcRelease && status == kIpcReleaseStarted) status = Poll([](int s) { return s != kIpcReleaseStarted; });
    return status;
  }
  std::string Text() const { return std::string(m_block->text, strnlen(m_block->text, sizeof m_block->text)); }

 private:
  template <typename Done>
  int Poll(Done done) {
    for (int i = 0; i < 1200; ++i) {
      int status = __atomic_load_n(&m_block->status, __ATOMIC_ACQUIRE);
      if (done(status)) return status;
      Sleep(50);
    }
    return 0;
  }
  MappedFile m_mapping;
  TavorinIpcBlock* m_block = nullptr;
};

// The woken client and the polling one take turns at the same program: each gets the answers of
// its own commands, and the polling one sees the release end with its photo as the woken one does.
TEST_F(RemoteControlTurnsTest, AWokenClientAndAPollingClientSideBySide) {
  const std::string model = m_query.substr(m_query.find("Camera model: ") + 14, std::string::npos);
  PollingClient polling;
  ASSERT_TRUE(polling.Open());
  TavorinIPC woken;
  ASSERT_EQ(woken.findServer(5000), kIpcIdle);
  std::set<std::string> photos;
  for (int turn = 0; turn < 3; ++turn) {
    SCOPED_TRACE(turn);
    EXPECT_EQ(polling.Command(kIpcStatus, 0), kIpcIdle);
    EXPECT_EQ(polling.Text() + "\n", model);
    ASSERT_TRUE(woken.lockChannel(5000));
    EXPECT_EQ(woken.sendCommand(kIpcStatus, 0, 5000), kIpcIdle);
    char text[768];
    woken.getReplyText(text, sizeof text);
    EXPECT_EQ(std::string(text) + "\n", model);
    woken.unlockChannel();

    ASSERT_EQ(polling.Command(kIpcRelease, 0), kIpcSaved);
    EXPECT_TRUE(photos.insert(polling.Text()).second);
    EXPECT_TRUE(std::filesystem::exists(polling.Text())) << polling.Text();
    ASSERT_TRUE(woken.lockChannel(5000));
    ASSERT_EQ(woken.sendCommand(kIpcRelease, 0, 5000), kIpcReleaseStarted);
    ASSERT_EQ(woken.waitStatusChange(kIpcReleaseStarted, 60000), kIpcSaved);
    woken.getReplyText(text, sizeof text);
    woken.unlockChannel();
    EXPECT_TRUE(photos.insert(text).second);
    EXPECT_TRUE(std::filesystem::exists(text)) << text;
  }
  EXPECT_EQ(Jpegs(Photos()).size(), 6u);
}

}  // namespace
