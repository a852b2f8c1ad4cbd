// The main view's openers of the photobooth configuration dialogs and the shortcut buttons.
#include <algorithm>

#include "app/MyQuilletView.h"
#include "app/Resource.h"
#include "config/PBShortcutBtnSetupDlg.h"
#include "config/PhotoboothSettingsDlg.h"
#include "keyboard/KeyboardGlobals.h"
#include "photobooth/PhotoboothSetupWizard.h"
#include "sharing/EmailServerSettingsDlg.h"
#include "support/ProgramGlobals.h"

// Menu IDs and the form's button IDs share the same handlers here. Any other id returns false so
// the caller can route it elsewhere.
bool CMyQuilletView::OnPhotoboothSettingsCommand(UINT id) {
  switch (id) {
    case ID_PHOTOBOOTH_SETTINGS:
    case IDC_PHOTOBOOTH_ADVANCED_SETTINGS:
      OnPhotoboothSettings();
      return true;
    case ID_PHOTOBOOTH_SETUP_WIZARD:
    case IDC_PHOTOBOOTH_SETUP_WIZARD:
      OnPhotoboothSetupWizard();
      return true;
    case ID_PHOTOBOOTH_SHORTCUTS_SETTINGS:
      OnPhotoboothShortcutsSettings();
      return true;
    default:
      return false;
  }
}

// Fills the dialog from the global button table. The captions are read from the buttons
// themselves, so the dialog shows what the form currently shows.
void CMyQuilletView::OnPhotoboothShortcutsSettings() {
  CPBShortcutBtnSetupDlg dialog(this);
  for (int i = 0; i < kPhotoboothShortcutButtonCount; ++i) {
    dialog.m_bShown[i] = g_photoboothShortcutButtons[i].shown ? TRUE : FALSE;
    // A button that cannot be found keeps the caption "Unknown". This happens when the view has no
    // window yet or the id is missing.
    CString text = "Unknown";
    if (HWND button = m_hWnd ? ::GetDlgItem(m_hWnd, g_photoboothShortcutButtons[i].id) : nullptr) {
      // The buffer is zero-filled, so the caption stays terminated even if GetWindowTextA copies
      // nothing. Longer captions are cut at 255 characters.
      char caption[256] = {};
      ::GetWindowTextA(button, caption, sizeof caption);
      text = caption;
    }
    dialog.m_strCaption[i] = CPBShortcutBtnSetupDlg::CleanCaption(text);
  }
  // On Cancel the table is left as it was and nothing is saved or redrawn.
  if (dialog.DoModal() != IDOK) return;
  // Only the shown flags come back from the dialog. The captions are displayed there but never
  // written back.
  for (int i = 0; i < kPhotoboothShortcutButtonCount; ++i) g_photoboothShortcutButtons[i].shown = dialog.m_bShown[i];
  // The flags are saved first. The controls are then updated, the row is laid out again and the
  // view is redrawn, so the new visibility is in place before the redraw.
  SaveSettings();
  UpdateControls();
  LayoutOptionButtons();
  RefreshDisplay();
}

