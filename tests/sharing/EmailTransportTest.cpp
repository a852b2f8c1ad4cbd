/*
 * Tests the email sending functions: the CSV log line, one-pass template expansion, mail error
 * text, and SendEmail's offline, settings-check, sending and failure paths together with the log
 * file's permissions. The fixture makes a temporary directory holding a small photo file, plus
 * settings and input that make a valid send once a test points the port at a local SMTP test
 * server. SendEmail returns a result with a picture name, a message, a display time and a sent
 * flag, and the tests read the log it writes back through Log() to see whether the email was
 * logged sent (1) or unsent (0).
 */
#include "sharing/EmailTransport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "sharing/EmailLogReader.h"
#include "sharing/MailSender.h"
#include "support/PasswordScrambler.h"
#include "tests/http/LoopbackHttpServer.h"
#include "tests/platform/csmail/SmtpTestServer.h"

namespace {

class EmailTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearProxyEnvironment();
    // mkdtemp rewrites the XXXXXX in place, so pattern then holds the new directory's name.
    char pattern[] = "/tmp/tavorin-share-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    photo_ = dir_ + "/photo.jpg";
    // The photo is fixed leading and trailing bytes around 500 filler bytes, and sent mails show
    // it as an image/jpeg part.
    std::string data = "\xff\xd8\xff\xe0" + std::string(500, 'p') + "\xff\xd9";
    FILE* f = std::fopen(photo_.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    settings_.user = "booth";
    settings_.password = ScramblePassword("pw");
    settings_.host = "127.0.0.1";
    settings_.subject = "Photo for {user1_data}";
    settings_.text = "Hello {sharingMessage}";
    settings_.html = "<p>{sharingMessage}</p><img src=\"{image}\">";
    settings_.logEnabled = true;
    // The logs subdirectory is not made here; the offline test finds its log line there, so
    // SendEmail creates it.
    settings_.logPath = (dir_ + "/logs/email.csv").c_str();
    input_.recipient = "guest@example.com";
    input_.userData[0] = "guest@example.com";
    input_.sharingMessage = "Nice day";
    input_.photoPath = photo_.c_str();
    input_.preparedFile = photo_.c_str();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Log() const { return ReadWholeFile(settings_.logPath.str()); }

  std::string dir_, photo_;
  EmailShareSettings settings_;
  EmailShareInput input_;
};

}  // namespace

// Whitespace-only user fields are skipped and the rest are trimmed but otherwise written
// unchanged, so "%d %s" is not used as a format; fields are numbered from 1 as userN_data and
// checkboxes as chkboxN, and the false argument writes 0 in the sent column.
TEST_F(EmailTransportTest, LogLineKeepsUserTextAsTypedAndSkipsBlankFields) {
  input_.userData[1] = "  message  ";
  input_.userData[3] = "   ";
  input_.userData[4] = "Ann %d %s";
  input_.checkBoxes = {1, 0};
  // tm_year counts from 1900 and tm_mon from zero, and tm_isdst -1 lets mktime pick daylight
  // saving, so the local time maps back to these same fields.
  std::tm when{};
  when.tm_year = 126;
  when.tm_mon = 11;
  when.tm_mday = 10;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 7;
  when.tm_isdst = -1;
  CString line = ShareLogLine(std::mktime(&when), input_, false);
  EXPECT_STREQ(line, ("20261210,090507,guest@example.com,0," + photo_ +
                      ",user2_data=message,user5_data=Ann %d %s,chkbox1=1,chkbox2=0\n")
                         .c_str());
}

TEST_F(EmailTransportTest, TemplatesExpandOnceAndImageOnlyInHtml) {
  // The message itself holds placeholders, and the expected text shows they are left as is:
  // expansion is one pass, {image} stays in plain text, becomes "cid:" plus the given id only in
  // HTML, and an unknown {user11_data} is kept.
  input_.sharingMessage = "{user1_data} {image}";
  EXPECT_STREQ(ExpandEmailTemplate("[{sharingMessage}] {image} {user1_data} {user11_data}", input_, "1.2@x", false),
               "[{user1_data} {image}] {image} guest@example.com {user11_data}");
  EXPECT_STREQ(ExpandEmailTemplate("<img src=\"{image}\">", input_, "1.2@x", true), "<img src=\"cid:1.2@x\">");
}

