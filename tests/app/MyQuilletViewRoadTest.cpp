/*
 * Drives the camera view through a test harness. A simulated camera answers the view's calls, and
 * a clock function reading g_now replaces the view's own clock. Dialog scripts answer the
 * connection progress window. Each test builds the view in SetUp and connects when it needs a
 * camera. It then sends the view WM_COMMAND, WM_TIMER and camera messages as the window system
 * would. Finally it checks the form, title, status bar and the values the simulator recorded.
 * HistogramDisplayTest reuses the same fixture to draw the histogram bitmap and read its pixels
 * back.
 */
#include <filesystem>

#include "AppTestSupport.h"
#include "platform/mfc/dialogscript.h"

namespace {

// Test time in seconds. Tests move it by hand, and the view reads it through TestClock once SetUp
// installs it.
LONGLONG g_now = 1000;
LONGLONG TestClock() { return g_now; }

class MyQuilletViewRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearProductKey();
    ClearMessageBoxes();
    ResetSimulator({SimModel("Canon PowerShot G9")}, true);
    // The settle delay is zeroed for the tests and written back in TearDown.
    CMyQuilletView::s_nConnectSettleMs = 0;
    // The real clock is kept so TearDown can restore it. The swap happens before the harness
    // builds the view, so the view starts with the test clock in place.
    m_pfnSystemClock = CMyQuilletView::s_pfnClock;
    CMyQuilletView::s_pfnClock = TestClock;
    g_now = 1000;
    m_harness = std::make_unique<ViewHarness>();
    ASSERT_NE(nullptr, m_harness->m_view);
    m_view = m_harness->m_view;
    // Photos released in these tests are written to a road-release folder under TestFolder().
    m_view->m_strDirectory = CString(TestFolder() + "/road-release");
  }
  void TearDown() override {
    // The view is destroyed before the statics are restored, so it does not outlive the test
    // clock.
    m_harness.reset();
    CMyQuilletView::s_nConnectSettleMs = 700;
    CMyQuilletView::s_pfnClock = m_pfnSystemClock;
    ClearMessageBoxes();
    ClearProductKey();
  }
  CString Status() { return m_harness->m_frame->GetStatusText(0); }
  CString Title() {
    CString title;
    m_harness->m_frame->GetWindowText(title);
    return title;
  }
  CString ItemText(int id) {
    CString text;
    m_view->GetDlgItemText(id, text);
    return text;
  }
  void ScriptConnectionWindow() {
    DWORD start = GetTickCount();
    // The script keeps the progress window running and gives up only after 60000 ms of real time.
    // DWORD subtraction stays correct across a GetTickCount wrap. The script must be pushed before
    // the call that opens the window.
    PushDialogScript(DialogScript(IDD_PROGRESS).RunUntil([start] { return GetTickCount() - start > 60000; }));
  }
  void Connect() {
    ScriptConnectionWindow();
    m_view->StartCameraConnection();
    // An ASSERT in a void helper returns only from the helper, so the calling test goes on after a
    // failed connection.
    ASSERT_NE(nullptr, m_view->m_pCamera);
  }
  void Select(int id, int index) {
    CComboBox* combo = ComboOf(id);
    // SetCurSel does not send CBN_SELCHANGE, so the notification is sent by hand with the combo's
    // handle, as a user's pick would deliver it.
    combo->SetCurSel(index);
    m_view->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo->m_hWnd));
  }
  CComboBox* ComboOf(int id) {
    // Only the six setting combos are mapped; any other id yields nullptr.
    switch (id) {
      case IDC_EXPMODE: return &m_view->m_cbExpMode;
      case IDC_TV: return &m_view->m_cbTv;
      case IDC_AV: return &m_view->m_cbAv;
      case IDC_ISO: return &m_view->m_cbIso;
      case IDC_EXPCOMP: return &m_view->m_cbExpComp;
      case IDC_METERING: return &m_view->m_cbMetering;
      default: return nullptr;
    }
  }
  /// Runs a timer tick of the main timer.
  void Tick(int times = 1) {
    // Id 2 is the timer id that StartMainRoad leaves in m_nTimerId, as
    // StartingTheRoadConnectsOnceTheWindowRuns checks.
    for (int i = 0; i < times; ++i) m_view->SendMessage(WM_TIMER, 2, 0);
  }

  std::unique_ptr<ViewHarness> m_harness;
  CMyQuilletView* m_view = nullptr;
  LONGLONG (*m_pfnSystemClock)() = nullptr;
};

