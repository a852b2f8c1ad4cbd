/*
 * Implements the main photobooth settings dialog. It edits a ViewSettings copy in m_settings, plus
 * loose members for upload timeouts, GIF dithering, the keyboard e-mail error message, shutter lag
 * and inactivity timeout. The constructor seeds some loose members from program globals and
 * registers a grouped template. DoDataExchange maps controls to m_settings, and OnOK validates
 * through CheckValues before writing the loose members back to the globals. The font, colour,
 * caption, touchscreen and profile buttons work on copies and write back only on OK, while Load
 * and Save pass m_settings through the settings file reader and writer.
 */
#include "config/PhotoboothSettingsDlg.h"

#include <cstring>
#include <vector>

#include "config/AppPrinterSettings.h"
#include "config/EditCaptionDlg.h"
#include "config/FontDescription.h"
#include "config/PhotoboothProfilesDlg.h"
#include "config/PhotoboothSettingsFile.h"
#include "keyboard/KeyboardGlobals.h"
#include "config/TouchscreenSettings.h"
#include "platform/gdi/wingdi.h"
#include "platform/mfc/colordialog.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/filedialog.h"
#include "platform/mfc/fontdialog.h"
#include "platform/mfc/shlobj.h"
#include "platform/user/controls.h"
#include "platform/user/messagebox.h"
#include "printlayout/PrinterMargins.h"
#include "support/ProgramGlobals.h"

namespace {

// Side of the square colour swatch bitmap, in pixels. The template also uses it, divided by four,
// for the swatch entry's two numeric fields.
const int kSwatchSize = 100;
// The order gives the stored index. Index 5 is Touchscreen, the only choice that enables the
// touchscreen settings button.
const char* const kStartOptions[] = {"Keyboard only (ignore mouse or touchscreen clicks)",
                                     "Left click anywhere to start",
                                     "Left click to start, right click to toggle B&W mode",
                                     "Left click top left to start",
                                     "Left click top left to start color sequence, bottom left for B&W",
                                     "Touchscreen"};
// Same order as the hub's output combo, so both dialogs give each index the same meaning.
const char* const kOutputs[] = {"Print Only", "Print and save JPEG copy", "JPEG copy only", "None"};
// Index into m_nPhotoboothBW: 0 is colour, 1 is B&W, 2 is toned.
const char* const kPrintColours[] = {"color", "B&W", "B&W (toned)"};

// Once the folder browser is ready, this selects the path passed in data, so the browser opens at
// the current image folder. A wParam of TRUE tells the browser that data is a path string.
int CALLBACK SelectStartFolder(HWND window, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) ::SendMessageA(window, BFFM_SETSELECTION, TRUE, data);
  return 0;
}

}  // namespace

