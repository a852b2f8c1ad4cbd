// The photobooth sequence in the view: arming a session, the full-screen window, and the
// 50 ms pacing of countdowns, releases and previews.
#include <cstdio>

#include "app/MyQuilletView.h"
#include "photobooth/ProgressDlg2.h"
#include "app/Resource.h"
#include "camera/CameraNaming.h"
#include "keyboard/KeyboardDialog.h"
#include "photobooth/BoothCommands.h"
#include "photobooth/FullscreenDlg.h"
#include "photobooth/TransparentOverlayDlg.h"
#include "platform/user/messagebox.h"
#include "platform/win32/files.h"
#include "support/TextTemplate.h"

namespace {

// Milliseconds since the system started, read with GetTickCount64, so the count does not wrap the
// way the 32-bit tick count does.
ULONGLONG SystemTicks() { return GetTickCount64(); }

}  // namespace

// Every shot time and countdown in this file is read through this pointer, so pointing it
// elsewhere changes the clock that the pacing compares against.
ULONGLONG (*CMyQuilletView::s_pfnTicks)() = SystemTicks;

CFullscreenDlg* CMyQuilletView::BoothWindow() const {
  // Returns the full-screen dialog only while its window exists. A dialog that is constructed but
  // not yet created, or already destroyed, gives nullptr, so callers never draw on a window that
  // is not there.
  return m_pFullscreenDlg && m_pFullscreenDlg->m_hWnd ? m_pFullscreenDlg : nullptr;
}

void CMyQuilletView::OnFullScreen() {
  m_bFullScreen = true;
  auto* window = new CFullscreenDlg(this, 0);
  // The pointer is set only for the duration of the modal loop, so that BoothWindow and the pacing
  // can reach the dialog. It is cleared before the delete, so nothing is left holding a freed
  // dialog.
  m_pFullscreenDlg = window;
  window->DoModal();
  m_pFullscreenDlg = nullptr;
  delete window;
  m_bFullScreen = false;
  RefreshDisplay();
}

void CMyQuilletView::OnPhotoboothShot() {
  // A connection under way holds the camera as a shot would (the booth stays open to touches meanwhile).
  if (!m_pCamera || m_bBusy || m_bConnecting || !m_bPhotoboothActive || m_nShotsLeft >= 0 || m_bProcessingUnderWay)
    return;
  CFullscreenDlg* booth = BoothWindow();
  // The warning boxes are owned by the booth window when there is one, so they open above the
  // full-screen window and not behind it.
  HWND owner = booth ? booth->m_hWnd : m_hWnd;
  CString sizeQuality;
  if (m_cbSizeQuality.m_hWnd && m_cbSizeQuality.GetCurSel() >= 0)
    m_cbSizeQuality.GetLBText(m_cbSizeQuality.GetCurSel(), sizeQuality);
  // The selected size/quality text is lowercased so that any entry containing "raw" is refused.
  // With no selection the text stays empty and passes.
  sizeQuality.MakeLower();
  if (sizeQuality.Find("raw") >= 0) {
    ::MessageBoxA(owner,
                  "Shooting in raw mode is not supported for photobooth shooting.\nPlease select a JPEG image "
                  "size/quality.",
                  "Tavorin", MB_ICONWARNING);
    return;
  }
  if (m_nStoreImage == 2) {
    ::MessageBoxA(owner,
                  "Saving images to the camera's memory card only is not supported for photobooth shooting.\nPlease "
                  "select save to PC only or save to PC and camera from the 'Camera' menu.",
                  "Tavorin", MB_ICONWARNING);
    return;
  }
  if (m_nAutoBracket) {
    ::MessageBoxA(m_hWnd, "Auto-bracketing is not supported for photobooth shooting.", "Tavrin", MB_ICONWARNING);
    return;
  }
  // The texts are cleared for each session, so a cancelled keyboard, or no keyboard at all, leaves
  // the previous guest's texts unused.
  m_keyboardTexts.clear();
  if (booth) {
    // While the screen's path contains "welcome" (searched from its second character), a touch
    // does not start a session.
    if (booth->m_strCurrentScreen.Find("welcome", 1) >= 1) return;
    if (m_nPhotoboothKeyboard == 1 && m_nPhotoboothUseMouseToTrigger == 5) {
      m_keyboardChecks.clear();
      PlayScreenSound(m_strPhotoboothImagesDir + "/keyboard.wav");
      LONGLONG timeout = m_nPhotoboothInactivityTimeout;
      // The inactivity timeout is zeroed while the keyboard dialog is modal and is restored
      // afterwards, so the guest's typing time is not treated as idleness.
      m_nPhotoboothInactivityTimeout = 0;
      CWnd* parent = booth->m_pOverlay ? static_cast<CWnd*>(booth->m_pOverlay) : booth;
      CKeyboardDialog keyboard(parent, FALSE, 0);
      keyboard.m_layoutFolder = m_strPhotoboothImagesDir;
      INT_PTR result = keyboard.DoModal();
      m_nPhotoboothInactivityTimeout = timeout;
      if (result == IDOK) {
        for (int i = 0; i < 10; ++i) m_keyboardTexts.push_back(keyboard.Field(i).m_text);
        // Only defined check boxes are pushed, as 1 or 0. The list can therefore be shorter than
        // ten entries, and its indexes need not match the box numbers.
        for (int i = 0; i < 10; ++i)
          if (keyboard.CheckBox(i).IsDefined()) m_keyboardChecks.push_back(keyboard.CheckBox(i).m_value ? 1 : 0);
      }
      // Resets the activity clock, so the time spent in the keyboard does not count toward the
      // idle timeout.
      booth->m_nLastActivity = CFullscreenDlg::s_pfnNow();
    }
  }
  // One code per session: the photos' {uid} and the page's are the same.
  m_strSessionCode = MakeUniqueCode();
  m_strUniqueId = m_strSessionCode;
  // From here m_nShotsLeft is 0 or more, and that value blocks a second start until the session
  // ends.
  m_nShotsLeft = m_nNumberOfPhotoboothImages;
  ULONGLONG now = s_pfnTicks();
  // The first countdown has its own length, so a guest who touched START can step back.
  int first = m_nPhotoboothFirstInterval > 0 ? m_nPhotoboothFirstInterval : 0;
  // The minus one makes the first countdown show exactly the configured seconds. For example, with
  // first = 3 and now = 10000, the shot is due at 12999, and CountdownText gives 2999/1000 + 1 =
  // 3. A negative setting is treated as 0, so the shot is due at once.
  m_nNextShotTime = m_bPhotoboothClickerMode ? now + 1000 : now + first * 1000ULL - 1;
  // No shot number equals -1, so the pacing allows the first release.
  m_nLastShotNumber = -1;
  m_nSessionPhotos = 0;
  m_bHideFailedShot = false;
  m_nPreviewTicks = 0;
  m_strLastOutput.Empty();
  m_bTestShot = false;
  if (booth) booth->ReleaseMovieGraph();
}

