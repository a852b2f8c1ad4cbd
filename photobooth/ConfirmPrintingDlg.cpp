/*
 * A full-screen dialog shows the session's page, or its animated GIF, over a background picture.
 * The guest can choose copies, confirm or cancel printing, or, when the background is a sharing
 * screen, share the picture or print it. Accelerator keys, touch areas and the two buttons all
 * lead to the same handlers. A 200 ms timer hides the copies text and ends the dialog after
 * inactivity, and sub-screens open through RunSubScreen, which stops that timeout while they show.
 * Painting goes into a memory bitmap that is copied to this window and to the booth window.
 */
#include "photobooth/ConfirmPrintingDlg.h"

#include <ctime>
#include <string>

#include "photobooth/BoothView.h"
#include "keyboard/KeyboardDialog.h"
#include "keyboard/KeyboardLayout.h"
#include "keyboard/KeyboardResource.h"
#include "keyboard/MyMessageBox.h"
#include "photobooth/FullscreenDlg.h"
#include "settings/TouchActionTable.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/mfc/dlgtemplate.h"
#include "platform/mfc/windowdc.h"
#include "platform/user/cursor.h"
#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "platform/win32/codepage.h"
#include "platform/win32/files.h"
#include "printlayout/PrinterMargins.h"
#include "support/ImageGIF.h"

namespace {

// Commands of table 223.
enum : UINT {
  kCopies1 = 32886,
  // The copies commands must stay consecutive, 32888 to 32891 for 2 to 5 and 32844 to 32847 for 6
  // to 9, because the key table and CopiesOfCommand count on it.
  kCopies2 = 32888,
  kCopies5 = 32891,
  kCopies6 = 32844,
  kCopies9 = 32847,
  kCopiesUp = 32855,
  kCopiesDown = 32856,
  kConfirm = 32895,
  kCancel = 32896,
  kPrint = 32916,
  kFacebook = 32914,
  kEmail = 32915,
  kTwitter = 32970,
  kMms = 32971,
  kEditMessage = 32959,
};

LONGLONG SecondsSince1970() { return static_cast<LONGLONG>(std::time(nullptr)); }

// Builds the dialog template in code and adds the key table, once per process; the buttons are
// placed by OnInitDialog because the template uses manual layout.
void RegisterConfirmPrintingResources() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  DlgTemplate dialog{IDD_CONFIRM_PRINTING,
                     "Morvane Systems Photobooth - confirm printing",
                     {{IDOK, DlgItemKind::DefButton, "&Print"}, {IDCANCEL, DlgItemKind::Button, "Cancel"}},
                     WS_POPUP | WS_VISIBLE};
  dialog.manualLayout = true;
  AfxRegisterDialogTemplate(dialog);
  // Ctrl with a digit picks that many copies (Ctrl+3 sends kCopies2 + 1, which CopiesOfCommand
  // reads as 3); single letters and the keypad plus and minus reach the other commands.
  static const ACCEL keys[] = {
      {FVIRTKEY | FCONTROL, '1', kCopies1},      {FVIRTKEY | FCONTROL, '2', kCopies2},
      {FVIRTKEY | FCONTROL, '3', kCopies2 + 1},  {FVIRTKEY | FCONTROL, '4', kCopies2 + 2},
      {FVIRTKEY | FCONTROL, '5', kCopies5},      {FVIRTKEY | FCONTROL, '6', kCopies6},
      {FVIRTKEY | FCONTROL, '7', kCopies6 + 1},  {FVIRTKEY | FCONTROL, '8', kCopies6 + 2},
      {FVIRTKEY | FCONTROL, '9', kCopies9},      {FVIRTKEY, VK_ADD, kCopiesUp},
      {FVIRTKEY, VK_SUBTRACT, kCopiesDown},      {FVIRTKEY, 'A', kConfirm},
      {FVIRTKEY, 'X', kCancel},                  {FVIRTKEY, 'P', kPrint},
      {FVIRTKEY, 'F', kFacebook},                {FVIRTKEY, 'E', kEmail},
      {FVIRTKEY, 'T', kTwitter},                 {FVIRTKEY, 'S', kMms},
      {FVIRTKEY, 'M', kEditMessage},
  };
  AddAcceleratorResource(IDR_CONFIRM_PRINTING_KEYS, keys, static_cast<int>(sizeof(keys) / sizeof(keys[0])));
}

