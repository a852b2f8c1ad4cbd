/*
 * Tests drive the photobooth settings dialog through scripted modal runs. Each test queues
 * DialogScript steps keyed by a dialog resource id, message-box answers and common-dialog answers,
 * then calls DoModal; the dialog and any child dialog it opens use those queued entries. Checks
 * run either inside a script's Call step while the dialog is still open, or afterwards on
 * dialog.m_settings and on the recorded message boxes and common dialogs. Loops over rows or over
 * OK and Cancel build a fresh dialog for each pass. Tests that write files need
 * TAVORIN_CONFIG_TEST_DIR set in the environment.
 */
#include "config/PhotoboothSettingsDlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/EditCaptionDlg.h"
#include "config/OutputSettingsDlg.h"
#include "config/PhotoboothSettingsFile.h"
#include "keyboard/KeyboardGlobals.h"
#include "platform/mfc/winapp.h"
#include "printlayout/PhotoboothCustomLayoutDlg.h"
#include "printlayout/PrinterMargins.h"
#include "sharing/SharingResource.h"
#include "support/PasswordScrambler.h"
#include "tests/printlayout/PrintLayoutTestSupport.h"
#include "config/TouchscreenSettings.h"
#include "platform/mfc/commondialog.h"
#include "platform/mfc/dialogscript.h"
#include "platform/user/messagebox.h"
#include "platform/user/window.h"