void CMyQuilletView::OnPhotoboothShotFullscreen() {
  // Starts a session only while the booth window exists and is in photobooth mode.
  if (BoothWindow() && m_pFullscreenDlg->m_bPhotoboothMode) OnPhotoboothShot();
}

void CMyQuilletView::OnPhotoboothColourStart(int colourMode) {
  if (!m_pCamera || m_bBusy || !m_bPhotoboothActive || m_nShotsLeft >= 0) return;
  // The mode is stored before OnPhotoboothShot's own checks run. A start refused there (raw
  // quality, connecting, processing) therefore still leaves the new colour mode set.
  m_nPhotoboothBW = colourMode;
  OnPhotoboothShot();
}

void CMyQuilletView::GetPreviewScreenImage(CString& path) {
  path = m_strPhotoboothImagesDir + "/preview.jpg";
  if (CFullscreenDlg* booth = BoothWindow()) {
    CString numbered;
    // The number is the count of shots already taken. For example, with 4 images and 1 left, the
    // file is preview3.jpg. If that file is missing, the resolved preview.jpg is used instead.
    numbered.Format("%s/preview%d.jpg", m_strPhotoboothImagesDir.GetString(),
                    m_nNumberOfPhotoboothImages - m_nShotsLeft);
    numbered = booth->ResolveScreenVariant(numbered);
    if (PathFileExistsA(numbered)) path = numbered;
    else path = booth->ResolveScreenVariant(path);
  }
}

CString CMyQuilletView::CountdownText(ULONGLONG now) {
  CString text = m_strPhotoboothMsg;
  CMapStringToString values;
  CString number;
  // The number is the image about to be taken. For example, with 4 images and 3 left, it is 2.
  number.Format("%d", m_nNumberOfPhotoboothImages - m_nShotsLeft + 1);
  values.SetAt("@imageNumber@", number);
  number.Format("%d", m_nNumberOfPhotoboothImages);
  values.SetAt("@numberOfImages@", number);
  LONGLONG left = m_nNextShotTime > now ? static_cast<LONGLONG>(m_nNextShotTime - now) : 0;
  // Whole seconds rounded up, never 0. For example, 1500 ms gives 2, and 0 ms gives 1.
  number.Format("%lld", static_cast<long long>(left / 1000 + 1));
  values.SetAt("@secsToNextPhoto@", number);
  ExpandTextTemplate(values, text);
  return text;
}

