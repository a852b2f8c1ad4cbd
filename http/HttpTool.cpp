/*
 * Wraps the WinINet, file and code-page calls that the HTTP client needs in CHttpToolA helpers.
 * Each helper checks its arguments through Require and turns every failed call into
 * ThrowHttpException with its own code and, where there is one, the Win32 error. Strings it
 * returns are new[] arrays: Copy, QueryText, the code-page conversions and GetMimeType. A request
 * runs OpenInternet, OpenConnection, OpenRequest and AddHeader. It then either sends the whole
 * body with SendRequest, or calls SendRequestEx, writes with InternetWriteFile or
 * InternetWriteFileFrom, and finishes with EndRequest. After that the status, headers and body are
 * read back.
 */
#include "http/HttpTool.h"

#include <cstring>
#include <new>

#include "http/HttpCheckedMath.h"
#include "http/HttpClientException.h"
#include "platform/win32/codepage.h"
#include "platform/win32/error.h"
#include "platform/win32/fileio.h"
#include "platform/win32/handle.h"
#include "platform/wininet/urlmon.h"

namespace Vonar {

namespace {

// Precondition checks throw with the given message and error 0.
void Require(bool condition, LPCSTR message) {
  if (!condition) ThrowHttpException(message, 0);
}

// Uses nothrow new so that running out of memory throws ThrowHttpException(102) instead of
// std::bad_alloc.
template <typename T>
T* NewArray(size_t count) {
  T* p = new (std::nothrow) T[count];
  if (!p) ThrowHttpException(102);
  return p;
}

// CheckedLength and CheckedAdd guard the size before new[], and the memcpy copies the terminator
// along with the text.
LPSTR Copy(LPCSTR text) {
  size_t length = std::strlen(text);
  LPSTR copy = NewArray<char>(CheckedAdd(CheckedLength(length), 1));
  std::memcpy(copy, text, length + 1);
  return copy;
}

// Text answers of HttpQueryInfo: asked once for the size, then into a buffer of that size.
LPSTR QueryText(HINTERNET hRequest, DWORD level, LPCSTR name, DWORD* pnIdx, bool* missing) {
  DWORD index = pnIdx ? *pnIdx : 0;
  // For HTTP_QUERY_CUSTOM, WinINet reads the header name from the buffer itself, so the name is
  // copied in here and again into any larger buffer. Without a name the buffer starts at one byte.
  size_t nameSize = name ? std::strlen(name) + 1 : 1;
  DWORD size = CheckedLength(nameSize);
  LPSTR buffer = NewArray<char>(size);
  if (name) std::memcpy(buffer, name, nameSize);
  // There are at most two attempts. The first may fail with ERROR_INSUFFICIENT_BUFFER and report
  // the needed length, and the second uses that length. Example: a 12-byte name buffer and a
  // 40-byte value give length 40, then a 40-byte buffer succeeds.
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD length = size;
    DWORD tryIndex = index;  // a failed query must not move the caller's index
    if (::HttpQueryInfoA(hRequest, level, buffer, &length, pnIdx ? &tryIndex : nullptr)) {
      if (pnIdx) *pnIdx = tryIndex;
      return buffer;
    }
    DWORD error = GetLastError();
    // Only callers that pass missing get null for an absent header; GetStatusText passes none, so
    // for it absence throws 400.
    if (error == ERROR_HTTP_HEADER_NOT_FOUND && missing) {
      delete[] buffer;
      *missing = true;
      return nullptr;
    }
    // A second shortfall, or a reported length no bigger than the current buffer, would make no
    // progress, so both throw.
    if (error != ERROR_INSUFFICIENT_BUFFER || attempt == 1 || length <= size) {
      delete[] buffer;
      ThrowHttpException(400, error);
    }
    LPSTR bigger = new (std::nothrow) char[length];
    if (!bigger) {
      delete[] buffer;
      ThrowHttpException(102);
    }
    if (name) std::memcpy(bigger, name, nameSize);
    delete[] buffer;
    buffer = bigger;
    size = length;
  }
  delete[] buffer;
  ThrowHttpException(400, ERROR_INSUFFICIENT_BUFFER);
}

// Fills the send buffer from a file; what went wrong is kept for the caller's exception.
struct FileBodyReader {
  // ended and failed tell the write loop which of Fill's two FALSE returns happened, because the
  // failing write call only reports failure.
  HANDLE file;
  bool ended = false;
  bool failed = false;
  DWORD error = 0;