namespace {

// Reads a control's current window text, so a Call step sees what the control shows at that point
// in the script rather than what m_settings holds.
std::string Text(CDialog* dialog, int id) {
  CString text;
  dialog->GetDlgItemText(id, text);
  return text.GetString();
}

// Compares against FALSE instead of TRUE because IsWindowEnabled reports a BOOL where any nonzero
// value means enabled; the id must name an existing control.
bool Enabled(CDialog* dialog, int id) { return dialog->GetDlgItem(id)->IsWindowEnabled() != FALSE; }

class PhotoboothSettingsDlgTest : public testing::Test {
 protected:
  // All three queues are emptied before the test so no answer or script left by an earlier test is
  // consumed here.
  void SetUp() override {
    ClearDialogScripts();
    ClearMessageBoxes();
    ClearCommonDialogAnswers();
  }
  // Emptied again afterwards, so answers a test pushed but never used do not reach the next test.
  void TearDown() override {
    ClearDialogScripts();
    ClearMessageBoxes();
    ClearCommonDialogAnswers();
  }
  // Load pressed in the dialog, the file at `path` chosen, then Cancel: the boxes it showed.
  static std::vector<ShownMessageBox> LoadThenCancel(CPhotoboothSettingsDlg& dialog, const std::string& path) {
    // The file answer is queued before DoModal so the file dialog opened by Load finds it. Cancel
    // then closes the dialog, so callers see in m_settings only what Load itself wrote, not what
    // OK would have collected.
    CommonDialogAnswer load;
    load.paths = {path};
    PushCommonDialogAnswer(load);
    PushDialogScript(DialogScript(IDD_PHOTOBOOTH_SETTINGS).Press(IDC_PBS_LOAD).Press(IDCANCEL));
    dialog.DoModal();
    return GetShownMessageBoxes();
  }
};

TEST_F(PhotoboothSettingsDlgTest, OkTestsRunInOrderAndKeepTheDialogOpen) {
  // One OK attempt per row: custom sets the custom-layout flag before opening, edits are typed in
  // order, message is the expected error box and focus the control expected to hold focus
  // afterwards, with 0 skipping the focus check. The "rows" row types a bad value into both rows
  // and copies yet expects the copies error, so copies is checked first. Interval is in seconds
  // and lag in tenths, so interval 2 allows lag up to 20: lag 21 is refused and lag 20 passes.
  struct Row {
    const char* name;
    BOOL custom;
    std::vector<std::pair<int, const char*>> edits;
    const char* message;  // NULL: OK passes
    int focus;
  } rows[] = {
      {"copies", FALSE, {{IDC_PBS_COPIES, "0"}}, "Error: number of copies must in the range 1 to 9", IDC_PBS_COPIES},
      {"rows", TRUE, {{IDC_PBS_ROWS, "0"}, {IDC_PBS_COPIES, "10"}}, "Error: number of copies must in the range 1 to 9",
       IDC_PBS_COPIES},
      {"rows alone", FALSE, {{IDC_PBS_ROWS, "21"}}, "Error: number of rows must in the range 1 to 20", IDC_PBS_ROWS},
      {"columns", FALSE, {{IDC_PBS_COLUMNS, "0"}}, "Error: number of columns must in the range 1 to 20",
       IDC_PBS_COLUMNS},
      {"processing", FALSE, {{IDC_PBS_MIN_PROCESSING, "121"}},
       "Error: minimum duration before closing 'processing' screen\nmust be in the range 0 to 120 seconds",
       IDC_PBS_MIN_PROCESSING},
      {"grid too small", FALSE, {{IDC_PBS_ROWS, "1"}, {IDC_PBS_COLUMNS, "1"}},
       "Not enough rows and columns to print all the images", 0},
      {"grid ignored with a custom layout", TRUE, {{IDC_PBS_ROWS, "1"}, {IDC_PBS_COLUMNS, "1"}}, nullptr, 0},
      {"border", FALSE, {{IDC_PBS_BORDER, "15.5"}}, "Border must be in the range 0 to 15mm", 0},
      {"border ignored with a custom layout", TRUE, {{IDC_PBS_BORDER, "-2"}}, nullptr, 0},
      {"interval", FALSE, {{IDC_PBS_INTERVAL, "31"}}, "Delay before each photo must be in the range 0 to 30 secs", 0},
      {"lag range", FALSE, {{IDC_PBS_INTERVAL, "30"}, {IDC_PBS_SHUTTER_LAG, "101"}},
       "Shutter lag must be in the range 0 to 100 tenths of a sec", 0},
      {"lag above interval", FALSE, {{IDC_PBS_INTERVAL, "2"}, {IDC_PBS_SHUTTER_LAG, "21"}},
       "Shutter lag must be less than the delay before each photo", 0},
      {"lag equal to interval", FALSE, {{IDC_PBS_INTERVAL, "2"}, {IDC_PBS_SHUTTER_LAG, "20"}}, nullptr, 0},
  };
  // A new dialog per row, so one row's typed values never carry into the next.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Cleared per row so the size check below counts only this row's boxes.
    ClearMessageBoxes();
    CPhotoboothSettingsDlg dialog;
    dialog.m_settings.m_bPhotoboothCustomLayout = row.custom;
    DialogScript script(IDD_PHOTOBOOTH_SETTINGS);
    for (const auto& edit : row.edits) script.SetText(edit.first, edit.second);
    script.Press(IDOK);
    // A refused OK leaves the dialog open; the Call step checks that, then Cancel closes it so
    // DoModal can return.
    if (row.message) {
      script.Call([&row](CDialog* d) {
        EXPECT_TRUE(d->IsWindowVisible());
        std::vector<ShownMessageBox> shown = GetShownMessageBoxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, row.message);
        EXPECT_EQ(shown[0].caption, "Tavorin");
        EXPECT_EQ(shown[0].icon, MB_ICONSTOP);
        // Focus is checked only for rows that name a control; rows with 0 just report the message.
        if (row.focus) { EXPECT_EQ(::GetFocus(), d->GetDlgItem(row.focus)->m_hWnd); }
      });
      script.Press(IDCANCEL);
    }
    PushDialogScript(script);
    // A refused row ends through Cancel and a passing row through OK, which gives the return value
    // expected here.
    EXPECT_EQ(dialog.DoModal(), row.message ? IDCANCEL : IDOK);
    // A passing row must not show even a warning box.
    if (!row.message) { EXPECT_TRUE(GetShownMessageBoxes().empty()); }
  }
}

