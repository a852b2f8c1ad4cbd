#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "AppTestSupport.h"
#include "ipc/TavorinIPC.h"

namespace {

class MyQuilletViewCameraTest : public ViewTestBase {
 protected:
  /// A connected camera whose release keeps its pictures until the gate file exists.
  /// `failure`: the release then fails with it, having taken no photo.
  void ConnectWithClosedGate(DWORD failure = 0) {
    std::filesystem::remove(Gate());
    tavsim::SimScenario scenario;
    scenario.cameras = {SimModel("Canon PowerShot G9")};
    scenario.threaded = false;  // the release's pictures are announced inside the release call
    scenario.releaseGate = Gate();
    scenario.releaseGateFailure = failure;
    tavsim::SimReset(scenario);
    PR_StartSDK();
    m_view->StartCameraConnection();
    ASSERT_NE(nullptr, m_view->m_pCamera);
    m_view->m_bAutoReconnect = TRUE;  // no message box
  }
  std::string Gate() { return TestFolder() + "/release_gate"; }
};

// The camera shuts down while a release is still inside the SDK, its pictures held back: the
// view forgets the camera at once, and the release, when the SDK lets it go, touches nothing of
// the camera that is gone and marks no shot of the view pending.
TEST_F(MyQuilletViewCameraTest, AReleaseUnderWayWhenTheCameraShutsDownLeavesTheGoneCameraAlone) {
  ASSERT_NO_FATAL_FAILURE(ConnectWithClosedGate());
  const std::string gate = Gate();

  m_view->OnTakePicture();
  ASSERT_TRUE(m_view->m_bBusy);
  ASSERT_TRUE(PumpUntil([] { return !tavsim::SimCallsOf("PR_RC_Release").empty(); }));
  m_view->SendMessage(WM_CAMERA_EVENT, 0, 0);
  EXPECT_EQ(nullptr, m_view->m_pCamera);
  EXPECT_FALSE(m_view->m_bBusy);

  std::ofstream(gate).put('\n');
  CCamera::WaitForReleaseThreads();
  // Once the gone camera is closed, the shot it took along is told as failed, once.
  ASSERT_TRUE(PumpUntil([&] { return !GetShownMessageBoxes().empty(); }));
  PumpWaitingMessages();
  EXPECT_FALSE(m_view->m_bReleasePending);
  ASSERT_EQ(GetShownMessageBoxes().size(), 1u);
  EXPECT_NE(GetShownMessageBoxes()[0].text.find("the photo is lost"), std::string::npos);
  EXPECT_NE(GetShownMessageBoxes()[0].text.find("Camera shutdown: connection lost"), std::string::npos);
}

// The camera shuts down while its release is still inside the SDK, and the release then fails
// without a photo: the closed camera's notice waits for that outcome, so the shot is told as the
// failure it was, not as a photo the camera took and lost.
TEST_F(MyQuilletViewCameraTest, AShutterThatFailsAfterItsCameraWentIsToldAsItsOwnFailure) {
  ASSERT_NO_FATAL_FAILURE(ConnectWithClosedGate(prCOMMUNICATION_ERROR));
  m_view->OnTakePicture();
  ASSERT_TRUE(PumpUntil([] { return !tavsim::SimCallsOf("PR_RC_Release").empty(); }));
  m_view->SendMessage(WM_CAMERA_EVENT, 0, 0);
  ASSERT_EQ(nullptr, m_view->m_pCamera);
  // The gone camera closes in the background while its release is held: time for its notice.
  PumpUntil([] { return false; }, 300);
  std::ofstream(Gate()).put('\n');
  CCamera::WaitForReleaseThreads();
  ASSERT_TRUE(PumpUntil([&] { return !GetShownMessageBoxes().empty(); }));
  PumpUntil([] { return false; }, 300);
  ASSERT_EQ(GetShownMessageBoxes().size(), 1u);
  const std::string text = GetShownMessageBoxes()[0].text;
  EXPECT_NE(text.find("Error code=0x0301"), std::string::npos) << text;
  EXPECT_EQ(text.find("the photo is lost"), std::string::npos) << text;
  EXPECT_NE(text.find("Camera shutdown: connection lost"), std::string::npos) << text;
}

// A remote client waiting for its release's photo hears at once that none is coming when the
// camera shuts down meanwhile, instead of waiting out its time.
TEST_F(MyQuilletViewCameraTest, ARemoteReleaseWhoseCameraShutsDownIsAnsweredRefused) {
  ASSERT_NO_FATAL_FAILURE(ConnectWithClosedGate());
  std::atomic<int> answer{-1};
  std::atomic<bool> done{false};
  std::thread client([&] {
    TavorinIPC ipc;
    if (ipc.findServer(10000) == kIpcIdle && ipc.sendCommand(kIpcRelease, 0, 10000) == kIpcReleaseStarted)
      answer = ipc.waitStatusChange(kIpcReleaseStarted, 60000);
    done = true;
  });
  ASSERT_TRUE(PumpUntil([] { return !tavsim::SimCallsOf("PR_RC_Release").empty(); }));
  m_view->SendMessage(WM_CAMERA_EVENT, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return done.load(); }, 30000));
  client.join();
  EXPECT_EQ(kIpcRefused, answer.load());
  std::ofstream(Gate()).put('\n');
  CCamera::WaitForReleaseThreads();
  PumpWaitingMessages();
}

