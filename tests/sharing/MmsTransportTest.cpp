/*
 * Drives the MMS sharing transport end to end against a loopback HTTP server that replays scripted
 * replies and records each request, so the tests can check the exact bytes of the upload-page
 * query, the multipart upload, the messaging call and the shortener call. A fixture writes a
 * 3006-byte photo into a temporary directory and points every service address at the server. It
 * also swaps out sleeping, and in some tests the tick count, so waits cost no real time.
 * Table-driven tests cover SMS bodies, failures, timeouts and the checks made before any request,
 * and the free functions for number normalising, Base64 and shortening are tested on their own.
 */
#include "sharing/MmsTransport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "support/PasswordScrambler.h"
#include "support/TextUtilities.h"
#include "tests/http/LoopbackHttpServer.h"
#include "tests/platform/csmail/SmtpTestServer.h"

namespace {

// The head ends at the first blank line; if there is none, npos makes substr return the whole
// text.
std::string HeadOf(const std::string& request) { return request.substr(0, request.find("\r\n\r\n")); }
std::string BodyOf(const std::string& request) {
  size_t end = request.find("\r\n\r\n");
  // A request without a blank line has no body and yields an empty string.
  return end == std::string::npos ? std::string() : request.substr(end + 4);
}
std::string BaseOf(const LoopbackHttpServer& server) {
  std::string base = server.url("");
  // When the root address ends in '/', that slash is dropped so paths such as "/Twilio" can be
  // appended without doubling it.
  if (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}
std::string FirstLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

// Builds a complete HTTP/1.1 reply whose Content-Length counts the body bytes, with Connection:
// close so each exchange ends after one reply.
LoopbackHttpServer::Reply Answer(const std::string& status, const std::string& body) {
  return {"HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\nConnection: close\r\n\r\n" + body};
}

class MmsTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearProxyEnvironment();
    ASSERT_TRUE(server_.ok());
    char pattern[] = "/tmp/tavorin-mms-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    photo_ = dir_ + "/photo.jpg";
    // The photo is 4 + 3000 + 2 = 3006 bytes, the size the query body must carry and that goes
    // into the upload's auth hash.
    std::ofstream(photo_, std::ios::binary) << "\xff\xd8\xff\xe0" << std::string(3000, 'p') << "\xff\xd9";
    base_ = BaseOf(server_);
    settings_.accountSid = "ACsid";
    // The token is stored scrambled, as settings keep it; the Basic authorization header later
    // carries it plainly as "ACsid:secret".
    settings_.authToken = ScramblePassword("secret");
    settings_.from = "+15550001";
    settings_.countryPrefix = "+44";
    settings_.message = "Hi {url}";
    // Each service gets its own path on the one server, so a request's first line shows which
    // service it reached.
    settings_.uploadBaseUrl = (base_ + "/Twilio").c_str();
    settings_.twilioBaseUrl = (base_ + "/2010-04-01/Accounts").c_str();
    settings_.shortenerBaseUrl = (base_ + "/s").c_str();
    settings_.logEnabled = true;
    // The log goes into the temporary directory, which TearDown removes with everything else.
    settings_.logPath = (dir_ + "/mms.csv").c_str();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  MmsTransport Transport() {
    // Status pictures are collected for the tests and sleep does nothing; the lambda captures the
    // fixture, not the transport, so returning the transport by value leaves it valid.
    MmsTransport transport(settings_, photo_.c_str(), image_);
    transport.onStatus = [this](const char* picture) { statuses_.push_back(picture); };
    transport.sleep = [](DWORD) {};
    return transport;
  }
  std::string Log() const { return ReadWholeFile(dir_ + "/mms.csv"); }
  // Sends through services on a server of their own that answers with the replies in turn (then
  // with errors); `requests` gets how many requests it had.
  MmsResult SendWithReplies(const std::vector<LoopbackHttpServer::Reply>& replies, size_t& requests,
                            DWORD requestTimeoutMs = kMmsRequestTimeoutMs) {
    // A fresh server per call keeps one row's replies and request count from leaking into the
    // next; the shortener address stays on the fixture's server.
    LoopbackHttpServer server;
    base_ = BaseOf(server);
    settings_.uploadBaseUrl = (base_ + "/Twilio").c_str();
    settings_.twilioBaseUrl = (base_ + "/2010-04-01/Accounts").c_str();
    for (const auto& reply : replies) server.Script(reply);
    // Any request beyond the scripted replies gets a 500, so an unexpected extra step both fails
    // and shows up in the count.
    server.SetDefaultReply(Answer("500 Internal Server Error", "unexpected"));
    MmsTransport transport = Transport();
    transport.requestTimeoutMs = requestTimeoutMs;
    MmsResult result = transport.Send("+4411", photo_.c_str());
    requests = server.Requests().size();
    return result;
  }
  // The upload page's name of the photo, worked out as that page does.
  std::string ExpectedName() const {
    struct statx info {};
    statx(AT_FDCWD, photo_.c_str(), 0, STATX_BTIME | STATX_MTIME, &info);
    // Uses the file's birth time when the file system reports one, else its modification time, and
    // formats it in UTC as yymmddHHMMSS.
    std::time_t created = (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec;
    char stamp[32];
    std::tm utc{};
    gmtime_r(&created, &utc);
    std::strftime(stamp, sizeof stamp, "%y%m%d%H%M%S", &utc);
    // The hashed text hard-codes the w, h, angle and crop values written here, so this name
    // matches only the image settings of the first test.
    std::string digest = std::string(stamp) + " w=0, h=0, angle=90, m_cropX=1, m_cropY=2, m_cropW=3, m_cropX=4, " + photo_;
    return std::string(stamp) + "_TVN" + MD5HexString(digest.c_str()).GetString() + "_photo.jpg";
  }
  // Form-encodes as the client must: letters and digits pass, a space becomes '+', and every other
  // byte, '.', '-' and '/' included, becomes an upper-case %XX escape, so "+1" becomes "%2B1".
  static std::string Encoded(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
      if (std::isalnum(c)) {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
      }
    }
    return out;
  }

  LoopbackHttpServer server_;
  std::string dir_, photo_, base_;
  MmsShareSettings settings_;
  SharedPhotoSettings image_;
  std::vector<std::string> statuses_;
};

}  // namespace