// The first delay is refused across the same 0 to 30 range as the other delay, but with its own
// wording and an exclamation icon. The largest int and 100000 are refused as well, not wrapped
// into range.
TEST_F(PhotoboothSettingsDlgTest, TheFirstDelayIsHeldLikeTheOthers) {
  struct Row {
    const char* typed;
    bool refused;
  } rows[] = {{"100000", true}, {"31", true}, {"-1", true}, {"2147483647", true}, {"30", false}, {"0", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    ClearMessageBoxes();
    CPhotoboothSettingsDlg dialog;
    DialogScript script(IDD_PHOTOBOOTH_SETTINGS);
    script.SetText(IDC_PBS_FIRST_INTERVAL, row.typed).Press(IDOK);
    if (row.refused) {
      script.Call([](CDialog* d) {
        EXPECT_TRUE(d->IsWindowVisible());
        std::vector<ShownMessageBox> shown = GetShownMessageBoxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "Please enter an integer between 0 and 30.");
        EXPECT_EQ(shown[0].icon, MB_ICONEXCLAMATION);
        EXPECT_EQ(::GetFocus(), d->GetDlgItem(IDC_PBS_FIRST_INTERVAL)->m_hWnd);
      });
      script.Press(IDCANCEL);
    }
    PushDialogScript(script);
    EXPECT_EQ(dialog.DoModal(), row.refused ? IDCANCEL : IDOK);
    if (!row.refused) {
      EXPECT_TRUE(GetShownMessageBoxes().empty());
      // Accepted text is stored as its integer value, for example "30" becomes 30.
      EXPECT_EQ(dialog.m_settings.m_nPhotoboothFirstInterval, std::atoi(row.typed));
    }
  }
}

// A stored -3 is shown as "0" when the dialog opens, and typing -3 again still closes with OK and
// stores 0, so a negative preview time is corrected rather than refused.
TEST_F(PhotoboothSettingsDlgTest, NegativePreviewTimeNeverLeavesTheDialog) {
  CPhotoboothSettingsDlg dialog;
  dialog.m_settings.m_nPhotoboothPreviewTime = -3;
  PushDialogScript(DialogScript(IDD_PHOTOBOOTH_SETTINGS)
                       .Call([](CDialog* d) { EXPECT_EQ(Text(d, IDC_PBS_PREVIEW_TIME), "0"); })
                       .SetText(IDC_PBS_PREVIEW_TIME, "-3")
                       .Press(IDOK));
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_settings.m_nPhotoboothPreviewTime, 0);
}

