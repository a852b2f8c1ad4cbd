// The view's side of the photobooth settings file: its own settings as the source and target,
// the application's printer, and the work after a load.
#include "app/FullscreenDlg.h"
#include "app/MyQuilletApp.h"
#include "app/MyQuilletView.h"
#include "config/PhotoboothProfiles.h"
#include "config/PhotoboothSettingsFile.h"
#include "platform/mfc/filedialog.h"
#include "platform/win32/files.h"
#include "support/Toning.h"

// The printer part is optional. If the app gives no printer settings, the file is written without
// them and the save still succeeds.
BOOL CMyQuilletView::SavePhotoboothSettings(const char* path, bool includePrinter) {
  PhotoboothPrinterRecords printer;
  bool withPrinter = false;
  if (includePrinter) {
    if (CMyQuilletApp* app = GetMyQuilletApp()) {
      BYTE *devMode = nullptr, *devNames = nullptr;
      DWORD devModeSize = 0, devNamesSize = 0;
      // GetPrinterSettings hands over buffers allocated with new[]. They are copied into the
      // record's vectors and then freed here.
      if (app->GetPrinterSettings(devMode, devModeSize, devNames, devNamesSize)) {
        printer.devMode.assign(devMode, devMode + devModeSize);
        printer.devNames.assign(devNames, devNames + devNamesSize);
        delete[] devMode;
        delete[] devNames;
        withPrinter = true;
      }
    }
  }
  // On a write failure the message is shown here and FALSE is returned, so callers need not report
  // it again.
  CString error;
  if (!WritePhotoboothSettingsFile(path, *this, false, withPrinter ? &printer : nullptr, error)) {
    ShowPhotoboothFileError(m_hWnd, error);
    return FALSE;
  }
  return TRUE;
}

BOOL CMyQuilletView::LoadPhotoboothSettings(const char* path) {
  // Refused with no message while a shot, a session with shots left, or processing is under way.
  // Replacing settings mid-session would change the run that is in progress.
  if (m_bBusy || m_nShotsLeft > 0 || m_bProcessingUnderWay) return FALSE;
  PhotoboothFileReadResult result;
  CString error;
  if (!ReadPhotoboothSettingsFile(path, *this, false, result, error)) {
    ShowPhotoboothFileError(m_hWnd, error);
    return FALSE;
  }
  // The application's printer changes only when the file carried printer records. Otherwise the
  // current printer stays.
  if (result.hasPrinter) {
    if (CMyQuilletApp* app = GetMyQuilletApp())
      app->SetPrinterSettings(result.printer.devMode.data(), static_cast<DWORD>(result.printer.devMode.size()),
                              result.printer.devNames.data(), static_cast<DWORD>(result.printer.devNames.size()));
  }

  // The booth screen is refreshed only while the fullscreen window exists. The live view follows
  // the loaded setting and the ready screen is shown again.
  if (m_bPhotoboothActive && m_pFullscreenDlg && m_pFullscreenDlg->m_hWnd) {
    m_bLiveViewfinder = m_bPhotoboothEnableLiveView != FALSE;
    m_pFullscreenDlg->m_bLiveView = m_bLiveViewfinder;
    EnableViewfinder(m_bLiveViewfinder);
    m_pFullscreenDlg->SetCountdownText("");
    // Drawn afresh even when the path is the same: its picture follows the new settings.
    m_pFullscreenDlg->m_strCurrentScreen.Empty();
    m_pFullscreenDlg->ShowScreen(m_strPhotoboothImageDir + "/ready.jpg", 0);
  }
  // The hue is stored in degrees and the saturation in percent. For example, 180 and 50 become 0.5
  // and 0.5 for the table.
  BuildToningTable(m_nPhotoboothToningHue / 360.0, m_nPhotoboothToningSaturation / 100.0);
  // The overlay is switched on only if live_view_overlay.png exists in the loaded image folder.
  // Otherwise its path is cleared.
  CString overlay = m_strPhotoboothImageDir + "/live_view_overlay.png";
  m_bLiveViewOverlay = PathFileExistsA(overlay) != FALSE;
  m_strLiveViewOverlay = m_bLiveViewOverlay ? overlay : CString();
  return TRUE;
}

void CMyQuilletView::OnLoadPhotoboothSettings() {
  if (m_bBusy || m_nShotsLeft > 0 || m_bProcessingUnderWay) return;
  // Works only while the booth window is open and idle. The dialog is owned by the booth window so
  // that it appears above it.
  if (!m_bPhotoboothActive || !m_pFullscreenDlg || !m_pFullscreenDlg->m_hWnd) return;
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                     "Photobooth settings (*.xml)|*.xml||", m_pFullscreenDlg);
  dialog.m_ofn.lpstrTitle = "Load Photobooth Settings";
  if (dialog.DoModal() != IDOK) return;
  // The result is not checked: a failed load has already shown its error, and a busy booth skips
  // the load.
  LoadPhotoboothSettings(dialog.GetPathName());
}

void CMyQuilletView::SelectPhotoboothProfile(int profile) {
  // The resolved slot is 1-based. A result of 0 means there is nothing to switch to.
  int slot = ResolveProfileRequest(profile, m_nPhotoboothCurrentProfile, m_strPhotoboothProfiles);
  if (slot == 0) return;
  // A switch leaves the welcome screen for the ready screen, not the booth.
  if (m_pFullscreenDlg && m_pFullscreenDlg->m_hWnd && m_pFullscreenDlg->IsWelcomeScreen())
    m_pFullscreenDlg->ToggleWelcomeReady();
  CString path = ExpandProfilePath(m_strPhotoboothProfiles[slot - 1], m_strPhotoboothImageDir);
  // An empty path stops here with the profile number unchanged. The welcome screen may already
  // have been switched to the ready screen.
  if (path.IsEmpty()) return;
  // The number moves even when the file is missing: the booth stays on its settings.
  m_nPhotoboothCurrentProfile = slot;
  // A refused load, for example while processing, also leaves the new number with the old
  // settings.
  if (PathFileExistsA(path)) LoadPhotoboothSettings(path);
}
