// The libgphoto2 back end of the PRSDK calls against the PTP/IP test camera: the real
// libgphoto2 and its PTP driver on loopback, no stand-in of our own calls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/canon/backend.h"
#include "platform/canon/gphoto/registry.h"
#include "platform/canon/prsdk.h"
#include "tests/camera/PtpipTestCamera.h"

// libgphoto2 and its drivers keep some allocations for good (driver tables, the PTP driver's
// copies of camera data); their stacks pass through drivers built without frame pointers.
extern "C" const char* __lsan_default_suppressions() { return "leak:libgphoto2.so\nleak:libgphoto2_port.so\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

using namespace std::chrono_literals;

// What the camera's callbacks delivered.
struct Events {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<prEventRecord> records;
  std::vector<BYTE> download;
  std::vector<prUInt32> blocks;
  std::atomic<int> frames{0};
  std::vector<BYTE> firstFrame;
  prHCamera camera = 0;
  bool stopInsideCallback = false;
  std::atomic<int> stopResult{-1};

  bool WaitFor(WORD code, prEventRecord* found = nullptr, std::chrono::seconds limit = 20s) {
    return WaitForEvent([&](const prEventRecord& r) { return r.Code == code; }, found, limit);
  }
  template <typename Match>
  bool WaitForEvent(Match match, prEventRecord* found = nullptr, std::chrono::seconds limit = 20s) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, limit, [&] {
      for (const prEventRecord& r : records)
        if (match(r)) {
          if (found) *found = r;
          return true;
        }
      return false;
    });
  }
  /// Waits for the camera's word that a property changed.
  bool WaitForProperty(WORD property) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, 20s, [&] {
      for (const prEventRecord& r : records)
        if (r.Code == prPTP_EVENT_DEVICE_PROP_CHANGED && r.Parameter[0] == property) return true;
      return false;
    });
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex);
    records.clear();
  }
};

prResponse OnEvent(prHCamera, prContext context, prVoid* data) {
  auto* e = reinterpret_cast<Events*>(context);
  std::lock_guard<std::mutex> lock(e->mutex);
  e->records.push_back(*static_cast<prEventRecord*>(data));
  e->changed.notify_all();
  return prOK;
}

prResponse OnData(prHCamera, prContext context, prProgress* progress) {
  auto* e = reinterpret_cast<Events*>(context);
  if (progress->Message == prMSG_DATA) {
    if (progress->Offset != e->download.size()) return 1;
    e->download.insert(e->download.end(), progress->Data, progress->Data + progress->Length);
    e->blocks.push_back(progress->Length);
  }
  return prOK;
}

prResponse OnFrame(prHCamera camera, prContext context, prUInt32 size, prVoid* data) {
  auto* e = reinterpret_cast<Events*>(context);
  if (e->frames.fetch_add(1) == 0) {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    e->firstFrame.assign(bytes, bytes + size);
  }
  if (e->stopInsideCallback && e->frames >= 3 && e->stopResult < 0) e->stopResult = int(PR_RC_TermViewFinder(camera));
  return TRUE;
}