// Enable states follow their check boxes and the start option: the custom layout check swaps the
// grid controls for the custom layout button, and the sharpen check drives the sharpen amount.
TEST_F(PhotoboothSettingsDlgTest, EnableRulesFollowTheirChecks) {
  CPhotoboothSettingsDlg dialog;
  dialog.m_settings.m_bPhotoboothCustomLayout = FALSE;
  dialog.m_settings.m_bPhotoboothEnableSharpening = TRUE;
  PushDialogScript(DialogScript(IDD_PHOTOBOOTH_SETTINGS)
                       .Call([](CDialog* d) {
                         EXPECT_TRUE(Enabled(d, IDC_PBS_ROWS));
                         EXPECT_FALSE(Enabled(d, IDC_PBS_CUSTOM_LAYOUT_SETTINGS));
                         EXPECT_TRUE(Enabled(d, IDC_PBS_SHARPEN_AMOUNT));
                         EXPECT_FALSE(Enabled(d, IDC_PBS_TOUCHSCREEN)) << "only the touchscreen start has areas";
                         EXPECT_TRUE(Enabled(d, IDC_PBS_OUTPUT_SETTINGS));
                       })
                       .SetCheck(IDC_PBS_CUSTOM_LAYOUT, BST_CHECKED)
                       .SetCheck(IDC_PBS_SHARPEN, BST_UNCHECKED)
                       .Call([](CDialog* d) {
                         // Every grid-layout control listed here turns off once the custom layout
                         // box is checked; the id is streamed so a failure names the control.
                         for (int id : {IDC_PBS_ROWS, IDC_PBS_COLUMNS, IDC_PBS_BORDER, IDC_PBS_REPEAT, IDC_PBS_ROTATE,
                                        IDC_PBS_CROP})
                           EXPECT_FALSE(Enabled(d, id)) << id;
                         EXPECT_TRUE(Enabled(d, IDC_PBS_CUSTOM_LAYOUT_SETTINGS));
                         EXPECT_FALSE(Enabled(d, IDC_PBS_SHARPEN_AMOUNT));
                       })
                       .Select(IDC_PBS_START_OPTIONS, 5)
                       .Call([](CDialog* d) { EXPECT_TRUE(Enabled(d, IDC_PBS_TOUCHSCREEN)); })
                       .Select(IDC_PBS_START_OPTIONS, 4)
                       .Call([](CDialog* d) { EXPECT_FALSE(Enabled(d, IDC_PBS_TOUCHSCREEN)); })
                       .Select(IDC_PBS_START_OPTIONS, 5)
                       .Press(IDOK));
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.m_settings.m_bPhotoboothCustomLayout);
  EXPECT_EQ(dialog.m_settings.m_nPhotoboothUseMouseToTrigger, 5);
}

TEST_F(PhotoboothSettingsDlgTest, SaveAsksAboutThePrinterAndLoadRefreshesTheControls) {
  std::string folder = std::string(std::getenv("TAVORIN_CONFIG_TEST_DIR")) + "/dialog-pair";
  std::filesystem::create_directories(folder);
  CPhotoboothSettingsDlg dialog;
  dialog.m_settings.m_nPhotoboothSharePreviewW = 640;
  dialog.m_settings.m_strPhotoboothCopyJpegPrintDir = "/carried/through";
  // Answers are consumed in order. First save: No to the printer question and a path with no
  // extension, which Load later opens as without-printer.xml. Second save: Yes and an upper-case
  // ".XML" path. The third file answer serves Load.
  PushMessageBoxAnswer(IDNO);
  CommonDialogAnswer save;
  save.paths = {folder + "/without-printer"};
  PushCommonDialogAnswer(save);
  PushMessageBoxAnswer(IDYES);
  CommonDialogAnswer saveUpper;
  saveUpper.paths = {folder + "/with-printer.XML"};
  PushCommonDialogAnswer(saveUpper);
  CommonDialogAnswer load;
  load.paths = {folder + "/without-printer.xml"};
  PushCommonDialogAnswer(load);
  PushDialogScript(DialogScript(IDD_PHOTOBOOTH_SETTINGS)
                       .SetText(IDC_PBS_MESSAGE, "Smile in @secsToNextPhoto@")
                       .Press(IDC_PBS_SAVE)
                       .Press(IDC_PBS_SAVE)
                       .Call([](CDialog* d) {
                         auto* dialog = static_cast<CPhotoboothSettingsDlg*>(d);
                         // Clears two fields that no control shows, so the checks after DoModal
                         // prove that Load put them back from the file.
                         dialog->m_settings.m_nPhotoboothSharePreviewW = 0;
                         dialog->m_settings.m_strPhotoboothCopyJpegPrintDir.Empty();
                       })
                       .SetText(IDC_PBS_MESSAGE, "changed")
                       .Press(IDC_PBS_LOAD)
                       .Call([](CDialog* d) { EXPECT_EQ(Text(d, IDC_PBS_MESSAGE), "Smile in @secsToNextPhoto@"); })
                       .Press(IDOK));
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_settings.m_nPhotoboothSharePreviewW, 640);
  EXPECT_EQ(dialog.m_settings.m_strPhotoboothCopyJpegPrintDir, "/carried/through");
  std::vector<ShownMessageBox> shown = GetShownMessageBoxes();
  // Two boxes means one printer question per save; Load in this test shows none.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "Do you wish to save the current printer settings with the photo booth settings?");
  EXPECT_EQ(shown[0].icon, MB_ICONQUESTION);
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  };
  // Reads the saved files back byte for byte: only the file saved after Yes carries printer data.
  std::string without = read(folder + "/without-printer.xml"), with = read(folder + "/with-printer.XML");
  EXPECT_NE(without.find("<photoboothSharePreviewW>640<"), std::string::npos);
  EXPECT_EQ(without.find("printerDevMode"), std::string::npos);
  EXPECT_NE(with.find("<printerDevMode>"), std::string::npos) << "\".XML\" gets no second extension";
  EXPECT_FALSE(std::filesystem::exists(folder + "/with-printer.XML.xml"));
  std::vector<ShownCommonDialog> dialogs = GetShownCommonDialogs();
  // Two save dialogs and one load dialog were shown, and the load dialog uses a different title
  // and filter wording from the save dialog.
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0].title, "Save Photobooth Settings");
  EXPECT_EQ(dialogs[0].filter, "XML file (*.xml)|*.xml||");
  EXPECT_EQ(dialogs[2].title, "Load Photobooth Settings");
  EXPECT_EQ(dialogs[2].filter, "Photobooth settings (*.xml)|*.xml||");
}

