/*
 * Shows the print layout template files (".pblt" in any letter case) of one folder in a maximized,
 * resizable icon list and returns the path of the one chosen. Scan fills the list control and
 * m_entries in the same order, so an item index is also the index of its entry. DrawItem paints
 * every cell itself from that entry and loads the thumbnail the first time the cell is drawn. The
 * folder can be changed with a folder picker, which rescans it. Dropped template files are copied
 * into the folder after the user confirms, and the copy is then selected. OnOK puts the first
 * selected entry's path in m_strResultPath before the dialog ends.
 */
#include "config/TemplateBrowserDlg.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/text.h"
#include "platform/mfc/ddx.h"
#include "platform/mfc/shlobj.h"
#include "platform/user/controls.h"
#include "platform/user/messagebox.h"
#include "platform/user/shellapi.h"
#include "support/PipSession.h"
#include "support/TopDownDib.h"

namespace fs = std::filesystem;

namespace {

// Inset of the thumbnail square from the top-left corner of the item rectangle that the list
// passes to DrawItem.
const int kCellMargin = 5;
const int kMargin = 7;  // around the list and between the buttons
const int kButtonWidth = 100;
const int kButtonHeight = 26;
const int kFolderLabelHeight = 20;
// Fill behind the thumbnail square and label line of a selected item.
const COLORREF kSelectedBackground = RGB(180, 180, 180);
const char kExtension[] = ".pblt";

// Builds the in-memory dialog resource with the list, folder label, open-folder button, OK and
// Cancel. The constructor calls it so the IDD_TEMPLATE_BROWSER id is registered before the window
// is created.
void RegisterTemplate() {
  using K = DlgItemKind;
  DlgTemplate dialog{IDD_TEMPLATE_BROWSER,
                     "Load Photobooth Print Layout",
                     {{IDC_TEMPLATE_LIST, K::Icons, nullptr},
                      {IDC_TEMPLATE_FOLDER, K::Label, ""},
                      {IDC_TEMPLATE_OPEN_FOLDER, K::Button, "Open folder..."},
                      {IDOK, K::DefButton, "OK"},
                      {IDCANCEL, K::Button, "Cancel"}},
                     WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX};
  // The template gives the controls no positions; LayOut places them on each size change.
  dialog.manualLayout = true;
  AfxRegisterDialogTemplate(dialog);
}

// Case-insensitive suffix test. For example, "Wedding.PBLT" matches. The length check stops a name
// shorter than five characters from being read before its start.
bool HasTemplateExtension(const std::string& name) {
  const size_t length = sizeof(kExtension) - 1;
  return name.size() >= length && strcasecmp(name.c_str() + name.size() - length, kExtension) == 0;
}

// Rows of a 24-bit DIB are padded to a multiple of 4 bytes. For width 5: 15 bytes, plus 3 gives
// 18, masked down to 16.
size_t DibStride(int width) { return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3}; }

// Width in pixels of the text in whatever font is selected into dc; 0 if the call fails, because
// size starts zeroed.
int TextWidth(HDC dc, const std::string& text) {
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// Browse callback: once the folder dialog is up, it selects the path passed as data (the current
// template folder) so browsing starts there. TRUE marks data as a path string.
int CALLBACK SelectStartFolder(HWND window, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED) ::SendMessageA(window, BFFM_SETSELECTION, TRUE, data);
  return 0;
}

}  // namespace

// Returns the text unchanged when it fits. Otherwise it drops characters from the end until the
// rest plus "..." fits. If no characters fit, the result is "..." alone, even when that is wider
// than maxWidth. A null text counts as empty.
CString ShortenTemplateLabel(HDC dc, const char* text, int maxWidth) {
  std::string label = text ? text : "";
  if (TextWidth(dc, label) <= maxWidth) return CString(label.c_str());
  std::string kept = label;
  while (!kept.empty() && TextWidth(dc, kept + "...") > maxWidth) kept.pop_back();
  return CString((kept + "...").c_str());
}

CTemplateBrowserDlg::CTemplateBrowserDlg(CWnd* parent) : CDialog(IDD_TEMPLATE_BROWSER, parent) { RegisterTemplate(); }

// Attaches m_list to the control. Until this runs, m_list.m_hWnd is null and LayOut does nothing.
void CTemplateBrowserDlg::DoDataExchange(CDataExchange* dx) { DDX_Control(dx, IDC_TEMPLATE_LIST, m_list); }