// Copies keys: 1..9 in command order.
int CopiesOfCommand(UINT id) {
  if (id == kCopies1) return 1;
  // For example, kCopies2 + 2 gives 4; any id outside the ranges gives 0, meaning not a copies
  // command.
  if (id >= kCopies2 && id <= kCopies5) return static_cast<int>(id - kCopies2) + 2;
  if (id >= kCopies6 && id <= kCopies9) return static_cast<int>(id - kCopies6) + 6;
  return 0;
}

std::unique_ptr<Gdiplus::Image> LoadBackground(const CString& path) {
  // The result is null for an empty or missing path, a failed conversion, a load error or a
  // zero-sized picture, and OnPaint then shows plain black.
  if (path.IsEmpty() || !PathFileExistsA(path)) return nullptr;
  // Converts from the ANSI code page to UTF-16 for GDI+; the first call asks for the length,
  // terminator included.
  int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (length <= 0) return nullptr;
  std::u16string wide(static_cast<size_t>(length), u'\0');
  MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), length);
  auto image = std::make_unique<Gdiplus::Image>(reinterpret_cast<const WCHAR*>(wide.c_str()));
  if (image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0 || image->GetHeight() == 0) return nullptr;
  return image;
}

}  // namespace

// Every call inside the dialog goes through these two pointers, so the sharing screen and the
// clock can be swapped as a whole.
INT_PTR (*CConfirmPrintingDlg::s_pfnOpenSharingScreen)(CConfirmPrintingDlg&, int, const ViewSettings&) =
    OpenUploadScreen;
LONGLONG (*CConfirmPrintingDlg::s_pfnNow)() = SecondsSince1970;

// Puts the guest's message in place of each "{message}" token; OnShare applies it to a copy, so
// the dialog's own settings keep the tokens for later edits.
void ReplaceShareMessage(ViewSettings& s, const CString& message) {
  for (CString* text : {&s.m_strPhotoboothFbComment, &s.m_strPhotoboothFbAlbum, &s.m_strPhotoboothFbAlbumDesc, &s.m_strPhotoboothEmailSubject,
                        &s.m_strPhotoboothEmailMsgText, &s.m_strPhotoboothEmailMsgHTML,
                        &s.m_strPhotoboothTwitterComment, &s.m_strMmsMessage})
    text->Replace("{message}", message);
}

CConfirmPrintingDlg::CConfirmPrintingDlg(CWnd* parent, int* copies, const PipSession& image,
                                         const PhotoboothTouchscreenButton* buttons)
    : CDialog(IDD_CONFIRM_PRINTING, parent), m_pCopies(copies), m_image(image), m_pButtons(buttons) {
  // Done before DoModal can run, so the template and key table exist when the dialog is created.
  RegisterConfirmPrintingResources();
}

CConfirmPrintingDlg::~CConfirmPrintingDlg() = default;

int CConfirmPrintingDlg::CropToPrinterMargins() { return ::CropToPrinterMargins(m_image); }

int CConfirmPrintingDlg::CropImage(int x, int y, int width, int height) {
  // The operation rectangle takes inclusive corners: x 10 with width 100 covers 10 to 109.
  cSetOpRectangle(m_image.m_hSession, x, y, x + width - 1, y + height - 1, 0);
  return cOpCrop(m_image.m_hSession);
}

void CConfirmPrintingDlg::RotateImage(int degrees) {
  if (degrees != 0) m_image.Rotate(degrees * 10, false);
}

// Searching from index 1 means a path that starts with "share.jpg" does not count as sharing mode.
bool CConfirmPrintingDlg::IsSharingMode() const { return m_strBackgroundPath.Find("share.jpg", 1) >= 1; }

