#include "sharing/EmailLogReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <string_view>

#include "sharing/ShareLogField.h"
#include "support/EmailAddress.h"

namespace {

std::string_view Trimmed(std::string_view field) {
  const char* blanks = " \t\r\n";
  size_t first = field.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  size_t last = field.find_last_not_of(blanks);
  return field.substr(first, last - first + 1);
}

// A logged e-mail as views into the log's text; a field that holds escapes points into `store`.
struct LogLine {
  std::string_view date, time, address, photo;
  bool sent = false;
  size_t hash = 0;  // of the (address, photo) pair
};

std::string_view Unescaped(std::string_view field, std::deque<std::string>& store) {
  if (field.find('%') == std::string_view::npos) return field;
  return store.emplace_back(UnescapeLogField(field));
}

bool ParseLine(std::string_view rest, LogLine& line, std::deque<std::string>& store) {
  std::string_view fields[5];
  int count = 0;
  while (count < 5) {
    size_t comma = rest.find(',');
    fields[count++] = Trimmed(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (count < 5 || fields[0].size() != 8 || fields[1].size() != 6) return false;
  for (std::string_view field : fields)
    if (field.find('\0') != std::string_view::npos) return false;
  std::string_view address = Unescaped(fields[2], store);
  if (!IsValidEmailAddress(address)) return false;
  line.date = fields[0];
  line.time = fields[1];
  line.address = address;
  line.sent = fields[3] == "1";
  line.photo = Unescaped(fields[4], store);
  const size_t hash = std::hash<std::string_view>()(line.address);
  line.hash = hash ^ (std::hash<std::string_view>()(line.photo) + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2));
  return true;
}

LoggedEmail ToLoggedEmail(const LogLine& line) {
  LoggedEmail email;
  email.date = CString(line.date.data(), static_cast<int>(line.date.size()));
  email.time = CString(line.time.data(), static_cast<int>(line.time.size()));
  email.address = CString(line.address.data(), static_cast<int>(line.address.size()));
  email.sent = line.sent;
  email.photo = CString(line.photo.data(), static_cast<int>(line.photo.size()));
  return email;
}

// The (address, photo) pairs already seen: an open-addressing table of line numbers beside the
// upper half of their pair's hash, so that a long log costs about one probe of one flat array
// per line, and another line is read only when the hashes agree.
class PairTable {
 public:
  explicit PairTable(const std::vector<LogLine>& lines) : m_lines(lines) {
    size_t capacity = 16;
    while (capacity < 2 * lines.size()) capacity *= 2;
    m_slots.assign(capacity, 0);
  }
  /// False when the line's pair was there already.
  bool Insert(size_t index) {
    const LogLine& line = m_lines[index];
    const uint64_t mark = (static_cast<uint64_t>(line.hash) >> 32) << 32;
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = line.hash & mask;; slot = (slot + 1) & mask) {
      const uint64_t taken = m_slots[slot];
      if (!taken) {
        m_slots[slot] = mark | (index + 1);
        return true;
      }
      if ((taken & ~0xFFFFFFFFull) != mark) continue;
      const LogLine& other = m_lines[(taken & 0xFFFFFFFFull) - 1];
      if (other.hash == line.hash && other.address == line.address && other.photo == line.photo) return false;
    }
  }

 private:
  const std::vector<LogLine>& m_lines;
  std::vector<uint64_t> m_slots;  // upper half of the hash, and the line number + 1; 0 is free
};

}  // namespace

bool ParseEmailLogLine(const char* text, size_t length, LoggedEmail& email) {
  std::deque<std::string> store;
  LogLine line;
  if (!ParseLine(std::string_view(text, length), line, store)) return false;
  email = ToLoggedEmail(line);
  return true;
}

std::vector<LoggedEmail> FindUnsentEmails(std::string_view text) {
  // The text is parsed once; the pairs marked sent, then the first line of every other pair.
  std::deque<std::string> store;
  std::vector<LogLine> lines;
  lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    LogLine line;
    if (ParseLine(text.substr(start, end - start), line, store)) lines.push_back(line);
    start = end + 1;
  }
  if (lines.size() >= UINT32_MAX) lines.resize(UINT32_MAX - 1);  // more than a log of years could hold
  PairTable done(lines);
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].sent) done.Insert(i);
  std::vector<LoggedEmail> unsent;
  for (size_t i = 0; i < lines.size(); ++i)
    if (!lines[i].sent && done.Insert(i)) unsent.push_back(ToLoggedEmail(lines[i]));
  return unsent;
}

std::vector<LoggedEmail> FindUnsentEmails(const std::string& logText) {
  return FindUnsentEmails(std::string_view(logText));
}

std::vector<LoggedEmail> ReadUnsentEmails(const char* path) {
  int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
  if (fd < 0) return {};
  // A regular file is mapped (no copy of a long log); anything else is read to its end.
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    const size_t size = static_cast<size_t>(info.st_size);
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapped != MAP_FAILED) {
      close(fd);
      std::vector<LoggedEmail> unsent = FindUnsentEmails(std::string_view(static_cast<const char*>(mapped), size));
      munmap(mapped, size);
      return unsent;
    }
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return {};
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return FindUnsentEmails(text);
}

CString FormatLoggedDateTime(const LoggedEmail& email) {
  const CString& d = email.date;
  const CString& t = email.time;
  return d.Left(4) + "/" + d.Mid(4, 2) + "/" + d.Mid(6, 2) + " " + t.Left(2) + ":" + t.Mid(2, 2) + ":" + t.Mid(4, 2);
}
