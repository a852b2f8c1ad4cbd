/*
 * Drives the upload screen through whole e-mail and MMS shares and checks what the guest ends up
 * seeing: the status picture, the message text, how long the screen stays before closing, and what
 * DoModal returns. Each fixture test fills the dialog's share settings, queues the answer for the
 * on-screen keyboard and lets the screen run to the end. It then checks the log file, the
 * temporary copies and the SMTP test server's count. Other tests call the copy-naming helper
 * directly, including from four threads at once. Others build share settings from view settings
 * and program globals, and check the status command with and without a runner.
 */
#include "sharing/UploadDlg.h"

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "UploadDlgTestSupport.h"
#include "settings/SettingsStore.h"
#include "photobooth/ConfirmPrintingDlg.h"
#include "support/ProgramGlobals.h"
#include "platform/user/message.h"
#include "support/PasswordScrambler.h"
#include "tests/http/LoopbackHttpServer.h"
#include "tests/platform/csmail/SmtpTestServer.h"

namespace {

// Adds the e-mail settings that every e-mail test needs. SetUp clears the proxy environment only
// after the base set-up has run, so each test starts without proxy variables.
class UploadDlgTest : public UploadDlgTestBase {
 protected:
  void SetUp() override {
    UploadDlgTestBase::SetUp();
    ClearProxyEnvironment();
  }
  // Points the e-mail share at a loopback host and the given port with the account booth/pw, the
  // same pair the first test's SMTP server is given. The password goes through ScramblePassword
  // first, the form the settings hold it in. Logging goes to dir_/logs/email.csv, which Log reads
  // back whole.
  void FillEmail(CUploadDlg& dialog, int port) const {
    Fill(dialog);
    EmailShareSettings& email = dialog.m_share.email;
    email.host = "127.0.0.1";
    email.port = port;
    email.user = "booth";
    email.password = ScramblePassword("pw");
    email.subject = "Your photo";
    email.text = "Hello";
    email.logEnabled = true;
    email.logPath = (dir_ + "/logs/email.csv").c_str();
  }
  std::string Log() const { return ReadWholeFile(dir_ + "/logs/email.csv"); }
};

}  // namespace

TEST_F(UploadDlgTest, EmailTypedOnTheKeyboardIsSentLoggedAndTheCopyDeleted) {
  SmtpTestServerOptions options;
  options.user = "booth";
  options.password = "pw";
  SmtpTestServer server(options);
  ASSERT_TRUE(server.ok());
  CString shownStatus;
  {
    // The inner scope lets the dialog's destructor run before the last checks, which is when the
    // prepared copy must be gone.
    CUploadDlg dialog(nullptr, ShareEmail);
    FillEmail(dialog, server.port());
    AnswerKeyboard("guest@example.com");
    RunScreenToTheEnd();
    // 1 is the result of a finished share, and the keyboard's answer becomes the share's
    // recipient.
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_STREQ(dialog.m_share.recipient, "guest@example.com");
    EXPECT_STREQ(dialog.MessageText(), "");
    EXPECT_STREQ(dialog.StatusPath(), (dir_ + "/images/email_success.jpg").c_str());
    // A successful e-mail keeps its success picture up for 3000 ms, with no message text.
    EXPECT_EQ(dialog.ArmedCloseMs(), 3000u);
    EXPECT_EQ(TemporaryFiles(), 1) << "the prepared copy lives as long as the screen";
  }
  EXPECT_EQ(TemporaryFiles(), 0);
  EXPECT_EQ(server.count(), 1);
  // Each log record holds the recipient, then a 1 here because the message went out, then the
  // photo path. The offline and error rows below log 0 instead.
  EXPECT_NE(Log().find("guest@example.com,1," + photo_), std::string::npos) << Log();
}