// Example: client 1920 x 1080, image 3000 x 2000, nothing set. The width 1920 would need height
// 1280, over 1080, so the box is 1620 x 1080 at left 150, top 0. In sharing mode without a set
// size, the room shrinks to the client width less 200 and three quarters of the height.
CRect CConfirmPrintingDlg::ComputePreviewBox(int clientWidth, int clientHeight, int imageWidth, int imageHeight,
                                             bool sharing, int previewX, int previewY, int previewW, int previewH,
                                             int limitWidth, int limitHeight) {
  int maxWidth = clientWidth, maxHeight = clientHeight;
  // A preview size of 5 or less counts as unset.
  bool widthSet = previewW > 5, heightSet = previewH > 5;
  if (sharing && (!widthSet || !heightSet)) {
    maxWidth = clientWidth - 200;
    maxHeight = clientHeight * 3 / 4;
  }
  if (widthSet && previewW < maxWidth) maxWidth = previewW;
  if (heightSet && previewH < maxHeight) maxHeight = previewH;
  // A set position trims the room so that the box ends at the client edge.
  if (previewX > 0 && clientWidth - previewX < maxWidth) maxWidth = clientWidth - previewX;
  if (previewY > 0 && clientHeight - previewY < maxHeight) maxHeight = clientHeight - previewY;
  if (limitWidth > 0 && limitWidth < maxWidth) maxWidth = limitWidth;
  if (limitHeight > 0 && limitHeight < maxHeight) maxHeight = limitHeight;
  // An empty rectangle tells callers there is nothing to draw.
  if (imageWidth <= 0 || imageHeight <= 0 || maxWidth <= 0 || maxHeight <= 0) return CRect(0, 0, 0, 0);
  int width = maxWidth;
  int height = static_cast<int>(static_cast<long long>(width) * imageHeight / imageWidth);
  if (height > maxHeight) {
    height = maxHeight;
    width = static_cast<int>(static_cast<long long>(height) * imageWidth / imageHeight);
  }
  int left = previewX > 0 ? previewX : (clientWidth - width) / 2;
  int top = previewY > 0 ? previewY : (clientHeight - height) / 2;
  return CRect(left, top, left + width, top + height);
}

// In sharing mode, only the share actions apply; otherwise, only copies, print steps, confirm and
// cancel. Touch areas with any other action are ignored.
bool CConfirmPrintingDlg::HandlesAction(int code) const {
  if (IsSharingMode()) {
    switch (code) {
      case kTouchShareFacebook:
      case kTouchShareEmail:
      case kTouchShareClose:
      case kTouchSharePrint:
      case kTouchShareEditMessage:
      case kTouchShareTwitter:
      case kTouchShareMms:
        return true;
      default:
        return false;
    }
  }
  return TouchActionCopies(code) != 0 || code == kTouchIncreasePrints || code == kTouchDecreasePrints ||
         code == kTouchConfirmPrinting || code == kTouchCancelPrinting || code == kTouchConfirmNoJpegCopy;
}

// Edges count as inside. The first area that holds the point and has an action this mode handles
// wins, so an overlapping later area is reached only when the earlier ones do not apply.
int CConfirmPrintingDlg::TouchedAction(CPoint point) const {
  if (!m_pButtons) return 0;
  for (int i = 0; i < kPhotoboothTouchscreenButtonCount; ++i) {
    const PhotoboothTouchscreenButton& area = m_pButtons[i];
    if (point.x < area.left || point.x > area.right || point.y < area.top || point.y > area.bottom) continue;
    if (HandlesAction(area.action)) return area.action;
  }
  return 0;
}

BOOL CConfirmPrintingDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // When the caller gave no booth window, it is taken from the program's view, if there is one.
  if (!m_pBoothWindow) {
    BoothView* view = GetMainBoothView();
    if (view) m_pBoothWindow = view->BoothWindow();
  }
  m_pBackground = LoadBackground(m_strBackgroundPath);
  SetWindowText(m_pBackground ? "Morvane Systems Photobooth - " + m_strBackgroundPath
                              : CString("Morvane Systems Photobooth - confirm printing"));
  ShowWindow(SW_SHOWMAXIMIZED);
  m_hAccel = LoadAccelerators(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDR_CONFIRM_PRINTING_KEYS));
  m_hCursor = LoadCursor(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDC_INVISIBLE_CURSOR));
  bool confirmAreas = false;
  for (int i = 0; m_pButtons && i < kPhotoboothTouchscreenButtonCount; ++i) {
    int code = m_pButtons[i].action;
    confirmAreas |= code == kTouchConfirmPrinting || code == kTouchCancelPrinting || code == kTouchConfirmNoJpegCopy;
  }
  // Buttons are hidden when touch areas already offer confirm or cancel, and in sharing mode;
  // otherwise each is 120 x 40, 60 pixels from the bottom, OK 130 left of centre and Cancel 10
  // right of it.
  m_bHideButtons = confirmAreas || IsSharingMode();
  CRect client;
  GetClientRect(&client);
  for (int id : {IDOK, IDCANCEL}) {
    CWnd* button = GetDlgItem(id);
    if (!button) continue;
    if (m_bHideButtons) {
      button->ShowWindow(SW_HIDE);
      continue;
    }
    int x = id == IDOK ? client.Width() / 2 - 130 : client.Width() / 2 + 10;
    button->MoveWindow(x, client.Height() - 60, 120, 40);
  }
  // Started after the window is maximised, so StartGif measures the full client area.
  if (!m_strGifPath.IsEmpty()) StartGif();
  // The inactivity timeouts count from here.
  m_nLastActivity = s_pfnNow();
  SetTimer(TIMER_CONFIRM_PRINTING, 200);
  SetFocus();
  // FALSE because focus has been set on the dialog explicitly.
  return FALSE;
}