// The loose members are seeded from globals before the window exists, so OnOK can write them back
// unchanged if they were not edited. In each template entry, the last field names its group; the
// trailing buttons have no group.
CPhotoboothSettingsDlg::CPhotoboothSettingsDlg(CWnd* parent)
    : CDialog(IDD_PHOTOBOOTH_SETTINGS, parent),
      m_nFacebookUploadTimeout(g_nFacebookUploadTimeout),
      m_bDitherGIFs(g_bDitherGIFs),
      m_strKeyboardEmailErrorMsg(KeyboardEmailErrorMessage),
      m_nTwitterUploadTimeout(g_nTwitterUploadTimeout) {
  using K = DlgItemKind;
  DlgTemplate dialog{
      IDD_PHOTOBOOTH_SETTINGS,
      "Photobooth Settings",
      {{IDC_PBS_IMAGES, K::Edit, "Number of images [1 to 20]:", nullptr, 0, 0, "Sequence"},
       {IDC_PBS_SHUTTER_LAG, K::Edit, "Camera delay (shutter lag in 1/10 sec):", nullptr, 0, 0, "Sequence"},
       {IDC_PBS_FIRST_INTERVAL, K::Edit, "Delay before taking first photo:", nullptr, 0, 0, "Sequence"},
       {IDC_PBS_INTERVAL, K::Edit, "Delay before taking remaining photos:", nullptr, 0, 0, "Sequence"},
       {IDC_PBS_PREVIEW_TIME, K::Edit, "Preview time (secs, 0=disabled):", nullptr, 0, 0, "Sequence"},
       {IDC_PBS_MIN_PROCESSING, K::Edit, "Minimum time to display processing screen:", nullptr, 0, 0, "Sequence"},
       {IDC_PBS_CLICKER, K::Check, "Clicker mode", nullptr, 0, 0, "Sequence"},
       {IDC_PBS_AUTO_STANDBY, K::Check, "Auto standby", nullptr, 0, 0, "Sequence"},
       {IDC_PBS_INACTIVITY, K::Edit, "Inactivity timeout in secs (0=disabled):", nullptr, 0, 0, "Sequence"},
       {IDC_PBS_MESSAGE, K::Edit, "Text displayed when counting down to taking photo:", nullptr, 0, 0, "Countdown"},
       {IDC_PBS_FONT_DESCRIPTION, K::ReadOnly, "Font:", nullptr, 0, 0, "Countdown"},
       {IDC_PBS_FONT, K::Button, "...", nullptr, 0, 0, "Countdown"},
       {IDC_PBS_COLOUR_SWATCH, K::Picture, "Color:", nullptr, kSwatchSize / 4, kSwatchSize / 4, "Countdown"},
       {IDC_PBS_COLOUR, K::Button, "...", nullptr, 0, 0, "Countdown"},
       {IDC_PBS_TEXT_OFFSET, K::Edit, "Offset (0=auto):", nullptr, 0, 0, "Countdown"},
       {IDC_PBS_EVF_HEIGHT, K::Edit, "Live view height:", nullptr, 0, 0, "Live view"},
       {IDC_PBS_EVF_X, K::Edit, "Left offset (-1=centered):", nullptr, 0, 0, "Live view"},
       {IDC_PBS_EVF_Y, K::Edit, "Top offset:", nullptr, 0, 0, "Live view"},
       {IDC_PBS_LIVE_VIEW, K::Check, "Enable Live View in full screen mode", nullptr, 0, 0, "Live view"},
       {IDC_PBS_MIRROR, K::Check, "Mirror live viewfinder image", nullptr, 0, 0, "Live view"},
       {IDC_PBS_EVF_FIRST_SHOT, K::Check, "Only display live view iages for the first shot", nullptr, 0, 0,
        "Live view"},
       {IDC_PBS_EVF_PRINTING, K::Check, "Disable live view when printing", nullptr, 0, 0, "Live view"},
       {IDC_PBS_3TO2, K::Check, "3:2 template comptibility mode (3:2 asect ratio)", nullptr, 0, 0, "Live view"},
       {IDC_PBS_PROGRESS, K::Check, "Show progress bar when printing", nullptr, 0, 0, "Start and output"},
       {IDC_PBS_START_ON_CONNECT, K::Check, "Start fullscreen photobooth mode automatically when camera connects",
        nullptr, 0, 0, "Start and output"},
       {IDC_PBS_START_OPTIONS, K::Combo, "Start options:", nullptr, 0, 0, "Start and output"},
       {IDC_PBS_TOUCHSCREEN, K::Button, "Settings...", nullptr, 0, 0, "Start and output"},
       {IDC_PBS_OUTPUT, K::Combo, "Output:", nullptr, 0, 0, "Start and output"},
       {IDC_PBS_OUTPUT_SETTINGS, K::Button, "Settings...", nullptr, 0, 0, "Start and output"},
       {IDC_PBS_CONFIRM_PRINTING, K::Check, "Confirm before printing", nullptr, 0, 0, "Start and output"},
       {IDC_PBS_CUSTOM_LAYOUT, K::Check, "Custom layout", nullptr, 0, 0, "Print layout"},
       {IDC_PBS_CUSTOM_LAYOUT_SETTINGS, K::Button, "Settings...", nullptr, 0, 0, "Print layout"},
       {IDC_PBS_ROWS, K::Edit, "Rows [1 to 20]:", nullptr, 0, 0, "Print layout"},
       {IDC_PBS_COLUMNS, K::Edit, "Columns [1 to 20]:", nullptr, 0, 0, "Print layout"},
       {IDC_PBS_BORDER, K::Edit, "Image border (mm):", nullptr, 0, 0, "Print layout"},
       {IDC_PBS_COPIES, K::Edit, "Number of copies to print [1 to 9]:", nullptr, 0, 0, "Print layout"},
       {IDC_PBS_IMAGE_DIR, K::Edit, "Folder containing header, footer and background images:", nullptr, 0, 0,
        "Print layout"},
       {IDC_PBS_IMAGE_DIR_BROWSE, K::Button, "...", nullptr, 0, 0, "Print layout"},
       {IDC_PBS_REPEAT, K::Check, "Repeat images to fill empty columns", nullptr, 0, 0, "Print layout"},
       {IDC_PBS_SHARPEN, K::Check, "Sharpen images, amount:", nullptr, 0, 0, "Print layout"},
       {IDC_PBS_SHARPEN_AMOUNT, K::Edit, nullptr, nullptr, 0, 0, "Print layout"},
       {IDC_PBS_ROTATE, K::Check, "Rotate image to maximize size", nullptr, 0, 0, "Print layout"},
       {IDC_PBS_CROP, K::Check, "Crop image if required to fit printable area", nullptr, 0, 0, "Print layout"},
       {IDC_PBS_PRINT_COLOUR, K::Combo, "Print photos in:", nullptr, 0, 0, "Print layout"},
       {IDC_PBS_EDIT_CAPTIONS, K::Button, "Edit captions..."},
       {IDC_PBS_LOAD, K::Button, "Load..."},
       {IDC_PBS_SAVE, K::Button, "Save..."},
       {IDC_PBS_PROFILES, K::Button, "Profiles..."},
       {IDOK, K::DefButton, "OK"},
       {IDCANCEL, K::Button, "Cancel"}}};
  dialog.columnStarts = {"Start and output"};
  AfxRegisterDialogTemplate(dialog);
}

