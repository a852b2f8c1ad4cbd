// The live view window offscreen: frames drawn from another thread, the layout at each scale,
// the stored position and crop editing with mouse events through the toolkit.
#include "camera/ViewfinderDlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QMouseEvent>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "camera/ViewfinderPixels.h"
#include "platform/canon/simulator.h"
#include "platform/gdi/wingdi.h"
#include "platform/registry/registry.h"
#include "platform/user/message.h"
#include "platform/user/paint.h"
#include "platform/user/window.h"
#include "platform/user/window_p.h"
#include "platform/win32/sync.h"
#include "support/ProgramGlobals.h"

namespace {

class RecordingOwner : public ViewfinderOwner {
 public:
  void OnViewfinderCommand(UINT id) override { commands.push_back(id); }
  void OnViewfinderCommentKey(UINT key) override { keys.push_back(key); }
  ViewfinderOverlay GetViewfinderOverlay() override { return overlay; }
  std::vector<UINT> commands;
  std::vector<UINT> keys;
  ViewfinderOverlay overlay;
};

// An 8 x 8 red 24-bit bitmap file.
void WriteRedBitmap(const std::string& path) {
  std::vector<BYTE> file(54 + 8 * 8 * 3, 0);
  auto put32 = [&](size_t at, DWORD value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<BYTE>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<DWORD>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 8);
  put32(22, 8);
  file[26] = 1;
  file[28] = 24;
  for (size_t i = 54; i < file.size(); i += 3) file[i + 2] = 255;
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, out);
  std::fwrite(file.data(), 1, file.size(), out);
  std::fclose(out);
}

bool PumpUntil(const std::function<bool()>& condition, DWORD limitMs = 10000) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > limitMs) return false;
    PumpWaitingMessages();
    Sleep(2);
  }
  return true;
}

class ViewfinderDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavorin-viewfinder-XXXXXX";
    m_folder = mkdtemp(pattern);
    setenv("TAVORIN_REGISTRY", (m_folder + "/registry.sqlite3").c_str(), 1);
    m_frame = tavsim::SimMakePhoto(320, 240, 1, "Canon PowerShot G9");
  }
  void TearDown() override {
    m_dialog.reset();
    unsetenv("TAVORIN_REGISTRY");
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
  }

  CViewfinderDlg& Open() {
    m_dialog = std::make_unique<CViewfinderDlg>(nullptr, &m_owner);
    EXPECT_NE(nullptr, m_dialog->m_hWnd);
    return *m_dialog;
  }

  // Draws one frame on another thread, as the SDK does, and lets the window catch up.
  void Feed(int angle = 0, const std::vector<BYTE>* frame = nullptr) {
    const std::vector<BYTE>& jpeg = frame ? *frame : m_frame;
    int before = m_dialog->GetFramesDrawn();
    std::thread sdk([&] { m_dialog->ViewfinderCB(jpeg.data(), static_cast<DWORD>(jpeg.size()), angle); });
    ASSERT_TRUE(PumpUntil([&] { return m_dialog->GetFramesDrawn() > before; }));
    sdk.join();
    PumpWaitingMessages();
  }

  SIZE ClientSize() {
    RECT client{};
    GetClientRect(m_dialog->m_hWnd, &client);
    return {client.right, client.bottom};
  }

  void Mouse(QEvent::Type type, int x, int y) {
    QWidget* widget = user_p::WidgetOf(m_dialog->m_hWnd);
    ASSERT_NE(nullptr, widget);
    QPointF at(x, y);
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
  }

  void Drag(POINT from, POINT to) {
    Mouse(QEvent::MouseButtonPress, from.x, from.y);
    Mouse(QEvent::MouseMove, (from.x + to.x) / 2, (from.y + to.y) / 2);
    Mouse(QEvent::MouseMove, to.x, to.y);
    Mouse(QEvent::MouseButtonRelease, to.x, to.y);
  }

  void WritePosition(DWORD left, DWORD top) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                             nullptr));
    RegSetValueExA(key, "ViewfinderWindowLeft", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&left), sizeof left);
    RegSetValueExA(key, "ViewfinderWindowTop", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&top), sizeof top);
    RegCloseKey(key);
  }

  std::string m_folder;
  std::vector<BYTE> m_frame;
  RecordingOwner m_owner;
  std::unique_ptr<CViewfinderDlg> m_dialog;
};