TEST_F(MmsTransportTest, MmsUploadsWithAuthThenSendsExactMessage) {
  image_.rotation = 90;
  image_.cropEnable = true;
  image_.cropX = 1, image_.cropY = 2, image_.cropWidth = 3, image_.cropHeight = 4;
  // An "AUTH:" reply to the query means the photo must be uploaded; the token is read without the
  // blanks and line end around it.
  server_.Script(Answer("200 OK", "AUTH: tok123 \r\n"));
  // The leading "./" of the returned path is dropped when the media address is built, as the
  // messaging body below shows.
  server_.Script(Answer("200 OK", "FILE: ./p/1.jpg\n"));
  server_.Script(Answer("201 Created", "<TwilioResponse><Message/></TwilioResponse>"));
  MmsTransport transport = Transport();
  // The number keeps its blanks in the log but is sent as +447700900123: the blanks go and the
  // leading zero gives way to the +44 prefix.
  MmsResult result = transport.Send(" 07700 900123", photo_.c_str());
  EXPECT_STREQ(result.message, "");
  EXPECT_STREQ(result.picture, "mms_success.jpg");
  EXPECT_EQ(result.displayMs, 3000);
  std::vector<std::string> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 3u);

  EXPECT_EQ(FirstLine(requests[0]), "POST /Twilio/image_upload.php HTTP/1.1");
  EXPECT_NE(HeadOf(requests[0]).find("User-Agent: Morvane Systems User Agent v1.0"), std::string::npos);
  // 3006 is the photo's byte count, sent ahead of the upload.
  EXPECT_EQ(BodyOf(requests[0]), "name=" + Encoded(ExpectedName()) + "&size=3006");

  std::string head = HeadOf(requests[1]);
  size_t at = head.find("boundary=");
  ASSERT_NE(at, std::string::npos);
  // The boundary runs from after "boundary=" (9 characters) to the end of that header line.
  std::string boundary = head.substr(at + 9, head.find("\r\n", at) - at - 9);
  std::string file = ReadWholeFile(photo_);
  // The auth field is the MD5 of the token followed by the size, "tok123" + "3006"; the file goes
  // byte for byte between the auth and submit fields.
  EXPECT_EQ(BodyOf(requests[1]),
            "--" + boundary + "\r\nContent-Disposition: form-data; name=\"auth\"\r\n\r\n" +
                MD5HexString("tok1233006").GetString() + "\r\n--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"fileToUpload\"; filename=\"" + photo_ +
                "\"\r\nContent-Type: image/jpeg\r\n\r\n" + file + "\r\n--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"submit\"\r\n\r\nsubmit\r\n--" + boundary + "--\r\n");

  EXPECT_EQ(FirstLine(requests[2]), "POST /2010-04-01/Accounts/ACsid/Messages HTTP/1.1");
  EXPECT_NE(HeadOf(requests[2]).find("Authorization: Basic " + std::string(Base64Encode("ACsid:secret").GetString())),
            std::string::npos);
  // The client sends its parameters sorted by name.
  EXPECT_EQ(BodyOf(requests[2]), "Body=Hi&From=%2B15550001&MediaUrl=" + Encoded(base_ + "/Twilio/p/1.jpg") +
                                     "&To=%2B447700900123");
  // The log line holds the number as typed, 1 for success and the photo path.
  EXPECT_NE(Log().find(",MMS: 07700 900123,1," + photo_ + "\n"), std::string::npos) << Log();
  // A successful MMS reports no interim status picture.
  EXPECT_TRUE(statuses_.empty());
}

