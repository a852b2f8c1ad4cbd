/*
 * Checks the WinInet-style HTTP client against a loopback server that plays back scripted replies
 * and records each raw request. WinInetTest opens one session per test. Open connects and opens a
 * request, keeping both handles in members that TearDown closes. A test that opens a second
 * request must first close those members. Requests are compared byte for byte on the server side,
 * replies are read and queried through HttpQueryInfoA, and failures are checked by their
 * GetLastError codes. WinInetTlsTest runs GETs against a server with test certificates, and a last
 * test checks MIME detection from leading bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/win32/error.h"
#include "platform/wininet/urlmon.h"
#include "platform/wininet/wininet.h"
#include "platform/wininet/wininet_testing.h"
#include "tests/http/LoopbackHttpServer.h"

namespace {

class WinInetTest : public ::testing::Test {
 protected:
  // Proxy variables are cleared before the session asks for the preconfigured access type, so
  // requests go straight to the loopback server.
  void SetUp() override {
    ClearProxyEnvironment();
    ASSERT_TRUE(server_.ok());
    internet_ = InternetOpenA("Tester/1.0", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    ASSERT_NE(internet_, nullptr);
  }
  // Handles close child before parent: request, then connection, then session. Members a test has
  // already closed and set to null are skipped.
  void TearDown() override {
    if (request_) InternetCloseHandle(request_);
    if (connection_) InternetCloseHandle(connection_);
    InternetCloseHandle(internet_);
  }

  // A port of -1 means the fixture server's port. Both members are overwritten without closing the
  // old handles. EXPECT is used rather than ASSERT because a value must be returned, so a null
  // handle reaches the caller.
  HINTERNET Open(const char* verb, const char* object, DWORD flags = 0, const char* host = "127.0.0.1",
                 int port = -1) {
    connection_ = InternetConnectA(internet_, host, static_cast<INTERNET_PORT>(port < 0 ? server_.port() : port),
                                   nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    EXPECT_NE(connection_, nullptr);
    LPCSTR accept[] = {"*/*", nullptr};
    request_ = HttpOpenRequestA(connection_, verb, object, "HTTP/1.1", nullptr, accept, flags, 0);
    EXPECT_NE(request_, nullptr);
    return request_;
  }

  // Reads piece bytes at a time until a read returns 0 bytes. The guard caps the loop at 1,000,000
  // reads so a stream that never ends cannot hang the test. With piece 2 and "abcdefg", the reads
  // return ab, cd, ef, g, then 0 bytes.
  std::string ReadAll(HINTERNET request, DWORD piece = 4096) {
    std::string body(piece, '\0'), all;
    for (int guard = 0; guard < 1000000; ++guard) {
      DWORD read = 0;
      EXPECT_TRUE(InternetReadFile(request, body.data(), piece, &read)) << GetLastError();
      if (read == 0) break;
      all.append(body.data(), read);
    }
    return all;
  }

  // For HTTP_QUERY_CUSTOM the header name goes into the buffer, which the call overwrites with the
  // value. After a success, length is the value's length without the terminator. A failure returns
  // "<code>", so an expected string can hold an error code such as "<12150>".
  static std::string QueryText(HINTERNET request, DWORD level, const char* name = nullptr, DWORD* index = nullptr) {
    char buffer[256] = {};
    if (name) std::snprintf(buffer, sizeof buffer, "%s", name);
    DWORD length = sizeof buffer;
    if (!HttpQueryInfoA(request, level, buffer, &length, index)) return "<" + std::to_string(GetLastError()) + ">";
    return std::string(buffer, length);
  }

  // Returns everything after the first blank line, which is the body of a recorded request.
  static std::string BodyOf(const std::string& request) { return request.substr(request.find("\r\n\r\n") + 4); }

  LoopbackHttpServer server_;
  HINTERNET internet_ = nullptr;
  HINTERNET connection_ = nullptr;
  HINTERNET request_ = nullptr;
};

