/*
 * Runs a maximised dialog for editing a photobooth print layout. Each layout box has a row of
 * controls: an image combo, five edits and a "..." button. A renderer paints the page beside that
 * grid, and an editor handles mouse, key and menu edits on the page. m_model is the working copy:
 * OnInitDialog fills it from the stored boxes and captions, and only OnOK writes it back.
 * MoveDataToControls copies the model into the controls and remembers the text it showed, so
 * ReadTypedRows can read back only the rows the user changed. RecordUndo is the renderer's
 * m_recordUndo hook and keeps a linear list of snapshots. A half-second timer copies live changes
 * from the position dialog and the caption editor into the model.
 */
#include "printlayout/PhotoboothCustomLayoutDlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "platform/gdi/wingdi.h"
#include "platform/mfc/colordialog.h"
#include "platform/mfc/winapp.h"
#include "platform/user/cursor.h"
#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "platform/user/messagebox.h"
#include "platform/user/paint.h"
#include "platform/user/winuser.h"
#include "platform/win32/files.h"
#include "platform/win32/sync.h"
#include "platform/winspool/globalmem.h"
#include "printlayout/PhotoboothPrinterSetupDlg.h"
#include "printlayout/PrintLayoutFile.h"
#include "printlayout/PresetPrintLayoutsDlg.h"
#include "printlayout/PrinterMargins.h"
#include "support/ProgramGlobals.h"

// Image combos indexed by box row. Row r's combo, edits and button share index r across these
// three tables, and OnCommand maps a control ID back to its row through them.
const int kLayoutRowCombo[12] = {1138, 1139, 1140, 1141, 1142, 1143, 1144, 1145, 1146, 1147, 1148, 1149};
// Each row's five edits are left, top, width, height and angle, in that order. MoveDataToControls
// and ReadRow index them this way, and field 4 is always the angle.
const int kLayoutRowEdits[12][5] = {{1198, 1199, 1196, 1197, 1200}, {1204, 1205, 1206, 1207, 1240},
                                    {1208, 1209, 1210, 1211, 1241}, {1212, 1213, 1214, 1215, 1242},
                                    {1216, 1217, 1218, 1219, 1243}, {1220, 1221, 1222, 1223, 1244},
                                    {1224, 1225, 1226, 1227, 1245}, {1228, 1229, 1230, 1231, 1246},
                                    {1232, 1233, 1234, 1235, 1247}, {1236, 1237, 1238, 1239, 1248},
                                    {1250, 1251, 1252, 1253, 1254}, {1255, 1256, 1257, 1258, 1259}};
// The "..." buttons; each one opens the position dialog for its own row.
const int kLayoutRowButton[12] = {1328, 1334, 1335, 1336, 1337, 1338, 1339, 1340, 1341, 1342, 1343, 1344};