TEST_F(PhotoboothSettingsDlgTest, LoadingAFirstVersionLayoutWarns) {
  std::string path = std::string(std::getenv("TAVORIN_CONFIG_TEST_DIR")) + "/first-version.xml";
  // A hand-written document marked as version 1.0 with an old-style custom layout entry, which
  // triggers the layout warning on load.
  std::ofstream(path, std::ios::binary)
      << "<Tavorin version=\"1.0\"><photobooth_settings><photoboothCustomLayout>1</photoboothCustomLayout>"
         "<photoboothCustomDoubleStrip>1</photoboothCustomDoubleStrip><PhotoboothCustomLayout1><left>5</left>"
         "</PhotoboothCustomLayout1></photobooth_settings></Tavorin>";
  CPhotoboothSettingsDlg dialog;
  std::vector<ShownMessageBox> shown = LoadThenCancel(dialog, path);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text,
            "WARNING: The photobooth custom layout has changed in this version.\nPlease check your layout");
  EXPECT_EQ(shown[0].icon, MB_ICONEXCLAMATION);
  // The loaded layout is already in m_settings even though the dialog ended with Cancel.
  EXPECT_EQ(dialog.m_settings.m_layoutBoxes[0].image, 1);
}

TEST_F(PhotoboothSettingsDlgTest, LoadingAFileCutInHalfShowsTheReadErrorAndChangesNothing) {
  // A valid document built from these settings is cut to half its length, so its parse fails
  // partway through.
  ViewSettings saved;
  saved.m_nNumberOfPhotoboothImages = 7;
  saved.m_nPhotoboothNumberOfColumns = 5;
  const std::string whole = BuildPhotoboothSettingsDocument(saved, true, nullptr).GetString();
  std::string path = std::string(std::getenv("TAVORIN_CONFIG_TEST_DIR")) + "/cut-in-half.xml";
  std::ofstream(path, std::ios::binary) << whole.substr(0, whole.size() / 2);
  CPhotoboothSettingsDlg dialog;
  const int images = dialog.m_settings.m_nNumberOfPhotoboothImages;
  const int columns = dialog.m_settings.m_nPhotoboothNumberOfColumns;
  std::vector<ShownMessageBox> shown = LoadThenCancel(dialog, path);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Error reading file: " + path);
  EXPECT_EQ(shown[0].caption, "Tavorin");
  // Image count and columns keep the fresh dialog's values, not the 7 and 5 from the truncated
  // file, so a failed read applies nothing.
  EXPECT_EQ(dialog.m_settings.m_nNumberOfPhotoboothImages, images);
  EXPECT_EQ(dialog.m_settings.m_nPhotoboothNumberOfColumns, columns);
}