// The "#frag" fragment is dropped, but the query, including "%26", is sent as given. Headers go
// out in this order: Host with the port, User-Agent from InternetOpenA, Accept from the accept
// list, then the added headers in the order they were added. A length of (DWORD)-1 means the
// header text is NUL-terminated.
TEST_F(WinInetTest, GetSendsExactlyTheListedHeadersAndDropsTheFragment) {
  server_.Script({LoopbackHttpServer::Ok("hello"), 0, false});
  HINTERNET request = Open("GET", "/a/b?x=1&y=%26#frag");
  const char extra[] = "X-One: 1\r\n";
  ASSERT_TRUE(HttpAddRequestHeadersA(request, extra, sizeof extra - 1, HTTP_ADDREQ_FLAG_ADD));
  ASSERT_TRUE(HttpAddRequestHeadersA(request, "Cache-Control: no-cache\r\n", (DWORD)-1, HTTP_ADDREQ_FLAG_ADD));
  ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0)) << GetLastError();
  EXPECT_EQ(ReadAll(request), "hello");
  ASSERT_TRUE(server_.WaitForRequests(1));
  std::string host = "127.0.0.1:" + std::to_string(server_.port());
  EXPECT_EQ(server_.Requests()[0], "GET /a/b?x=1&y=%26 HTTP/1.1\r\nHost: " + host +
                                       "\r\nUser-Agent: Tester/1.0\r\nAccept: */*\r\nX-One: 1\r\n"
                                       "Cache-Control: no-cache\r\n\r\n");
}

// The 300000 bytes go out in 43 writes: 42 of 7000 bytes and a last one of 6000. Content-Length
// comes from dwBufferTotal and follows the added header.
TEST_F(WinInetTest, PushedBodyGoesOutWithItsLengthAndNothingElse) {
  HINTERNET request = Open("POST", "/upload");
  ASSERT_TRUE(HttpAddRequestHeadersA(request, "Content-Type: text/plain\r\n", (DWORD)-1, HTTP_ADDREQ_FLAG_ADD));
  INTERNET_BUFFERSA buffers{};
  buffers.dwStructSize = sizeof buffers;
  std::string body(300000, 'x');
  for (size_t i = 0; i < body.size(); ++i) body[i] = LoopbackHttpServer::PatternByte(i);
  buffers.dwBufferTotal = static_cast<DWORD>(body.size());
  ASSERT_TRUE(HttpSendRequestExA(request, &buffers, nullptr, 0, 0)) << GetLastError();
  for (size_t at = 0; at < body.size(); at += 7000) {
    DWORD written = 0;
    DWORD n = static_cast<DWORD>(std::min<size_t>(7000, body.size() - at));
    ASSERT_TRUE(InternetWriteFile(request, body.data() + at, n, &written)) << GetLastError();
    EXPECT_EQ(written, n);
  }
  ASSERT_TRUE(HttpEndRequestA(request, nullptr, 0, 0)) << GetLastError();
  EXPECT_EQ(QueryText(request, HTTP_QUERY_STATUS_CODE), "200");
  ASSERT_TRUE(server_.WaitForRequests(1));
  std::string host = "127.0.0.1:" + std::to_string(server_.port());
  EXPECT_EQ(server_.Requests()[0], "POST /upload HTTP/1.1\r\nHost: " + host +
                                       "\r\nUser-Agent: Tester/1.0\r\nAccept: */*\r\nContent-Type: text/plain\r\n"
                                       "Content-Length: 300000\r\n\r\n" + body);
}

