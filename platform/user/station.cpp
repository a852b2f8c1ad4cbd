// The window station folder: handle blocks, published windows and liveness of processes.
#include "platform/user/station_p.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "platform/win32/process.h"
#include "platform/win32/stationfolder.h"
#include "platform/win32/trace.h"

namespace user_p {
namespace {

// The first four bytes of every list file; ParseList rejects a file whose opening differs, and
// kVersion must follow as the next dword.
const char kMagic[4] = {'T', 'V', 'S', 'T'};
const DWORD kVersion = 1;
// Station blocks are 1..0x3FFF; blocks from 0x4000 up are private to a process that could not
// take one, so its handles never collide with the station's (all stay below 0x80000000, which
// keeps them positive in a signed 4-byte field).
const DWORD kLastStationBlock = 0x3FFF;
const DWORD kPrivateBlockBase = 0x4000;
// ReadSmallFile stops appending once its data reaches this size, so a read can pass it by at most
// one 8192-byte buffer.
const size_t kMaxListFile = 4u << 20;
// Class names and titles are cut to 64 KiB when written, and a larger length field makes a read
// fail.
const DWORD kMaxTextField = 64u << 10;

// One process's parsed list file: its pid and start time, which together decide liveness, plus the
// blocks it took and its published windows.
struct PeerList {
  DWORD pid = 0;
  unsigned long long start = 0;
  std::vector<DWORD> blocks;
  std::vector<StationWindow> windows;
};

std::mutex g_mutex;  // guards everything below
std::vector<DWORD> g_blocks;
// The block handles are currently taken from; it fills the high 16 bits of each handle.
DWORD g_block = 0;
DWORD g_nextLow = 0;  // next low half in g_block; 0 = take a new block
// Counts private blocks handed out, so successive failures give 0x4000, 0x4001, and so on,
// wrapping after 0x4000 of them.
DWORD g_privateBlocks = 0;
std::map<DWORD, StationWindow> g_published;  // handle -> window, ours
// Set only when StationFolder finds a usable folder, and stays 0 otherwise.
DWORD g_pid = 0;

// A pid can be reused, so a process counts as alive only when its start time still matches the
// recorded one; kill with signal 0 only probes existence, and an EPERM result falls through to the
// start-time check.
bool IsAlive(DWORD pid, unsigned long long start) {
  if (pid == 0) return false;
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  unsigned long long now = GetProcessStartTime(pid);
  return now != 0 && now == start;
}

// Writes the dword in the host's byte order; Reader::Dword reads it back with memcpy, so writer
// and reader must share that order.
void PutDword(std::string& out, DWORD value) { out.append(reinterpret_cast<const char*>(&value), 4); }

// Length-prefixed text: "Notepad" becomes the dword 7 followed by seven bytes.
void PutText(std::string& out, const std::string& text) {
  std::string cut = text.substr(0, kMaxTextField);
  PutDword(out, static_cast<DWORD>(cut.size()));
  out += cut;
}

// A bounded reader over an untrusted list file.
struct Reader {
  // Holds a reference, so the string must outlive the Reader.
  const std::string& data;
  size_t at = 0;
  // Once a read fails, ok stays false and every later read returns 0 or "", so a caller can check
  // ok once after a run of reads.
  bool ok = true;
  DWORD Dword() {
    // Subtracting instead of adding at + 4 cannot overflow, since at never passes data.size().
    if (!ok || data.size() - at < 4) return ok = false, 0;
    DWORD value;
    std::memcpy(&value, data.data() + at, 4);
    at += 4;
    return value;
  }
  std::string Text() {
    DWORD size = Dword();
    if (!ok || size > kMaxTextField || data.size() - at < size) return ok = false, std::string();
    std::string text = data.substr(at, size);
    at += size;
    return text;
  }
};

// The layout is magic, version, pid, start time as low then high dword, block count and blocks,
// then window count and each window's handle, class and title; any bad magic, version, count or
// truncated field gives false.
bool ParseList(const std::string& data, PeerList* list) {
  if (data.size() < 8 || std::memcmp(data.data(), kMagic, 4) != 0) return false;
  Reader reader{data, 4};
  if (reader.Dword() != kVersion) return false;
  list->pid = reader.Dword();
  DWORD low = reader.Dword(), high = reader.Dword();
  // For example, low 0x10 and high 0x2 give the start time 0x200000010.
  list->start = (static_cast<unsigned long long>(high) << 32) | low;
  DWORD blocks = reader.Dword();
  if (!reader.ok || blocks > kLastStationBlock) return false;
  for (DWORD i = 0; i < blocks && reader.ok; ++i) list->blocks.push_back(reader.Dword());
  DWORD windows = reader.Dword();
  if (!reader.ok || windows > 65536) return false;
  for (DWORD i = 0; i < windows && reader.ok; ++i) {
    StationWindow window;
    window.hwnd = reader.Dword();
    // The pid is stored once per list and copied into each window.
    window.pid = list->pid;
    window.className = reader.Text();
    window.title = reader.Text();
    list->windows.push_back(window);
  }
  return reader.ok;
}

std::string ReadSmallFile(const std::string& path) {
  std::string data;
  // O_NOFOLLOW refuses a symlink at the final path component.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return data;
  char buffer[8192];
  ssize_t count;
  while ((count = read(fd, buffer, sizeof buffer)) > 0 && data.size() < kMaxListFile) data.append(buffer, count);
  close(fd);
  return data;
}

// For pid 1234 this gives "<folder>/1234.windows".
std::string ListPath(DWORD pid) { return StationFolder() + "/" + std::to_string(pid) + ".windows"; }

// The lists of the station's live processes (ours included); dead ones are removed.
std::vector<PeerList> ScanLists() {
  std::vector<PeerList> lists;
  const std::string& folder = StationFolder();
  if (folder.empty()) return lists;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return lists;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    unsigned long pid = std::strtoul(entry->d_name, &end, 10);
    // Only "<decimal pid>.windows" names count; "1234.windows.tmp" fails the strcmp, so a
    // half-written temp file is skipped.
    if (end == entry->d_name || std::strcmp(end, ".windows") != 0 || pid == 0 || pid > 0xFFFFFFFFul) continue;
    PeerList list;
    // A file whose inner pid differs from its file name counts as unparsed.
    bool parsed = ParseList(ReadSmallFile(folder + "/" + entry->d_name), &list) && list.pid == pid;
    if (parsed && IsAlive(list.pid, list.start)) {
      lists.push_back(std::move(list));
      continue;
    }
    // A list that does not parse may be one being replaced right now; only a dead pid goes.
    if (parsed || !IsAlive(static_cast<DWORD>(pid), GetProcessStartTime(static_cast<DWORD>(pid)))) {
      // This process's own files are never removed here.
      if (static_cast<DWORD>(pid) == g_pid) continue;
      unlink((folder + "/" + entry->d_name).c_str());
      // The dead process's socket goes with its list.
      unlink(StationSocketPath(static_cast<DWORD>(pid)).c_str());
    }
  }
  closedir(dir);
  return lists;
}

// Rewrites our list file (caller holds g_mutex); written aside and renamed, so readers never
// see half a list.
void WriteListLocked() {
  // Fields go out in exactly the order ParseList reads them back.
  std::string out(kMagic, 4);
  PutDword(out, kVersion);
  PutDword(out, g_pid);
  unsigned long long start = GetProcessStartTime(g_pid);
  // The 64-bit start time is split into its low dword, then its high dword.
  PutDword(out, static_cast<DWORD>(start));
  PutDword(out, static_cast<DWORD>(start >> 32));
  PutDword(out, static_cast<DWORD>(g_blocks.size()));
  for (DWORD block : g_blocks) PutDword(out, block);
  PutDword(out, static_cast<DWORD>(g_published.size()));
  for (auto& [hwnd, window] : g_published) {
    PutDword(out, hwnd);
    PutText(out, window.className);
    PutText(out, window.title);
  }
  std::string path = ListPath(g_pid);
  std::string temp = path + ".tmp";
  // Mode 0600 keeps the list to the user, and O_TRUNC clears a temp file left by an earlier failed
  // write.
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    TRACE("WriteListLocked() - cannot write %s\n", temp.c_str());
    return;
  }
  bool written = write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size());
  close(fd);
  // rename swaps the new list in at once; after a failed write or rename the temp file is removed
  // and the previous list stays.
  if (!written || rename(temp.c_str(), path.c_str()) != 0) unlink(temp.c_str());
}