TEST_F(MmsTransportTest, RefusedMmsFallsBackOnceToAnSmsWithTheShortLink) {
  // A "FILE:" reply to the query means the photo is already on the server, so no upload is made
  // and the second request is the MMS.
  server_.Script(Answer("200 OK", "FILE:p/2.jpg"));
  server_.Script(Answer("400 Bad Request",
                        "<TwilioResponse><RestException><Code>21621</Code><Message>no</Message></RestException>"
                        "</TwilioResponse>"));
  // The trailing newline of the shortener's answer does not reach the SMS body.
  server_.Script(Answer("200 OK", base_ + "/s/abc\n"));
  server_.Script(Answer("400 Bad Request",
                        "<TwilioResponse><RestException><Code>21621</Code></RestException></TwilioResponse>"));
  // With no {url} in the template, the short link goes in front of the text, separated by a blank.
  settings_.message = "Your photo";
  MmsTransport transport = Transport();
  MmsResult result = transport.Send("+4477", photo_.c_str());
  std::vector<std::string> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(FirstLine(requests[2]), "GET /s/api-create.php?url=" + Encoded(base_ + "/Twilio/p/2.jpg") + " HTTP/1.1");
  EXPECT_EQ(BodyOf(requests[3]), "Body=" + Encoded(base_ + "/s/abc Your photo") + "&From=%2B15550001&To=%2B4477");
  // mms_as_sms.jpg is shown once when the fallback starts; the refused SMS gives the full status
  // line and no further attempt follows.
  EXPECT_EQ(statuses_, std::vector<std::string>{"mms_as_sms.jpg"});
  EXPECT_STREQ(result.message, "Error, server returned 400 Bad Request") << "the SMS refused too: no third try";
  EXPECT_STREQ(result.picture, "mms_error.jpg");
  EXPECT_EQ(result.displayMs, 5000);
  EXPECT_NE(Log().find(",MMS:+4477,0,"), std::string::npos);
}