// Deletes the last swatch bitmap, which the dialog owns through m_hSwatch.
CPhotoboothSettingsDlg::~CPhotoboothSettingsDlg() {
  if (m_hSwatch) DeleteObject(m_hSwatch);
}

// The DDV checks here run on every UpdateData(TRUE), including the reads before the browser,
// touchscreen, Save and Load actions. An out-of-range value therefore blocks those actions as well
// as OK.
void CPhotoboothSettingsDlg::DoDataExchange(CDataExchange* dx) {
  ViewSettings& s = m_settings;
  DDX_Text(dx, IDC_PBS_IMAGES, s.m_nNumberOfPhotoboothImages);
  DDV_MinMaxInt(dx, s.m_nNumberOfPhotoboothImages, 1, 20);
  // Shutter lag is edited in tenths through a loose member. CheckValues compares it with the
  // interval.
  DDX_Text(dx, IDC_PBS_SHUTTER_LAG, m_nShutterLagTenths);
  DDX_Text(dx, IDC_PBS_FIRST_INTERVAL, s.m_nPhotoboothFirstInterval);
  DDV_MinMaxInt(dx, s.m_nPhotoboothFirstInterval, 0, 30);
  DDX_Text(dx, IDC_PBS_INTERVAL, s.m_nPhotoboothInterval);
  DDX_Text(dx, IDC_PBS_PREVIEW_TIME, s.m_nPhotoboothPreviewTime);
  DDX_Text(dx, IDC_PBS_MIN_PROCESSING, s.m_nPhotoboothMinProcessingDuration);
  DDX_Check(dx, IDC_PBS_CLICKER, s.m_bPhotoboothClickerMode);
  DDX_Check(dx, IDC_PBS_AUTO_STANDBY, s.m_bPhotoboothAutoStandby);
  // The inactivity timeout is edited as an int from 0 to 999. It is copied into the DWORD setting
  // only in the save direction, at the end of this method.
  DDX_Text(dx, IDC_PBS_INACTIVITY, m_nInactivityTimeout);
  DDV_MinMaxInt(dx, m_nInactivityTimeout, 0, 999);
  DDX_Text(dx, IDC_PBS_MESSAGE, s.m_strPhotoboothMsg);
  DDX_Text(dx, IDC_PBS_TEXT_OFFSET, s.m_nPhotoboothTextYOffset);
  DDV_MinMaxInt(dx, s.m_nPhotoboothTextYOffset, 0, 2000);
  DDX_Text(dx, IDC_PBS_EVF_HEIGHT, s.m_nPhotoboothEvfMaxHeight);
  DDV_MinMaxInt(dx, s.m_nPhotoboothEvfMaxHeight, 100, 1000);
  DDX_Text(dx, IDC_PBS_EVF_X, s.m_nPhotoboothEvfXOffset);
  DDV_MinMaxInt(dx, s.m_nPhotoboothEvfXOffset, -1, 2000);
  DDX_Text(dx, IDC_PBS_EVF_Y, s.m_nPhotoboothEvfYOffset);
  DDV_MinMaxInt(dx, s.m_nPhotoboothEvfYOffset, 0, 1000);
  DDX_Check(dx, IDC_PBS_LIVE_VIEW, s.m_bPhotoboothEnableLiveView);
  DDX_Check(dx, IDC_PBS_MIRROR, s.m_bPhotoboothMirrorLiveView);
  DDX_Check(dx, IDC_PBS_EVF_FIRST_SHOT, s.m_bPhotoboothSuppressEvfAfterFirstShot);
  DDX_Check(dx, IDC_PBS_EVF_PRINTING, s.m_bPhotoboothSuppressEvfDuringPrinting);
  DDX_Check(dx, IDC_PBS_3TO2, s.m_bPhotobooth3to2Crop);
  DDX_Check(dx, IDC_PBS_PROGRESS, s.m_bPhotoboothShowProgress);
  DDX_Check(dx, IDC_PBS_START_ON_CONNECT, s.m_bStartPhotoboothOnConnect);
  DDX_CBIndex(dx, IDC_PBS_START_OPTIONS, s.m_nPhotoboothUseMouseToTrigger);
  DDX_CBIndex(dx, IDC_PBS_OUTPUT, s.m_nPhotoboothSaveJpegCopyOfPrints);
  DDX_Check(dx, IDC_PBS_CONFIRM_PRINTING, s.m_bPhotoboothConfirmPrinting);
  DDX_Check(dx, IDC_PBS_CUSTOM_LAYOUT, s.m_bPhotoboothCustomLayout);
  DDX_Text(dx, IDC_PBS_ROWS, s.m_nPhotoboothNumberOfRows);
  DDX_Text(dx, IDC_PBS_COLUMNS, s.m_nPhotoboothNumberOfColumns);
  DDX_Text(dx, IDC_PBS_BORDER, s.m_dPhotoboothBorderInMM);
  DDX_Text(dx, IDC_PBS_COPIES, s.m_nPhotoboothPrintCopies);
  DDX_Text(dx, IDC_PBS_IMAGE_DIR, s.m_strPhotoboothImageDir);
  DDX_Check(dx, IDC_PBS_REPEAT, s.m_bPhotoboothRepeatToFillEmptyCols);
  DDX_Check(dx, IDC_PBS_SHARPEN, s.m_bPhotoboothEnableSharpening);
  DDX_Text(dx, IDC_PBS_SHARPEN_AMOUNT, s.m_nPhotoboothSharpeningAmount);
  DDV_MinMaxInt(dx, s.m_nPhotoboothSharpeningAmount, 0, 100);
  DDX_Check(dx, IDC_PBS_ROTATE, s.m_bPhotoboothRotateToFitPaper);
  DDX_Check(dx, IDC_PBS_CROP, s.m_bPhotoboothCropToFit);
  DDX_CBIndex(dx, IDC_PBS_PRINT_COLOUR, s.m_nPhotoboothBW);
  // The reverse copy, from the setting into the int, is made in OnLoadSettings.
  if (dx->m_bSaveAndValidate) s.m_nPhotoboothInactivityTimeout = static_cast<DWORD>(m_nInactivityTimeout);
}

