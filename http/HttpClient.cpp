/*
 * An HTTP client template over a tool type that wraps internet handles and an encoder type.
 * Headers and parameters are kept in maps. A GET appends the parameters to the URL. A POST runs in
 * one of two incremental modes: url-encoded form (mode 1) or multipart upload (mode 0). Begin*
 * computes the exact body length, opens the handles, announces the length with SendRequestEx and
 * makes the post context active in m_objPostStat. Each Proceed call then writes one part header or
 * up to nDesired data bytes. Once every byte is sent, the call ends the request and returns a
 * CHttpResponse that owns the handles.
 */
#include "http/HttpClient.h"

#include <cstdio>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "http/HttpCheckedMath.h"
#include "http/HttpClientException.h"
#include "http/HttpEncoder.h"
#include "http/HttpTool.h"
#include "http/HttpUrlAnalyzer.h"
#include "platform/win32/error.h"
#include "platform/win32/guid.h"
#include "platform/win32/handle.h"

namespace Vonar {

namespace {

// Called in a catch block: the library's own exceptions go on as they are; out of memory
// becomes 102 and anything else 100.
[[noreturn]] void RethrowAsHttpException() {
  try {
    throw;
  } catch (const httpclientexceptionA&) {
    throw;
  } catch (const std::bad_alloc&) {
    ThrowHttpException(102);
  } catch (...) {
    ThrowHttpException(100);
  }
}

// User agent sent while SetSessionOptions has not stored one.
const char kDefaultUserAgent[] = "Vonar HTTP Client Class";
// Used when no boundary could be made at construction.
const char kFixedBoundary[] = "----VONAR-FB3B405B7EAE495aB0C0295C54D4E096-";
// The form prefix followed by kFixedBoundary, so the header and the body agree whenever the
// fallback boundary is in use.
const char kFixedContentType[] = "multipart/form-data; boundary=----VONAR-FB3B405B7EAE495aB0C0295C54D4E096-";
const char kUploadFormPrefix[] = "multipart/form-data; boundary=";

// Replaces a stored string with a copy; a string equal to the stored one keeps it.
void StoreCopy(LPSTR& stored, LPSTR fresh, LPCSTR wanted) {
  // fresh is either stored or deleted, so the caller never frees it. When both strings are null,
  // the null fresh is deleted, which does nothing.
  if (stored == wanted || (stored && wanted && std::strcmp(stored, wanted) == 0)) {
    delete[] fresh;
    return;
  }
  delete[] stored;
  stored = fresh;
}

bool IsHttpsScheme(LPCSTR url, DWORD offset, DWORD length) {
  // Only a scheme of exactly five characters equal to "https" in any case counts. "http" and every
  // other scheme get the plain port and flags.
  return length == 5 && strncasecmp(url + offset, "HTTPS", 5) == 0;
}

// A name or path inside a part header: '"', CR and LF would end the header and let the
// text forge parts of its own, so they go out percent-escaped.
std::string EscapePartHeader(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // For example, a"b becomes a%22b. A line break in a file name becomes %0D%0A.
  for (char c : text) {
    if (c == '"') {
      out += "%22";
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// Shorthand for the template prefix and class name of the members below; both macros are undefined
// after the last member.
#define VONAR_CLIENT template <typename HttpTool, typename HttpEncoder>
#define VONAR_CLIENT_T CHttpClientT<HttpTool, HttpEncoder>

// The boundary is a 10-character prefix, 32 hex digits from a new GUID and a final "-": 43
// characters plus the terminator, which fills the 44 bytes. The content type adds the 30-character
// form prefix, hence strlen + 31. If either allocation fails, both members end up null. _Boundary
// and _ContentType then fall back to the fixed pair together, never one of each.
VONAR_CLIENT VONAR_CLIENT_T::CHttpClientT() {
  GUID guid;
  if (SUCCEEDED(CoCreateGuid(&guid))) {
    m_szBoundary = new (std::nothrow) char[44];
    if (m_szBoundary) {
      std::snprintf(m_szBoundary, 44,
                    "----KELDO-%.08x%.04x%.04x%.02x%.02x%.02x%.02x%.02x%.02x%.02x%.02x-", guid.Data1, guid.Data2,
                    guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
                    guid.Data4[5], guid.Data4[6], guid.Data4[7]);
      size_t length = std::strlen(m_szBoundary) + 31;
      m_szUploadContType = new (std::nothrow) char[length];
      if (m_szUploadContType) {
        std::snprintf(m_szUploadContType, length, "%s%s", kUploadFormPrefix, m_szBoundary);
      } else {
        delete[] m_szBoundary;
        m_szBoundary = nullptr;
      }
    }
  }
}

VONAR_CLIENT VONAR_CLIENT_T::~CHttpClientT() {
  // An active post context is closed first, which closes its handles and files and frees its MIME
  // strings.
  CancelPostContext();
  delete[] m_szBoundary;
  delete[] m_szUploadContType;
  delete[] m_szUserAgent;
  delete[] m_szProxyName;
  delete[] m_szProxyBypass;
}

// Falls back to kFixedBoundary when the constructor could not make a per-instance boundary.
VONAR_CLIENT LPCSTR VONAR_CLIENT_T::_Boundary() const { return m_szBoundary ? m_szBoundary : kFixedBoundary; }

VONAR_CLIENT LPCSTR VONAR_CLIENT_T::_ContentType() const {
  return m_szUploadContType ? m_szUploadContType : kFixedContentType;
}

// If a copy throws, the copies already made are freed and no member changes. The access type and
// flags take effect at the next _OpenInternet; handles that are already open are not affected.
VONAR_CLIENT void VONAR_CLIENT_T::SetSessionOptions(LPCSTR szUserAgent, DWORD dwAccessType, LPCSTR szProxyName,
                                                    LPCSTR szProxyBypass, DWORD dwFlags) {
  // All copies first, so a failure changes nothing.
  LPSTR agent = CopyOrNull(szUserAgent);
  LPSTR proxy = nullptr, bypass = nullptr;
  try {
    proxy = CopyOrNull(szProxyName);
    bypass = CopyOrNull(szProxyBypass);
  } catch (...) {
    delete[] agent;
    delete[] proxy;
    throw;
  }
  StoreCopy(m_szUserAgent, agent, szUserAgent);
  StoreCopy(m_szProxyName, proxy, szProxyName);
  StoreCopy(m_szProxyBypass, bypass, szProxyBypass);
  m_dwAccessType = dwAccessType;
  m_dwOpenFlags = dwFlags;
}

VONAR_CLIENT LPCSTR VONAR_CLIENT_T::GetUserAgent() const { return m_szUserAgent ? m_szUserAgent : kDefaultUserAgent; }

VONAR_CLIENT void VONAR_CLIENT_T::_RefuseDuringPost(LPCSTR szMessage) const {
  // Throws with code 0 and the given message while a post or upload is in progress.
  if (m_objPostStat.IsActive()) ThrowHttpException(szMessage, 0);
}

VONAR_CLIENT BOOL VONAR_CLIENT_T::SetUseUtf8(BOOL bUseUtf8) {
  _RefuseDuringPost("CHttpClientT::SetUseUtf8: It is not allowed to call this method if the POST context is active.");
  BOOL previous = m_bUseUtf8;
  m_bUseUtf8 = bUseUtf8;
  return previous;
}

VONAR_CLIENT UINT VONAR_CLIENT_T::SetAnsiCodePage(UINT nAnsiCodePage) {
  _RefuseDuringPost(
      "CHttpClientT::SetAnsiCodePage: It is not allowed to call this method if the POST context is active.");
  // These two code pages are refused as the ANSI code page; the exception message names them as
  // CP_UTF8 and CP_UTF7.
  if (nAnsiCodePage == 65001 || nAnsiCodePage == 65000)
    ThrowHttpException(
        "CHttpClientT::SetAnsiCodePage: CP_UTF8 and CP_UTF7 can not be used for the nAnsiCodePage parameter.", 0);
  UINT previous = m_nAnsiCodePage;
  m_nAnsiCodePage = nAnsiCodePage;
  return previous;
}

// When set, BeginUpload throws 603 for a file parameter that cannot be opened. When clear, that
// file is sent as an empty part with size 0. The setting is read only in BeginUpload, so changing
// it during a post affects nothing.
VONAR_CLIENT BOOL VONAR_CLIENT_T::SetFailOnUnreadableFile(BOOL bFail) {
  BOOL previous = m_bFailOnUnreadableFile;
  m_bFailOnUnreadableFile = bFail;
  return previous;
}

// Used by later _OpenInternet calls as the receive timeout; 0 leaves the tool's default.
VONAR_CLIENT DWORD VONAR_CLIENT_T::SetRequestTimeout(DWORD dwMilliseconds) {
  DWORD previous = m_dwRequestTimeout;
  m_dwRequestTimeout = dwMilliseconds;
  return previous;
}

// Headers.

namespace {
// Null and empty names and values are rejected. set only chooses which method name appears in the
// message.
void CheckHeaderArguments(LPCSTR name, LPCSTR value, bool set) {
  if (!name)
    ThrowHttpException(set ? "CHttpClientT::SetHeader: szName can not be NULL." : "CHttpClientT::AddHeader: szName can not be NULL.", 0);
  if (!*name)
    ThrowHttpException(set ? "CHttpClientT::SetHeader: szName can not be an empty string."
                           : "CHttpClientT::AddHeader: szName can not be an empty string.", 0);
  if (!value)
    ThrowHttpException(set ? "CHttpClientT::SetHeader: szValue can not be NULL." : "CHttpClientT::AddHeader: szValue can not be NULL.", 0);
  if (!*value)
    ThrowHttpException(set ? "CHttpClientT::SetHeader: szValue can not be an empty string."
                           : "CHttpClientT::AddHeader: szValue can not be an empty string.", 0);
}
}  // namespace

// Headers may change during a post context, because they are sent only when Begin* or RequestGet
// opens a request.
VONAR_CLIENT void VONAR_CLIENT_T::AddHeader(LPCSTR szName, LPCSTR szValue) {
  CheckHeaderArguments(szName, szValue, false);
  m_mapHeader.Add(szName, szValue, 0);
}

VONAR_CLIENT void VONAR_CLIENT_T::SetHeader(LPCSTR szName, LPCSTR szValue, DWORD nIdx) {
  CheckHeaderArguments(szName, szValue, true);
  m_mapHeader.Set(szName, szValue, 0, nIdx);
}

VONAR_CLIENT BOOL VONAR_CLIENT_T::ClearHeader() { return m_mapHeader.Clear(); }
VONAR_CLIENT BOOL VONAR_CLIENT_T::RemoveHeader(LPCSTR szName, DWORD nIdx) { return m_mapHeader.Remove(szName, nIdx); }
VONAR_CLIENT BOOL VONAR_CLIENT_T::RemoveHeaderAt(DWORD nPos) { return m_mapHeader.RemoveAt(nPos); }
VONAR_CLIENT BOOL VONAR_CLIENT_T::RemoveAllHeader(LPCSTR szName) { return m_mapHeader.RemoveAll(szName); }
VONAR_CLIENT LPCSTR VONAR_CLIENT_T::GetHeaderName(DWORD nPos) const { return m_mapHeader.GetKeyAt(nPos); }
VONAR_CLIENT LPCSTR VONAR_CLIENT_T::GetHeader(LPCSTR szName, DWORD nIdx) const { return m_mapHeader.Get(szName, nIdx); }
VONAR_CLIENT LPCSTR VONAR_CLIENT_T::GetHeaderAt(DWORD nPos) const { return m_mapHeader.GetValueAt(nPos); }
VONAR_CLIENT DWORD VONAR_CLIENT_T::GetHeaderCount(LPCSTR szName) const { return m_mapHeader.Count(szName); }
VONAR_CLIENT BOOL VONAR_CLIENT_T::HeaderExists(LPCSTR szName, DWORD nIdx) const { return m_mapHeader.Exists(szName, nIdx); }

// Parameters.

VONAR_CLIENT void VONAR_CLIENT_T::AddParam(LPCSTR szName, LPCSTR szValue, DWORD dwParamFlag) {
  // Parameter changes are refused while a context is active. Proceed reads m_mapParam by index,
  // and the announced body length was computed from it.
  _RefuseDuringPost("CHttpClientT::AddParam: It is not allowed to call this method if the POST context is active.");
  m_mapParam.Add(szName, szValue, dwParamFlag);
}

VONAR_CLIENT void VONAR_CLIENT_T::SetParam(LPCSTR szName, LPCSTR szValue, DWORD dwParamFlag, DWORD nIdx) {
  _RefuseDuringPost("CHttpClientT::SetParam: It is not allowed to call this method if the POST context is active.");
  m_mapParam.Set(szName, szValue, dwParamFlag, nIdx);
}

VONAR_CLIENT BOOL VONAR_CLIENT_T::ClearParam() {
  _RefuseDuringPost("CHttpClientT::ClearParam: It is not allowed to call this method if the POST context is active.");
  return m_mapParam.Clear();
}

VONAR_CLIENT BOOL VONAR_CLIENT_T::RemoveParam(LPCSTR szName, DWORD nIdx) {
  _RefuseDuringPost("CHttpClientT::RemoveParam: It is not allowed to call this method if the POST context is active.");
  return m_mapParam.Remove(szName, nIdx);
}

VONAR_CLIENT BOOL VONAR_CLIENT_T::RemoveParamAt(DWORD nPos) {
  _RefuseDuringPost("CHttpClientT::RemoveParam: It is not allowed to call this method if the POST context is active.");
  return m_mapParam.RemoveAt(nPos);
}

VONAR_CLIENT BOOL VONAR_CLIENT_T::RemoveAllParam(LPCSTR szName) {
  _RefuseDuringPost(
      "CHttpClientT::RemoveAllParam: It is not allowed to call this method if the POST context is active.");
  return m_mapParam.RemoveAll(szName);
}

VONAR_CLIENT LPCSTR VONAR_CLIENT_T::GetParamName(DWORD nPos) const { return m_mapParam.GetKeyAt(nPos); }
VONAR_CLIENT LPCSTR VONAR_CLIENT_T::GetParam(LPCSTR szName, DWORD nIdx, DWORD* pdwParamFlag) const {
  return m_mapParam.Get(szName, nIdx, pdwParamFlag);
}
VONAR_CLIENT LPCSTR VONAR_CLIENT_T::GetParamAt(DWORD nPos, DWORD* pdwParamFlag) const {
  return m_mapParam.GetValueAt(nPos, pdwParamFlag);
}
VONAR_CLIENT DWORD VONAR_CLIENT_T::GetParamCount(LPCSTR szName) const { return m_mapParam.Count(szName); }
VONAR_CLIENT BOOL VONAR_CLIENT_T::ParamExists(LPCSTR szName, DWORD nIdx) const { return m_mapParam.Exists(szName, nIdx); }

// Encoded pieces.

VONAR_CLIENT std::string VONAR_CLIENT_T::_UrlPart(LPCSTR szText, bool bRaw) const {
  // A null text gives an empty string. bRaw passes the text through as already encoded. Otherwise
  // the encoded length is computed first, the text is encoded into a buffer with one extra byte
  // for the terminator, and the result is trimmed to that length.
  if (!szText) return std::string();
  if (bRaw) return szText;
  DWORD length = HttpEncoder::UrlEncodeLenA(szText, m_bUseUtf8, m_nAnsiCodePage);
  std::string out(CheckedAdd(length, 1), '\0');
  HttpEncoder::UrlEncodeA(out.data(), szText, m_bUseUtf8, m_nAnsiCodePage);
  out.resize(length);
  return out;
}

// Converts from the ANSI code page to UTF-8 when m_bUseUtf8 is set; otherwise the bytes are used
// as they are. bEscape is set for names and file paths placed inside part headers, not for text
// values.
VONAR_CLIENT std::string VONAR_CLIENT_T::_PartText(LPCSTR szText, bool bEscape) const {
  if (!szText) return std::string();
  std::string out;
  if (m_bUseUtf8) {
    DWORD length = HttpEncoder::Utf8EncodeLen(szText, m_nAnsiCodePage);
    out.assign(CheckedAdd(length, 1), '\0');
    HttpEncoder::Utf8Encode(out.data(), szText, m_nAnsiCodePage);
    out.resize(length);
  } else {
    out = szText;
  }
  return bEscape ? EscapePartHeader(out) : out;
}

// GET.

VONAR_CLIENT DWORD VONAR_CLIENT_T::MakeGetUrlLen(LPCSTR szUrl) const {
  DWORD length = szUrl ? CheckedLength(std::strlen(szUrl)) : 0;
  if (m_mapParam.Empty()) return length;
  CHttpUrlAnalyzerT<HttpTool> url;
  url.Analyze(szUrl, m_nAnsiCodePage);
  if (url.PathLength() == 0) length = CheckedAdd(length, 1);
  for (DWORD i = 0; i < m_mapParam.Count(); ++i) {
    DWORD flags = m_mapParam.GetFlagAt(i);
    length = CheckedAdd(length, CheckedLength(_UrlPart(m_mapParam.GetKeyAt(i), flags & ParamEncodedName).size()));
    length = CheckedAdd(length, CheckedLength(_UrlPart(m_mapParam.GetValueAt(i), flags & ParamEncodedValue).size()), 2);
  }
  return length;
}

VONAR_CLIENT LPSTR VONAR_CLIENT_T::MakeGetUrl(LPSTR szBuff, LPCSTR szUrl) const {
  // A null URL is treated as empty. szBuff must hold MakeGetUrlLen + 1 bytes.
  if (!szBuff) ThrowHttpException("CHttpClientT::MakeGetUrl: szBuff can not be NULL.", 0);
  if (!szUrl) szUrl = "";
  std::string out;
  try {
    if (m_mapParam.Empty()) {
      out = szUrl;
    } else {
      CHttpUrlAnalyzerT<HttpTool> url;
      url.Analyze(szUrl, m_nAnsiCodePage);
      out.assign(szUrl, url.PathOffset());
      if (url.PathLength() == 0) out += '/';
      out.append(szUrl + url.PathOffset(), url.PathLength());
      out.append(szUrl + url.QueryOffset(), url.QueryLength());
      out += url.QueryLength() ? '&' : '?';
      for (DWORD i = 0; i < m_mapParam.Count(); ++i) {
        DWORD flags = m_mapParam.GetFlagAt(i);
        if (i) out += '&';
        out += _UrlPart(m_mapParam.GetKeyAt(i), flags & ParamEncodedName);
        out += '=';
        out += _UrlPart(m_mapParam.GetValueAt(i), flags & ParamEncodedValue);
      }
      out.append(szUrl + url.FragmentOffset(), url.FragmentLength());
    }
  } catch (const std::bad_alloc&) {
    ThrowHttpException(102);
  }
  // The copy includes the terminator.
  std::memcpy(szBuff, out.c_str(), out.size() + 1);
  return szBuff;
}

VONAR_CLIENT HINTERNET VONAR_CLIENT_T::_OpenInternet() const {
  HINTERNET hInternet =
      HttpTool::OpenInternet(GetUserAgent(), m_dwAccessType, m_szProxyName, m_szProxyBypass, m_dwOpenFlags);
  // The receive timeout is set only when one was chosen. If setting it fails, the new session
  // handle is closed before the exception goes on.
  if (m_dwRequestTimeout) {
    try {
      DWORD timeout = m_dwRequestTimeout;
      HttpTool::SetOption(hInternet, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
    } catch (...) {
      HttpTool::CloseInternetHandle(hInternet);
      throw;
    }
  }
  return hInternet;
}

VONAR_CLIENT HINTERNET VONAR_CLIENT_T::OpenConnection(HINTERNET hInternet, LPCSTR szUrl, LPCSTR szUsrName,
                                                      LPCSTR szUsrPwd) {
  if (!hInternet) ThrowHttpException("CHttpClientT::OpenConnection: hInternet can not be NULL.", 0);
  CHttpUrlAnalyzerT<HttpTool> url;
  url.Analyze(szUrl, m_nAnsiCodePage);
  // The default port follows the scheme: INTERNET_DEFAULT_HTTPS_PORT for https and
  // INTERNET_DEFAULT_HTTP_PORT otherwise.
  INTERNET_PORT port = IsHttpsScheme(szUrl, url.SchemeOffset(), url.SchemeLength()) ? INTERNET_DEFAULT_HTTPS_PORT
                                                                                     : INTERNET_DEFAULT_HTTP_PORT;
  if (url.PortLength() > 0) {
    // An explicit port must be one to five digits and at most 65535, or 107 is thrown. ":8080"
    // gives 8080, ":8a" and ":99999" throw. Checking the length first keeps the DWORD from
    // overflowing.
    if (url.PortLength() > 5) ThrowHttpException(107);
    DWORD value = 0;
    for (DWORD i = 0; i < url.PortLength(); ++i) {
      char c = szUrl[url.PortOffset() + i];
      if (c < '0' || c > '9') ThrowHttpException(107);
      value = value * 10 + static_cast<DWORD>(c - '0');
    }
    if (value > 65535) ThrowHttpException(107);
    port = static_cast<INTERNET_PORT>(value);
  }
  // A URL without a host throws 103.
  if (url.HostLength() == 0) ThrowHttpException(103);
  std::string host;
  try {
    host.assign(szUrl + url.HostOffset(), url.HostLength());
  } catch (const std::bad_alloc&) {
    ThrowHttpException(102);
  }
  return HttpTool::OpenConnection(hInternet, host.c_str(), port, szUsrName, szUsrPwd);
}

VONAR_CLIENT HINTERNET VONAR_CLIENT_T::OpenRequest(HINTERNET hConnection, LPCSTR szMethod, LPCSTR szUrl,
                                                   DWORD dwFlags, LPCSTR szReferer) {
  if (!hConnection) ThrowHttpException("CHttpClientT::OpenRequest: hConnection can not be NULL.", 0);
  if (!szUrl) szUrl = "";
  CHttpUrlAnalyzerT<HttpTool> url;
  url.Analyze(szUrl, m_nAnsiCodePage);
  if (IsHttpsScheme(szUrl, url.SchemeOffset(), url.SchemeLength())) dwFlags |= INTERNET_FLAG_SECURE;
  std::string object;
  try {
    if (url.PathLength() > 0) {
      object = szUrl + url.PathOffset();
    } else {
      object = std::string("/") + (szUrl + url.PathOffset());
    }
  } catch (const std::bad_alloc&) {
    ThrowHttpException(102);
  }
  HINTERNET hRequest = HttpTool::OpenRequest(hConnection, szMethod, object.c_str(), dwFlags, szReferer, m_nAnsiCodePage);
  try {
    // With INTERNET_FLAG_PRAGMA_NOCACHE, "Cache-Control: no-cache" is added too. If adding it
    // fails, the new request handle is closed before the exception goes on.
    if (dwFlags & INTERNET_FLAG_PRAGMA_NOCACHE) HttpTool::AddHeader(hRequest, "Cache-Control", "no-cache", m_nAnsiCodePage);
  } catch (...) {
    HttpTool::CloseInternetHandle(hRequest);
    throw;
  }
  return hRequest;
}

VONAR_CLIENT void VONAR_CLIENT_T::AddRequestHeader(HINTERNET hRequest) {
  if (!hRequest) ThrowHttpException("CHttpClientT::AddRequestHeader: hRequest can not be NULL.", 0);
  // Adds every stored header to the request, in map order.
  for (DWORD i = 0; i < m_mapHeader.Count(); ++i)
    HttpTool::AddHeader(hRequest, m_mapHeader.GetKeyAt(i), m_mapHeader.GetValueAt(i), m_nAnsiCodePage);
}

VONAR_CLIENT typename VONAR_CLIENT_T::CHttpResponse* VONAR_CLIENT_T::RequestGet(LPCSTR szUrl, BOOL bUseCache) {
  // bUseCache chooses between the kFlagsCache and kFlagsNoCache flag sets.
  return RequestGet(szUrl, bUseCache ? kFlagsCache : kFlagsNoCache, nullptr, nullptr, nullptr);
}

VONAR_CLIENT typename VONAR_CLIENT_T::CHttpResponse* VONAR_CLIENT_T::RequestGet(LPCSTR szUrl, DWORD dwFlags,
                                                                              LPCSTR szReferer, LPCSTR szUsrName,
                                                                              LPCSTR szUsrPwd) {
  // Any active post context is cancelled first. On success the three handles belong to the
  // returned response. On failure they are closed and the exception is rethrown as the library's
  // type.
  CancelPostContext();
  HINTERNET hInternet = nullptr, hConnection = nullptr, hRequest = nullptr;
  auto cleanUp = [&] {
    HttpTool::CloseInternetHandle(hRequest);
    HttpTool::CloseInternetHandle(hConnection);
    HttpTool::CloseInternetHandle(hInternet);
  };
  try {
    hInternet = _OpenInternet();
    hConnection = OpenConnection(hInternet, szUrl, szUsrName, szUsrPwd);
    {
      std::vector<char> getUrl;
      LPCSTR used = szUrl;
      // Parameters are appended to the URL only when the map is not empty. The buffer is freed
      // once OpenRequest has used it.
      if (!m_mapParam.Empty()) {
        getUrl.resize(CheckedAdd(MakeGetUrlLen(szUrl), 1));
        used = MakeGetUrl(getUrl.data(), szUrl);
      }
      hRequest = OpenRequest(hConnection, "GET", used, dwFlags, szReferer);
    }
    AddRequestHeader(hRequest);
    HttpTool::SendRequest(hRequest, nullptr, m_nAnsiCodePage);
    // Allocated with nothrow so running out of memory takes the same cleanup path as code 102.
    auto* response = new (std::nothrow) CHttpResponse(hInternet, hConnection, hRequest);
    if (!response) ThrowHttpException(102);
    return response;
  } catch (...) {
    cleanUp();
    RethrowAsHttpException();
  }
}

// Post contexts.

VONAR_CLIENT void VONAR_CLIENT_T::BeginPost(LPCSTR szUrl, BOOL bUseCache) {
  BeginPost(szUrl, bUseCache ? kFlagsCache : kFlagsNoCache, nullptr, nullptr, nullptr);
}

VONAR_CLIENT void VONAR_CLIENT_T::BeginPost(LPCSTR szUrl, DWORD dwFlags, LPCSTR szReferer, LPCSTR szUsrName,
                                            LPCSTR szUsrPwd) {
  // The body is name=value pairs joined by '&'. Each pair counts name + value + 2 for '=' and '&',
  // and the last '&' is taken off. For a=1 and bb=22: 4 + 6 - 1 = 9, the length of "a=1&bb=22".
  // dataTotal counts only the value bytes, the part reported as data.
  CancelPostContext();
  HINTERNET hInternet = nullptr, hConnection = nullptr, hRequest = nullptr;
  try {
    DWORD bodyLength = 0, dataTotal = 0;
    DWORD count = m_mapParam.Count();
    for (DWORD i = 0; i < count; ++i) {
      DWORD flags = m_mapParam.GetFlagAt(i);
      DWORD name = CheckedLength(_UrlPart(m_mapParam.GetKeyAt(i), flags & ParamEncodedName).size());
      DWORD value = CheckedLength(_UrlPart(m_mapParam.GetValueAt(i), flags & ParamEncodedValue).size());
      bodyLength = CheckedAdd(bodyLength, CheckedAdd(name, value, 2));
      dataTotal = CheckedAdd(dataTotal, value);
    }
    if (count) bodyLength -= 1;  // no separator after the last pair

    hInternet = _OpenInternet();
    hConnection = OpenConnection(hInternet, szUrl, szUsrName, szUsrPwd);
    hRequest = OpenRequest(hConnection, "POST", szUrl, dwFlags, szReferer);
    AddRequestHeader(hRequest);
    HttpTool::AddHeader(hRequest, "Content-Type", "application/x-www-form-urlencoded", m_nAnsiCodePage);
    HttpTool::SendRequestEx(hRequest, bodyLength);

    // The context becomes active only after the request has been sent and the handles have moved
    // into the members. A failure before this point leaves no context behind.
    m_objPostStat._MakeActive(bodyLength, dataTotal, count, 0);
    m_hInternet = hInternet;
    m_hConnection = hConnection;
    m_hRequest = hRequest;
    m_dwPostMode = 1;
    // m_objInitialStat is a copy with the first entry already started; QueryPostStat returns it
    // until the first Proceed.
    if (count) {
      m_objInitialStat = m_objPostStat;
      DWORD flags = m_mapParam.GetFlagAt(0);
      m_objInitialStat._StartNewEntry(m_mapParam.GetKeyAt(0),
                                      CheckedLength(_UrlPart(m_mapParam.GetValueAt(0), flags & ParamEncodedValue).size()));
    }
  } catch (...) {
    // Resets the stats and members and closes the local handles, so a failed BeginPost leaves the
    // client with no context.
    m_objPostStat._MakeInactive();
    m_objInitialStat._MakeInactive();
    m_hInternet = m_hConnection = m_hRequest = nullptr;
    HttpTool::CloseInternetHandle(hRequest);
    HttpTool::CloseInternetHandle(hConnection);
    HttpTool::CloseInternetHandle(hInternet);
    RethrowAsHttpException();
  }
}

VONAR_CLIENT typename VONAR_CLIENT_T::CHttpResponse* VONAR_CLIENT_T::RequestPost(LPCSTR szUrl, BOOL bUseCache) {
  return RequestPost(szUrl, bUseCache ? kFlagsCache : kFlagsNoCache, nullptr, nullptr, nullptr);
}

VONAR_CLIENT typename VONAR_CLIENT_T::CHttpResponse* VONAR_CLIENT_T::RequestPost(LPCSTR szUrl, DWORD dwFlags,
                                                                               LPCSTR szReferer, LPCSTR szUsrName,
                                                                               LPCSTR szUsrPwd) {
  // Drives Proceed with the largest chunk size until it returns the response. A failing step
  // closes the context and throws out of the loop.
  BeginPost(szUrl, dwFlags, szReferer, szUsrName, szUsrPwd);
  for (;;)
    if (CHttpResponse* response = Proceed(0xFFFFFFFFu)) return response;
}

VONAR_CLIENT void VONAR_CLIENT_T::BeginUpload(LPCSTR szUrl, BOOL bUseCache) {
  BeginUpload(szUrl, bUseCache ? kFlagsCache : kFlagsNoCache, nullptr, nullptr, nullptr);
}

VONAR_CLIENT void VONAR_CLIENT_T::BeginUpload(LPCSTR szUrl, DWORD dwFlags, LPCSTR szReferer, LPCSTR szUsrName,
                                              LPCSTR szUsrPwd) {
  CancelPostContext();
  // B is the boundary length, used in every size sum below.
  const DWORD B = static_cast<DWORD>(std::strlen(_Boundary()));
  HINTERNET hInternet = nullptr, hConnection = nullptr, hRequest = nullptr;
  std::vector<HANDLE> files;
  std::vector<LPSTR> mimeTypes;
  std::vector<DWORD> sizes;
  // Closes the files opened so far and frees their MIME strings; used only on failure, before
  // ownership moves to the members.
  auto freeFiles = [&] {
    for (HANDLE file : files)
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    for (LPSTR mime : mimeTypes) delete[] mime;
    files.clear();
    mimeTypes.clear();
  };
  try {
    DWORD count = m_mapParam.Count();
    DWORD fileCount = 0;
    for (DWORD i = 0; i < count; ++i)
      if (m_mapParam.GetFlagAt(i) & ParamFile) ++fileCount;
    files.reserve(fileCount);
    mimeTypes.reserve(fileCount);
    sizes.reserve(fileCount);

    DWORD bodyLength = 0, dataTotal = 0;
    if (count == 0) {
      // With no parameters, the whole body is "\r\n--", the boundary and "--\r\n": B + 8 bytes.
      bodyLength = CheckedAdd(B, 8);
    } else {
      for (DWORD i = 0; i < count; ++i) {
        DWORD name = CheckedLength(_PartText(m_mapParam.GetKeyAt(i), true).size());
        LPCSTR value = m_mapParam.GetValueAt(i);
        if (m_mapParam.GetFlagAt(i) & ParamFile) {
          LPCSTR path = value;
          // Files are opened while the length is computed and stay open. The size measured here is
          // what the announced length counts, and the same handle is later streamed.
          HANDLE file = HttpTool::OpenFile(path);
          DWORD size = 0;
          if (file == INVALID_HANDLE_VALUE) {
            if (m_bFailOnUnreadableFile) ThrowHttpException(603, GetLastError(), path);
          }
          // The handle is stored before GetFileSize, so it is closed even if that call throws.
          files.push_back(file);
          if (file != INVALID_HANDLE_VALUE) size = HttpTool::GetFileSize(file, path);
          sizes.push_back(size);
          // The slot exists before GetMimeType allocates, so the returned string is owned by the
          // vector and freed by freeFiles if a later step throws.
          mimeTypes.push_back(nullptr);
          mimeTypes.back() = HttpTool::GetMimeType(file, m_nAnsiCodePage);
          DWORD pathLength = CheckedLength(_PartText(path, true).size());
          DWORD mimeLength = CheckedLength(std::strlen(mimeTypes.back()));
          // A file part adds 78 fixed bytes: "--", CRLF, the Content-Disposition text with name
          // and filename quotes, CRLF, "Content-Type: ", two CRLFs, and the closing CRLF.
          // Boundary, name, path, MIME type and file size are added to that.
          bodyLength = CheckedAdd(bodyLength, CheckedAdd(B, 78, name));
          bodyLength = CheckedAdd(bodyLength, CheckedAdd(pathLength, mimeLength, size));
          dataTotal = CheckedAdd(dataTotal, size);
        } else {
          DWORD valueLength = CheckedLength(_PartText(value, false).size());
          // A text part adds 49 fixed bytes: "--", CRLF, the Content-Disposition text with the
          // name quotes, two CRLFs, and the closing CRLF. Boundary, name and value are added to
          // that.
          bodyLength = CheckedAdd(bodyLength, CheckedAdd(B, 49, name));
          bodyLength = CheckedAdd(bodyLength, valueLength);
          dataTotal = CheckedAdd(dataTotal, valueLength);
        }
      }
      // The closing "--", boundary, "--" and CRLF: B + 6.
      bodyLength = CheckedAdd(bodyLength, CheckedAdd(B, 6));
    }

    hInternet = _OpenInternet();
    hConnection = OpenConnection(hInternet, szUrl, szUsrName, szUsrPwd);
    hRequest = OpenRequest(hConnection, "POST", szUrl, dwFlags, szReferer);
    AddRequestHeader(hRequest);
    HttpTool::AddHeader(hRequest, "Content-Type", _ContentType(), m_nAnsiCodePage);
    HttpTool::SendRequestEx(hRequest, bodyLength);

    m_objPostStat._MakeActive(bodyLength, dataTotal, count, fileCount);
    m_hInternet = hInternet;
    m_hConnection = hConnection;
    m_hRequest = hRequest;
    // Ownership of the open files, MIME strings and sizes moves to the members. The three vectors
    // stay parallel and are indexed by file number, not by parameter index.
    m_ahPostedFiles.swap(files);
    m_aszMimeTypes.swap(mimeTypes);
    m_anFileSizes.swap(sizes);
    // Mode 0 sends Proceed to the upload path.
    m_dwPostMode = 0;
    if (count) {
      m_objInitialStat = m_objPostStat;
      BOOL isFile = (m_mapParam.GetFlagAt(0) & ParamFile) != 0;
      DWORD size = isFile ? m_anFileSizes[0] : CheckedLength(_PartText(m_mapParam.GetValueAt(0), false).size());
      m_objInitialStat._StartNewEntry(m_mapParam.GetKeyAt(0), size, isFile,
                                      isFile ? m_mapParam.GetValueAt(0) : nullptr);
    }
  } catch (...) {
    // Resets the post members and stats before the local handles and files are released.
    _ClosePostContext();
    HttpTool::CloseInternetHandle(hRequest);
    HttpTool::CloseInternetHandle(hConnection);
    HttpTool::CloseInternetHandle(hInternet);
    freeFiles();
    RethrowAsHttpException();
  }
}

VONAR_CLIENT typename VONAR_CLIENT_T::CHttpResponse* VONAR_CLIENT_T::RequestUpload(LPCSTR szUrl, BOOL bUseCache) {
  return RequestUpload(szUrl, bUseCache ? kFlagsCache : kFlagsNoCache, nullptr, nullptr, nullptr);
}

VONAR_CLIENT typename VONAR_CLIENT_T::CHttpResponse* VONAR_CLIENT_T::RequestUpload(LPCSTR szUrl, DWORD dwFlags,
                                                                                 LPCSTR szReferer, LPCSTR szUsrName,
                                                                                 LPCSTR szUsrPwd) {
  BeginUpload(szUrl, dwFlags, szReferer, szUsrName, szUsrPwd);
  for (;;)
    if (CHttpResponse* response = Proceed(0xFFFFFFFFu)) return response;
}

VONAR_CLIENT typename VONAR_CLIENT_T::CHttpResponse* VONAR_CLIENT_T::Proceed(DWORD nDesired) {
  // Dispatches on the mode set by the last Begin* call. Without an active context, both paths
  // throw 104.
  return m_dwPostMode == 1 ? _ProceedPostContext(nDesired) : _ProceedUploadContext(nDesired);
}

VONAR_CLIENT void VONAR_CLIENT_T::_WritePost(const void* pbyBuff, DWORD cbyBuff, BOOL bIsData) {
  // bIsData marks value bytes, which count towards the current entry and the data total. Framing
  // bytes count only towards the actual byte total.
  _WritePostBy(cbyBuff, bIsData,
               [&] { HttpTool::InternetWriteFile(m_hRequest, static_cast<const BYTE*>(pbyBuff), cbyBuff); });
}

VONAR_CLIENT void VONAR_CLIENT_T::_WritePostFile(HANDLE hFile, DWORD cbyBuff) {
  _WritePostBy(cbyBuff, TRUE, [&] { HttpTool::InternetWriteFileFrom(m_hRequest, hFile, cbyBuff); });
}

VONAR_CLIENT template <typename Write>
void VONAR_CLIENT_T::_WritePostBy(DWORD cbyBuff, BOOL bIsData, Write write) {
  // Counters are checked before the write and advanced only after it succeeds, so a failed write
  // leaves them at the bytes really sent. A zero-byte write does nothing.
  if (!m_hRequest) ThrowHttpException("CHttpClientT::_WritePost: m_hRequest can not be NULL.", 0);
  if (cbyBuff == 0) return;
  if (bIsData) {
    m_objPostStat._TestAddPostedBytes(cbyBuff);
  } else {
    m_objPostStat._TestAddActualPostedBytes(cbyBuff);
  }
  // Nothing goes past the length announced to the server.
  if (CheckedAdd(m_objPostStat.ActualPostedByte(), cbyBuff) > m_objPostStat.ActualTotalByte())
    ThrowHttpException(112);
  write();
  if (bIsData) {
    m_objPostStat._AddPostedBytes(cbyBuff);
  } else {
    m_objPostStat._AddActualPostedBytes(cbyBuff);
  }
}

// A failing step ends the context before the exception goes on.
VONAR_CLIENT template <typename Step>
typename VONAR_CLIENT_T::CHttpResponse* VONAR_CLIENT_T::_GuardedStep(Step step) {
  try {
    return step();
  } catch (...) {
    if (m_objPostStat.IsActive()) _ClosePostContext();
    RethrowAsHttpException();
  }
}

VONAR_CLIENT typename VONAR_CLIENT_T::CHttpResponse* VONAR_CLIENT_T::_ProceedPostContext(DWORD nDesired) {
  if (!m_objPostStat.IsActive()) ThrowHttpException(104);
  if (!m_hInternet) ThrowHttpException("CHttpClientT::_ProceedPostContext: m_hInternet can not be NULL.", 0);
  if (!m_hConnection) ThrowHttpException("CHttpClientT::_ProceedPostContext: m_hConnection can not be NULL.", 0);
  if (!m_hRequest) ThrowHttpException("CHttpClientT::_ProceedPostContext: m_hRequest can not be NULL.", 0);
  if (nDesired == 0) ThrowHttpException("CHttpClientT::_ProceedPostContext: nDesired can not be zero.", 0);
  // Each call does one step. At an entry boundary, it either finishes (every pair sent: end the
  // request and return the response) or writes "&", the name and "=" and starts the next entry
  // with its encoded value cached. Otherwise it writes up to nDesired bytes of that value. With
  // nDesired 1 and pairs a=1, bb=22, the writes are "a=", "1", "&bb=", "2", "2", and then the
  // response.
  return _GuardedStep([&]() -> CHttpResponse* {
    if (m_objPostStat.PostedCount() == 0 || m_objPostStat.CurrParamIsComplete()) {
      if (m_objPostStat.PostedCount() == m_objPostStat.TotalCount()) {
        HttpTool::EndRequest(m_hRequest);
        return _ReleasePostResponse();
      }
      DWORD index = m_objPostStat.PostedCount();
      DWORD flags = m_mapParam.GetFlagAt(index);
      if (index) _WritePost("&", 1, FALSE);
      _WritePost(_UrlPart(m_mapParam.GetKeyAt(index), flags & ParamEncodedName));
      _WritePost("=", 1, FALSE);
      m_strCurrValue = _UrlPart(m_mapParam.GetValueAt(index), flags & ParamEncodedValue);
      m_objPostStat._StartNewEntry(m_mapParam.GetKeyAt(index), CheckedLength(m_strCurrValue.size()));
      return nullptr;
    }
    DWORD posted = m_objPostStat.CurrParamPostedByte();
    // Never more than the current value still has to send, so a large nDesired finishes the value
    // in one write.
    DWORD n = std::min(nDesired, m_objPostStat.CurrParamRemainByte());
    _WritePost(m_strCurrValue.data() + posted, n, TRUE);
    return nullptr;
  });
}

VONAR_CLIENT typename VONAR_CLIENT_T::CHttpResponse* VONAR_CLIENT_T::_ProceedUploadContext(DWORD nDesired) {
  if (!m_objPostStat.IsActive()) ThrowHttpException(104);
  if (!m_hInternet) ThrowHttpException("CHttpClientT::_ProceedUploadContext: m_hInternet can not be NULL.", 0);
  if (!m_hConnection) ThrowHttpException("CHttpClientT::_ProceedUploadContext: m_hConnection can not be NULL.", 0);
  if (!m_hRequest) ThrowHttpException("CHttpClientT::_ProceedUploadContext: m_hRequest can not be NULL.", 0);
  if (nDesired == 0) ThrowHttpException("CHttpClientT::_ProceedUploadContext: nDesired can not be zero.", 0);
  // The request is finished only when the bytes sent equal the announced length. So after the last
  // part, one more call writes the closing boundary, and the call after that returns the response.
  return _GuardedStep([&]() -> CHttpResponse* {
    const std::string boundary = _Boundary();
    if (m_objPostStat.ActualPostedByte() == m_objPostStat.ActualTotalByte()) {
      HttpTool::EndRequest(m_hRequest);
      return _ReleasePostResponse();
    }
    // With no parameters, the only body is the closing boundary with a leading CRLF, the B + 8
    // bytes counted in BeginUpload.
    if (m_objPostStat.TotalCount() == 0) {
      _WritePost("\r\n--" + boundary + "--\r\n");
      return nullptr;
    }
    if (m_objPostStat.PostedCount() == 0 || m_objPostStat.CurrParamIsComplete()) {
      if (m_objPostStat.PostedCount() == m_objPostStat.TotalCount()) {
        _WritePost("--" + boundary + "--\r\n");
        return nullptr;
      }
      DWORD index = m_objPostStat.PostedCount();
      LPCSTR name = m_mapParam.GetKeyAt(index);
      LPCSTR value = m_mapParam.GetValueAt(index);
      BOOL isFile = (m_mapParam.GetFlagAt(index) & ParamFile) != 0;
      // A part header is "--", the boundary, CRLF, and a Content-Disposition with the escaped
      // name. A file part adds the escaped path as filename and its Content-Type.
      std::string head = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + _PartText(name, true);
      DWORD size;
      if (isFile) {
        // Counted before _StartNewEntry, so the number of files started so far is this file's slot
        // in the parallel vectors.
        DWORD file = m_objPostStat.PostedFileCount();
        size = m_anFileSizes[file];
        head += "\"; filename=\"" + _PartText(value, true) + "\"\r\nContent-Type: " + m_aszMimeTypes[file] +
                "\r\n\r\n";
      } else {
        m_strCurrValue = _PartText(value, false);
        size = CheckedLength(m_strCurrValue.size());
        head += "\"\r\n\r\n";
      }
      _WritePost(head);
      m_objPostStat._StartNewEntry(name, size, isFile, isFile ? value : nullptr);
      // A part with no data gets no data steps, so its closing CRLF is written right after the
      // header.
      if (size == 0) _WritePost("\r\n", 2, FALSE);
      return nullptr;
    }
    // Once this entry is started it counts itself, which is why the current file's handle is at
    // PostedFileCount - 1.
    DWORD n = std::min(nDesired, m_objPostStat.CurrParamRemainByte());
    if (m_objPostStat.CurrParamIsFile()) {
      // The file is read straight into the send buffer as it has room.
      _WritePostFile(m_ahPostedFiles[m_objPostStat.PostedFileCount() - 1], n);
    } else {
      _WritePost(m_strCurrValue.data() + m_objPostStat.CurrParamPostedByte(), n, TRUE);
    }
    // Each part's closing CRLF follows its last data byte in the same call.
    if (m_objPostStat.CurrParamIsComplete()) _WritePost("\r\n", 2, FALSE);
    return nullptr;
  });
}

VONAR_CLIENT void VONAR_CLIENT_T::_EndPostContext(HINTERNET& hInternet, HINTERNET& hConnection,
                                                  HINTERNET& hRequest) {
  // The handles go to the caller and the members become null, so CancelPostContext and the
  // destructor never close them a second time. The files are closed, the MIME strings freed, the
  // cached value released, and both stats deactivated.
  hInternet = m_hInternet;
  hConnection = m_hConnection;
  hRequest = m_hRequest;
  m_hInternet = m_hConnection = m_hRequest = nullptr;
  for (HANDLE file : m_ahPostedFiles)
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  for (LPSTR mime : m_aszMimeTypes) delete[] mime;
  m_ahPostedFiles.clear();
  m_aszMimeTypes.clear();
  m_anFileSizes.clear();
  m_strCurrValue.clear();
  m_strCurrValue.shrink_to_fit();
  m_objPostStat._MakeInactive();
  m_objInitialStat._MakeInactive();
}

// Used on failure and on cancel: the context ends and its handles are closed rather than handed
// on.
VONAR_CLIENT void VONAR_CLIENT_T::_ClosePostContext() {
  HINTERNET hInternet, hConnection, hRequest;
  _EndPostContext(hInternet, hConnection, hRequest);
  HttpTool::CloseInternetHandle(hRequest);
  HttpTool::CloseInternetHandle(hConnection);
  HttpTool::CloseInternetHandle(hInternet);
}

// Used when the body is complete: the new response owns the three handles. If it cannot be
// allocated, they are closed and 102 is thrown.
VONAR_CLIENT typename VONAR_CLIENT_T::CHttpResponse* VONAR_CLIENT_T::_ReleasePostResponse() {
  if (!m_objPostStat.IsActive())
    ThrowHttpException("CHttpClientT::_ReleasePostResponse: The post context is not active.", 0);
  HINTERNET hInternet, hConnection, hRequest;
  _EndPostContext(hInternet, hConnection, hRequest);
  auto* response = new (std::nothrow) CHttpResponse(hInternet, hConnection, hRequest);
  if (!response) {
    HttpTool::CloseInternetHandle(hRequest);
    HttpTool::CloseInternetHandle(hConnection);
    HttpTool::CloseInternetHandle(hInternet);
    ThrowHttpException(102);
  }
  return response;
}

VONAR_CLIENT BOOL VONAR_CLIENT_T::CancelPostContext() {
  // Returns TRUE only when a context was active and is now closed.
  if (!m_objPostStat.IsActive()) return FALSE;
  _ClosePostContext();
  return TRUE;
}

VONAR_CLIENT typename VONAR_CLIENT_T::CHttpPostStat& VONAR_CLIENT_T::QueryPostStat(CHttpPostStat& objPostStat) const {
  // Before the first Proceed of a context with parameters, the copy shows the first entry as
  // already started. A caller reading progress then sees the first name and size, not an empty
  // entry. The argument is filled and returned.
  if (m_objPostStat.IsActive() && m_objPostStat.TotalCount() > 0 && m_objPostStat.PostedCount() == 0) {
    objPostStat = m_objInitialStat;
  } else {
    objPostStat = m_objPostStat;
  }
  return objPostStat;
}

#undef VONAR_CLIENT
#undef VONAR_CLIENT_T

// Generates every member for CHttpToolA and CHttpEncoderA here, because the member definitions are
// in this file and not in the header.
template class CHttpClientT<CHttpToolA, CHttpEncoderA>;

}  // namespace Vonar