// libgphoto2 keeps its settings in HOME: the tests' own, never the user's.
void UseTestHome() {
  static const std::string home = [] {
    char pattern[] = "/tmp/tavorin-gphoto-home-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  setenv("HOME", home.c_str(), 1);
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return bool(out);
}

bool WaitUntil(const std::function<bool()>& done) {
  for (auto limit = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < limit;
       std::this_thread::sleep_for(50ms))
    if (done()) return true;
  return done();
}

// How many more requests of a kind ("9013", "1014/d01c") the camera received between two counts.
long Delta(const std::map<std::string, long>& before, const std::map<std::string, long>& after,
           const std::string& kind) {
  auto at = [&](const std::map<std::string, long>& counts) {
    auto it = counts.find(kind);
    return it == counts.end() ? 0L : it->second;
  };
  return at(after) - at(before);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class GphotoBackendTest : public ::testing::Test {
 protected:
  explicit GphotoBackendTest(std::vector<std::string> cameraOptions = {}) : m_camera(std::move(cameraOptions)) {}

  void SetUp() override {
    unsetenv("TAVORIN_CAMERA_SIM");  // the real back end
    UseTestHome();
    ASSERT_TRUE(m_camera.Running());
    setenv("TAVORIN_CAMERA_PORT", m_camera.PortName().c_str(), 1);
    PR_StartSDK();
  }
  void TearDown() override {
    if (m_handle) {
      PR_ClearEventCallBack(m_handle);
      PR_TerminateReleaseControl(m_handle);
      PR_DisconnectCamera(m_handle);
      PR_DestroyCameraObject(m_handle);
    }
  }

  std::vector<BYTE> DeviceList() {
    prUInt32 size = 0;
    EXPECT_EQ(PR_GetDeviceList(&size, nullptr), prINSUFFICIENT_BUFFER);
    std::vector<BYTE> buffer(size);
    EXPECT_EQ(PR_GetDeviceList(&size, reinterpret_cast<prDeviceList*>(buffer.data())), prOK);
    return buffer;
  }

  void Connect() {
    std::vector<BYTE> buffer = DeviceList();
    auto* list = reinterpret_cast<prDeviceList*>(buffer.data());
    ASSERT_EQ(list->NumList, 1u);
    ASSERT_EQ(PR_CreateCameraObject(&list->DeviceInfo[0], &m_handle), prOK);
    m_events.camera = m_handle;
    ASSERT_EQ(PR_SetEventCallBack(m_handle, reinterpret_cast<prContext>(&m_events), OnEvent), prOK);
    ASSERT_EQ(PR_ConnectCamera(m_handle), prOK);
    ASSERT_EQ(PR_InitiateReleaseControl(m_handle), prOK);
  }

  std::vector<BYTE> Desc(WORD code, prResponse expected = prOK) {
    std::vector<BYTE> desc(2000);
    prUInt32 size = static_cast<prUInt32>(desc.size());
    EXPECT_EQ(PR_GetDevicePropDesc(m_handle, code, &size, desc.data()), expected) << std::hex << code;
    desc.resize(expected == prOK ? size : 0);
    return desc;
  }

  DWORD Value(WORD code, prUInt32 width) {
    BYTE value[4] = {};
    prUInt32 size = sizeof value;
    EXPECT_EQ(PR_GetDevicePropValue(m_handle, code, &size, value), prOK);
    EXPECT_EQ(size, width);
    return DWORD(value[0]) | DWORD(value[1]) << 8 | DWORD(value[2]) << 16 | DWORD(value[3]) << 24;
  }

  prResponse Set(WORD code, prUInt32 width, DWORD v) {
    BYTE value[4] = {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
    return PR_SetDevicePropValue(m_handle, code, width, value);
  }

  PtpipTestCamera m_camera;
  prHCamera m_handle = 0;
  Events m_events;
};

TEST_F(GphotoBackendTest, ListsTheNamedPortUnderTheCamerasModelAndConnects) {
  std::vector<BYTE> buffer = DeviceList();
  auto* list = reinterpret_cast<prDeviceList*>(buffer.data());
  ASSERT_EQ(list->NumList, 1u);
  std::u16string model(list->DeviceInfo[0].ModelName), port(list->DeviceInfo[0].DeviceInternalName);
  EXPECT_EQ(model, u"Canon PowerShot Test Camera");
  std::string expectedPort = m_camera.PortName() + ":" + std::to_string(m_camera.Port());
  EXPECT_EQ(port, std::u16string(expectedPort.begin(), expectedPort.end()));

  // Listing again does not open the camera again, and the connection takes the opened camera.
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(Count(m_camera.Log(), "session open"), 1u) << m_camera.Log();
  prUInt32 size = 0;
  ASSERT_EQ(PR_GetDeviceInfo(m_handle, &size, nullptr), prINSUFFICIENT_BUFFER);
  std::vector<BYTE> info(size);
  ASSERT_EQ(PR_GetDeviceInfo(m_handle, &size, info.data()), prOK);
  std::string text(info.begin(), info.end());
  // The model in UCS-2, the viewfinder operations, the ISO property.
  std::string ucs2;
  for (char c : std::string("Canon PowerShot Test Camera")) ucs2 += c, ucs2 += '\0';
  EXPECT_NE(text.find(ucs2), std::string::npos);
  EXPECT_NE(text.find(std::string("\x0B\x90", 2)), std::string::npos);
  EXPECT_NE(text.find(std::string("\x1C\xD0", 2)), std::string::npos);
}

TEST_F(GphotoBackendTest, PropertiesAreTheCamerasOwnBothWays) {
  ASSERT_TRUE(m_camera.Mode(4));  // M: the aperture is the user's
  ASSERT_NO_FATAL_FAILURE(Connect());
  struct Row {
    WORD code;
    WORD type;
    std::vector<DWORD> values;
    DWORD current, set, refused;
  } rows[] = {
      {0xD01C, prDATA_TYPE_UINT16, {0x00, 0x48, 0x50, 0x58, 0x60, 0x68}, 0x48, 0x58, 0x4B},
      {0xD013, prDATA_TYPE_UINT8, {0, 1, 2, 3, 4, 7, 5, 6}, 0, 4, 9},
      {0xD01D, prDATA_TYPE_UINT16, {0x20, 0x23, 0x25, 0x28, 0x2B, 0x2D, 0x30, 0x33, 0x35, 0x38}, 0x28, 0x35, 0x29},
      {0xD00A, prDATA_TYPE_UINT8, {0, 1, 2, 5, 6}, 1, 2, 7},  // listed in remote mode only
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    std::vector<BYTE> desc = Desc(row.code);
    DWORD width = row.type == prDATA_TYPE_UINT8 ? 1 : 2;
    ASSERT_GE(desc.size(), 6 + 2 * width + 3);
    EXPECT_EQ(desc[0] | desc[1] << 8, row.code);
    EXPECT_EQ(desc[2] | desc[3] << 8, row.type);
    size_t pos = 5 + 2 * width;
    ASSERT_EQ(desc[pos], prFORM_ENUM);
    size_t count = desc[pos + 1] | desc[pos + 2] << 8;
    ASSERT_EQ(count, row.values.size());
    for (size_t i = 0; i < count; ++i) {
      DWORD v = desc[pos + 3 + i * width] | (width == 2 ? desc[pos + 4 + i * width] << 8 : 0);
      EXPECT_EQ(v, row.values[i]);
    }
    EXPECT_EQ(Value(row.code, width), row.current);
    EXPECT_EQ(Set(row.code, width, row.set), prOK);
    char seen[64];
    std::snprintf(seen, sizeof seen, "set 0x%04x 0x%x", row.code, row.set);
    EXPECT_TRUE(m_camera.Logged(seen));
    EXPECT_EQ(Value(row.code, width), row.set);
    EXPECT_EQ(Set(row.code, width, row.refused), prINVALID_PROPERTY_VALUE);
    EXPECT_EQ(Set(row.code, width + 1, row.set), prINVALID_PARAMETER);
  }
  Desc(0xD0F0, prPROPERTY_NOT_FOUND);
}

// A PowerShot takes Tv only in Tv and M: the mode the camera is in now decides, not the one it
// was in when the program connected or when the program last read Tv, and a refused value
// never reaches the camera.
TEST_F(GphotoBackendTest, TvIsTakenOnlyInTheModesThatMakeItWritable) {
  ASSERT_NO_FATAL_FAILURE(Connect());  // in P
  std::vector<BYTE> desc = Desc(0xD01E);
  ASSERT_GT(desc.size(), 4u);
  EXPECT_EQ(desc[4], 0) << "read-only in P";
  EXPECT_EQ(Set(0xD01E, 2, 120), prINVALID_PROPERTY_VALUE);
  EXPECT_EQ(m_camera.Log().find("set 0xd01e"), std::string::npos) << m_camera.Log();
  ASSERT_EQ(Set(0xD00C, 1, 4), prOK);
  // The camera answers the mode's set at once and takes the mode a moment later.
  const auto start = std::chrono::steady_clock::now();
  do {
    desc = Desc(0xD01E);
    ASSERT_GT(desc.size(), 4u);
  } while (desc[4] != 1 && std::chrono::steady_clock::now() - start < std::chrono::seconds(3));
  EXPECT_EQ(desc[4], 1) << "writable in M once the camera took it";
  EXPECT_EQ(Set(0xD01E, 2, 120), prOK);
  EXPECT_TRUE(m_camera.Logged("set 0xd01e 0x78")) << m_camera.Log();
  // Turned back on the camera's dial: read-only again, told by the camera's event.
  m_events.Clear();
  ASSERT_TRUE(m_camera.Mode(1));
  ASSERT_TRUE(m_events.WaitForProperty(0xD00C));
  desc = Desc(0xD01E);
  ASSERT_GT(desc.size(), 4u);
  EXPECT_EQ(desc[4], 0);
}

TEST_F(GphotoBackendTest, TheReleaseDataKindIsKeptByTheBackEndNotSentToTheCamera) {
  // The kind decides where the photo goes; other makers use the code otherwise.
  ASSERT_NO_FATAL_FAILURE(Connect());
  for (DWORD kind : {3u, 13u, 2u}) {
    EXPECT_EQ(Set(0xD029, 2, kind), prOK);
    EXPECT_EQ(Value(0xD029, 2), kind);
  }
  EXPECT_EQ(Set(0xD029, 1, 2), prINVALID_PARAMETER);
  EXPECT_EQ(m_camera.Log().find("set 0xd029 0x2\n"), std::string::npos) << m_camera.Log();
  ASSERT_EQ(Set(0xD029, 2, 2), prOK);
  ASSERT_EQ(PR_RC_Release(m_handle), prOK);
  EXPECT_TRUE(m_camera.Logged("fetched 0x1001")) << m_camera.Log();
  // The camera has no card: a photo that is to stay on it fails before the shutter opens.
  for (DWORD kind : {8u, 14u}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(Set(0xD029, 2, kind), prOK);
    EXPECT_EQ(PR_RC_Release(m_handle) & 0xFFFF, 135u);
  }
  EXPECT_FALSE(m_camera.Logged("capture 0x1002 IMG_0002.JPG")) << m_camera.Log();
}

// With a card, the kind decides: on the card and the computer, on the card only, or the
// computer only (nothing left on the card). libgphoto2's own settings file says otherwise.
class GphotoCardTest : public GphotoBackendTest {
 protected:
  GphotoCardTest() : GphotoBackendTest({"--card"}) {}
};

TEST_F(GphotoCardTest, TheReleaseDataKindDecidesWhereThePhotoGoes) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // PC only, camera and PC, camera only (the camera layer shows that photo), and PC only again.
  struct Row {
    DWORD kind;
    size_t onCard;  // photos on the card afterwards
  } rows[] = {{2, 0}, {14, 1}, {13, 2}, {2, 2}};
  DWORD delivered = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    ASSERT_EQ(Set(0xD029, 2, row.kind), prOK);
    ASSERT_EQ(PR_RC_Release(m_handle), prOK);
    prEventRecord record{};
    ASSERT_TRUE(m_events.WaitFor(prPTP_EVENT_FULL_VIEW_RELEASED, &record));
    EXPECT_NE(record.Parameter[0], delivered);
    delivered = record.Parameter[0];
    {
      std::lock_guard<std::mutex> lock(m_events.mutex);
      m_events.records.clear();
    }
    EXPECT_EQ(m_camera.CardFiles().size(), row.onCard) << m_camera.Log();
  }
}

// libgphoto2's settings file is the user's: the user keeps photos on the card and trusts
// descriptions for 5 s, the program has this photo taken into the camera's memory and reads every
// description afresh. The file holds the user's values, byte for byte and with its own mode,
// while the program holds the camera and after; the program's copy of it is gone at the end.
TEST_F(GphotoCardTest, LibgphotoSettingsFileStaysTheUsers) {
  std::string home = std::getenv("HOME");
  std::string file = home + "/.gphoto/settings";
  std::string kept = std::string(std::getenv("XDG_CONFIG_HOME")) + "/tavorin/libgphoto2-settings.kept";
  const std::string users = "ptp2_ip=guid=01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:0f:10\nptp2=capturetarget=card\n"
                            "ptp2=cachetime=5\n";
  std::filesystem::create_directories(home + "/.gphoto");
  ASSERT_TRUE(WriteText(file, users));
  chmod(file.c_str(), 0640);
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(Set(0xD029, 2, 2), prOK);  // the photo to the computer only
  ASSERT_EQ(PR_RC_Release(m_handle), prOK);
  ASSERT_TRUE(m_events.WaitFor(prPTP_EVENT_FULL_VIEW_RELEASED));
  EXPECT_TRUE(m_camera.CardFiles().empty()) << "the program's target, not the user's: " << m_camera.Log();
  EXPECT_EQ(PtpipTestCamera::ReadFile(file), users);
  EXPECT_TRUE(std::filesystem::exists(kept));
  ASSERT_EQ(Set(0xD029, 2, 14), prOK);  // and now on the card
  ASSERT_EQ(PR_RC_Release(m_handle), prOK);
  EXPECT_EQ(PtpipTestCamera::ReadFile(file), users);
  PR_ClearEventCallBack(m_handle);
  PR_DisconnectCamera(m_handle);
  PR_DestroyCameraObject(m_handle);
  m_handle = 0;
  EXPECT_TRUE(WaitUntil([&] { return !std::filesystem::exists(kept); }));
  EXPECT_EQ(PtpipTestCamera::ReadFile(file), users);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Without a file of the user's, the one libgphoto2 writes (it keeps the network camera's
// identity there) is private: it holds what pairs the computer with the camera.
TEST_F(GphotoBackendTest, ALibgphotoSettingsFileTheProgramMakesIsPrivate) {
  std::string file = std::string(std::getenv("HOME")) + "/.gphoto/settings";
  std::filesystem::remove_all(std::string(std::getenv("HOME")) + "/.gphoto");
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(PR_RC_Release(m_handle), prOK);
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string text = PtpipTestCamera::ReadFile(file);
  EXPECT_NE(text.find("ptp2_ip=guid="), std::string::npos) << text;
  EXPECT_EQ(text.find("ptp2="), std::string::npos) << text;  // nothing of the program's
}

// A camera whose card refuses GetStorageInfo (a real case) keeps every setting.
TEST_F(GphotoCardTest, ARefusedStorageInfoHidesNoSetting) {
  ASSERT_EQ(m_camera.Control("fault refuse 1005"), "ok");
  ASSERT_NO_FATAL_FAILURE(Connect());
  for (WORD code : {0xD01C, 0xD013, 0xD00C, 0xD00A, 0xD008, 0xD006}) {
    SCOPED_TRACE(code);
    EXPECT_GT(Desc(code).size(), 6u);
  }
  EXPECT_EQ(Set(0xD01C, 2, 0x58), prOK);
  EXPECT_TRUE(m_camera.Logged("set 0xd01c 0x58")) << m_camera.Log();
}

// What the camera changes on its own reaches the program as the SDK's events.
TEST_F(GphotoBackendTest, TheCamerasOwnChangesArriveAsEvents) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  prEventRecord record{};
  ASSERT_TRUE(m_camera.Dial(0xD01C, 0x58));
  ASSERT_TRUE(m_events.WaitFor(prPTP_EVENT_DEVICE_PROP_CHANGED, &record));
  EXPECT_EQ(record.Parameter[0], 0xD01Cu);
  EXPECT_EQ(Value(0xD01C, 2), 0x58u);
  ASSERT_TRUE(m_camera.Mode(2));
  ASSERT_TRUE(m_events.WaitFor(prPTP_EVENT_DEVICE_PROP_CHANGED, &record));
  ASSERT_EQ(m_camera.Control("event c00c"), "ok");
  ASSERT_TRUE(m_events.WaitFor(prPTP_EVENT_CHANGE_BATTERY_STATUS));
  ASSERT_EQ(m_camera.Control("event c00e"), "ok");
  ASSERT_TRUE(m_events.WaitFor(prPTP_EVENT_CHANGED_BY_CAM_UI));
  ASSERT_TRUE(m_camera.Rotate(90));
  ASSERT_TRUE(m_events.WaitFor(prPTP_EVENT_ROTATION_ANGLE_CHANGED, &record));
  EXPECT_EQ(record.Parameter[0], 1u);
  ASSERT_TRUE(m_camera.OpenCardDoor());
  ASSERT_TRUE(m_events.WaitFor(prPTP_EVENT_SHUTDOWN_CF_GATE_OPENED));
}

// The camera's bus stays quiet. While nothing is under way the camera is asked for its events at
// most five times a second; a setting changed on the camera costs reads of that setting only, a
// mode change reads of the settings the mode decides only, however often the program reads
// every setting (as its form does when the camera says something changed).
TEST_F(GphotoBackendTest, TheCameraIsAskedOnlyWhatChanged) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  const WORD settings[] = {0xD00C, 0xD01E, 0xD01D, 0xD01C, 0xD013, 0xD00A, 0xD006, 0xD008, 0xD010, 0xD01F, 0xD036};
  auto readAll = [&] {
    for (WORD code : settings) {
      Desc(code);
      BYTE value[4];
      prUInt32 size = sizeof value;
      EXPECT_EQ(PR_GetDevicePropValue(m_handle, code, &size, value), prOK) << std::hex << code;
    }
  };
  auto reads = [](WORD code) { return "1014/" + PtpipTestCamera::Hex(code); };
  auto values = [](WORD code) { return "1015/" + PtpipTestCamera::Hex(code); };
  readAll();

  auto before = m_camera.Requests();
  auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(2s);
  auto after = m_camera.Requests();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(Delta(before, after, "total"), Delta(before, after, "9013")) << "nothing but event polls";
  EXPECT_LE(Delta(before, after, "9013"), 5 * seconds + 1);

  m_events.Clear();
  before = m_camera.Requests();
  ASSERT_TRUE(m_camera.Dial(0xD01C, 0x58));
  ASSERT_TRUE(m_events.WaitForProperty(0xD01C));
  readAll();
  after = m_camera.Requests();
  EXPECT_EQ(Value(0xD01C, 2), 0x58u);
  for (WORD code : settings) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Delta(before, after, values(code)), 0);
    if (code != 0xD01C) {
      EXPECT_EQ(Delta(before, after, reads(code)), 0);
    }
  }
  // libgphoto2's own look at the property the event names, then the program's.
  EXPECT_LE(Delta(before, after, reads(0xD01C)), 2);

  m_events.Clear();
  before = m_camera.Requests();
  ASSERT_EQ(m_camera.Control("event c00c"), "ok");
  ASSERT_TRUE(m_events.WaitFor(prPTP_EVENT_CHANGE_BATTERY_STATUS));
  readAll();
  after = m_camera.Requests();
  for (WORD code : settings) {
    SCOPED_TRACE(code);
    bool governed = code != 0xD006 && code != 0xD008 && code != 0xD036;  // size, quality, output: not the mode's
    EXPECT_LE(Delta(before, after, reads(code)), governed ? 1 : 0);
  }
}