// The next camera goes while it is being opened, before the view holds it, as the box a lost shot
// brought up keeps the window in its own loop: its loss is told once only, and it must not be
// lost. Once the box is answered the connection ends with the camera let go, and the automatic
// reconnection can start again, instead of a window that names a camera that is gone.
TEST_F(MyQuilletViewCameraTest, ACameraThatGoesWhileItIsOpenedIsLetGoWhenItsConnectionEnds) {
  ASSERT_NO_FATAL_FAILURE(ConnectWithClosedGate());
  // The lost camera is closed once its release has let it go: the next opening waits for that.
  m_view->OnTakePicture();
  ASSERT_TRUE(PumpUntil([] { return !tavsim::SimCallsOf("PR_RC_Release").empty(); }));
  m_view->SendMessage(WM_CAMERA_EVENT, 0, 0);
  ASSERT_EQ(nullptr, m_view->m_pCamera);
  const size_t opened = tavsim::SimCallsOf("PR_InitiateReleaseControl").size();

  setenv("TAVORIN_TEST", "0", 1);  // the shot's box waits for its operator
  struct TestRun {
    ~TestRun() { setenv("TAVORIN_TEST", "1", 1); }
  } testRun;
  bool gateOpened = false, cameraWent = false, answered = false;
  std::function<void()> answer = [&] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      QTest::keyClick(box, Qt::Key_Return);
      answered = true;
    }
  };
  QTimer operatorAndCamera;
  QObject::connect(&operatorAndCamera, &QTimer::timeout, [&] {
    if (!qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) || cameraWent) return;
    if (!gateOpened) {
      std::ofstream(Gate()).put('\n');
      gateOpened = true;
      return;
    }
    if (tavsim::SimCallsOf("PR_InitiateReleaseControl").size() <= opened) return;
    // Opened, not yet the view's: it goes now, and the operator answers once the window has heard.
    cameraWent = true;
    tavsim::SimRaisePrEvent(0, prPTP_EVENT_SHUTDOWN);
    m_view->PostMessage(WM_RUN_ON_VIEW, 0, reinterpret_cast<LPARAM>(&answer));
  });
  operatorAndCamera.start(10);
  m_view->PostMessage(WM_RELEASE_ERROR, prCOMMUNICATION_ERROR, 0);
  m_view->StartCameraConnection();
  operatorAndCamera.stop();
  CCamera::WaitForReleaseThreads();
  PumpWaitingMessages();

  ASSERT_TRUE(cameraWent);
  ASSERT_TRUE(answered);
  EXPECT_EQ(nullptr, m_view->m_pCamera);
  CString title;
  m_harness->m_frame->GetWindowText(title);
  EXPECT_EQ(CString("Tavorin - Not connected"), title);
  EXPECT_EQ(CString("Camera shutdown: connection lost"), m_view->m_strStatusText);
  ASSERT_FALSE(GetShownMessageBoxes().empty());
  EXPECT_NE(GetShownMessageBoxes()[0].text.find("Error taking photo."), std::string::npos);
}

}  // namespace
