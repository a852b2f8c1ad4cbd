// The photobooth's quick commands: colour and copies keys typed into the booth window, F6,
// the shortcut row, profile switching and reprinting.
#include <filesystem>
#include <fstream>
#include <string>

#include "photobooth/BoothCommands.h"
#include "platform/mfc/dialogscript.h"
#include "tests/photobooth/BoothViewFixture.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an open view and a fresh booth folder that holds the two screens, ready.jpg and
// welcome.jpg, and points the view's photobooth image folder at it; the tests then show these
// files by path to put the booth on its ready or welcome screen.
class MyQuilletViewBoothKeysTest : public BoothViewFixture<> {
 protected:
  void SetUp() override {
    // Wrapped so that a failed open stops the test here, before any use of m_view.
    ASSERT_NO_FATAL_FAILURE(OpenView());
    m_folder = FreshBoothFolder("keys-booth");
    // Both screens get the same size and colour, so these tests can tell them apart only by file
    // name, never by what the window shows.
    for (const char* name : {"ready.jpg", "welcome.jpg"}) WriteJpeg(m_folder / name, 64, 48, Qt::darkGreen);
    m_view->m_strPhotoboothImageDir = m_folder.string().c_str();
  }
  // Connecting runs the IDD_PROGRESS dialog through a script that keeps it open for up to 60 s of
  // tick count. The camera pointer must be set afterwards, because the colour and copies keys do
  // nothing without a camera.
  void Connect() {
    DWORD start = GetTickCount();
    // The unsigned DWORD subtraction stays correct even if the tick count wraps between the start
    // and the check.
    PushDialogScript(DialogScript(IDD_PROGRESS).RunUntil([start] { return GetTickCount() - start > 60000; }));
    m_view->StartCameraConnection();
    ASSERT_NE(nullptr, m_view->m_pCamera);
  }
  // A waiting booth: photobooth mode, no countdown, the window up and active.
  CFullscreenDlg* OpenBooth() {
    m_view->m_bPhotoboothActive = true;
    // -1 is the idle value; the key table below shows that both 0 and 2 count as a running
    // countdown.
    m_view->m_nShotsLeft = -1;
    CreateBooth();
    Activate(m_booth->m_hWnd);
    return m_booth.get();
  }

  fs::path m_folder;
};