// The total is 10 and 8 bytes are written. In the first case, 3 more bytes would make 11 and the
// write fails; in the second, ending at 8 fails. Both cases leave every later call failing, and
// the server never records a request. The handles are set to null after closing so the next Open
// and TearDown do not close them again.
TEST_F(WinInetTest, WritingPastTheTotalOrEndingShortFailsAndDropsTheConnection) {
  for (bool past : {true, false}) {
    SCOPED_TRACE(past ? "past the total" : "ended short");
    HINTERNET request = Open("POST", "/upload");
    INTERNET_BUFFERSA buffers{};
    buffers.dwStructSize = sizeof buffers;
    buffers.dwBufferTotal = 10;
    ASSERT_TRUE(HttpSendRequestExA(request, &buffers, nullptr, 0, 0)) << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(InternetWriteFile(request, "12345678", 8, &written));
    if (past) {
      EXPECT_FALSE(InternetWriteFile(request, "abc", 3, &written));
    } else {
      EXPECT_FALSE(HttpEndRequestA(request, nullptr, 0, 0));
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
    EXPECT_FALSE(HttpEndRequestA(request, nullptr, 0, 0));
    InternetCloseHandle(request_);
    InternetCloseHandle(connection_);
    request_ = connection_ = nullptr;
  }
  EXPECT_EQ(server_.Requests().size(), 0u);  // no request was ever complete
}

// A reader of the server's pattern bytes from a given offset on, failing as a disk would from
// failFrom on; it notes the largest fill it was asked for.
struct PatternReader {
  // at is the offset of the next pattern byte to hand out, failFrom is the first offset the reader
  // refuses to reach, and largestFill is the largest size it was asked for.
  size_t at = 0;
  size_t failFrom = SIZE_MAX;
  size_t largestFill = 0;
  static BOOL Fill(void* context, LPVOID buffer, DWORD size) {
    auto* reader = static_cast<PatternReader*>(context);
    reader->largestFill = std::max<size_t>(reader->largestFill, size);
    // A fill fails whenever it would go past failFrom. With failFrom 0, any non-empty first fill
    // fails. With failFrom 200000, fills succeed while at + size stays at most 200000.
    if (reader->at + size > reader->failFrom) {
      SetLastError(ERROR_READ_FAULT);
      return FALSE;
    }
    for (DWORD i = 0; i < size; ++i) static_cast<char*>(buffer)[i] = LoopbackHttpServer::PatternByte(reader->at + i);
    reader->at += size;
    return TRUE;
  }
};

// The 402000-byte body is sent as 1000 bytes written directly, 400000 from the reader, and 1000
// more written directly. The reader starts at offset 1000 so its pattern bytes line up with the
// body's.
TEST_F(WinInetTest, BodyFromAReaderIsFilledAPieceAtATimeAndNeverPastTheTotal) {
  HINTERNET request = Open("POST", "/upload");
  std::string body(402000, 'x');
  for (size_t i = 0; i < body.size(); ++i) body[i] = LoopbackHttpServer::PatternByte(i);
  INTERNET_BUFFERSA buffers{};
  buffers.dwStructSize = sizeof buffers;
  buffers.dwBufferTotal = static_cast<DWORD>(body.size());
  ASSERT_TRUE(HttpSendRequestExA(request, &buffers, nullptr, 0, 0)) << GetLastError();
  DWORD written = 0;
  ASSERT_TRUE(InternetWriteFile(request, body.data(), 1000, &written));
  PatternReader pattern;
  pattern.at = 1000;
  const INTERNET_BODY_READER reader{&PatternReader::Fill, &pattern};
  ASSERT_TRUE(InternetWriteFileFrom(request, 400000, &reader, &written)) << GetLastError();
  EXPECT_EQ(written, 400000u);
  EXPECT_EQ(pattern.at, 401000u);  // asked for exactly what was written
  EXPECT_LE(pattern.largestFill, 256u * 1024);  // a bounded buffer's worth at a time, never the whole
  ASSERT_TRUE(InternetWriteFile(request, body.data() + 401000, 1000, &written));
  ASSERT_TRUE(HttpEndRequestA(request, nullptr, 0, 0)) << GetLastError();
  EXPECT_EQ(QueryText(request, HTTP_QUERY_STATUS_CODE), "200");
  ASSERT_TRUE(server_.WaitForRequests(1));
  EXPECT_EQ(BodyOf(server_.Requests()[0]), body);
  InternetCloseHandle(request_);
  InternetCloseHandle(connection_);

  // The second request reuses buffers with a total of 10. Asking the reader for 11 bytes is
  // refused before any fill. The request can then no longer end, and the server still has only the
  // first request.
  request = Open("POST", "/upload");
  buffers.dwBufferTotal = 10;
  ASSERT_TRUE(HttpSendRequestExA(request, &buffers, nullptr, 0, 0)) << GetLastError();
  PatternReader untouched;
  const INTERNET_BODY_READER past{&PatternReader::Fill, &untouched};
  EXPECT_FALSE(InternetWriteFileFrom(request, 11, &past, &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
  EXPECT_EQ(untouched.largestFill, 0u);  // refused before a byte was read
  EXPECT_FALSE(HttpEndRequestA(request, nullptr, 0, 0));
  EXPECT_EQ(server_.Requests().size(), 1u);
}

// The total is 300002, two bytes more than the reader is asked for. The reader's own error,
// ERROR_READ_FAULT, is passed through, and written is reset to 0 from its starting value of 1. The
// reader stops less than 64 KiB short of its failure point: for failFrom 200000, at lies in
// (134464, 200000].
TEST_F(WinInetTest, AReaderThatFailsEndsTheRequestWithItsOwnError) {
  const struct {
    const char* name;
    size_t failFrom;
  } rows[] = {{"at its first fill", 0}, {"after 200 KB went out", 200000}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    HINTERNET request = Open("POST", "/upload");
    INTERNET_BUFFERSA buffers{};
    buffers.dwStructSize = sizeof buffers;
    buffers.dwBufferTotal = 300002;
    ASSERT_TRUE(HttpSendRequestExA(request, &buffers, nullptr, 0, 0)) << GetLastError();
    PatternReader pattern;
    pattern.failFrom = row.failFrom;
    const INTERNET_BODY_READER reader{&PatternReader::Fill, &pattern};
    DWORD written = 1;
    EXPECT_FALSE(InternetWriteFileFrom(request, 300000, &reader, &written));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_READ_FAULT));
    EXPECT_EQ(written, 0u);
    EXPECT_LE(pattern.at, row.failFrom);  // it was filled up to its failure
    EXPECT_GT(pattern.at + 64 * 1024, row.failFrom);
    EXPECT_FALSE(InternetWriteFile(request, "ab", 2, &written));  // the request is over
    EXPECT_FALSE(HttpEndRequestA(request, nullptr, 0, 0));
    InternetCloseHandle(request_);
    InternetCloseHandle(connection_);
    request_ = connection_ = nullptr;
  }
  EXPECT_EQ(server_.Requests().size(), 0u);  // no request was ever complete
}

// The three rows end a body in three ways: by Content-Length, by chunks (the ";x=y" chunk
// extension is skipped), and by the connection closing. The last two have no Content-Length, so
// the query gives its error code. Reading 2 bytes at a time crosses chunk borders. A read after
// the end still succeeds, with 0 bytes.
TEST_F(WinInetTest, RepliesAreReadAsTheServerMeantThem) {
  struct Row {
    const char* name;
    std::string reply;
    std::string body;
    std::string contentLength;  // "<12150>" when there is none
  } rows[] = {
      {"fixed length", LoopbackHttpServer::Ok("abcdef"), "abcdef", "6"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4;x=y\r\ndefg\r\n0\r\n\r\n",
       "abcdefg", "<12150>"},
      {"until close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nto the end", "to the end", "<12150>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server_.Script({row.reply, 0, false});
    HINTERNET request = Open("GET", "/");
    ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0)) << GetLastError();
    EXPECT_EQ(QueryText(request, HTTP_QUERY_CONTENT_LENGTH), row.contentLength);
    EXPECT_EQ(ReadAll(request, 2), row.body);
    DWORD read = 1;
    char byte;
    EXPECT_TRUE(InternetReadFile(request, &byte, 1, &read));
    EXPECT_EQ(read, 0u);
    InternetCloseHandle(request_);
    InternetCloseHandle(connection_);
    request_ = connection_ = nullptr;
  }
}