  // Fill must deliver exactly size bytes. A short read means the file holds fewer bytes than the
  // body announced, and the last error is set to ERROR_HANDLE_EOF.
  static BOOL Fill(void* context, LPVOID buffer, DWORD size) {
    auto* reader = static_cast<FileBodyReader*>(context);
    DWORD read = 0;
    if (!::ReadFile(reader->file, buffer, size, &read, nullptr)) {
      reader->failed = true;
      reader->error = GetLastError();
      return FALSE;
    }
    if (read < size) {
      reader->ended = true;  // the file is shorter than announced
      SetLastError(ERROR_HANDLE_EOF);
      return FALSE;
    }
    return TRUE;
  }
};

}  // namespace

// Refuses the UTF-8 and UTF-7 code pages and returns null for null input. It converts in two
// calls: the first, with source length -1, counts the bytes including the terminator, and the
// second fills a new[] buffer of that size.
LPSTR CHttpToolA::Unicode2Ansi(LPCWSTR szStr, UINT CodePage) {
  Require(CodePage != 65001 && CodePage != 65000,
          "CHttpToolA::Unicode2Ansi: CP_UTF8 and CP_UTF7 can not be used for the CodePage parameter.");
  if (!szStr) return nullptr;
  int size = WideCharToMultiByte(CodePage, 0, szStr, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) ThrowHttpException(600, GetLastError());
  LPSTR text = NewArray<char>(static_cast<size_t>(size));
  if (WideCharToMultiByte(CodePage, 0, szStr, -1, text, size, nullptr, nullptr) <= 0) {
    DWORD error = GetLastError();
    delete[] text;
    ThrowHttpException(600, error);
  }
  return text;
}

// Same two-call pattern as Unicode2Ansi, counting wide characters including the terminator.
LPWSTR CHttpToolA::Ansi2Unicode(LPCSTR szStr, UINT CodePage) {
  Require(CodePage != 65001 && CodePage != 65000,
          "CHttpToolA::Ansi2Unicode: CP_UTF8 and CP_UTF7 can not be used for the CodePage parameter.");
  if (!szStr) return nullptr;
  int size = MultiByteToWideChar(CodePage, 0, szStr, -1, nullptr, 0);
  if (size <= 0) ThrowHttpException(601, GetLastError());
  LPWSTR text = NewArray<WCHAR>(static_cast<size_t>(size));
  if (MultiByteToWideChar(CodePage, 0, szStr, -1, text, size) <= 0) {
    DWORD error = GetLastError();
    delete[] text;
    ThrowHttpException(601, error);
  }
  return text;
}

// The caller owns the returned handle and closes it with CloseInternetHandle.
HINTERNET CHttpToolA::OpenInternet(LPCSTR szUserAgent, DWORD dwAccessType, LPCSTR szProxyName, LPCSTR szProxyBypass,
                                   DWORD dwFlags) {
  HINTERNET handle = ::InternetOpenA(szUserAgent, dwAccessType, szProxyName, szProxyBypass, dwFlags);
  if (!handle) ThrowHttpException(402, GetLastError());
  return handle;
}

void CHttpToolA::SetOption(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength) {
  Require(hInternet, "CHttpToolA::SetOption: hInternet can not be NULL.");
  if (!::InternetSetOptionA(hInternet, dwOption, lpBuffer, dwBufferLength)) ThrowHttpException(410, GetLastError());
}

// Takes the handle by reference and nulls it, so a second call finds null and does nothing.
void CHttpToolA::CloseInternetHandle(HINTERNET& hInternet) {
  if (hInternet) ::InternetCloseHandle(hInternet);
  hInternet = nullptr;
}