// Each row sets the mode, countdown and starting colour and copies, presses one key into the booth
// window, then checks both values. Ctrl+digit sets the copies directly. Numpad minus and plus step
// by one within 1 to 9, and a value outside that range is first held to 9: 15 minus one gives 9
// and 20 plus one gives 9. A countdown or an inactive booth leaves both values unchanged.
TEST_F(MyQuilletViewBoothKeysTest, ColourAndCopiesKeysActOnlyWhileTheBoothWaits) {
  Connect();
  CFullscreenDlg* booth = OpenBooth();
  struct Row {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int shotsLeft;
    bool active;
    int bwBefore, copiesBefore;
    int bwAfter, copiesAfter;
  } rows[] = {
      {"Ctrl+B black and white", Qt::Key_B, Qt::ControlModifier, -1, true, 0, 1, 1, 1},
      {"Ctrl+C colour", Qt::Key_C, Qt::ControlModifier, -1, true, 1, 1, 0, 1},
      {"Ctrl+K colour", Qt::Key_K, Qt::ControlModifier, -1, true, 1, 1, 0, 1},
      {"Ctrl+1", Qt::Key_1, Qt::ControlModifier, -1, true, 0, 5, 0, 1},
      {"Ctrl+6", Qt::Key_6, Qt::ControlModifier, -1, true, 0, 1, 0, 6},
      {"Ctrl+9", Qt::Key_9, Qt::ControlModifier, -1, true, 0, 1, 0, 9},
      {"minus from 15 is clamped to 9", Qt::Key_Minus, Qt::KeypadModifier, -1, true, 0, 15, 0, 9},
      {"minus stops at 1", Qt::Key_Minus, Qt::KeypadModifier, -1, true, 0, 1, 0, 1},
      {"plus", Qt::Key_Plus, Qt::KeypadModifier, -1, true, 0, 5, 0, 6},
      {"plus stops at 9", Qt::Key_Plus, Qt::KeypadModifier, -1, true, 0, 9, 0, 9},
      {"plus from 20 is clamped to 9", Qt::Key_Plus, Qt::KeypadModifier, -1, true, 0, 20, 0, 9},
      {"nothing during a countdown", Qt::Key_3, Qt::ControlModifier, 2, true, 0, 1, 0, 1},
      {"no colour change during a countdown", Qt::Key_B, Qt::ControlModifier, 0, true, 0, 1, 0, 1},
      {"nothing outside photobooth mode", Qt::Key_Plus, Qt::KeypadModifier, -1, false, 0, 4, 0, 4},
  };
  // The rows share one booth window, so every field a row depends on is set again before its key
  // press.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    m_view->m_nShotsLeft = row.shotsLeft;
    m_view->m_bPhotoboothActive = row.active;
    m_view->m_nPhotoboothBW = row.bwBefore;
    m_view->m_nPhotoboothPrintCopies = row.copiesBefore;
    PressKey(booth->m_hWnd, row.key, row.modifiers);
    EXPECT_EQ(row.bwAfter, m_view->m_nPhotoboothBW);
    EXPECT_EQ(row.copiesAfter, m_view->m_nPhotoboothPrintCopies);
  }
  // Back to a waiting booth, so the checks that follow differ from it only in the screen shown.
  m_view->m_nShotsLeft = -1;
  m_view->m_bPhotoboothActive = true;
  // Off the ready screen only numpad + acts, as its touch action does.
  booth->ShowScreen((m_folder / "welcome.jpg").string().c_str(), 0);
  // On the welcome screen every row starts from colour 0 and 4 copies, and only numpad plus
  // changes anything (4 to 5). Ctrl+digits, Ctrl+B and numpad minus all leave 0 and 4.
  struct OffReady {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int bwAfter, copiesAfter;
  } offReady[] = {
      {"Ctrl+3 on welcome", Qt::Key_3, Qt::ControlModifier, 0, 4},
      {"Ctrl+9 on welcome", Qt::Key_9, Qt::ControlModifier, 0, 4},
      {"Ctrl+B on welcome", Qt::Key_B, Qt::ControlModifier, 0, 4},
      {"numpad minus on welcome", Qt::Key_Minus, Qt::KeypadModifier, 0, 4},
      {"numpad plus on welcome", Qt::Key_Plus, Qt::KeypadModifier, 0, 5},
  };
  for (const OffReady& row : offReady) {
    SCOPED_TRACE(row.name);
    m_view->m_nPhotoboothBW = 0;
    m_view->m_nPhotoboothPrintCopies = 4;
    PressKey(booth->m_hWnd, row.key, row.modifiers);
    EXPECT_EQ(row.bwAfter, m_view->m_nPhotoboothBW);
    EXPECT_EQ(row.copiesAfter, m_view->m_nPhotoboothPrintCopies);
  }
  // Ctrl+C is tried from colour 1, because starting from 0 could not show whether it acted.
  m_view->m_nPhotoboothBW = 1;
  PressKey(booth->m_hWnd, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(1, m_view->m_nPhotoboothBW) << "Ctrl+C on welcome";
  // Back on the ready screen, where Ctrl+7 would normally set 7 copies. The camera is removed only
  // for that one key press, and restored at once so nothing after it runs with a null camera.
  booth->ShowScreen((m_folder / "ready.jpg").string().c_str(), 0);
  m_view->m_nPhotoboothPrintCopies = 1;
  CCamera* camera = m_view->m_pCamera;
  m_view->m_pCamera = nullptr;
  PressKey(booth->m_hWnd, Qt::Key_7, Qt::ControlModifier);
  m_view->m_pCamera = camera;
  EXPECT_EQ(1, m_view->m_nPhotoboothPrintCopies) << "nothing without a camera";
}

// Needs no camera connection. F6 switches from ready to welcome, a countdown (shots left 1) blocks
// it, and once idle again it switches back to ready.
TEST_F(MyQuilletViewBoothKeysTest, F6TogglesWelcomeAndReadyExceptDuringACountdown) {
  CFullscreenDlg* booth = OpenBooth();
  booth->ShowScreen((m_folder / "ready.jpg").string().c_str(), 0);
  ASSERT_TRUE(m_view->IsReadyScreen());
  PressKey(booth->m_hWnd, Qt::Key_F6);
  EXPECT_TRUE(booth->IsWelcomeScreen());
  EXPECT_FALSE(m_view->IsReadyScreen());
  m_view->m_nShotsLeft = 1;
  PressKey(booth->m_hWnd, Qt::Key_F6);
  EXPECT_TRUE(booth->IsWelcomeScreen()) << "a countdown keeps its screen";
  m_view->m_nShotsLeft = -1;
  PressKey(booth->m_hWnd, Qt::Key_F6);
  EXPECT_TRUE(m_view->IsReadyScreen());
}