namespace {

// Edit backgrounds for used rows, selected and not selected; rows with no image get 0 instead (see
// UpdateControls).
const COLORREF kSelectedRow = 0xC8FFC8;
const COLORREF kUnselectedRow = 0xFFFFFF;

// Registers the dialog template and the accelerator table the first time a dialog is constructed;
// the static flag makes every later construction skip the work.
void RegisterResources() {
  static bool done = false;
  if (done) return;
  done = true;
  using K = DlgItemKind;
  DlgTemplate dialogTemplate{IDD_PHOTOBOOTH_CUSTOM_LAYOUT, "Photobooth Custom Layout", {}};
  dialogTemplate.grid.headings = {"Image", "Left", "Top", "Width", "Height", "Angle", ""};
  // The cells of each grid row follow the seven headings: the combo, the five edits, and the
  // button under the empty last heading.
  for (int row = 0; row < kLayoutBoxCount; ++row) {
    std::vector<DlgItem> cells{{kLayoutRowCombo[row], K::Combo, ""}};
    for (int field = 0; field < 5; ++field) cells.push_back({kLayoutRowEdits[row][field], K::Edit, ""});
    cells.push_back({kLayoutRowButton[row], K::Button, "..."});
    dialogTemplate.grid.rows.push_back(cells);
  }
  dialogTemplate.items = {
      {IDC_LAYOUT_SHOW_COLOUR, K::Check, "Show background colour", nullptr, 0, 0, "Images"},
      {IDC_LAYOUT_SWATCH, K::Picture, "Background colour:", nullptr, 40, 16, "Images"},
      {IDC_LAYOUT_CHOOSE_COLOUR, K::Button, "...", nullptr, 0, 0, "Images"},
      {IDC_LAYOUT_SHOW_BACKGROUND, K::Check, "Show background.jpg", nullptr, 0, 0, "Images"},
      {IDC_LAYOUT_IMPORT_BACKGROUND, K::Button, "Import background...", nullptr, 0, 0, "Images"},
      {IDC_LAYOUT_DELETE_BACKGROUND, K::Button, "Delete", nullptr, 0, 0, "Images"},
      {IDC_LAYOUT_SHOW_OVERLAY, K::Check, "Show overlay.png", nullptr, 0, 0, "Images"},
      {IDC_LAYOUT_IMPORT_OVERLAY, K::Button, "Import overlay...", nullptr, 0, 0, "Images"},
      {IDC_LAYOUT_DELETE_OVERLAY, K::Button, "Delete", nullptr, 0, 0, "Images"},
      {IDC_LAYOUT_SHOW_CAPTIONS, K::Check, "Show captions", nullptr, 0, 0, "Captions"},
      {IDC_LAYOUT_EDIT_CAPTIONS, K::Button, "Edit captions...", nullptr, 0, 0, "Captions"},
      {IDC_LAYOUT_SHOW_MARGINS, K::Check, "Show printer margins", nullptr, 0, 0, "Printer"},
      {IDC_LAYOUT_PRINTER_SETUP, K::Button, "Printer Setup...", nullptr, 0, 0, "Printer"},
      {IDC_LAYOUT_TEST_PAGE, K::Button, "Print Test Page", nullptr, 0, 0, "Printer"},
      {IDC_LAYOUT_IMPORT, K::Button, "Import layout...", nullptr, 0, 0, "Layout"},
      {IDC_LAYOUT_EXPORT, K::Button, "Export layout...", nullptr, 0, 0, "Layout"},
      {IDC_LAYOUT_PRESETS, K::Button, "Preset Layouts...", nullptr, 0, 0, "Layout"},
      {IDC_LAYOUT_UNDO, K::Button, "Undo"},
      {IDC_LAYOUT_REDO, K::Button, "Redo"},
      {IDOK, K::DefButton, "OK"},
      {IDCANCEL, K::Button, "Cancel"}};
  // The thick frame lets the user resize the dialog. WM_SIZE then drops the size caches and
  // redraws the page to fit.
  dialogTemplate.style |= WS_THICKFRAME | WS_MAXIMIZE;
  dialogTemplate.paintedClientArea = true;
  AfxRegisterDialogTemplate(dialogTemplate);

  // Plain arrows nudge the selection, Shift with an arrow runs the ...10 nudges, Ctrl with Left or
  // Right turns it, Ctrl+Shift runs the ...15 turns, and Ctrl with a letter selects, undoes or
  // redoes.
  const BYTE key = FVIRTKEY, shift = FVIRTKEY | FSHIFT, ctrl = FVIRTKEY | FCONTROL, both = ctrl | FSHIFT;
  const ACCEL keys[] = {{key, VK_UP, ID_LAYOUT_NUDGE_UP},
                        {key, VK_DOWN, ID_LAYOUT_NUDGE_DOWN},
                        {key, VK_LEFT, ID_LAYOUT_NUDGE_LEFT},
                        {key, VK_RIGHT, ID_LAYOUT_NUDGE_RIGHT},
                        {shift, VK_UP, ID_LAYOUT_NUDGE_UP10},
                        {shift, VK_DOWN, ID_LAYOUT_NUDGE_DOWN10},
                        {shift, VK_LEFT, ID_LAYOUT_NUDGE_LEFT10},
                        {shift, VK_RIGHT, ID_LAYOUT_NUDGE_RIGHT10},
                        {ctrl, VK_RIGHT, ID_LAYOUT_TURN_RIGHT},
                        {ctrl, VK_LEFT, ID_LAYOUT_TURN_LEFT},
                        {both, VK_RIGHT, ID_LAYOUT_TURN_RIGHT15},
                        {both, VK_LEFT, ID_LAYOUT_TURN_LEFT15},
                        {ctrl, 'A', ID_LAYOUT_SELECT_ALL},
                        {ctrl, 'P', ID_LAYOUT_SELECT_PHOTOS},
                        {ctrl, 'N', ID_LAYOUT_SELECT_NONE},
                        {ctrl, 'I', ID_LAYOUT_INVERT_SELECTION},
                        {ctrl, 'Z', IDC_LAYOUT_UNDO},
                        {ctrl, 'Y', IDC_LAYOUT_REDO}};
  AddAcceleratorResource(IDR_LAYOUT_EDITOR_KEYS, keys, static_cast<int>(sizeof(keys) / sizeof(keys[0])));
}

// Returns a new moveable, zero-filled global block holding the same bytes, owned by the caller. It
// returns null when block is null or empty, or when allocating or locking fails. Each step runs
// only if the one before succeeded. A copy that could not be locked is freed, and GlobalFree
// returns null on success, so no half-made block is returned.
HGLOBAL CopyBlock(HGLOBAL block) {
  if (!block) return nullptr;
  const SIZE_T size = GlobalSize(block);
  HGLOBAL copy = size ? GlobalAlloc(GHND, size) : nullptr;
  void* from = copy ? GlobalLock(block) : nullptr;
  void* to = from ? GlobalLock(copy) : nullptr;
  if (to) std::memcpy(to, from, size);
  if (from) GlobalUnlock(block);
  if (to) GlobalUnlock(copy);
  if (copy && !to) copy = GlobalFree(copy);
  return copy;
}

// Copies of the application's printer blocks, so that a cancelled setup can give them back.
void CopyApplicationPrinter(HGLOBAL* devMode, HGLOBAL* devNames) {
  *devMode = *devNames = nullptr;
  CWinApp* app = AfxGetApp();
  if (!app) return;
  // The application's printer lock, when there is one, is held so that the two handles are copied
  // as one consistent pair.
  if (app->m_pPrinterLock) EnterCriticalSection(app->m_pPrinterLock);
  *devMode = CopyBlock(app->m_hDevMode);
  *devNames = CopyBlock(app->m_hDevNames);
  if (app->m_pPrinterLock) LeaveCriticalSection(app->m_pPrinterLock);
}

// The keys a text field uses itself, select all and the caret's moves, stay with the field that
// has the keyboard: Ctrl+A there selects the typed number, not every box of the layout.
bool IsTextFieldKey(const MSG& msg) {
  // Eight bytes hold "edit" and its terminator; a longer class name comes back cut short and fails
  // the case-insensitive compare.
  char name[8] = "";
  if (::GetClassNameA(msg.hwnd, name, sizeof(name)) <= 0 || strcasecmp(name, "edit") != 0) return false;
  // The high bit of GetKeyState means the key is down. Example: Ctrl+Right in an edit moves the
  // caret by a word and does not turn the box, while Up and Down still reach the accelerators.
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0, alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  switch (msg.wParam) {
    case 'A': return control && !alt;
    case VK_LEFT:
    case VK_RIGHT: return !alt;
    default: return false;
  }
}

// %g drops trailing zeros: 15.0 shows as "15" and 12.5 as "12.5". MoveDataToControls uses this
// text both to fill and to compare the angle field.
CString FormatAngle(double angle) {
  CString text;
  text.Format("%g", angle);
  return text;
}

}  // namespace

// The lambdas capture this, so the renderer and editor must not call them once the dialog is gone.
// RegisterResources runs here so the template exists before DoModal creates the window.
CPhotoboothCustomLayoutDlg::CPhotoboothCustomLayoutDlg(CWnd* parent, int aspectWidth, int aspectHeight)
    : CDialog(IDD_PHOTOBOOTH_CUSTOM_LAYOUT, parent), m_nAspectWidth(aspectWidth), m_nAspectHeight(aspectHeight) {
  RegisterResources();
  m_model.aspectWidth = aspectWidth;
  m_model.aspectHeight = aspectHeight;
  m_renderer.m_recordUndo = [this](int tag) { RecordUndo(tag); };
  m_editor.redraw = [this](int tag) { Redraw(tag); };
  m_editor.refreshControls = [this] { UpdateControls(); };
  // Capture is released only when this dialog holds it, so another window's capture is left alone.
  m_editor.capture = [this](bool on) {
    if (on)
      ::SetCapture(m_hWnd);
    else if (::GetCapture() == m_hWnd)
      ::ReleaseCapture();
  };
  m_editor.messageBox = [this](const char* text, UINT type) { return Ask(text, type); };
}

// m_hSwatch is the last bitmap given to the swatch control, and the dialog frees it here.
CPhotoboothCustomLayoutDlg::~CPhotoboothCustomLayoutDlg() {
  if (m_hSwatch) DeleteObject(m_hSwatch);
}

int CPhotoboothCustomLayoutDlg::Ask(const char* text, UINT type) { return ::MessageBoxA(m_hWnd, text, "Tavorin", type); }