TEST_F(MyQuilletViewRoadTest, EachComboSetsTheCameraAndARefusedValueShowsTheCameras) {
  Connect();
  // Manual mode offers both shutter speed and aperture.
  int manual = -1;
  for (int i = 0; i < m_view->m_cbExpMode.GetCount(); ++i)
    if (m_view->m_cbExpMode.GetItemData(i) == 4) manual = i;
  // manual stays -1 when no entry carries data 4, and the test stops here.
  ASSERT_GE(manual, 0);
  Select(IDC_EXPMODE, manual);
  DWORD mode = 0;
  // After the pick, the simulator must hold the picked entry's data at property 0xD00C.
  ASSERT_TRUE(tavsim::SimGetValue(0, tavsim::kSimRoadPr, 0xD00C, mode));
  EXPECT_EQ(4u, mode);

  const struct {
    int id;
    DWORD property;
  } rows[] = {{IDC_TV, 0xD01E}, {IDC_AV, 0xD01D}, {IDC_ISO, 0xD01C}, {IDC_EXPCOMP, 0xD01F}, {IDC_METERING, 0xD010}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    CComboBox* combo = ComboOf(row.id);
    DWORD before = 0;
    ASSERT_TRUE(tavsim::SimGetValue(0, tavsim::kSimRoadPr, row.property, before));
    std::vector<int> others;
    for (int i = 0; i < combo->GetCount(); ++i) {
      DWORD data = static_cast<DWORD>(combo->GetItemData(i));
      // Entries equal to the current value or carrying 0xFFFF are skipped, so the first pick is a
      // real change. Two are needed: one to accept and one to refuse.
      if (data != before && data != 0xFFFF) others.push_back(i);
    }
    ASSERT_GE(others.size(), 2u);
    DWORD wanted = static_cast<DWORD>(combo->GetItemData(others[0]));
    Select(row.id, others[0]);
    DWORD now = 0;
    ASSERT_TRUE(tavsim::SimGetValue(0, tavsim::kSimRoadPr, row.property, now));
    EXPECT_EQ(wanted, now);
    EXPECT_EQ(wanted, combo->GetItemData(combo->GetCurSel()));

    DWORD refused = static_cast<DWORD>(combo->GetItemData(others[1]));
    // Once the simulator refuses the second value, the combo must go back to showing the camera's
    // value, which is still the first pick.
    tavsim::SimRefuseValue(0, tavsim::kSimRoadPr, row.property, refused);
    Select(row.id, others[1]);
    EXPECT_EQ(wanted, combo->GetItemData(combo->GetCurSel()));
  }
}

TEST_F(MyQuilletViewRoadTest, ACombosChangeWithoutACameraDoesNothing) {
  m_view->m_cbIso.AddString("100");
  m_view->m_cbIso.AddString("200");
  Select(IDC_ISO, 1);
  EXPECT_EQ(1, m_view->m_cbIso.GetCurSel());
  // Without a camera, the selection stays as the user made it and no property write reaches the
  // simulator.
  EXPECT_TRUE(tavsim::SimCallsOf("PR_SetDevicePropValue").empty());
}

