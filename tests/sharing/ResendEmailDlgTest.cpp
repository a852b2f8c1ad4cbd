/*
 * Exercises the dialog that lists e-mails from a CSV log, lets the user pick some and resends them
 * to an SMTP test server, and also tests its progress dialog. Each log line holds date, time,
 * address, a sent flag and a photo path. Addresses later logged as sent drop out of the list, and
 * repeated unsent lines show once. Scripts pushed before DoModal drive each modal dialog by its
 * resource ID, pressing buttons and reading controls, and message boxes are captured instead of
 * blocking. After sending, the dialog reloads the log, so rows that went out leave the list.
 */
#include "sharing/ResendEmailDlg.h"

#include <QSize>
#include <QWidget>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "platform/mfc/dialogscript.h"
#include "platform/polyimage/polyimage.h"
#include "platform/user/messagebox.h"
#include "platform/user/window_p.h"
#include "sharing/SharingResource.h"
#include "support/PasswordScrambler.h"
#include "support/PipSession.h"
#include "tests/http/LoopbackHttpServer.h"
#include "tests/platform/csmail/SmtpTestServer.h"

namespace {

class ResendEmailDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearProxyEnvironment();
    ClearDialogScripts();
    ClearMessageBoxes();
    char pattern[] = "/tmp/tavorin-resenddlg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    log_ = dir_ + "/email.csv";
    // The date is taken in local time, so only the second log line is dated today.
    char today[16];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(today, sizeof today, "%Y%m%d", &local);
    photo_ = dir_ + "/p.jpg";
    // A real 300 x 200 JPEG is written so sending has a photo to attach.
    PipSession image;
    cNewImage(image.m_hSession, 300, 200, RGB(255, 128, 0));
    cSave(image.m_hSession, photo_.c_str(), PIP_FORMAT_JPEG, 0, 0, 0);
    // Two unsent lines, an old one and one from today, in that order.
    std::ofstream(log_) << "20200101,100000,old@example.com,0," << photo_ << "\n"
                        << today << ",110000,new@example.com,0," << photo_ << "\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Reads the list control's selection through list-view messages, giving row indexes in list
  // order.
  static std::vector<int> Selected(CDialog* dialog) {
    std::vector<int> rows;
    HWND list = ::GetDlgItem(dialog->m_hWnd, IDC_RE_LIST);
    int count = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
      if (::SendMessageA(list, LVM_GETITEMSTATE, i, LVIS_SELECTED) & LVIS_SELECTED) rows.push_back(i);
    return rows;
  }

  // A mail server that wants the login the dialogs are given.
  static SmtpTestServerOptions Login() {
    // The test server checks this user and password; SendThrough gives each dialog the same pair.
    SmtpTestServerOptions options;
    options.user = "booth";
    options.password = "pw";
    return options;
  }
  void SendThrough(CResendEmailDlg& dialog, const SmtpTestServer& server) const {
    // Points the dialog at the fixture's log and the test server; the password goes in scrambled,
    // the form the settings hold.
    dialog.m_settings.server.logPath = log_.c_str();
    dialog.m_settings.server.host = "127.0.0.1";
    dialog.m_settings.server.port = server.port();
    dialog.m_settings.server.user = "booth";
    dialog.m_settings.server.password = ScramblePassword("pw");
    dialog.m_settings.server.text = "Your photo";
  }
  // The progress window runs until its button reads "Close"; its lines and that text are kept.
  static void PushProgressUntilClosed(std::vector<CString>& lines, CString& buttonText) {
    // The progress dialog is created inside DoModal, so the first step stores its pointer in a
    // shared cell that the later lambdas, copied into the script, read.
    auto progress = std::make_shared<CResendingEmailsDlg*>(nullptr);
    PushDialogScript(DialogScript(IDD_RESENDING_EMAILS)
                         .Call([progress](CDialog* d) { *progress = static_cast<CResendingEmailsDlg*>(d); })
                         .RunUntil([progress] {
                           CString text;
                           (*progress)->GetDlgItemText(IDCANCEL, text);
                           return text == CString("Close");
                         })
                         .Call([&lines, &buttonText, progress](CDialog* d) {
                           lines = (*progress)->Lines();
                           d->GetDlgItemText(IDCANCEL, buttonText);
                         })
                         .Press(IDCANCEL));
  }