// Example: a directory "dir" and the name "overlay.png" give "dir/overlay.png".
CString CPhotoboothCustomLayoutDlg::LayerPath(const char* name) const { return m_strImageDir + "/" + name; }

// The metrics are zeroed first so that, with no printer DC, the page reads as 0 x 0 and not as the
// old printer's size.
void CPhotoboothCustomLayoutDlg::ReadPageMetrics() {
  m_model.pageWidth = m_model.pageHeight = m_model.dpiX = m_model.dpiY = 0;
  if (HDC dc = CreateApplicationPrinterDC()) {
    m_model.pageWidth = GetDeviceCaps(dc, HORZRES);
    m_model.pageHeight = GetDeviceCaps(dc, VERTRES);
    m_model.dpiX = GetDeviceCaps(dc, LOGPIXELSX);
    m_model.dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    DeleteDC(dc);
  }
}

BOOL CPhotoboothCustomLayoutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Dropped files arrive as WM_DROPFILES, which OnWndMsg passes to OnDropFiles.
  DragAcceptFiles(TRUE);
  ShowWindow(SW_SHOWMAXIMIZED);
  SetWindowText("Photobooth Custom Layout: " + m_strImageDir);
  for (int row = 0; row < kLayoutBoxCount; ++row)
    for (int field = 0; field < 5; ++field) m_edits[row][field].SubclassDlgItem(kLayoutRowEdits[row][field], this);
  // The selection and undo state start empty each time the window is created.
  m_renderer.m_selectedBoxes.clear();
  m_renderer.m_selectedCaptions.clear();
  m_renderer.m_strImagesFolder = m_strImageDir;
  m_undo.clear();
  m_nUndoPosition = 0;
  m_bUndoSuspended = false;
  m_nLastUndoTag = 0;
  GetPrinterMargins(m_model.leftMargin, m_model.topMargin, m_model.rightMargin, m_model.bottomMargin);
  m_hAccelerators = LoadAccelerators(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDR_LAYOUT_EDITOR_KEYS));
  HINSTANCE program = AfxGetInstanceHandle() ? AfxGetInstanceHandle() : reinterpret_cast<HINSTANCE>(0x400000);
  m_hMoveCursor = LoadCursor(program, MAKEINTRESOURCE(IDC_LAYOUT_CURSOR_MOVE));
  m_hRotateCursor = LoadCursor(program, MAKEINTRESOURCE(IDC_LAYOUT_CURSOR_ROTATE));
  m_hSizeAllCursor = LoadCursor(nullptr, IDC_SIZEALL);
  m_hArrowCursor = LoadCursor(nullptr, IDC_ARROW);

  // The photo count is clamped to 0..kMaxLayoutPhotos before StoredToEditBox uses it to convert
  // each stored box.
  m_model.photos = std::clamp(m_nNumberOfPhotos, 0, kMaxLayoutPhotos);
  m_model.background = m_backgroundColour;
  for (int i = 0; i < kLayoutBoxCount; ++i) m_model.boxes[i] = StoredToEditBox(m_layoutBoxes[i], m_model.photos);
  for (int i = 0; i < kLayoutCaptionCount; ++i) m_model.captions[i] = m_captions[i];
  // The combos are filled before MoveDataToControls, because CB_SETCURSEL needs the entries to be
  // there already.
  FillCombos();
  ReadPageMetrics();
  // Timer 1 fires every 500 ms into OnTimer1 (see WM_TIMER below); OnOK and OnCancel kill it.
  SetTimer(1, 500, nullptr);
  MoveDataToControls();
  UpdateControls();
  // This is set last, so kill-focus and size messages during setup read nothing from half-filled
  // controls.
  m_bInitialised = true;
  return TRUE;
}

// A combo's index is the box's image value: 0 is "None", 1 to photos are photo numbers, and photos
// + 1 is the QR code. Example: with 3 photos the entries are None, 1, 2, 3, QR code, and the QR
// code is index 4.
void CPhotoboothCustomLayoutDlg::FillCombos() {
  for (int row = 0; row < kLayoutBoxCount; ++row) {
    HWND combo = ::GetDlgItem(m_hWnd, kLayoutRowCombo[row]);
    if (!combo) continue;
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("None"));
    for (int photo = 1; photo <= m_model.photos; ++photo) {
      CString text;
      text.Format("%d", photo);
      ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(text)));
    }
    ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("QR code"));
  }
}

// Returns the client x of the right edge of the first row's "..." button, or 0 when there is no
// such button. The renderer draws the page to the right of this edge.
int CPhotoboothCustomLayoutDlg::ControlsRight() const {
  RECT button{0, 0, 0, 0};
  if (HWND dots = ::GetDlgItem(m_hWnd, kLayoutRowButton[0])) {
    ::GetWindowRect(dots, &button);
    POINT corner{button.right, button.bottom};
    ::ScreenToClient(m_hWnd, &corner);
    return corner.x;
  }
  return 0;
}

void CPhotoboothCustomLayoutDlg::MoveDataToControls() {
  if (!m_hWnd) return;
  for (int row = 0; row < kLayoutBoxCount; ++row) {
    const LayoutEditBox& box = m_model.boxes[row];
    ::SendDlgItemMessageA(m_hWnd, kLayoutRowCombo[row], CB_SETCURSEL,
                          static_cast<WPARAM>(std::clamp(box.image, 0, m_model.photos + 1)), 0);
    const int values[4] = {box.left, box.top, box.width, box.height};
    for (int field = 0; field < 5; ++field) {
      CString text;
      if (field < 4)
        text.Format("%d", values[field]);
      else
        text = FormatAngle(box.rotation);
      CString now;
      GetDlgItemText(kLayoutRowEdits[row][field], now);
      // Text is written only when it differs, so an edit the user is typing in keeps its caret and
      // selection.
      if (now != text) SetDlgItemText(kLayoutRowEdits[row][field], text);
      // This is what ReadTypedRows compares against to tell typed changes from text the dialog
      // wrote itself.
      m_shownText[row][field] = text;
    }
  }
  // s_show is a static of the renderer class, so these five checkboxes mirror flags shared by
  // every renderer.
  const LayoutShowFlags& show = PhotoboothLayoutRenderer::s_show;
  CheckDlgButton(IDC_LAYOUT_SHOW_BACKGROUND, show.background ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_LAYOUT_SHOW_OVERLAY, show.overlay ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_LAYOUT_SHOW_CAPTIONS, show.captions ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_LAYOUT_SHOW_COLOUR, show.backgroundColour ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_LAYOUT_SHOW_MARGINS, show.printerMargins ? BST_CHECKED : BST_UNCHECKED);
}