TEST_F(GphotoBackendTest, ReleaseStreamsTheCamerasPhotoByteForByte) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(PR_RC_Release(m_handle), prOK);
  prEventRecord record{};
  ASSERT_TRUE(m_events.WaitFor(prPTP_EVENT_FULL_VIEW_RELEASED, &record));
  ASSERT_EQ(PR_RC_GetReleasedData(m_handle, record.Parameter[0], record.Code, 4096, reinterpret_cast<prContext>(&m_events),
                                  OnData),
            prOK);
  std::string photo = PtpipTestCamera::ReadFile(PtpipTestCamera::DefaultPhotos() + "/IMG_0001.JPG");
  EXPECT_EQ(std::string(m_events.download.begin(), m_events.download.end()), photo);
  EXPECT_EQ(m_events.blocks.front(), 4096u);
  // Fetched once: the item is gone afterwards.
  EXPECT_NE(PR_RC_GetReleasedData(m_handle, record.Parameter[0], record.Code, 4096, reinterpret_cast<prContext>(&m_events),
                                  OnData),
            prOK);
}

TEST_F(GphotoBackendTest, ViewfinderFramesStopFromInsideTheCallback) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  m_events.stopInsideCallback = true;
  ASSERT_EQ(PR_RC_StartViewFinder(m_handle, reinterpret_cast<prContext>(&m_events), OnFrame), prOK);
  auto limit = std::chrono::steady_clock::now() + 20s;
  while (m_events.stopResult < 0 && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(m_events.stopResult, int(prOK));
  int frames = m_events.frames;
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(m_events.frames, frames);  // no frame after the stop
  std::string first = PtpipTestCamera::ReadFile(PtpipTestCamera::DefaultPhotos() + "/IMG_0001.JPG");
  EXPECT_EQ(std::string(m_events.firstFrame.begin(), m_events.firstFrame.end()), first);
  // It starts again after a stop from inside the callback.
  m_events.stopInsideCallback = false;
  EXPECT_EQ(PR_RC_StartViewFinder(m_handle, reinterpret_cast<prContext>(&m_events), OnFrame), prOK);
  EXPECT_EQ(PR_RC_TermViewFinder(m_handle), prOK);
}

