/*
 * Exercises CHttpClientA uploads against the fixture's loopback server when the file changes
 * between BeginUpload and the steps that send it, and when names or values carry quotes, line
 * breaks or non-ASCII bytes. Each upload runs AddParam, then BeginUpload, then Proceed calls with
 * a byte step until a response or a thrown HTTP error, which CatchHttpError turns into a code and
 * last error. QueryPostStat reports bytes posted and whether the context is still active. BodyOf
 * and HeadOf read back what the server received, by request index.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/win32/error.h"
#include "tests/http/HttpClientTestFixture.h"

using namespace Vonar;

using HttpClientUploadFaultTest = HttpLoopbackTest;

namespace {

// The descriptor this process holds open on the file, or -1.
int DescriptorOf(const std::string& path) {
  // Matches each /proc/self/fd link against the path, so the path must be spelled as the kernel
  // shows it. The error_code form returns an empty path instead of throwing for a link that cannot
  // be read.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == path) return std::stoi(entry.path().filename());
  }
  return -1;
}

}  // namespace

TEST_F(HttpClientUploadFaultTest, FileThatShrankAfterBeginIsAShortRead) {
  HttpTempDir dir;
  std::string path = dir / "photo.jpg";
  HttpTempDir::Write(path, std::string(5000, 'a'));
  CHttpClientA client;
  client.AddParam("f", path.c_str(), CHttpClientA::ParamFile);
  client.BeginUpload(server_.url("/up").c_str());
  // The length was fixed at 5000 by BeginUpload, so sending now meets a short read. The loop below
  // retries at most 100 times until a call throws, and expects code 105.
  ASSERT_EQ(truncate(path.c_str(), 1000), 0);
  CaughtHttpError caught;
  for (int guard = 0; guard < 100 && !caught.thrown; ++guard)
    caught = CatchHttpError([&] { delete client.Proceed(0xFFFFFFFFu); });
  EXPECT_EQ(caught.code, 105u);
  CHttpClientA::CHttpPostStat stat;
  EXPECT_FALSE(client.QueryPostStat(stat).IsActive());  // the context ended
}

// The file is read straight into the send buffer while the step runs, so a file that breaks
// halfway must still end the request with the read's own code.
TEST_F(HttpClientUploadFaultTest, AFileThatBreaksWhileItIsSentEndsTheRequestWithTheReadsCode) {
  const struct {
    const char* name;
    DWORD step;
    DWORD sentBefore;  // file bytes that went out before the fault
    off_t shrinkTo;    // 0: the file becomes unreadable instead
    DWORD code, lastError;
  } rows[] = {
      {"shrank, met in the middle of a whole-file step", 0xFFFFFFFFu, 0, 300000, 105, 0},
      {"shrank, met by a 64 KiB step", 65536, 131072, 150000, 105, 0},
      {"unreadable from its first byte", 0xFFFFFFFFu, 0, 0, 602, ERROR_DIRECTORY},
      {"unreadable after two 64 KiB steps", 65536, 131072, 0, 602, ERROR_DIRECTORY},
  };
  // The do-while calls Proceed at least once and stops once the posted count reaches sentBefore.
  // The exact ASSERT_EQ then fails a row whose step overshoots, instead of letting it fault
  // elsewhere. For a 64 KiB row that is two steps, 131072 bytes, and a shrink to 150000 leaves
  // less than the next step needs.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    HttpTempDir dir;
    std::string path = dir / "photo.jpg";
    HttpTempDir::Write(path, std::string(1024 * 1024, 'a'));
    CHttpClientA client;
    client.AddParam("f", path.c_str(), CHttpClientA::ParamFile);
    client.BeginUpload(server_.url("/up").c_str());
    CHttpClientA::CHttpPostStat stat;
    do {
      ASSERT_EQ(client.Proceed(row.step), nullptr);
    } while (client.QueryPostStat(stat).PostedByte() < row.sentBefore);
    ASSERT_EQ(stat.PostedByte(), row.sentBefore);
    if (row.shrinkTo) {
      ASSERT_EQ(truncate(path.c_str(), row.shrinkTo), 0);
    } else {
      // A directory behind the file's descriptor: its next read fails as a failing disk's would.
      int fd = DescriptorOf(path);
      ASSERT_GE(fd, 0);
      int directory = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_GE(directory, 0);
      // The file's descriptor number now refers to the directory, so the next read fails with
      // EISDIR. The rows expect that as code 602 with ERROR_DIRECTORY.
      ASSERT_EQ(dup2(directory, fd), fd);
      close(directory);
    }
    CaughtHttpError caught;
    for (int guard = 0; guard < 100 && !caught.thrown; ++guard)
      caught = CatchHttpError([&] { delete client.Proceed(row.step); });
    EXPECT_EQ(caught.code, row.code);
    EXPECT_EQ(caught.lastError, row.lastError);
    EXPECT_FALSE(client.QueryPostStat(stat).IsActive());  // the context ended
  }
  // Every row aborts mid-body, so the server never logs a finished request.
  EXPECT_EQ(server_.Requests().size(), 0u);  // no request was ever complete
}

TEST_F(HttpClientUploadFaultTest, FileThatGrewAfterBeginSendsOnlyTheAnnouncedBytes) {
  HttpTempDir dir;
  std::string path = dir / "photo.jpg";
  HttpTempDir::Write(path, std::string(3000, 'a'));
  CHttpClientA client;
  client.AddParam("f", path.c_str(), CHttpClientA::ParamFile);
  client.BeginUpload(server_.url("/up").c_str());
  // The file now holds 5000 bytes, but the 3000 counted at BeginUpload are the ones sent. The
  // checks below want the 3000 'a' bytes right before the closing boundary, and a Content-Length
  // equal to the body received.
  HttpTempDir::Write(path, std::string(3000, 'a') + std::string(2000, 'b'));  // grew by 2000
  auto response = Finish(client, 512);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->GetStatus(), 200u);
  std::string body = BodyOf(0);
  EXPECT_NE(body.find("\r\n\r\n" + std::string(3000, 'a') + "\r\n--"), std::string::npos);
  EXPECT_NE(HeadOf(0).find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
}

TEST_F(HttpClientUploadFaultTest, QuotesAndLineBreaksInNamesCannotForgeParts) {
  HttpTempDir dir;
  std::string path = dir / "a\"b.jpg";
  HttpTempDir::Write(path, "data");
  CHttpClientA client;
  client.AddParam("x\"\r\nContent-Type: text/evil\r\n\r\nforged", "v");
  client.AddParam("file", path.c_str(), CHttpClientA::ParamFile);
  client.AddParam("plain", "value with \"quotes\"\r\n");
  auto response = std::unique_ptr<CHttpClientA::CHttpResponse>(client.RequestUpload(server_.url("/up").c_str()));
  std::string body = BodyOf(0);
  EXPECT_NE(body.find("name=\"plain\"\r\n\r\nvalue with \"quotes\"\r\n\r\n"), std::string::npos);  // values unchanged
  // Only the name is encoded: quote becomes %22, CR %0D and LF %0A. The injected header therefore
  // stays inside the quoted name, and the next check finds no real text/evil line.
  EXPECT_NE(body.find("name=\"x%22%0D%0AContent-Type: text/evil%0D%0A%0D%0Aforged\"\r\n\r\nv\r\n"), std::string::npos);
  // The filename carries the full path, with its quote encoded the same way.
  EXPECT_NE(body.find("filename=\"" + dir.path() + "/a%22b.jpg\"\r\n"), std::string::npos);
  EXPECT_EQ(body.find("text/evil\r\n"), std::string::npos);
  std::string head = HeadOf(0);
  EXPECT_NE(head.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
}

TEST_F(HttpClientUploadFaultTest, Utf8NamesAndValuesAreConvertedAndCounted) {
  CHttpClientA client;
  client.SetUseUtf8(TRUE);
  client.AddParam("n\xE9", "caf\xE9");
  auto response = std::unique_ptr<CHttpClientA::CHttpResponse>(client.RequestUpload(server_.url("/up").c_str()));
  std::string body = BodyOf(0);
  // With UTF-8 on, the single byte E9 becomes C3 A9, and Content-Length counts the converted
  // bytes.
  EXPECT_NE(body.find("name=\"n\xC3\xA9\"\r\n\r\ncaf\xC3\xA9\r\n"), std::string::npos);
  EXPECT_NE(HeadOf(0).find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);

  client.BeginPost(server_.url("/f").c_str());
  Finish(client);
  // Reusing the client for BeginPost sends the same pair as a form body, with the UTF-8 bytes
  // percent-encoded; it is the server's second request.
  EXPECT_EQ(BodyOf(1), "n%C3%A9=caf%C3%A9");
}
