// The booth window and the processing worker over a small stand-in of the view: what they ask
// of the view goes through BoothView alone, so they run without the program's main view.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "photobooth/BoothView.h"
#include "photobooth/FullscreenDlg.h"
#include "photobooth/PhotoboothProcessingWorker.h"
#include "tests/photobooth/BoothTestSupport.h"

namespace {

// Every BoothView method is given the least behaviour that compiles. Capture, navigation, standby
// and BuildPhotoboothTokens push their name onto calls, so a test can check exactly which of these
// the code under test used. ViewWindow and BoothWindow return null.
class StandInView : public BoothView {
 public:
  CWnd* ViewWindow() override { return nullptr; }
  void OnTakePicture() override { calls.push_back("picture"); }
  void OnTakePreview() override { calls.push_back("preview"); }
  void OnPhotoboothShot() override { calls.push_back("shot"); }
  void OnPreviousImage() override { calls.push_back("previous"); }
  void OnNextImage() override { calls.push_back("next"); }
  // Reports sessionPhotos, so a test decides whether the worker sees photos to process.
  bool HasSessionPhotos() const override { return sessionPhotos; }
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
  // Returns tokensFolder as the image folder; in the worker test, that is the folder where the
  // session record is expected.
  void BuildPhotoboothTokens(const Exif*, CMapStringToString&, CString& imageFolder) override {
    calls.push_back("tokens");
    imageFolder = tokensFolder;
  }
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
  bool sessionPhotos = false;
  CString tokensFolder;
};

// Builds the fullscreen booth dialog over StandInView. Space must call OnTakePicture and nothing
// else, and Return must set m_bCommentRestart on the view object. Activate gives the window focus
// before keys are sent.
TEST(BoothViewStandInTest, TheBoothWindowsKeysReachTheViewThroughItsInterface) {
  StandInView view;
  view.m_strPhotoboothImagesDir = FreshBoothFolder("stand-in").string().c_str();
  view.m_bPhotoboothActive = true;
  CFullscreenDlg booth(&view, 1);
  ASSERT_TRUE(booth.Create(IDD_FULLSCREEN, nullptr));
  Activate(booth.m_hWnd);

  PressKey(booth.m_hWnd, Qt::Key_Space);
  EXPECT_EQ(view.calls, std::vector<std::string>{"picture"}) << "Space releases through the view";

  // Cleared first, so the check below shows that Return set it.
  view.m_bCommentRestart = false;
  PressKey(booth.m_hWnd, Qt::Key_Return);
  EXPECT_TRUE(view.m_bCommentRestart) << "Enter starts the next comment in the view's state";
  booth.DestroyWindow();
}

TEST(BoothViewStandInTest, TheWorkerTakesTheSessionFromTheViewThroughItsInterface) {
  const std::filesystem::path folder = FreshBoothFolder("stand-in-worker");
  const std::string earlier = (folder / "earlier.jpg").string(), own = (folder / "own.jpg").string();
  // The files only have to exist; their text is not image data.
  std::ofstream(earlier) << "not a photo";
  std::ofstream(own) << "not a photo";
  StandInView view;
  view.m_images.emplace_back(CString(earlier.c_str()));
  view.m_images.emplace_back(CString(own.c_str()));
  view.sessionPhotos = true;
  view.tokensFolder = folder.string().c_str();
  view.m_nNumberOfPhotoboothImages = 1;
  view.m_nPhotoboothSaveJpegCopyOfPrints = 3;  // output "None": only the session record
  view.m_keyboardTexts = {"guest"};

  PhotoboothProcessingWorker worker(view, false);
  worker.Run();

  EXPECT_EQ(view.calls, std::vector<std::string>{"tokens"});
  std::ifstream in(folder / "own.xml");
  const std::string record((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(record.find(">own.jpg<"), std::string::npos) << "only the session's photo, read from the view: " << record;
  EXPECT_EQ(record.find("earlier.jpg"), std::string::npos) << record;
  EXPECT_NE(record.find(">guest<"), std::string::npos) << "the guest's text from the view: " << record;
  EXPECT_FALSE(std::filesystem::exists(folder / "earlier.xml"));
}

}  // namespace
