/*
 * Shows the camera's live viewfinder frames in a modeless dialog and lets the user drag a crop
 * rectangle over them. ViewfinderCB runs on the SDK thread: a FrameSink decodes each JPEG a strip
 * at a time into m_nextFrame and keys and shades it into m_screen. The frames are then swapped
 * under ViewfinderLock, and the picture is stretched straight into the window's DC. When the
 * picture size or scale changes, the SDK thread stores m_pendingLayout under the lock and posts
 * WM_VIEWFINDER_LAYOUT, so ApplyLayout sizes the window and places the controls on the UI thread.
 * The check boxes, the crop rectangle and the onion-skin frames are shared by both threads and are
 * read and written under that lock.
 */
#include "camera/ViewfinderDlg.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "camera/MotionFrame.h"
#include "camera/ViewfinderCrop.h"
#include "camera/ViewfinderPixels.h"
#include "platform/gdi/wingdi.h"
#include "platform/mfc/ddx.h"
#include "platform/registry/registry.h"
#include "platform/user/cursor.h"
#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "platform/user/paint.h"
#include "platform/win32/sync.h"
#include "platform/win32/trace.h"
#include "support/JpegSurface.h"
#include "support/PipSession.h"
#include "support/ProgramGlobals.h"

namespace {

// Posted by the SDK thread: the window takes the size and control places of the pending layout.
const UINT WM_VIEWFINDER_LAYOUT = WM_APP + 0x122;

// The buffer size for the background path value; a longer value fails the query and leaves no
// background.
const DWORD kMaxBackgroundPath = 10240;

// Loaded on the first ShowViewfinder call and shared by every dialog of the process.
HACCEL g_hViewfinderAccel = nullptr;

// The background picture's pixels for chroma keying, for one path and one frame size. Only
// the SDK thread's ViewfinderCB uses it.
struct BackgroundCache {
  // The path the pixels were made for; a different path empties them.
  std::string path;
  // The frame size the pixels were made for.
  int width = 0, height = 0;
  std::vector<DWORD> pixels;  // empty: nothing loaded
};

// A function-local static, made on its first use.
BackgroundCache& Background() {
  static BackgroundCache cache;
  return cache;
}

// Registers the dialog template and the accelerator table, which Create and ShowViewfinder need;
// call_once keeps concurrent constructors from registering them twice.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    DlgTemplate dialog{IDD_VIEWFINDER,
                       "Viewfinder Display",
                       {{IDC_VIEWFINDER_PICTURE, DlgItemKind::Picture, nullptr},
                        {IDC_VIEWFINDER_AEAF, DlgItemKind::Button, "Update AE/AF"},
                        {IDC_STAY_ON_TOP, DlgItemKind::Check, "Stay on top"},
                        {IDC_ONION_SKIN, DlgItemKind::Check, "Onion skinning"},
                        {IDC_VIEWFINDER_CROP, DlgItemKind::Check, "Crop"},
                        {IDC_MOVEMENT_THRESHOLD, DlgItemKind::Label, "Movement threshold"}},
                       0};
    dialog.manualLayout = true;
    AfxRegisterDialogTemplate(dialog);
    // Translated in PreTranslateMessage, and the commands land in OnCommand. Page Up and Ctrl+P
    // give the same command, as do Page Down and Ctrl+N.
    static const ACCEL keys[] = {
        {FVIRTKEY, VK_F5, ID_VIEWFINDER_KEEP_ONION},
        {FVIRTKEY, VK_F8, ID_VIEWFINDER_TAKE_PICTURE},
        {FVIRTKEY, VK_F9, ID_VIEWFINDER_TAKE_PREVIEW},
        {FVIRTKEY | FCONTROL, 'G', 131},
        {FVIRTKEY | FCONTROL, 'F', ID_VIEWFINDER_UNUSED_CTRL_F},
        {FVIRTKEY | FCONTROL, 'P', 1080},
        {FVIRTKEY, VK_PRIOR, 1080},
        {FVIRTKEY | FCONTROL, 'N', 1081},
        {FVIRTKEY, VK_NEXT, 1081},
        {FVIRTKEY, VK_UP, 32830},
        {FVIRTKEY, VK_DOWN, 32831},
        {FVIRTKEY | FCONTROL, 'L', 159},
    };
    AddAcceleratorResource(IDR_VIEWFINDER_ACCEL, keys, static_cast<int>(sizeof(keys) / sizeof(keys[0])));
  });
}