void CMyQuilletView::PacePhotobooth() {
  CFullscreenDlg* booth = BoothWindow();
  if (m_nShotsLeft <= 0) {
    // The session is over (0 after the last shot, -1 when idle). The preview ticks still count
    // down here, and when they reach zero while processing runs, the processing screen and the
    // progress dialog appear.
    if (m_nPreviewTicks > 0 && --m_nPreviewTicks == 0 && m_bProcessingUnderWay && booth) {
      booth->SetCountdownText("");
      booth->ShowScreen(m_strPhotoboothImagesDir + "/processing.jpg", 1);
      if (m_hProgressWnd.load()) ::InvalidateRect(m_hProgressWnd.load(), nullptr, TRUE);
      if (m_pProgressDlg2) m_pProgressDlg2->Reveal();
    }
    return;
  }
  if (!m_pCamera) {
    // A camera lost mid-session ends the session by returning it to the idle value.
    m_nShotsLeft = -1;
    return;
  }
  ULONGLONG now = s_pfnTicks();
  // Uses the same minus one as the first countdown, so each countdown shows the full interval in
  // seconds.
  ULONGLONG interval = m_bPhotoboothClickerMode ? 1000 : m_nPhotoboothInterval * 1000ULL - 1;
  if (m_nPreviewTicks > 0) {
    --m_nPreviewTicks;
    // While a preview shows, the next shot is pushed a full interval ahead on every tick, so the
    // countdown starts only once the preview ends.
    m_nNextShotTime = now + interval;
    return;
  }
  if (booth) {
    int movieLeft = booth->GetMovieTimeRemaining();
    if (movieLeft > 0) {
      // A movie still playing postpones the shot until the movie ends.
      m_nNextShotTime = now + static_cast<ULONGLONG>(movieLeft);
      return;
    }
  }
  ULONGLONG lag = m_nPhotoboothCameraReleaseLag > 0 ? static_cast<ULONGLONG>(m_nPhotoboothCameraReleaseLag) : 0;
  // Fires the release lag milliseconds before the due time, and only once per shot number. For
  // example, with a lag of 300 and a shot due at 12999, the release happens at the first tick with
  // now ≥ 12699.
  if (m_nLastShotNumber != m_nShotsLeft && now + lag >= m_nNextShotTime &&
      (!m_bPhotoboothClickerMode || m_bClickerPressed)) {
    m_bClickerPressed = false;
    if (m_bPhotoboothClickerMode && booth) {
      booth->SetCountdownText("");
      booth->ShowScreen(ReleaseOrTakingScreen(), 1);
    }
    m_nLastShotNumber = m_nShotsLeft;
    OnTakePicture();
    // OnTakePicture can close the booth window, so the pointer is fetched again before it is used.
    booth = BoothWindow();
    if (m_nShotsLeft <= 0) return;  // the release failed and ended the session
  }
  // Past the due time, only the release screen (or the taking screen) is held while the camera
  // works.
  if (now >= m_nNextShotTime) {
    if (!m_bPhotoboothClickerMode && booth) {
      booth->SetCountdownText("");
      booth->ShowScreen(ReleaseOrTakingScreen(), 1);
    }
    return;
  }
  // In the last second before the shot, the taking screen is shown with the countdown text over
  // it.
  if (!m_bPhotoboothClickerMode && now + 1000 >= m_nNextShotTime) {
    if (booth) {
      CString taking;
      GetTakingScreenImage(taking);
      booth->ShowScreen(taking, 1);
      booth->SetCountdownText(CountdownText(now));
    }
    return;
  }
  m_nPreviewTicks = 0;
  if (booth) {
    CString screen;
    // Before that last second, the numbered screen for the next image is shown, such as 2.jpg for
    // the second image.
    screen.Format("%s/%d.jpg", m_strPhotoboothImagesDir.GetString(), m_nNumberOfPhotoboothImages - m_nShotsLeft + 1);
    booth->ShowScreen(screen, 1);
    booth->SetCountdownText(m_bPhotoboothClickerMode ? CString() : CountdownText(now));
  }
}

CString CMyQuilletView::ReleaseOrTakingScreen() {
  CString path;
  GetReleaseScreenImage(path);
  // Falls back to the taking screen when no release screen file exists.
  if (!PathFileExistsA(path)) GetTakingScreenImage(path);
  return path;
}