void CPhotoboothCustomLayoutDlg::ReadControls() {
  if (!m_hWnd) return;
  for (int row = 0; row < kLayoutBoxCount; ++row) {
    LayoutEditBox& box = m_model.boxes[row];
    const LRESULT selected = ::SendDlgItemMessageA(m_hWnd, kLayoutRowCombo[row], CB_GETCURSEL, 0, 0);
    // CB_ERR, which is -1, means nothing is selected, and the box keeps its old image.
    if (selected >= 0) box.image = static_cast<int>(selected);
    ReadRow(row);
  }
  LayoutShowFlags& show = PhotoboothLayoutRenderer::s_show;
  show.background = IsDlgButtonChecked(IDC_LAYOUT_SHOW_BACKGROUND) == BST_CHECKED;
  show.overlay = IsDlgButtonChecked(IDC_LAYOUT_SHOW_OVERLAY) == BST_CHECKED;
  show.captions = IsDlgButtonChecked(IDC_LAYOUT_SHOW_CAPTIONS) == BST_CHECKED;
  show.backgroundColour = IsDlgButtonChecked(IDC_LAYOUT_SHOW_COLOUR) == BST_CHECKED;
  show.printerMargins = IsDlgButtonChecked(IDC_LAYOUT_SHOW_MARGINS) == BST_CHECKED;
}

void CPhotoboothCustomLayoutDlg::ReadRow(int row) {
  if (!m_hWnd || row < 0 || row >= kLayoutBoxCount) return;
  LayoutEditBox& box = m_model.boxes[row];
  int* values[4] = {&box.left, &box.top, &box.width, &box.height};
  for (int field = 0; field < 4; ++field) {
    CString text;
    GetDlgItemText(kLayoutRowEdits[row][field], text);
    *values[field] = ParseLayoutInt(text);
  }
  CString angle;
  GetDlgItemText(kLayoutRowEdits[row][4], angle);
  char* end = nullptr;
  // strtod reads the leading number, and text with no number gives 0. Example: "12.5x" gives 12.5.
  // An infinite or NaN result is stored as 0.
  const double value = std::strtod(angle, &end);
  box.rotation = std::isfinite(value) ? value : 0.0;
}

// Reads back only rows where some edit's text differs from m_shownText, and returns whether any
// row was read. Before initialisation it reads nothing. One differing field is enough, because
// ReadRow reads all five fields of the row.
bool CPhotoboothCustomLayoutDlg::ReadTypedRows() {
  if (!m_hWnd || !m_bInitialised) return false;
  bool read = false;
  for (int row = 0; row < kLayoutBoxCount; ++row) {
    for (int field = 0; field < 5; ++field) {
      CString now;
      GetDlgItemText(kLayoutRowEdits[row][field], now);
      if (now == m_shownText[row][field]) continue;
      ReadRow(row);
      read = true;
      break;
    }
  }
  return read;
}

// On success row and field give the edit's place in kLayoutRowEdits. On failure both are left past
// their loop ends, so callers must test the result.
bool CPhotoboothCustomLayoutDlg::RowEditOf(int id, int& row, int& field) {
  for (row = 0; row < kLayoutBoxCount; ++row)
    for (field = 0; field < 5; ++field)
      if (kLayoutRowEdits[row][field] == id) return true;
  return false;
}

void CPhotoboothCustomLayoutDlg::PaintSwatch() {
  HWND swatch = ::GetDlgItem(m_hWnd, IDC_LAYOUT_SWATCH);
  if (!swatch) return;
  RECT client{0, 0, 0, 0};
  ::GetClientRect(swatch, &client);
  // A control with no area gets no bitmap.
  if (client.right <= 0 || client.bottom <= 0) return;
  HDC screen = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ old = SelectObject(screen, bitmap);
  HBRUSH fill = CreateSolidBrush(m_model.background);
  FillRect(screen, &client, fill);
  DeleteObject(fill);
  HGDIOBJ oldPen = SelectObject(screen, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(screen, GetStockObject(NULL_BRUSH));
  // With the null brush selected, Rectangle draws only the black outline and keeps the fill.
  Rectangle(screen, 0, 0, client.right, client.bottom);
  SelectObject(screen, oldBrush);
  SelectObject(screen, oldPen);
  // The bitmap is taken out of the memory DC before DeleteDC, so it can be handed to the control.
  SelectObject(screen, old);
  DeleteDC(screen);
  ::SendMessageA(swatch, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
  // The old bitmap is freed only after the control holds the new one.
  if (m_hSwatch) DeleteObject(m_hSwatch);
  m_hSwatch = bitmap;
}

void CPhotoboothCustomLayoutDlg::UpdateControls() {
  if (!m_hWnd) return;
  for (int row = 0; row < kLayoutBoxCount; ++row) {
    // A row counts as used when its image is 1 or more; 0 is "None".
    const bool used = m_model.boxes[row].image >= 1;
    const std::vector<int>& selected = m_renderer.m_selectedBoxes;
    const bool isSelected = std::find(selected.begin(), selected.end(), row) != selected.end();
    // Example: an unused row gets 0, a used row in m_selectedBoxes gets kSelectedRow, and any
    // other used row gets kUnselectedRow.
    const COLORREF colour = !used ? 0 : isSelected ? kSelectedRow : kUnselectedRow;
    for (CMyEdit& edit : m_edits[row])
      if (edit.m_hWnd) edit.SetBackgroundColour(colour);
    ::EnableWindow(::GetDlgItem(m_hWnd, kLayoutRowButton[row]), used);
  }
  const bool captions = IsDlgButtonChecked(IDC_LAYOUT_SHOW_CAPTIONS) == BST_CHECKED;
  // A child dialog the opener did not give stays greyed.
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LAYOUT_EDIT_CAPTIONS), captions && m_childDialogs.editCaptions);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LAYOUT_IMPORT), m_childDialogs.browseTemplates != nullptr);
  PaintSwatch();
  // Show background is enabled when any of background.jpg, header.jpg or footer.jpg exists, but
  // Delete only when background.jpg exists.
  const bool background = PathFileExistsA(LayerPath("background.jpg"));
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LAYOUT_SHOW_BACKGROUND),
                 background || PathFileExistsA(LayerPath("header.jpg")) || PathFileExistsA(LayerPath("footer.jpg")));
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LAYOUT_DELETE_BACKGROUND), background);
  const bool overlay = PathFileExistsA(LayerPath("overlay.png"));
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LAYOUT_SHOW_OVERLAY), overlay);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LAYOUT_DELETE_OVERLAY), overlay);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LAYOUT_CHOOSE_COLOUR),
                 IsDlgButtonChecked(IDC_LAYOUT_SHOW_COLOUR) == BST_CHECKED);
  if (!::GetFocus()) ::SetFocus(::GetDlgItem(m_hWnd, kLayoutRowCombo[0]));
}