// Live view off switches the camera's viewfinder off: later releases leave it alone.
TEST_F(GphotoBackendTest, ViewfinderOffSwitchesTheCamerasViewfinderOff) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(PR_RC_StartViewFinder(m_handle, reinterpret_cast<prContext>(&m_events), OnFrame), prOK);
  for (auto limit = std::chrono::steady_clock::now() + 20s; m_events.frames < 3 && std::chrono::steady_clock::now() < limit;)
    std::this_thread::sleep_for(20ms);
  ASSERT_GE(m_events.frames.load(), 3);
  ASSERT_EQ(PR_RC_TermViewFinder(m_handle), prOK);
  EXPECT_TRUE(m_camera.Logged("viewfinder off")) << m_camera.Log();
  size_t mark = m_camera.Log().size();
  ASSERT_EQ(PR_RC_Release(m_handle), prOK);
  ASSERT_EQ(PR_RC_Release(m_handle), prOK);
  EXPECT_EQ(m_camera.Log().find("viewfinder", mark), std::string::npos) << m_camera.Log().substr(mark);
}

// A camera that stops answering in the middle of live view never holds the caller (the
// window): ending live view, a setting and closing the camera each come back within a second or
// so; the calls that wait for the camera end by themselves.
TEST_F(GphotoBackendTest, ASilentCameraNeverHoldsTheCaller) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(PR_RC_StartViewFinder(m_handle, reinterpret_cast<prContext>(&m_events), OnFrame), prOK);
  for (auto limit = std::chrono::steady_clock::now() + 20s; m_events.frames < 1 && std::chrono::steady_clock::now() < limit;)
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(m_camera.Control("fault stall 901d"), "ok");
  std::this_thread::sleep_for(300ms);
  auto timed = [](const char* what, auto call) {
    auto start = std::chrono::steady_clock::now();
    call();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms) << what;
  };
  timed("live view off", [&] { PR_RC_TermViewFinder(m_handle); });
  timed("a setting", [&] { EXPECT_NE(Set(0xD01C, 2, 0x58), prOK); });
  timed("closing", [&] {
    PR_ClearEventCallBack(m_handle);
    PR_DisconnectCamera(m_handle);
    PR_DestroyCameraObject(m_handle);
  });
  m_handle = 0;
}