void CConfirmPrintingDlg::StartGif() {
  auto gif = std::make_unique<ImageGIF>(m_strGifPath);
  int width = static_cast<int>(gif->GetWidth()), height = static_cast<int>(gif->GetHeight());
  if (width <= 5 || height <= 5) return;
  CRect client;
  GetClientRect(&client);
  // The scale limit is a percentage of the GIF's own size, 100 by default: a 400 x 300 GIF with
  // limit 150 gets at most 600 x 450.
  int limit = m_nGifScaleLimit > 0 ? m_nGifScaleLimit : 100;
  CRect box = ComputePreviewBox(client.Width(), client.Height(), width, height, IsSharingMode(), m_nPreviewX,
                                m_nPreviewY, m_nPreviewW, m_nPreviewH, width * limit / 100, height * limit / 100);
  // A GIF that is too small or has no room is dropped, so OnPaint draws the page instead.
  if (box.IsRectEmpty()) return;
  gif->InitAnimation();
  gif->m_hWnd = m_hWnd;
  gif->SetDrawRect(box);
  gif->Play();
  m_pGif = std::move(gif);
}

BOOL CConfirmPrintingDlg::PreTranslateMessage(MSG* msg) {
  // Held keys repeat: one press is one command.
  if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && (msg->lParam & (1 << 30))) return TRUE;
  if (m_hAccel && TranslateAcceleratorA(m_hWnd, m_hAccel, msg)) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