// Accepts only a four-byte REG_DWORD. Any other type or size gives ERROR_INVALID_DATA and leaves
// value unchanged, so a caller's default survives. Other registry errors are passed back
// unchanged, which lets ReadChromakey notice a deleted key.
LONG QueryDword(HKEY key, const char* name, DWORD& value) {
  DWORD type = 0, data = 0, size = sizeof(data);
  LONG error = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  if (error != ERROR_SUCCESS) return error;
  if (type != REG_DWORD || size != sizeof(data)) return ERROR_INVALID_DATA;
  value = data;
  return ERROR_SUCCESS;
}

// On failure value keeps what the caller put there.
bool ReadDword(HKEY key, const char* name, DWORD& value) { return QueryDword(key, name, value) == ERROR_SUCCESS; }

// The chroma-key values and background path, read afresh for every frame. The product key
// stays open from frame to frame (finding it is most of the cost); it is opened again when it
// was deleted, and perhaps made anew, since.
ChromakeySettings ReadChromakey(HKEY& product, std::string& backgroundPath) {
  ChromakeySettings key;
  backgroundPath.clear();
  LONG error = ERROR_INVALID_HANDLE;
  // At most two tries. A handle to a deleted key fails with ERROR_KEY_DELETED or
  // ERROR_INVALID_HANDLE, so it is closed and opened again once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // With no product key the defaults are returned and product stays null, so the next frame
    // tries to open it again.
    if (!product && RegOpenKeyExA(HKEY_CURRENT_USER, kProductKey, 0, KEY_READ, &product) != ERROR_SUCCESS) {
      product = nullptr;
      return key;
    }
    error = QueryDword(product, "ChromakeyMode", key.mode);
    // Success, a missing value or any other error keeps the handle for later frames.
    if (error != ERROR_KEY_DELETED && error != ERROR_INVALID_HANDLE) break;
    RegCloseKey(product);
    product = nullptr;
  }
  // With the key off nothing else is used: the rest is read when it is on.
  if (!product || key.mode == 0) return key;
  ReadDword(product, "ChromakeyThreshold", key.threshold);
  ReadDword(product, "ChromakeyPercentage", key.percentage);
  // Allocated once per thread rather than once per frame.
  thread_local std::vector<char> text(kMaxBackgroundPath);
  DWORD type = 0, size = kMaxBackgroundPath;
  if (RegQueryValueExA(product, "ChromakeyBackground", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
          ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ))
    backgroundPath.assign(text.data(), strnlen(text.data(), std::min<DWORD>(size, kMaxBackgroundPath)));
  return key;
}

// The cached background for this path and frame size, loaded when either changed; NULL when
// there is none.
const DWORD* BackgroundFor(const std::string& path, int width, int height) {
  BackgroundCache& cache = Background();
  // A new path drops the old pixels.
  if (cache.path != path) {
    cache.pixels.clear();
    cache.path = path;
  }
  // A cache made for another frame size would be read outside its end.
  if (!cache.pixels.empty() && (cache.width != width || cache.height != height)) cache.pixels.clear();
  // An empty path means no background. A failed load leaves the cache empty, so the load is tried
  // again on the next frame.
  if (!path.empty() && cache.pixels.empty()) {
    PipSession session;
    BYTE* bits = nullptr;
    // The picture is raised to 24 bits and resized to exactly the frame's size, and the final size
    // and depth are checked before its bits are used.
    if (cLoadImage(session.m_hSession, path.c_str(), 0, 0, 0) && cOpIncreaseBitsPerPixel(session.m_hSession, 24) &&
        cOpResizeEx(session.m_hSession, width, height, 3, 0) && cGetBitsPtr(session.m_hSession, &bits) && bits &&
        static_cast<int>(session.GetWidth()) == width && static_cast<int>(session.GetHeight()) == height &&
        session.GetBitsPerPixel() == 24) {
      MakeFrameBackground(bits, width, height, cache.pixels);
      cache.width = width;
      cache.height = height;
    } else {
      TRACE("ViewfinderCB(): cannot load the chroma-key background %s\n", path.c_str());
    }
  }
  return cache.pixels.empty() ? nullptr : cache.pixels.data();
}

