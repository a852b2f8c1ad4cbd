// Ctrl+G over the booth: the green-screen settings, whose live values key the live picture
// while they are open.
#include "photobooth/BoothView.h"
#include "photobooth/BoothResource.h"
#include "config/GreenscreenSettingsDlg.h"
#include "photobooth/FullscreenDlg.h"
#include "platform/user/messagebox.h"

// Applies one setting that the green-screen dialog posts while it is open, so the live picture is
// keyed with the values as they change. For WM_GREENSCREEN_FLAGS, wParam carries the enable state
// and lParam the blue-screen choice.
void CFullscreenDlg::OnGreenScreenValue(UINT message, WPARAM wParam, LPARAM lParam) {
  BoothView* view = m_pView;
  // Values still queued when the dialog has ended would undo its result.
  if (!view || !m_bGreenScreenSettingsOpen) return;
  switch (message) {
    case WM_GREENSCREEN_THRESHOLD:
      view->m_nGreenScreenGreenThreshold = static_cast<WORD>(wParam);
      break;
    case WM_GREENSCREEN_RED:
      view->m_nGreenScreenRedPercentage = static_cast<WORD>(wParam);
      break;
    case WM_GREENSCREEN_THIRD:
      view->m_nGreenScreenBluePercentage = static_cast<WORD>(wParam);
      break;
    case WM_GREENSCREEN_FLAGS:
      view->m_bBlueScreen = lParam != 0;
      // Paths are resolved again only when enabling flips, because ResolveGreenScreenPaths picks
      // the greenscreen background and overlay when enabled and only live_view_overlay.png when
      // not.
      if ((wParam != 0) != (view->m_bGreenScreenEnable != FALSE)) {
        view->m_bGreenScreenEnable = wParam != 0;
        ResolveGreenScreenPaths(1);
      }
      break;
    default:
      break;
  }
}

void CFullscreenDlg::OnGreenScreenSettings() {
  BoothView* view = m_pView;
  if (!view) return;
  // Outside photobooth mode the shortcut runs the view's ID_DISPLAY_GRID command instead, drops
  // the preview and redraws.
  if (!m_bPhotoboothMode) {
    view->OnMenuCommand(ID_DISPLAY_GRID);
    m_pPreviewBitmap.reset();
    m_bNoImage = false;
    OnFullscreenRefresh();
    return;
  }
  // Opens only from the ready screen, and never a second time while the dialog is already up.
  if (!IsReadyScreen() || m_bGreenScreenSettingsOpen) return;
  CString folder = view->m_strPhotoboothImagesDir;
  // An empty result means no greenscreen_background image numbered 1 was found, so the dialog is
  // not opened.
  CString background = ResolveNumberedImage(folder + "/greenscreen_background.jpg", 1);
  if (background.IsEmpty()) {
    ::MessageBoxA(BoxOwner(),
                  "Error, can't find green screen background image in photo booth images folder:\n" + folder +
                      "\n\nPlease copy a green screen background image named greenscreen_background.jpg into the "
                      "photo booth images folder and try again",
                  "Tavorin", MB_ICONERROR);
    return;
  }
  // These are the values from before the dialog opened, kept so that Cancel can undo what the live
  // messages changed in the view.
  const WORD threshold = view->m_nGreenScreenGreenThreshold, red = view->m_nGreenScreenRedPercentage,
             blue = view->m_nGreenScreenBluePercentage;
  const BOOL enable = view->m_bGreenScreenEnable, blueScreen = view->m_bBlueScreen;
  CGreenscreenSettingsDlg dialog(this, 1);
  dialog.m_nThreshold = threshold;
  dialog.m_nRedLevel = red;
  dialog.m_nThirdLevel = blue;
  dialog.m_bEnable = enable;
  dialog.m_bBlueScreen = blueScreen;
  dialog.m_strBackground = view->m_strGreenScreenBackgroundImage.IsEmpty() ? background
                                                                           : view->m_strGreenScreenBackgroundImage;
  dialog.m_bSaveCopy = view->m_bPhotoboothSaveGreenscreenedImage;
  // Set just before DoModal and cleared right after, so OnGreenScreenValue accepts values only
  // while the dialog runs.
  m_bGreenScreenSettingsOpen = true;
  INT_PTR result = dialog.DoModal();
  m_bGreenScreenSettingsOpen = false;
  if (result == IDOK) {
    // The dialog's own values: a change in its last quarter second never reached the window.
    view->m_nGreenScreenGreenThreshold = static_cast<WORD>(dialog.m_nThreshold);
    view->m_nGreenScreenRedPercentage = static_cast<WORD>(dialog.m_nRedLevel);
    view->m_nGreenScreenBluePercentage = static_cast<WORD>(dialog.m_nThirdLevel);
    view->m_bGreenScreenEnable = dialog.m_bEnable;
    view->m_bBlueScreen = dialog.m_bBlueScreen;
    view->m_bPhotoboothSaveGreenscreenedImage = dialog.m_bSaveCopy;
    // Only the OK path saves the settings.
    view->SaveSettings();
  } else {
    view->m_nGreenScreenGreenThreshold = threshold;
    view->m_nGreenScreenRedPercentage = red;
    view->m_nGreenScreenBluePercentage = blue;
    view->m_bGreenScreenEnable = enable;
    view->m_bBlueScreen = blueScreen;
  }
  // Runs after both OK and Cancel, since either may leave enabling different from what the live
  // messages last set.
  ResolveGreenScreenPaths(1);
  // The booth window may already be gone once the modal dialog returns.
  if (m_hWnd) {
    SetFocus();
    Invalidate(FALSE);
  }
}