// HTTP_QUERY_FLAG_NUMBER returns the status as a DWORD. The status text keeps everything after the
// code. Custom lookups ignore case, and each success moves the index on by one. The failure after
// the last match leaves the index at 2.
TEST_F(WinInetTest, QueryInfoGivesStatusRepeatedHeadersNumbersAndBufferSizes) {
  server_.Script({"HTTP/1.1 201 Created Here\r\nX-Twice: first\r\nx-twice: second\r\nContent-Length: 0\r\n\r\n", 0,
                  false});
  HINTERNET request = Open("GET", "/");
  ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
  DWORD status = 0, length = sizeof status;
  ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr));
  EXPECT_EQ(status, 201u);
  EXPECT_EQ(QueryText(request, HTTP_QUERY_STATUS_TEXT), "Created Here");
  DWORD index = 0;
  EXPECT_EQ(QueryText(request, HTTP_QUERY_CUSTOM, "X-TWICE", &index), "first");
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(QueryText(request, HTTP_QUERY_CUSTOM, "X-TWICE", &index), "second");
  EXPECT_EQ(QueryText(request, HTTP_QUERY_CUSTOM, "X-TWICE", &index), "<12150>");
  EXPECT_EQ(index, 2u);

  // The buffer is too short, so length is set to the size needed: 6, five characters plus the
  // zero. The index is left at 0.
  index = 0;
  char header[8] = "X-Twice";
  length = 3;  // too short for "first" and its zero
  EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_CUSTOM, header, &length, &index));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(index, 0u);
}