// A set the window stopped waiting for (the camera answers late) may still be taken: once it
// is, the setting is announced as changed, so that the window shows what the camera holds.
TEST_F(GphotoBackendTest, ASetTheWindowGaveUpOnIsAnnouncedOnceTheCameraTookIt) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(m_camera.Control("fault slow 1016 1"), "ok");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Set(0xD01C, 2, 0x58), prDEVICE_BUSY);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_TRUE(m_events.WaitForEvent([](const prEventRecord& r) {
    return r.Code == prPTP_EVENT_DEVICE_PROP_CHANGED && r.Parameter[0] == 0xD01C;
  }));
  EXPECT_EQ(Value(0xD01C, 2), 0x58u);
}

// While a release holds the camera, a window call answers busy after one short wait and the next
// ones at once; a set withdrawn so never reaches the camera, and is announced once the camera
// answers again, so that the window shows the value the camera kept.
TEST_F(GphotoBackendTest, ACameraHeldByAReleaseKeepsTheWindowWaitingOnce) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(m_camera.Control("fault slow 901a 1"), "ok");
  std::thread release([&] { EXPECT_EQ(PR_RC_Release(m_handle), prOK); });
  ASSERT_TRUE(m_camera.WaitFor("capture 0x1001 IMG_0001.JPG"));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Set(0xD01C, 2, 0x58), prDEVICE_BUSY);
  for (int i = 0; i < 10; ++i) {
    BYTE value[4] = {};
    prUInt32 size = sizeof value;
    EXPECT_EQ(PR_GetDevicePropValue(m_handle, 0xD01C, &size, value), prDEVICE_BUSY);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  release.join();
  EXPECT_TRUE(m_events.WaitForEvent([](const prEventRecord& r) {
    return r.Code == prPTP_EVENT_DEVICE_PROP_CHANGED && r.Parameter[0] == 0xD01C;
  }));
  EXPECT_FALSE(m_camera.Logged("set 0xd01c 0x58")) << m_camera.Log();
  EXPECT_EQ(Value(0xD01C, 2), 0x48u);
}

