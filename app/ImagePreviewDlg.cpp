/*
 * Shows a JPEG photo at full size in a scrollable dialog. SetImage decodes through MakeBitmap,
 * which uses libjpeg to write straight into a 32-bit top-down DIB, turns the rows when the photo
 * is rotated and writes over the current bitmap when the size matches. SetImage then resets the
 * scroll ranges and keeps the same point in the middle. Bars, wheel and drag all go through
 * Scroll, which clamps the position and repaints. Closing only hides the window, and SetImage does
 * nothing until ShowPreview has set m_bShown.
 */
#include "app/ImagePreviewDlg.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "app/MyQuilletView.h"
#include "app/Resource.h"
#include "platform/gdi/objects.h"
#include "platform/mfc/waitcursor.h"
#include "platform/user/cursor.h"
#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "platform/user/scrollbar.h"
#include "support/JpegMemory.h"
#include "support/TopDownDib.h"
#include "support/TurnPixels.h"

namespace {

// Step sizes in pixels. One wheel notch (delta 120) scrolls 60 pixels.
const int kLinePixels = 10;
const int kWheelPixels = 60;
const COLORREF kBackground = RGB(240, 240, 240);  // the dialog face colour

// Called on each construction. It registers the template with manual layout and the window's own
// three-key accelerator table.
void RegisterPreviewResources() {
  DlgTemplate dialog{IDD_IMAGE_PREVIEW, "Image Preview", {}, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_HSCROLL | WS_VSCROLL};
  dialog.manualLayout = true;
  AfxRegisterDialogTemplate(dialog);
  // Its own keys: the booth window's table has no F7.
  static const ACCEL keys[] = {
      {FVIRTKEY, VK_F7, ID_IMAGE_PREVIEW},
      {FVIRTKEY, VK_F8, IDC_RELEASE},
      {FVIRTKEY, VK_F9, IDC_PREVIEW},
  };
  AddAcceleratorResource(IDR_IMAGE_PREVIEW_KEYS, keys, 3);
}

// Decoded rows are turned into the bitmap this many at a time, so the strip stays in cache.
const int kStripRows = 16;

}  // namespace

CImagePreviewDlg::CImagePreviewDlg(CMyQuilletView* view) : CDialog(IDD_IMAGE_PREVIEW, view), m_pView(view) {
  RegisterPreviewResources();
}

// The dialog owns m_pBitmap. The reuse path of MakeBitmap leaves that ownership unchanged.
CImagePreviewDlg::~CImagePreviewDlg() { delete m_pBitmap; }

BOOL CImagePreviewDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The scroll and sizing styles are forced on again after creation, then the window is sized to
  // 800x600.
  DWORD style = static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_STYLE));
  SetWindowLongPtrA(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(style | WS_HSCROLL | WS_VSCROLL | WS_THICKFRAME));
  SetWindowPos(nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_hDragCursor = LoadCursor(nullptr, IDC_SIZEALL);
  SetScrollRanges();
  return TRUE;
}

void CImagePreviewDlg::ShowPreview() {
  // The accelerators are loaded on the first show and kept from then on.
  if (!m_hAccel) m_hAccel = LoadAcceleratorsA(nullptr, MAKEINTRESOURCE(IDR_IMAGE_PREVIEW_KEYS));
  m_bShown = true;
  ShowWindow(SW_SHOW);
}

