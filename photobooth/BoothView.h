// What the booth asks of the view that runs it: the booth window, the countdown and screens, the
// processing worker, the confirm and sharing screens and the setup wizard hold the view as a
// BoothView. The view implements it; the booth cannot see the view itself.
//
// The booth reads and sets the view's settings (ViewSettings) and the part of its session state
// kept here (shots left, the session's photos, the keyboard's texts, the last outputs) directly,
// as the view does; what the view does for it are the calls below.
#pragma once

#include <atomic>
#include <vector>

#include "platform/mfc/afxwin.h"
#include "settings/SettingsStore.h"
#include "support/TVNImage.h"

class CBitmap;
class CCamera;
class CFullscreenDlg;
class CHistogram;
class CMapStringToString;
class CProgressDlg2;
class Exif;

class BoothView : public ViewSettings {
 public:
  virtual ~BoothView() = default;

  /// The view's window: owner of the booth's boxes, target of its workers' WM_RUN_ON_VIEW.
  virtual CWnd* ViewWindow() = 0;

  // Shots and the session's photos.
  virtual void OnTakePicture() = 0;
  virtual void OnTakePreview() = 0;
  virtual void OnPhotoboothShot() = 0;
  virtual void OnPreviousImage() = 0;
  virtual void OnNextImage() = 0;
  virtual bool HasSessionPhotos() const = 0;
  /// A new bitmap of the current JPEG fitted into width x height; NULL without a JPEG. The
  /// caller owns the result and the highlight bitmap (when asked for).
  virtual CBitmap* BuildDisplayBitmap(CWnd* target, int width, int height, CHistogram* histogram,
                                      CBitmap** highlight, int greyMode) = 0;
  /// The Comment box's text.
  virtual CString GetCommentText() = 0;
  /// Sets status-bar pane 0 through the main frame.
  virtual void SetStatusText(const char* text) = 0;

  // The booth session.
  virtual bool OnPhotoboothKeyCommand(UINT id) = 0;
  virtual void OnPhotoboothToggleStandby() = 0;
  virtual void SelectPhotoboothProfile(int profile) = 0;
  virtual void GetPreviewScreenImage(CString& path) = 0;
  virtual bool StartPhotoboothProcessingIfReady(bool reprint) = 0;
  virtual void StartReprint() = 0;
  virtual void ShowSharingScreen() = 0;
  virtual CFullscreenDlg* BoothWindow() const = 0;
  virtual void BuildPhotoboothTokens(const Exif* first, CMapStringToString& tokens, CString& imageFolder) = 0;

  // Commands and camera controls of the view the booth window hands on.
  virtual bool OnMenuCommand(UINT id) = 0;
  virtual bool OnSharingCommand(UINT id) = 0;
  virtual void OnZoomIn() = 0;
  virtual void OnZoomOut() = 0;
  virtual void OnAfLock() = 0;
  virtual bool IsAfLockTicked() const = 0;
  virtual void OnSelchangeExpComp() = 0;
  virtual void OnSelchangeIso() = 0;
  virtual bool EnableViewfinder(bool on) = 0;

  // Settings.
  /// Writes every setting, then the camera model's settings; write errors are ignored.
  virtual void SaveSettings() = 0;
  virtual BOOL SavePhotoboothSettings(const char* path, bool includePrinter) = 0;
  virtual void OnLoadPhotoboothSettings() = 0;
  virtual void OnPhotoboothPrinterSetup(CWnd* parent = nullptr) = 0;

  // Session state the booth and the view share.
  CCamera* m_pCamera = nullptr;
  bool m_bBusy = false;
  bool m_bReleasePending = false;
  bool m_bPhotoboothActive = false;
  bool m_bClickerPressed = false;
  int m_nShotsLeft = -1;
  /// The display ticks of a shown preview (20 a second); the processing worker polls them.
  std::atomic<int> m_nPreviewTicks{0};
  std::vector<CTVNImage> m_images;
  int m_nRotation = 0;
  double m_dDigitalZoom = 0;
  bool m_bCommentRestart = false;
  /// The images folder of the settings ("PhotoboothImageDir") under the name the booth uses.
  CString& m_strPhotoboothImagesDir = m_strPhotoboothImageDir;
  int m_nOrientationSetting = 0;

  // The processing run's results and the guest's keyboard texts.
  /// Saves the next page as a test shot and stops there; cleared when a session is armed.
  bool m_bTestShot = false;
  /// The last page JPEG the worker saved (the fast reprint prints it) and the last GIF.
  CString m_strLastPrintPath;
  CString m_strLastGifPath;
  /// The animated GIF's frame-copies and GIF-in-prints switches of the running program.
  BOOL m_bGifFrameCopies = FALSE;
  BOOL m_bGifInPrints = FALSE;
  /// Set once the processing's progress window has ended, so the worker waits for it no longer.
  std::atomic<bool> m_bProcessingProgressEnded{false};
  CProgressDlg2* m_pProgressDlg2 = nullptr;
  CString m_strSessionCode;
  std::vector<CString> m_keyboardTexts;
  std::vector<BYTE> m_keyboardChecks;
  CString m_strLastOutput;

  // The view's form controls the booth window drives.
  CComboBox m_cbExpMode, m_cbIso, m_cbExpComp;
  CButton m_chkAfLock;
  CEdit m_editComment;
};

/// The program's view while it lives (it names itself when made and goes when destroyed); NULL
/// before and after.
BoothView* GetMainBoothView();
void SetMainBoothView(BoothView* view);