// The gap is an eighth of the row height, 40 / 8 = 5. Shown buttons are laid out from groupLeft +
// 5 = 305, each 60 wide with a 5 gap: 305–365, then 370–430. Hidden buttons get an all-zero
// rectangle and take no space. At clientRight 440, the third shown button would end at 495, past
// the group's right edge 435, so it wraps to 305 on the next row at top 25 + 40 + 5 = 70. At 330 a
// single button does not fit, yet each still gets a row of its own.
TEST(ShortcutRowLayoutTest, RowsBreakAtTheRightEdgeWithGapsOfAnEighthOfTheHeight) {
  ShortcutRowInput input;
  input.groupLeft = 300;
  input.groupTop = 10;
  input.previewRight = 290;
  input.firstRowTop = 25;
  input.rowHeight = 40;  // gap 5
  input.widths = {60, 60, 60, 60, 60, 60, 60};
  input.shown = {true, false, true, true, true, false, true};
  struct Row {
    const char* name;
    int clientRight;
    std::vector<RECT> buttons;
    // Group rectangle: left is groupLeft − 5, top is groupTop, right is clientRight − 5, and
    // bottom is the last row's bottom plus 5 (65 + 5 = 70 for one row).
    RECT group;
  } rows[] = {
      {"wide: one row",
       800,
       {{305, 25, 365, 65}, {0, 0, 0, 0}, {370, 25, 430, 65}, {435, 25, 495, 65}, {500, 25, 560, 65},
        {0, 0, 0, 0}, {565, 25, 625, 65}},
       {295, 10, 795, 70}},
      {"narrow: two to a row",
       440,
       {{305, 25, 365, 65}, {0, 0, 0, 0}, {370, 25, 430, 65}, {305, 70, 365, 110}, {370, 70, 430, 110},
        {0, 0, 0, 0}, {305, 115, 365, 155}},
       {295, 10, 435, 160}},
      {"too narrow for one: each alone in its row",
       330,
       {{305, 25, 365, 65}, {0, 0, 0, 0}, {305, 70, 365, 110}, {305, 115, 365, 155}, {305, 160, 365, 200},
        {0, 0, 0, 0}, {305, 205, 365, 245}},
       {295, 10, 325, 250}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    input.clientRight = row.clientRight;
    ShortcutRowLayout layout = LayOutShortcutRow(input);
    ASSERT_EQ(row.buttons.size(), layout.buttons.size());
    for (size_t i = 0; i < row.buttons.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(row.buttons[i].left, layout.buttons[i].left);
      EXPECT_EQ(row.buttons[i].top, layout.buttons[i].top);
      EXPECT_EQ(row.buttons[i].right, layout.buttons[i].right);
      EXPECT_EQ(row.buttons[i].bottom, layout.buttons[i].bottom);
    }
    EXPECT_EQ(row.group.left, layout.group.left);
    EXPECT_EQ(row.group.top, layout.group.top);
    EXPECT_EQ(row.group.right, layout.group.right);
    EXPECT_EQ(row.group.bottom, layout.group.bottom);
  }
}

// A control that does not exist counts as hidden, the same as one that exists but is invisible.
bool Shown(CMyQuilletView* view, int id) {
  HWND item = ::GetDlgItem(view->m_hWnd, id);
  return item && ::IsWindowVisible(item);
}

TEST_F(MyQuilletViewBoothKeysTest, TheShortcutsCommandHidesAndShowsTheRow) {
  // The shortcut buttons live in a global table. It is copied here and written back at the end, so
  // the shown flags forced on below do not leak into other tests.
  PhotoboothShortcutButton saved[kPhotoboothShortcutButtonCount];
  std::copy(std::begin(g_photoboothShortcutButtons), std::end(g_photoboothShortcutButtons), saved);
  for (PhotoboothShortcutButton& button : g_photoboothShortcutButtons) button.shown = TRUE;
  m_view->m_bPhotoboothShowDashboard = TRUE;
  m_view->LayoutOptionButtons();
  for (int id : {IDC_PHOTOBOOTH_PRINTER_SETUP, IDC_PHOTOBOOTH_EDIT_QR_CODE, IDC_PHOTOBOOTH_SETUP_WIZARD,
                 IDC_PHOTOBOOTH_CUSTOM_LAYOUT, IDC_PHOTOBOOTH_ADVANCED_SETTINGS, IDC_REPRINT_PHOTOBOOTH_PHOTOS,
                 IDC_START_PHOTOBOOTH}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(Shown(m_view, id));
  }
  // Every entry in the table is shown, so the row lays out seven buttons.
  EXPECT_EQ(7u, m_view->m_shortcutRow.buttons.size());
  // The command switches the dashboard flag off, which hides the shortcuts button itself along
  // with start. A second send switches it back on.
  m_view->SendMessage(WM_COMMAND, ID_PHOTOBOOTH_SHORTCUTS, 0);
  EXPECT_FALSE(m_view->m_bPhotoboothShowDashboard);
  EXPECT_FALSE(Shown(m_view, IDC_PHOTOBOOTH_SHORTCUTS));
  EXPECT_FALSE(Shown(m_view, IDC_START_PHOTOBOOTH));
  m_view->SendMessage(WM_COMMAND, ID_PHOTOBOOTH_SHORTCUTS, 0);
  EXPECT_TRUE(Shown(m_view, IDC_PHOTOBOOTH_SHORTCUTS));
  EXPECT_TRUE(Shown(m_view, IDC_START_PHOTOBOOTH));
  std::copy(std::begin(saved), std::end(saved), g_photoboothShortcutButtons);
}

// Profile numbers run from 1 to 18 and map to slots 0 to 17. The two placeholders expand to
// different folders: {photoboothSubdir} finds one.xml in the parent of the booth folder, and
// {photoboothDir} finds five.xml in the booth folder. Each file sets a different copies count, so
// the count shows which file was loaded.
TEST_F(MyQuilletViewBoothKeysTest, ProfileKeysSearchTheFilledSlotsAndExpandTheirPlaceholders) {
  EXPECT_EQ(18, m_view->m_nPhotoboothCurrentProfile) << "a fresh start is on the last profile";
  fs::path parent = m_folder.parent_path();
  std::ofstream(parent / "one.xml") << "<Tavorin version=\"3.1\"><photobooth_settings><photoboothPrintCopies>2"
                                       "</photoboothPrintCopies></photobooth_settings></Tavorin>";
  std::ofstream(m_folder / "five.xml") << "<Tavorin version=\"3.1\"><photobooth_settings><photoboothPrintCopies>5"
                                          "</photoboothPrintCopies></photobooth_settings></Tavorin>";
  m_view->m_strPhotoboothProfiles[0] = "{photoboothSubdir}one.xml";
  m_view->m_strPhotoboothProfiles[4] = "{photoboothDir}/five.xml";
  // The main frame must be active for the Shift+Ctrl keys to reach the view's key handling.
  Activate(m_harness->m_frame->m_hWnd);
  // Shift+Ctrl+1 picks profile 1 through the main window's keys.
  PressKey(m_view->m_hWnd, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(1, m_view->m_nPhotoboothCurrentProfile);
  EXPECT_EQ(2, m_view->m_nPhotoboothPrintCopies);
  // -1 steps back and 101 steps forward, in both cases skipping empty slots. From 1, going back
  // wraps past the end and searches down from 18, reaching the first filled slot, 5.
  m_view->SelectPhotoboothProfile(-1);
  EXPECT_EQ(5, m_view->m_nPhotoboothCurrentProfile) << "previous from 1 wraps over 18 to 5";
  EXPECT_EQ(5, m_view->m_nPhotoboothPrintCopies);
  m_view->SelectPhotoboothProfile(101);
  EXPECT_EQ(1, m_view->m_nPhotoboothCurrentProfile) << "next from 5 wraps to 1";
  // With only slot 0 filled, stepping forward comes back round to profile 1.
  m_view->m_strPhotoboothProfiles[4] = "";
  m_view->SelectPhotoboothProfile(101);
  EXPECT_EQ(1, m_view->m_nPhotoboothCurrentProfile) << "alone, it stays";
  // Shift+Ctrl+F5 is profile 14: an empty slot changes nothing.
  PressKey(m_view->m_hWnd, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(1, m_view->m_nPhotoboothCurrentProfile);
  // A slot that is filled but names a missing file still becomes the current profile, and no
  // message box is shown.
  m_view->m_strPhotoboothProfiles[13] = "{photoboothSubDir}fourteen.xml";
  PressKey(m_view->m_hWnd, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(14, m_view->m_nPhotoboothCurrentProfile) << "a missing file still moves the number";
  EXPECT_TRUE(GetShownMessageBoxes().empty());
}

// The colour the booth window shows near its top left corner.
QRgb ShownColour(CFullscreenDlg* booth) {
  // Pending messages are processed first, so the grab shows the latest repaint rather than the
  // previous screen.
  PumpWaitingMessages();
  QImage shown = user_p::WidgetOf(booth->m_hWnd)->grab().toImage();
  // An image that could not be grabbed reads as 0, which fails any Near check against the colours
  // used here.
  return shown.isNull() ? 0 : shown.pixel(10, 10);
}

bool Near(QRgb shown, QColor wanted) {
  // Each channel may differ by up to 23. JPEG compression does not reproduce the written colour
  // exactly.
  return std::abs(qRed(shown) - wanted.red()) < 24 && std::abs(qGreen(shown) - wanted.green()) < 24 &&
         std::abs(qBlue(shown) - wanted.blue()) < 24;
}

// The profile sets 2 images and either 2 copies, which picks ready_2.jpg from the same folder, or
// another image folder. The screen's colour shows which ready image was drawn straight after the
// key. Out-of-range values in the profile (INT_MAX columns, 0 rows, INT_MAX first interval) are
// held to 20, 1 and 30.
TEST_F(MyQuilletViewBoothKeysTest, AProfileKeyRedrawsTheReadyScreenWithTheProfilesSettingsAtOnce) {
  Connect();
  const QColor fourPhotos(20, 160, 20), twoCopies(200, 30, 30), otherFolder(30, 30, 200);
  WriteJpeg(m_folder / "ready.jpg", 64, 48, fourPhotos);
  // The same folder's screen for two copies, and another booth's own folder.
  WriteJpeg(m_folder / "ready_2.jpg", 64, 48, twoCopies);
  fs::path other = FreshBoothFolder("keys-booth-other");
  WriteJpeg(other / "ready.jpg", 64, 48, otherFolder);
  const std::string folder = m_folder.string(), otherPath = other.string();
  auto profile = [](const std::string& images, int copies) {
    return "<Tavorin version=\"3.1\"><photobooth_settings><numberOfPhotoboothImages>2</numberOfPhotoboothImages>"
           "<photoboothPrintCopies>" + std::to_string(copies) +
           "</photoboothPrintCopies><photoboothImageDir>" + images +
           "</photoboothImageDir><photoboothNumberOfColumns>2147483647</photoboothNumberOfColumns>"
           "<photoboothNumberOfRows>0</photoboothNumberOfRows><photoboothFirstInterval>2147483647"
           "</photoboothFirstInterval></photobooth_settings></Tavorin>";
  };
  std::ofstream(m_folder / "same.xml") << profile(folder, 2);
  std::ofstream(m_folder / "other.xml") << profile(otherPath, 1);
  m_view->m_strPhotoboothProfiles[0] = (m_folder / "same.xml").string().c_str();
  m_view->m_strPhotoboothProfiles[1] = (m_folder / "other.xml").string().c_str();
  struct Row {
    const char* name;
    // With Shift held, the digit 1 arrives as '!' on the key code, while 2 arrives as Key_2; both
    // rows cover one of these forms.
    Qt::Key key;  // with Shift+Ctrl, as the display server gives the digit row
    int profile;
    QColor shown;
  } rows[] = {
      {"Shift+Ctrl+1: two copies from the same folder", Qt::Key_Exclam, 1, twoCopies},
      {"Shift+Ctrl+2: another booth's folder", Qt::Key_2, 2, otherFolder},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row starts from 4 images, 1 copy and profile 18 in the same folder, so any change
    // comes from the key press alone.
    m_view->m_strPhotoboothImageDir = folder.c_str();
    m_view->m_nNumberOfPhotoboothImages = 4;
    m_view->m_nPhotoboothPrintCopies = 1;
    m_view->m_nPhotoboothCurrentProfile = 18;
    CFullscreenDlg* booth = OpenBooth();
    booth->ShowScreen((m_folder / "ready.jpg").string().c_str(), 0);
    ASSERT_TRUE(Near(ShownColour(booth), fourPhotos));
    PressKey(booth->m_hWnd, row.key, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(row.profile, m_view->m_nPhotoboothCurrentProfile);
    EXPECT_EQ(2, m_view->m_nNumberOfPhotoboothImages);
    EXPECT_TRUE(m_view->IsReadyScreen());
    const QRgb shown = ShownColour(booth);
    EXPECT_TRUE(Near(shown, row.shown)) << std::hex << shown;
    // A profile is held to the ranges the settings dialog holds.
    EXPECT_EQ(20, m_view->m_nPhotoboothNumberOfColumns);
    EXPECT_EQ(1, m_view->m_nPhotoboothNumberOfRows);
    EXPECT_EQ(30, m_view->m_nPhotoboothFirstInterval);
    // The view's pointer is cleared before the window is destroyed, so the view does not keep a
    // pointer to a destroyed window; the next row then opens a new booth.
    m_view->m_pFullscreenDlg = nullptr;
    m_booth->DestroyWindow();
    m_booth.reset();
  }
  EXPECT_TRUE(GetShownMessageBoxes().empty());
}

// One loaded image against two required gives an error box and no printing. Once two images are
// loaded, the start hook records the JPEG-copy setting seen while processing runs. From the table:
// 2 and 1 give 1; 3, 0 and -1 give 0. The original setting is restored afterwards in every row.
TEST_F(MyQuilletViewBoothKeysTest, ReprintNeedsEnoughPhotosAndPrintsWithAJpegCopyOnly) {
  m_view->m_nNumberOfPhotoboothImages = 2;
  m_view->m_images.emplace_back(CString(WriteTestPhoto("reprint-1.jpg").c_str()));
  Activate(m_harness->m_frame->m_hWnd);
  PressKey(m_view->m_hWnd, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(1u, GetShownMessageBoxes().size());
  EXPECT_EQ("Not enough images to print: 1 loaded, 2 required", GetShownMessageBoxes()[0].text);
  EXPECT_EQ(MB_ICONERROR, GetShownMessageBoxes()[0].icon);

  m_view->m_images.emplace_back(CString(WriteTestPhoto("reprint-2.jpg").c_str()));
  // Static because the hook must be a lambda with no captures.
  static int s_seen;
  struct Row {
    int setting, during;
  } rows[] = {{2, 1}, {3, 0}, {-1, 0}, {0, 0}, {1, 1}};
  m_view->m_pfnStartProcessing = [](CMyQuilletView* view) {
    s_seen = view->m_nPhotoboothSaveJpegCopyOfPrints;
    return true;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setting);
    m_view->m_nPhotoboothSaveJpegCopyOfPrints = row.setting;
    // 99 is not any expected value, so a hook that never ran fails the check.
    s_seen = 99;
    m_view->SendMessage(WM_COMMAND, ID_REPRINT_PHOTOS, 0);
    EXPECT_EQ(row.during, s_seen);
    EXPECT_EQ(row.setting, m_view->m_nPhotoboothSaveJpegCopyOfPrints);
    EXPECT_STREQ("Finished printing", m_view->m_strStatusText);
  }

  // Outside photobooth mode the processing does not run, and the status says so.
  m_view->m_pfnStartProcessing = nullptr;
  m_view->m_bPhotoboothActive = false;
  m_view->SendMessage(WM_COMMAND, ID_REPRINT_PHOTOS, 0);
  EXPECT_FALSE(m_view->m_bProcessingUnderWay);
  EXPECT_STREQ("Nothing was printed: photos can be reprinted only while the photobooth runs",
               m_view->m_strStatusText);
  m_view->m_bPhotoboothActive = true;
  m_view->m_nShotsLeft = 2;
  m_view->SendMessage(WM_COMMAND, ID_REPRINT_PHOTOS, 0);
  EXPECT_FALSE(m_view->m_bProcessingUnderWay);
  EXPECT_STREQ("Nothing was printed: the photobooth is busy with a session", m_view->m_strStatusText);
  m_view->m_nShotsLeft = -1;
  m_view->SendMessage(WM_COMMAND, ID_REPRINT_PHOTOS, 0);
  EXPECT_STREQ("Finished printing", m_view->m_strStatusText) << "the processing worker ran";
  // Reset so the view is idle and outside photobooth mode when the test ends.
  m_view->m_bProcessingUnderWay = false;
  m_view->m_bPhotoboothActive = false;
}

}  // namespace