TEST_F(MmsTransportTest, SmsBodyFromTheTemplate) {
  struct Row {
    const char* name;
    int type;
    const char* message;
    int maxLength;
    std::string body;
  };
  // Type 1 drops {url}, collapses runs of blanks into one and trims the ends.
  const Row rows[] = {
      {"text only", 1, "Thanks  {url}  for   coming ", 0, "Thanks for coming"},
      {"link at the end", 2, "See {url}", 0, "See @/s/x"},
      {"no place for the link", 7, "See you", 0, "@/s/x See you"},
      {"cut after collapsing", 1, "Hello   there  world", 10, "Hello ther"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets its own server so the scripted replies and the last request belong to that row
    // only.
    LoopbackHttpServer server;
    base_ = BaseOf(server);
    settings_.uploadBaseUrl = (base_ + "/Twilio").c_str();
    settings_.twilioBaseUrl = (base_ + "/2010-04-01/Accounts").c_str();
    settings_.shortenerBaseUrl = (base_ + "/s").c_str();
    settings_.messageType = row.type;
    settings_.message = row.message;
    settings_.maxLength = row.maxLength;
    // Only rows that carry a link need the upload query and the shortener; a text-only row makes a
    // single messaging request.
    if (row.type != 1) {
      server.Script(Answer("200 OK", "FILE: q.jpg"));
      server.Script(Answer("200 OK", base_ + "/s/x"));
    }
    server.Script(Answer("201 Created", ""));
    MmsTransport transport = Transport();
    // The fake clock moves only when the transport sleeps, so each wait is recorded exactly.
    ULONGLONG clock = 0;
    transport.tickCount = [&clock] { return clock; };
    std::vector<DWORD> waits;
    transport.sleep = [&](DWORD ms) {
      waits.push_back(ms);
      clock += ms;
    };
    MmsResult result = transport.Send("+4411", photo_.c_str());
    EXPECT_STREQ(result.message, "");
    std::vector<std::string> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    std::string body = row.body;
    // The first '@' of the expected body is swapped for this row's server address, which differs
    // from row to row.
    if (body.find('@') != std::string::npos) body.replace(body.find('@'), 1, base_);
    EXPECT_EQ(BodyOf(requests.back()), "Body=" + Encoded(body) + "&From=%2B15550001&To=%2B4411");
    if (row.type == 1) {
      EXPECT_EQ(waits, std::vector<DWORD>{1500}) << "a text-only SMS shows for 1.5 s at least";
    }
  }
}

TEST_F(MmsTransportTest, FailuresEndInTheErrorText) {
  struct Row {
    const char* name;
    std::vector<LoopbackHttpServer::Reply> replies;
    std::string message;
  };
  const Row rows[] = {
      {"query refused", {Answer("500 Internal Server Error", "FILE: no.jpg")}, "Error, server returned 500"},
      // What a server says otherwise is its own text: it is never shown as the program's.
      {"query answered otherwise", {Answer("200 OK", std::string(300, 'A'))}, "Error, server returned no image address"},
      {"upload refused", {Answer("200 OK", "AUTH:t"), Answer("403 Forbidden", "")}, "Error, server returned 403"},
      {"upload answered otherwise",
       {Answer("200 OK", "AUTH:t"), Answer("200 OK", "bad auth")},
       "Error, server returned no image address"},
      {"messaging refused",
       {Answer("200 OK", "FILE:a.jpg"), Answer("401 Unauthorized", "<TwilioResponse><RestException><Code>20003</Code>"
                                                                  "</RestException></TwilioResponse>")},
       "Error, server returned 401 Unauthorized"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    size_t requests = 0;
    MmsResult result = SendWithReplies(row.replies, requests);
    EXPECT_STREQ(result.message, row.message.c_str());
    EXPECT_STREQ(result.picture, "mms_error.jpg");
    EXPECT_EQ(requests, row.replies.size()) << "nothing is sent after a failure";
  }
}

TEST_F(MmsTransportTest, UploadStopsAtItsTimeOut) {
  // A 200000-byte photo makes the upload span many readings of the clock.
  std::ofstream(photo_, std::ios::binary) << std::string(200000, 'x');
  server_.Script(Answer("200 OK", "AUTH:t"));
  settings_.uploadTimeoutSeconds = 5;
  MmsTransport transport = Transport();
  ULONGLONG clock = 0;
  // Each reading moves the clock on a second, so the 5-second limit passes within a few readings
  // however fast the loopback copy is.
  transport.tickCount = [&clock] { return clock += 1000; };
  MmsResult result = transport.Send("+4411", photo_.c_str());
  EXPECT_STREQ(result.message, "Upload timeout");
  EXPECT_EQ(server_.Requests().size(), 1u) << "the cancelled upload never completes";
}

// Each service trickles its reply a byte a second (a 42-byte body takes over a minute): every
// call ends at its deadline with the program's own text, and the next step is never taken.
TEST_F(MmsTransportTest, AServiceThatTricklesItsReplyIsLeftAtTheDeadline) {
  auto trickled = [](LoopbackHttpServer::Reply reply) {
    // A trickled reply is sent a byte every 1000 ms.
    reply.trickleMs = 1000;
    return reply;
  };
  const std::string body(42, 'A');
  struct Row {
    const char* name;
    std::vector<LoopbackHttpServer::Reply> replies;
    const char* message;
  };
  const Row rows[] = {
      {"the upload page's query", {trickled(Answer("200 OK", body))}, "Exception uploading file, error code=12002"},
      {"the upload", {Answer("200 OK", "AUTH:t"), trickled(Answer("200 OK", body))}, "Upload timeout"},
      {"the messaging service",
       {Answer("200 OK", "FILE:a.jpg"), trickled(Answer("201 Created", body))},
       "Exception uploading file, error code=12002"},
  };
  // Both limits are 2 s, the upload's through settings and the requests' through SendWithReplies,
  // far below the 42 s a trickled body takes, so finishing within 30 s shows the call did not wait
  // for the whole reply.
  settings_.uploadTimeoutSeconds = 2;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    size_t requests = 0;
    const auto start = std::chrono::steady_clock::now();
    MmsResult result = SendWithReplies(row.replies, requests, 2000);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_STREQ(result.message, row.message);
    EXPECT_LT(seconds, 30) << "held until the reply was whole";
    EXPECT_EQ(requests, row.replies.size()) << "nothing is sent after a failure";
  }

  // The shortener keeps the long address.
  LoopbackHttpServer server;
  const std::string base = server.url("/s");
  server.Script(trickled(Answer("200 OK", base + "/short-address-trickled-a-byte-a-second")));
  const auto start = std::chrono::steady_clock::now();
  // With a 2000 ms limit the trickled short address never completes and the long one comes back.
  EXPECT_STREQ(ShortenUrl(base.c_str(), "http://long/3", 2000), "http://long/3");
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 30);
}