TEST_F(MyQuilletViewRoadTest, TheBatteryTextIsRefreshedEveryMinute) {
  Connect();
  // This makes the battery refresh due at the current time. Fifteen ticks at one clock value
  // refresh it once. Moving 59 seconds on refreshes nothing, and reaching 60 makes it due again.
  m_view->m_nNextBatteryUpdate = g_now;
  m_view->SetDlgItemText(IDC_BATTERY, "Battery:");
  Tick(15);
  EXPECT_EQ(CString("Battery: Normal"), ItemText(IDC_BATTERY));
  m_view->SetDlgItemText(IDC_BATTERY, "old");
  g_now += 59;
  Tick(15);
  EXPECT_EQ(CString("old"), ItemText(IDC_BATTERY));
  g_now += 1;
  Tick(15);
  EXPECT_EQ(CString("Battery: Normal"), ItemText(IDC_BATTERY));
}

TEST_F(MyQuilletViewRoadTest, AShutDownWithoutAutoReconnectTellsTheUser) {
  Connect();
  m_view->m_bAutoReconnect = FALSE;
  // With auto-reconnect off, this camera event drops the camera, resets the title and shows
  // exactly one message box.
  m_view->SendMessage(WM_CAMERA_EVENT, 3, 0);
  EXPECT_EQ(nullptr, m_view->m_pCamera);
  EXPECT_EQ(CString("Tavorin - Not connected"), Title());
  ASSERT_EQ(1u, GetShownMessageBoxes().size());
  EXPECT_EQ("Camera shutdown: Memory card door opened", GetShownMessageBoxes()[0].text);
  // A tick 100 seconds later still finds no camera, so nothing reconnects on its own.
  g_now += 100;
  Tick();
  EXPECT_EQ(nullptr, m_view->m_pCamera);
}

TEST_F(MyQuilletViewRoadTest, AutoReconnectTriesAtLeastSixSecondsApart) {
  m_view->m_bAutoReconnect = TRUE;
  ResetSimulator({}, true);  // nothing attached: every attempt fails
  g_now = 5000;
  // The first tick at 5000 tries at once and fails.
  Tick();
  EXPECT_EQ(CString("Auto reconnect failed"), Status());
  size_t attempts = tavsim::SimCallsOf("PR_GetDeviceList").size();
  ASSERT_GT(attempts, 0u);
  // From 5001 to 5005 the status counts down 6 - second, for example "in 5 sec" at 5001 and "in 1
  // sec" at 5005. The device-list call count must not grow, so no attempt happens within six
  // seconds.
  for (int second = 1; second <= 5; ++second) {
    g_now = 5000 + second;
    Tick(10);
    CString expected;
    expected.Format("Camera not connected, auto-reconnect in %d sec", 6 - second);
    EXPECT_EQ(expected, Status());
  }
  EXPECT_EQ(attempts, tavsim::SimCallsOf("PR_GetDeviceList").size());

  // The camera is back: the next attempt finds it.
  ResetSimulator({SimModel("Canon PowerShot G9")}, true);
  PR_StartSDK();
  // At 5006, six seconds after the failed attempt, the timer tries again and now finds the camera.
  g_now = 5006;
  ScriptConnectionWindow();
  Tick();
  ASSERT_NE(nullptr, m_view->m_pCamera);
  EXPECT_EQ(CString("Tavorin - Connected to Canon PowerShot G9"), Title());
  EXPECT_TRUE(GetShownMessageBoxes().empty());
}

TEST_F(MyQuilletViewRoadTest, AConnectionTheTimerDidNotStartShowsNoCountdown) {
  m_view->m_bAutoReconnect = TRUE;
  ResetSimulator({}, true);
  // A connection under way that the timer did not start (the first one), and one that began
  // at a timer's attempt and outlasted its six seconds.
  for (LONGLONG now : {LONGLONG(100000), LONGLONG(100000 + 20)}) {
    SCOPED_TRACE(now);
    g_now = now;
    // While m_bConnecting is set, ticks must leave the connection's own status text alone.
    m_view->m_bConnecting = true;
    m_view->SetStatusText("Learning 'ISO' settings...");
    Tick(10);
    EXPECT_EQ(CString("Learning 'ISO' settings..."), Status());
    m_view->m_bConnecting = false;
    // Only the first pass ends with a timer attempt at 100000. The second pass at 100020 is twenty
    // seconds after it, past the six-second countdown, and still must show no countdown.
    if (now == 100000) {
      Tick();  // the timer's own attempt, which fails: the countdown runs from it
      EXPECT_EQ(CString("Auto reconnect failed"), Status());
    }
  }
}