void CPhotoboothCustomLayoutDlg::DrawLayout(HDC dc, int undoTag) {
  RECT client{0, 0, 0, 0};
  GetClientRect(&client);
  // ControlsRight tells the renderer where the control grid ends, so the page is drawn clear of
  // it.
  m_renderer.DrawLayout(dc, client.right, client.bottom, ControlsRight(), undoTag);
}

// The order matters: typed values go into the model first, then the page is drawn with the undo
// tag, and then the model's values, possibly changed, go back into the edits.
void CPhotoboothCustomLayoutDlg::Redraw(int undoTag) {
  if (!m_hWnd) return;
  // A value typed but not yet taken would be written over by the boxes below.
  ReadTypedRows();
  if (HDC dc = ::GetDC(m_hWnd)) {
    DrawLayout(dc, undoTag);
    ::ReleaseDC(m_hWnd, dc);
  }
  MoveDataToControls();
}

// ---- Undo ----

LayoutUndoSnapshot CPhotoboothCustomLayoutDlg::CurrentState() const {
  // Selection and show flags are part of each snapshot, so undo also brings back what was selected
  // and shown.
  LayoutUndoSnapshot state;
  state.photos = m_model.photos;
  state.background = m_model.background;
  state.show = PhotoboothLayoutRenderer::s_show;
  state.boxSelection = m_renderer.m_selectedBoxes;
  state.captionSelection = m_renderer.m_selectedCaptions;
  for (int i = 0; i < kLayoutBoxCount; ++i) state.boxes[i] = m_model.boxes[i];
  for (int i = 0; i < kLayoutCaptionCount; ++i) state.captions[i] = m_model.captions[i];
  return state;
}

// Fields are compared one by one, the rotation as an exact double, and the selections as whole
// vectors in order.
bool CPhotoboothCustomLayoutDlg::SameState(const LayoutUndoSnapshot& a, const LayoutUndoSnapshot& b) {
  const LayoutShowFlags &x = a.show, &y = b.show;
  if (a.photos != b.photos || a.background != b.background || x.background != y.background ||
      x.overlay != y.overlay || x.captions != y.captions || x.backgroundColour != y.backgroundColour ||
      x.printerMargins != y.printerMargins || a.boxSelection != b.boxSelection ||
      a.captionSelection != b.captionSelection)
    return false;
  for (int i = 0; i < kLayoutBoxCount; ++i) {
    const LayoutEditBox &p = a.boxes[i], &q = b.boxes[i];
    if (p.image != q.image || p.rotation != q.rotation || p.left != q.left || p.top != q.top || p.width != q.width ||
        p.height != q.height)
      return false;
  }
  for (int i = 0; i < kLayoutCaptionCount; ++i)
    if (a.captions[i] != b.captions[i]) return false;
  return true;
}

void CPhotoboothCustomLayoutDlg::UpdateUndoButtons() {
  if (!m_hWnd) return;
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LAYOUT_UNDO), m_nUndoPosition > 0);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_LAYOUT_REDO), m_nUndoPosition + 1 < static_cast<int>(m_undo.size()));
}

// Records the current state as an undo step. Consecutive calls with the same nonzero tag merge
// into one step. Example: with snapshots S0 and S1 at position 1, a call with tag 7 pushes S2, and
// a second tag-7 call replaces S2 rather than adding S3. A call with tag 0 always adds a new step.
void CPhotoboothCustomLayoutDlg::RecordUndo(int tag) {
  // While recording is suspended, by a restore or by the position dialog, nothing is stored. The
  // tag is cleared so the next recording starts a new step.
  if (m_bUndoSuspended) {
    m_nLastUndoTag = 0;
    return;
  }
  LayoutUndoSnapshot state = CurrentState();
  if (!m_undo.empty()) {
    // The position is clamped before use, since OnPrinterSetup resets it to 0 whatever the list
    // holds.
    m_nUndoPosition = std::clamp(m_nUndoPosition, 0, static_cast<int>(m_undo.size()) - 1);
    // An unchanged state adds nothing and keeps the redo tail; only the tag is remembered.
    if (SameState(state, m_undo[m_nUndoPosition])) {
      m_nLastUndoTag = tag;
      return;
    }
    // A real change drops every redo state past the current position.
    m_undo.erase(m_undo.begin() + m_nUndoPosition + 1, m_undo.end());
  }
  if (tag != 0 && tag == m_nLastUndoTag && !m_undo.empty())
    m_undo.back() = std::move(state);
  else
    m_undo.push_back(std::move(state));
  m_nUndoPosition = static_cast<int>(m_undo.size()) - 1;
  UpdateUndoButtons();
  m_nLastUndoTag = tag;
}

// Applies the snapshot at m_nUndoPosition. Recording is suspended for the whole restore, so the
// Redraw inside it records nothing.
void CPhotoboothCustomLayoutDlg::RestoreUndo() {
  if (m_undo.empty()) return;
  m_nUndoPosition = std::clamp(m_nUndoPosition, 0, static_cast<int>(m_undo.size()) - 1);
  const LayoutUndoSnapshot& state = m_undo[m_nUndoPosition];
  m_bUndoSuspended = true;
  const bool margins = PhotoboothLayoutRenderer::s_show.printerMargins;
  // The combos are refilled only when the photo count changes, because their entries depend on it.
  if (m_model.photos != state.photos) {
    m_model.photos = state.photos;
    FillCombos();
  }
  m_model.background = state.background;
  PhotoboothLayoutRenderer::s_show = state.show;
  PhotoboothLayoutRenderer::s_show.printerMargins = margins;
  m_renderer.m_selectedBoxes = state.boxSelection;
  m_renderer.m_selectedCaptions = state.captionSelection;
  for (int i = 0; i < kLayoutBoxCount; ++i) m_model.boxes[i] = state.boxes[i];
  for (int i = 0; i < kLayoutCaptionCount; ++i) m_model.captions[i] = state.captions[i];
  // The margins flag ends with the snapshot's value, and a change repaints the whole window, as in
  // OnShowClicked.
  if (margins != state.show.printerMargins) {
    PhotoboothLayoutRenderer::s_show.printerMargins = state.show.printerMargins;
    Invalidate();
  }
  MoveDataToControls();
  UpdateControls();
  Redraw(0);
  m_bUndoSuspended = false;
  UpdateUndoButtons();
}

void CPhotoboothCustomLayoutDlg::OnUndo() {
  // Undo never moves below the first snapshot, and redo never past the last.
  if (m_nUndoPosition <= 0) return;
  --m_nUndoPosition;
  RestoreUndo();
}