// A GET answered with 302 is followed to /there, which is the second recorded request. A POST gets
// the 302 and its body "old" as they are, with no extra request, so there are 3 requests in all.
TEST_F(WinInetTest, GetFollowsRedirectsButPostDoesNot) {
  std::string redirect = "HTTP/1.1 302 Found\r\nLocation: /there\r\nContent-Length: 3\r\n\r\nold";
  server_.Script({redirect, 0, false});
  server_.Script({LoopbackHttpServer::Ok("arrived"), 0, false});
  HINTERNET request = Open("GET", "/here");
  ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(QueryText(request, HTTP_QUERY_STATUS_CODE), "200");
  EXPECT_EQ(ReadAll(request), "arrived");
  ASSERT_EQ(server_.Requests().size(), 2u);
  EXPECT_EQ(server_.Requests()[1].rfind("GET /there HTTP/1.1\r\n", 0), 0u);
  InternetCloseHandle(request_);
  InternetCloseHandle(connection_);

  server_.Script({redirect, 0, false});
  request = Open("POST", "/here");
  INTERNET_BUFFERSA buffers{};
  buffers.dwStructSize = sizeof buffers;
  buffers.dwBufferTotal = 2;
  ASSERT_TRUE(HttpSendRequestExA(request, &buffers, nullptr, 0, 0));
  DWORD written;
  ASSERT_TRUE(InternetWriteFile(request, "ab", 2, &written));
  ASSERT_TRUE(HttpEndRequestA(request, nullptr, 0, 0));
  EXPECT_EQ(QueryText(request, HTTP_QUERY_STATUS_CODE), "302");
  EXPECT_EQ(ReadAll(request), "old");
  EXPECT_EQ(server_.Requests().size(), 3u);
}

// Both timeouts are 2000 ms, well above the 100 ms gap between bytes, while the deadline is 1000
// ms. The 39-byte head alone takes about 3.9 s, so the headers case fails in HttpSendRequestA. In
// the body case the head arrives at once, and the reads end short of 40 bytes with
// ERROR_INTERNET_TIMEOUT. The test hooks are reset to 0 at the end.
TEST_F(WinInetTest, APeerThatTricklesCannotHoldARequestPastItsDeadline) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n";
  const std::string text = head + std::string(40, 'b');
  WinInetSetTimeoutsForTesting(2000, 2000);
  WinInetSetDeadlineForTesting(1000);
  for (bool inBody : {false, true}) {
    SCOPED_TRACE(inBody ? "body" : "headers");
    LoopbackHttpServer::Reply reply{text, 0, false};
    reply.trickleMs = 100;  // each byte well inside the idle limit
    reply.trickleFrom = inBody ? head.size() : 0;
    server_.Script(reply);
    if (request_) InternetCloseHandle(request_);
    if (connection_) InternetCloseHandle(connection_);
    HINTERNET request = Open("GET", "/trickle");
    const BOOL sent = HttpSendRequestA(request, nullptr, 0, nullptr, 0);
    EXPECT_EQ(sent != FALSE, inBody);
    DWORD error = GetLastError();
    if (sent) {
      char buffer[64];
      DWORD read = 0, total = 0;
      BOOL ok;
      while ((ok = InternetReadFile(request, buffer, sizeof buffer, &read)) && read) total += read;
      EXPECT_FALSE(ok);
      EXPECT_LT(total, 40u);
      error = GetLastError();
    }
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
  }
  WinInetSetTimeoutsForTesting(0, 0);
  WinInetSetDeadlineForTesting(0);
}

