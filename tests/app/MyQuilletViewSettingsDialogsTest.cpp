/*
 * Checks each settings dialog the view opens, either from a menu command sent through the frame or
 * from the form's auto-bracket button reached as a Qt widget. Dialog scripts queued before the
 * command fill in fields and press Cancel or OK. Settings() flattens every edited member and
 * colour global into one string, so a Cancel can be checked as a whole. StoredValue reads the
 * registry afresh to show that OK and menu toggles are saved at once. The colour-management
 * globals live outside the view, so SetUp saves them and TearDown writes them back.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "config/AutoBracketDlg.h"
#include "config/ColorMgtDlg.h"
#include "config/EditorSetupDlg.h"
#include "config/GridDlg.h"
#include "config/HighlightSettings.h"
#include "config/PBShortcutBtnSetupDlg.h"
#include "config/PhotoboothSettingsDlg.h"
#include "config/PostProcessingDlg.h"
#include "config/PreferencesDlg.h"
#include "config/SharpeningDlg.h"
#include "platform/registry/registry.h"
#include "platform/gdi/wingdi.h"
#include "platform/mfc/dialogscript.h"
#include "platform/user/menu.h"
#include "platform/user/window_p.h"

namespace {

class MyQuilletViewSettingsDialogsTest : public ViewTestBase {
 protected:
  void SetUp() override {
    ViewTestBase::SetUp();
    ClearDialogScripts();
    // The copies are taken after the base SetUp, so they reflect the state the test starts from.
    m_colour = {g_bEnableColourManagement, g_strMonitorProfile, g_strCameraProfile};
  }
  void TearDown() override {
    ClearDialogScripts();
    // Restored before the base TearDown, undoing any test's changes to the colour globals.
    g_bEnableColourManagement = m_colour.enable;
    g_strMonitorProfile = m_colour.monitor;
    g_strCameraProfile = m_colour.camera;
    ViewTestBase::TearDown();
  }
  /// A menu command as the menu bar sends it: to the frame, which passes it to the view.
  void Command(UINT id) { m_harness->m_frame->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }

  /// Every value a settings dialog edits, as one text.
  std::string Settings() {
    CMyQuilletView& v = *m_view;
    CString text;
    // Each specifier matches one argument in order. %s takes GetString(), and the two doubles take
    // %g. A field added to one side must be added to the other.
    text.Format("%s|%s|%d%d%d%d%d%d|%d%d%d%d|%d%d%d|grid %d %d %d %d|hl %d %d|sh %d %d|ed %s %d %d|"
                "pp %d %d %d %d %d %g %g %d %d %d|cm %d %s %s %s %d|ab %d %d %d %d %s",
                v.m_strFilenamePrefix.GetString(), v.m_strDirectory.GetString(), v.m_bPrefixWithComment,
                v.m_bAppendLetterDuringAEB, v.m_bYear, v.m_bMonth, v.m_bDay, v.m_bFlattenDate, v.m_nMiddleBtnAction,
                v.m_nRightBtnAction, v.m_nMouseWheelAction, v.m_nPreviewSize, v.m_nContrast, v.m_nSaturation,
                v.m_nSharpness, v.m_bDisplayGrid, v.m_nGridColour, v.m_nHorizontalGridDivisions,
                v.m_nVerticalGridDivisions, v.m_nHighlightBlinkMethod, v.m_nHighlightBlinkThreshold, v.m_bSharpen,
                v.m_nSharpenAmount, v.m_strLaunchEditorCmd.GetString(), v.m_nAutoEdit, v.m_nShellExecute,
                v.m_nPostProcessingEnable, v.m_nPostProcessingResize, v.m_nPostProcessingResizeWidth,
                v.m_nPostProcessingResizeHeight, v.m_nPostProcessingLevel, v.m_dPostProcessingLevelBlack,
                v.m_dPostProcessingLevelWhite, v.m_nPostProcessingSharpen, v.m_nPostProcessingSharpenAmount,
                v.m_nPostProcessingJpegQuality, g_bEnableColourManagement, g_strMonitorProfile.GetString(),
                g_strCameraProfile.GetString(), v.m_strPrinterProfile.GetString(), v.m_bEnablePrinterColourManagement,
                v.m_nAutoBracketNumShots, v.m_nAutoBracketInterval, v.m_bAutoBracketUsingTv, v.m_nAutoBracketCmdEnable,
                v.m_strAutoBracketCmd.GetString());
    return text.GetString();
  }
  static std::string ScreenProfile() {
    char path[MAX_PATH] = {};
    DWORD size = sizeof(path);
    // The size is in bytes on input. The buffer starts zeroed, so a failed call yields an empty
    // path; the EXPECT marks the test failed without stopping it.
    EXPECT_TRUE(GetICMProfileA(nullptr, &size, path));
    return path;
  }
  void ClickFormButton(int id) {
    // The Win32 handle is mapped to its Qt widget so the click passes through the widget's own
    // mouse handling.
    QWidget* button = user_p::WidgetOf(::GetDlgItem(m_view->m_hWnd, id));
    ASSERT_NE(nullptr, button);
    QPointF centre(button->width() / 2.0, button->height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      // The release carries NoButton as the held buttons, because none is down after it.
      QMouseEvent click(type, centre, button->mapToGlobal(centre), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(button, &click);
    }
  }

  // Copies of the three colour globals taken in SetUp.
  struct {
    BOOL enable;
    CString monitor, camera;
  } m_colour;
};

}  // namespace

TEST_F(MyQuilletViewSettingsDialogsTest, EachCommandOpensItsDialogWithTheSettingsAndCancelChangesNothing) {
  std::string profile = ScreenProfile();
  m_view->m_nAutoBracket = 1;
  // Auto-bracketing is switched on and the form refreshed before its settings button is clicked.
  m_view->UpdateControls();
  struct Row {
    UINT command;  // 0: the form's auto-bracket button
    DialogScript edits;
  } rows[] = {
      {ID_PREFERENCES, DialogScript(IDD_PREFERENCES)
                           .SetText(IDC_PREF_PREFIX, "changed")
                           .SetText(IDC_PREF_DIRECTORY, "/elsewhere")
                           .SetCheck(IDC_PREF_DAY, BST_UNCHECKED)
                           .Select(IDC_PREF_MOUSE_WHEEL, 2)},
      {ID_GRID_SETTINGS, DialogScript(IDD_GRID).SetText(IDC_GRID_HORIZONTAL, "20").SetCheck(IDC_GRID_ENABLE, BST_CHECKED)},
      {ID_HIGHLIGHT_SETTINGS, DialogScript(IDD_HIGHLIGHT_SETTINGS).SetText(IDC_HIGHLIGHT_THRESHOLD, "60")},
      {ID_SHARPENING_SETTINGS, DialogScript(IDD_SHARPENING).SetText(IDC_SHARPEN_AMOUNT, "5")},
      {ID_SETUP_EDITOR, DialogScript(IDD_EDITOR_SETUP)
                            .SetCheck(IDC_EDITOR_COMMAND_LINE, BST_CHECKED)
                            .SetText(IDC_EDITOR_COMMAND, "editor")},
      {ID_POST_PROCESSING, DialogScript(IDD_POST_PROCESSING).Press(IDC_POST_DEFAULTS)},
      {ID_COLOUR_MANAGEMENT, DialogScript(IDD_COLOR_MANAGEMENT).SetCheck(IDC_CMS_DISPLAY_ENABLE, BST_CHECKED)},
      {0, DialogScript(IDD_AUTO_BRACKET).Select(IDC_BRACKET_SHOTS, 4).SetCheck(IDC_BRACKET_CMD_ENABLE, BST_CHECKED)},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.command);
    // Each row starts from an empty script queue and its own snapshot.
    ClearDialogScripts();
    std::string before = Settings();
    // Press(IDCANCEL) is appended, so every row ends in Cancel after its edits.
    PushDialogScript(row.edits.Press(IDCANCEL));
    if (row.command) Command(row.command);
    else ClickFormButton(IDC_AUTOBRACKET_SETTINGS);
    std::vector<ShownDialog> shown = GetShownDialogs();
    // Each command shows exactly one dialog, with the script's template, closed by Cancel.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].templateId, row.edits.m_templateId);
    EXPECT_EQ(shown[0].result, IDCANCEL);
    // Cancel must leave every value in Settings() unchanged, even though the script edited the
    // fields.
    EXPECT_EQ(Settings(), before);
  }
}

TEST_F(MyQuilletViewSettingsDialogsTest, PreferencesShowImageSettingsPlusOneAndSendThemBackMinusOne) {
  // The harness is destroyed before the simulator reset, so the rebuilt view meets the new
  // simulator, whose camera is checked below not to be PRSDK.
  m_harness.reset();
  ResetSimulator({SimModel("Canon PowerShot G9", tavsim::kSimCd)}, false);
  m_harness = std::make_unique<ViewHarness>();
  m_view = m_harness->m_view;
  ASSERT_NE(nullptr, m_view);
  m_view->m_pCamera = new CCamera(m_view);
  m_view->m_pCamera->Connect("");
  ASSERT_TRUE(m_view->m_pCamera->IsConnected());
  ASSERT_FALSE(m_view->m_pCamera->IsPrsdk());
  m_view->m_bImageSettingsSupported = true;
  m_view->m_nContrast = 0;
  m_view->m_nSaturation = 0;
  m_view->m_nSharpness = 1;
  // Clearing the log leaves only the dialog's calls to count.
  tavsim::SimClearCallLog();
  PushDialogScript(DialogScript(IDD_PREFERENCES)
                       .Call([](CDialog* d) {
                         // The combos show each value plus one: contrast 0 at index 1 and
                         // sharpness 1 at index 2.
                         EXPECT_EQ(d->SendDlgItemMessage(IDC_PREF_CONTRAST, CB_GETCURSEL), 1);
                         EXPECT_EQ(d->SendDlgItemMessage(IDC_PREF_SATURATION, CB_GETCURSEL), 1);
                         EXPECT_EQ(d->SendDlgItemMessage(IDC_PREF_SHARPNESS, CB_GETCURSEL), 2);
                         EXPECT_TRUE(d->GetDlgItem(IDC_PREF_CONTRAST)->IsWindowEnabled());
                       })
                       .Select(IDC_PREF_CONTRAST, 2)
                       .Select(IDC_PREF_SATURATION, 0)
                       .Press(IDOK));
  Command(ID_PREFERENCES);
  std::vector<tavsim::SimCall> sets = tavsim::SimCallsOf("CDSetRelCamSettingData");
  // There are three one-byte writes, one per setting, even for the unchanged sharpness. The value
  // -1 goes out as 255, its single-byte two's-complement form.
  ASSERT_EQ(sets.size(), 3u);
  const DWORD ids[] = {0x08000008, 0x0800000A, 0x08000009};
  const DWORD values[] = {1, 255, 1};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sets[i].id, ids[i]);
    EXPECT_EQ(sets[i].size, 1u);
    EXPECT_EQ(sets[i].value, values[i]);
  }
  // Each written setting is read back once.
  EXPECT_EQ(tavsim::SimCallsOf("CDGetRelCamSettingData").size(), 3u);
  EXPECT_EQ(m_view->m_nContrast, 1);
  EXPECT_EQ(m_view->m_nSaturation, -1);  // read back as 255
  EXPECT_EQ(m_view->m_nSharpness, 1);
}

TEST_F(MyQuilletViewSettingsDialogsTest, TheBracketButtonOpensTheSeriesSettingsOnTheirListEntries) {
  m_view->m_nAutoBracket = 1;
  m_view->m_nAutoBracketNumShots = 4;
  m_view->m_nAutoBracketInterval = 6;
  m_view->UpdateControls();
  PushDialogScript(DialogScript(IDD_AUTO_BRACKET)
                       .Call([](CDialog* d) {
                         EXPECT_EQ(d->SendDlgItemMessage(IDC_BRACKET_SHOTS, CB_GETCURSEL), 0);
                         // An interval of 6 shows at list index 5.
                         EXPECT_EQ(d->SendDlgItemMessage(IDC_BRACKET_INTERVAL, CB_GETCURSEL), 5);
                       })
                       .SetCheck(IDC_BRACKET_CMD_ENABLE, BST_CHECKED)
                       .SetText(IDC_BRACKET_CMD, "merge")
                       .Press(IDOK));
  ClickFormButton(IDC_AUTOBRACKET_SETTINGS);
  EXPECT_EQ(m_view->m_nAutoBracketNumShots, 3);
  EXPECT_EQ(m_view->m_nAutoBracketInterval, 6);
  EXPECT_EQ(m_view->m_nAutoBracketCmdEnable, 1);
  EXPECT_EQ(m_view->m_strAutoBracketCmd, "merge");
}

TEST_F(MyQuilletViewSettingsDialogsTest, OkTakesTheValuesBackAndTicksPostProcessing) {
  std::string profile = ScreenProfile();
  g_bEnableColourManagement = FALSE;
  g_strMonitorProfile = "";
  // Colour management starts off, with no monitor profile and the screen's profile as the camera
  // profile.
  g_strCameraProfile = profile.c_str();
  PushDialogScript(DialogScript(IDD_COLOR_MANAGEMENT).SetCheck(IDC_CMS_DISPLAY_ENABLE, BST_CHECKED).Press(IDOK));
  Command(ID_COLOUR_MANAGEMENT);
  EXPECT_TRUE(g_bEnableColourManagement);
  // Enabling it without a monitor profile fills in the screen's profile.
  EXPECT_EQ(g_strMonitorProfile, profile.c_str());

  m_view->m_nPostProcessingEnable = 0;
  m_view->UpdateControls();
  HMENU menu = m_harness->m_frame->GetMenu();
  EXPECT_FALSE(GetMenuState(menu, ID_POST_PROCESSING, MF_BYCOMMAND) & MF_CHECKED);
  // Defaults are pressed first, then the quality is set to 70.
  PushDialogScript(DialogScript(IDD_POST_PROCESSING).Press(IDC_POST_DEFAULTS).SetText(IDC_POST_QUALITY, "70").Press(IDOK));
  Command(ID_POST_PROCESSING);
  EXPECT_EQ(m_view->m_nPostProcessingEnable, 1);
  EXPECT_EQ(m_view->m_nPostProcessingJpegQuality, 70);
  // Post-processing enabled through OK ticks its menu item.
  EXPECT_TRUE(GetMenuState(menu, ID_POST_PROCESSING, MF_BYCOMMAND) & MF_CHECKED);

  PushDialogScript(DialogScript(IDD_GRID).SetText(IDC_GRID_VERTICAL, "31").Press(IDOK));
  Command(ID_GRID_SETTINGS);
  EXPECT_EQ(m_view->m_nVerticalGridDivisions, 31);
  PushDialogScript(DialogScript(IDD_SHARPENING).SetCheck(IDC_SHARPEN_ENABLE, BST_CHECKED).Press(IDOK));
  Command(ID_SHARPENING_SETTINGS);
  EXPECT_TRUE(m_view->m_bSharpen);
  // The sharpening dialog's enable box also drives the ID_HQ_SHARPENING menu tick.
  EXPECT_TRUE(GetMenuState(menu, ID_HQ_SHARPENING, MF_BYCOMMAND) & MF_CHECKED);
}

namespace {

// A value as the registry holds it now (read afresh), as text; "" when absent.
std::string StoredValue(const char* name) {
  HKEY key = nullptr;
  // Returns an empty string when the product key can't be opened or the value is missing.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kProductKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  BYTE data[1024] = {};
  // One byte is held back from the size, so the zero at the end of data still ends a string that
  // fills the rest.
  DWORD type = 0, size = sizeof data - 1;
  std::string value;
  if (RegQueryValueExA(key, name, nullptr, &type, data, &size) == ERROR_SUCCESS) {
    // A four-byte DWORD becomes decimal text. Any other type is read as a zero-terminated string.
    if (type == REG_DWORD && size == 4) {
      DWORD number = 0;
      std::memcpy(&number, data, 4);
      value = std::to_string(number);
    } else {
      value = reinterpret_cast<const char*>(data);
    }
  }
  RegCloseKey(key);
  return value;
}

}  // namespace

TEST_F(MyQuilletViewSettingsDialogsTest, EveryOkIsInTheRegistryAtOnce) {
  g_bEnableColourManagement = FALSE;
  g_strCameraProfile = ScreenProfile().c_str();  // colour management needs its profiles
  m_view->m_nAutoBracket = 1;
  m_view->UpdateControls();
  // The first shortcut button starts shown, so unchecking it must store "0".
  g_photoboothShortcutButtons[0].shown = true;
  struct Row {
    UINT command;  // 0: the form's auto-bracket button
    DialogScript edits;
    const char* value;
    std::function<std::string()> expected;
  } rows[] = {
      {ID_PREFERENCES, DialogScript(IDD_PREFERENCES).SetText(IDC_PREF_PREFIX, "Party"), "FilenamePrefix",
       [] { return std::string("Party"); }},
      {ID_GRID_SETTINGS, DialogScript(IDD_GRID).SetText(IDC_GRID_HORIZONTAL, "20"), "NumberOfHorizontalGridDivisions",
       [] { return std::string("20"); }},
      {ID_HIGHLIGHT_SETTINGS, DialogScript(IDD_HIGHLIGHT_SETTINGS).SetText(IDC_HIGHLIGHT_THRESHOLD, "60"),
       "HighlightBlinkThreshold", [] { return std::string("60"); }},
      {ID_SHARPENING_SETTINGS, DialogScript(IDD_SHARPENING).SetText(IDC_SHARPEN_AMOUNT, "5"), "SharpenAmount",
       [] { return std::string("5"); }},
      {ID_SETUP_EDITOR,
       DialogScript(IDD_EDITOR_SETUP).SetCheck(IDC_EDITOR_COMMAND_LINE, BST_CHECKED).SetText(IDC_EDITOR_COMMAND, "editor"),
       "LaunchEditorCmd", [] { return std::string("editor"); }},
      {ID_POST_PROCESSING, DialogScript(IDD_POST_PROCESSING).Press(IDC_POST_DEFAULTS).SetText(IDC_POST_QUALITY, "70"),
       "PostProcessingJpegQuality", [] { return std::string("70"); }},
      {ID_COLOUR_MANAGEMENT, DialogScript(IDD_COLOR_MANAGEMENT).SetCheck(IDC_CMS_DISPLAY_ENABLE, BST_CHECKED),
       "EnableColourManagement", [] { return std::string("1"); }},
      {0, DialogScript(IDD_AUTO_BRACKET).Select(IDC_BRACKET_SHOTS, 4), "AutoBracketNumShots",
       [this] { return std::to_string(m_view->m_nAutoBracketNumShots); }},
      {ID_PHOTOBOOTH_SETTINGS, DialogScript(IDD_PHOTOBOOTH_SETTINGS).SetText(IDC_PBS_COPIES, "2"),
       "PhotoboothPrintCopies", [] { return std::string("2"); }},
      {ID_PHOTOBOOTH_SHORTCUTS_SETTINGS, DialogScript(IDD_PB_SHORTCUT_BUTTONS).SetCheck(IDC_PBSB_FIRST, BST_UNCHECKED),
       "PhotoboothShortcutButton1", [] { return std::string("0"); }},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.value);
    ClearDialogScripts();
    // The key is cleared and the value checked absent before each OK, so any value found
    // afterwards can only come from that OK.
    ClearProductKey();
    ASSERT_EQ("", StoredValue(row.value));
    // Press(IDOK) is appended to every row's edits.
    PushDialogScript(row.edits.Press(IDOK));
    if (row.command) Command(row.command);
    else ClickFormButton(IDC_AUTOBRACKET_SETTINGS);
    ASSERT_EQ(1u, GetShownDialogs().size());
    EXPECT_EQ(IDOK, GetShownDialogs()[0].result);
    EXPECT_EQ(row.expected(), StoredValue(row.value)) << "saved on OK, before any exit";
  }
  g_photoboothShortcutButtons[0].shown = true;
}

// A setting changed from the menu is in the registry at once too, before any exit.
TEST_F(MyQuilletViewSettingsDialogsTest, EveryMenuSettingIsInTheRegistryAtOnce) {
  // Each row pairs a menu command with the registry value it must write. ID_VIEWFINDER_SCALE_1X +
  // 2 is the third scale item and must store "3".
  struct Row {
    UINT command;
    const char* value;
    const char* expected;
  } rows[] = {
      {ID_SAVE_CAMERA_AND_PC, "StoreImage", "3"},   {ID_SAVE_CAMERA_ONLY, "StoreImage", "2"},
      {ID_BLANK_SCREEN, "BlankScreenWhenTakingPhoto", "1"}, {ID_AUTO_RECONNECT, "AutoReconnect", "1"},
      {ID_DISPLAY_GRID, "DisplayGrid", "1"},        {ID_FLASHING_HIGHLIGHTS, "HighlightBlink", "1"},
      {ID_HQ_SHARPENING, "Sharpen", "1"},           {ID_VIEWFINDER_SCALE_1X + 2, "ViewfinderScale", "3"},
  };
  // These flags start off, so each command turns one on and stores "1".
  m_view->m_bBlankScreenWhenTakingPhoto = FALSE;
  m_view->m_bAutoReconnect = FALSE;
  m_view->m_bDisplayGrid = FALSE;
  m_view->m_bHighlightBlink = FALSE;
  m_view->m_bSharpen = FALSE;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    // The key is cleared before each command, so the value read afterwards comes from that command
    // alone.
    ClearProductKey();
    ASSERT_EQ("", StoredValue(row.value));
    Command(row.command);
    EXPECT_EQ(row.expected, StoredValue(row.value)) << "saved when chosen, before any exit";
  }
}