BOOL CPhotoboothSettingsDlg::OnInitDialog() {
  // The combos are filled before CDialog::OnInitDialog, whose first DDX pass selects items by
  // index.
  for (const char* option : kStartOptions)
    SendDlgItemMessage(IDC_PBS_START_OPTIONS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(option));
  for (const char* output : kOutputs) SendDlgItemMessage(IDC_PBS_OUTPUT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(output));
  for (const char* colour : kPrintColours)
    SendDlgItemMessage(IDC_PBS_PRINT_COLOUR, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colour));
  // A negative preview time is raised to 0 before the edit first shows it.
  if (m_settings.m_nPhotoboothPreviewTime < 0) m_settings.m_nPhotoboothPreviewTime = 0;
  CDialog::OnInitDialog();
  // The swatch and enabling are built after the DDX pass, from the values it loaded.
  UpdateFontDisplay();
  EnableControls();
  return TRUE;
}

// Enabling is driven by m_settings, not by the controls, so callers refresh m_settings first. The
// lambda skips ids that have no control. With a custom layout, the grid controls are disabled and
// the layout settings button is enabled.
void CPhotoboothSettingsDlg::EnableControls() {
  auto enable = [this](int id, bool on) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(on ? TRUE : FALSE);
  };
  const bool custom = m_settings.m_bPhotoboothCustomLayout != FALSE;
  enable(IDC_PBS_SHARPEN_AMOUNT, m_settings.m_bPhotoboothEnableSharpening != FALSE);
  enable(IDC_PBS_CUSTOM_LAYOUT_SETTINGS, custom);
  for (int id : {IDC_PBS_ROWS, IDC_PBS_COLUMNS, IDC_PBS_BORDER, IDC_PBS_REPEAT, IDC_PBS_ROTATE, IDC_PBS_CROP})
    enable(id, !custom);
  enable(IDC_PBS_TOUCHSCREEN, m_settings.m_nPhotoboothUseMouseToTrigger == 5);
}