// Each row must fail the send with ERROR_HTTP_INVALID_SERVER_RESPONSE. The raw-bytes row is built
// with an explicit length of 18 so its embedded zero byte is kept.
TEST_F(WinInetTest, GarbageInsteadOfAReplyIsAnInvalidServerResponse) {
  const std::string longLine = "X-Long: " + std::string(200 * 1024, 'a');
  const struct {
    const char* name;
    std::string text;
  } rows[] = {
      {"status not a number", "HTTP/1.1 abc OK\r\nContent-Length: 0\r\n\r\n"},
      {"another protocol", "FOO 200 OK\r\nContent-Length: 0\r\n\r\n"},
      {"raw bytes", std::string("\x01\x02\xfe\xff\x00\x7f garbage\r\n\r\n", 18)},
      {"words", "hello world\r\n\r\n"},
      {"a 200 KB header line", "HTTP/1.1 200 OK\r\n" + longLine + "\r\nContent-Length: 0\r\n\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    server_.Script({row.text, 0, false});
    if (request_) InternetCloseHandle(request_);
    if (connection_) InternetCloseHandle(connection_);
    HINTERNET request = Open("GET", "/garbage");
    EXPECT_FALSE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_INVALID_SERVER_RESPONSE));
  }
}

// The connection is made here rather than through Open because Open passes no referrer. A referrer
// containing CR LF makes HttpOpenRequestA return null, so it never becomes an extra header. A
// plain referrer goes out as a Referer header.
TEST_F(WinInetTest, TheReferrerReachesTheWire) {
  server_.Script({LoopbackHttpServer::Ok("x"), 0, false});
  connection_ = InternetConnectA(internet_, "127.0.0.1", static_cast<INTERNET_PORT>(server_.port()), nullptr, nullptr,
                                 INTERNET_SERVICE_HTTP, 0, 0);
  ASSERT_NE(connection_, nullptr);
  EXPECT_EQ(HttpOpenRequestA(connection_, "GET", "/", "HTTP/1.1", "http://evil/\r\nX-Smuggled: 1", nullptr, 0, 0),
            nullptr);
  request_ = HttpOpenRequestA(connection_, "GET", "/page", "HTTP/1.1", "http://booth.example/start", nullptr, 0, 0);
  ASSERT_NE(request_, nullptr);
  ASSERT_TRUE(HttpSendRequestA(request_, nullptr, 0, nullptr, 0));
  ASSERT_TRUE(server_.WaitForRequests(1));
  EXPECT_NE(server_.Requests()[0].find("\r\nReferer: http://booth.example/start\r\n"), std::string::npos)
      << server_.Requests()[0];
}

// With the second timeout set to 300 ms, the scripted empty reply makes the send fail with
// ERROR_INTERNET_TIMEOUT.
TEST_F(WinInetTest, FailuresCarryWinInetCodes) {
  WinInetSetTimeoutsForTesting(2000, 300);
  server_.Script({"", 0, true});
  HINTERNET request = Open("GET", "/silent");
  EXPECT_FALSE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
  WinInetSetTimeoutsForTesting(0, 0);  // the rest must not hang on a busy machine's pauses
  InternetCloseHandle(request_);
  InternetCloseHandle(connection_);

  LoopbackHttpServer closed;  // a port that was free a moment ago
  int port = closed.port();
  closed.Stop();
  // The port of a server that has been stopped gives ERROR_INTERNET_CANNOT_CONNECT, both for a
  // request and for InternetCheckConnectionA. A live server's URL with a path and query passes the
  // check.
  request = Open("GET", "/", 0, "127.0.0.1", port);
  EXPECT_FALSE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
  EXPECT_FALSE(InternetCheckConnectionA(("http://127.0.0.1:" + std::to_string(port) + "/").c_str(),
                                        FLAG_ICC_FORCE_CONNECTION, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
  EXPECT_TRUE(InternetCheckConnectionA(server_.url("/x?y").c_str(), FLAG_ICC_FORCE_CONNECTION, 0));

  // The reply promises 100 bytes but closes after 5. The reads return those 5 bytes, and then a
  // read fails with ERROR_INTERNET_CONNECTION_RESET.
  server_.Script({"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nshort", 0, false});
  InternetCloseHandle(request_);
  InternetCloseHandle(connection_);
  request = Open("GET", "/");
  ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
  char buffer[200];
  DWORD read = 0, total = 0;
  BOOL ok;
  while ((ok = InternetReadFile(request, buffer, sizeof buffer, &read)) && read) total += read;
  EXPECT_FALSE(ok);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_CONNECTION_RESET));
  EXPECT_EQ(total, 5u);
}

