/*
 * Shows a full-screen popup in which every pixel of kColorKey is see-through, for the booth's
 * countdown. The constructor registers the dialog template once per process and creates the window
 * modeless. OnInitDialog makes it layered and unfocusable, sizes it by maximizing and then hides
 * it, and fills a client-sized bitmap with the key colour. OnPaint copies that bitmap, or fills
 * with the key colour when there is none. Show raises the window without moving or resizing it.
 */
#include "photobooth/TransparentOverlayDlg.h"

#include "platform/user/paint.h"

// Any pixel painted exactly this colour shows whatever lies beneath, because of LWA_COLORKEY.
const COLORREF CTransparentOverlayDlg::kColorKey = RGB(1, 2, 3);

CTransparentOverlayDlg::CTransparentOverlayDlg(CWnd* parent) : CDialog(IDD_TRANSPARENT_OVERLAY, parent) {
  static bool registered = false;
  if (!registered) {
    registered = true;
    DlgTemplate overlay{IDD_TRANSPARENT_OVERLAY, "Photobooth Countdown Overlay Window", {}, WS_POPUP};
    overlay.manualLayout = true;
    AfxRegisterDialogTemplate(overlay);
  }
  Create(IDD_TRANSPARENT_OVERLAY, parent);
}

BOOL CTransparentOverlayDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText("Photobooth Countdown Overlay Window");
  // It only shows the countdown: the keyboard stays with the booth under it.
  ModifyStyleEx(0, WS_EX_LAYERED | WS_EX_NOACTIVATE);
  SetLayeredWindowAttributes(kColorKey, 0, LWA_COLORKEY);
  // Maximizing first gives the client the screen's size for the bitmap below; the window then
  // stays hidden until Show.
  ShowWindow(SW_SHOWMAXIMIZED);
  ShowWindow(SW_HIDE);
  CRect client;
  GetClientRect(&client);
  CDC screen;
  screen.CreateCompatibleDC(nullptr);
  m_surface = std::make_unique<CBitmap>();
  // The bitmap is at least 1 × 1, even for an empty client area.
  if (m_surface->CreateCompatibleBitmap(&screen, client.Width() > 0 ? client.Width() : 1,
                                        client.Height() > 0 ? client.Height() : 1)) {
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(m_surface.get());
    dc.FillSolidRect(&client, kColorKey);
    dc.SelectObject(old);
  } else {
    m_surface.reset();
  }
  // FALSE leaves the input focus unset.
  return FALSE;
}

void CTransparentOverlayDlg::Show() {
  if (m_hWnd) SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

// Skipping the erase leaves all drawing to OnPaint.
BOOL CTransparentOverlayDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CTransparentOverlayDlg::OnPaint() {
  CPaintDC dc(this);
  if (!dc.m_hDC) return;
  CRect client;
  GetClientRect(&client);
  if (!m_surface) {
    dc.FillSolidRect(&client, kColorKey);
    return;
  }
  CDC memory;
  memory.CreateCompatibleDC(nullptr);
  CBitmap* old = memory.SelectObject(m_surface.get());
  dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}