CBitmap* CImagePreviewDlg::MakeBitmap(const BYTE* jpeg, DWORD size, int rotation, int& width, int& height,
                                      CBitmap* reuse) {
  // Decoded straight into the screen-depth bitmap's own rows (B,G,R and an opaque fourth byte),
  // turned on the way when the photo is rotated: no second copy of a large photo.
  jpeg_decompress_struct cinfo{};
  // Any exception thrown while decoding reaches the catch below. It frees a DIB made here, never a
  // reused one, and the function returns NULL.
  jpeg_error_mgr error{};
  cinfo.err = InitJpegErrorManager(&error);
  HBITMAP dib = nullptr;
  bool reused = false;
  try {
    jpeg_create_decompress(&cinfo);
    jpeg_memory_src(&cinfo, jpeg, size);
    jpeg_read_header(&cinfo, TRUE);
    // JCS_EXT_BGRX writes four bytes per pixel in the DIB's B,G,R order, so decoded rows land in
    // the bitmap unchanged.
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    const int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
    const bool turned = rotation == 90 || rotation == 270;
    // A quarter turn swaps the sides: a 4000x3000 photo at 90 gives a 3000x4000 bitmap.
    const int outWidth = turned ? h : w, outHeight = turned ? w : h;
    void* bits = nullptr;
    // A bitmap of the same size is written over: a fresh one of a 12 MP photo costs the
    // system a page fault for every 4 KB of it.
    BITMAP kept{};
    // Reuse needs the same sides, 32 bits per pixel, rows of exactly width*4 bytes with no
    // padding, and a bits pointer. Otherwise a new top-down DIB is made.
    if (reuse && reuse->GetSafeHandle() && ::GetObject(reuse->GetSafeHandle(), sizeof kept, &kept) == sizeof kept &&
        kept.bmWidth == outWidth && kept.bmHeight == outHeight && kept.bmBitsPixel == 32 &&
        kept.bmWidthBytes == outWidth * 4 && kept.bmBits) {
      dib = static_cast<HBITMAP>(reuse->GetSafeHandle());
      bits = kept.bmBits;
      reused = true;
    } else {
      BITMAPINFO info = TopDownDibInfo(outWidth, outHeight, 32);
      dib = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
      if (!dib || !bits) throw std::bad_alloc();
    }
    auto* out = static_cast<uint32_t*>(bits);
    // Any rotation other than 90, 180 or 270 (0 included) decodes straight into the bitmap. Row r
    // starts at out + r*w because the DIB is top-down with no row padding.
    if (rotation != 90 && rotation != 180 && rotation != 270) {
      while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[kStripRows];
        // The last strip may be shorter: for h = 100 the final call asks for 100 − 96 = 4 rows.
        int count = std::min<int>(kStripRows, h - static_cast<int>(cinfo.output_scanline));
        for (int j = 0; j < count; ++j)
          rows[j] = reinterpret_cast<JSAMPROW>(out + static_cast<size_t>(cinfo.output_scanline + j) * w);
        // A call that returns no rows is treated as a failure, so the loop cannot spin.
        if (jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count)) == 0) throw std::runtime_error("jpeg");
      }
    } else {
      // Rotated photos pass through a strip of kStripRows source rows, which TurnRows then writes
      // into the bitmap. `top` and `count` tell it which source rows the strip holds.
      std::vector<uint32_t> strip(static_cast<size_t>(w) * kStripRows);
      while (cinfo.output_scanline < cinfo.output_height) {
        const int top = static_cast<int>(cinfo.output_scanline);
        int count = 0;
        // Fill the whole strip; libjpeg may hand back fewer rows per call.
        while (count < kStripRows && cinfo.output_scanline < cinfo.output_height) {
          JSAMPROW rows[kStripRows];
          int want = std::min<int>(kStripRows - count, h - static_cast<int>(cinfo.output_scanline));
          for (int j = 0; j < want; ++j)
            rows[j] = reinterpret_cast<JSAMPROW>(strip.data() + static_cast<size_t>(count + j) * w);
          JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(want));
          if (got == 0) throw std::runtime_error("jpeg");
          count += static_cast<int>(got);
        }
        TurnRows(strip.data(), w, h, top, count, rotation, out, outWidth);
      }
    }
    jpeg_finish_decompress(&cinfo);
    width = outWidth;
    height = outHeight;
  } catch (...) {
    // Only a DIB made here is deleted; a reused one stays with its owner.
    if (dib && !reused) ::DeleteObject(dib);
    dib = nullptr;
  }
  // Runs on both the success and the failure path.
  jpeg_destroy_decompress(&cinfo);
  if (!dib) return nullptr;
  // The reused pointer is returned as it is, so the caller can compare pointers to see that no new
  // bitmap was made.
  if (reused) return reuse;
  auto* bitmap = new CBitmap;
  bitmap->Attach(dib);
  return bitmap;
}