// A fixture whose server uses the test certificate and key. Each Get opens and closes its own
// session, so environment changes made between calls take effect.
class WinInetTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearProxyEnvironment();
    ASSERT_TRUE(certificates_.ok());
    server_ = std::make_unique<LoopbackHttpServer>(certificates_.certFile(), certificates_.keyFile());
    ASSERT_TRUE(server_->ok());
  }
  // Returns 0 after appending the whole body to *body, which is never cleared. On failure it
  // returns the error and appends nothing.
  DWORD Get(const char* host, std::string* body) {
    HINTERNET internet = InternetOpenA("Tester", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET connection = InternetConnectA(internet, host, static_cast<INTERNET_PORT>(server_->port()), nullptr,
                                            nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequestA(connection, "GET", "/", "HTTP/1.1", nullptr, nullptr,
                                         INTERNET_FLAG_SECURE, 0);
    DWORD error = 0;
    if (HttpSendRequestA(request, nullptr, 0, nullptr, 0)) {
      char buffer[64];
      DWORD read = 0;
      while (InternetReadFile(request, buffer, sizeof buffer, &read) && read) body->append(buffer, read);
    } else {
      error = GetLastError();
    }
    InternetCloseHandle(request);
    InternetCloseHandle(connection);
    InternetCloseHandle(internet);
    return error;
  }
  TestCertificates certificates_;
  std::unique_ptr<LoopbackHttpServer> server_;
};

TEST_F(WinInetTlsTest, PeerAndHostAreCheckedAgainstTheSystemStoreAndTheTestCa) {
  std::string body;
  ::unsetenv("TAVORIN_HTTP_EXTRA_CA");
  EXPECT_EQ(Get("localhost", &body), static_cast<DWORD>(ERROR_INTERNET_INVALID_CA));
  ::setenv("TAVORIN_HTTP_EXTRA_CA", certificates_.caFile().c_str(), 1);
  EXPECT_EQ(Get("localhost", &body), 0u);
  EXPECT_EQ(body, "OK");
  EXPECT_EQ(Get("127.0.0.1", &body), static_cast<DWORD>(ERROR_INTERNET_SEC_CERT_CN_INVALID));
}

}  // namespace

// Data with a known leading signature gives S_OK and a wide MIME string that is freed with
// CoTaskMemFree. Data it does not know gives a failing HRESULT and a null string. The two-byte row
// is only the start of the first row's bytes, so a prefix is not enough.
TEST(UrlmonTest, KnownSignaturesOnly) {
  struct Row {
    std::string bytes;
    const char* mime;  // null: none
  } rows[] = {
      {"\xFF\xD8\xFF\xE1rest", "image/jpeg"},
      {std::string("\x89PNG\r\n\x1A\n", 8), "image/png"},
      {"GIF89a..", "image/gif"},
      {"BM....", "image/bmp"},
      {std::string("II*\0", 4), "image/tiff"},
      {std::string("MM\0*", 4), "image/tiff"},
      {"plain text", nullptr},
      {"\xFF\xD8", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    LPWSTR mime = nullptr;
    HRESULT hr = FindMimeFromData(nullptr, nullptr, const_cast<char*>(row.bytes.data()),
                                  static_cast<DWORD>(row.bytes.size()), nullptr, 0, &mime, 0);
    if (!row.mime) {
      EXPECT_TRUE(FAILED(hr));
      EXPECT_EQ(mime, nullptr);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    std::string text;
    // The MIME types are ASCII, so each wide character is narrowed directly for the comparison.
    for (LPWSTR c = mime; *c; ++c) text += static_cast<char>(*c);
    EXPECT_EQ(text, row.mime);
    CoTaskMemFree(mime);
  }
}