// The service is fixed to HTTP; the port and the optional account go straight to InternetConnectA.
HINTERNET CHttpToolA::OpenConnection(HINTERNET hInternet, LPCSTR szServerAddr, INTERNET_PORT nPort, LPCSTR szUsrName,
                                     LPCSTR szUsrPwd) {
  Require(hInternet, "CHttpToolA::OpenConnection: hInternet can not be NULL.");
  Require(szServerAddr, "CHttpToolA::OpenConnection: szServerAddr can not be NULL.");
  Require(*szServerAddr, "CHttpToolA::OpenConnection: szServerAddr can not be an empty string.");
  HINTERNET handle =
      ::InternetConnectA(hInternet, szServerAddr, nPort, szUsrName, szUsrPwd, INTERNET_SERVICE_HTTP, 0, 0);
  if (!handle) ThrowHttpException(403, GetLastError());
  return handle;
}

// The trailing UINT is ignored. Every request asks for HTTP/1.1 and accepts any type.
HINTERNET CHttpToolA::OpenRequest(HINTERNET hConnection, LPCSTR szMethod, LPCSTR szObjectName, DWORD dwFlags,
                                  LPCSTR szReferer, UINT) {
  Require(hConnection, "CHttpToolA::OpenRequest: hConnection can not be NULL.");
  Require(szObjectName, "CHttpToolA::OpenRequest: szObjectName can not be NULL.");
  Require(*szObjectName, "CHttpToolA::OpenRequest: szObjectName can not be an empty string.");
  // HttpOpenRequestA expects the accept-type list to end with a null entry.
  LPCSTR acceptTypes[] = {"*/*", nullptr};
  HINTERNET handle =
      ::HttpOpenRequestA(hConnection, szMethod, szObjectName, "HTTP/1.1", szReferer, acceptTypes, dwFlags, 0);
  if (!handle) ThrowHttpException(404, GetLastError());
  return handle;
}

void CHttpToolA::AddHeader(HINTERNET hRequest, LPCSTR szName, LPCSTR szValue, UINT) {
  Require(hRequest, "CHttpToolA::AddHeader: hRequest can not be NULL.");
  Require(szName, "CHttpToolA::AddHeader: szName can not be NULL.");
  // Builds one "Name: value\r\n" line; a null value gives an empty value.
  std::string line;
  // String building can throw bad_alloc, which is mapped to code 102 like other allocation
  // failures.
  try {
    line = std::string(szName) + ": " + (szValue ? szValue : "") + "\r\n";
  } catch (const std::bad_alloc&) {
    ThrowHttpException(102);
  }
  if (!::HttpAddRequestHeadersA(hRequest, line.c_str(), CheckedLength(line.size()), HTTP_ADDREQ_FLAG_ADD))
    ThrowHttpException(405, GetLastError());
}

// The body is taken as a null-terminated string, so its length comes from strlen and it cannot
// carry zero bytes; a null szPosted sends no body.
void CHttpToolA::SendRequest(HINTERNET hRequest, LPCSTR szPosted, UINT) {
  Require(hRequest, "CHttpToolA::SendRequest: hRequest can not be NULL.");
  DWORD length = szPosted ? CheckedLength(std::strlen(szPosted)) : 0;
  if (!::HttpSendRequestA(hRequest, nullptr, 0, const_cast<LPSTR>(szPosted), length))
    ThrowHttpException(406, GetLastError());
}

// Only announces the total body size. The bytes follow through InternetWriteFile or
// InternetWriteFileFrom, and EndRequest finishes the request.
void CHttpToolA::SendRequestEx(HINTERNET hRequest, DWORD dwPostedSize) {
  Require(hRequest, "CHttpToolA::SendRequestEx: hRequest can not be NULL.");
  INTERNET_BUFFERSA buffers{};
  buffers.dwStructSize = sizeof buffers;
  buffers.dwBufferTotal = dwPostedSize;
  if (!::HttpSendRequestExA(hRequest, &buffers, nullptr, 0, 0)) ThrowHttpException(407, GetLastError());
}