BOOL CTemplateBrowserDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  DragAcceptFiles(TRUE);
  SetWindowText("Load Photobooth Print Layout");
  // 100 is in tenths of a point, so the label font is 10 pt Arial.
  m_labelFont.CreatePointFont(100, "Arial");
  // Measures one label line on a memory DC. "Wqy" covers capitals and descenders. If the
  // measurement fails, m_nLabelHeight keeps its earlier value. This must come before the image
  // list and icon spacing, which both use it.
  if (HDC dc = CreateCompatibleDC(nullptr)) {
    HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(m_labelFont));
    SIZE size{};
    if (GetTextExtentPoint32A(dc, "Wqy", 3, &size) && size.cy > 0) m_nLabelHeight = size.cy;
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  // Adds LVS_NOLABELWRAP to the list's existing style so item labels stay on one line.
  DWORD style = static_cast<DWORD>(m_list.GetStyle());
  ::SetWindowLongPtrA(m_list.m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(style | LVS_NOLABELWRAP));
  // Each cell's image slot is the thumbnail square plus one label line, the same area DrawItem
  // paints.
  m_images.Create(kThumbnailSize, kThumbnailSize + m_nLabelHeight, ILC_COLOR24, 10, 10);
  m_list.SetImageList(&m_images, LVSIL_NORMAL);
  // Gives 10 pixels of space beyond the painted area in each direction.
  m_list.SetIconSpacing(kThumbnailSize + 10, m_nLabelHeight + kThumbnailSize + 10);
  Scan();
  // Maximizes before the layout so LayOut works with the maximized client size.
  ShowWindow(SW_MAXIMIZE);
  CRect client;
  GetClientRect(&client);
  LayOut(client.Width(), client.Height());
  return TRUE;
}

// Trailing separators are stripped, but a lone "/" is kept. For example, "C:\Layouts\" becomes
// "C:\Layouts". The cleaned folder is stored and shown. The list and m_entries are emptied
// together so their indexes stay matched.
void CTemplateBrowserDlg::Scan() {
  std::string folder = m_strTemplateFolder.str();
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  m_strTemplateFolder = folder.c_str();
  SetDlgItemText(IDC_TEMPLATE_FOLDER, m_strTemplateFolder);
  m_list.DeleteAllItems();
  m_entries.clear();
  std::vector<fs::path> found;
  std::error_code error;
  // With an error code, a folder that cannot be opened, or an error while iterating, ends the loop
  // quietly. The list then holds only what was found so far, which may be nothing. An empty folder
  // string means the current directory.
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), error), end; !error && it != end;
       it.increment(error)) {
    std::error_code kindError;
    // An entry whose type cannot be read counts as not a directory and is judged by its extension
    // alone.
    if (it->is_directory(kindError)) continue;
    if (HasTemplateExtension(it->path().filename().string())) found.push_back(it->path());
  }
  // Listed by name, as a directory listing shows them.
  std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    return strcasecmp(a.filename().c_str(), b.filename().c_str()) < 0;
  });
  // List item i shows the file name without its extension. m_entries[i] holds the full path, and
  // its pixels stay empty until the item is first drawn.
  for (const fs::path& path : found) {
    m_list.InsertItem(m_list.GetItemCount(), path.stem().string().c_str(), 0);
    TemplateRGBImage entry;
    entry.path = path.string().c_str();
    m_entries.push_back(std::move(entry));
  }
}

// The buttons sit along the bottom, the folder label above them, and the list fills the rest;
// sizes are clamped at 0. For a client of 800 x 600: buttonTop is 567, labelTop is 540, and the
// list is 786 x 526 at (7,7). Cancel sits at x 693 and OK at x 586.
void CTemplateBrowserDlg::LayOut(int cx, int cy) {
  if (!m_list.m_hWnd) return;
  int buttonTop = cy - kMargin - kButtonHeight;
  int labelTop = buttonTop - kMargin - kFolderLabelHeight;
  m_list.MoveWindow(kMargin, kMargin, std::max(0, cx - 2 * kMargin), std::max(0, labelTop - 2 * kMargin));
  if (CWnd* label = GetDlgItem(IDC_TEMPLATE_FOLDER))
    label->MoveWindow(kMargin, labelTop, std::max(0, cx - 2 * kMargin), kFolderLabelHeight);
  if (CWnd* open = GetDlgItem(IDC_TEMPLATE_OPEN_FOLDER)) open->MoveWindow(kMargin, buttonTop, kButtonWidth, kButtonHeight);
  int cancelLeft = cx - kMargin - kButtonWidth;
  if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->MoveWindow(cancelLeft, buttonTop, kButtonWidth, kButtonHeight);
  if (CWnd* ok = GetDlgItem(IDOK))
    ok->MoveWindow(cancelLeft - kMargin - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
}

void CTemplateBrowserDlg::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  LayOut(cx, cy);
}

// Lays out again from the current client size when the window is shown or hidden.
void CTemplateBrowserDlg::OnShowWindow(BOOL show, UINT status) {
  CDialog::OnShowWindow(show, status);
  CRect client;
  GetClientRect(&client);
  LayOut(client.Width(), client.Height());
}

