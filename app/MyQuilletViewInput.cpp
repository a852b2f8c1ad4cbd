// The view's keyboard and mouse shortcuts, its commands, dropped photos, and the services
// other parts of the program provide through the view.
#include "app/FullscreenDlg.h"
#include "app/MyQuilletView.h"
#include "app/Resource.h"
#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "platform/user/shellapi.h"
#include "platform/win32/files.h"

namespace {

// Menu items that change a setting the registry keeps.
bool IsMenuSettingCommand(UINT id) {
  // The two ranges rely on the orientation IDs and the viewfinder-scale IDs each being numbered
  // without gaps, so any ID given a value between the ends of either range also counts as a kept
  // setting and causes a save.
  if ((id >= ID_ORIENTATION_LANDSCAPE && id <= ID_ORIENTATION_SENSOR) ||
      (id >= ID_VIEWFINDER_SCALE_1X && id <= ID_VIEWFINDER_SCALE_4X))
    return true;
  switch (id) {
    case ID_SAVE_PC_ONLY:
    case ID_SAVE_CAMERA_AND_PC:
    case ID_SAVE_CAMERA_ONLY:
    case ID_BLANK_SCREEN:
    case ID_AUTO_RECONNECT:
    case ID_AUTO_ROTATE:
    case ID_DISPLAY_GRID:
    case ID_FLASHING_HIGHLIGHTS:
    case ID_HQ_SHARPENING:
    case ID_VIEWFINDER_FILL_SCREEN:
    case ID_VIEWFINDER_LCD:
    case ID_VIEWFINDER_VIDEO_OUT:
    case ID_VIEWFINDER_OFF:
    case ID_LIVE_VIEWFINDER:
      return true;
    default:
      return false;
  }
}

// GetKeyState sets its high-order bit while the key is down. It reports the state as of the
// message being handled, not the live keyboard.
bool IsDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

BOOL CMyQuilletView::PreTranslateMessage(MSG* msg) {
  // Bit 30 of lParam is set when the key was already down, so auto-repeat messages are skipped.
  // Holding the space bar takes one picture, not a burst.
  if (msg->message == WM_KEYDOWN && !(msg->lParam & (1 << 30))) {
    HWND focus = ::GetFocus();
    bool inComment = m_editComment.m_hWnd && focus == m_editComment.m_hWnd;
    bool modifiers = IsDown(VK_SHIFT) || IsDown(VK_CONTROL) || IsDown(VK_MENU);
    WPARAM key = msg->wParam;
    if (!modifiers && !inComment && !m_bBusy) {
      // A bare digit typed outside the comment box is appended to the comment. With comment "12",
      // pressing 3, then Return, then 4 gives "123" and then "4", because Return only arms
      // m_bCommentRestart and the next digit replaces the text.
      if (key >= '0' && key <= '9' && m_editComment.m_hWnd) {
        char digit[2] = {static_cast<char>(key), '\0'};
        CString text = m_bCommentRestart ? CString() : GetCommentText();
        m_editComment.SetWindowText(text + digit);
        m_bCommentRestart = false;
        return TRUE;
      }
      if (key == VK_RETURN) {
        m_bCommentRestart = true;
        return TRUE;
      }
    }
    // Space releases the shutter only when the comment box lacks focus, the view is not busy, and
    // the full-screen dialog is not both present and active.
    if (key == VK_SPACE && !inComment && !m_bBusy && !(m_pFullscreenDlg && m_bFullScreen)) {
      OnTakePicture();
      return TRUE;
    }
    // In the comment box the period keys type nothing: they clear the current selection instead,
    // and do nothing when no text is selected.
    if ((key == VK_OEM_PERIOD || key == VK_DECIMAL) && inComment) {
      m_editComment.ReplaceSel("");
      return TRUE;
    }
  }
  // Accelerators are consulted only after the keys above, so a key consumed there never reaches
  // the accelerator table.
  if (m_hAccel && TranslateAcceleratorA(m_hWnd, m_hAccel, msg)) return TRUE;
  return CFormView::PreTranslateMessage(msg);
}

// Action 1 takes a picture, 2 a preview and 3 opens the image editor. Any other value, 0 included,
// does nothing.
void CMyQuilletView::RunMouseAction(int action) {
  switch (action) {
    case 1:
      OnTakePicture();
      break;
    case 2:
      OnTakePreview();
      break;
    case 3:
      OnEditImage();
      break;
    default:
      break;
  }
}

void CMyQuilletView::OnMButtonDown(UINT, CPoint) { RunMouseAction(m_nMiddleBtnAction); }

void CMyQuilletView::OnRButtonDown(UINT, CPoint) { RunMouseAction(m_nRightBtnAction); }

BOOL CMyQuilletView::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  switch (id) {
    case IDC_RELEASE:
      OnTakePicture();
      return TRUE;
    case IDC_PREVIEW:
      OnTakePreview();
      return TRUE;
    case ID_CONNECT_CAMERA:
      OnConnectCamera();
      return TRUE;
    case ID_RELEARN_CAMERA_SETTINGS:
      OnRelearnCameraSettings();
      return TRUE;
    case IDC_PHOTOBOOTH_PRINTER_SETUP:
      // These buttons act only on a click; their other notifications are still consumed and go no
      // further.
      if (HIWORD(wParam) == BN_CLICKED) OnPhotoboothPrinterSetup();
      return TRUE;
    case IDC_PHOTOBOOTH_CUSTOM_LAYOUT:
      if (HIWORD(wParam) == BN_CLICKED) OnPhotoboothCustomLayout();
      return TRUE;
    case ID_MOTION_DETECTION:
      OnMotionDetection();
      return TRUE;
    case IDC_AUTOBRACKET_SETTINGS:
      if (HIWORD(wParam) == BN_CLICKED) OnAutoBracketSettings();
      return TRUE;
    default:
      break;
  }
  // Evaluation stops at the first handler that claims the ID, so the later handlers are not asked.
  if (OnHistogramCommand(id) || OnCameraControlCommand(id, HIWORD(wParam)) || OnMenuCommand(id)) {
    // A setting a menu item changes is kept at once, as a dialog's OK keeps its own: a program
    // that dies later does not lose it.
    if (IsMenuSettingCommand(id)) SaveSettings();
    return TRUE;
  }
  // Eighteen consecutive IDs are reserved for profiles; OnSelectPhotoboothProfile turns them into
  // a profile number.
  if (id >= ID_PHOTOBOOTH_PROFILE_FIRST && id < ID_PHOTOBOOTH_PROFILE_FIRST + 18) {
    OnSelectPhotoboothProfile(id);
    return TRUE;
  }
  return CFormView::OnCommand(wParam, lParam);
}

