/*
 * Runs the email server settings dialog modally under queued dialog scripts and checks its
 * defaults, its field checks and where focus lands after each, the scrambled password on OK, the
 * threaded test-mail button, keyboard endings and closing while a test runs. Each test pushes a
 * script before DoModal, and the script acts on the live dialog: it sets text, presses buttons and
 * runs callbacks, and its RunUntil steps pump events until a condition holds. Tests that send mail
 * start a local SMTP test server and afterwards read its numbered message summaries or its stall
 * flags. Fixture helpers pre-fill the dialog, read the test log list box and map Qt focus back to
 * a control id.
 */
#include "sharing/EmailServerSettingsDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "platform/mfc/dialogscript.h"
#include "platform/user/messagebox.h"
#include "platform/user/window_p.h"
#include "sharing/SharingResource.h"
#include "support/PasswordScrambler.h"
#include "tests/http/LoopbackHttpServer.h"
#include "tests/platform/csmail/SmtpTestServer.h"

namespace {

class EmailServerSettingsDlgTest : public ::testing::Test {
 protected:
  // Clearing proxy settings, queued scripts and recorded message boxes first keeps anything left
  // by an earlier test from being run or counted in this one.
  void SetUp() override {
    ClearProxyEnvironment();
    ClearDialogScripts();
    ClearMessageBoxes();
  }
  // Fill sets the dialog's members before DoModal, with SSL off and the password already
  // scrambled, the same form the OK test compares against.
  static void Fill(CEmailServerSettingsDlg& dialog, int port) {
    dialog.m_host = "127.0.0.1";
    dialog.m_port = port;
    dialog.m_ssl = FALSE;
    dialog.m_user = "booth";
    dialog.m_password = ScramblePassword("pw");
    dialog.m_from = "booth@example.com";
  }
  // Each entry's buffer is sized by LB_GETTEXTLEN before LB_GETTEXT fills it, and ReleaseBuffer
  // then sets the CString length to the text written.
  static std::vector<CString> ListLines(CDialog* dialog) {
    std::vector<CString> lines;
    int count = static_cast<int>(dialog->SendDlgItemMessage(IDC_ESS_TEST_LOG, LB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
      int length = static_cast<int>(dialog->SendDlgItemMessage(IDC_ESS_TEST_LOG, LB_GETTEXTLEN, i));
      CString text;
      dialog->SendDlgItemMessage(IDC_ESS_TEST_LOG, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.GetBuffer(length)));
      text.ReleaseBuffer();
      lines.push_back(text);
    }
    return lines;
  }
  // Returns the id of whichever of the five edit controls owns Qt's focus widget, or 0 when focus
  // is on none of them or on nothing.
  static int FocusId(HWND dialog) {
    QWidget* focus = QApplication::focusWidget();
    for (int id : {IDC_ESS_HOST, IDC_ESS_USERNAME, IDC_ESS_PASSWORD, IDC_ESS_FROM, IDC_ESS_TEST_ADDRESS})
      if (focus && focus == user_p::WidgetOf(::GetDlgItem(dialog, id))) return id;
    return 0;
  }
};

}  // namespace

// A dialog with nothing filled in starts on port 587 with SSL on and the password hidden.
TEST_F(EmailServerSettingsDlgTest, NewConfigurationDefaultsToPort587WithSsl) {
  CEmailServerSettingsDlg dialog;
  EXPECT_EQ(dialog.m_port, 587);
  EXPECT_TRUE(dialog.m_ssl);
  EXPECT_TRUE(dialog.m_hidePassword);
}