TEST_F(UploadDlgTest, EmailOutcomesPictureTextAndDisplayTime) {
  struct Row {
    const char* name;
    bool offline;
    bool noUser;
    bool logPath;
    const char* picture;
    const char* message;
    UINT ms;
    const char* logged;
  };
  // Each row gives the picture, message and display time for one failure. Offline shows 5000 ms
  // with no text, and a missing user name shows an error for 10000 ms. Offline with an empty log
  // path becomes an error because the e-mail cannot be kept.
  const Row rows[] = {
      {"offline", true, false, true, "email_offline.jpg", "", 5000, ",0,"},
      {"setting missing", false, true, true, "email_error.jpg", "Error: email host username missing", 10000, ",0,"},
      // Offline with nowhere to keep the e-mail: it must not claim to be saved.
      {"offline without log", true, false, false, "email_error.jpg", "Error writing email log:\n", 10000, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Removes the log left by the previous row, so Log sees only this row's record.
    std::filesystem::remove_all(dir_ + "/logs");
    CUploadDlg dialog(nullptr, ShareEmail);
    // No SMTP server is started here; each row stops before a message could be delivered.
    FillEmail(dialog, 1);
    dialog.m_share.email.offline = row.offline;
    if (row.noUser) dialog.m_share.email.user.Empty();
    if (!row.logPath) dialog.m_share.email.logPath.Empty();
    AnswerKeyboard("guest@example.com");
    RunScreenToTheEnd();
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_STREQ(dialog.StatusPath(), (dir_ + "/images/" + row.picture).c_str());
    EXPECT_STREQ(dialog.MessageText(), row.message);
    EXPECT_EQ(dialog.ArmedCloseMs(), row.ms);
    // Only rows with a log path have a record to look for; a null logged field skips the check.
    if (row.logged) {
      EXPECT_NE(Log().find(std::string("guest@example.com") + row.logged + photo_), std::string::npos);
    }
  }
}

TEST_F(UploadDlgTest, PreparationErrorShowsTheKindsErrorPictureAndStillCloses) {
  CUploadDlg dialog(nullptr, ShareEmail);
  Fill(dialog);
  // The photo does not exist, so preparing the copy fails before any sending, and the error
  // picture of the e-mail kind is shown.
  dialog.m_share.photoPath = (dir_ + "/missing.jpg").c_str();
  AnswerKeyboard("guest@example.com");
  RunScreenToTheEnd();
  EXPECT_EQ(dialog.DoModal(), 1);
  EXPECT_STREQ(dialog.MessageText(), ("Error reading image file:\n" + dir_ + "/missing.jpg").c_str());
  EXPECT_STREQ(dialog.StatusPath(), (dir_ + "/images/email_error.jpg").c_str());
  // A preparation error closes after 5000 ms, half the 10000 ms of a missing setting.
  EXPECT_EQ(dialog.ArmedCloseMs(), 5000u);
}

TEST_F(UploadDlgTest, GifIsSentAsItIsAndNothingIsDeleted) {
  std::string gif = dir_ + "/anim.gif";
  // A 1 x 1 GIF.
  const unsigned char bytes[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                                 ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'};
  // Writes the bytes above to disk as the GIF that the share will take.
  std::ofstream(gif, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
  CUploadDlg dialog(nullptr, ShareEmail);
  FillEmail(dialog, 1);
  dialog.m_share.photoPath = gif.c_str();
  // Offline, so nothing is sent, and the log records 0 with the GIF's own path.
  dialog.m_share.email.offline = true;
  AnswerKeyboard("guest@example.com");
  RunScreenToTheEnd();
  EXPECT_EQ(dialog.DoModal(), 1);
  // No temporary copy is made for a GIF, and the original file is left in place.
  EXPECT_EQ(TemporaryFiles(), 0);
  EXPECT_TRUE(std::filesystem::exists(gif));
  EXPECT_NE(Log().find(",0," + gif), std::string::npos);
}

TEST_F(UploadDlgTest, CancelledKeyboardWaitsForThePreviewThenReturnsTwo) {
  // A 4000 x 3000 photo, whose preview load the dialog must wait for after the cancel.
  MakePhoto(photo_, 4000, 3000, RGB(10, 200, 10));
  CUploadDlg dialog(nullptr, ShareMms);
  Fill(dialog);
  PushDialogScript(DialogScript(IDD_KEYBOARD).Press(IDCANCEL));
  RunScreenToTheEnd();
  // 2 is the cancelled result. After it the dialog must no longer be busy, the preview must be in
  // place and no copy may be left.
  EXPECT_EQ(dialog.DoModal(), 2);
  EXPECT_FALSE(dialog.IsBusy());
  EXPECT_TRUE(dialog.HasPreview()) << "closed before the load thread had finished";
  EXPECT_EQ(TemporaryFiles(), 0);
}

TEST_F(UploadDlgTest, DrawStatusFromAnotherThreadWhilePainting) {
  CUploadDlg dialog(nullptr, ShareEmail);
  Fill(dialog);
  std::atomic<bool> done{false};
  std::thread drawer;
  // At the keyboard screen this starts a thread that changes the message and picture twenty times.
  // Meanwhile this GUI thread keeps repainting the dialog until that thread reports done, and then
  // the keyboard is cancelled.
  PushDialogScript(DialogScript(IDD_KEYBOARD)
                       .Call([&](CDialog*) {
                         drawer = std::thread([&] {
                           for (int i = 0; i < 20; ++i) {
                             // Odd passes set a two-line message and a known picture; even passes
                             // set no message and an unknown picture. Painting therefore meets
                             // both kinds of each.
                             dialog.SetMessageText(i % 2 ? "one\nline two" : "");
                             dialog.DrawStatus(i % 2 ? (dir_ + "/images/email_photo.jpg").c_str()
                                                     : (dir_ + "/images/unknown.jpg").c_str(),
                                               false);
                           }
                           done = true;
                         });
                       })
                       .RunUntil([&] {
                         dialog.Invalidate(FALSE);
                         dialog.UpdateWindow();
                         return done.load();
                       })
                       .Press(IDCANCEL));
  RunScreenToTheEnd();
  EXPECT_EQ(dialog.DoModal(), 2);
  // The drawer may still wait for this thread to draw.
  while (!done) {
    PumpWaitingMessages();
    Sleep(5);
  }
  // The drawer is joined only after done is seen, so it is never left waiting on this thread.
  drawer.join();
  EXPECT_TRUE(done);
  // The last pass is i = 19, which is odd, so the final status is the e-mail photo picture.
  EXPECT_STREQ(dialog.StatusPath(), (dir_ + "/images/email_photo.jpg").c_str());
}

// Known picture names map to fixed captions. The match is exact, so Email_Success.jpg, which
// differs only in letter case, shows its path like any unknown file.
TEST(UploadDlgCaptionTest, KeysAreExactAndOthersShowThePath) {
  struct Row {
    const char* path;
    const char* caption;
  };
  const Row rows[] = {
      {"/i/fb_login.jpg", "Logging in to Facebook..."},
      {"/i/fb_login_failure.jpg", "Facebook login failure"},
      {"/i/email_offline.jpg", "Your email has been saved and will be sent later"},
      {"/i/mms.jpg", "Sending MMS message..."},
      {"/i/mms_as_sms.jpg", "Sending message as an SMS..."},
      {"/i/twitter_cancel.jpg", "Cancelling, please wait..."},
      {"/i/share_printing.jpg", "Printing..."},
      {"/i/Email_Success.jpg", "/i/Email_Success.jpg"},
      {"/i/other.jpg", "/i/other.jpg"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_STREQ(CUploadDlg::StatusCaption(row.path), row.caption);
  }
}

TEST_F(UploadDlgTest, MmsKindOutcomes) {
  struct Row {
    const char* name;
    bool offline;
    const char* picture;
    const char* message;
    UINT ms;
  };
  // Offline MMS shows its offline picture for 3000 ms. The second row gives no account settings,
  // so the share stops with the settings error and 5000 ms.
  const Row rows[] = {
      {"offline", true, "mms_offline.jpg", "", 3000},
      {"no account", false, "mms_error.jpg", "MMS account settings missing", 5000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CUploadDlg dialog(nullptr, ShareMms);
    Fill(dialog);
    dialog.m_share.mms.offline = row.offline;
    dialog.m_share.mms.from = "+15550001";
    dialog.m_share.mms.countryPrefix = "+44";
    dialog.m_share.mms.logEnabled = true;
    dialog.m_share.mms.logPath = (dir_ + "/mms.csv").c_str();
    AnswerKeyboard("07700900123");
    RunScreenToTheEnd();
    EXPECT_EQ(dialog.DoModal(), 1);
    // The recipient is kept exactly as typed, without the +44 country prefix set above.
    EXPECT_STREQ(dialog.m_share.recipient, "07700900123");
    EXPECT_STREQ(dialog.StatusPath(), (dir_ + "/images/" + row.picture).c_str());
    EXPECT_STREQ(dialog.MessageText(), row.message);
    EXPECT_EQ(dialog.ArmedCloseMs(), row.ms);
    // Both rows log the number with an MMS: prefix and 0, since neither message went out.
    EXPECT_NE(ReadWholeFile(dir_ + "/mms.csv").find(",MMS:07700900123,0," + photo_), std::string::npos);
  }
}

TEST_F(UploadDlgTest, SecondCopyOfTheSamePhotoGetsANumber) {
  std::string temp = dir_ + "/tmp/";
  // With -1 the first name is the photo's own name in the temporary directory. Each name already
  // present on disk moves the result to the next number, 1 and then 2.
  EXPECT_STREQ(MakeTemporaryCopyPath(photo_.c_str(), -1), (temp + "photo.jpg").c_str());
  // The test creates each file itself so that the name is taken.
  std::ofstream(temp + "photo.jpg") << "x";
  EXPECT_STREQ(MakeTemporaryCopyPath(photo_.c_str(), -1), (temp + "photo1.jpg").c_str());
  std::ofstream(temp + "photo1.jpg") << "x";
  EXPECT_STREQ(MakeTemporaryCopyPath(photo_.c_str(), -1), (temp + "photo2.jpg").c_str());
}

// Copies made at the same time (the booth's sharing beside a resend, two programs) each get a
// name of their own: one's removal never takes another's attachment away.
TEST_F(UploadDlgTest, CopiesMadeAtTheSameTimeNeverShareAName) {
  // Four threads make 25 names each, so 100 distinct names are expected.
  std::vector<std::vector<std::string>> names(4);
  std::vector<std::thread> threads;
  for (auto& mine : names)
    threads.emplace_back([&mine, this] {
      for (int i = 0; i < 25; ++i) mine.push_back(MakeTemporaryCopyPath(photo_.c_str(), 0).GetString());
    });
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> distinct;
  for (const auto& mine : names)
    for (const std::string& name : mine) {
      // Each returned name already exists as a file, so a call running at the same time cannot
      // choose it.
      EXPECT_TRUE(std::filesystem::exists(name)) << "the name is held by its file: " << name;
      distinct.insert(name);
    }
  EXPECT_EQ(distinct.size(), 100u);
  // With 0 as the second argument the numbering starts at photo0.jpg, and exactly one of the 100
  // calls gets it.
  EXPECT_EQ(distinct.count(dir_ + "/tmp/photo0.jpg"), 1u);
}

TEST_F(UploadDlgTest, TheShareOfTheSettingsRunsTheStatusCommandAndColourManagesItsPrint) {
  const std::string script = dir_ + "/status.sh", heard = dir_ + "/status.txt";
  // A shell script that appends its first argument, the status picture path, to status.txt. It
  // must be made executable before it can run.
  std::ofstream(script) << "#!/bin/sh\necho \"$1\" >> '" << heard << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // The globals are saved here and put back at the end. The test uses only EXPECT checks, so the
  // restoring lines are always reached.
  const CString savedCommand = g_strPhotoboothStatusCmd, savedCamera = g_strCameraProfile;
  const BOOL savedEnable = g_bPhotoboothStatusCmdEnable;
  g_bPhotoboothStatusCmdEnable = TRUE;
  g_strPhotoboothStatusCmd = script.c_str();
  g_strCameraProfile = "/profiles/camera.icc";

  ViewSettings s;
  s.m_strPhotoboothEmailHost = "127.0.0.1";
  s.m_strPhotoboothEmailUsername = "booth";
  s.m_strPhotoboothEmailPassword = ScramblePassword("pw");
  s.m_bPhotoboothEmailOfflineMode = TRUE;
  s.m_strPrinterProfile = "/profiles/printer.icc";
  // Print settings carry the camera profile from the global and the printer profile from the view
  // settings only when colour management is on. When it is off, both are empty strings.
  for (BOOL managed : {FALSE, TRUE}) {
    s.m_bEnablePrinterColourManagement = managed;
    const ShareSettings print = BuildShareSettings(SharePrint, s, "", photo_.c_str());
    EXPECT_STREQ(print.iccInputProfile, managed ? "/profiles/camera.icc" : "");
    EXPECT_STREQ(print.iccOutputProfile, managed ? "/profiles/printer.icc" : "");
  }

  CUploadDlg dialog(nullptr, ShareEmail);
  // Settings are built from the view settings in offline mode, with the status command taken from
  // the enabled globals. The time scale is set to 0.01.
  dialog.m_share = BuildShareSettings(ShareEmail, s, (dir_ + "/images").c_str(), photo_.c_str());
  dialog.m_timeScale = 0.01;
  AnswerKeyboard("guest@example.com");
  RunScreenToTheEnd();
  EXPECT_EQ(dialog.DoModal(), 1);
  const std::string offline = dir_ + "/images/email_offline.jpg\n";
  std::string lines;
  // The script may write after DoModal returns, so status.txt is polled every 10 ms. Polling stops
  // after 500 tries, about 5 seconds, or as soon as the offline picture's line appears.
  for (int i = 0; i < 500 && lines.find(offline) == std::string::npos; ++i) {
    usleep(10000);
    lines = ReadWholeFile(heard);
  }
  EXPECT_NE(lines.find(offline), std::string::npos) << lines;

  g_bPhotoboothStatusCmdEnable = savedEnable;
  g_strPhotoboothStatusCmd = savedCommand;
  g_strCameraProfile = savedCamera;
}

namespace {

// Calls recorded by RecordStatusCommand, cleared at the start of each pass.
std::vector<std::string> g_statusHeard;
std::vector<CWnd*> g_statusParents;

void RecordStatusCommand(CWnd* parent, const char* commandLine, const char* status) {
  g_statusParents.push_back(parent);
  g_statusHeard.push_back(std::string(commandLine) + " " + status);
}

}  // namespace

TEST_F(UploadDlgTest, TheStatusCommandRunsOnlyThroughTheRunnerItsOpenerHandsIn) {
  for (bool runner : {true, false}) {
    SCOPED_TRACE(runner ? "runner" : "none");
    g_statusHeard.clear();
    g_statusParents.clear();
    CUploadDlg dialog(nullptr, ShareEmail);
    Fill(dialog);
    // A missing photo makes the screen end on the e-mail error picture, whose path must be the
    // last status passed to the runner.
    dialog.m_share.photoPath = (dir_ + "/missing.jpg").c_str();
    dialog.m_share.statusCommand = "status-command";
    // Without a runner nothing may run, even though a command string is set.
    dialog.m_share.runStatusCommand = runner ? RecordStatusCommand : nullptr;
    AnswerKeyboard("guest@example.com");
    RunScreenToTheEnd();
    EXPECT_EQ(dialog.DoModal(), 1);
    if (runner) {
      const std::string last = "status-command " + dir_ + "/images/email_error.jpg";
      ASSERT_FALSE(g_statusHeard.empty());
      EXPECT_EQ(g_statusHeard.back(), last);
      // Each call must get the dialog as its parent.
      for (CWnd* parent : g_statusParents) EXPECT_EQ(parent, &dialog) << "the screen owns the command's boxes";
    } else {
      EXPECT_TRUE(g_statusHeard.empty());
    }
  }
}