TEST_F(ViewfinderDlgTest, FramesFromAnotherThreadReachTheWindow) {
  CViewfinderDlg& dialog = Open();
  dialog.ShowViewfinder(true);
  m_owner.overlay.grid = true;
  m_owner.overlay.gridColumns = 2;
  m_owner.overlay.gridRows = 2;
  m_owner.overlay.gridColour = RGB(255, 0, 0);
  Feed();
  HDC dc = GetDC(dialog.m_hWnd);
  ASSERT_NE(nullptr, dc);
  COLORREF yellow = GetPixel(dc, 60, 20);  // the test card's second bar
  COLORREF grid = GetPixel(dc, 160, 10);
  ReleaseDC(dialog.m_hWnd, dc);
  EXPECT_GT(GetRValue(yellow), 200);
  EXPECT_GT(GetGValue(yellow), 200);
  EXPECT_LT(GetBValue(yellow), 60);
  EXPECT_EQ(RGB(255, 0, 0), grid);
}

TEST_F(ViewfinderDlgTest, AScreenshotAt1xShowsTheCropShadingAndTheGrid) {
  CViewfinderDlg& dialog = Open();
  dialog.m_bCrop = TRUE;
  dialog.SetCropRect({100, 60, 250, 200});
  m_owner.overlay.grid = true;
  m_owner.overlay.gridColumns = 3;
  m_owner.overlay.gridRows = 3;
  m_owner.overlay.gridColour = RGB(255, 255, 255);
  dialog.ShowViewfinder(true);
  Feed();
  Feed();  // the second frame lands on the laid-out window
  QWidget* window = user_p::WidgetOf(dialog.m_hWnd);
  ASSERT_NE(nullptr, window);
  QImage shot = window->grab().toImage();
  QString folder = QString::fromUtf8(TAVORIN_BINARY_DIR) + "/test-output";
  QDir().mkpath(folder);
  ASSERT_TRUE(shot.save(folder + "/viewfinder-1x.png", "PNG"));
  // The first (white) bar is halved outside the crop rectangle and whole inside it.
  EXPECT_LT(qRed(shot.pixel(20, 20)), 140);
  EXPECT_GT(qRed(shot.pixel(120, 80)), 200) << "inside the crop rectangle";
  EXPECT_EQ(qRgb(255, 255, 255), shot.pixel(106, 30)) << "the first grid line at a third of 320";
  EXPECT_EQ(qRgb(255, 255, 255), shot.pixel(30, 80)) << "the first grid line at a third of 240";
}

TEST_F(ViewfinderDlgTest, TheClientAreaFollowsTheScale) {
  CViewfinderDlg& dialog = Open();
  dialog.ShowViewfinder(true);
  Feed();
  SIZE one = ClientSize();
  EXPECT_EQ(320, one.cx);
  int controls = one.cy - 240;
  EXPECT_GT(controls, 10) << "room for the check boxes below the picture";
  EXPECT_TRUE(GetWindowLongPtrA(dialog.m_hWnd, GWL_STYLE) & WS_CAPTION);

  dialog.SetScale(2);
  Feed();
  EXPECT_EQ(640, ClientSize().cx);
  EXPECT_EQ(480 + controls, ClientSize().cy);

  dialog.SetScale(5);
  Feed();
  EXPECT_FALSE(GetWindowLongPtrA(dialog.m_hWnd, GWL_STYLE) & WS_CAPTION);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), ClientSize().cx);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), ClientSize().cy);
  RECT box{};
  GetWindowRect(GetDlgItem(dialog.m_hWnd, IDC_STAY_ON_TOP), &box);
  EXPECT_GE(box.left, GetSystemMetrics(SM_CXSCREEN)) << "the controls leave the screen";

  dialog.SetScale(1);
  Feed();
  EXPECT_TRUE(GetWindowLongPtrA(dialog.m_hWnd, GWL_STYLE) & WS_CAPTION);
  EXPECT_EQ(320, ClientSize().cx);
}