  std::string dir_, log_, photo_;
};

}  // namespace

TEST_F(ResendEmailDlgTest, SelectionButtonsAndSendWithNothingSelected) {
  std::vector<int> all, none, today;
  // Pressing IDOK with nothing selected shows a message box and leaves the dialog open, so Select
  // today can still follow before Cancel.
  PushDialogScript(DialogScript(IDD_RESEND_EMAIL)
                       .Press(IDC_RE_SELECT_ALL)
                       .Call([&](CDialog* d) { all = Selected(d); })
                       .Press(IDC_RE_SELECT_NONE)
                       .Call([&](CDialog* d) { none = Selected(d); })
                       .Press(IDOK)
                       .Press(IDC_RE_SELECT_TODAY)
                       .Call([&](CDialog* d) { today = Selected(d); })
                       .Press(IDCANCEL));
  CResendEmailDlg dialog;
  dialog.m_settings.server.logPath = log_.c_str();
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(all, (std::vector<int>{0, 1}));
  EXPECT_TRUE(none.empty());
  // Only row 1, dated today, is picked.
  EXPECT_EQ(today, (std::vector<int>{1}));
  auto boxes = GetShownMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Please select the emails to send");
  EXPECT_EQ(boxes[0].icon, static_cast<UINT>(MB_ICONEXCLAMATION));
  // Rows keep log order, the 2020 line first.
  ASSERT_EQ(dialog.Rows().size(), 2u);
  EXPECT_STREQ(dialog.Rows()[0].address, "old@example.com");
}

TEST_F(ResendEmailDlgTest, SendingTodaysReloadsTheListWithoutIt) {
  SmtpTestServer server(Login());
  ASSERT_TRUE(server.ok());
  std::vector<CString> lines;
  CString buttonText;
  // Selecting today's row and pressing Send opens the progress dialog scripted below; Cancel then
  // closes the list.
  PushDialogScript(DialogScript(IDD_RESEND_EMAIL).Press(IDC_RE_SELECT_TODAY).Press(IDOK).Press(IDCANCEL));
  PushProgressUntilClosed(lines, buttonText);
  CResendEmailDlg dialog;
  SendThrough(dialog, server);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(buttonText, CString("Close"));
  ASSERT_FALSE(lines.empty());
  EXPECT_STREQ(lines.back(), "***** SUCCESS: All 1 emails sent *****");
  EXPECT_EQ(server.count(), 1);
  // The reload drops today's address, now logged as sent.
  ASSERT_EQ(dialog.Rows().size(), 1u);
  EXPECT_STREQ(dialog.Rows()[0].address, "old@example.com");
}

TEST_F(ResendEmailDlgTest, SelectAllResendsEveryUnsentEmailOnce) {
  // Twelve unsent e-mails, some logged twice, among others that were sent later.
  {
    std::ofstream log(log_);
    for (int i = 0; i < 20; ++i) {
      // Guests 0 to 19 each get an unsent line, and every third one (0, 3, ..., 18) a second
      // unsent line.
      log << "20240301,1200" << (10 + i) << ",guest" << i << "@example.com,0," << photo_ << "\n";
      if (i % 3 == 0) log << "20240301,1300" << (10 + i) << ",guest" << i << "@example.com,0," << photo_ << "\n";
    }
    // Guests 12 to 19 are then logged as sent, leaving guests 0 to 11: 12 rows, with 0, 3, 6 and 9
    // listed once though logged twice.
    for (int i = 12; i < 20; ++i) log << "20240301,1400" << (10 + i) << ",guest" << i << "@example.com,1," << photo_ << "\n";
  }
  SmtpTestServer server(Login());
  ASSERT_TRUE(server.ok());
  std::vector<int> all;
  std::vector<CString> lines;
  CString buttonText;
  PushDialogScript(DialogScript(IDD_RESEND_EMAIL)
                       .Press(IDC_RE_SELECT_ALL)
                       .Call([&](CDialog* d) { all = Selected(d); })
                       .Press(IDOK)
                       .Press(IDCANCEL));
  PushProgressUntilClosed(lines, buttonText);
  CResendEmailDlg dialog;
  SendThrough(dialog, server);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);

  std::vector<int> rows;
  for (int i = 0; i < 12; ++i) rows.push_back(i);
  EXPECT_EQ(all, rows) << "every listed e-mail is selected";
  ASSERT_FALSE(lines.empty());
  std::string told;
  for (const CString& line : lines) told += std::string(line.GetString()) + "\n";
  EXPECT_STREQ(lines.back(), "***** SUCCESS: All 12 emails sent *****") << told;
  ASSERT_EQ(server.count(), 12);
  std::multiset<std::string> recipients, expected;
  for (int n = 1; n <= server.count(); ++n) {
    const std::string summary = server.summary(n);
    const size_t at = summary.find("envelope-to: ");
    ASSERT_NE(at, std::string::npos);
    // The recipient follows "envelope-to: " (13 characters) up to the end of that line.
    recipients.insert(summary.substr(at + 13, summary.find('\n', at) - at - 13));
  }
  for (int i = 0; i < 12; ++i) expected.insert("guest" + std::to_string(i) + "@example.com");
  EXPECT_EQ(recipients, expected) << "each unsent e-mail is sent once, no sent one again";
  EXPECT_TRUE(dialog.Rows().empty()) << "the reloaded list has nothing left to send";
}