// Returns false and does nothing while the window is hidden. No data clears the picture and counts
// as success.
bool CImagePreviewDlg::SetImage(const BYTE* jpeg, DWORD size, int rotation) {
  if (!m_bShown || !m_hWnd) return false;
  CWaitCursor wait;
  if (!jpeg || size == 0) {
    delete m_pBitmap;
    m_pBitmap = nullptr;
    Invalidate();
    return true;
  }
  int width = 0, height = 0;
  // The next photo of the same size is decoded into the bitmap already there.
  CBitmap* bitmap = MakeBitmap(jpeg, size, rotation, width, height, m_pBitmap);
  // The old bitmap is deleted whenever a different pointer or NULL comes back. A failed decode
  // therefore also drops the old picture and leaves the window empty.
  if (bitmap != m_pBitmap) delete m_pBitmap;
  m_pBitmap = bitmap;
  if (!bitmap) {
    Invalidate();
    return false;
  }
  m_nRotation = rotation;
  CString title;
  title.Format("Image Preview (%dx%d)", width, height);
  SetWindowText(title);

  // Keep the point that was in the middle there for a picture of another size.
  CRect client;
  GetClientRect(&client);
  SCROLLINFO h{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0}, v = h;
  ::GetScrollInfo(m_hWnd, SB_HORZ, &h);
  ::GetScrollInfo(m_hWnd, SB_VERT, &v);
  // The old positions, pages and sizes are taken before SetScrollRanges changes the ranges.
  int oldWidth = m_nImageWidth, oldHeight = m_nImageHeight;
  m_nImageWidth = width;
  m_nImageHeight = height;
  SetScrollRanges();
  GetClientRect(&client);  // the bars come and go with the picture's size
  int x = 0, y = 0;
  // The first picture is centred. A negative offset, for a picture smaller than the window,
  // becomes 0 below.
  if (!m_bFirstShown) {
    x = (width - client.Width()) / 2;
    y = (height - client.Height()) / 2;
    m_bFirstShown = true;
  } else {
    x = h.nPos;
    y = v.nPos;
    // Later pictures keep the same relative centre: new = width × (oldPos + oldPage/2) / oldWidth
    // − clientWidth/2. For example, old width 4000, position 1000 and page 800 give a centre of
    // 1400; at new width 2000 that is 700 − 400 = 300. At position 0, or when the picture fits,
    // the old position is kept.
    if (oldWidth > 0 && h.nPos > 0 && client.Width() < width)
      x = static_cast<int>(static_cast<long long>(width) * (h.nPos + static_cast<int>(h.nPage) / 2) / oldWidth) -
          client.Width() / 2;
    if (oldHeight > 0 && v.nPos > 0 && client.Height() < height)
      y = static_cast<int>(static_cast<long long>(height) * (v.nPos + static_cast<int>(v.nPage) / 2) / oldHeight) -
          client.Height() / 2;
  }
  ::SetScrollPos(m_hWnd, SB_HORZ, std::max(0, x), TRUE);
  ::SetScrollPos(m_hWnd, SB_VERT, std::max(0, y), TRUE);
  Invalidate();
  return true;
}

void CImagePreviewDlg::SetScrollRanges() {
  if (!m_hWnd) return;
  // The range's last pixel is nMax: a photo as wide as the window fits without a bar. A bar
  // that comes or goes changes the client size, so each page is taken as it is then.
  CRect client;
  GetClientRect(&client);
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, m_nImageWidth - 1, static_cast<UINT>(client.Width()), 0, 0};
  ::SetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
  GetClientRect(&client);
  info.nMax = m_nImageHeight - 1;
  info.nPage = static_cast<UINT>(client.Height());
  ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
}

// Page codes move four fifths of the visible size. Thumb codes take `position` as it is. Any other
// code changes nothing.
void CImagePreviewDlg::Scroll(int bar, UINT code, int position) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  if (!::GetScrollInfo(m_hWnd, bar, &info)) return;
  CRect client;
  GetClientRect(&client);
  int clientSize = bar == SB_HORZ ? client.Width() : client.Height();
  int pos = info.nPos;
  switch (code) {
    case SB_LINEUP: pos -= kLinePixels; break;
    case SB_LINEDOWN: pos += kLinePixels; break;
    case SB_PAGEUP: pos -= clientSize * 4 / 5; break;
    case SB_PAGEDOWN: pos += clientSize * 4 / 5; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = position; break;
    default: return;
  }
  // The largest position is nMax + 1 − nPage. For a 2000-pixel picture (nMax 1999) and an
  // 800-pixel page that is 1200. A picture no larger than the page gives 0.
  int limit = std::max(0, info.nMax + 1 - static_cast<int>(info.nPage));
  pos = std::clamp(pos, 0, limit);
  // Only a real change moves the bar and repaints, without erasing, since OnPaint fills the whole
  // background itself.
  if (pos == info.nPos) return;
  ::SetScrollPos(m_hWnd, bar, pos, TRUE);
  Invalidate(FALSE);
}

// Goes through SB_THUMBPOSITION so that the clamp in Scroll applies.
void CImagePreviewDlg::ScrollBy(int bar, int pixels) {
  int pos = ::GetScrollPos(m_hWnd, bar) + pixels;
  Scroll(bar, SB_THUMBPOSITION, pos);
}

void CImagePreviewDlg::OnHScroll(UINT code, UINT position, CScrollBar*) {
  // The position's low 16 bits are read as a signed short.
  Scroll(SB_HORZ, code, static_cast<int>(static_cast<short>(position)));
}