// Builds a solid 100x100 swatch. A COLORREF keeps red in its low byte, while a 32-bit bitmap pixel
// reads as 0xAARRGGBB, so the channels are swapped. For example, RGB(255,128,0), stored as
// 0x000080FF, becomes the pixel 0xFFFF8000.
void CPhotoboothSettingsDlg::UpdateFontDisplay() {
  const COLORREF colour = static_cast<COLORREF>(m_settings.m_nPhotoboothMsgColour);
  std::vector<DWORD> pixels(kSwatchSize * kSwatchSize,
                            0xFF000000u | (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour));
  if (HBITMAP swatch = CreateBitmap(kSwatchSize, kSwatchSize, 1, 32, pixels.data())) {
    // STM_SETIMAGE returns the control's previous bitmap, which is deleted here along with any
    // earlier swatch still held. The new bitmap is kept in m_hSwatch for the next replacement and
    // for the destructor.
    HBITMAP old = reinterpret_cast<HBITMAP>(
        SendDlgItemMessage(IDC_PBS_COLOUR_SWATCH, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(swatch)));
    if (old && old != swatch) DeleteObject(old);
    if (m_hSwatch && m_hSwatch != old) DeleteObject(m_hSwatch);
    m_hSwatch = swatch;
  }
  // The font's size is described at the screen's vertical DPI.
  SetDlgItemText(IDC_PBS_FONT_DESCRIPTION, FormatFontDescription(m_settings.m_photoboothMsgFont, ScreenDpiY()));
}

// Shows a stop box. For a non-zero id it also moves focus to that control; 0 leaves focus where it
// is.
void CPhotoboothSettingsDlg::Refuse(const char* message, int focusId) {
  ::MessageBoxA(m_hWnd, message, "Tavorin", MB_OK | MB_ICONSTOP);
  if (focusId)
    if (CWnd* control = GetDlgItem(focusId)) control->SetFocus();
}