// The dashboard flag and each entry's shown flag decide what is visible. With the dashboard off,
// the box and every button are hidden and their positions are left untouched.
void CMyQuilletView::LayoutOptionButtons() {
  if (!m_hWnd) return;
  const bool dashboard = m_bPhotoboothShowDashboard != FALSE;
  HWND box = ::GetDlgItem(m_hWnd, IDC_PHOTOBOOTH_SHORTCUTS);
  if (box) ::ShowWindow(box, dashboard ? SW_SHOW : SW_HIDE);
  for (const PhotoboothShortcutButton& entry : g_photoboothShortcutButtons)
    if (HWND button = ::GetDlgItem(m_hWnd, entry.id))
      ::ShowWindow(button, dashboard && entry.shown ? SW_SHOW : SW_HIDE);
  // Without a box the buttons have already been shown or hidden, but nothing is moved.
  if (!dashboard || !box) return;
  m_shortcutRow = ComputeShortcutRow(box);
  // The layout's i-th rectangle is applied to the table's i-th button, because ComputeShortcutRow
  // passes one width per table entry in table order. Hidden entries keep their old place.
  for (size_t i = 0; i < m_shortcutRow.buttons.size(); ++i) {
    const RECT& place = m_shortcutRow.buttons[i];
    HWND button = ::GetDlgItem(m_hWnd, g_photoboothShortcutButtons[i].id);
    if (button && g_photoboothShortcutButtons[i].shown)
      ::MoveWindow(button, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
  }
  // The box is moved after its buttons, to the group rectangle the layout computed.
  const RECT& group = m_shortcutRow.group;
  ::MoveWindow(box, group.left, group.top, group.right - group.left, group.bottom - group.top, TRUE);
}

// Measures the box, the first-row reference button, the preview and every shortcut button in the
// client coordinates of the box's parent. The pure layout function then places them from these
// numbers alone.
ShortcutRowLayout CMyQuilletView::ComputeShortcutRow(HWND box) {
  // The buttons and their box are placed in the box's parent, the form's shortcut area.
  HWND area = ::GetParent(box);
  ShortcutRowInput input;
  RECT client{};
  ::GetClientRect(area, &client);
  input.clientRight = client.right;
  // A RECT's left/top and right/bottom pairs are each converted as a POINT from screen to area
  // coordinates. A control that does not exist gives an all-zero rectangle, so its width counts as
  // 0.
  auto placeOf = [this, area](int id) {
    RECT rect{0, 0, 0, 0};
    if (HWND item = ::GetDlgItem(m_hWnd, id)) {
      ::GetWindowRect(item, &rect);
      ::ScreenToClient(area, reinterpret_cast<POINT*>(&rect.left));
      ::ScreenToClient(area, reinterpret_cast<POINT*>(&rect.right));
    }
    return rect;
  };
  // The printer setup button fixes where the first row starts and how tall a row is. For example,
  // top 40 and bottom 65 give a firstRowTop of 40 and a rowHeight of 25.
  RECT group = placeOf(IDC_PHOTOBOOTH_SHORTCUTS), first = placeOf(IDC_PHOTOBOOTH_PRINTER_SETUP);
  input.groupLeft = group.left;
  input.groupTop = group.top;
  // Preview stands in the column left of the area: the box then starts at the area's own edge.
  input.previewRight = std::max(0, static_cast<int>(placeOf(IDC_PREVIEW).right));
  input.firstRowTop = first.top;
  input.rowHeight = first.bottom - first.top;
  // Hidden buttons are measured too, so the widths and shown flags line up index by index with
  // g_photoboothShortcutButtons.
  for (const PhotoboothShortcutButton& entry : g_photoboothShortcutButtons) {
    RECT rect = placeOf(entry.id);
    input.widths.push_back(rect.right - rect.left);
    input.shown.push_back(entry.shown);
  }
  return LayOutShortcutRow(input);
}
void CMyQuilletView::OnPhotoboothSettings() {
  // A camera reconnecting under the dialog would change settings the copy then overwrites.
  const BOOL autoReconnect = m_bAutoReconnect;
  // Auto-reconnect stays off for as long as the dialog is open. It is restored after the dialog
  // closes, whether the user chose OK or Cancel.
  m_bAutoReconnect = FALSE;
  CPhotoboothSettingsDlg dialog(this);
  // The dialog edits a copy of the whole ViewSettings part of the view. Nothing reaches the view
  // until OK.
  dialog.m_settings = *static_cast<ViewSettings*>(this);
  // The lag is held in units 100 times finer than the dialog's. For example, 1500 shows as 15 and
  // comes back as 1500, while 1550 also shows as 15 and returns as 1500.
  dialog.m_nShutterLagTenths = m_nPhotoboothCameraReleaseLag / 100;
  dialog.m_nInactivityTimeout = static_cast<int>(static_cast<DWORD>(m_nPhotoboothInactivityTimeout));
  dialog.m_nKeyboardTimeout = KeyboardTimeout;
  dialog.m_strExitPassword = g_strTouchscreenExitPassword;
  dialog.m_bGifFrameCopies = m_bGifFrameCopies;
  dialog.m_bGifInPrints = m_bGifInPrints;
  // E-mail server changes are copied into the view and saved the moment the dialog reports them.
  // They stay saved even if the settings dialog is then cancelled.
  dialog.m_onEmailServerSaved = [this](const ViewSettings& settings) {
    CopyEmailServerSettings(settings, *this);
    SaveEmailServerSettings();
  };
  if (dialog.DoModal() == IDOK) {
    // Only the booth's part: the output folder or prefix may have changed while it was open.
    *static_cast<PhotoboothViewSettings*>(this) = dialog.m_settings;
    m_bGifFrameCopies = dialog.m_bGifFrameCopies;
    m_bGifInPrints = dialog.m_bGifInPrints;
    // Restores the view's units: 15 tenths become 1500.
    m_nPhotoboothCameraReleaseLag = dialog.m_nShutterLagTenths * 100;
    KeyboardTimeout = dialog.m_nKeyboardTimeout;
    g_strTouchscreenExitPassword = dialog.m_strExitPassword;
    // With the output, profile and touchscreen values its own dialogs took in.
    SaveSettings();
  }
  // Runs on both paths, so a cancelled dialog also gets auto-reconnect back.
  m_bAutoReconnect = autoReconnect;
}

// The wizard works on the view directly. Only a true result saves the settings and redraws. The
// shortcut row is not laid out again.
void CMyQuilletView::OnPhotoboothSetupWizard() {
  if (RunPhotoboothSetupWizard(*this)) {
    SaveSettings();
    UpdateControls();
    RefreshDisplay();
  }
}