// Large frames at any windowed scale: the window with its frame and controls stays on the
// screen's free area, the picture made smaller with its shape kept; a window stored near the
// screen's corner comes back onto it.
TEST_F(ViewfinderDlgTest, LargeFramesNeverTakeTheWindowPastTheFreeArea) {
  WritePosition(300, 200);
  CViewfinderDlg& dialog = Open();
  dialog.ShowViewfinder(true);
  Feed();
  const int controls = ClientSize().cy - 240;
  const std::vector<BYTE> large = tavsim::SimMakePhoto(1000, 760, 1, "Canon PowerShot G9");
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  for (int scale : {1, 2, 4}) {
    SCOPED_TRACE(scale);
    dialog.SetScale(scale);
    Feed(0, &large);
    Feed(0, &large);
    RECT window{};
    GetWindowRect(dialog.m_hWnd, &window);
    EXPECT_GE(window.left, work.left);
    EXPECT_GE(window.top, work.top);
    EXPECT_LE(window.right, work.right);
    EXPECT_LE(window.bottom, work.bottom);
    const SIZE client = ClientSize();
    EXPECT_LE(client.cx, 1000 * scale);
    EXPECT_NEAR(1000.0 / 760.0, double(client.cx) / (client.cy - controls), 0.02) << "the picture keeps its shape";
  }
  dialog.SetScale(1);
  Feed();
  EXPECT_EQ(320, ClientSize().cx) << "the camera's usual frames at 1x as they are";
}

// A frame larger than the window's room is shown smaller: each picture pixel is the frame's pixel
// under its centre, with or without digital zoom.
TEST_F(ViewfinderDlgTest, AFrameShownSmallerShowsThePixelsUnderThePicturesPixels) {
  CViewfinderDlg& dialog = Open();
  dialog.ShowViewfinder(true);
  Feed();
  const int controls = ClientSize().cy - 240;
  const int W = 1600, H = 1200;
  const std::vector<BYTE> large = tavsim::SimMakePhoto(W, H, 5, "Canon PowerShot G9");
  std::vector<DWORD> frame;
  int width = 0, height = 0;
  ASSERT_TRUE(DecodeViewfinderJpeg(large.data(), large.size(), frame, width, height));
  for (double zoom : {0.0, 3.0}) {
    SCOPED_TRACE(zoom);
    m_owner.overlay.digitalZoom = zoom;
    Feed(0, &large);
    Feed(0, &large);
    const SIZE client = ClientSize();
    const int w = client.cx, h = client.cy - controls;
    ASSERT_LT(h, H) << "the picture is smaller than the frame";
    const RECT part = ZoomSourceRect(W, H, zoom);  // left, top, width, height
    HDC dc = GetDC(dialog.m_hWnd);
    int wrong = 0;
    for (int y = 0; y < h; y += 7)
      for (int x = 0; x < w; x += 5) {
        const int fx = part.left + int((2LL * x + 1) * part.right / (2LL * w));
        const int fy = part.top + int((2LL * y + 1) * part.bottom / (2LL * h));
        const DWORD p = frame[size_t(fy) * W + fx];
        wrong += GetPixel(dc, x, y) != RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p));
      }
    ReleaseDC(dialog.m_hWnd, dc);
    EXPECT_EQ(0, wrong);
  }
}

TEST_F(ViewfinderDlgTest, TheStoredPositionIsTakenOnlyWhenItIsOnTheScreen) {
  WritePosition(static_cast<DWORD>(-100), 50);
  Open();
  RECT refused{};
  GetWindowRect(m_dialog->m_hWnd, &refused);
  EXPECT_NE(-100, refused.left);
  m_dialog.reset();

  WritePosition(200, 150);
  Open();
  RECT taken{};
  GetWindowRect(m_dialog->m_hWnd, &taken);
  EXPECT_EQ(200, taken.left);
  EXPECT_EQ(150, taken.top);
}

