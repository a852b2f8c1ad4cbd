#include "platform/canon/gphoto/settingsfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "platform/win32/trace.h"

namespace tavgp {

namespace {

// libgphoto2 keeps at most 512 settings of under 800 bytes each: a larger file is not its own.
constexpr size_t kMaxFile = 1 << 20;
// The network cameras' identity: libgphoto2 makes one the first time and the camera pairs with
// it, so it stays in the file whoever made it.
constexpr const char* kNetworkIdentity = "ptp2_ip=";
constexpr const char* kPresent = "present\n";
constexpr const char* kAbsent = "absent\n";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// "id=key=" of a setting's line; empty for a line that is not one.
std::string SettingName(const std::string& line) {
  size_t first = line.find('=');
  size_t second = first == std::string::npos ? first : line.find('=', first + 1);
  return second == std::string::npos ? std::string() : line.substr(0, second + 1);
}

bool MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; }

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

}  // namespace

std::optional<std::string> ReadSmallFile(const std::string& path, size_t limit) {
  // Never waits on something that is not a plain file (a FIFO put in its place).
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return std::nullopt;
  }
  std::string text;
  char buffer[8192];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || text.size() + size_t(n) > limit) {
      close(fd);
      return std::nullopt;
    }
    text.append(buffer, size_t(n));
  }
  close(fd);
  return text;
}

bool ReplaceFile(const std::string& path, const std::string& text, mode_t mode) {
  // A link is followed: the file it names is replaced, the link stays.
  std::string target = path;
  char resolved[PATH_MAX];
  struct stat link;
  if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && realpath(path.c_str(), resolved)) target = resolved;
  struct stat old;
  if (stat(target.c_str(), &old) == 0) mode = old.st_mode & 07777;  // never wider than it was
  std::string temp = FolderOf(target) + "/." + target.substr(target.find_last_of('/') + 1) + ".tavorin-" +
                     std::to_string(getpid()) + ".tmp";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = fchmod(fd, mode) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

UserSettingsFile::UserSettingsFile(std::string path, std::string keptPath)
    : m_path(std::move(path)), m_keptPath(std::move(keptPath)) {}

UserSettingsFile UserSettingsFile::ForThisUser() {
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return UserSettingsFile("", "");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base = config && config[0] == '/' ? config : std::string(home) + "/.config";
  return UserSettingsFile(std::string(home) + "/.gphoto/settings", base + "/tavorin/libgphoto2-settings.kept");
}

std::string UserSettingsFile::Wanted(const std::string& now) const {
  std::string wanted = m_users.value_or("");
  std::set<std::string> names;
  for (const std::string& line : Lines(wanted)) names.insert(SettingName(line));
  for (const std::string& line : Lines(now)) {
    std::string name = SettingName(line);
    if (name.rfind(kNetworkIdentity, 0) != 0 || !names.insert(name).second) continue;
    if (!wanted.empty() && wanted.back() != '\n') wanted += '\n';
    wanted += line + '\n';
  }
  return wanted;
}

bool UserSettingsFile::WriteFile(const std::string& text) {
  if (ReplaceFile(m_path, text, 0600)) return true;
  TRACE("tavgp - cannot put back %s: %s\n", m_path.c_str(), std::strerror(errno));
  return false;
}

void UserSettingsFile::RecoverDeadRun() {
  if (m_keptPath.empty() || m_taken) return;
  std::optional<std::string> kept = ReadSmallFile(m_keptPath, kMaxFile + 16);
  if (!kept) return;
  if (kept->rfind(kPresent, 0) == 0) {
    m_users = kept->substr(std::strlen(kPresent));
  } else if (*kept == kAbsent) {
    m_users.reset();
  } else {
    unlink(m_keptPath.c_str());  // not a copy of ours
    return;
  }
  std::optional<std::string> now = ReadSmallFile(m_path, kMaxFile);
  std::string wanted = Wanted(now.value_or(""));
  bool done = true;
  if (!m_users && wanted.empty()) {
    if (now) done = unlink(m_path.c_str()) == 0 || errno == ENOENT;
  } else if (wanted != now) {
    done = WriteFile(wanted);
  }
  TRACE("tavgp - a run that ended early left libgphoto2's settings changed: %s\n", done ? "put back" : "not put back");
  // Kept until the file is the user's again.
  if (done) unlink(m_keptPath.c_str());
  m_users.reset();
}

bool UserSettingsFile::Take() {
  if (m_taken) return true;
  if (m_path.empty()) return false;
  errno = 0;
  std::optional<std::string> users = ReadSmallFile(m_path, kMaxFile);
  if (!users && errno != ENOENT) return false;  // a file it cannot read is left alone
  std::string kept = users ? kPresent + *users : std::string(kAbsent);
  // Without the copy the file is still put back; only a run that dies cannot be mended.
  if (!MakeFolder(FolderOf(FolderOf(m_keptPath))) || !MakeFolder(FolderOf(m_keptPath)) ||
      !ReplaceFile(m_keptPath, kept, 0600))
    TRACE("tavgp - cannot keep a copy of libgphoto2's settings in %s: %s\n", m_keptPath.c_str(),
          std::strerror(errno));
  if (!users && MakeFolder(FolderOf(m_path))) {
    // libgphoto2 rewrites the file in place, keeping the mode it finds.
    int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) close(fd);
  }
  m_users = std::move(users);
  m_taken = true;
  return true;
}

std::optional<std::string> UserSettingsFile::UsersValue(const std::string& id, const std::string& key) const {
  if (!m_users) return std::nullopt;
  std::string name = id + "=" + key + "=";
  for (const std::string& line : Lines(*m_users))
    if (line.rfind(name, 0) == 0) return line.substr(name.size());
  return std::nullopt;
}

bool UserSettingsFile::PutBack() {
  if (!m_taken) return true;
  // Read whole each time (a few lines): a rewrite within the file system's clock tick that
  // keeps the size looks unchanged to its time stamps.
  std::optional<std::string> text = ReadSmallFile(m_path, kMaxFile);
  std::string wanted = Wanted(text.value_or(""));
  if (wanted == text.value_or("") && (text || !m_users)) return true;
  return WriteFile(wanted);
}

void UserSettingsFile::Release() {
  if (!m_taken) return;
  bool mended = PutBack();
  // There was no file: one left empty goes again (the network identity keeps it otherwise).
  if (!m_users) {
    std::optional<std::string> text = ReadSmallFile(m_path, kMaxFile);
    if (text && text->empty()) unlink(m_path.c_str());
  }
  // A file that could not be put back is mended at the next start.
  if (mended) unlink(m_keptPath.c_str());
  m_taken = false;
  m_users.reset();
}

}  // namespace tavgp