TEST_F(GphotoBackendTest, CameraButtonShotReachesTheShutterPathAndItsRelease) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(m_camera.Control("press"), "ok");
  ASSERT_TRUE(m_events.WaitFor(prPTP_EVENT_CAMERA_RELEASE_ON));
  ASSERT_EQ(PR_RC_Release(m_handle), prOK);
  prEventRecord record{};
  ASSERT_TRUE(m_events.WaitFor(prPTP_EVENT_FULL_VIEW_RELEASED, &record));
  ASSERT_EQ(PR_RC_GetReleasedData(m_handle, record.Parameter[0], record.Code, prMAX_TRANSFER_SIZE,
                                  reinterpret_cast<prContext>(&m_events), OnData),
            prOK);
  std::string photo = PtpipTestCamera::ReadFile(PtpipTestCamera::DefaultPhotos() + "/IMG_0001.JPG");
  EXPECT_EQ(std::string(m_events.download.begin(), m_events.download.end()), photo);
  // The button's photo was delivered: the camera took one photo, not two.
  EXPECT_FALSE(m_camera.Logged("capture 0x1002 IMG_0002.JPG"));
}

// The button pressed on a camera without a card while photos are to stay on the card: the
// release it starts says there is no card, no photo is passed on as kept.
TEST_F(GphotoBackendTest, AButtonShotWithoutACardIsNotKeptAsIfItWere) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(Set(0xD029, 2, 13), prOK);
  EXPECT_EQ(m_camera.Control("press"), "ok");
  ASSERT_TRUE(m_events.WaitFor(prPTP_EVENT_CAMERA_RELEASE_ON));
  EXPECT_EQ(PR_RC_Release(m_handle) & 0xFFFF, 135u);
  std::lock_guard<std::mutex> lock(m_events.mutex);
  for (const prEventRecord& r : m_events.records) EXPECT_NE(r.Code, prPTP_EVENT_FULL_VIEW_RELEASED);
}

TEST_F(GphotoBackendTest, UnplugIsAShutdownAndThePluggedCameraIsFoundAgain) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(m_camera.Control("unplug"), "ok");
  ASSERT_TRUE(m_events.WaitFor(prPTP_EVENT_SHUTDOWN));
  EXPECT_NE(PR_RC_Release(m_handle), prOK);
  PR_ClearEventCallBack(m_handle);
  PR_DisconnectCamera(m_handle);
  PR_DestroyCameraObject(m_handle);
  m_handle = 0;
  // Unplugged: nothing answers on the port.
  EXPECT_EQ(reinterpret_cast<prDeviceList*>(DeviceList().data())->NumList, 0u);
  EXPECT_EQ(m_camera.Control("plug"), "ok");
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(PR_RC_Release(m_handle), prOK);
}