// The window cannot be dragged smaller than 480 x 320 pixels.
void CTemplateBrowserDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
  CDialog::OnGetMinMaxInfo(info);
  info->ptMinTrackSize.x = 480;
  info->ptMinTrackSize.y = 320;
}

// A non-empty pixel buffer means the thumbnail is already loaded. A failed load leaves the buffer
// empty, so the next draw tries again. Images of zero size or larger than the thumbnail square are
// rejected.
void CTemplateBrowserDlg::LoadThumbnail(TemplateRGBImage& entry) {
  if (!entry.pixels.empty()) return;
  PipSession session;
  if (!cLoadThumbnail(session.m_hSession, entry.path, kThumbnailSize, kThumbnailSize)) return;
  DWORD width = 0, height = 0;
  session.GetImageInfo(width, height);
  BYTE* bits = nullptr;
  if (width == 0 || height == 0 || width > kThumbnailSize || height > kThumbnailSize ||
      !cGetBitsPtr(session.m_hSession, &bits) || !bits)
    return;
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  // Source rows are copied as w*3 bytes into stride-padded rows, with the pad bytes left zero, so
  // the buffer can be drawn as a 24-bit DIB. Width 101 gives a row of 303 bytes and a stride of
  // 304.
  const size_t stride = DibStride(w), row = static_cast<size_t>(w) * 3;
  entry.pixels.assign(stride * h, 0);
  for (int y = 0; y < h; ++y) std::memcpy(entry.pixels.data() + stride * y, bits + row * y, row);
  entry.width = w;
  entry.height = h;
}

void CTemplateBrowserDlg::DrawItem(NMLVCUSTOMDRAW* draw) {
  // OK is enabled only while an item is selected. It is refreshed on every item paint, and a
  // selection change repaints the items.
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(m_list.GetSelectedCount() > 0);
  const int item = static_cast<int>(draw->nmcd.dwItemSpec);
  // An index with no entry draws nothing. OnNotify still skips the default drawing, so the cell
  // stays blank.
  if (item < 0 || item >= static_cast<int>(m_entries.size())) return;
  HDC dc = draw->nmcd.hdc;
  const int left = draw->nmcd.rc.left + kCellMargin, top = draw->nmcd.rc.top + kCellMargin;
  if (m_list.GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED) {
    RECT back{left, top, left + kThumbnailSize, top + kThumbnailSize + m_nLabelHeight};
    HBRUSH grey = CreateSolidBrush(kSelectedBackground);
    FillRect(dc, &back, grey);
    DeleteObject(grey);
  }
  TemplateRGBImage& entry = m_entries[item];
  LoadThumbnail(entry);
  if (!entry.pixels.empty()) {
    // Centres the image in the thumbnail square. An image 20 pixels narrower than the square
    // starts 10 pixels in.
    const int x = left + (kThumbnailSize - entry.width) / 2, y = top + (kThumbnailSize - entry.height) / 2;
    BITMAPINFO info = TopDownDibInfo(entry.width, entry.height, 24);
    // Equal source and destination sizes draw the image at 1:1 scale.
    StretchDIBits(dc, x, y, entry.width, entry.height, 0, 0, entry.width, entry.height, entry.pixels.data(), &info,
                  DIB_RGB_COLORS, SRCCOPY);
    RECT frame{x, y, x + entry.width, y + entry.height};
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(dc, &frame, black);
    DeleteObject(black);
  }
  // The label font is selected only for the text and is restored after it.
  HGDIOBJ oldFont = SelectObject(dc, static_cast<HFONT>(m_labelFont));
  // The item text is the file name without its extension. It is shortened to kLabelWidth and
  // centred under the square.
  CString label = ShortenTemplateLabel(dc, m_list.GetItemText(item, 0), kLabelWidth);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  int width = TextWidth(dc, label.str());
  TextOutA(dc, left + (kThumbnailSize - width) / 2, top + kThumbnailSize, label, label.GetLength());
  SelectObject(dc, oldFont);
}

// On custom draw, the prepaint stage asks for per-item notifications. Each item is then painted by
// DrawItem, and the default painting is skipped. A double click on the list acts as OK.
BOOL CTemplateBrowserDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->idFrom == IDC_TEMPLATE_LIST) {
    if (header->code == NM_CUSTOMDRAW) {
      auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
      if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
      } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        DrawItem(draw);
        *result = CDRF_SKIPDEFAULT;
      } else {
        *result = CDRF_DODEFAULT;
      }
      return TRUE;
    }
    if (header->code == NM_DBLCLK) {
      OnOK();
      *result = 0;
      return TRUE;
    }
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

void CTemplateBrowserDlg::OnOK() {
  // If nothing is selected, or the index has no entry, m_strResultPath becomes empty. The dialog
  // still ends with IDOK.
  int first = m_list.GetNextItem(-1, LVNI_SELECTED);
  // The stored path names the file itself, whatever the case of its extension.
  m_strResultPath = first >= 0 && first < static_cast<int>(m_entries.size()) ? m_entries[first].path : CString();
  EndDialog(IDOK);
}