void CPhotoboothCustomLayoutDlg::OnRedo() {
  if (m_nUndoPosition + 1 >= static_cast<int>(m_undo.size())) return;
  ++m_nUndoPosition;
  RestoreUndo();
}

// ---- Commands ----

void CPhotoboothCustomLayoutDlg::OnComboChanged(int row) {
  // ReadControls picks up the new combo choice along with every row's typed values.
  ReadControls();
  LayoutEditBox& box = m_model.boxes[row];
  // A box that now has an image but is 10 units or less in width or height gets a default size.
  // Example: choosing photo 2 for a 0 x 0 row.
  if (box.image >= 1 && (box.width <= 10 || box.height <= 10))
    ApplyDefaultBoxSize(box, m_model.photos, m_model.pageWidth, m_model.pageHeight, m_nAspectWidth, m_nAspectHeight);
  m_renderer.m_selectedBoxes.clear();
  m_renderer.m_selectedCaptions.clear();
  // The selection becomes just this row, or nothing when "None" was chosen.
  if (box.image >= 1) m_renderer.m_selectedBoxes.push_back(row);
  Redraw(0);
  UpdateControls();
}

void CPhotoboothCustomLayoutDlg::OnShowClicked(int id) {
  // Taken before ReadControls overwrites s_show from the checkboxes.
  const bool marginsBefore = PhotoboothLayoutRenderer::s_show.printerMargins;
  ReadControls();
  if (id == IDC_LAYOUT_SHOW_CAPTIONS) m_renderer.m_selectedCaptions.clear();
  UpdateControls();
  if (id == IDC_LAYOUT_SHOW_MARGINS && marginsBefore && !PhotoboothLayoutRenderer::s_show.printerMargins) {
    // The margin strips go back to the dialog's background.
    Invalidate();
    return;
  }
  Redraw(0);
}

void CPhotoboothCustomLayoutDlg::OnChooseColour() {
  CColorDialog dialog(m_model.background, CC_RGBINIT | CC_SOLIDCOLOR | CC_ANYCOLOR, this);
  if (dialog.DoModal() != IDOK) return;
  m_model.background = dialog.GetColor();
  PaintSwatch();
  Redraw(0);
}

void CPhotoboothCustomLayoutDlg::OnPresets() {
  CPresetPrintLayoutsDlg presets(this, m_nAspectWidth, m_nAspectHeight);
  if (presets.DoModal() != IDOK) return;
  // The photo count becomes the highest image number in the preset, capped at kMaxLayoutPhotos.
  // Example: images 1, 2 and 4 give 4 photos.
  int photos = 0;
  for (int i = 0; i < kLayoutBoxCount; ++i) {
    const PhotoboothCustomLayoutBox& stored = presets.m_boxes[i];
    LayoutEditBox& box = m_model.boxes[i];
    box.image = stored.image;
    box.left = stored.left;
    box.top = stored.top;
    // Stored boxes keep right and bottom edges and the angle in tenths of a degree. Example: left
    // 100 and right 700 give width 600, and a rotation of 150 gives 15.0.
    box.width = stored.right - stored.left;
    box.height = stored.bottom - stored.top;
    box.rotation = stored.rotation / 10.0;
    photos = std::max(photos, stored.image);
  }
  m_model.photos = std::min(photos, kMaxLayoutPhotos);
  FillCombos();
  m_renderer.m_selectedBoxes.clear();
  m_renderer.m_selectedCaptions.clear();
  Redraw(0);
  UpdateControls();
}

void CPhotoboothCustomLayoutDlg::OnPrinterSetup() {
  CWinApp* app = AfxGetApp();
  HGLOBAL devMode = nullptr, devNames = nullptr;
  CopyApplicationPrinter(&devMode, &devNames);
  // Centre of the old printable area. Example: margins of 50 and 50 on a 2000-wide page put it at
  // 1000. On an 1800 page with margins of 40 and 60 the new centre is 890, so every box and
  // caption moves by -110.
  const int oldX = (m_model.leftMargin + m_model.pageWidth - m_model.rightMargin) / 2;
  const int oldY = (m_model.topMargin + m_model.pageHeight - m_model.bottomMargin) / 2;
  CPhotoboothPrinterSetupDlg dialog(this);
  if (dialog.DoModal() == IDOK) {
    // Cached renderings are dropped before the new page metrics and margins are read.
    m_renderer.DropAllCaches();
    ReadPageMetrics();
    m_nUndoPosition = 0;
    GetPrinterMargins(m_model.leftMargin, m_model.topMargin, m_model.rightMargin, m_model.bottomMargin);
    // The layout keeps its place on the printable area.
    const int dx = (m_model.leftMargin + m_model.pageWidth - m_model.rightMargin) / 2 - oldX;
    const int dy = (m_model.topMargin + m_model.pageHeight - m_model.bottomMargin) / 2 - oldY;
    for (LayoutEditBox& box : m_model.boxes) box.left += dx, box.top += dy;
    for (PhotoboothCaption& caption : m_model.captions) caption.m_nLeft += dx, caption.m_nTop += dy;
    Invalidate();
    Redraw(0);
    UpdateControls();
    if (devMode) GlobalFree(devMode);
    if (devNames) GlobalFree(devNames);
  } else if (app && devNames) {
    app->SelectPrinter(devNames, devMode, TRUE);
  } else {
    if (devMode) GlobalFree(devMode);
    if (devNames) GlobalFree(devNames);
  }
}

void CPhotoboothCustomLayoutDlg::OnContextMenu(POINT client) {
  // No menu opens while any window holds the mouse, for example during a drag.
  if (::GetCapture()) return;
  m_editor.PrepareContextMenu(0, client);
  const std::vector<LayoutMenuEntry> entries = m_editor.BuildContextMenu();
  // Builds the menu recursively, so submenus nest. An entry with an id of 0 and no submenu becomes
  // a separator.
  std::function<HMENU(const std::vector<LayoutMenuEntry>&)> build = [&](const std::vector<LayoutMenuEntry>& list) {
    HMENU menu = CreatePopupMenu();
    for (const LayoutMenuEntry& entry : list) {
      if (!entry.submenu.empty()) {
        AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(build(entry.submenu)), entry.text.c_str());
      } else if (entry.id == 0) {
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      } else {
        // Commands whose dialogs the opener did not give stay greyed.
        const bool missing = (entry.id == ID_LAYOUT_EDIT_CAPTION && !m_childDialogs.editCaptions) ||
                             (entry.id == ID_LAYOUT_EDIT_QRCODE && !m_childDialogs.editQRCode);
        AppendMenu(menu, MF_STRING | (entry.enabled && !missing ? MF_ENABLED : MF_GRAYED), entry.id,
                   entry.text.c_str());
      }
    }
    return menu;
  };
  HMENU menu = build(entries);
  POINT screen = client;
  ::ClientToScreen(m_hWnd, &screen);
  m_editor.m_bContextMenu = true;
  // TPM_RETURNCMD returns the chosen ID, or 0 when the menu is dismissed. The command is sent only
  // after the menu is destroyed, and it takes the same OnCommand path as a key.
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x,
                                                       screen.y, 0, m_hWnd, nullptr));
  m_editor.m_bContextMenu = false;
  DestroyMenu(menu);
  if (chosen) SendMessage(WM_COMMAND, chosen, 0);
}

BOOL CPhotoboothCustomLayoutDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  // Of a row edit's notifications only kill-focus acts; the rest, typing included, are swallowed
  // without a redraw.
  if (int row = 0, field = 0; RowEditOf(id, row, field)) {
    // Leaving a row's edit takes what was typed there.
    if (code == EN_KILLFOCUS && m_bInitialised && ReadTypedRows()) {
      Redraw(0);
      UpdateControls();
    }
    return TRUE;
  }
  for (int row = 0; row < kLayoutBoxCount; ++row) {
    if (id == kLayoutRowCombo[row]) {
      if (code == CBN_SELCHANGE) OnComboChanged(row);
      return TRUE;
    }
    if (id == kLayoutRowButton[row]) {
      OnEditPosition(row);
      return TRUE;
    }
  }
  if (id == ID_LAYOUT_EDIT_POSITION) {
    // Edit position from the menu acts only when exactly one box is selected.
    if (m_renderer.m_selectedBoxes.size() == 1) OnEditPosition(m_renderer.m_selectedBoxes[0]);
    return TRUE;
  }
  switch (id) {
    case IDC_LAYOUT_SHOW_BACKGROUND:
    case IDC_LAYOUT_SHOW_OVERLAY:
    case IDC_LAYOUT_SHOW_COLOUR:
    case IDC_LAYOUT_SHOW_CAPTIONS:
    case IDC_LAYOUT_SHOW_MARGINS:
      if (code == BN_CLICKED) OnShowClicked(id);
      return TRUE;
    case IDC_LAYOUT_CHOOSE_COLOUR: OnChooseColour(); return TRUE;
    case IDC_LAYOUT_IMPORT_BACKGROUND: ImportLayer(true); return TRUE;
    case IDC_LAYOUT_IMPORT_OVERLAY: ImportLayer(false); return TRUE;
    case IDC_LAYOUT_DELETE_BACKGROUND: DeleteLayer(true); return TRUE;
    case IDC_LAYOUT_DELETE_OVERLAY: DeleteLayer(false); return TRUE;
    case IDC_LAYOUT_PRINTER_SETUP: OnPrinterSetup(); return TRUE;
    case IDC_LAYOUT_PRESETS: OnPresets(); return TRUE;
    case IDC_LAYOUT_EXPORT: OnExportLayout(); return TRUE;
    case IDC_LAYOUT_IMPORT: OnImportLayout(); return TRUE;
    case IDC_LAYOUT_EDIT_CAPTIONS: OnEditCaptions(); return TRUE;
    case ID_LAYOUT_EDIT_QRCODE: OnEditQRCode(); return TRUE;
    case IDC_LAYOUT_TEST_PAGE: PrintLayout(); return TRUE;
    case IDC_LAYOUT_UNDO: OnUndo(); return TRUE;
    case IDC_LAYOUT_REDO: OnRedo(); return TRUE;
    default: break;
  }
  // The editor's keys and menu entries act on the boxes as typed.
  if (ReadTypedRows()) Redraw(0);
  // IDs the editor does not handle go to CDialog, which is where OK and Cancel end up.
  if (m_editor.OnCommand(static_cast<UINT>(id))) return TRUE;
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CPhotoboothCustomLayoutDlg::PreTranslateMessage(MSG* msg) {
  // Return in a row's edit takes its values; it does not close the editor as OK would.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    int row = 0, field = 0;
    // This applies only to row edits that are direct children of this dialog.
    if (RowEditOf(::GetDlgCtrlID(msg->hwnd), row, field) && ::GetParent(msg->hwnd) == m_hWnd) {
      ReadTypedRows();
      Redraw(0);
      UpdateControls();
      return TRUE;
    }
  }
  // Auto-repeated key-downs pass too, so a held arrow keeps nudging.
  if (msg->message == WM_KEYDOWN && !(msg->lParam & 0x4000) && m_hAccelerators && !IsTextFieldKey(*msg) &&
      TranslateAccelerator(m_hWnd, m_hAccelerators, msg))
    return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

BOOL CPhotoboothCustomLayoutDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The casts to short keep coordinates left of or above the window negative, as they can be while
  // the mouse is captured.
  const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      if (HDC dc = BeginPaint(m_hWnd, &paint)) {
        DrawLayout(dc, 0);
        EndPaint(m_hWnd, &paint);
      }
      if (result) *result = 0;
      return TRUE;
    }
    case WM_SIZE:
      if (m_bInitialised) {
        // The base class handles the resize first. Then the whole window repaints with the size
        // caches dropped; before initialisation WM_SIZE goes only to the base class.
        CDialog::OnWndMsg(message, wParam, lParam, result);
        Invalidate();
        m_renderer.DropSizeCaches();
        Redraw(0);
        return TRUE;
      }
      break;
    case WM_GETMINMAXINFO:
      if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) {
        info->ptMinTrackSize.x = 640;
        info->ptMinTrackSize.y = 480;
      }
      if (result) *result = 0;
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The click finds the boxes where the typed values put them.
      if (ReadTypedRows()) Redraw(0);
      // A click the editor does not take goes on to CDialog.
      if (m_editor.OnLButtonDown(static_cast<UINT>(wParam), point)) {
        if (result) *result = 0;
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE:
      m_editor.OnMouseMove(static_cast<UINT>(wParam), point);
      break;
    case WM_LBUTTONUP:
      // Button-up reaches the editor only during a drag or while this dialog holds the capture.
      if (m_editor.m_nDragMode || ::GetCapture() == m_hWnd) m_editor.OnLButtonUp(static_cast<UINT>(wParam), point);
      break;
    case WM_RBUTTONUP:
      OnContextMenu(point);
      if (result) *result = 0;
      return TRUE;
    case WM_SETCURSOR: {
      HCURSOR cursor = nullptr;
      switch (m_editor.CursorToShow()) {
        case LayoutCursor::Move: cursor = m_hMoveCursor; break;
        case LayoutCursor::Rotate: cursor = m_hRotateCursor; break;
        case LayoutCursor::SizeAll: cursor = m_hSizeAllCursor; break;
        case LayoutCursor::None: break;
      }
      // wParam is the window under the pointer, so child controls keep their own cursors;
      // LayoutCursor::None leaves the cursor to default handling.
      if (cursor && reinterpret_cast<HWND>(wParam) == m_hWnd) {
        ::SetCursor(cursor);
        if (result) *result = TRUE;
        return TRUE;
      }
      break;
    }
    case WM_TIMER:
      if (wParam == 1) {
        OnTimer1();
        if (result) *result = 0;
        return TRUE;
      }
      break;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      if (result) *result = 0;
      return TRUE;
    default: break;
  }
  return CDialog::OnWndMsg(message, wParam, lParam, result);
}