// Each row shows one order of choice: a detail split at ';' into trimmed lines, a detail starting
// with ';' kept whole, a description plus the server reply for this code, and "Error" with the
// system's message when both texts are empty.
TEST(MailErrorTextTest, DetailThenDescriptionThenCode) {
  struct Row {
    long code;
    const char* description;
    const char* detail;
    const char* expected;
  } rows[] = {
      {0x80004005L, "d", "Failed to connect; refused ", "Failed to connect\nrefused\n"},
      {0x80004005L, "d", ";leading", ";leading\n"},
      {static_cast<long>(0x80040206), "Refused", "", "Refused\nSMTP server response: 550 no"},
      {0x80004005L, "", "", "Error\nErrorMessage: Unspecified error"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    EXPECT_STREQ(DescribeMailError(row.code, row.description, row.detail, "550 no"), row.expected);
  }
}

// Offline, nothing is sent: the email is logged with 0 and the offline picture shows for 5000 ms;
// the rows then make the log line impossible to keep, through a disabled log, an empty path and a
// path under a regular file, and each gives the error picture and a message naming the path.
TEST_F(EmailTransportTest, OfflineOnlyLogsAndSaysSoOnlyWhenTheLineWasKept) {
  settings_.offline = true;
  settings_.host = "unused.invalid";
  EmailShareResult result = SendEmail(settings_, input_);
  EXPECT_EQ(result.picture, CString("email_offline.jpg"));
  EXPECT_EQ(result.displayMs, 5000);
  EXPECT_FALSE(result.sent);
  EXPECT_NE(Log().find(",guest@example.com,0," + photo_ + "\n"), std::string::npos) << Log();

  struct Row {
    bool enabled;
    std::string path;
  } rows[] = {{false, dir_ + "/off.csv"}, {true, ""}, {true, photo_ + "/under-a-file.csv"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    settings_.logEnabled = row.enabled;
    settings_.logPath = row.path.c_str();
    result = SendEmail(settings_, input_);
    EXPECT_EQ(result.picture, CString("email_error.jpg"));
    EXPECT_STREQ(result.message, ("Error writing email log:\n" + row.path).c_str());
  }
}

// Each row fills in one more field, so the messages show the order of checks: username, password,
// host, then recipient; a failed check is still logged with 0.
TEST_F(EmailTransportTest, SettingErrorsComeFirstInOrder) {
  struct Row {
    const char* user;
    const char* password;
    const char* host;
    const char* recipient;
    const char* expected;
  } rows[] = {{"", "", "", "", "Error: email host username missing"},
              {"u", "", "", "", "Error: email host password missing"},
              {"u", "p", "", "", "Error: email host name missing"},
              {"u", "p", "h", "", "Error: email address missing"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    settings_.user = row.user;
    settings_.password = ScramblePassword(row.password);
    settings_.host = row.host;
    input_.recipient = row.recipient;
    EmailShareResult result = SendEmail(settings_, input_);
    EXPECT_STREQ(result.message, row.expected);
    EXPECT_EQ(result.picture, CString("email_error.jpg"));
  }
  EXPECT_NE(Log().find(",0,"), std::string::npos);
}

TEST_F(EmailTransportTest, SendsHtmlWithInlinePhotoOrPlainAndLogsSent) {
  SmtpTestServerOptions options;
  options.user = "booth";
  options.password = "pw";
  SmtpTestServer server(options);
  ASSERT_TRUE(server.ok());
  settings_.port = server.port();

  EmailShareResult result = SendEmail(settings_, input_);
  EXPECT_STREQ(result.message, "");
  EXPECT_EQ(result.picture, CString("email_success.jpg"));
  ASSERT_EQ(server.count(), 1);
  std::string summary = server.summary(1);
  // No sender setting: the guest is sender and recipient.
  EXPECT_NE(summary.find("envelope-from: guest@example.com\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("subject: Photo for guest@example.com\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("    text: Hello Nice day\n"), std::string::npos) << summary;
  size_t cidAt = summary.find("cid=<");
  ASSERT_NE(cidAt, std::string::npos) << summary;
  std::string cid = summary.substr(cidAt + 5, summary.find('>', cidAt) - cidAt - 5);
  EXPECT_NE(cid.find("@tavorin.image"), std::string::npos);
  EXPECT_NE(summary.find("<img src=\"cid:" + cid + "\">"), std::string::npos) << summary;
  EXPECT_NE(Log().find(",guest@example.com,1," + photo_ + "\n"), std::string::npos) << Log();

  // Whitespace-only HTML counts as none, so the mail becomes multipart/mixed with a plain text
  // part and the photo attached; the sender setting now becomes the envelope sender.
  settings_.html = "   ";
  settings_.from = "booth@example.com";
  result = SendEmail(settings_, input_);
  EXPECT_STREQ(result.message, "");
  ASSERT_EQ(server.count(), 2);
  summary = server.summary(2);
  EXPECT_NE(summary.find("envelope-from: booth@example.com\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("part: multipart/mixed\n  part: text/plain\n  text: Hello Nice day\n  part: image/jpeg"),
            std::string::npos)
      << summary;
}

TEST_F(EmailTransportTest, GuestLineBreakInSubjectAddsNoHeader) {
  SmtpTestServerOptions options;
  options.user = "booth";
  options.password = "pw";
  SmtpTestServer server(options);
  ASSERT_TRUE(server.ok());
  settings_.port = server.port();
  settings_.subject = "Hi {sharingMessage}";
  // Each of the CR and LF becomes a space, giving "there  Bcc" with two spaces; the subject stays
  // one header and the only envelope recipient is the guest.
  input_.sharingMessage = "there\r\nBcc: someone@example.com";
  EXPECT_STREQ(SendEmail(settings_, input_).message, "");
  ASSERT_EQ(server.count(), 1);
  std::string summary = server.summary(1);
  EXPECT_NE(summary.find("envelope-to: guest@example.com\n"), std::string::npos) << summary;
  EXPECT_EQ(summary.find("Bcc,"), std::string::npos) << summary;
  EXPECT_NE(summary.find("subject: Hi there  Bcc: someone@example.com\n"), std::string::npos) << summary;

  // A comma-separated list is refused before connecting, so the server count stays at 1.
  input_.recipient = "guest@example.com,other@example.com";
  EmailShareResult result = SendEmail(settings_, input_);
  EXPECT_NE(std::string(result.message).find("Invalid email address"), std::string::npos) << result.message;
  EXPECT_EQ(server.count(), 1);
}

TEST_F(EmailTransportTest, RefusedLoginShowsTheServerReplyAndLogsUnsent) {
  SmtpTestServerOptions options;
  options.user = "booth";
  options.password = "other";
  SmtpTestServer server(options);
  ASSERT_TRUE(server.ok());
  settings_.port = server.port();
  EmailShareResult result = SendEmail(settings_, input_);
  EXPECT_STREQ(result.message,
               "The email server refused the message\nSMTP server response: 535 5.7.8 Authentication credentials invalid");
  EXPECT_EQ(result.picture, CString("email_error.jpg"));
  // A refused message shows for 10000 ms, twice the offline display, and is logged with 0.
  EXPECT_EQ(result.displayMs, 10000);
  EXPECT_NE(Log().find(",0,"), std::string::npos);
}

// The log holds guests' addresses: made private whatever the umask, and a link another user
// planted where it goes is not written through.
TEST_F(EmailTransportTest, TheLogIsMadePrivateAndALinkInItsPlaceIsNotFollowed) {
  // Offline keeps the server out, so only the log is written.
  settings_.offline = true;
  // A new log, and logs an older version left open to others: the mode bits are checked, as
  // a test run by root is refused nothing.
  const struct {
    const char* name;
    mode_t left;
  } rows[] = {{"new", 0}, {"left 0644", 0644}, {"left 0666", 0666}, {"left 0640", 0640}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(settings_.logPath.GetString());
    std::filesystem::create_directories(dir_ + "/logs");
    if (row.left) {
      std::FILE* older = std::fopen(settings_.logPath, "w");
      ASSERT_NE(older, nullptr);
      std::fputs("20240101,120000,old@example.com,0,/old.jpg\n", older);
      std::fclose(older);
      ASSERT_EQ(chmod(settings_.logPath, row.left), 0);
    }
    // Under umask 022 a plainly created file would get 0644, so a 0600 result shows the writer
    // sets the mode itself, for new and for existing logs alike.
    mode_t old = umask(022);
    SendEmail(settings_, input_);
    umask(old);
    struct stat info {};
    ASSERT_EQ(stat(settings_.logPath, &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // The older line must remain, so the log is added to, not truncated.
    EXPECT_EQ(Log().find("old@example.com") != std::string::npos, row.left != 0) << "the old lines stay";
  }

  std::string planted = dir_ + "/planted.csv";
  std::filesystem::remove(settings_.logPath.GetString());
  std::FILE* f = std::fopen(planted.c_str(), "w");
  std::fclose(f);
  // A link at the log path must make the send fail, and the planted file must stay empty.
  ASSERT_EQ(symlink(planted.c_str(), settings_.logPath), 0);
  EmailShareResult result = SendEmail(settings_, input_);
  EXPECT_EQ(result.picture, CString("email_error.jpg"));
  EXPECT_EQ(std::filesystem::file_size(planted), 0u);
}

// A guest at the booth is not held by a server that falls silent after the message: the
// e-mail gives up within half a minute and waits in the log for resending.
TEST_F(EmailTransportTest, ASilentServerIsGivenUpWithinHalfAMinuteAndTheEmailIsLoggedUnsent) {
  SmtpTestServerOptions options;
  options.user = "booth";
  options.password = "pw";
  options.stallAfterDataSeconds = 120;
  SmtpTestServer server(options);
  ASSERT_TRUE(server.ok());
  settings_.port = server.port();
  const auto start = std::chrono::steady_clock::now();
  // The server stalls for 120 seconds after the data, yet SendEmail must return within 30 and
  // leave the email in the log as unsent with its recipient and photo.
  EmailShareResult result = SendEmail(settings_, input_);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_TRUE(server.stallBegan());
  EXPECT_FALSE(result.sent);
  EXPECT_EQ(result.picture, CString("email_error.jpg"));
  EXPECT_FALSE(result.message.IsEmpty());
  const std::vector<LoggedEmail> unsent = ReadUnsentEmails(settings_.logPath);
  ASSERT_EQ(unsent.size(), 1u);
  EXPECT_EQ(unsent[0].address, input_.recipient);
  EXPECT_EQ(unsent[0].photo, input_.photoPath);
  // Polls up to 300 × 10 ms for the client to drop the stalled connection.
  for (int i = 0; i < 300 && !server.clientLeftDuringStall(); ++i) usleep(10000);
  EXPECT_TRUE(server.clientLeftDuringStall());
}

TEST_F(EmailTransportTest, AServerThatCannotBeReachedIsAConnectError) {
  {
    SmtpTestServer gone;
    settings_.port = gone.port();
  }
  // Nothing listens on the closed port, so the result is the plain connect error and a 0 log line.
  EmailShareResult result = SendEmail(settings_, input_);
  EXPECT_STREQ(result.message, "Error connecting to email server");
  EXPECT_EQ(result.picture, CString("email_error.jpg"));
  EXPECT_NE(Log().find(",0,"), std::string::npos);
}