TEST_F(MyQuilletViewRoadTest, ReleaseFromTheButtonSavesShowsAndDrawsTheHistogram) {
  Connect();
  m_view->m_nStoreImage = 1;
  m_view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_RELEASE, BN_CLICKED), 0);
  // The release finishes asynchronously. The wait lasts until the status starts with "Saved: " and
  // a JPEG is held.
  ASSERT_TRUE(PumpUntil([&] { return Status().Find("Saved: ") == 0 && m_view->m_pCurrentJpeg; }));
  ASSERT_EQ(1u, m_view->m_images.size());
  EXPECT_TRUE(std::filesystem::exists(m_view->m_images[0].GetFileName().GetString()));
  EXPECT_EQ(0, Status().Find(CString("Saved: ") + m_view->m_images[0].GetFileName()));
  // The histogram is drawn once the photo is decoded, off the UI thread.
  ASSERT_TRUE(PumpUntil([&] { return m_view->m_pHistogramBitmap != nullptr; }, 10000));
  BITMAP info{};
  m_view->m_pHistogramBitmap->GetBitmap(&info);
  // The histogram bitmap is 102 rows high. The pixel tests below index rows against this height.
  EXPECT_EQ(102, info.bmHeight);
}

}  // namespace

namespace {

// Draws the view's histogram and reads its bitmap back pixel by pixel through a memory DC.
class HistogramDisplayTest : public MyQuilletViewRoadTest {
 protected:
  /// Draws and returns the colour of every pixel of one column.
  std::vector<COLORREF> DrawAndReadColumn(int column) {
    m_view->DrawHistogram();
    std::vector<COLORREF> pixels;
    // With no bitmap drawn, the column comes back empty.
    if (!m_view->m_pHistogramBitmap) return pixels;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    // GDI reads pixels only from a bitmap selected into a DC. The old object is selected back
    // afterwards so the view can select the bitmap again when it redraws.
    CBitmap* old = dc.SelectObject(m_view->m_pHistogramBitmap.get());
    BITMAP info{};
    m_view->m_pHistogramBitmap->GetBitmap(&info);
    // A negative column counts from the right edge, so -1 is the last column.
    for (int y = 0; y < info.bmHeight; ++y) pixels.push_back(dc.GetPixel(column < 0 ? info.bmWidth + column : column, y));
    dc.SelectObject(old);
    return pixels;
  }
  int Width() {
    BITMAP info{};
    // Callers must have drawn first, since this dereferences m_pHistogramBitmap.
    m_view->m_pHistogramBitmap->GetBitmap(&info);
    return info.bmWidth;
  }
};

TEST_F(HistogramDisplayTest, EmptyCountsDrawOnlyBackgroundBorderAndGrid) {
  m_view->m_histogram.Reset();
  std::vector<COLORREF> column = DrawAndReadColumn(7);
  ASSERT_EQ(102u, column.size());
  // With no counts, row 0 is expected black and row 50 the background colour. The column at a
  // fifth of the width lies on a grid line.
  EXPECT_EQ(RGB(0, 0, 0), column[0]);
  EXPECT_EQ(RGB(0, 160, 185), column[50]);
  std::vector<COLORREF> grid = DrawAndReadColumn(Width() / 5);
  EXPECT_EQ(RGB(0, 120, 150), grid[50]);
  // The bitmap fills its picture control, whose width the form's layout decides.
  CRect picture;
  m_view->GetDlgItem(IDC_HISTOGRAM)->GetClientRect(&picture);
  EXPECT_GE(Width(), static_cast<int>(picture.Width()));
}

TEST_F(HistogramDisplayTest, CurvesFollowTheirFlags) {
  const struct {
    BOOL red, intensity;
    bool expectRed, expectGrey;
  } rows[] = {{FALSE, FALSE, false, false}, {TRUE, FALSE, true, false}, {FALSE, TRUE, false, true}};
  for (const auto& row : rows) {
    // The trace label is 0, 2 and 1 for the three rows.
    SCOPED_TRACE(row.red * 2 + row.intensity);
    m_view->m_histogram.Reset();
    // The test adds 400 pure red pixels and 400 mid-grey pixels. With green and blue off, only the
    // red and intensity flags decide what is drawn.
    for (int i = 0; i < 400; ++i) m_view->m_histogram.AddPixel(255, 0, 0);
    for (int i = 0; i < 400; ++i) m_view->m_histogram.AddPixel(128, 128, 128);
    m_view->m_bRed = row.red;
    m_view->m_bGreen = m_view->m_bBlue = FALSE;
    m_view->m_bIntensity = row.intensity;
    bool red = false, grey = false;
    // Columns 1 to 254 stay inside the border. The scan stops once both colours are found.
    for (int x = 1; x < 255; ++x) {
      for (COLORREF pixel : DrawAndReadColumn(x)) {
        red = red || pixel == RGB(255, 0, 0);
        grey = grey || pixel == RGB(90, 90, 90);
      }
      if (red && grey) break;
    }
    EXPECT_EQ(row.expectRed, red);
    EXPECT_EQ(row.expectGrey, grey);
  }
}

TEST_F(HistogramDisplayTest, CurvesShareOneScaleAndIntensityHasItsOwn) {
  // Red peaks at 100 at level 64, green at 50 at level 192: green must reach half red's height.
  CHistogram& histogram = m_view->m_histogram;
  histogram.Reset();
  histogram.m_normalised = 1;
  histogram.m_red[64] = 100;
  histogram.m_green[192] = 50;
  histogram.m_intensity[128] = 20;
  histogram.m_maxRed = 100;
  histogram.m_maxGreen = 50;
  histogram.m_maxIntensity = 40;
  m_view->m_bRed = m_view->m_bGreen = m_view->m_bIntensity = TRUE;
  m_view->m_bBlue = FALSE;
  m_view->DrawHistogram();
  const int w = Width();
  // Maps level 0..255 to columns 1..w-2. For w = 258, level 64 gives 64 * 255 / 255 + 1 = 65.
  auto x = [w](int level) { return level * (w - 3) / 255 + 1; };
  std::vector<COLORREF> red = DrawAndReadColumn(x(64));
  ASSERT_EQ(102u, red.size());
  EXPECT_EQ(RGB(255, 0, 0), red[1]);  // 102 - 100 * 100 / 100 - 1
  EXPECT_NE(RGB(255, 0, 0), red[0]);
  std::vector<COLORREF> green = DrawAndReadColumn(x(192));
  // Green is scaled by red's maximum of 100, not its own 50. On its own scale it would reach row
  // 1.
  EXPECT_EQ(RGB(20, 255, 20), green[51]);  // 102 - 50 * 100 / 100 - 1
  for (int y = 1; y < 50; ++y) EXPECT_NE(RGB(20, 255, 20), green[y]) << y;
  std::vector<COLORREF> grey = DrawAndReadColumn(x(128));
  // Intensity uses m_maxIntensity. 20 * 100 / 40 = 50, so its top is row 102 - 50 - 1 = 51, and it
  // fills down to row 100 above the bottom border.
  EXPECT_EQ(RGB(90, 90, 90), grey[51]);  // 20 of 40
  EXPECT_EQ(RGB(90, 90, 90), grey[100]);
  EXPECT_NE(RGB(90, 90, 90), grey[50]);
}

TEST_F(HistogramDisplayTest, TheHighlightBitmapBlinksEveryFifteenTicks) {
  CBitmap* photo = new CBitmap;
  CBitmap* marked = new CBitmap;
  CClientDC viewDc(m_view);
  photo->CreateCompatibleBitmap(&viewDc, 4, 4);
  marked->CreateCompatibleBitmap(&viewDc, 4, 4);
  // The view's bitmaps are deleted because their pointers are about to be overwritten. The view
  // then holds the two new ones.
  delete m_view->m_pDisplayBitmap;
  delete m_view->m_pHighlightBitmap;
  m_view->m_pDisplayBitmap = photo;
  m_view->m_pHighlightBitmap = marked;
  // Counting from 0, fourteen ticks keep the photo, the fifteenth shows the marked bitmap, and
  // fifteen more switch back.
  m_view->m_nTickCount = 0;
  Tick(14);
  EXPECT_EQ(photo, m_view->m_pDisplayBitmap);
  Tick();
  EXPECT_EQ(marked, m_view->m_pDisplayBitmap);
  Tick(15);
  EXPECT_EQ(photo, m_view->m_pDisplayBitmap);
}

}  // namespace

