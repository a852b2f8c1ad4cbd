// The booth window over a small stand-in of the view: what it asks of the view goes through
// BoothView alone, so the window runs without the program's main view.
#include <gtest/gtest.h>

#include <vector>

#include "photobooth/BoothView.h"
#include "photobooth/FullscreenDlg.h"
#include "tests/photobooth/BoothTestSupport.h"

namespace {

class StandInView : public BoothView {
 public:
  CWnd* ViewWindow() override { return nullptr; }
  void OnTakePicture() override { calls.push_back("picture"); }
  void OnTakePreview() override { calls.push_back("preview"); }
  void OnPhotoboothShot() override { calls.push_back("shot"); }
  void OnPreviousImage() override { calls.push_back("previous"); }
  void OnNextImage() override { calls.push_back("next"); }
  bool HasSessionPhotos() const override { return false; }
  CBitmap* BuildDisplayBitmap(CWnd*, int, int, CHistogram*, CBitmap**, int) override { return nullptr; }
  CString GetCommentText() override { return CString(); }
  void SetStatusText(const char*) override {}
  bool OnPhotoboothKeyCommand(UINT) override { return false; }
  void OnPhotoboothToggleStandby() override { calls.push_back("standby"); }
  void SelectPhotoboothProfile(int) override {}
  void GetPreviewScreenImage(CString&) override {}
  bool StartPhotoboothProcessingIfReady(bool) override { return false; }
  void StartReprint() override {}
  void ShowSharingScreen() override {}
  CFullscreenDlg* BoothWindow() const override { return nullptr; }
  void BuildPhotoboothTokens(const Exif*, CMapStringToString&, CString&) override {}
  bool OnMenuCommand(UINT) override { return false; }
  bool OnSharingCommand(UINT) override { return false; }
  void OnZoomIn() override {}
  void OnZoomOut() override {}
  void OnAfLock() override {}
  bool IsAfLockTicked() const override { return false; }
  void OnSelchangeExpComp() override {}
  void OnSelchangeIso() override {}
  bool EnableViewfinder(bool) override { return false; }
  void SaveSettings() override {}
  BOOL SavePhotoboothSettings(const char*, bool) override { return FALSE; }
  void OnLoadPhotoboothSettings() override {}
  void OnPhotoboothPrinterSetup(CWnd*) override {}

  std::vector<std::string> calls;
};

TEST(BoothViewStandInTest, TheBoothWindowsKeysReachTheViewThroughItsInterface) {
  StandInView view;
  view.m_strPhotoboothImagesDir = FreshBoothFolder("stand-in").string().c_str();
  view.m_bPhotoboothActive = true;
  CFullscreenDlg booth(&view, 1);
  ASSERT_TRUE(booth.Create(IDD_FULLSCREEN, nullptr));
  Activate(booth.m_hWnd);

  PressKey(booth.m_hWnd, Qt::Key_Space);
  EXPECT_EQ(view.calls, std::vector<std::string>{"picture"}) << "Space releases through the view";

  view.m_bCommentRestart = false;
  PressKey(booth.m_hWnd, Qt::Key_Return);
  EXPECT_TRUE(view.m_bCommentRestart) << "Enter starts the next comment in the view's state";
  booth.DestroyWindow();
}

}  // namespace