TEST_F(PhotoboothSettingsDlgTest, CaptionsAndProfilesWorkOnCopies) {
  CPhotoboothSettingsDlg dialog;
  // Three scripts are queued: the main dialog presses the captions and profiles buttons, and each
  // child dialog runs its own script when it opens.
  PushDialogScript(DialogScript(IDD_PHOTOBOOTH_SETTINGS)
                       .Press(IDC_PBS_EDIT_CAPTIONS)
                       .Press(IDC_PBS_PROFILES)
                       .Press(IDOK));
  PushDialogScript(DialogScript(IDD_EDIT_CAPTION)
                       .Call([](CDialog* d) { EXPECT_FALSE(d->GetDlgItem(IDC_EC_MOVE_TO_CENTER)->IsWindowVisible()); })
                       .SetText(IDC_EC_TEXT, "Anna & Ben")
                       .Press(IDOK));
  PushDialogScript(DialogScript(214).SetText(1212, "/booth/three.xml").Select(1039, 3).Press(IDOK));
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // The caption typed in the child comes back through the main dialog's OK into the first caption
  // slot.
  EXPECT_EQ(dialog.m_settings.m_captions[0].m_strText, "Anna & Ben");
  EXPECT_EQ(dialog.m_settings.m_strPhotoboothProfiles[2], "/booth/three.xml");
  // Selecting index 3 in the profiles dialog stores 3 as the default profile, while the typed path
  // lands in profile slot 2.
  EXPECT_EQ(dialog.m_settings.m_nPhotoboothDefaultProfile, 3);
}


TEST_F(PhotoboothSettingsDlgTest, OutputSettingsComeBackOnlyWithOk) {
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    CPhotoboothSettingsDlg dialog;
    ViewSettings& s = dialog.m_settings;
    // The stored value 2 shows up in the hub as combo selection 2, which the test then changes to
    // 1.
    s.m_nPhotoboothSaveJpegCopyOfPrints = 2;
    s.m_bPhotoboothEmail = TRUE;
    s.m_strPhotoboothEmailHost = "old.example.org";
    s.m_strPhotoboothFbAlbum = "Wedding";
    s.m_nMmsMaxWidth = 640;
    std::string albumShown;
    int outputShown = -1;
    std::vector<std::string> savedHosts;
    // Called when the e-mail server dialog commits, so the test can count how often the server
    // settings are saved.
    dialog.m_onEmailServerSaved = [&](const ViewSettings& saved) {
      savedHosts.push_back(saved.m_strPhotoboothEmailHost.GetString());
    };
    PushDialogScript(DialogScript(IDD_PHOTOBOOTH_SETTINGS)
                         .Call([](CDialog* d) { EXPECT_TRUE(Enabled(d, IDC_PBS_OUTPUT_SETTINGS)); })
                         .Press(IDC_PBS_OUTPUT_SETTINGS)
                         .Press(IDOK));
    PushDialogScript(DialogScript(IDD_OUTPUT_SETTINGS)
                         .Call([&](CDialog* d) {
                           auto* hub = static_cast<COutputSettingsDlg*>(d);
                           // The hub is given the current album name before it opens.
                           albumShown = hub->m_strPhotoboothFbAlbum.GetString();
                           outputShown = static_cast<int>(d->SendDlgItemMessage(IDC_OUT_OUTPUT, CB_GETCURSEL));
                           EXPECT_TRUE(Enabled(d, IDC_OUT_EMAIL_SERVER));
                         })
                         .Select(IDC_OUT_OUTPUT, 1)
                         .SetCheck(IDC_OUT_FACEBOOK, BST_CHECKED)
                         .Press(IDC_OUT_EMAIL_SERVER)
                         .Press(ok ? IDOK : IDCANCEL));
    PushDialogScript(DialogScript(IDD_EMAIL_SERVER_SETTINGS)
                         .Call([](CDialog* d) { EXPECT_EQ(Text(d, IDC_ESS_HOST), "old.example.org"); })
                         .SetText(IDC_ESS_HOST, "smtp.example.org")
                         .SetText(IDC_ESS_USERNAME, "booth")
                         .SetText(IDC_ESS_PASSWORD, "secret")
                         .SetText(IDC_ESS_FROM, "booth@example.org")
                         .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(albumShown, "Wedding");
    EXPECT_EQ(outputShown, 2);
    // The MMS width is untouched by the hub either way.
    EXPECT_EQ(s.m_nMmsMaxWidth, 640);
    // The output choice and the Facebook check come back only when the hub closes with OK; Cancel
    // leaves 2 and FALSE.
    EXPECT_EQ(s.m_nPhotoboothSaveJpegCopyOfPrints, ok ? 1 : 2);
    EXPECT_EQ(s.m_bPhotoboothFbUpload, ok ? TRUE : FALSE);
    // The e-mail server settings are taken, and saved, by their own OK, whatever the hub's answer.
    EXPECT_EQ(s.m_strPhotoboothEmailHost, "smtp.example.org");
    // The password is kept in scrambled form, equal to ScramblePassword of the typed text.
    EXPECT_EQ(s.m_strPhotoboothEmailPassword, ScramblePassword("secret"));
    // The save callback runs exactly once, with the new host.
    EXPECT_EQ(savedHosts, std::vector<std::string>{"smtp.example.org"});
  }
}