namespace {

TEST_F(MyQuilletViewRoadTest, ZoomKeepsItsLimitsAndNamesTheFocalLength) {
  Connect();
  // With a minimum of 5, UpdateZoom raises a slider at 2 up to 5.
  m_view->m_nMinZoomSetting = 5;
  m_view->m_zoomSlider.SetPos(2);
  m_view->UpdateZoom();
  EXPECT_EQ(5, m_view->m_zoomSlider.GetPos());
  const struct {
    int position;
    const char* text;
  } rows[] = {{0, "Lens: 7.4-44.4 @ 7.4mm"}, {12, "Lens: 7.4-44.4 @ 36.8mm"}, {20, "Lens: 7.4-44.4 @ 44.4mm"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.position);
    // GetFocalLengthText writes its text into IDC_LENS, which is read back here.
    m_view->GetFocalLengthText(row.position);
    EXPECT_EQ(CString(row.text), ItemText(IDC_LENS));
  }
}

}  // namespace

namespace {

TEST_F(MyQuilletViewRoadTest, StartingTheRoadConnectsOnceTheWindowRuns) {
  ScriptConnectionWindow();
  m_view->StartMainRoad();
  EXPECT_EQ(CString("Tavorin - Connecting to camera..."), Title());
  EXPECT_EQ(2u, m_view->m_nTimerId);
  // StartMainRoad sets the title and starts timer 2 at once, but the camera appears only once
  // messages are pumped.
  ASSERT_TRUE(PumpUntil([&] { return m_view->m_pCamera != nullptr; }));
  EXPECT_EQ(CString("Tavorin - Connected to Canon PowerShot G9"), Title());
}

TEST_F(MyQuilletViewRoadTest, ACameraSideModeChangeReachesTheForm) {
  Connect();
  ASSERT_TRUE(tavsim::SimSetValue(0, tavsim::kSimRoadPr, 0xD00C, 3));
  // The simulator's value changes on its own. The posted message must make the form re-read it,
  // select the entry with data 3, and enable the aperture combo but not the shutter-speed combo.
  ASSERT_TRUE(::PostMessageA(m_view->m_hWnd, WM_CAMERA_SETTINGS_CHANGED, 0, 0));
  ASSERT_TRUE(PumpUntil([&] {
    int index = m_view->m_cbExpMode.GetCurSel();
    return index >= 0 && m_view->m_cbExpMode.GetItemData(index) == 3;
  }, 5000));
  EXPECT_TRUE(m_view->m_cbAv.IsWindowEnabled());
  EXPECT_FALSE(m_view->m_cbTv.IsWindowEnabled());
}

}  // namespace