// Checks run in order and stop at the first failure, each showing its own message. The grid checks
// apply only without a custom layout. For example, 2 rows by 2 columns hold 4 images, so 5 images
// are refused.
bool CPhotoboothSettingsDlg::CheckValues() {
  const ViewSettings& s = m_settings;
  if (s.m_nNumberOfPhotoboothImages < 1 || s.m_nNumberOfPhotoboothImages > 20)
    return Refuse("Error: number of photos must in the range 1 to 20", IDC_PBS_IMAGES), false;
  if (s.m_nPhotoboothPrintCopies < 1 || s.m_nPhotoboothPrintCopies > 9)
    return Refuse("Error: number of copies must in the range 1 to 9", IDC_PBS_COPIES), false;
  if (s.m_nPhotoboothNumberOfRows < 1 || s.m_nPhotoboothNumberOfRows > 20)
    return Refuse("Error: number of rows must in the range 1 to 20", IDC_PBS_ROWS), false;
  if (s.m_nPhotoboothNumberOfColumns < 1 || s.m_nPhotoboothNumberOfColumns > 20)
    return Refuse("Error: number of columns must in the range 1 to 20", IDC_PBS_COLUMNS), false;
  if (s.m_nPhotoboothMinProcessingDuration < 0 || s.m_nPhotoboothMinProcessingDuration > 120)
    return Refuse("Error: minimum duration before closing 'processing' screen\nmust be in the range 0 to 120 seconds",
                  IDC_PBS_MIN_PROCESSING),
           false;
  if (!s.m_bPhotoboothCustomLayout) {
    if (s.m_nPhotoboothNumberOfRows * s.m_nPhotoboothNumberOfColumns < s.m_nNumberOfPhotoboothImages)
      return Refuse("Not enough rows and columns to print all the images", 0), false;
    // The negated range test also refuses a NaN border, because both comparisons are false for
    // NaN.
    if (!(s.m_dPhotoboothBorderInMM >= 0 && s.m_dPhotoboothBorderInMM <= 15))
      return Refuse("Border must be in the range 0 to 15mm", 0), false;
  }
  if (s.m_nPhotoboothInterval < 0 || s.m_nPhotoboothInterval > 30)
    return Refuse("Delay before each photo must be in the range 0 to 30 secs", 0), false;
  if (m_nShutterLagTenths < 0 || m_nShutterLagTenths > 100)
    return Refuse("Shutter lag must be in the range 0 to 100 tenths of a sec", 0), false;
  // The comparison is made in tenths. An interval of 2 seconds is 20 tenths, so a shutter lag of
  // 25 is refused while 20 passes.
  if (s.m_nPhotoboothInterval * 10 < m_nShutterLagTenths)
    return Refuse("Shutter lag must be less than the delay before each photo", 0), false;
  return true;
}

void CPhotoboothSettingsDlg::OnOK() {
  // UpdateData(TRUE) applies the single-field range checks, and CheckValues then applies the
  // cross-field rules. Only after both pass are the loose members written to the globals, so
  // Cancel leaves the globals as they were.
  if (!UpdateData(TRUE)) return;
  if (!CheckValues()) return;
  if (m_settings.m_nPhotoboothPreviewTime < 0) m_settings.m_nPhotoboothPreviewTime = 0;
  g_nFacebookUploadTimeout = m_nFacebookUploadTimeout;
  g_nTwitterUploadTimeout = m_nTwitterUploadTimeout;
  g_bDitherGIFs = m_bDitherGIFs;
  KeyboardEmailErrorMessage = m_strKeyboardEmailErrorMsg;
  EndDialog(IDOK);
}