// Registered with atexit by StationFolder.
void RemoveOwnFiles() {
  // A forked child that exits must not take its parent's entries with it.
  if (g_pid != static_cast<DWORD>(getpid()) || StationFolder().empty()) return;
  unlink(ListPath(g_pid).c_str());
  unlink(StationSocketPath(g_pid).c_str());
}

// Takes a free station block under the station's lock; 0 when none can be had.
DWORD TakeBlockLocked() {
  // The "handles" file holds, in decimal text, the next block to try; flock on it makes takers
  // that use it scan, choose and publish one at a time.
  std::string counterPath = StationFolder() + "/handles";
  int fd = open(counterPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return 0;
  DWORD taken = 0;
  if (flock(fd, LOCK_EX) == 0) {
    char buffer[32] = {};
    ssize_t count = pread(fd, buffer, sizeof buffer - 1, 0);
    // An empty, unreadable or out-of-range counter restarts at block 1.
    DWORD next = count > 0 ? static_cast<DWORD>(std::strtoul(buffer, nullptr, 10)) : 1;
    if (next < 1 || next > kLastStationBlock) next = 1;
    // Used blocks are this process's own plus those of every live list; ScanLists drops dead
    // lists, so their blocks become free again.
    std::set<DWORD> used(g_blocks.begin(), g_blocks.end());
    for (const PeerList& list : ScanLists()) used.insert(list.blocks.begin(), list.blocks.end());
    // Tries each block at most once and wraps around: from 0x3FFF the step gives 0x3FFF % 0x3FFF +
    // 1 = 1.
    for (DWORD tries = 0; tries < kLastStationBlock && !taken; ++tries) {
      if (!used.count(next)) taken = next;
      next = next % kLastStationBlock + 1;
    }
    if (taken) {
      // next already points past the taken block, so the next taker starts after it.
      std::string text = std::to_string(next);
      if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), text.size(), 0) < 0) TRACE("TakeBlockLocked() - counter not saved\n");
      g_blocks.push_back(taken);
      WriteListLocked();  // published before any handle of the block leaves the process
    }
    flock(fd, LOCK_UN);
  }
  close(fd);
  return taken;
}

}  // namespace