TEST_F(EmailServerSettingsDlgTest, EachCheckKeepsTheDialogOpenWithFocusOnItsField) {
  struct Row {
    const char* host;
    const char* user;
    const char* password;
    const char* from;
    const char* text;
    int focus;
  } rows[] = {
      {"", "u", "p", "a@b.com", "Please enter the name of your email host (e.g. smtp.example.com)", IDC_ESS_HOST},
      {"h", "", "p", "a@b.com", "Please enter the username", IDC_ESS_USERNAME},
      {"h", "u", "", "a@b.com", "Please enter the password", IDC_ESS_PASSWORD},
      {"h", "u", "p", "", "Please enter the email address", IDC_ESS_FROM},
      {"h", "u", "p", "a@bcom", "Please enter a valid email address", IDC_ESS_FROM},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    ClearMessageBoxes();
    // Starting at -1 tells a script that never reached its focus callback apart from FocusId's 0
    // for focus on no known field.
    int focus = -1;
    PushDialogScript(DialogScript(IDD_EMAIL_SERVER_SETTINGS)
                         .Call([](CDialog* dialog) {
                           // Focus lives in the active window, as on a desktop.
                           QWidget* window = user_p::WidgetOf(dialog->m_hWnd);
                           // Focus is tracked only in the active window, so the loop pumps events
                           // for up to 500 rounds of 10 ms, about five seconds, until activation
                           // takes.
                           window->activateWindow();
                           for (int spin = 0; spin < 500 && !window->isActiveWindow(); ++spin)
                             QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                         })
                         .SetText(IDC_ESS_HOST, row.host)
                         .SetText(IDC_ESS_USERNAME, row.user)
                         .SetText(IDC_ESS_PASSWORD, row.password)
                         .SetText(IDC_ESS_FROM, row.from)
                         .Press(IDOK)
                         .Call([&](CDialog* dialog) { focus = FocusId(dialog->m_hWnd); })
                         .Press(IDCANCEL));
    CEmailServerSettingsDlg dialog;
    // An OK that failed its check leaves the dialog open, so only the later Cancel can end it;
    // IDCANCEL here together with exactly one error box shows OK did not close it.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    auto boxes = GetShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, row.text);
    EXPECT_EQ(boxes[0].caption, "Tavorin");
    EXPECT_EQ(boxes[0].icon, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(focus, row.focus);
  }
}

TEST_F(EmailServerSettingsDlgTest, OkReturnsThePasswordScrambled) {
  // The script replaces the "pw" loaded by Fill, so OK must store the new text, and store it
  // scrambled.
  PushDialogScript(DialogScript(IDD_EMAIL_SERVER_SETTINGS).SetText(IDC_ESS_PASSWORD, "new secret").Press(IDOK));
  CEmailServerSettingsDlg dialog;
  Fill(dialog, 25);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_STREQ(dialog.m_password, ScramblePassword("new secret"));
}

TEST_F(EmailServerSettingsDlgTest, TestMailRunsOnAThreadWithTheButtonDisabled) {
  SmtpTestServerOptions options;
  options.user = "booth";
  options.password = "pw";
  SmtpTestServer server(options);
  ASSERT_TRUE(server.ok());
  // The loop runs once with this image and once with a path that does not exist, so the
  // missing-image warning path is covered as well.
  std::string image = std::string(TAVORIN_SOURCE_DIR) + "/data/email_test.jpg";
  for (bool withImage : {true, false}) {
    SCOPED_TRACE(withImage);
    CEmailServerSettingsDlg* shown = nullptr;
    bool disabledWhileRunning = false;
    std::vector<CString> lines;
    PushDialogScript(DialogScript(IDD_EMAIL_SERVER_SETTINGS)
                         .SetText(IDC_ESS_TEST_ADDRESS, "guest@example.com")
                         .Call([&](CDialog* dialog) { shown = static_cast<CEmailServerSettingsDlg*>(dialog); })
                         .Press(IDC_ESS_SEND_TEST)
                         .Call([&](CDialog* dialog) {
                           // This is read straight after the press, before any events are pumped,
                           // so a disabled button shows the send went to a thread instead of
                           // running inside the click.
                           disabledWhileRunning = !::IsWindowEnabled(::GetDlgItem(dialog->m_hWnd, IDC_ESS_SEND_TEST));
                         })
                         .RunUntil([&] { return !shown->IsTestRunning(); })
                         .RunUntil([&] {
                           // The log is done when its last line is "Message sent" or holds "rror",
                           // which matches both "Error" and "error".
                           lines = ListLines(shown);
                           return !lines.empty() && (lines.back() == CString("Message sent") ||
                                                     std::string(lines.back()).find("rror") != std::string::npos);
                         })
                         // The last lines and the end of the test may come in two posted messages.
                         .RunUntil([&] { return ::IsWindowEnabled(::GetDlgItem(shown->m_hWnd, IDC_ESS_SEND_TEST)); })
                         .Call([&](CDialog* dialog) {
                           EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog->m_hWnd, IDC_ESS_SEND_TEST)));
                         })
                         .Press(IDCANCEL));
    CEmailServerSettingsDlg dialog;
    Fill(dialog, server.port());
    dialog.m_testImagePath = withImage ? image.c_str() : "/nonexistent/email_test.jpg";
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(disabledWhileRunning);
    ASSERT_FALSE(lines.empty());
    EXPECT_STREQ(lines[0], "Sending test email to: guest@example.com");
    EXPECT_STREQ(lines.back(), "Message sent");
    bool warned = false;
    for (const CString& line : lines)
      warned |= line == CString("email_test.jpg image not found, sending test email without an image attachment...");
    EXPECT_EQ(warned, !withImage);
  }
  // The server numbers messages from 1: the first run attached the image, so only summary 1 has an
  // image/jpeg part.
  ASSERT_EQ(server.count(), 2);
  EXPECT_NE(server.summary(1).find("subject: Photo booth test message\n"), std::string::npos);
  EXPECT_NE(server.summary(1).find("image/jpeg"), std::string::npos) << server.summary(1);
  EXPECT_EQ(server.summary(2).find("image/jpeg"), std::string::npos) << server.summary(2);
  EXPECT_NE(server.summary(2).find("text: A test message from photo booth software"), std::string::npos);
}