TEST_F(ResendEmailDlgTest, ProgressStopsAtAMissingSetting) {
  std::vector<CString> lines;
  PushDialogScript(DialogScript(IDD_RESENDING_EMAILS)
                       .Call([&](CDialog* d) { lines = static_cast<CResendingEmailsDlg*>(d)->Lines(); })
                       .Press(IDCANCEL));
  // The job has no host, so the progress dialog's only line is the missing-host error.
  EmailResendJob job;
  job.server.user = "booth";
  job.server.password = ScramblePassword("pw");
  job.addresses = {"a@b.com"};
  job.photos = {photo_.c_str()};
  CResendingEmailsDlg progress(job);
  EXPECT_EQ(progress.DoModal(), IDCANCEL);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_STREQ(lines[0], "Error: email host name missing");
}

TEST_F(ResendEmailDlgTest, TheListFollowsTheWindowDownToItsSmallestSize) {
  CResendEmailDlg dialog;
  dialog.m_settings.server.logPath = log_.c_str();
  auto placeOf = [](CDialog* d, int id) {
    CRect rect;
    d->GetDlgItem(id)->GetWindowRect(&rect);
    d->ScreenToClient(&rect);
    return rect;
  };
  PushDialogScript(DialogScript(IDD_RESEND_EMAIL)
                       .Call([&](CDialog* d) {
                         QWidget* window = user_p::WidgetOf(d->m_hWnd);
                         ASSERT_NE(window, nullptr);
                         // One large size and one below the minimum: the client area never drops
                         // under 480 x 320, and at 900 wide at most 20 pixels go to the frame.
                         for (QSize size : {QSize(900, 600), QSize(200, 150)}) {
                           SCOPED_TRACE(size.width());
                           window->resize(size);
                           CRect client;
                           d->GetClientRect(&client);
                           EXPECT_GE(client.Width(), 480);
                           EXPECT_GE(client.Height(), 320);
                           if (size.width() > 480) {
                             EXPECT_GE(client.Width(), 900 - 20);
                           }
                           const CRect list = placeOf(d, IDC_RE_LIST), send = placeOf(d, IDOK),
                                       cancel = placeOf(d, IDCANCEL), all = placeOf(d, IDC_RE_SELECT_ALL),
                                       today = placeOf(d, IDC_RE_SELECT_TODAY);
                           // Controls keep a 7-pixel margin: the list spans the width, Cancel sits
                           // in the bottom-right corner with Send to its left, and Select all
                           // lines up with Send at the left edge.
                           EXPECT_EQ(list.left, 7);
                           EXPECT_EQ(list.right, client.right - 7) << "the list follows the width";
                           EXPECT_LT(list.bottom, send.top) << "the buttons stand below the list";
                           EXPECT_EQ(cancel.right, client.right - 7);
                           EXPECT_EQ(cancel.bottom, client.bottom - 7);
                           EXPECT_EQ(send.right, cancel.left - 7);
                           EXPECT_EQ(all.left, 7);
                           EXPECT_EQ(all.top, send.top);
                           EXPECT_LT(today.right, send.left) << "no button covers another";
                         }
                       })
                       .Press(IDCANCEL));
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}
