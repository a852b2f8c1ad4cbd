/*
 * Sends a photo to a phone number through a messaging service's HTTP API. Send normalises the
 * number and checks the settings. Unless the message is text only, it uploads the photo to get a
 * public address, then posts the message with basic authentication. A refused MMS is sent again as
 * an SMS with a link, and every attempt is logged. Helpers report errors by setting m_strMessage,
 * so an empty message after Send means success. tickCount and sleep are members that default to
 * the system clock and Sleep.
 */
#include "sharing/MmsTransport.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "http/HttpClient.h"
#include "http/HttpClientException.h"
#include "platform/registry/registry.h"
#include "platform/win32/files.h"
#include "platform/win32/sync.h"
#include "platform/win32/thread.h"
#include "platform/wininet/wininet.h"
#include "sharing/EmailTransport.h"
#include "sharing/ShareLogField.h"
#include "support/PasswordScrambler.h"
#include "support/ProgramGlobals.h"
#include "support/TextUtilities.h"
#include "support/XmlDocument.h"

using Vonar::CHttpClientA;
using Vonar::httpclientexceptionA;

// Used whenever the registry has no MmsTwilioBaseUrl value.
const char kDefaultTwilioBaseUrl[] = "https://api.twilio.com/2010-04-01/Accounts";