void CHttpToolA::InternetWriteFile(HINTERNET hRequest, const BYTE* pbyBuff, DWORD cbyBuff) {
  Require(hRequest, "CHttpToolA::InternetWriteFile: hRequest can not be NULL.");
  Require(pbyBuff, "CHttpToolA::InternetWriteFile: pbyBuff can not be NULL.");
  Require(cbyBuff, "CHttpToolA::InternetWriteFile: cbyBuff can not be zero.");
  // Loops because a write may take fewer bytes than offered. Example: 10 bytes with 4 written
  // leaves 6 for the next pass. A zero or oversized count throws instead of looping forever or
  // wrapping cbyBuff.
  while (cbyBuff > 0) {
    DWORD written = 0;
    if (!::InternetWriteFile(hRequest, pbyBuff, cbyBuff, &written)) ThrowHttpException(408, GetLastError());
    if (written == 0 || written > cbyBuff) ThrowHttpException(408, ERROR_INTERNET_INTERNAL_ERROR);
    pbyBuff += written;
    cbyBuff -= written;
  }
}

void CHttpToolA::InternetWriteFileFrom(HINTERNET hRequest, HANDLE hFile, DWORD cbyBuff) {
  Require(hRequest, "CHttpToolA::InternetWriteFileFrom: hRequest can not be NULL.");
  Require(hFile, "CHttpToolA::InternetWriteFileFrom: hFile can not be NULL.");
  Require(cbyBuff, "CHttpToolA::InternetWriteFileFrom: cbyBuff can not be zero.");
  // After a failed write, a read error from the file throws 602 with the file's error, a short
  // file throws 105, and anything else throws 408 with WinINet's error.
  FileBodyReader reader{hFile};
  const INTERNET_BODY_READER body{&FileBodyReader::Fill, &reader};
  while (cbyBuff > 0) {
    DWORD written = 0;
    if (!::InternetWriteFileFrom(hRequest, cbyBuff, &body, &written)) {
      if (reader.failed) ThrowHttpException(602, reader.error);
      if (reader.ended) ThrowHttpException(105);
      ThrowHttpException(408, GetLastError());
    }
    if (written == 0 || written > cbyBuff) ThrowHttpException(408, ERROR_INTERNET_INTERNAL_ERROR);
    // No pointer advances here because Fill continues from the file's current position.
    cbyBuff -= written;
  }
}

void CHttpToolA::EndRequest(HINTERNET hRequest) {
  Require(hRequest, "CHttpToolA::EndRequest: hRequest can not be NULL.");
  if (!::HttpEndRequestA(hRequest, nullptr, 0, 0)) ThrowHttpException(409, GetLastError());
}

// Asking for the number form makes the status arrive as a DWORD, with no text buffer.
DWORD CHttpToolA::GetStatusCode(HINTERNET hRequest) {
  DWORD status = 0, length = sizeof status;
  if (!::HttpQueryInfoA(hRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr))
    ThrowHttpException(400, GetLastError());
  return status;
}

LPSTR CHttpToolA::GetStatusText(HINTERNET hRequest) {
  Require(hRequest, "CHttpToolA::GetStatusText: hRequest can not be NULL.");
  return QueryText(hRequest, HTTP_QUERY_STATUS_TEXT, nullptr, nullptr, nullptr);
}

// Returns FALSE when the reply has no Content-Length and leaves cbContLen unchanged; any other
// failure throws.
BOOL CHttpToolA::GetContentLength(HINTERNET hRequest, DWORD& cbContLen) {
  DWORD value = 0, length = sizeof value;
  if (!::HttpQueryInfoA(hRequest, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &value, &length, nullptr)) {
    DWORD error = GetLastError();
    if (error == ERROR_HTTP_HEADER_NOT_FOUND) return FALSE;
    ThrowHttpException(400, error);
  }
  cbContLen = value;
  return TRUE;
}