// Opens the modal position dialog for one used row; m_pPositionDlg blocks a second one. Recording
// is suspended while it is open, so the timer's live copies are not stored as steps. The Redraw
// after resuming records the outcome.
void CPhotoboothCustomLayoutDlg::OnEditPosition(int row) {
  if (row < 0 || row >= kLayoutBoxCount || m_model.boxes[row].image < 1 || m_pPositionDlg) return;
  m_renderer.m_selectedBoxes.assign(1, row);
  m_renderer.m_selectedCaptions.clear();
  Redraw(0);
  UpdateControls();
  const LayoutEditBox before = m_model.boxes[row];
  CPhotoPositionEditDlg dialog(this);
  dialog.m_box = before;
  m_bUndoSuspended = true;
  m_pPositionDlg = &dialog;
  const INT_PTR result = dialog.DoModal();
  m_pPositionDlg = nullptr;
  LayoutEditBox& box = m_model.boxes[row];
  if (result == IDOK) {
    box = dialog.m_box;
    // A width or height of zero or less is derived from the aspect, with integer truncation.
    // Example: aspect 3:2 and height 400 give width 600.
    if (box.width <= 0 && m_nAspectHeight) box.width = box.height * m_nAspectWidth / m_nAspectHeight;
    if (box.height <= 0 && m_nAspectWidth) box.height = box.width * m_nAspectHeight / m_nAspectWidth;
  } else {
    // Cancel puts back the box as it was, undoing the live previews the timer applied.
    box = before;
  }
  m_bUndoSuspended = false;
  Redraw(0);
  UpdateControls();
}

// Runs on each tick of timer 1. It copies caption-editor changes, and the open position dialog's
// values for the single selected row, into the model and redraws.
void CPhotoboothCustomLayoutDlg::OnTimer1() {
  if (MirrorCaptionEditor()) Redraw(0);
  CPhotoPositionEditDlg* dialog = m_pPositionDlg;
  if (!dialog || !dialog->m_hWnd || m_renderer.m_selectedBoxes.size() != 1) return;
  const int row = m_renderer.m_selectedBoxes[0];
  LayoutEditBox& typed = dialog->m_box;
  const LayoutEditBox& box = m_model.boxes[row];
  const bool same = typed.image == box.image && typed.rotation == box.rotation && typed.left == box.left &&
                    typed.top == box.top && typed.width == box.width && typed.height == box.height;
  if (same && !dialog->m_bMoveToCenter) return;
  if (dialog->m_bMoveToCenter) {
    dialog->m_bMoveToCenter = FALSE;
    const int pageWidth = m_model.pageWidth, pageHeight = m_model.pageHeight;
    // A box wider or taller than the page, narrower than 101 or shorter than 51 is replaced rather
    // than moved.
    if (typed.width > pageWidth || typed.height > pageHeight || typed.width < 101 || typed.height < 51) {
      // Too big or too small to centre sensibly: a fresh box of a third of the page.
      typed.rotation = 0;
      typed.width = pageWidth / 3;
      // Example: on a 2400-wide page with aspect 3:2 the new box is 800 wide and 533 tall, with
      // its left edge at 800.
      typed.height = m_nAspectWidth ? typed.width * m_nAspectHeight / m_nAspectWidth : typed.width;
      typed.left = (pageWidth - typed.width) / 2;
      typed.top = (pageHeight - typed.height) / 2;
    } else {
      // Centring uses the centre of the rotated outline, so a turned box is centred as drawn.
      const LayoutBoxOutline outline = ComputeBoxOutline(typed.left, typed.top, typed.width, typed.height, typed.rotation);
      typed.left += pageWidth / 2 - outline.centre.x;
      typed.top += pageHeight / 2 - outline.centre.y;
    }
    dialog->PushValues();
  }
  // Only the model's copy gets a missing width or height from the aspect; the dialog keeps the
  // values as typed.
  LayoutEditBox copy = typed;
  if (copy.width < 1 && m_nAspectHeight) copy.width = copy.height * m_nAspectWidth / m_nAspectHeight;
  if (copy.height < 1 && m_nAspectWidth) copy.height = copy.width * m_nAspectHeight / m_nAspectWidth;
  m_model.boxes[row] = copy;
  Redraw(0);
}

// Every photo number from 1 to photos must be used by at least one box. Example: 3 photos with
// boxes on images 1 and 3 list "image 2 not defined" and ask whether to save anyway.
void CPhotoboothCustomLayoutDlg::OnOK() {
  ReadControls();
  CString missing;
  for (int photo = 1; photo <= m_model.photos; ++photo) {
    bool used = false;
    for (const LayoutEditBox& box : m_model.boxes) used = used || box.image == photo;
    if (used) continue;
    CString line;
    line.Format("image %d not defined\n", photo);
    missing += line;
  }
  if (!missing.IsEmpty() && Ask("ERROR:\n" + missing + "\n\nDo you want to save the settings?", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // The stored members that the opener reads are written only here, after the check passes or the
  // user agrees.
  for (int i = 0; i < kLayoutBoxCount; ++i) m_layoutBoxes[i] = EditToStoredBox(m_model.boxes[i], m_model.photos);
  for (int i = 0; i < kLayoutCaptionCount; ++i) m_captions[i] = m_model.captions[i];
  m_nNumberOfPhotos = m_model.photos;
  m_backgroundColour = m_model.background;
  KillTimer(1);
  // The focus leaves the edits as the window closes; with the flag cleared, those kill-focus
  // messages read nothing.
  m_bInitialised = false;  // the focus leaving the edits as the window goes reads nothing
  EndDialog(IDOK);
}

void CPhotoboothCustomLayoutDlg::OnCancel() {
  // As in OnOK, the timer stops before the window goes, and the flag is cleared so closing reads
  // no edits.
  KillTimer(1);
  m_bInitialised = false;
  CDialog::OnCancel();
}