// A camera let go while it did not answer is closed on a thread of its own: the next look for
// cameras waits for that closing instead of opening the camera beside its last session (which
// the camera refuses as busy, and which libgphoto2 pays for with memory it keeps).
TEST_F(GphotoBackendTest, ACameraStillBeingClosedIsOpenedOnlyOnceClosed) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(PR_RC_StartViewFinder(m_handle, reinterpret_cast<prContext>(&m_events), OnFrame), prOK);
  ASSERT_TRUE(WaitUntil([&] { return m_events.frames >= 1; }));
  ASSERT_EQ(m_camera.Control("fault stall 901d"), "ok");
  std::this_thread::sleep_for(300ms);
  PR_RC_TermViewFinder(m_handle);
  PR_ClearEventCallBack(m_handle);
  PR_DisconnectCamera(m_handle);
  PR_DestroyCameraObject(m_handle);
  m_handle = 0;
  ASSERT_EQ(m_camera.Control("clear"), "ok");
  const unsigned inits = tavgp::Reg().cameraInits;
  EXPECT_EQ(reinterpret_cast<prDeviceList*>(DeviceList().data())->NumList, 1u) << m_camera.Log();
  EXPECT_FALSE(m_camera.Logged("refused busy")) << m_camera.Log();
  EXPECT_EQ(tavgp::Reg().cameraInits - inits, 1u);
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(PR_RC_Release(m_handle), prOK);
}

}  // namespace