TEST_F(PhotoboothSettingsDlgTest, CustomLayoutOpensTheEditorAndCancelGivesThePrinterBack) {
  // The same test printer is selected before each pass, so Cancel has a known printer to restore.
  SelectTestPrinter(1030, 1550, 300, 300, 1);
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    CPhotoboothSettingsDlg dialog;
    ViewSettings& s = dialog.m_settings;
    s.m_bPhotoboothCustomLayout = FALSE;
    s.m_nNumberOfPhotoboothImages = 1;
    s.m_strPhotoboothImageDir = "/booth/images";
    // Clears every layout box so that box 0 is the only one defined.
    for (PhotoboothCustomLayoutBox& box : s.m_layoutBoxes) box = {};
    // Box 0 starts with left 100 and right 400, so it is 300 wide.
    s.m_layoutBoxes[0] = {1, 100, 100, 400, 300, 0};
    s.m_strQRcode = "https://example.org/";
    int photosShown = 0;
    std::string titleShown;
    bool importOffered = false;
    PushDialogScript(DialogScript(IDD_PHOTOBOOTH_SETTINGS)
                         .SetCheck(IDC_PBS_CUSTOM_LAYOUT, BST_CHECKED)
                         .Press(IDC_PBS_CUSTOM_LAYOUT_SETTINGS)
                         .Press(IDOK));
    PushDialogScript(DialogScript(IDD_PHOTOBOOTH_CUSTOM_LAYOUT)
                         .Call([&](CDialog* d) {
                           auto* editor = static_cast<CPhotoboothCustomLayoutDlg*>(d);
                           photosShown = editor->m_model.photos;
                           CString title;
                           d->GetWindowText(title);
                           titleShown = title.GetString();
                           // The import control is enabled when the editor is opened from this
                           // dialog.
                           importOffered = Enabled(d, IDC_LAYOUT_IMPORT);
                           // Another paper inside the editor: only OK may keep it.
                           SelectTestPrinter(1500, 1000, 300, 300, 1);
                         })
                         .SetText(kLayoutRowEdits[0][0], "150")
                         .Press(ok ? IDOK : IDCANCEL));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(photosShown, 1);
    EXPECT_EQ(titleShown, "Photobooth Custom Layout: /booth/images");
    EXPECT_TRUE(importOffered) << "the editor got the template browser";
    EXPECT_TRUE(s.m_bPhotoboothCustomLayout);
    // Typing 150 into the first row's first edit moves the box to left 150 and right 450, keeping
    // its width of 300; Cancel leaves 100 and 400.
    EXPECT_EQ(s.m_layoutBoxes[0].left, ok ? 150 : 100);
    EXPECT_EQ(s.m_layoutBoxes[0].right, ok ? 450 : 400);
    // After OK the paper picked inside the editor is still selected; after Cancel the printer from
    // before the editor is back, as the horzRes checks below show.
    ApplicationPrinterInfo printer = ReadApplicationPrinter();
    if (ok)
      EXPECT_GT(printer.horzRes, 1700) << "the paper chosen inside the editor stays";
    else
      EXPECT_EQ(printer.horzRes, 1217) << "the paper from before the editor is back";
    // Puts the first printer back so the next pass starts from the same paper.
    SelectTestPrinter(1030, 1550, 300, 300, 1);
  }
}

}  // namespace