void CMyQuilletView::OnDropFiles(HDROP drop) {
  // Index 0xFFFFFFFF makes DragQueryFile return the number of dropped files rather than copy a
  // name.
  UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    char path[MAX_PATH] = {};
    if (!DragQueryFileA(drop, i, path, sizeof(path))) continue;
    CString file(path);
    // Only existing files whose name ends in ".jpg", in any letter case, are taken. A ".jpeg" file
    // is skipped.
    if (!PathFileExistsA(file) || file.Right(4).CompareNoCase(".jpg") != 0) continue;
    m_images.emplace_back(file);
    // Show the newest photo, as the next-image command would.
    m_nCurrentImage = static_cast<int>(m_images.size()) - 1;
    DWORD size = 0;
    // Each readable photo replaces the displayed JPEG, whose buffer the view then owns, so after
    // several drops the last readable one is shown. When reading fails, the photo is still listed
    // and selected but the previous picture stays on screen.
    if (BYTE* jpeg = m_images.back().m_exif.ReadJpegBytes(size)) {
      delete[] m_pCurrentJpeg;
      m_pCurrentJpeg = jpeg;
      m_nCurrentJpegSize = size;
      RefreshDisplay();
    }
  }
  // DragFinish frees the drop handle, so it must follow every query on it.
  DragFinish(drop);
}