void CPhotoboothSettingsDlg::OnBrowseImageDir() {
  // The controls are read first so the browser starts at the folder currently typed.
  if (!UpdateData(TRUE)) return;
  char name[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.hwndOwner = m_hWnd;
  info.pszDisplayName = name;
  info.lpszTitle = "Select folder";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = SelectStartFolder;
  info.lParam = reinterpret_cast<LPARAM>(m_settings.m_strPhotoboothImageDir.GetString());
  LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
  if (!chosen) return;
  char path[MAX_PATH] = {};
  // The chosen path replaces the folder and is shown again through UpdateData(FALSE). The ID list
  // is freed whether or not the conversion to a path succeeded.
  if (SHGetPathFromIDListA(chosen, path)) {
    m_settings.m_strPhotoboothImageDir = path;
    UpdateData(FALSE);
  }
  ILFree(chosen);
}

void CPhotoboothSettingsDlg::OnFont() {
  // Works on a copy of the font so cancelling leaves the setting alone. CF_INITTOLOGFONTSTRUCT
  // opens the dialog at the current font.
  LOGFONTA font = m_settings.m_photoboothMsgFont;
  CFontDialog dialog(&font, CF_SCREENFONTS | CF_SCALABLEONLY | CF_INITTOLOGFONTSTRUCT, nullptr, this);
  if (dialog.DoModal() != IDOK) return;
  dialog.GetCurrentFont(&m_settings.m_photoboothMsgFont);
  UpdateFontDisplay();
}

void CPhotoboothSettingsDlg::OnColour() {
  // CC_RGBINIT opens the picker at the current colour. On OK the result is stored as an int and
  // the swatch is rebuilt.
  CColorDialog dialog(static_cast<COLORREF>(m_settings.m_nPhotoboothMsgColour), CC_FULLOPEN | CC_RGBINIT, this);
  if (dialog.DoModal() != IDOK) return;
  m_settings.m_nPhotoboothMsgColour = static_cast<int>(dialog.GetColor());
  UpdateFontDisplay();
}

void CPhotoboothSettingsDlg::OnEditCaptions() {
  // Caption editing needs the application printer's device context, whose resolution and DPI are
  // passed to the caption page. Without one it returns silently. Editing starts at caption 0, and
  // the captions are copied back only on OK.
  ApplicationPrinterInfo printer = ReadApplicationPrinter();
  if (!printer.hasDC) return;
  CEditCaptionDlg dialog(this);
  dialog.m_nPageWidth = printer.horzRes;
  dialog.m_nPageHeight = printer.vertRes;
  dialog.m_nDpiX = printer.dpiX;
  dialog.m_nDpiY = printer.dpiY;
  dialog.m_bHideMoveToCenter = TRUE;
  dialog.m_nCurrentCaption = 0;
  for (int i = 0; i < kLayoutCaptionCount; ++i) dialog.m_captions[i] = m_settings.m_captions[i];
  if (dialog.DoModal() != IDOK) return;
  for (int i = 0; i < kLayoutCaptionCount; ++i) m_settings.m_captions[i] = dialog.m_captions[i];
}

void CPhotoboothSettingsDlg::OnTouchscreen() {
  // The controls are read first so the touchscreen page receives the image folder as typed. The
  // buttons, keyboard choice, keyboard timeout and exit password all come back only on OK.
  if (!UpdateData(TRUE)) return;
  CTouchscreenSettings dialog(this);
  for (int i = 0; i < kPhotoboothTouchscreenButtonCount; ++i) dialog.m_buttons[i] = m_settings.m_touchscreenButtons[i];
  dialog.m_nKeyboard = m_settings.m_nPhotoboothKeyboard;
  dialog.m_strImagesFolder = m_settings.m_strPhotoboothImageDir;
  dialog.m_nKeyboardTimeout = m_nKeyboardTimeout;
  dialog.m_strExitPassword = m_strExitPassword;
  if (dialog.DoModal() != IDOK) return;
  for (int i = 0; i < kPhotoboothTouchscreenButtonCount; ++i) m_settings.m_touchscreenButtons[i] = dialog.m_buttons[i];
  m_settings.m_nPhotoboothKeyboard = dialog.m_nKeyboard;
  m_nKeyboardTimeout = dialog.m_nKeyboardTimeout;
  m_strExitPassword = dialog.m_strExitPassword;
}

// The profile names and the default profile index are exchanged as copies and written back only on
// OK.
void CPhotoboothSettingsDlg::OnProfiles() {
  CPhotoboothProfilesDlg dialog(this);
  for (int i = 0; i < kPhotoboothProfileCount; ++i) dialog.m_strProfiles[i] = m_settings.m_strPhotoboothProfiles[i];
  dialog.m_nDefaultProfile = m_settings.m_nPhotoboothDefaultProfile;
  if (dialog.DoModal() != IDOK) return;
  for (int i = 0; i < kPhotoboothProfileCount; ++i) m_settings.m_strPhotoboothProfiles[i] = dialog.m_strProfiles[i];
  m_settings.m_nPhotoboothDefaultProfile = dialog.m_nDefaultProfile;
}

void CPhotoboothSettingsDlg::OnSaveSettings() {
  // The printer question comes before the file choice. Printer records go into the file only if
  // the user agreed and both device buffers were copied and are non-empty; otherwise a null
  // pointer writes the settings alone.
  if (!UpdateData(TRUE)) return;
  const bool withPrinter = ::MessageBoxA(m_hWnd,
                                         "Do you wish to save the current printer settings with the photo booth settings?",
                                         "Tavorin", MB_YESNO | MB_ICONQUESTION) == IDYES;
  CFileDialog dialog(FALSE, nullptr, nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                     "XML file (*.xml)|*.xml||", this);
  dialog.m_ofn.lpstrTitle = "Save Photobooth Settings";
  if (dialog.DoModal() != IDOK) return;
  CString path = dialog.GetPathName();
  // The extension test ignores case. For example, "booth" becomes "booth.xml", while "BOOTH.XML"
  // stays as it is.
  if (path.Right(4).CompareNoCase(".xml") != 0) path += ".xml";
  PhotoboothPrinterRecords printer;
  bool havePrinter = withPrinter && CopyApplicationPrinter(printer.devMode, printer.devNames) &&
                     !printer.devMode.empty() && !printer.devNames.empty();
  CString error;
  if (!WritePhotoboothSettingsFile(path, m_settings, true, havePrinter ? &printer : nullptr, error))
    ShowPhotoboothFileError(m_hWnd, error);
}

void CPhotoboothSettingsDlg::OnLoadSettings() {
  // After a successful read, the int inactivity timeout is refreshed from the loaded setting, and
  // the application printer is replaced when the file carried one. The controls, swatch and
  // enabling are then redrawn from m_settings.
  if (!UpdateData(TRUE)) return;
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR,
                     "Photobooth settings (*.xml)|*.xml||", this);
  dialog.m_ofn.lpstrTitle = "Load Photobooth Settings";
  if (dialog.DoModal() != IDOK) return;
  PhotoboothFileReadResult result;
  CString error;
  if (!ReadPhotoboothSettingsFile(dialog.GetPathName(), m_settings, true, result, error)) {
    ShowPhotoboothFileError(m_hWnd, error);
    return;
  }
  // The value goes through DWORD to int, the reverse of the save-direction copy in DoDataExchange.
  m_nInactivityTimeout = static_cast<int>(static_cast<DWORD>(m_settings.m_nPhotoboothInactivityTimeout));
  if (result.hasPrinter)
    if (AppPrinterSettings* app = GetAppPrinterSettings())
      app->SetPrinterSettings(result.printer.devMode.data(), static_cast<DWORD>(result.printer.devMode.size()),
                              result.printer.devNames.data(), static_cast<DWORD>(result.printer.devNames.size()));
  if (result.layoutChangedWarning) ShowLayoutChangedWarning(m_hWnd);
  UpdateData(FALSE);
  UpdateFontDisplay();
  EnableControls();
}