TEST_F(MmsTransportTest, ChecksBeforeAnyRequestAndOffline) {
  struct Row {
    const char* name;
    const char* number;
    bool offline;
    const char* from;
    const char* sid;
    bool log;
    const char* message;
    const char* picture;
    const char* logged;
  };
  const Row rows[] = {
      {"invalid number", "12a", false, "+1555", "AC", true, "Invalid phone number: 12a", "mms_error.jpg", ",MMS:12a,0,"},
      {"empty number", "", false, "+1555", "AC", true, "Invalid phone number: ", "mms_error.jpg", ",MMS:,0,"},
      {"bad from", "+441", false, "555", "AC", true, "MMS settings error: 'from' number missing or invalid",
       "mms_error.jpg", ",MMS:+441,0,"},
      {"no account", "+441", false, "+1555", "", true, "MMS account settings missing", "mms_error.jpg", ",MMS:+441,0,"},
      {"offline", "0441", true, "", "", true, "", "mms_offline.jpg", ",MMS:0441,0,"},
      {"offline without a log", "0441", true, "", "", false, "Error writing MMS log:\n", "mms_error.jpg", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The log is removed before each row so the search below sees only this row's line.
    std::filesystem::remove(dir_ + "/mms.csv");
    settings_.offline = row.offline;
    settings_.from = row.from;
    settings_.accountSid = row.sid;
    // An empty log path makes even the offline row fail, with the log error text and the error
    // picture.
    settings_.logPath = row.log ? (dir_ + "/mms.csv").c_str() : "";
    MmsTransport transport = Transport();
    MmsResult result = transport.Send(row.number, photo_.c_str());
    EXPECT_STREQ(result.message, row.message);
    EXPECT_STREQ(result.picture, row.picture);
    // The row without a log has nothing to look for.
    if (row.logged) {
      EXPECT_NE(Log().find(std::string(row.logged) + photo_ + "\n"), std::string::npos) << Log();
    }
  }
  // No row, offline or failing a check, reached the network.
  EXPECT_TRUE(server_.Requests().empty());
}

TEST(MmsNumberTest, BlanksGoBeforeTheZeroAndThePrefix) {
  struct Row {
    const char* typed;
    const char* prefix;
    const char* number;
  };
  // Blanks are removed before the leading zero gives way to the prefix, so " 0 7700" still becomes
  // +447700; a number starting with '+' keeps its own code, the prefix loses its blanks too, and
  // any other character empties the result.
  const Row rows[] = {
      {"07700 900 123", "+44", "+447700900123"},
      {" 0 7700", "+44", "+447700"},
      {" +1 555 0100", "+44", "+15550100"},
      {"7700", "+ 44", "+447700"},
      {"0", "+44", "+44"},
      {"", "+44", ""},
      {"12-34", "+44", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    EXPECT_STREQ(NormalisePhoneNumber(row.typed, row.prefix), row.number);
  }
}

TEST(MmsBase64Test, StandardAlphabetWithPadding) {
  const std::pair<std::string, std::string> rows[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe?", "//4/"}};
  for (const auto& [text, encoded] : rows) {
    SCOPED_TRACE(text);
    EXPECT_STREQ(Base64Encode(text), encoded.c_str());
  }
}

TEST(MmsShortenerTest, OnlyTheServicesOwnAddressReplacesTheLongOne) {
  ClearProxyEnvironment();
  LoopbackHttpServer server;
  std::string base = server.url("/s");
  // Replies in turn: a 200 with another host's address, a 500 with the service's own, then a 200
  // with its own; only the third replaces the long address.
  server.Script(Answer("200 OK", "https://elsewhere/x"));
  server.Script(Answer("500 Internal Server Error", base + "/y"));
  server.Script(Answer("200 OK", base + "/z"));
  EXPECT_STREQ(ShortenUrl(base.c_str(), "http://long/1"), "http://long/1");
  EXPECT_STREQ(ShortenUrl(base.c_str(), "http://long/1"), "http://long/1");
  EXPECT_STREQ(ShortenUrl(base.c_str(), "http://long/1"), (base + "/z").c_str());
  // An empty service address leaves the long one as it is.
  EXPECT_STREQ(ShortenUrl("", "http://long/2"), "http://long/2");
}