// pnIdx picks among repeated headers and moves only on success. A missing header returns null
// instead of throwing.
LPSTR CHttpToolA::GetHeader(HINTERNET hRequest, LPCSTR szName, DWORD* pnIdx) {
  Require(hRequest, "CHttpToolA::GetHeader: hRequest can not be NULL.");
  Require(szName, "CHttpToolA::GetHeader: szName can not be NULL.");
  bool missing = false;
  return QueryText(hRequest, HTTP_QUERY_CUSTOM, szName, pnIdx, &missing);
}

// Returns the count read; a successful read of 0 bytes marks the end of the body.
DWORD CHttpToolA::InternetReadFile(HINTERNET hRequest, BYTE* pbyBuff, DWORD cbyBuff) {
  DWORD read = 0;
  if (!::InternetReadFile(hRequest, pbyBuff, cbyBuff, &read)) ThrowHttpException(401, GetLastError());
  return read;
}

BOOL CHttpToolA::FileExists(LPCSTR szFilePath) {
  Require(szFilePath, "CHttpToolA::FileExists: szFilePath can not be NULL.");
  // Opens with no access rights only to test the path, so an existing file that CreateFileA
  // refuses counts as absent.
  HANDLE file = ::CreateFileA(szFilePath, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  ::CloseHandle(file);
  return TRUE;
}

// Returns INVALID_HANDLE_VALUE on failure instead of throwing, leaving the decision to the caller.
HANDLE CHttpToolA::OpenFile(LPCSTR szFilePath) {
  Require(szFilePath, "CHttpToolA::OpenFile: szFilePath can not be NULL.");
  return ::CreateFileA(szFilePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                       nullptr);
}

HANDLE CHttpToolA::CreateFileAlwaysToWrite(LPCSTR szFilePath) {
  Require(szFilePath, "CHttpToolA::CreateFileAlwaysToWrite: szFilePath can not be NULL.");
  // Creates the file or truncates an existing one, with no sharing while it is open.
  return ::CreateFileA(szFilePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
}

DWORD CHttpToolA::GetFileSize(HANDLE hFile, LPCSTR szFilePath) {
  Require(hFile, "CHttpToolA::GetFileSize: hFile can not be NULL.");
  Require(szFilePath, "CHttpToolA::GetFileSize: szFilePath can not be NULL.");
  DWORD high = 0;
  DWORD size = ::GetFileSize(hFile, &high);
  // GetLastError is needed because INVALID_FILE_SIZE can also be a real low word when the file
  // size is 4 GiB or more.
  if (size == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) ThrowHttpException(605, GetLastError(), szFilePath);
  // Bodies are announced in 32 bits: a file of 4 GiB or more cannot be sent.
  if (high != 0) ThrowHttpException(112);
  return size;
}

LPSTR CHttpToolA::GetMimeType(HANDLE hFile, UINT CodePage) {
  Require(hFile, "CHttpToolA::GetMimeType: hFile can not be NULL.");
  // An invalid handle, an unknown type or a failed sniff yields a new copy of
  // application/octet-stream.
  if (hFile == INVALID_HANDLE_VALUE) return Copy("application/octet-stream");
  BYTE head[256];
  DWORD read = 0;
  if (!::ReadFile(hFile, head, sizeof head, &read, nullptr)) ThrowHttpException(602, GetLastError());
  // Rewinds after sniffing the first 256 bytes so that a later upload of this handle starts at
  // byte 0.
  if (::SetFilePointer(hFile, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
    ThrowHttpException(604, GetLastError());
  LPWSTR mime = nullptr;
  if (FAILED(::FindMimeFromData(nullptr, nullptr, head, read, nullptr, 0, &mime, 0)) || !mime)
    return Copy("application/octet-stream");
  // The COM-allocated string is freed on both paths, including when the conversion throws.
  try {
    LPSTR text = Unicode2Ansi(mime, CodePage);
    ::CoTaskMemFree(mime);
    return text;
  } catch (...) {
    ::CoTaskMemFree(mime);
    throw;
  }
}

}  // namespace Vonar