// The high bit of GetKeyState is set while the key is down.
bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// The picture made smaller, its shape kept, where it is larger than the room.
SIZE FitInside(SIZE picture, int roomWidth, int roomHeight) {
  // Returned unchanged when there is no room yet (zero or less) or when the picture fits. The
  // aspect ratios are compared by cross-multiplying in 64 bits, and the relatively wider side
  // fills the room. Example: 640 x 480 into 500 x 500 gives 320000 >= 240000, so 500 x (480 * 500
  // / 640) = 500 x 375; the max keeps the other side at least 1.
  if (roomWidth <= 0 || roomHeight <= 0 || (picture.cx <= roomWidth && picture.cy <= roomHeight)) return picture;
  const long long width = picture.cx, height = picture.cy;
  if (width * roomHeight >= height * roomWidth)
    return {roomWidth, std::max<LONG>(1, static_cast<LONG>(height * roomWidth / width))};
  return {std::max<LONG>(1, static_cast<LONG>(width * roomHeight / height)), roomHeight};
}

RECT WorkArea() {
  // Starts as the whole screen, so a failed work-area query still gives a usable rectangle.
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

}  // namespace

CViewfinderDlg::CViewfinderDlg(CWnd* view, ViewfinderOwner* owner)
    : CDialog(IDD_VIEWFINDER, nullptr), m_pView(view), m_pOwner(owner) {
  // Must come before Create, which builds the window from the registered template.
  RegisterTemplate();
  // The view has no window yet while it is being made: the main window owns this one.
  Create(IDD_VIEWFINDER, nullptr);
}

// Also closes the product key that ReadChromakey kept open across frames.
CViewfinderDlg::~CViewfinderDlg() {
  if (m_hWnd) DestroyWindow();
  if (m_hChromakeyKey) RegCloseKey(m_hChromakeyKey);
}

BOOL CViewfinderDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Frames are drawn straight onto the dialog's own DC, so the picture control and the threshold
  // label stay hidden.
  if (CWnd* picture = GetDlgItem(IDC_VIEWFINDER_PICTURE)) picture->ShowWindow(SW_HIDE);
  if (CWnd* threshold = GetDlgItem(IDC_MOVEMENT_THRESHOLD)) threshold->ShowWindow(SW_HIDE);
  // Laid out for the camera's usual 320 x 240 frames until the first frame comes.
  int scale = m_nScale;
  Layout first;
  // Scales above 4 are laid out at scale 1's size here. Example: scale 2 gives 640 x 480.
  first.scale = scale <= 4 ? scale : 1;
  first.width = 320 * (scale <= 4 ? scale : 1);
  first.height = 240 * (scale <= 4 ? scale : 1);
  ApplyLayout(first);

  DWORD left = 0xFFFFFFFFu, top = 0xFFFFFFFFu;
  HKEY product = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kProductKey, 0, KEY_READ, &product) == ERROR_SUCCESS) {
    ReadDword(product, "ViewfinderWindowLeft", left);
    ReadDword(product, "ViewfinderWindowTop", top);
    RegCloseKey(product);
  }
  int x = static_cast<int>(left), y = static_cast<int>(top);
  // A saved corner is used only from 99 pixels off the top-left up to 50 pixels short of the
  // screen's right and bottom edges, so part of the window stays reachable.
  if (x >= -99 && x < GetSystemMetrics(SM_CXSCREEN) - 50 && y >= -99 && y < GetSystemMetrics(SM_CYSCREEN) - 50)
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // FALSE keeps the dialog from putting the focus on its first control.
  return FALSE;
}

void CViewfinderDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  // Moves the check boxes to and from the BOOL members. Callers hold ViewfinderLock, because the
  // SDK thread reads these members.
  DDX_Check(dx, IDC_STAY_ON_TOP, m_bStayOnTop);
  DDX_Check(dx, IDC_ONION_SKIN, m_bOnionSkin);
  DDX_Check(dx, IDC_VIEWFINDER_CROP, m_bCrop);
}

void CViewfinderDlg::ShowViewfinder(bool show) {
  // Loaded even when the window does not exist yet, so the table is ready for PreTranslateMessage.
  if (!g_hViewfinderAccel) g_hViewfinderAccel = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(IDR_VIEWFINDER_ACCEL));
  if (!m_hWnd) return;
  if (!show) {
    ShowWindow(SW_HIDE);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(ViewfinderLock());
    // Puts the stored check states into the boxes under the lock, then shows the window without
    // activating it and applies the z-order.
    UpdateData(FALSE);
  }
  ShowWindow(SW_SHOWNOACTIVATE);
  ApplyTopmost();
}