std::string StationFolderPath() { return GetStationFolderPath(); }

bool PrepareStationFolder(const std::string& path) { return PrepareStationFolderAt(path); }

const std::string& StationFolder() {
  // Kept for the whole run: the exit handler and other threads' late calls still need it.
  static const std::string* folder = [] {
    std::string path = GetStationFolder();
    if (path.empty()) return new std::string();
    // g_pid is set only here, before RemoveOwnFiles is registered.
    g_pid = static_cast<DWORD>(getpid());
    std::atexit(RemoveOwnFiles);
    return new std::string(path);
  }();
  return *folder;
}

std::string StationSocketPath(DWORD pid) { return StationFolder() + "/" + std::to_string(pid) + ".sock"; }

DWORD AllocateStationHandle() {
  if (StationFolder().empty()) return 0;
  DWORD value = 0;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // A new block is needed at the start or once its low halves run out: lows go 2, 4, ...,
    // 0xFFFE, so each block yields 32767 handles.
    if (g_nextLow == 0 || g_nextLow > 0xFFFE) {
      g_block = TakeBlockLocked();
      // When no station block is free, a private block from 0x4000 up is used instead, e.g. 0x4000
      // first, then 0x4001.
      if (!g_block) g_block = kPrivateBlockBase + (g_privateBlocks++ % kPrivateBlockBase);
      g_nextLow = 2;
    }
    // For example, block 3 with low half 2 gives 0x00030002.
    value = (g_block << 16) | g_nextLow;
    g_nextLow += 2;
  }
  return value;
}

void PublishWindow(HWND hWnd, const std::string& className, const std::string& title) {
  if (StationFolder().empty()) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  // operator[] inserts the record on first publish, so a later call updates the same one.
  StationWindow& window = g_published[HandleToDword(hWnd)];
  window.hwnd = HandleToDword(hWnd);
  window.pid = g_pid;
  window.className = className;
  window.title = title;
  WriteListLocked();
}

void PublishWindowText(HWND hWnd, const std::string& title) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_published.find(HandleToDword(hWnd));
  // An unknown handle or an unchanged title skips the rewrite.
  if (it == g_published.end() || it->second.title == title) return;
  it->second.title = title;
  WriteListLocked();
}

void UnpublishWindow(HWND hWnd) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // The list is rewritten only when an entry was actually removed.
  if (g_published.erase(HandleToDword(hWnd))) WriteListLocked();
}

std::vector<StationWindow> ForeignWindows() {
  std::vector<StationWindow> windows;
  for (PeerList& list : ScanLists()) {
    // This process's own list is skipped.
    if (list.pid == g_pid) continue;
    windows.insert(windows.end(), list.windows.begin(), list.windows.end());
  }
  return windows;
}

DWORD OwnerOfForeignHandle(HWND hWnd) {
  DWORD value = HandleToDword(hWnd);
  DWORD block = value >> 16;
  // Only station blocks 1..0x3FFF can match; handle 0 or a private block returns 0 without
  // scanning the folder.
  if (!value || block == 0 || block > kLastStationBlock) return 0;
  for (const PeerList& list : ScanLists()) {
    if (list.pid == g_pid) continue;
    if (std::find(list.blocks.begin(), list.blocks.end(), block) != list.blocks.end()) return list.pid;
  }
  return 0;
}

bool FindForeignWindow(HWND hWnd, StationWindow* window) {
  for (const StationWindow& candidate : ForeignWindows()) {
    // A linear search, and each call rescans the whole folder through ForeignWindows.
    if (candidate.hwnd == HandleToDword(hWnd)) {
      if (window) *window = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace user_p
