// The live view window as the view drives it: shown by live view, closed back to the view,
// toggled while frames flow, its crop reaching the photos and its values kept across a restart.
#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"
#include "camera/ViewfinderDlg.h"
#include "camera/ViewfinderPixels.h"
#include "platform/mfc/dialogscript.h"

namespace {

class MyQuilletViewMotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearProductKey();
    ClearMessageBoxes();
    ResetSimulator({SimModel("Canon PowerShot G9")}, true);
    // The settle delay is a static shared by every view, so it is zeroed here to let Connect
    // finish without waiting, and TearDown puts it back to 700 so later tests see the usual value.
    CMyQuilletView::s_nConnectSettleMs = 0;
    Open();
  }
  void TearDown() override {
    m_harness.reset();
    CMyQuilletView::s_nConnectSettleMs = 700;
    ClearDialogScripts();
    ClearMessageBoxes();
    ClearProductKey();
  }
  void Open() {
    // Open can run again after m_harness.reset() to build a fresh view. This is how the restart
    // test reloads saved values; a failed ASSERT here returns only from Open, not from the test.
    m_harness = std::make_unique<ViewHarness>();
    ASSERT_NE(nullptr, m_harness->m_view);
    m_view = m_harness->m_view;
    m_view->m_strDirectory = CString(TestFolder() + "/viewfinder-photos");
    ASSERT_NE(nullptr, m_view->m_pViewfinderDlg);
  }
  void Connect() {
    // The progress dialog's script has a condition that never turns true, so the script itself
    // never ends that dialog.
    PushDialogScript(DialogScript(IDD_PROGRESS).RunUntil([] { return false; }));
    m_view->StartCameraConnection();
    ASSERT_NE(nullptr, m_view->m_pCamera);
    // PumpUntil pumps messages until the connection flag drops, so each test starts with the
    // camera fully connected.
    ASSERT_TRUE(PumpUntil([&] { return !m_view->m_bConnecting; }));
  }
  void Command(UINT id) { m_view->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  CViewfinderDlg& Window() { return *m_view->m_pViewfinderDlg; }
  /// Takes a picture and returns the saved photo's pixel width.
  int ShotWidth() {
    // The image count from before the shot tells whether exactly one new photo arrived; -1 is
    // returned if none did or if its JPEG fails to decode.
    size_t before = m_view->m_images.size();
    m_view->OnTakePicture();
    // Both conditions are needed: the count alone could be read while the view is still busy with
    // the shot.
    EXPECT_TRUE(PumpUntil([&] { return !m_view->m_bBusy && m_view->m_images.size() == before + 1; }));
    if (m_view->m_images.size() != before + 1) return -1;
    std::ifstream in(m_view->m_images.back().GetFileName().GetString(), std::ios::binary);
    std::vector<BYTE> jpeg((std::istreambuf_iterator<char>(in)), {});
    std::vector<DWORD> pixels;
    int width = 0, height = 0;
    return DecodeViewfinderJpeg(jpeg.data(), jpeg.size(), pixels, width, height) ? width : -1;
  }

  std::unique_ptr<ViewHarness> m_harness;
  CMyQuilletView* m_view = nullptr;
};

TEST_F(MyQuilletViewMotionTest, LiveViewShowsTheWindowAndClosingItEndsLiveView) {
  Connect();
  EXPECT_FALSE(Window().IsWindowVisible());
  Command(ID_LIVE_VIEWFINDER);
  ASSERT_TRUE(m_view->m_bLiveViewfinder);
  EXPECT_TRUE(Window().IsWindowVisible());
  ASSERT_TRUE(PumpUntil([&] { return Window().GetFramesDrawn() > 2; }));

  // One step past 1x selects scale 2. The client width of 640 then implies a 320-pixel-wide frame
  // at scale 1.
  Command(ID_VIEWFINDER_SCALE_1X + 1);
  EXPECT_EQ(2, Window().GetScale());
  ASSERT_TRUE(PumpUntil([&] {
    RECT client{};
    GetClientRect(Window().m_hWnd, &client);
    return client.right == 640;
  }));

  // The close box ends live view through the view.
  Window().SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(PumpUntil([&] { return !m_view->m_bLiveViewfinder; }));
  EXPECT_FALSE(Window().IsWindowVisible());
  EXPECT_FALSE(m_view->m_bViewfinderRunning);
}

TEST_F(MyQuilletViewMotionTest, LiveViewTurnsOnAndOffAHundredTimesWhileFramesFlow) {
  Connect();
  for (int i = 0; i < 100; ++i) {
    Command(ID_LIVE_VIEWFINDER);
    // Every tenth turn also changes scale. For i = 0, 20, 40… i % 20 is 0 and 2x is chosen; for i
    // = 10, 30… 1x is chosen.
    if (i % 10 == 0) Command(i % 20 ? ID_VIEWFINDER_SCALE_1X : ID_VIEWFINDER_SCALE_1X + 1);
    PumpWaitingMessages();
  }
  // A hundred toggles is an even count, so live view ends where it began: off.
  EXPECT_FALSE(m_view->m_bLiveViewfinder);
  Command(ID_LIVE_VIEWFINDER);
  int drawn = Window().GetFramesDrawn();
  // Needing two new frames, not one, shows frames keep coming after the toggling rather than one
  // stray frame arriving.
  EXPECT_TRUE(PumpUntil([&] { return Window().GetFramesDrawn() > drawn + 1; })) << "frames still come";
}

TEST_F(MyQuilletViewMotionTest, TheCropRectangleReachesTheNextPhoto) {
  Connect();
  int whole = ShotWidth();
  ASSERT_GT(whole, 0);
  // Columns 0 to 159 of a 320-wide frame are half of it, so the cropped photo should be about half
  // as wide. The tolerance of 2 allows for rounding.
  Window().SetCropRect({0, 0, 159, 239});  // the left half of the viewfinder
  Window().CheckDlgButton(IDC_VIEWFINDER_CROP, BST_CHECKED);
  // Checking the box sends no notification, so BN_CLICKED is sent by hand to run the handler a
  // real click would.
  Window().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_VIEWFINDER_CROP, BN_CLICKED), 0);
  ASSERT_TRUE(m_view->IsViewfinderCropOn());
  int cropped = ShotWidth();
  EXPECT_NEAR(whole / 2, cropped, 2);
}

TEST_F(MyQuilletViewMotionTest, ScaleCropAndPositionSurviveARestart) {
  Command(ID_VIEWFINDER_SCALE_1X + 2);
  Window().SetCropRect({20, 30, 200, 180});
  Window().m_bCrop = TRUE;
  Window().m_bStayOnTop = FALSE;
  Window().SetWindowPos(nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_harness.reset();

  Open();
  EXPECT_EQ(3, Window().GetScale());
  EXPECT_TRUE(Window().IsCropOn());
  EXPECT_FALSE(Window().m_bStayOnTop);
  RECT crop = Window().GetCropRect();
  EXPECT_EQ(20, crop.left);
  EXPECT_EQ(30, crop.top);
  EXPECT_EQ(200, crop.right);
  EXPECT_EQ(180, crop.bottom);
  RECT window{};
  GetWindowRect(Window().m_hWnd, &window);
  EXPECT_EQ(200, window.left);
  EXPECT_EQ(150, window.top);
}

}  // namespace