void CViewfinderDlg::ApplyTopmost() {
  SetWindowPos(m_bStayOnTop ? &wndTopMost : &wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CViewfinderDlg::ReadChecks() {
  std::lock_guard<std::mutex> lock(ViewfinderLock());
  UpdateData(TRUE);
}

// A new shared vector is made rather than the kept one being changed, so a FrameSink already
// holding the old pointer keeps reading unchanged pixels. It is done only when a kept frame of the
// same size exists; a new size gets its kept frame in ViewfinderCB.
void CViewfinderDlg::KeepOnionSkinFrame() {
  std::lock_guard<std::mutex> lock(ViewfinderLock());
  if (!m_currentFrame.empty() && m_keptFrame && m_keptFrame->size() == m_currentFrame.size())
    m_keptFrame = std::make_shared<const std::vector<DWORD>>(m_currentFrame);
}

RECT CViewfinderDlg::GetCropRect() const {
  std::lock_guard<std::mutex> lock(ViewfinderLock());
  return m_crop;
}

void CViewfinderDlg::SetCropRect(const RECT& crop) {
  std::lock_guard<std::mutex> lock(ViewfinderLock());
  m_crop = crop;
}

bool CViewfinderDlg::IsCropOn() const {
  std::lock_guard<std::mutex> lock(ViewfinderLock());
  return m_bCrop != FALSE;
}

// Out-of-range scales fall back to 1.
void CViewfinderDlg::SetScale(int scale) { m_nScale = scale >= 1 && scale <= 5 ? scale : 1; }

// Replaces the default, which would end the dialog. It pauses a quarter second and then posts
// command 159 to the view when the view has a window.
void CViewfinderDlg::OnCancel() {
  Sleep(250);
  if (m_pView && m_pView->m_hWnd) ::PostMessageA(m_pView->m_hWnd, WM_COMMAND, MAKEWPARAM(159, 0), 0);
}

BOOL CViewfinderDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN) {
    UINT key = static_cast<UINT>(msg->wParam);
    bool modifiers = KeyDown(VK_SHIFT) || KeyDown(VK_CONTROL) || KeyDown(VK_MENU);
    // Digits and Enter without Shift, Ctrl or Alt go to the owner as comment keys, and Space takes
    // a picture. Both are consumed before the dialog's own key handling could use Enter as the
    // default button.
    if (!modifiers && ((key >= '0' && key <= '9') || key == VK_RETURN)) {
      if (m_pOwner) m_pOwner->OnViewfinderCommentKey(key);
      return TRUE;
    }
    if (key == VK_SPACE) {
      if (m_pOwner) m_pOwner->OnViewfinderCommand(ID_VIEWFINDER_TAKE_PICTURE);
      return TRUE;
    }
    // Remaining keys are tried against the accelerator table, and anything it does not take gets
    // the dialog's default handling.
    if (g_hViewfinderAccel && TranslateAcceleratorA(m_hWnd, g_hViewfinderAccel, msg)) return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}

BOOL CViewfinderDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  switch (id) {
    case IDC_STAY_ON_TOP:
      // The stay-on-top box also changes the z-order at once. The other two boxes only update the
      // members that the next frame reads.
      ReadChecks();
      ApplyTopmost();
      return TRUE;
    case IDC_ONION_SKIN:
    case IDC_VIEWFINDER_CROP:
      ReadChecks();
      return TRUE;
    case ID_VIEWFINDER_KEEP_ONION:
      KeepOnionSkinFrame();
      return TRUE;
    // Swallowed, so the command gets no default handling.
    case ID_VIEWFINDER_UNUSED_CTRL_F:
      return TRUE;
    case IDC_VIEWFINDER_AEAF:
    case 1028:
    case ID_VIEWFINDER_TAKE_PREVIEW:
    case ID_VIEWFINDER_TAKE_PICTURE:
    case 131:
    case 1080:
    case 1081:
    case 32830:
    case 32831:
    case 159:
      // These commands are handled by the owner; with no owner they are still consumed.
      if (m_pOwner) m_pOwner->OnViewfinderCommand(id);
      return TRUE;
    default: break;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CViewfinderDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Runs on the UI thread. It copies the layout the SDK thread left under the lock and lays out
  // after releasing the lock.
  if (message == WM_VIEWFINDER_LAYOUT) {
    Layout layout;
    {
      std::lock_guard<std::mutex> lock(ViewfinderLock());
      layout = m_pendingLayout;
    }
    ApplyLayout(layout);
    *result = 0;
    return TRUE;
  }
  return CDialog::OnWndMsg(message, wParam, lParam, result);
}

void CViewfinderDlg::ApplyLayout(const Layout& layout) {
  // Only a positive size is laid out. Scale 5 drops the caption, and every other scale restores
  // it.
  if (!m_hWnd || layout.width <= 0 || layout.height <= 0) return;
  DWORD style = static_cast<DWORD>(GetWindowLongPtrA(m_hWnd, GWL_STYLE));
  DWORD wanted = layout.scale == 5 ? style & ~WS_CAPTION : style | WS_CAPTION;
  if (wanted != style) SetWindowLongPtrA(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(wanted));

  CWnd* stayOnTop = GetDlgItem(IDC_STAY_ON_TOP);
  CWnd* onion = GetDlgItem(IDC_ONION_SKIN);
  CWnd* crop = GetDlgItem(IDC_VIEWFINDER_CROP);
  CWnd* aeaf = GetDlgItem(IDC_VIEWFINDER_AEAF);
  auto sizeOf = [](CWnd* control) {
    RECT r{0, 0, 0, 0};
    if (control) ::GetWindowRect(control->m_hWnd, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
  };
  SIZE stay = sizeOf(stayOnTop), onionSize = sizeOf(onion), cropSize = sizeOf(crop), button = sizeOf(aeaf);
  int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);

  RECT window{}, client{};
  ::GetWindowRect(m_hWnd, &window);
  ::GetClientRect(m_hWnd, &client);
  // The border and caption sizes, measured as the difference between the window and its client
  // area.
  int frameWidth = (window.right - window.left) - client.right;
  int frameHeight = (window.bottom - window.top) - client.bottom;
  if (layout.scale == 5) {
    // At least the screen's size of client area, centred, whatever frame is left.
    int width = screenWidth + frameWidth, height = screenHeight + frameHeight;
    SetWindowPos(nullptr, (screenWidth - width) / 2, (screenHeight - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Two screen widths to the right puts the controls out of sight.
    int away = 2 * screenWidth;
    for (CWnd* control : {stayOnTop, onion, crop, aeaf})
      if (control) control->SetWindowPos(nullptr, away, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    // Example: a 640 x 480 picture and check boxes 20 pixels high give a client area 480 + 40 + 10
    // = 530 high.
    int clientHeight = layout.height + 2 * stay.cy + 10;
    const int width = layout.width + frameWidth, height = clientHeight + frameHeight;
    // Wholly on the screen's free area: a window that would reach past it comes back onto it.
    const RECT work = WorkArea();
    // Keeps the current corner when the window fits. Otherwise it pulls the corner left or up, but
    // not past the work area's left or top edge; SWP_NOMOVE is used when the corner is unchanged.
    const int left = std::max<int>(work.left, std::min<int>(window.left, work.right - width));
    const int top = std::max<int>(work.top, std::min<int>(window.top, work.bottom - height));
    SetWindowPos(nullptr, left, top, width, height,
                 (left == window.left && top == window.top ? SWP_NOMOVE : 0) | SWP_NOZORDER | SWP_NOACTIVATE);
    // The largest picture that leaves the frame and the controls on the free area.
    m_nRoomWidth = std::max<int>(1, work.right - work.left - frameWidth);
    m_nRoomHeight = std::max<int>(1, work.bottom - work.top - frameHeight - 2 * stay.cy - 10);
    // The controls go 5 pixels under the picture. Stay-on-top and crop share the first row, with
    // crop placed past the onion box's width, and onion skin takes the second row. The AE/AF
    // button sits 5 pixels in from the picture's right edge.
    int y = layout.height + 5;
    auto place = [](CWnd* control, int x, int top, SIZE size) {
      if (control) control->SetWindowPos(nullptr, x, top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(stayOnTop, 5, y, stay);
    place(crop, 5 + onionSize.cx, y, cropSize);
    place(aeaf, layout.width - button.cx - 5, y, button);
    place(onion, 5, y + stay.cy, onionSize);
  }
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  ::UpdateWindow(m_hWnd);
}

// Where a frame goes in the window: the picture's size and top-left corner, and the part of the
// frame it shows (left, top, width, height).
struct CViewfinderDlg::Picture {
  SIZE size{0, 0};
  POINT offset{0, 0};
  RECT source{0, 0, 0, 0};
};

CViewfinderDlg::Picture CViewfinderDlg::PictureFor(int width, int height, int scale, double zoom) const {
  Picture picture;
  // The size and offset come from DestinationSize. For scales 1 to 4 the size is then shrunk to
  // the room that ApplyLayout last recorded, while the offset stays as it was given.
  picture.size = DestinationSize(width, height, scale, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                 picture.offset);
  // A window of its own never grows past the screen's free area: large frames are shown smaller.
  if (scale >= 1 && scale <= 4) picture.size = FitInside(picture.size, m_nRoomWidth, m_nRoomHeight);
  // The part of the frame shown, chosen from the digital zoom.
  picture.source = ZoomSourceRect(width, height, zoom);
  return picture;
}

// Takes the decoder's rows a strip at a time: keys them in the next frame and writes the
// screen's rows, blended and shaded, while the strip is still in the cache. A picture with fewer
// rows than the part of the frame it shows gets only the rows it shows (each frame row under a
// picture row's centre), so the rows left out are keyed and nothing more.
class CViewfinderDlg::FrameSink : public JpegStripSink {
 public:
  // Holds references to ViewfinderCB's key settings and path, so it must not outlive that call.
  FrameSink(CViewfinderDlg& dialog, const ChromakeySettings& key, const std::string& backgroundPath, int angle,
            int scale, double zoom)
      : m_dialog(dialog), m_key(key), m_backgroundPath(backgroundPath), m_angle(angle), m_scale(scale), m_zoom(zoom) {}

  // Called with the decoded size before any rows. It copies the crop, onion-skin and background
  // state under the lock, so the rows are converted without holding it, then sizes the buffers.
  bool Start(int width, int height, int&, int&) override {
    m_width = width;
    m_height = height;
    const size_t pixels = static_cast<size_t>(width) * height;
    {
      std::lock_guard<std::mutex> lock(ViewfinderLock());
      m_shade = m_dialog.m_bCrop != FALSE;
      m_keep = ScaleCropRect(m_dialog.m_crop, width, height);
      m_background = m_key.mode != 0 ? BackgroundFor(m_backgroundPath, width, height) : nullptr;
      // A pixel count that differs from the current frame's means the kept frame cannot be blended
      // with this one.
      m_newSize = m_dialog.m_currentFrame.size() != pixels;
      if (m_dialog.m_bOnionSkin && !m_newSize && m_dialog.m_keptFrame && m_dialog.m_keptFrame->size() == pixels)
        m_kept = m_dialog.m_keptFrame;
      // The first frame of a size is its own onion-skin frame.
      m_blendSelf = m_dialog.m_bOnionSkin && m_newSize;
    }
    const bool turned = m_angle == 90 || m_angle == 180 || m_angle == 270;
    const bool sideways = m_angle == 90 || m_angle == 270;
    // Sideways frames swap width and height for the picture.
    m_picture = m_dialog.PictureFor(sideways ? height : width, sideways ? width : height, m_scale, m_zoom);
    m_screenRows = height;
    m_rowShown.clear();
    const int shownRows = static_cast<int>(m_picture.source.bottom);
    // Rows are skipped only for unturned frames whose picture is shorter than the rows shown.
    // Example: source rows 0 to 480 and a picture 240 rows high give picture row r the frame row
    // (2r + 1) * 480 / 480 = 2r + 1, so rows 1, 3, 5 and so on are drawn.
    if (!turned && m_picture.size.cy > 0 && m_picture.size.cy < shownRows) {
      m_screenRows = static_cast<int>(m_picture.size.cy);
      m_rowShown.assign(static_cast<size_t>(height), -1);
      for (int row = 0; row < m_screenRows; ++row)
        m_rowShown[static_cast<size_t>(m_picture.source.top + (2LL * row + 1) * shownRows / (2LL * m_screenRows))] = row;
    }
    // The buffers are reused from frame to frame and reallocate only when the frame grows.
    m_dialog.m_nextFrame.resize(pixels);
    m_dialog.m_screen.resize(static_cast<size_t>(width) * m_screenRows);
    return true;
  }

  // Decoded straight into the next frame's rows, keyed there in place.
  DWORD* Destination(int first, int) override { return m_dialog.m_nextFrame.data() + static_cast<size_t>(first) * m_width; }

  // Without row skipping each strip row has a screen row at the same index. With skipping, every
  // row is still keyed into the next frame, but only rows with a screen row are written to the
  // screen.
  void Rows(DWORD* pixels, int first, int count) override {
    if (m_rowShown.empty()) {
      Convert(pixels, first, count, m_dialog.m_screen.data() + static_cast<size_t>(first) * m_width);
      return;
    }
    for (int i = 0; i < count; ++i) {
      const int row = m_rowShown[static_cast<size_t>(first + i)];
      Convert(pixels + static_cast<size_t>(i) * m_width, first + i, 1,
              row < 0 ? nullptr : m_dialog.m_screen.data() + static_cast<size_t>(row) * m_width);
    }
  }

  int m_width = 0, m_height = 0;
  bool m_newSize = false;
  Picture m_picture;
  int m_screenRows = 0;  // rows of the screen's picture: the frame's, or the picture's when fewer

 private:
  void Convert(DWORD* pixels, int first, int count, DWORD* screen) {
    const size_t at = static_cast<size_t>(first) * m_width;
    // The onion-skin row is the kept frame's same row; for the first frame of a size it is the row
    // itself; otherwise there is none.
    const DWORD* kept = m_kept ? m_kept->data() + at : m_blendSelf ? pixels : nullptr;
    FrameRowsToScreen(pixels, m_width, first, count, m_key, m_background ? m_background + at : nullptr, kept, m_shade,
                      m_keep, screen);
  }

  CViewfinderDlg& m_dialog;
  const ChromakeySettings& m_key;
  const std::string& m_backgroundPath;
  const int m_angle, m_scale;
  const double m_zoom;
  bool m_shade = false;
  RECT m_keep{};
  const DWORD* m_background = nullptr;
  // Shared, so the dialog can replace its kept frame while this decode still reads the old one.
  std::shared_ptr<const std::vector<DWORD>> m_kept;
  bool m_blendSelf = false;
  std::vector<int> m_rowShown;  // for each frame row, the screen row made from it; -1: none
};

// Called on the SDK thread for each frame and returns 1 in every case. The chroma-key settings are
// read afresh, and the owner's overlay supplies the digital zoom, the motion copy and the grid.
int CViewfinderDlg::ViewfinderCB(const BYTE* jpeg, DWORD size, int angle) {
  if (!jpeg || size == 0) return 1;
  m_nAngle = angle;
  std::string backgroundPath;
  const ChromakeySettings key = ReadChromakey(m_hChromakeyKey, backgroundPath);
  ViewfinderOverlay overlay = m_pOwner ? m_pOwner->GetViewfinderOverlay() : ViewfinderOverlay{};
  const int scale = m_nScale;

  FrameSink sink(*this, key, backgroundPath, angle, scale, overlay.digitalZoom);
  if (!DecodeJpegStrips(jpeg, size, kMaxViewfinderSide, sink)) {
    TRACE("ViewfinderCB(): a frame of %lu bytes does not decode\n", static_cast<unsigned long>(size));
    return 1;
  }
  int width = sink.m_width, height = sink.m_height;
  {
    std::lock_guard<std::mutex> lock(ViewfinderLock());
    // The keyed frame becomes the current one; the old one's buffer takes the next frame.
    m_currentFrame.swap(m_nextFrame);
    // The first frame of a new size is copied to become the kept frame, because m_currentFrame is
    // reused.
    if (sink.m_newSize) m_keptFrame = std::make_shared<const std::vector<DWORD>>(m_currentFrame);
    m_nFrameWidth = width;
    m_nFrameHeight = height;
    if (overlay.motionDetection) CopyToMotionFrame(m_currentFrame.data(), width, height, MotionFrameBuffer());
  }
  const Picture& picture = sink.m_picture;
  const DWORD* pixels = m_screen.data();
  RECT source = picture.source;
  if (angle == 90 || angle == 180 || angle == 270) {
    // Turned frames are drawn from m_turned, and the row-skipping case applies only to unturned
    // frames.
    RotateFrame(m_screen.data(), width, height, angle, m_turned, width, height);
    pixels = m_turned.data();
  } else if (sink.m_screenRows != height) {
    // The screen's rows are the picture's rows already: only the columns are left to scale.
    height = sink.m_screenRows;
    source.top = 0;
    source.bottom = height;
  }

  const SIZE destination = picture.size;
  const POINT offset = picture.offset;
  // A layout is posted when the picture width or the scale changes. A scale change forces one more
  // layout on the next frame, whose size is fitted to the room the new layout records.
  if (destination.cx != m_nLastWidth || scale != m_nLastScale || m_bRelayoutPending) {
    {
      std::lock_guard<std::mutex> lock(ViewfinderLock());
      m_pendingLayout = {static_cast<int>(destination.cx), static_cast<int>(destination.cy), offset, scale};
    }
    ::PostMessageA(m_hWnd, WM_VIEWFINDER_LAYOUT, 0, 0);
    m_bRelayoutPending = scale != m_nLastScale;
    m_nLastWidth = destination.cx;
    m_nLastScale = scale;
  }

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the rows top-down, as they are stored.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  if (HDC dc = ::GetDC(m_hWnd)) {
    // Only the source part chosen for the zoom is stretched into the picture's place; source right
    // and bottom serve as its width and height.
    StretchDIBits(dc, offset.x, offset.y, destination.cx, destination.cy, source.left, source.top, source.right,
                  source.bottom, pixels, &info, DIB_RGB_COLORS, SRCCOPY);
    // The grid is drawn over the picture only when there is at least one column and one row, at
    // the positions GridLines gives for the picture's size.
    if (overlay.grid && overlay.gridColumns > 0 && overlay.gridRows > 0) {
      HPEN pen = CreatePen(PS_SOLID, 1, overlay.gridColour);
      HGDIOBJ old = SelectObject(dc, pen);
      for (int x : GridLines(destination.cx, overlay.gridColumns)) {
        MoveToEx(dc, offset.x + x, offset.y, nullptr);
        LineTo(dc, offset.x + x, offset.y + destination.cy);
      }
      for (int y : GridLines(destination.cy, overlay.gridRows)) {
        MoveToEx(dc, offset.x, offset.y + y, nullptr);
        LineTo(dc, offset.x + destination.cx, offset.y + y);
      }
      SelectObject(dc, old);
      DeleteObject(pen);
    }
    ::ReleaseDC(m_hWnd, dc);
  }
  ++m_nFramesDrawn;
  return 1;
}

// Crop editing needs the crop box ticked and scale 1.
bool CViewfinderDlg::CropEditing() const { return m_bCrop && m_nScale == 1; }

POINT CViewfinderDlg::PointerToFrame(CPoint point) const {
  int width = 320, height = 240;
  {
    std::lock_guard<std::mutex> lock(ViewfinderLock());
    if (m_nFrameWidth > 0 && m_nFrameHeight > 0) {
      width = m_nFrameWidth;
      height = m_nFrameHeight;
    }
  }
  int angle = m_nAngle;
  bool turned = angle == 90 || angle == 270;
  // At scale 1 a client pixel is a frame pixel; frames of another size map onto 320 x 240.
  POINT client{point.x, point.y};
  // Example: a 640 x 480 unturned frame maps point (320, 240) to (160, 120); turned, point (240,
  // 320) maps to (120, 160).
  if (turned) client = {point.x * 240 / height, point.y * 320 / width};
  else client = {point.x * 320 / width, point.y * 240 / height};
  return CropClientToFrame(client, angle);
}

void CViewfinderDlg::OnLButtonDown(UINT flags, CPoint point) {
  if (!CropEditing()) {
    CDialog::OnLButtonDown(flags, point);
    return;
  }
  POINT p = PointerToFrame(point);
  POINT offset{0, 0};
  // A negative mode means the press missed the rectangle and is ignored. Otherwise the mouse is
  // captured so the drag goes on outside the window, and the offset is kept for CropDragTo.
  int mode = CropHitTest(GetCropRect(), p, offset);
  if (mode < 0) return;
  SetCursor(LoadCursorA(nullptr, CropCursor(mode, m_nAngle)));
  SetCapture();
  m_bDragging = true;
  m_nDragMode = mode;
  m_dragOffset = offset;
}

void CViewfinderDlg::OnMouseMove(UINT flags, CPoint point) {
  if (!CropEditing() && !m_bDragging) {
    CDialog::OnMouseMove(flags, point);
    return;
  }
  POINT p = PointerToFrame(point);
  // While dragging, the crop changes under the lock because frames read it; otherwise the cursor
  // shows what a press there would grab.
  if (m_bDragging) {
    std::lock_guard<std::mutex> lock(ViewfinderLock());
    CropDragTo(m_crop, m_nDragMode, p, m_dragOffset);
    return;
  }
  POINT offset{0, 0};
  SetCursor(LoadCursorA(nullptr, CropCursor(CropHitTest(GetCropRect(), p, offset), m_nAngle)));
}

void CViewfinderDlg::OnLButtonUp(UINT flags, CPoint point) {
  if (!m_bDragging) {
    CDialog::OnLButtonUp(flags, point);
    return;
  }
  // Ends the drag begun in OnLButtonDown and releases its capture.
  m_bDragging = false;
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  ReleaseCapture();
}