// Opens a folder picker that starts at the current folder through SelectStartFolder.
// m_strTemplateFolder is not changed while the picker is open, so the string passed in lParam
// stays valid. Cancelling, or choosing an item with no file-system path, leaves the folder as it
// was. The item list is freed before the result is checked.
void CTemplateBrowserDlg::OpenFolder() {
  char name[MAX_PATH] = {};
  BROWSEINFOA info{};
  info.hwndOwner = m_hWnd;
  info.pszDisplayName = name;
  info.lpszTitle = "Select template folder";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = SelectStartFolder;
  info.lParam = reinterpret_cast<LPARAM>(m_strTemplateFolder.GetString());
  LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
  if (!chosen) return;
  char path[MAX_PATH] = {};
  bool got = SHGetPathFromIDListA(chosen, path);
  ILFree(chosen);
  if (!got) return;
  m_strTemplateFolder = path;
  Scan();
}

BOOL CTemplateBrowserDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Only a click on the open-folder button is handled here. Every other command goes to CDialog.
  if (LOWORD(wParam) == IDC_TEMPLATE_OPEN_FOLDER && HIWORD(wParam) == BN_CLICKED) {
    OpenFolder();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// The question is worded for an overwrite when the destination exists and for a copy otherwise.
// Answering No returns false without a further message. Any failed step shows the source and
// destination paths.
bool CTemplateBrowserDlg::CopyDropped(const CString& source, const CString& destination) {
  std::error_code error;
  const std::string name = fs::path(source.str()).filename().string();
  CString question;
  if (fs::exists(destination.str(), error))
    question = CString("There is already a template named '") + name.c_str() +
               "' in your templates folder.\n\nDo you want to overwrite it?";
  else
    question = CString("Copy this photobooth layout template to your templates folder?\n") + name.c_str();
  if (::MessageBoxA(m_hWnd, question, "Tavorin", MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  // Copied beside the destination and renamed over it, so a failed copy never leaves half a file;
  // a template dropped onto itself is refused, as copying it would empty it.
  bool copied = false;
  if (!fs::equivalent(source.str(), destination.str(), error)) {
    // The temporary file is the destination name with ".part" added, for example
    // "Party.pblt.part".
    fs::path temporary = fs::path(destination.str()).concat(".part");
    copied = fs::copy_file(source.str(), temporary, fs::copy_options::overwrite_existing, error) && !error;
    if (copied) fs::rename(temporary, destination.str(), error);
    if (error) {
      copied = false;
      std::error_code ignored;
      fs::remove(temporary, ignored);
    }
  }
  if (!copied) {
    ::MessageBoxA(m_hWnd, CString("Error copying ") + source + "\nto " + destination, nullptr, MB_OK);
    return false;
  }
  return true;
}

// Compares titles case-insensitively with the item text. The first match is selected, focused and
// scrolled into view. With no match, the selection is left alone.
void CTemplateBrowserDlg::SelectTemplate(const CString& title) {
  for (int i = 0; i < m_list.GetItemCount(); ++i) {
    if (strcasecmp(m_list.GetItemText(i, 0), title) != 0) continue;
    m_list.SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(i, FALSE);
    return;
  }
}

// Querying index 0xFFFFFFFF returns the number of dropped files. Names that do not exist, folders,
// and files without the extension are skipped. Each template is copied into the folder under its
// own name. After each successful copy the list is rescanned and that template selected. The
// warning appears only when no dropped file was a template.
void CTemplateBrowserDlg::OnDropFiles(HDROP drop) {
  UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
  bool anyTemplate = false;
  for (UINT i = 0; i < count; ++i) {
    UINT length = DragQueryFileA(drop, i, nullptr, 0);
    // One extra byte leaves room for the terminator DragQueryFileA writes; the resize then drops
    // it.
    std::string path(length + 1, '\0');
    DragQueryFileA(drop, i, path.data(), length + 1);
    path.resize(length);
    std::error_code error;
    if (!fs::exists(path, error) || fs::is_directory(path, error) || !HasTemplateExtension(path)) continue;
    anyTemplate = true;
    fs::path source(path);
    CString destination = m_strTemplateFolder + "/" + source.filename().string().c_str();
    if (!CopyDropped(path.c_str(), destination)) continue;
    Scan();
    SelectTemplate(source.stem().string().c_str());
  }
  // Frees the drop handle only after every file name has been read from it.
  DragFinish(drop);
  if (!anyTemplate)
    ::MessageBoxA(m_hWnd, "You can only drop photobooth template files with a .pblt file extension into this window.",
                "Tavorin", MB_OK | MB_ICONWARNING);
}