// The server expects another password, so the test mail is never accepted; the second press comes
// while the first thread runs and must not start another.
TEST_F(EmailServerSettingsDlgTest, ClosingMidTestLeavesTheThreadToEndByItself) {
  SmtpTestServerOptions options;
  options.user = "booth";
  options.password = "wrong";
  SmtpTestServer server(options);
  ASSERT_TRUE(server.ok());
  PushDialogScript(DialogScript(IDD_EMAIL_SERVER_SETTINGS)
                       .SetText(IDC_ESS_TEST_ADDRESS, "guest@example.com")
                       .Press(IDC_ESS_SEND_TEST)
                       .Press(IDC_ESS_SEND_TEST)  // refused while running: one thread only
                       .Press(IDCANCEL));
  {
    CEmailServerSettingsDlg dialog;
    Fill(dialog, server.port());
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // After DoModal returns the dialog object still exists, and the loop waits up to 3000 × 10 ms,
    // 30 seconds, for the thread to finish before the block destroys the dialog.
    for (int i = 0; i < 3000 && dialog.IsTestRunning(); ++i) usleep(10000);
    EXPECT_FALSE(dialog.IsTestRunning());
  }
  EXPECT_EQ(server.count(), 0);
}

// Fill makes every field valid, so Return passes the checks and ends with IDOK, while Escape gives
// IDCANCEL.
TEST_F(EmailServerSettingsDlgTest, ReturnAndEscapeEndTheDialog) {
  struct Row {
    Qt::Key key;
    INT_PTR result;
  } rows[] = {{Qt::Key_Return, IDOK}, {Qt::Key_Escape, IDCANCEL}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    bool typed = false;
    PushDialogScript(DialogScript(IDD_EMAIL_SERVER_SETTINGS).Call([&](CDialog* dialog) {
      QWidget* window = user_p::WidgetOf(dialog->m_hWnd);
      window->activateWindow();
      for (int spin = 0; spin < 500 && !window->isActiveWindow(); ++spin)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      dialog->GotoDlgCtrl(dialog->GetDlgItem(IDC_ESS_HOST));
      // The key is sent only once the host edit really has focus; otherwise typed stays false and
      // the test fails on focus rather than on key handling.
      if (QApplication::focusWidget() != user_p::WidgetOf(::GetDlgItem(dialog->m_hWnd, IDC_ESS_HOST))) return;
      typed = true;
      QKeyEvent press(QEvent::KeyPress, row.key, Qt::NoModifier);
      // The press goes to the window's QWindow handle, where a real key press would arrive.
      QApplication::sendEvent(window->windowHandle(), &press);
    }));
    CEmailServerSettingsDlg dialog;
    Fill(dialog, 25);
    EXPECT_EQ(dialog.DoModal(), row.result);
    EXPECT_TRUE(typed);
  }
}