void CMyQuilletView::EnableFormItem(int id, bool on) {
  // A control absent from the form is ignored rather than treated as an error.
  if (HWND item = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(item, on ? TRUE : FALSE);
}

int CMyQuilletView::FormComboCount(int id) const {
  // An absent combo box counts as empty, so callers treat it as offering no choice.
  return ::GetDlgItem(m_hWnd, id) ? static_cast<int>(SendDlgItemMessage(id, CB_GETCOUNT)) : 0;
}

void CMyQuilletView::UpdateControls() {
  bool connected = m_pCamera && m_pCamera->IsConnected();
  if (m_btnRelease.m_hWnd) m_btnRelease.EnableWindow(!m_bBusy);
  // Release needs only an idle view, while preview also needs a connected camera.
  if (m_btnPreview.m_hWnd) m_btnPreview.EnableWindow(!m_bBusy && connected);
  // Before the view has a window, only the two buttons are updated.
  if (!m_hWnd) return;

  if (::GetDlgItem(m_hWnd, IDC_AUTOBRACKET)) CheckDlgButton(IDC_AUTOBRACKET, m_nAutoBracket ? BST_CHECKED : BST_UNCHECKED);
  EnableFormItem(IDC_AUTOBRACKET_SETTINGS, m_nAutoBracket != 0);
  if (m_pCamera) {
    for (int id : {IDC_SIZEQUALITY, IDC_EXPMODE, IDC_ZOOM}) EnableFormItem(id, true);
    // A combo box with one entry or none offers no choice, so it is greyed.
    for (int id : {IDC_FOCUSPOINTS, IDC_AFDISTANCE, IDC_PHOTOEFFECT}) EnableFormItem(id, FormComboCount(id) > 1);
    EnableFormItem(IDC_AFLOCK, m_pCamera->HasFocusCapability());
    DWORD effect = SelectedItemData(m_cbPhotoEffect);
    // White balance is greyed when the selected photo effect's item data is 4 or 5.
    EnableFormItem(IDC_WHITEBALANCE, effect != 4 && effect != 5 && FormComboCount(IDC_WHITEBALANCE) > 1);
  } else {
    for (int id : {IDC_AFLOCK, IDC_ZOOM, IDC_AFDISTANCE, IDC_EXPMODE, IDC_TV, IDC_AV, IDC_EXPCOMP, IDC_FLASHCOMP,
                   IDC_SIZEQUALITY, IDC_METERING, IDC_WHITEBALANCE, IDC_ISO, IDC_FLASH, IDC_PHOTOEFFECT,
                   IDC_FOCUSPOINTS, IDC_FLASHOUTPUT}) {
      EnableFormItem(id, false);
    }
    // The digital zoom's red text shows only what a camera's zoom reports.
    if (HWND zoom = ::GetDlgItem(m_hWnd, IDC_DIGITALZOOM)) ::ShowWindow(zoom, SW_HIDE);
  }

  // Browsing needs somewhere to go: a second photo, or a first one not yet shown.
  int count = static_cast<int>(m_images.size());
  // For example, one photo with m_nCurrentImage at -1 enables browsing, while one photo already
  // shown as index 0 disables it.
  bool browse = count > 1 || (count == 1 && (m_nCurrentImage < 0 || m_nCurrentImage >= count));
  EnableFormItem(IDC_PREV_IMAGE, browse);
  EnableFormItem(IDC_NEXT_IMAGE, browse);

  UpdateMenu();
}

void CMyQuilletView::OnUpdateZoom() { UpdateZoom(); }

void CMyQuilletView::OnSelectPhotoboothProfile(UINT command) {
  // The first profile ID selects profile 1 and the eighteenth selects profile 18.
  SelectPhotoboothProfile(static_cast<int>(command - ID_PHOTOBOOTH_PROFILE_FIRST) + 1);
}

// Numbered taking and release screens belong to the booth window; without it, the plain ones.
void CMyQuilletView::GetTakingScreenImage(CString& path) {
  CString numbered;
  // The shot number counts up from 1. With 4 images and 4 shots left this names taking1.jpg; with
  // 1 shot left it names taking4.jpg.
  numbered.Format("%s/taking%d.jpg", m_strPhotoboothImagesDir.GetString(),
                  m_nNumberOfPhotoboothImages - m_nShotsLeft + 1);
  path = BoothWindow() && PathFileExistsA(numbered) ? numbered : m_strPhotoboothImagesDir + "/taking.jpg";
}

void CMyQuilletView::GetReleaseScreenImage(CString& path) {
  CString numbered;
  numbered.Format("%s/release%d.jpg", m_strPhotoboothImagesDir.GetString(),
                  m_nNumberOfPhotoboothImages - m_nShotsLeft + 1);
  path = BoothWindow() && PathFileExistsA(numbered) ? numbered : m_strPhotoboothImagesDir + "/release.jpg";
}
