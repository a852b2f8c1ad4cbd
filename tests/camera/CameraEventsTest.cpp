// What the camera's own events tell the view, on both roads (synchronous simulator).
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "camera/Camera.h"
#include "tests/camera/RecordingSink.h"
#include "tests/camera/SimTestSupport.h"

using namespace tavsim;

namespace {

// One message the view should get from an event; a message of 0 means the event must post nothing,
// and wParam is then not looked at.
struct Expected {
  UINT message;  // 0: nothing posted
  WPARAM wParam;
};

// Keeps only what the sink recorded while raise ran, by cutting off the messages it held before;
// this works only because everything an event posts is in the sink by the time raise returns.
std::vector<Message> PostedBy(RecordingSink& sink, const std::function<void()>& raise) {
  size_t before = sink.Messages().size();
  raise();
  std::vector<Message> all = sink.Messages();
  return std::vector<Message>(all.begin() + before, all.end());
}

// A shut-down names its camera (the view may not hold it yet); nothing else carries a value.
void Check(const std::vector<Message>& posted, const Expected& expected, const CCamera& camera) {
  // An empty expectation passes only when the event posted nothing at all.
  if (!expected.message) {
    EXPECT_TRUE(posted.empty());
    return;
  }
  // Exactly one message per event; the ASSERT leaves this Check before posted[0] is read when the
  // count is wrong.
  ASSERT_EQ(1u, posted.size());
  EXPECT_EQ(expected.message, posted[0].message);
  EXPECT_EQ(expected.wParam, posted[0].wParam);
  // For WM_CAMERA_EVENT lParam must be the camera's serial, for any other message zero.
  EXPECT_EQ(expected.message == WM_CAMERA_EVENT ? static_cast<LPARAM>(camera.GetSerial()) : 0, posted[0].lParam);
}

}  // namespace

// Rotation parameters map 1 to 90, 3 to 270 and 2 to 0 degrees; the gate-opened shut-down posts 3
// and the plain one 0.
TEST(CameraEventsTest, PrsdkEventsReachTheView) {
  struct Row {
    WORD code;
    DWORD parameter;
    Expected expected;
  } rows[] = {
      {prPTP_EVENT_CAMERA_RELEASE_ON, 0, {WM_CAMERA_SHUTTER_PRESSED, 0}},
      {prPTP_EVENT_ROTATION_ANGLE_CHANGED, 1, {WM_CAMERA_ROTATION, 90}},
      {prPTP_EVENT_ROTATION_ANGLE_CHANGED, 3, {WM_CAMERA_ROTATION, 270}},
      {prPTP_EVENT_ROTATION_ANGLE_CHANGED, 2, {WM_CAMERA_ROTATION, 0}},
      {prPTP_EVENT_SHUTDOWN_CF_GATE_OPENED, 0, {WM_CAMERA_EVENT, 3}},
      {prPTP_EVENT_SHUTDOWN, 0, {WM_CAMERA_EVENT, 0}},
      {prPTP_EVENT_DEVICE_PROP_CHANGED, 0, {WM_CAMERA_SETTINGS_CHANGED, 0}},
      {prPTP_EVENT_CHANGED_BY_CAM_UI, 0, {WM_CAMERA_SETTINGS_CHANGED, 0}},
  };
  StartSimulator({SimSpec("Canon PowerShot G9", kSimPr)});
  RecordingSink sink;
  CCamera camera(nullptr);
  camera.SetMessageSink(&sink);
  camera.Connect("");
  for (const Row& row : rows) {
    // Both traces go into a failure's message, so a failing row can be told apart from the others.
    SCOPED_TRACE(row.code);
    SCOPED_TRACE(row.parameter);
    Check(PostedBy(sink, [&] { SimRaisePrEvent(0, row.code, row.parameter); }), row.expected, camera);
  }
  // Without the view's window only the shut-down still goes out.
  sink.m_alive = false;
  Check(PostedBy(sink, [] { SimRaisePrEvent(0, prPTP_EVENT_CAMERA_RELEASE_ON); }), {0, 0}, camera);
  Check(PostedBy(sink, [] { SimRaisePrEvent(0, prPTP_EVENT_SHUTDOWN); }), {WM_CAMERA_EVENT, 0}, camera);
}

// Same check on the CD road, where each row raises its event through its own simulator call.
TEST(CameraEventsTest, CdsdkEventsReachTheView) {
  StartSimulator({SimSpec("Canon PowerShot S5 IS", kSimCd)});
  RecordingSink sink;
  CCamera camera(nullptr);
  camera.SetMessageSink(&sink);
  camera.Connect("");
  // The S5 IS is set up on the CD road, so the rows below must not reach the PR code.
  ASSERT_FALSE(camera.IsPrsdk());
  // Read through the hardware-error row's capture: its 0x55 must come back as wParam, while the
  // same event raised without data posts nothing.
  DWORD error = 0x55;
  struct Row {
    const char* name;
    std::function<void()> raise;
    Expected expected;
  } rows[] = {
      {"shut-down class", [] { SimRaiseCdEvent(0, cdEVENT_CLASS_SHUTDOWN | 7); }, {WM_CAMERA_EVENT, 7}},
      {"unknown command", [] { SimRaiseCdEvent(0, cdEVENT_UNKNOWN_COMMAND_BIT | cdEVENT_CLASS_SHUTDOWN | 7); }, {0, 0}},
      {"hardware error reset",
       [&] { SimRaiseCdReleaseEvent(0, cdRELEASE_EVENT_RESET_HW_ERROR, &error); },
       {WM_RELEASE_ERROR, 0x55}},
      {"hardware error without data", [] { SimRaiseCdReleaseEvent(0, cdRELEASE_EVENT_RESET_HW_ERROR); }, {0, 0}},
      {"changed by the camera", [] { SimRaiseCdReleaseEvent(0, cdRELEASE_EVENT_CHANGED_BY_UI); },
       {WM_CAMERA_SETTINGS_CHANGED, 0}},
      {"release start", [] { SimRaiseCdReleaseEvent(0, cdRELEASE_EVENT_RELEASE_START); }, {0, 0}},
      {"shutter button", [] { SimRaiseCdReleaseEvent(0, cdRELEASE_EVENT_CAM_RELEASE_ON); },
       {WM_CAMERA_SHUTTER_PRESSED, 0}},
      {"turned", [] { SimRotate(0, 270); }, {WM_CAMERA_ROTATION, 270}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Check(PostedBy(sink, row.raise), row.expected, camera);
  }
}

// No sink is set, so every message is dropped, yet the release must still run to its end.
TEST(CameraEventsTest, NoSinkPostsNothingAndLeaksNothing) {
  StartSimulator({SimSpec("Canon PowerShot G9", kSimPr)});
  CCamera camera(nullptr);
  camera.Connect("");
  SimRaisePrEvent(0, prPTP_EVENT_SHUTDOWN);
  camera.Release(false);  // its items are downloaded and dropped; ASan sees every buffer freed
  // Waits at most 2000 × 5 ms = 10 s, until no release is pending and the simulator has seen at
  // least one PR_RC_GetReleasedData call.
  for (int i = 0; i < 2000 && (camera.GetPendingReleases() > 0 || !SimCallsOf("PR_RC_GetReleasedData").size()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(0, camera.GetPendingReleases());
}