TEST_F(EmailServerSettingsDlgTest, AServerThatCannotBeReachedIsAConnectError) {
  int port;
  {
    // The server is destroyed at the end of this block, so its port is known but no longer served.
    SmtpTestServer gone;
    port = gone.port();
  }
  CEmailServerSettingsDlg* shown = nullptr;
  std::vector<CString> lines;
  PushDialogScript(DialogScript(IDD_EMAIL_SERVER_SETTINGS)
                       .SetText(IDC_ESS_TEST_ADDRESS, "guest@example.com")
                       .Call([&](CDialog* dialog) { shown = static_cast<CEmailServerSettingsDlg*>(dialog); })
                       .Press(IDC_ESS_SEND_TEST)
                       .RunUntil([&] { return !shown->IsTestRunning(); })
                       .RunUntil([&] {
                         lines = ListLines(shown);
                         return !lines.empty() && std::string(lines.back()).find("rror") != std::string::npos;
                       })
                       .Press(IDCANCEL));
  CEmailServerSettingsDlg dialog;
  Fill(dialog, port);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  const std::vector<CString> expected = {
      "Sending test email to: guest@example.com",
      "email_test.jpg image not found, sending test email without an image attachment...",
      "Connecting to email server...", "Error connecting to email server"};
  // No image path is set, so the image warning comes before the connect attempt, and the error is
  // the last line.
  EXPECT_EQ(lines, expected);
}

TEST_F(EmailServerSettingsDlgTest, OkAndCancelReturnAtOnceWhileTheTestWaitsForASilentServer) {
  for (int button : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(button == IDOK ? "OK" : "Cancel");
    SmtpTestServerOptions options;
    options.user = "booth";
    options.password = "pw";
    // The server goes silent for 120 seconds after the message data, holding the test thread until
    // it is told to stop.
    options.stallAfterDataSeconds = 120;
    SmtpTestServer server(options);
    ASSERT_TRUE(server.ok());
    std::chrono::steady_clock::time_point pressed;
    PushDialogScript(DialogScript(IDD_EMAIL_SERVER_SETTINGS)
                         .SetText(IDC_ESS_TEST_ADDRESS, "guest@example.com")
                         .Press(IDC_ESS_SEND_TEST)
                         .RunUntil([&] { return server.stallBegan(); })
                         .Call([&](CDialog*) { pressed = std::chrono::steady_clock::now(); })
                         .Press(button));
    {
      CEmailServerSettingsDlg dialog;
      Fill(dialog, server.port());
      // Timing starts once the stall has begun, and OK or Cancel must end the dialog within 500 ms
      // instead of waiting for the thread.
      EXPECT_EQ(dialog.DoModal(), button);
      // Well within the second it may take: a dialog that waited for its thread would take up
      // to the mail library's next look at the stop flag.
      EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(500));
      // The entered fields survive either ending of the dialog.
      EXPECT_EQ(dialog.m_host, CString("127.0.0.1"));
    }
    // The thread, told to stop, leaves the server by itself after its dialog is gone.
    for (int i = 0; i < 3000 && !server.clientLeftDuringStall(); ++i) usleep(10000);
    EXPECT_TRUE(server.clientLeftDuringStall());
    EXPECT_FALSE(server.stallRanOut());
    EXPECT_EQ(server.count(), 0);
  }
}