BOOL CPhotoboothSettingsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Sharpen, custom layout and start options are consumed here whatever the notification. On a
  // click or a selection change, the controls are read, with the read's result ignored, and
  // enabling is recomputed.
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  switch (id) {
    case IDC_PBS_SHARPEN:
    case IDC_PBS_CUSTOM_LAYOUT:
      if (code == BN_CLICKED) {
        UpdateData(TRUE);
        EnableControls();
      }
      return TRUE;
    case IDC_PBS_START_OPTIONS:
      if (code == CBN_SELCHANGE) {
        UpdateData(TRUE);
        EnableControls();
      }
      return TRUE;
    default:
      break;
  }
  // Every other non-click notification goes to CDialog. Clicks are sent to their handlers, and
  // unknown ids also fall back to CDialog.
  if (code != BN_CLICKED) return CDialog::OnCommand(wParam, lParam);
  switch (id) {
    case IDC_PBS_IMAGE_DIR_BROWSE: OnBrowseImageDir(); return TRUE;
    case IDC_PBS_FONT: OnFont(); return TRUE;
    case IDC_PBS_COLOUR: OnColour(); return TRUE;
    case IDC_PBS_EDIT_CAPTIONS: OnEditCaptions(); return TRUE;
    case IDC_PBS_CUSTOM_LAYOUT_SETTINGS: OnCustomLayout(); return TRUE;
    case IDC_PBS_OUTPUT_SETTINGS: OnOutputSettings(); return TRUE;
    case IDC_PBS_PROFILES: OnProfiles(); return TRUE;
    case IDC_PBS_TOUCHSCREEN: OnTouchscreen(); return TRUE;
    case IDC_PBS_SAVE: OnSaveSettings(); return TRUE;
    case IDC_PBS_LOAD: OnLoadSettings(); return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
  }
}