BOOL CConfirmPrintingDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  bool sharing = IsSharingMode();
  // A copies command sets the count and confirms at once.
  if (int copies = CopiesOfCommand(id)) {
    OnSetCopies(copies);
    EndDialog(IDOK);
    return TRUE;
  }
  switch (id) {
    case kCopiesUp:
      OnCopiesStep(1);
      return TRUE;
    case kCopiesDown:
      OnCopiesStep(-1);
      return TRUE;
    case kConfirm:
      // Confirm does nothing in sharing mode; Print outside sharing mode ends with the
      // no-JPEG-copy result.
      if (!sharing) EndDialog(IDOK);
      return TRUE;
    case kCancel:
      EndDialog(IDCANCEL);
      return TRUE;
    case kPrint:
      if (sharing) OnShare(SharePrint);
      else EndDialog(CONFIRM_PRINTING_NO_JPEG_COPY);
      return TRUE;
    case kFacebook:
      if (sharing) OnShare(ShareFacebook);
      return TRUE;
    case kEmail:
      if (sharing) OnShare(ShareEmail);
      return TRUE;
    case kTwitter:
      if (sharing) OnShare(ShareTwitter);
      return TRUE;
    case kMms:
      if (sharing) OnShare(ShareMms);
      return TRUE;
    case kEditMessage:
      if (sharing) OnEditMessage();
      return TRUE;
    default:
      break;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CConfirmPrintingDlg::OnSetCopies(int copies) {
  if (m_pCopies) *m_pCopies = copies;
}

void CConfirmPrintingDlg::OnCopiesStep(int step) {
  if (!m_pCopies) return;
  int copies = *m_pCopies + step;
  *m_pCopies = copies < 1 ? 1 : (copies > 20 ? 20 : copies);
  if (!m_hWnd) return;
  // Drawn by the paint, which here repaints the whole window whenever it is drawn on: text put
  // straight onto the window would be painted over at once.
  m_nCopiesTextDeadline = s_pfnNow() + 2;
  Invalidate(FALSE);
}

void CConfirmPrintingDlg::DrawCopiesText(CDC& dc, const CRect& client) {
  // Drawn after the mirror copy, so only this window shows the count, at the bottom right.
  if (m_nCopiesTextDeadline == 0 || !m_pCopies) return;
  CString text;
  text.Format("Copies: %d  ", *m_pCopies);
  SIZE size = dc.GetTextExtent(text);
  dc.TextOut(client.Width() - size.cx, client.Height() - 1 - size.cy, text);
}

template <typename Run>
INT_PTR CConfirmPrintingDlg::RunSubScreen(Run run) {
  int timeout = m_nSharingTimeout;
  m_nSharingTimeout = 0;
  INT_PTR result = run();
  m_nSharingTimeout = timeout;
  m_nLastActivity = s_pfnNow();
  return result;
}

void CConfirmPrintingDlg::OnShare(int kind) {
  // Services that are switched off are ignored silently. Print needs its option, and once the
  // print limit is reached, only the limit message shows.
  if (kind == ShareFacebook && !m_shareSettings.m_bPhotoboothFbUpload) return;
  if (kind == ShareEmail && !m_shareSettings.m_bPhotoboothEmail) return;
  if (kind == SharePrint) {
    if (!m_bPrintOption) return;
    if (m_nPrintLimit > 0 && m_nPrintsMade >= m_nPrintLimit) {
      RunSubScreen([&] {
        CMyMessageBox box(this, m_strLimitMessage, 5, TRUE);
        return box.DoModal();
      });
      return;
    }
  }
  // A copy, so the token replacement never touches m_shareSettings.
  ViewSettings settings = m_shareSettings;
  ReplaceShareMessage(settings, m_strSharingMessage);
  RunSubScreen([&] { return s_pfnOpenSharingScreen(*this, kind, settings); });
  // The print counts once the sharing screen returns, whatever its result.
  if (kind == SharePrint) {
    ++m_nPrintsMade;
    if (m_pPrinted) *m_pPrinted = true;
  }
  Invalidate(FALSE);
}

void CConfirmPrintingDlg::OnEditMessage() {
  CKeyboardDialog keyboard(this, FALSE, KeyboardMessage);
  keyboard.m_layoutFolder = m_strImagesFolder;
  keyboard.Field(0).m_text = m_strSharingMessage;
  INT_PTR result = RunSubScreen([&] { return keyboard.DoModal(); });
  // The edited message is kept only when the keyboard closes with OK.
  if (result == IDOK) m_strSharingMessage = keyboard.Field(0).m_text;
  Invalidate(FALSE);
}

void CConfirmPrintingDlg::OnTimer(UINT_PTR id) {
  if (id != TIMER_CONFIRM_PRINTING) {
    CDialog::OnTimer(id);
    return;
  }
  LONGLONG now = s_pfnNow();
  // When the copies text is due to go, the whole window is repainted, erasing it.
  if (m_nCopiesTextDeadline != 0 && now >= m_nCopiesTextDeadline) {
    m_nCopiesTextDeadline = 0;
    Invalidate(TRUE);
  }
  // Sharing mode has its own timeout; otherwise the program-wide timeout applies, and its action
  // setting picks whether the dialog confirms or cancels. Since the difference must exceed the
  // timeout, 30 means more than 30 seconds.
  if (IsSharingMode()) {
    if (m_nSharingTimeout > 0 && now - m_nLastActivity > m_nSharingTimeout) EndDialog(IDCANCEL);
  } else if (g_nPhotoboothConfirmPrintingTimeout > 0 && now - m_nLastActivity > g_nPhotoboothConfirmPrintingTimeout) {
    EndDialog(g_bPhotoboothConfirmPrintingTimeoutAction ? IDOK : IDCANCEL);
  }
}

// A press only counts as activity; actions happen on release.
void CConfirmPrintingDlg::OnLButtonDown(UINT /*flags*/, CPoint /*point*/) { m_nLastActivity = s_pfnNow(); }

void CConfirmPrintingDlg::OnLButtonUp(UINT /*flags*/, CPoint point) {
  m_nLastActivity = s_pfnNow();
  int code = TouchedAction(point);
  if (code == 0) return;
  if (int copies = TouchActionCopies(code)) {
    OnSetCopies(copies);
    EndDialog(IDOK);
    return;
  }
  switch (code) {
    case kTouchIncreasePrints: OnCopiesStep(1); break;
    case kTouchDecreasePrints: OnCopiesStep(-1); break;
    case kTouchConfirmPrinting: EndDialog(IDOK); break;
    case kTouchCancelPrinting: EndDialog(IDCANCEL); break;
    case kTouchConfirmNoJpegCopy: EndDialog(CONFIRM_PRINTING_NO_JPEG_COPY); break;
    case kTouchShareFacebook: OnShare(ShareFacebook); break;
    case kTouchShareEmail: OnShare(ShareEmail); break;
    case kTouchShareClose: EndDialog(IDCANCEL); break;
    case kTouchSharePrint: OnShare(SharePrint); break;
    case kTouchShareEditMessage: OnEditMessage(); break;
    case kTouchShareTwitter: OnShare(ShareTwitter); break;
    case kTouchShareMms: OnShare(ShareMms); break;
    default: break;
  }
}

BOOL CConfirmPrintingDlg::OnSetCursor(CWnd* /*wnd*/, UINT /*hitTest*/, UINT /*message*/) {
  // Returning TRUE keeps the system from setting its own cursor, so the dialog's cursor stays.
  if (m_hCursor) SetCursor(m_hCursor);
  return TRUE;
}

// Nothing is erased here, because OnPaint covers the whole client area itself.
BOOL CConfirmPrintingDlg::OnEraseBkgnd(CDC* /*dc*/) { return TRUE; }

void CConfirmPrintingDlg::DrawBackground(CDC& dc, const CRect& client) {
  // Black first, then the background at its own size from the top left, unscaled.
  dc.FillSolidRect(&client, RGB(0, 0, 0));
  if (!m_pBackground) return;
  Gdiplus::Graphics graphics(dc.m_hDC);
  graphics.DrawImage(m_pBackground.get(), 0, 0, static_cast<int>(m_pBackground->GetWidth()),
                     static_cast<int>(m_pBackground->GetHeight()));
}

void CConfirmPrintingDlg::DrawImage(CDC& dc, const CRect& client) {
  // A page that did not load (no file, "Print Only") leaves the background alone.
  DWORD width = 0, height = 0;
  m_image.GetImageInfo(width, height);
  if (width == 0 || height == 0) return;
  CRect box = ComputePreviewBox(client.Width(), client.Height(), static_cast<int>(width), static_cast<int>(height),
                                IsSharingMode(), m_nPreviewX, m_nPreviewY, m_nPreviewW, m_nPreviewH);
  if (box.IsRectEmpty()) return;
  m_image.SetDrawFlag(1);
  // The draw call takes inclusive corners, hence the -1s.
  cDrawImage(m_image.m_hSession, dc.m_hDC, box.left, box.top, box.right - 1, box.bottom - 1, 0, 0, 0, 3);
}

void CConfirmPrintingDlg::OnPaint() {
  CPaintDC paint(this);
  if (!paint.m_hDC) return;
  CRect client;
  GetClientRect(&client);
  CDC memory;
  memory.CreateCompatibleDC(nullptr);
  CBitmap surface;
  // The surface is at least 1 x 1 so a zero-sized client still gets a bitmap.
  if (!surface.CreateCompatibleBitmap(&memory, client.Width() > 0 ? client.Width() : 1,
                                      client.Height() > 0 ? client.Height() : 1))
    return;
  CBitmap* old = memory.SelectObject(&surface);
  DrawBackground(memory, client);
  // The page is drawn only while no GIF is playing.
  if (!m_pGif || !m_pGif->IsPlaying()) DrawImage(memory, client);
  paint.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
  // The booth window shows the same picture underneath, pixel for pixel at its top left.
  if (m_pBoothWindow && m_pBoothWindow->m_hWnd) {
    CClientDC booth(m_pBoothWindow);
    if (booth.m_hDC) booth.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
  }
  // The old bitmap is selected back before the surface is destroyed.
  memory.SelectObject(old);
  DrawCopiesText(paint, client);
}