TEST_F(ViewfinderDlgTest, TheCropRectangleIsDraggedAtScale1Only) {
  CViewfinderDlg& dialog = Open();
  dialog.m_bCrop = TRUE;
  dialog.SetCropRect({100, 100, 250, 200});
  dialog.ShowViewfinder(true);
  Feed();

  // At a corner the top edge wins; it stops 10 pixels above the bottom.
  Drag({101, 101}, {101, 400});
  RECT crop = dialog.GetCropRect();
  EXPECT_EQ(190, crop.top);
  EXPECT_EQ(100, crop.left);

  // Moved against the right border, the rectangle keeps its width.
  dialog.SetCropRect({100, 100, 250, 200});
  Drag({150, 150}, {500, 150});
  crop = dialog.GetCropRect();
  EXPECT_EQ(319, crop.right);
  EXPECT_EQ(169, crop.left);
  EXPECT_EQ(100, crop.top);

  // Turned a quarter: the pointer's x runs along the frame's rows from the bottom up.
  dialog.SetCropRect({100, 100, 250, 200});
  Feed(90);
  Drag({140, 175}, {0, 175});  // frame (175, 100): the top edge, pulled down to the bottom's limit
  EXPECT_EQ(190, dialog.GetCropRect().top);

  // At 2x the rectangle stays as it is.
  dialog.SetCropRect({100, 100, 250, 200});
  dialog.SetScale(2);
  Feed();
  Drag({101, 101}, {101, 400});
  crop = dialog.GetCropRect();
  EXPECT_EQ(100, crop.top);
  EXPECT_EQ(200, crop.bottom);
}