TEST_F(PhotoboothSettingsDlgTest, TheTouchscreenButtonEditsTheAreasAndKeyboardValuesOnlyOnOk) {
  for (int button : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(button == IDOK ? "OK" : "Cancel");
    CPhotoboothSettingsDlg dialog;
    // Start option 5 enables the touchscreen button, which this test presses.
    dialog.m_settings.m_nPhotoboothUseMouseToTrigger = 5;
    dialog.m_settings.m_touchscreenButtons[0] = {1, 10, 20, 30, 40};
    dialog.m_settings.m_nPhotoboothKeyboard = 1;
    dialog.m_settings.m_strPhotoboothImageDir = "/booth/screens";
    // The keyboard timeout and exit password are members of the dialog itself, not fields of
    // m_settings, and the touchscreen dialog edits them too.
    dialog.m_nKeyboardTimeout = 15;
    dialog.m_strExitPassword = "old";
    CString folderSeen;
    PushDialogScript(DialogScript(IDD_PHOTOBOOTH_SETTINGS)
                         .SetText(IDC_PBS_IMAGE_DIR, "/booth/typed")
                         .Press(IDC_PBS_TOUCHSCREEN)
                         .Press(IDOK));
    PushDialogScript(DialogScript(IDD_TOUCHSCREEN_SETTINGS)
                         .Call([&](CDialog* d) {
                           // The touchscreen dialog gets the image folder as currently typed in
                           // the main dialog, not the value stored in m_settings.
                           folderSeen = static_cast<CTouchscreenSettings*>(d)->m_strImagesFolder;
                           // Edit column 3 of row 0 shows the button's bottom value, 40.
                           EXPECT_EQ(Text(d, TouchRowEdit(0, 3)), "40");
                           EXPECT_EQ(Text(d, IDC_TS_KEYBOARD_TIMEOUT), "15");
                         })
                         .SetText(TouchRowEdit(0, 3), "90")
                         .Select(IDC_TS_KEYBOARD, 3)
                         .SetText(IDC_TS_KEYBOARD_TIMEOUT, "25")
                         .SetText(IDC_TS_EXIT_PASSWORD, "new")
                         .Press(button));
    // The outer dialog always ends with OK; only the touchscreen dialog's button varies between
    // passes.
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(folderSeen, CString("/booth/typed"));
    const bool taken = button == IDOK;
    // Bottom, keyboard, timeout and password change only when the touchscreen dialog closes with
    // OK; right keeps 30 in both passes because it was never edited.
    EXPECT_EQ(dialog.m_settings.m_touchscreenButtons[0].bottom, taken ? 90 : 40);
    EXPECT_EQ(dialog.m_settings.m_touchscreenButtons[0].right, 30);
    EXPECT_EQ(dialog.m_settings.m_nPhotoboothKeyboard, taken ? 3 : 1);
    EXPECT_EQ(dialog.m_nKeyboardTimeout, taken ? 25 : 15);
    EXPECT_EQ(dialog.m_strExitPassword, CString(taken ? "new" : "old"));
  }
}