namespace {

// A camera that answers garbage, truncated or huge data, nothing at all, or hangs up: the
// calls fail (never crash or hang past libgphoto2's time-outs) and, where the connection is
// lost, the program hears of a shut-down and can reconnect.
struct Fault {
  const char* name;
  const char* control;
  bool release;  // the fault hits a release (else the viewfinder)
  bool lost;     // the connection cannot go on
};

class GphotoFaultTest : public GphotoBackendTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(GphotoFaultTest, BadAnswersFailTheCallAndALostCameraShutsDown) {
  const Fault& fault = GetParam();
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(m_camera.Control(fault.control), "ok");
  if (fault.release) {
    EXPECT_NE(PR_RC_Release(m_handle), prOK);
  } else {
    ASSERT_EQ(PR_RC_StartViewFinder(m_handle, reinterpret_cast<prContext>(&m_events), OnFrame), prOK);
  }
  if (fault.lost) {
    EXPECT_TRUE(m_events.WaitFor(prPTP_EVENT_SHUTDOWN, nullptr, 60s));
    EXPECT_NE(PR_RC_Release(m_handle), prOK);
  } else {
    EXPECT_EQ(PR_RC_Release(m_handle), prOK);  // a refusal leaves the camera usable
    EXPECT_FALSE(m_events.WaitFor(prPTP_EVENT_SHUTDOWN, nullptr, 1s));
  }
  if (!fault.release) {
    EXPECT_EQ(PR_RC_TermViewFinder(m_handle), prOK);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, GphotoFaultTest,
                         ::testing::Values(Fault{"RefusedCapture", "fault refuse 901a 1", true, false},
                                           Fault{"GarbageObject", "fault garbage 1009 1", true, false},
                                           Fault{"TruncatedObject", "fault truncate 1009 1", true, true},
                                           Fault{"HugeObject", "fault huge 1009 1", true, true},
                                           Fault{"StalledObject", "fault stall 1009 1", true, true},
                                           Fault{"DroppedCapture", "fault drop 901a 1", true, true},
                                           Fault{"GarbageFrames", "fault garbage 901d", false, true},
                                           Fault{"TruncatedFrame", "fault truncate 901d 1", false, true}),
                         [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

std::string Notices() {
  std::string all, text;
  while (tavcam::TakeCameraNotice(text)) all += text + "\n";
  return all;
}

void UseRealBackEnd(const PtpipTestCamera& camera) {
  unsetenv("TAVORIN_CAMERA_SIM");
  UseTestHome();
  setenv("TAVORIN_CAMERA_PORT", camera.PortName().c_str(), 1);
  PR_StartSDK();
}

prUInt32 Listed() {
  prUInt32 size = 0;
  PR_GetDeviceList(&size, nullptr);
  std::vector<BYTE> buffer(size);
  if (PR_GetDeviceList(&size, reinterpret_cast<prDeviceList*>(buffer.data())) != prOK) return 0;
  return reinterpret_cast<prDeviceList*>(buffer.data())->NumList;
}

}  // namespace

// A camera of another make, or a Canon that speaks the EOS models' protocol, is told once and
// let go at once: other programs reach it, and listing again does not open it again.
class GphotoOtherCameraTest : public ::testing::TestWithParam<const char*> {};

TEST_P(GphotoOtherCameraTest, ACameraTheProgramDoesNotControlIsToldAndLetGo) {
  std::string model = GetParam();
  PtpipTestCamera camera({"--model", model});
  ASSERT_TRUE(camera.Running());
  UseRealBackEnd(camera);
  Notices();
  ::testing::internal::CaptureStderr();
  Listed();
  Listed();
  std::string err = ::testing::internal::GetCapturedStderr();
  std::string told = Notices();
  EXPECT_NE(told.find(model + ": Tavorin remote-controls Canon PowerShot compact cameras"), std::string::npos) << told;
  EXPECT_EQ(Count(told, model), 1u) << told;
  EXPECT_NE(err.find(model + ": Tavorin remote-controls"), std::string::npos) << err;
  EXPECT_EQ(Count(camera.Log(), "session open"), 1u) << camera.Log();
  EXPECT_TRUE(camera.Logged("session closed")) << camera.Log();
}

INSTANTIATE_TEST_SUITE_P(Makes, GphotoOtherCameraTest, ::testing::Values("Nikon Z 6", "Canon EOS 80D"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param[0] == 'N' ? "Nikon" : "Eos");
                         });

namespace {

// The back end's clock, moved by the tests of the held camera.
std::chrono::steady_clock::time_point g_now = std::chrono::steady_clock::now();
std::chrono::steady_clock::time_point TestNow() { return g_now; }

}  // namespace

// A camera another program holds is named with its port and how to free it, once, when it stays
// held: one held a moment (a camera still ending its last session after a replug) is not.
TEST(GphotoHeldCameraTest, ACameraHeldByAnotherProgramIsToldWhenItStaysHeld) {
  PtpipTestCamera camera;
  ASSERT_TRUE(camera.Running());
  UseRealBackEnd(camera);
  tavgp::Reg().clock = TestNow;
  tavgp::Handle other;
  ASSERT_EQ(tavgp::OpenCamera(tavgp::NormalizePort(camera.PortName()), "PTP/IP Camera", other), 0);
  Notices();
  EXPECT_EQ(Listed(), 0u);
  EXPECT_TRUE(tavcam::CameraHeldElsewhere()) << "tried again until free";
  EXPECT_EQ(Notices(), "") << "held a moment";
  g_now += tavgp::kHeldPatience;
  EXPECT_EQ(Listed(), 0u);
  EXPECT_EQ(Listed(), 0u);
  std::string told = Notices();
  tavgp::CloseCamera(other);
  EXPECT_NE(told.find("The camera on " + tavgp::NormalizePort(camera.PortName()) + " is held by another program"),
            std::string::npos)
      << told;
  EXPECT_EQ(Count(told, "held by another"), 1u) << told;
  // Let go by the other program, it is found.
  EXPECT_EQ(Listed(), 1u);
  EXPECT_FALSE(tavcam::CameraHeldElsewhere());
  tavgp::Reg().clock = std::chrono::steady_clock::now;
}

// A camera the desktop holds (libgphoto2 -53) is named with its cause and its remedy, once
// per port while it stays held, so the reconnection's tries do not fill the log.
TEST(GphotoHeldCameraTest, TheHeldByAnotherProcessTextIsShownOncePerPort) {
  tavgp::Reg().clock = TestNow;
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) {
    tavgp::ReportOpenFailure("usb:001,005", -53, "");
    tavgp::ReportOpenFailure("usb:001,005", -53, "");
    tavgp::ReportOpenFailure("usb:001,006", -53, "");
    g_now += tavgp::kHeldPatience;
  }
  std::string text = ::testing::internal::GetCapturedStderr();
  tavgp::Reg().clock = std::chrono::steady_clock::now;
  EXPECT_NE(text.find("The camera on usb:001,005 is held by another process"), std::string::npos) << text;
  EXPECT_NE(text.find("unmount or eject it in the file manager"), std::string::npos) << text;
  EXPECT_EQ(text.find("usb:001,005"), text.rfind("usb:001,005")) << text;
  EXPECT_NE(text.find("usb:001,006"), std::string::npos) << text;
}

namespace {

// A loopback port nothing listens on.
std::string RefusingPort() {
  int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(sock, reinterpret_cast<sockaddr*>(&address), &size);
  close(sock);
  const std::string port = std::to_string(ntohs(address.sin_port));
  return "ptpip:127.0.0.1:" + port + ":" + port;
}

}  // namespace

// A network camera that is off or gone is found out before libgphoto2 is asked to open it (its
// driver keeps what it set up for a camera it failed to open); one that answers is opened.
TEST(GphotoNetworkPortTest, APortNothingAnswersOnIsNotOpenedWithTheCameraLibrary) {
  PtpipTestCamera camera;
  ASSERT_TRUE(camera.Running());
  UseRealBackEnd(camera);
  tavgp::Registry& r = tavgp::Reg();
  const unsigned before = r.cameraInits;
  tavgp::Handle gone;
  EXPECT_LT(tavgp::OpenCamera(RefusingPort(), "PTP/IP Camera", gone), 0);
  EXPECT_EQ(gone.camera, nullptr);
  EXPECT_EQ(r.cameraInits, before);
  tavgp::Handle there;
  ASSERT_EQ(tavgp::OpenCamera(tavgp::NormalizePort(camera.PortName()), "PTP/IP Camera", there), 0);
  EXPECT_EQ(r.cameraInits, before + 1);
  tavgp::CloseCamera(there);
}

// Looking for cameras again and again while nothing changes on the buses (a reconnection
// waiting for its camera) does not look at the buses again; a device plugged in or out does.
TEST(GphotoBusTest, TheBusesAreLookedAtAgainOnlyWhenADeviceComesOrGoes) {
  unsetenv("TAVORIN_CAMERA_SIM");
  unsetenv("TAVORIN_CAMERA_PORT");
  UseTestHome();
  PR_StartSDK();
  char pattern[] = "/tmp/tavorin-usb-XXXXXX";
  const std::string bus = mkdtemp(pattern);
  std::filesystem::create_directories(bus + "/001");
  ASSERT_TRUE(WriteText(bus + "/001/001", ""));
  tavgp::Registry& r = tavgp::Reg();
  const std::vector<std::string> roots = r.busRoots;
  r.busRoots = {bus};
  Listed();
  const unsigned scans = r.busScans;
  for (int i = 0; i < 3; ++i) Listed();
  EXPECT_EQ(r.busScans, scans) << "nothing changed";
  ASSERT_TRUE(WriteText(bus + "/001/002", ""));
  Listed();
  Listed();
  EXPECT_EQ(r.busScans, scans + 1) << "a device came";
  std::filesystem::remove(bus + "/001/002");
  Listed();
  EXPECT_EQ(r.busScans, scans + 2) << "a device went";
  r.busRoots = roots;
  std::filesystem::remove_all(bus);
}
