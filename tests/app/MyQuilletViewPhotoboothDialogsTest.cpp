// The main view's photobooth configuration openers: the shortcut buttons' dialog and the
// photobooth settings dialog, reached through the menu, Ctrl+S and the form's button.
#include <string>

#include "AppTestSupport.h"
#include "config/AnimatedGifSettingsDialog.h"
#include "config/OutputSettingsDlg.h"
#include "config/PBShortcutBtnSetupDlg.h"
#include "config/TwitterSettingsDlg.h"
#include "photobooth/ConfirmPrintingDlg.h"
#include "sharing/EmailServerSettingsDlg.h"
#include "sharing/ShareSettings.h"
#include "sharing/SharingResource.h"
#include "support/PasswordScrambler.h"
#include "config/PhotoboothSettingsDlg.h"
#include "platform/user/controls.h"
#include "platform/user/message.h"
#include "platform/user/hwndwidget_p.h"
#include "platform/user/window_p.h"
#include "platform/mfc/dialogscript.h"
#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "platform/registry/registry.h"

namespace {

// The shortcut-button table is a global that the dialog writes. SetUp keeps a copy and TearDown
// restores it so one test's choices do not reach the next.
class MyQuilletViewPhotoboothDialogsTest : public ViewTestBase {
 protected:
  void SetUp() override {
    ViewTestBase::SetUp();
    ClearDialogScripts();
    std::copy(std::begin(g_photoboothShortcutButtons), std::end(g_photoboothShortcutButtons), m_saved);
  }
  void TearDown() override {
    std::copy(std::begin(m_saved), std::end(m_saved), g_photoboothShortcutButtons);
    ClearDialogScripts();
    ViewTestBase::TearDown();
  }
  // Commands go to the frame rather than the view, so they take the frame's command routing as the
  // menu would.
  void Command(UINT id) { m_harness->m_frame->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  bool Visible(int id) {
    HWND control = ::GetDlgItem(m_view->m_hWnd, id);
    // A missing control counts as not visible, the same as a hidden one.
    return control && ::IsWindowVisible(control);
  }

  PhotoboothShortcutButton m_saved[kPhotoboothShortcutButtonCount];
};

std::string Text(CDialog* dialog, int id) {
  CString text;
  dialog->GetDlgItemText(id, text);
  return text.GetString();
}

TEST_F(MyQuilletViewPhotoboothDialogsTest, ShortcutChoiceShowsExactlyTheTickedButtons) {
  ASSERT_TRUE(Visible(IDC_PHOTOBOOTH_ADVANCED_SETTINGS));
  // A script is pushed before the command that opens its dialog. When the dialog with that id
  // opens, the Call checks the captions and ticks first. Then box +4 is unticked and box +1 ticked
  // before OK.
  PushDialogScript(DialogScript(IDD_PB_SHORTCUT_BUTTONS)
                       .Call([](CDialog* d) {
                         EXPECT_EQ(Text(d, IDC_PBSB_FIRST), "Printer Setup");
                         EXPECT_EQ(Text(d, IDC_PBSB_FIRST + 4), "Advanced Settings");
                         EXPECT_EQ(Text(d, IDC_PBSB_FIRST + 1), "Edit QR Code");
                         EXPECT_EQ(d->IsDlgButtonChecked(IDC_PBSB_FIRST), BST_CHECKED);
                         EXPECT_EQ(d->IsDlgButtonChecked(IDC_PBSB_FIRST + 1), BST_UNCHECKED);
                         EXPECT_EQ(d->IsDlgButtonChecked(IDC_PBSB_FIRST + 5), BST_UNCHECKED);
                       })
                       .SetCheck(IDC_PBSB_FIRST + 4, BST_UNCHECKED)
                       .SetCheck(IDC_PBSB_FIRST + 1, BST_CHECKED)
                       .Press(IDOK));
  Command(ID_PHOTOBOOTH_SHORTCUTS_SETTINGS);
  // The offset from IDC_PBSB_FIRST matches the table index, so box +4 is entry 4 and box +1 is
  // entry 1.
  EXPECT_FALSE(g_photoboothShortcutButtons[4].shown);
  EXPECT_TRUE(g_photoboothShortcutButtons[1].shown);
  EXPECT_FALSE(Visible(IDC_PHOTOBOOTH_ADVANCED_SETTINGS));
  EXPECT_TRUE(Visible(IDC_PHOTOBOOTH_PRINTER_SETUP));

  PushDialogScript(DialogScript(IDD_PB_SHORTCUT_BUTTONS).SetCheck(IDC_PBSB_FIRST, BST_UNCHECKED).Press(IDCANCEL));
  Command(ID_PHOTOBOOTH_SHORTCUTS_SETTINGS);
  EXPECT_TRUE(g_photoboothShortcutButtons[0].shown) << "Cancel changes nothing";
  EXPECT_TRUE(Visible(IDC_PHOTOBOOTH_PRINTER_SETUP));
}

TEST_F(MyQuilletViewPhotoboothDialogsTest, CtrlSOpensTheSettingsWithLagInTenthsAndAutoReconnectOff) {
  // The lag is shown in tenths of a second. 1250 is displayed as "12", and OK writes back 12 × 100
  // = 1200, dropping the 50.
  m_view->m_nPhotoboothCameraReleaseLag = 1250;
  m_view->m_bAutoReconnect = TRUE;
  m_view->m_nPhotoboothInterval = 5;
  // This starts true, so the test fails unless the callback saw auto reconnect switched off while
  // the dialog was open.
  bool reconnectDuring = true;
  PushDialogScript(DialogScript(IDD_PHOTOBOOTH_SETTINGS)
                       .Call([&](CDialog* d) {
                         EXPECT_EQ(Text(d, IDC_PBS_SHUTTER_LAG), "12");
                         reconnectDuring = m_view->m_bAutoReconnect != FALSE;
                       })
                       .SetText(IDC_PBS_COPIES, "4")
                       .Press(IDOK));
  // Ctrl is reported held only around the dispatch of 'S' so the view handles Ctrl+S. It is
  // released afterwards so nothing later sees Ctrl still down.
  user_p::SetKeyDown(VK_CONTROL, true);
  MSG key{m_view->m_hWnd, WM_KEYDOWN, 'S', 1, 0, {0, 0}};
  FilterAndDispatch(&key);
  user_p::SetKeyDown(VK_CONTROL, false);
  ASSERT_EQ(GetShownDialogs().size(), 1u);
  EXPECT_FALSE(reconnectDuring);
  EXPECT_TRUE(m_view->m_bAutoReconnect) << "restored after the dialog";
  EXPECT_EQ(m_view->m_nPhotoboothCameraReleaseLag, 1200);
  EXPECT_EQ(m_view->m_nPhotoboothPrintCopies, 4);
}

TEST_F(MyQuilletViewPhotoboothDialogsTest, AdvancedSettingsButtonAndMenuOpenTheDialogAndCancelKeepsTheView) {
  m_view->m_nPhotoboothPrintCopies = 2;
  PushDialogScript(DialogScript(IDD_PHOTOBOOTH_SETTINGS).SetText(IDC_PBS_COPIES, "7").Press(IDCANCEL));
  ::SendMessageA(::GetDlgItem(m_view->m_hWnd, IDC_PHOTOBOOTH_ADVANCED_SETTINGS), BM_CLICK, 0, 0);
  ASSERT_EQ(GetShownDialogs().size(), 1u);
  EXPECT_EQ(m_view->m_nPhotoboothPrintCopies, 2);
  HMENU menu = GetMenu(m_harness->m_frame->m_hWnd);
  // GetMenuState returns -1 for a command not in the menu, so both photobooth commands must be in
  // the frame's menu.
  EXPECT_NE(GetMenuState(menu, ID_PHOTOBOOTH_SETTINGS, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_NE(GetMenuState(menu, ID_PHOTOBOOTH_SHORTCUTS_SETTINGS, MF_BYCOMMAND), static_cast<UINT>(-1));
  PushDialogScript(DialogScript(IDD_PHOTOBOOTH_SETTINGS).Press(IDCANCEL));
  Command(ID_PHOTOBOOTH_SETTINGS);
  // The count includes the dialog opened by the button, so 2 means the menu opened a second one.
  EXPECT_EQ(GetShownDialogs().size(), 2u);
}

TEST_F(MyQuilletViewPhotoboothDialogsTest, OkTakesBackTheGifSwitchesAndTwitterTimeoutButNotTheViewsOwnValues) {
  m_view->m_bEnableTwitter = TRUE;
  m_view->m_bPhotoboothGifCreate = TRUE;
  m_view->m_nPhotoboothSaveJpegCopyOfPrints = 1;  // an output with sharing
  m_view->m_strDirectory = "/photos/before";
  m_view->m_strFilenamePrefix = "before";
  // The Twitter timeout is a global, so it is saved here and restored at the end. EXPECT failures
  // do not stop the test before that restore.
  const int twitterTimeout = g_nTwitterUploadTimeout;
  // Scripts are matched to dialogs by id as each opens. Settings presses the output button, the
  // output dialog then opens the GIF and Twitter pages, and each page is answered by its own
  // script.
  PushDialogScript(DialogScript(IDD_PHOTOBOOTH_SETTINGS)
                       .Call([this](CDialog*) {
                         // What the remote control's set-folder command does while the dialog is open.
                         m_view->m_strDirectory = "/photos/meanwhile";
                         // The folder and prefix change while the dialog is open, so OK must not
                         // write back the values the view had when the dialog opened.
                         m_view->m_strFilenamePrefix = "meanwhile";
                       })
                       .SetText(IDC_PBS_COPIES, "3")
                       .Press(IDC_PBS_OUTPUT_SETTINGS)
                       .Press(IDOK));
  PushDialogScript(
      DialogScript(IDD_OUTPUT_SETTINGS).Press(IDC_OUT_GIF_SETTINGS).Press(IDC_OUT_TWITTER_SETTINGS).Press(IDOK));
  PushDialogScript(DialogScript(IDD_ANIMATED_GIF_SETTINGS)
                       .SetCheck(IDC_GIF_FRAME_COPIES, BST_CHECKED)
                       .SetCheck(IDC_GIF_IN_PRINTS, BST_CHECKED)
                       .Press(IDOK));
  PushDialogScript(DialogScript(IDD_TWITTER_SETTINGS).SetText(IDC_TWITTER_TIMEOUT, "45").Press(IDOK));
  Command(ID_PHOTOBOOTH_SETTINGS);
  EXPECT_EQ(m_view->m_nPhotoboothPrintCopies, 3);
  EXPECT_TRUE(m_view->m_bGifFrameCopies);
  EXPECT_TRUE(m_view->m_bGifInPrints);
  EXPECT_EQ(g_nTwitterUploadTimeout, 45);
  EXPECT_EQ(m_view->m_strDirectory, CString("/photos/meanwhile")) << "not a photobooth setting";
  EXPECT_EQ(m_view->m_strFilenamePrefix, CString("meanwhile"));
  // Sharing settings built afterwards pick up the new timeout, not the one from before the dialog.
  EXPECT_EQ(BuildShareSettings(ShareTwitter, *m_view, "", "").twitter.timeoutSeconds, 45);

  // Opened again, the pages show what was chosen.
  int framesShown = -1, printsShown = -1;
  std::string timeoutShown;
  // The second round cancels every dialog, so the Calls only read what each page shows.
  PushDialogScript(DialogScript(IDD_PHOTOBOOTH_SETTINGS).Press(IDC_PBS_OUTPUT_SETTINGS).Press(IDCANCEL));
  PushDialogScript(
      DialogScript(IDD_OUTPUT_SETTINGS).Press(IDC_OUT_GIF_SETTINGS).Press(IDC_OUT_TWITTER_SETTINGS).Press(IDCANCEL));
  PushDialogScript(DialogScript(IDD_ANIMATED_GIF_SETTINGS)
                       .Call([&](CDialog* d) {
                         framesShown = static_cast<int>(d->IsDlgButtonChecked(IDC_GIF_FRAME_COPIES));
                         printsShown = static_cast<int>(d->IsDlgButtonChecked(IDC_GIF_IN_PRINTS));
                       })
                       .Press(IDCANCEL));
  PushDialogScript(DialogScript(IDD_TWITTER_SETTINGS)
                       .Call([&](CDialog* d) { timeoutShown = Text(d, IDC_TWITTER_TIMEOUT); })
                       .Press(IDCANCEL));
  Command(ID_PHOTOBOOTH_SETTINGS);
  EXPECT_EQ(framesShown, BST_CHECKED);
  EXPECT_EQ(printsShown, BST_CHECKED);
  EXPECT_EQ(timeoutShown, "45");
  g_nTwitterUploadTimeout = twitterTimeout;
}

// OK of the e-mail server settings saves them on every road to them, whatever the dialogs
// around it answer afterwards.
TEST_F(MyQuilletViewPhotoboothDialogsTest, EmailServerSettingsAreSavedByTheirOwnOkFromEveryRoute) {
  // This reads a text value from the product key under HKEY_CURRENT_USER. It returns an empty
  // string if the key cannot be opened.
  auto stored = [](const char* name) {
    HKEY key = nullptr;
    CString text;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kProductKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      ReadRegText(key, name, text);
      RegCloseKey(key);
    }
    return std::string(text.GetString());
  };
  auto server = [](const char* host) {
    return DialogScript(IDD_EMAIL_SERVER_SETTINGS)
        .SetText(IDC_ESS_HOST, host)
        .SetText(IDC_ESS_USERNAME, "booth")
        .SetText(IDC_ESS_PASSWORD, "secret")
        .SetText(IDC_ESS_FROM, "booth@example.org")
        .Press(IDOK);
  };
  const struct {
    const char* name;
    const char* host;
    UINT command;
    // A zero button means the row skips the settings and output dialogs and the menu opens the
    // e-mail dialog directly.
    int hubButton, settingsButton;  // 0: the menu's own dialog
  } rows[] = {
      {"menu", "menu.example.org", ID_EMAIL_SERVER_SETTINGS, 0, 0},
      {"output settings, then OK", "ok.example.org", ID_PHOTOBOOTH_SETTINGS, IDOK, IDOK},
      {"output settings, then Cancel", "cancel.example.org", ID_PHOTOBOOTH_SETTINGS, IDCANCEL, IDCANCEL},
  };
  m_view->m_nPhotoboothSaveJpegCopyOfPrints = 1;  // an output with sharing
  m_view->m_bPhotoboothEmail = TRUE;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // On the hub routes the output dialog opens the e-mail dialog and then closes with hubButton.
    // The Call checks the registry after that, but before settings closes, so the save must come
    // from the e-mail dialog's own OK.
    if (row.hubButton) {
      PushDialogScript(DialogScript(IDD_PHOTOBOOTH_SETTINGS)
                           .Press(IDC_PBS_OUTPUT_SETTINGS)
                           .Call([&](CDialog*) {
                             EXPECT_EQ(stored("PhotoboothEmailHost"), row.host) << "saved before the hub closes";
                           })
                           .Press(row.settingsButton));
      PushDialogScript(DialogScript(IDD_OUTPUT_SETTINGS).Press(IDC_OUT_EMAIL_SERVER).Press(row.hubButton));
    }
    PushDialogScript(server(row.host));
    Command(row.command);
    EXPECT_EQ(stored("PhotoboothEmailHost"), row.host);
    // The password is stored scrambled and compared with the scrambled form of the text typed.
    EXPECT_EQ(stored("PhotoboothEmailPassword"), std::string(ScramblePassword("secret")));
    EXPECT_EQ(m_view->m_strPhotoboothEmailHost, CString(row.host));
  }
  // The menu row shows one dialog; each hub row shows settings, output and e-mail, three more
  // each: 1 + 3 + 3 = 7.
  EXPECT_EQ(GetShownDialogs().size(), 7u);
}

// Line breaks become single spaces and outer spaces are dropped. "\r\n" counts as one break, and
// "\n\n" leaves one space.
TEST(PBShortcutBtnSetupDlgTest, CaptionsBecomeOneLine) {
  struct Row {
    const char* text;
    const char* expected;
  } rows[] = {{"Photobooth\nSetup\nWizard", "Photobooth Setup Wizard"},
              {"Print\r\nLayout", "Print Layout"},
              {" Start \n\nPhotobooth ", "Start Photobooth"},
              {"Reprint Photobooth Photos", "Reprint Photobooth Photos"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_EQ(std::string(CPBShortcutBtnSetupDlg::CleanCaption(row.text)), row.expected);
  }
}

}  // namespace