namespace {

const char kUserAgent[] = "Morvane Systems User Agent v1.0";
const char kNoImageAddress[] = "Error, server returned no image address";
// Replies of the three services are short; more is not read.
constexpr size_t kMaxReply = 64 * 1024;

// A null key, a failed read or a non-string value gives an empty string. One byte is held back, so
// a value filling the buffer still gets its terminator.
CString ReadRegistryString(HKEY key, const char* name) {
  char value[2048] = "";
  DWORD type = 0, size = sizeof value - 1;
  if (!key || RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return CString();
  value[size < sizeof value ? size : sizeof value - 1] = '\0';
  return value;
}

// Reads in 1 KB chunks until a read returns nothing or the limit is reached. The last chunk can
// overshoot by up to 1023 bytes, so the resize cuts the body to exactly 64 KiB.
std::string ReadReply(CHttpClientA::CHttpResponse& response) {
  std::string body;
  BYTE buffer[1024];
  while (body.size() < kMaxReply) {
    DWORD read = response.ReadContent(buffer, sizeof buffer);
    if (read == 0) break;
    body.append(reinterpret_cast<const char*>(buffer), read);
  }
  if (body.size() > kMaxReply) body.resize(kMaxReply);
  return body;
}

CString Trimmed(const std::string& text) {
  CString value(text.c_str());
  value.Trim();
  return value;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.compare(0, std::strlen(prefix), prefix) == 0; }

// The photo file's creation time: the birth time where the file system keeps one, else the
// last change of its data.
std::time_t CreationTime(const char* path) {
  // Both times are requested, but the returned mask tells which is valid. A failed call gives 0,
  // which UploadName formats as the start of the epoch.
  struct statx info {};
  if (statx(AT_FDCWD, path, 0, STATX_BTIME | STATX_MTIME, &info) == 0) {
    if (info.stx_mask & STATX_BTIME) return static_cast<std::time_t>(info.stx_btime.tv_sec);
    return static_cast<std::time_t>(info.stx_mtime.tv_sec);
  }
  return 0;
}

long long FileSize(const char* path) {
  struct stat info;
  // A missing file gives -1, which is sent as the size text "-1".
  return ::stat(path, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// Width and height from a GIF's logical screen; 0 for anything else.
void GifSize(const char* path, int& width, int& height) {
  width = height = 0;
  CString lower(path);
  lower.MakeLower();
  // Only names ending in .gif are read. Bytes 6–9 are the little-endian width and height, so bytes
  // 0x40,0x01 give a width of 320.
  if (lower.Right(4) != ".gif") return;
  FILE* file = std::fopen(path, "rb");
  if (!file) return;
  unsigned char header[10];
  if (std::fread(header, 1, sizeof header, file) == sizeof header && std::memcmp(header, "GIF", 3) == 0) {
    width = header[6] | (header[7] << 8);
    height = header[8] | (header[9] << 8);
  }
  std::fclose(file);
}

void Configure(CHttpClientA& client, DWORD timeoutMs) {
  // Every request uses the same agent text, UTF-8 parameters and the given time-out.
  client.SetSessionOptions(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  client.SetUseUtf8(TRUE);
  client.SetRequestTimeout(timeoutMs);
}

CString HttpErrorText(const httpclientexceptionA& error) {
  CString text;
  text.Format("Exception uploading file, error code=%d", static_cast<int>(error.LastError()));
  return text;
}

CString StatusError(DWORD status) {
  CString text;
  text.Format("Error, server returned %d", static_cast<int>(status));
  return text;
}

}  // namespace

void ReadMmsServiceAddresses(MmsShareSettings& settings) {
  HKEY key = nullptr;
  // Without the key, the handle stays null and every read below returns empty. Only the service
  // address then gets a default, so uploads fail as unset and links stay long.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kProductKey, 0, KEY_READ, &key) != ERROR_SUCCESS) key = nullptr;
  settings.uploadBaseUrl = ReadRegistryString(key, "MmsUploadBaseUrl");
  settings.twilioBaseUrl = ReadRegistryString(key, "MmsTwilioBaseUrl");
  if (settings.twilioBaseUrl.IsEmpty()) settings.twilioBaseUrl = kDefaultTwilioBaseUrl;
  settings.shortenerBaseUrl = ReadRegistryString(key, "MmsShortenerBaseUrl");
  if (key) RegCloseKey(key);
}

// Encodes whole 3-byte groups, then pads the rest. "a" gives two characters and "=="; "ab" gives
// three and "=". The reserve is the exact output length.
CString Base64Encode(const std::string& bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned value = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
    out += alphabet[(value >> 18) & 63];
    out += alphabet[(value >> 12) & 63];
    out += alphabet[(value >> 6) & 63];
    out += alphabet[value & 63];
  }
  if (i < bytes.size()) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += alphabet[(value >> 18) & 63];
    out += alphabet[(value >> 12) & 63];
    out += i + 1 < bytes.size() ? alphabet[(value >> 6) & 63] : '=';
    out += '=';
  }
  return out.c_str();
}

CString ShortenUrl(const char* base, const char* longUrl, DWORD timeoutMs) {
  CString shortened = longUrl;
  // Without a shortener address, or after any failure (exceptions included), the long address is
  // returned unchanged.
  if (!base || !*base) return shortened;
  try {
    CHttpClientA client;
    Configure(client, timeoutMs);
    client.AddParam("url", longUrl);
    std::unique_ptr<CHttpClientA::CHttpResponse> response(client.RequestGet(CString(base) + "/api-create.php"));
    if (response && response->GetStatus() == 200) {
      CString reply = Trimmed(ReadReply(*response));
      // Only an address of the service itself replaces the long one.
      if (reply.Find(base) == 0 && reply.GetLength() > static_cast<int>(std::strlen(base))) shortened = reply;
    }
  } catch (...) {
  }
  return shortened;
}

CString MmsLogLine(std::time_t when, const char* recipient, bool sent, const char* photoPath) {
  char stamp[32];
  std::tm local{};
  localtime_r(&when, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d,%H%M%S,", &local);
  // Uses the e-mail log's layout, with "MMS:" in front of the number and no user fields.
  return CString(stamp) + "MMS:" + EscapeLogField(recipient) + (sent ? ",1," : ",0,") + EscapeLogField(photoPath) + "\n";
}

CString NormalisePhoneNumber(const char* typed, const char* countryPrefix) {
  // Blanks go first: " 0123" must lose its zero like "0123" does.
  CString number(typed ? typed : "");
  number.Remove(' ');
  number.Trim();
  if (number.IsEmpty()) return CString();
  // Only one leading zero is removed. "0123 456" with prefix "+49" becomes "123456" and then
  // "+49123456". A number starting with '+' keeps its own prefix.
  if (number[0] == '0') number = number.Mid(1);
  if (number.IsEmpty() || number[0] != '+') number = CString(countryPrefix ? countryPrefix : "") + number;
  number.Remove(' ');
  number.Trim();
  // Anything IsPhoneNumber rejects comes back empty, which Send reports as an invalid number.
  return IsPhoneNumber(number) ? number : CString();
}

MmsTransport::MmsTransport(const MmsShareSettings& settings, const CString& photoPath, const SharedPhotoSettings& image)
    : tickCount([] { return GetTickCount64(); }),
      sleep([](DWORD ms) { Sleep(ms); }),
      m_settings(settings),
      m_strPhoto(photoPath),
      m_image(image) {}

// Sleeps the time that is left and checks again in case the sleep ended early. With start 1000, ms
// 1500 and now 1300, it sleeps 1200.
void MmsTransport::WaitSince(ULONGLONG start, ULONGLONG ms) {
  for (ULONGLONG now = tickCount(); now - start < ms; now = tickCount()) sleep(static_cast<DWORD>(ms - (now - start)));
}

MmsResult MmsTransport::Send(const CString& recipient, const CString& file) {
  m_strMessage.Empty();
  // Cleared first so the previous send's error cannot leak into this result.
  m_strNumber = NormalisePhoneNumber(recipient, m_settings.countryPrefix);
  if (m_strNumber.IsEmpty()) {
    m_strMessage = "Invalid phone number: " + recipient;
  } else if (!m_settings.offline) {
    if (!IsPhoneNumber(m_settings.from)) {
      m_strMessage = "MMS settings error: 'from' number missing or invalid";
    } else if (m_settings.accountSid.IsEmpty() || m_settings.authToken.IsEmpty()) {
      m_strMessage = "MMS account settings missing";
    } else if (!InternetCheckConnectionA(m_settings.twilioBaseUrl, FLAG_ICC_FORCE_CONNECTION, 0)) {
      m_strMessage = "No internet connection";
    } else if (m_settings.messageType == 1) {
      ULONGLONG start = tickCount();
      SendTwilioMessage(m_strNumber, CString(), false);
      WaitSince(start, 1500);
    } else {
      CString url = UploadImage(file);
      if (url.IsEmpty()) {
        // UploadImage usually sets its own message. This covers an empty result with none, such as
        // an empty answer from the upload page.
        if (m_strMessage.IsEmpty()) m_strMessage = kNoImageAddress;
      } else if (m_settings.messageType != 0) {
        SendTwilioMessage(m_strNumber, url, false);
      } else if (SendTwilioMessage(m_strNumber, url, true) == 21621) {
        // The number takes no MMS: once more as an SMS with the link.
        m_strMessage.Empty();
        if (onStatus) onStatus("mms_as_sms.jpg");
        ULONGLONG start = tickCount();
        SendTwilioMessage(m_strNumber, url, false);
        WaitSince(start, 1500);
      }
    }
  }

  MmsResult result;
  // The log's sent flag is 1 only online and without error; offline entries are always logged as
  // 0.
  bool failed = !m_strMessage.IsEmpty();
  if (m_settings.logEnabled && !m_settings.logPath.IsEmpty())
    result.logged = AppendShareLog(m_settings.logPath,
                                   MmsLogLine(std::time(nullptr), recipient, !failed && !m_settings.offline, m_strPhoto));
  // Offline the number lives only in the log: without the line it is lost, so say so.
  if (!failed && m_settings.offline && !result.logged) m_strMessage = "Error writing MMS log:\n" + m_settings.logPath;
  result.message = m_strMessage;
  // Any error shows the error picture for 5 s; offline and success both show for 3 s.
  if (!result.message.IsEmpty()) {
    result.picture = "mms_error.jpg";
    result.displayMs = 5000;
  } else {
    result.picture = m_settings.offline ? "mms_offline.jpg" : "mms_success.jpg";
    result.displayMs = 3000;
  }
  return result;
}

// The name is the UTC creation stamp (yyMMddHHmmss), "_TVN", the MD5 hex of a digest, "_" and the
// photo's file name. The digest holds the stamp, GIF size, rotation, the crop when enabled and the
// full path. "/photos/a.jpg" ends in "_a.jpg".
CString MmsTransport::UploadName() const {
  char stamp[32] = "";
  std::time_t created = CreationTime(m_strPhoto);
  std::tm utc{};
  gmtime_r(&created, &utc);
  std::strftime(stamp, sizeof stamp, "%y%m%d%H%M%S", &utc);
  int width = 0, height = 0;
  GifSize(m_strPhoto, width, height);
  CString digest;
  digest.Format("%s w=%d, h=%d, angle=%d, ", stamp, width, height, m_image.rotation);
  if (m_image.cropEnable) {
    CString crop;
    // The upload page checks this text as it always was, label slip included.
    crop.Format("m_cropX=%d, m_cropY=%d, m_cropW=%d, m_cropX=%d, ", m_image.cropX, m_image.cropY, m_image.cropWidth,
                m_image.cropHeight);
    digest += crop;
  }
  digest += m_strPhoto;
  CString name = m_strPhoto.Mid(m_strPhoto.ReverseFind('/') + 1);
  return CString(stamp) + "_TVN" + MD5HexString(digest) + "_" + name;
}

CString MmsTransport::UploadImage(const CString& file) {
  // Both the prepared file and the original must exist; the original is needed for its name and
  // creation time.
  if (!PathFileExistsA(file) || !PathFileExistsA(m_strPhoto)) {
    m_strMessage = "ERROR: file not found";
    return CString();
  }
  CString base = m_settings.uploadBaseUrl;
  if (base.IsEmpty()) {
    m_strMessage = "ERROR: image upload address not set";
    return CString();
  }
  CString path;
  try {
    CString page = base + "/image_upload.php";
    CString size;
    // The prepared file's size, sent as a parameter and also hashed with the token.
    size.Format("%lld", FileSize(file));
    CHttpClientA client;
    Configure(client, requestTimeoutMs);
    client.AddParam("size", size);
    client.AddParam("name", UploadName());
    std::unique_ptr<CHttpClientA::CHttpResponse> response(client.RequestPost(page));
    DWORD status = response->GetStatus();
    if (status != 200) {
      m_strMessage = StatusError(status);
      return CString();
    }
    std::string reply = ReadReply(*response);
    // "FILE:" gives the path at once and nothing is uploaded. "AUTH:" gives a token for a second
    // request that carries the file. Any other reply is an error.
    if (StartsWith(reply, "FILE:")) {
      path = Trimmed(reply.substr(5));
    } else if (StartsWith(reply, "AUTH:")) {
      CString token = Trimmed(reply.substr(5));
      CHttpClientA upload;
      // The upload's own time-out bounds its request too, reply included.
      Configure(upload, m_settings.uploadTimeoutSeconds > 0 ? static_cast<DWORD>(m_settings.uploadTimeoutSeconds) * 1000
                                                            : requestTimeoutMs);
      // The hash covers the token followed by the size text: token "abc" and size "2048" hash
      // "abc2048".
      upload.AddParam("auth", MD5HexString(token + size));
      upload.AddParam("fileToUpload", file, CHttpClientA::ParamFile);
      upload.AddParam("submit", "submit");
      upload.BeginUpload(page);
      // The time-out counts from the start of the upload itself.
      ULONGLONG start = tickCount();
      std::unique_ptr<CHttpClientA::CHttpResponse> uploaded;
      std::string answer;
      try {
        // Proceed moves the upload forward a step at a time and returns the response once it is
        // complete, polled every 10 ms.
        while (!uploaded) {
          if (tickCount() - start > static_cast<ULONGLONG>(m_settings.uploadTimeoutSeconds) * 1000) {
            upload.CancelPostContext();
            m_strMessage = "Upload timeout";
            return CString();
          }
          sleep(10);
          uploaded.reset(upload.Proceed(1024));
        }
        status = uploaded->GetStatus();
        if (status == 200) answer = ReadReply(*uploaded);
      } catch (const httpclientexceptionA& error) {
        // Other HTTP errors reach the outer handler, which reports the error code.
        if (error.LastError() != ERROR_INTERNET_TIMEOUT) throw;
        m_strMessage = "Upload timeout";  // the request's own deadline, a slow reply included
        return CString();
      }
      if (status != 200) {
        m_strMessage = StatusError(status);
        return CString();
      }
      // What the page says otherwise is never shown: it is the server's text, not ours.
      if (StartsWith(answer, "FILE:")) path = Trimmed(answer.substr(5));
      else if (!answer.empty()) m_strMessage = kNoImageAddress;
    } else {
      m_strMessage = kNoImageAddress;
    }
  } catch (const httpclientexceptionA& error) {
    m_strMessage = HttpErrorText(error);
    return CString();
  } catch (...) {
    m_strMessage = "Unexpected exception uploading file";
    return CString();
  }
  // "./img/x.jpg" becomes "img/x.jpg", so the result is base + "/img/x.jpg".
  if (path.Left(2) == "./") path = path.Mid(2);
  return path.IsEmpty() ? CString() : base + "/" + path;
}

// Returns the HTTP status (201 is success), 21621 when an MMS attempt was refused with that code,
// or 0 after an exception. Any failure also sets m_strMessage.
int MmsTransport::SendTwilioMessage(const CString& number, const CString& photoUrl, bool asMms) {
  CString body = m_settings.message;
  // An MMS carries the photo as media, so {url} is removed; otherwise the short link replaces
  // {url}, or goes in front when the text has none.
  if (asMms || photoUrl.IsEmpty()) {
    body.Replace("{url}", "");
  } else {
    CString shortUrl = ShortenUrl(m_settings.shortenerBaseUrl, photoUrl, requestTimeoutMs);
    if (body.Find("{url}") >= 0) body.Replace("{url}", shortUrl);
    else body = shortUrl + " " + body;
  }
  // Repeats until no double space is left, so "Your photo: {url} thanks" with no link ends as
  // "Your photo: thanks".
  while (body.Replace("  ", " ") > 0) {
  }
  body.Trim();
  // A maxLength of 0 or less means no limit.
  if (m_settings.maxLength > 0 && body.GetLength() > m_settings.maxLength) body = body.Left(m_settings.maxLength);

  try {
    CHttpClientA client;
    Configure(client, requestTimeoutMs);
    client.AddParam("To", number);
    client.AddParam("From", m_settings.from);
    client.AddParam("Body", body);
    if (asMms) client.AddParam("MediaUrl", photoUrl);
    std::string account = std::string(m_settings.accountSid.GetString()) + ":" +
                          UnscramblePassword(m_settings.authToken).GetString();
    // The account id and the unscrambled token, joined by ':', form the basic authorization.
    client.AddHeader("Authorization", "Basic " + Base64Encode(account));
    std::unique_ptr<CHttpClientA::CHttpResponse> response(
        client.RequestPost(m_settings.twilioBaseUrl + "/" + m_settings.accountSid + "/Messages"));
    int status = static_cast<int>(response->GetStatus());
    if (status != 201) {
      m_strMessage = StatusError(static_cast<DWORD>(status));
      // On a status other than 201, the error holds the status number and any status text. The
      // reply is still read to look for the refusal code.
      CString statusText = response->GetStatusText();
      if (!statusText.IsEmpty()) m_strMessage += " " + statusText;
    }
    std::string reply = ReadReply(*response);
    if (XmlNode* root = XmlDocument::LoadBuffer(reply.data(), reply.size())) {
      // The parsed root may be the service's response element itself or may contain it.
      XmlNode* twilio = root->GetName() == CString("TwilioResponse") ? root : root->FindChild("TwilioResponse");
      XmlNode* exception = twilio ? twilio->FindChild("RestException") : nullptr;
      XmlNode* code = exception ? exception->FindChild("Code") : nullptr;
      // Only an MMS attempt returns the refusal code. Any other code just leaves the HTTP status
      // as the result.
      bool refusedMms = asMms && code && code->GetText() == CString("21621");
      root->Destroy();
      delete root;
      if (refusedMms) return 21621;
    }
    return status;
  } catch (const httpclientexceptionA& error) {
    m_strMessage = HttpErrorText(error);
  } catch (...) {
    m_strMessage = "Unexpected exception uploading file";
  }
  return 0;
}