TEST_F(ViewfinderDlgTest, TheKeyBackgroundIsMadeAgainForFramesOfAnotherSize) {
  std::string background = m_folder + "/background.bmp";
  WriteRedBitmap(background);
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKeyExA(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
  DWORD green = 1;
  RegSetValueExA(key, "ChromakeyMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&green), sizeof green);
  RegSetValueExA(key, "ChromakeyBackground", 0, REG_SZ, reinterpret_cast<const BYTE*>(background.c_str()),
                 static_cast<DWORD>(background.size() + 1));
  RegCloseKey(key);

  CViewfinderDlg& dialog = Open();
  dialog.ShowViewfinder(true);
  Feed();
  // A larger frame keys against a background of its own size, not the small one's.
  std::vector<BYTE> large = tavsim::SimMakePhoto(640, 480, 2, "Canon PowerShot G9");
  Feed(0, &large);
  dialog.SetScale(1);
  HDC dc = GetDC(dialog.m_hWnd);
  // The test card's green bar (the fourth of eight) shows the red background.
  COLORREF keyed = GetPixel(dc, 3 * 640 / 8 + 40, 20);
  ReleaseDC(dialog.m_hWnd, dc);
  EXPECT_GT(GetRValue(keyed), 200);
  EXPECT_LT(GetGValue(keyed), 60);
}

// With onion skinning the window shows each frame half and half with the kept one: the first
// frame of a size is its own kept frame, F5 (KeepOnionSkinFrame) keeps the frame shown, and a
// frame of another size starts over.
TEST_F(ViewfinderDlgTest, OnionSkinningBlendsWithTheKeptFrame) {
  CViewfinderDlg& dialog = Open();
  dialog.m_bOnionSkin = TRUE;
  dialog.ShowViewfinder(true);
  auto decode = [](const std::vector<BYTE>& jpeg) {
    std::vector<DWORD> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(DecodeViewfinderJpeg(jpeg.data(), jpeg.size(), pixels, width, height));
    return pixels;
  };
  auto half = [](DWORD p) { return (p >> 1) & 0x7F7F7F7Fu; };
  // Every shown pixel of the window against the blend of the two frames.
  auto shows = [&](const std::vector<DWORD>& frame, const std::vector<DWORD>& kept, int width, int height) {
    HDC dc = GetDC(dialog.m_hWnd);
    int wrong = 0;
    for (int y = 0; y < height; y += 3)
      for (int x = 0; x < width; x += 3) {
        const size_t n = size_t(y) * width + x;
        const DWORD want = half(frame[n]) + half(kept[n]);
        wrong += GetPixel(dc, x, y) != RGB(BYTE(want >> 16), BYTE(want >> 8), BYTE(want));
      }
    ReleaseDC(dialog.m_hWnd, dc);
    return wrong;
  };
  const std::vector<BYTE> second = tavsim::SimMakePhoto(320, 240, 2, "Canon PowerShot G9");
  const std::vector<BYTE> large = tavsim::SimMakePhoto(400, 300, 3, "Canon PowerShot G9");
  const std::vector<DWORD> a = decode(m_frame), b = decode(second), c = decode(large);
  Feed();
  EXPECT_EQ(0, shows(a, a, 320, 240)) << "the first frame is its own kept frame";
  Feed(0, &second);
  EXPECT_EQ(0, shows(b, a, 320, 240));
  dialog.KeepOnionSkinFrame();
  Feed(0, &second);
  EXPECT_EQ(0, shows(b, b, 320, 240)) << "the frame kept is the one shown last";
  Feed(0, &large);
  Feed(0, &large);
  EXPECT_EQ(0, shows(c, c, 400, 300)) << "a frame of another size is kept in its place";
}

// The chroma key is read from the registry for every frame: a change shows at the next frame,
// also when the settings key was deleted and made again in between.
TEST_F(ViewfinderDlgTest, ChromaKeyChangesInTheRegistryShowAtTheNextFrame) {
  auto setMode = [](DWORD mode) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    RegSetValueExA(key, "ChromakeyMode", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode), sizeof mode);
    RegCloseKey(key);
  };
  CViewfinderDlg& dialog = Open();
  dialog.ShowViewfinder(true);
  // The test card's green bar, the fourth of eight.
  auto greenBar = [&] {
    HDC dc = GetDC(dialog.m_hWnd);
    COLORREF pixel = GetPixel(dc, 3 * 320 / 8 + 20, 20);
    ReleaseDC(dialog.m_hWnd, dc);
    return pixel;
  };
  const COLORREF magenta = RGB(255, 0, 255);
  setMode(1);
  Feed();
  EXPECT_EQ(magenta, greenBar());
  setMode(0);
  Feed();
  EXPECT_GT(GetGValue(greenBar()), 200);
  SHDeleteKeyA(HKEY_CURRENT_USER, kProductKey);
  setMode(1);
  Feed();
  EXPECT_EQ(magenta, greenBar());
}

TEST_F(ViewfinderDlgTest, KeepingTheOnionFrameWhileFramesFlowIsSafe) {
  CViewfinderDlg& dialog = Open();
  dialog.m_bOnionSkin = TRUE;
  dialog.ShowViewfinder(true);
  std::vector<BYTE> large = tavsim::SimMakePhoto(640, 480, 2, "Canon PowerShot G9");
  std::atomic<bool> stop{false};
  std::atomic<int> drawn{0};
  // Frames of two sizes reallocate the buffers while the UI thread copies them.
  std::thread sdk([&] {
    for (int i = 0; !stop; ++i) {
      const std::vector<BYTE>& jpeg = i % 2 ? large : m_frame;
      dialog.ViewfinderCB(jpeg.data(), static_cast<DWORD>(jpeg.size()), 0);
      ++drawn;
    }
  });
  for (int i = 0; i < 100; ++i) {
    dialog.KeepOnionSkinFrame();
    PumpWaitingMessages();
  }
  ASSERT_TRUE(PumpUntil([&] { return drawn > 4; }));
  stop = true;
  sdk.join();
  SUCCEED();
}

}  // namespace