void CImagePreviewDlg::OnVScroll(UINT code, UINT position, CScrollBar*) {
  Scroll(SB_VERT, code, static_cast<int>(static_cast<short>(position)));
}

BOOL CImagePreviewDlg::OnMouseWheel(UINT, short delta, CPoint) {
  // delta/120 is integer division, so a partial delta under 120 scrolls nothing. One notch forward
  // (+120) scrolls up 60 pixels.
  ScrollBy(SB_VERT, -(delta / 120) * kWheelPixels);
  return TRUE;
}

void CImagePreviewDlg::OnLButtonDown(UINT, CPoint point) {
  // The capture keeps move and button-up messages coming here while the mouse is outside the
  // window.
  SetCapture();
  m_hSavedCursor = ::SetCursor(m_hDragCursor);
  m_bDragging = true;
  m_lastMouse = point;
}

void CImagePreviewDlg::OnMouseMove(UINT, CPoint point) {
  if (!m_bDragging) return;
  // The picture follows the mouse: moving it down 10 pixels scrolls up 10.
  ScrollBy(SB_VERT, m_lastMouse.y - point.y);
  ScrollBy(SB_HORZ, m_lastMouse.x - point.x);
  m_lastMouse = point;
}

void CImagePreviewDlg::OnLButtonUp(UINT, CPoint) {
  if (!m_bDragging) return;
  m_bDragging = false;
  ::SetCursor(m_hSavedCursor);
  ::ReleaseCapture();
}

void CImagePreviewDlg::OnSize(UINT type, int width, int height) {
  CDialog::OnSize(type, width, height);
  SetScrollRanges();
  Invalidate(FALSE);
}

// OnPaint fills the whole client area itself, so nothing is erased here.
BOOL CImagePreviewDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CImagePreviewDlg::OnPaint() {
  CPaintDC dc(this);
  if (!dc.m_hDC) return;
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, kBackground);
  if (!m_pBitmap) return;
  CDC memory;
  if (!memory.CreateCompatibleDC(&dc)) return;
  // The memory DC holds m_pBitmap only for the blit. The previous bitmap is selected back
  // afterwards.
  CBitmap* old = memory.SelectObject(m_pBitmap);
  // A picture smaller than the window is centred on that axis.
  int x = m_nImageWidth < client.Width() ? (client.Width() - m_nImageWidth) / 2 : -::GetScrollPos(m_hWnd, SB_HORZ);
  int y = m_nImageHeight < client.Height() ? (client.Height() - m_nImageHeight) / 2 : -::GetScrollPos(m_hWnd, SB_VERT);
  dc.BitBlt(x, y, m_nImageWidth, m_nImageHeight, &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
}

BOOL CImagePreviewDlg::PreTranslateMessage(MSG* msg) {
  // Only key-down messages go through this window's table, ahead of the dialog's own key handling.
  if (msg->message == WM_KEYDOWN && m_hAccel && TranslateAcceleratorA(m_hWnd, m_hAccel, msg)) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

BOOL CImagePreviewDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // F7's command hides the window. F8 and F9 call the view's release and preview, and the window
  // stays open.
  switch (LOWORD(wParam)) {
    case ID_IMAGE_PREVIEW:
      OnClose();
      return TRUE;
    case IDC_RELEASE:
      if (m_pView) m_pView->OnTakePicture();
      return TRUE;
    case IDC_PREVIEW:
      if (m_pView) m_pView->OnTakePreview();
      return TRUE;
    default:
      return CDialog::OnCommand(wParam, lParam);
  }
}

// Escape hides the window instead of ending the dialog.
void CImagePreviewDlg::OnCancel() { OnClose(); }

// The window and its bitmap stay for the next ShowPreview. The topmost flag is cleared and the
// main window is brought forward.
void CImagePreviewDlg::OnClose() {
  m_bShown = false;
  m_bTopmost = false;
  ShowWindow(SW_HIDE);
  if (CWnd* main = AfxGetMainWnd()) main->SetForegroundWindow();
}

// m_bTopmost tracks the current state, so SetWindowPos is called only on a change. On leaving
// topmost, the window is also placed right behind its parent in the Z-order.
void CImagePreviewDlg::StayOnTop(bool viewActive) {
  if (!m_hWnd || !m_bShown) return;
  if (viewActive) {
    if (m_bTopmost) return;
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_bTopmost = true;
  } else if (m_bTopmost) {
    SetWindowPos(&wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (CWnd* parent = GetParent()) SetWindowPos(parent, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_bTopmost = false;
  }
}
