// The hive file: where it lives, damaged files, and writers in several processes and threads.
#include <fcntl.h>
#include <sqlite3.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "tests/platform/registry/registry_test_fixture.h"
#include "tests/platform/registry/registry_writer.h"

// Handed to posix_spawn so each writer child gets this process's environment, and with it the same
// hive path, which HivePathFollowsTheEnvironment shows is taken from the environment.
extern char** environ;

namespace {

// Reads every byte of the file. A file that cannot be opened gives an empty string, because the
// stream fails before the first read.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opening in in|out mode overwrites bytes in place from offset `at` without truncating the file or
// creating it, so a missing file leaves the stream failed and the assertion trips. ASSERT_TRUE
// here returns only from this helper, not from the calling test.
void WriteFile(const std::string& path, const std::string& bytes, std::streamoff at = 0) {
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(at);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// Returns full paths, in directory iteration order. rfind(prefix, 0) only tests a match at
// position 0, so "registry.sqlite3.damaged-1" matches but "old.registry.sqlite3.damaged-1" does
// not.
std::vector<std::string> FilesStartingWith(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) found.push_back(entry.path().string());
  }
  return found;
}

// Each search restarts one past the last hit, so overlapping matches all count: "aa" in "aaaa"
// gives 3.
size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Sets environment variables for one test and puts the old values back after it.
class ScopedEnv {
 public:
  // Every call saves the value as it was before the call, or nullopt if unset. A nullopt value
  // unsets the variable. Setting one name twice saves it twice.
  void Set(const char* name, std::optional<std::string> value) {
    const char* old = getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  // Restores in reverse order, so for a name set twice the value saved first, the one from before
  // the test, is written last and wins.
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }

 private:
  // Pairs of a variable name and its value before the matching Set call.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(RegistryTest, HivePathFollowsTheEnvironment) {
  // Row 1: TAVORIN_REGISTRY wins outright. Row 2: XDG_CONFIG_HOME plus tavorin/registry.sqlite3.
  // Row 3: HOME/.config instead. Row 4: an empty TAVORIN_REGISTRY and a relative XDG_CONFIG_HOME
  // are both passed over for the HOME fallback.
  struct Row {
    std::optional<std::string> registry, config, home;
    std::string expected;
  } rows[] = {
      {"/x/r.sqlite3", "/cfg", "/home/u", "/x/r.sqlite3"},
      {std::nullopt, "/cfg", "/home/u", "/cfg/tavorin/registry.sqlite3"},
      {std::nullopt, std::nullopt, "/home/u", "/home/u/.config/tavorin/registry.sqlite3"},
      {"", "relative/cfg", "/home/u", "/home/u/.config/tavorin/registry.sqlite3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected);
    ScopedEnv env;
    env.Set("TAVORIN_REGISTRY", row.registry);
    env.Set("XDG_CONFIG_HOME", row.config);
    env.Set("HOME", row.home);
    // Asked inside each row's scope, so the path is worked out while that row's variables are set
    // and before ScopedEnv puts them back.
    EXPECT_EQ(RegistryPathForTest(), row.expected);
  }
}

TEST_F(RegistryTest, DefaultHiveIsPrivateToTheUser) {
  ScopedEnv env;
  env.Set("TAVORIN_REGISTRY", std::nullopt);
  env.Set("XDG_CONFIG_HOME", dir_ + "/config");
  // Reopened after the environment changes, so the write below goes to the hive under dir_/config,
  // which does not exist yet and must be created with its folders.
  RegistryReopenForTest();
  HKEY key = Create(kProductKey);
  ASSERT_EQ(SetDword(key, "DisplayGrid", 1), ERROR_SUCCESS);
  RegCloseKey(key);
  RegistryReopenForTest();

  struct stat info;
  for (std::string folder : {dir_ + "/config", dir_ + "/config/tavorin"}) {
    SCOPED_TRACE(folder);
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    // The mask keeps only the permission bits. Both folders are owner-only (rwx------), and the
    // file below is owner read/write only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  ASSERT_EQ(stat((dir_ + "/config/tavorin/registry.sqlite3").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, DamagedFileIsKeptAsideAndReplacedByAnEmptyHive) {
  struct Row {
    const char* what;
    bool keepDatabase;  // start from a real hive and damage one page of it
    std::string bytes;
  } rows[] = {
      {"not a database", false, std::string(300, 'G')},
      {"damaged page", true, std::string(4096, '\xA5')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh directory for every row, so a damaged copy kept by the first row cannot be counted
    // in the second.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    RegistryReopenForTest();
    if (row.keepDatabase) {
      HKEY key = Create(kProductKey);
      // Fifty values make the file larger than 8192 bytes, so bytes 4096 to 8191 all lie inside
      // it. The damage then spares the first 4096 bytes, where the file's header is.
      for (int i = 0; i < 50; ++i) ASSERT_EQ(SetDword(key, ("Value" + std::to_string(i)).c_str(), i), ERROR_SUCCESS);
      RegCloseKey(key);
      RegistryReopenForTest();  // the last close folds the log into the file
      ASSERT_GT(std::filesystem::file_size(path_), 8192u);
      WriteFile(path_, row.bytes, 4096);
    } else {
      // Three hundred 'G' bytes, with no database header at all.
      std::ofstream(path_, std::ios::binary) << row.bytes;
    }
    // Taken before any registry call, to prove the kept copy is byte for byte what was on disk.
    std::string damaged = ReadFile(path_);

    // Everything printed during the open, create and set is captured, so the test can prove that
    // the damage was reported exactly once.
    testing::internal::CaptureStderr();
    // A non-null starting value. The first call must find the damage and set the file aside, then
    // report the key as missing from the new, empty hive.
    HKEY key = reinterpret_cast<HKEY>(0x1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kProductKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    key = Create(kProductKey);
    EXPECT_EQ(SetDword(key, "DisplayGrid", 1), ERROR_SUCCESS);
    RegCloseKey(key);
    std::string messages = testing::internal::GetCapturedStderr();

    // The damaged file keeps the hive's name plus ".damaged-" and a suffix. Exactly one such file
    // must exist.
    std::vector<std::string> kept = FilesStartingWith(dir_, "registry.sqlite3.damaged-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFile(kept[0]), damaged) << "the damaged file is kept as it was";
    EXPECT_EQ(Count(messages, "was damaged"), 1u) << messages;
    // The report names the kept file, so the user can find it.
    EXPECT_NE(messages.find(kept[0]), std::string::npos) << messages;

    // The new hive is sound: it survives a reopen without being set aside again.
    RegistryReopenForTest();
    key = Open(kProductKey);
    DWORD value = 0, size = sizeof value;
    EXPECT_EQ(RegQueryValueExA(key, "DisplayGrid", nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    RegCloseKey(key);
    // Still one kept file: the reopen did not judge the new hive damaged.
    EXPECT_EQ(FilesStartingWith(dir_, "registry.sqlite3.damaged-").size(), 1u);
  }
}

TEST_F(RegistryTest, HiveThatCannotBeOpenedFailsQuietlyAfterOneReport) {
  // A regular file sits where the hive's folder should be, so dir_/file/registry.sqlite3 can never
  // be created.
  std::ofstream(dir_ + "/file") << "a file where a folder should be";
  setenv("TAVORIN_REGISTRY", (dir_ + "/file/registry.sqlite3").c_str(), 1);
  RegistryReopenForTest();

  testing::internal::CaptureStderr();
  // Two full rounds. Every call fails in both, but the failure is reported only once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    HKEY key = reinterpret_cast<HKEY>(0x1);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_CANTOPEN);
    // The handle is cleared to nullptr on failure, even though it started at 0x1.
    EXPECT_EQ(key, nullptr);
    DWORD size = 0;
    // Even a query on the root key fails, because it also needs the file.
    EXPECT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, "X", nullptr, nullptr, nullptr, &size), ERROR_CANTOPEN);
  }
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Count(messages, "cannot open"), 1u) << messages;
}

// Sums what RunWriter-style loops in another process or thread left behind.
void ExpectWriterValues(const std::vector<std::string>& prefixes, int count) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kWriterKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const std::string& prefix : prefixes) {
    for (int i = 0; i < count; ++i) {
      std::string name = prefix + std::to_string(i);
      // The value starts at 0xFFFF, which no index below 0xFFFF produces. A call that reports
      // success but writes nothing is therefore caught.
      DWORD type = 0, value = 0xFFFF, size = sizeof value;
      ASSERT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size),
                ERROR_SUCCESS)
          << name;
      EXPECT_EQ(type, REG_DWORD);
      EXPECT_EQ(value, static_cast<DWORD>(i)) << name;
    }
  }
  char name[64];
  // Buffer size on input. RegEnumValueA overwrites it with the name length.
  DWORD length = sizeof name;
  EXPECT_EQ(RegEnumValueA(key, static_cast<DWORD>(prefixes.size() * count), name, &length, nullptr, nullptr, nullptr,
                          nullptr),
            ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, TwoProcessesWriteAtOnce) {
  constexpr int kCount = 200;
  int start[2];
  // A start gate. Each child blocks reading start[0] until the parent closes the write end, so
  // both writers begin together.
  ASSERT_EQ(pipe(start), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, start[1]);  // the pipe closes only when the parent lets go
  // The test binary runs itself again. kRegistryWriterFlag, the prefix, the count and the pipe's
  // read-end number are passed as arguments.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // The read end is passed by number. pipe() does not set close-on-exec, so the descriptor is
  // still open in each spawned child.
  std::string fd = std::to_string(start[0]), count = std::to_string(kCount);
  std::vector<std::string> prefixes = {"First", "Second"};
  std::vector<pid_t> children;
  for (const std::string& prefix : prefixes) {
    const char* argv[] = {self.c_str(), kRegistryWriterFlag, prefix.c_str(), count.c_str(), fd.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ), 0);
    children.push_back(pid);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(start[0]);
  close(start[1]);  // both writers start now

  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A writer that failed any write has to show up as a nonzero exit or a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
  }
  // Reopened so the check reads through a fresh open of the file both children wrote.
  RegistryReopenForTest();
  ExpectWriterValues(prefixes, kCount);
}

TEST_F(RegistryTest, TwoThreadsWriteAtOnce) {
  constexpr int kCount = 200;
  std::vector<std::string> prefixes = {"Ui", "Worker"};
  // ASSERT inside the lambda ends only that thread's loop. The failure is still recorded for the
  // test.
  auto write = [](const std::string& prefix) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kWriterKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (int i = 0; i < kCount; ++i) {
      std::string name = prefix + std::to_string(i);
      DWORD value = static_cast<DWORD>(i);
      ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
                ERROR_SUCCESS);
    }
    RegCloseKey(key);
  };
  // No start gate here. Both threads share this process's registry and may interleave from the
  // first write.
  std::thread first(write, prefixes[0]), second(write, prefixes[1]);
  first.join();
  second.join();
  ExpectWriterValues(prefixes, kCount);
}

}  // namespace

// Another program holds the settings file for a long time: no call waits long, nothing read is
// taken for loaded, and the defaults the program runs on never replace the stored settings.
TEST_F(RegistryTest, AHeldHiveCostsShortWaitsAndIsNeverOverwrittenWithDefaults) {
  HKEY key = Create(kProductKey);
  const char chosen[] = "/chosen/photos";
  ASSERT_EQ(RegSetValueExA(key, "Directory", 0, REG_SZ, reinterpret_cast<const BYTE*>(chosen), sizeof chosen),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // Reopened so the stored value is read back from the file. No missed reads yet.
  RegistryReopenForTest();
  EXPECT_FALSE(RegistryReadsMissed());

  int held[2], release[2];
  ASSERT_EQ(pipe(held), 0);
  ASSERT_EQ(pipe(release), 0);
  // The child takes the hive through SQLite directly. Exclusive locking mode, BEGIN EXCLUSIVE and
  // an UPDATE that changes nothing take the write lock and keep it. Exit code 2 means the lock
  // could not be taken.
  pid_t holder = fork();
  if (holder == 0) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path_.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE keys SET name = name WHERE id = 1;",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
      _exit(2);
    }
    char byte = 'L';
    // Signals the parent once the lock is held, then blocks until the parent writes to release.
    // Exit code 3 means a pipe failure.
    if (write(held[1], &byte, 1) != 1 || read(release[0], &byte, 1) != 1) _exit(3);
    _exit(0);  // the transaction dies with the process
  }
  ASSERT_GT(holder, 0);
  char byte = 0;
  // Waits until the lock is really held before timing anything.
  ASSERT_EQ(read(held[0], &byte, 1), 1);

  auto started = std::chrono::steady_clock::now();
  HKEY locked = nullptr;
  // One read-write open that fails, then 50 read opens whose results are ignored. The limit is 3 s
  // over 51 calls, about 59 ms per call on average.
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, kProductKey, 0, KEY_READ | KEY_WRITE, &locked), ERROR_SUCCESS);
  for (int i = 0; i < 50; ++i) RegOpenKeyExA(HKEY_CURRENT_USER, kProductKey, 0, KEY_READ, &locked);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  EXPECT_TRUE(RegistryReadsMissed());
  // A retry while the lock is still held fails and leaves the missed-reads state set.
  EXPECT_FALSE(RegistryRetryMissedReads());
  EXPECT_TRUE(RegistryReadsMissed());

  ASSERT_EQ(write(release[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // The file answers again, but this run read defaults: its writes are refused.
  key = Open(kProductKey, KEY_READ | KEY_WRITE);
  const char defaults[] = "/root/Photos";
  // Writes are refused while this run works on defaults, so "/root/Photos" cannot replace the
  // stored "/chosen/photos", and neither can a delete.
  EXPECT_EQ(RegSetValueExA(key, "Directory", 0, REG_SZ, reinterpret_cast<const BYTE*>(defaults), sizeof defaults),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueA(key, "Directory"), ERROR_ACCESS_DENIED);
  char text[64] = {};
  DWORD size = sizeof text;
  EXPECT_EQ(RegQueryValueExA(key, "Directory", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, chosen);

  // Once the caller asks, the file is read again and its writes are kept.
  EXPECT_TRUE(RegistryRetryMissedReads());
  EXPECT_FALSE(RegistryReadsMissed());
  const char changed[] = "/changed/photos";
  EXPECT_EQ(RegSetValueExA(key, "Directory", 0, REG_SZ, reinterpret_cast<const BYTE*>(changed), sizeof changed),
            ERROR_SUCCESS);
  size = sizeof text;
  EXPECT_EQ(RegQueryValueExA(key, "Directory", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, changed);
  RegCloseKey(key);
}

// A save of hundreds of values: one transaction (a few pages in the log, not one commit for
// each value), nothing written for values that did not change, and the whole batch in the file.
TEST_F(RegistryTest, ABatchIsOneWriteOfWhatChanged) {
  // The SQLite write-ahead log beside the hive. Its size stands in for how much was written.
  const std::string wal = path_ + "-wal";
  // A missing log counts as size 0.
  auto walSize = [&] {
    std::error_code error;
    auto size = std::filesystem::file_size(wal, error);
    return error ? 0 : static_cast<size_t>(size);
  };
  // 600 DWORDs under one RegistryWriteBatch, committed explicitly. Value i gets i, except index
  // `changed`, which gets 1. 9999 is past 599, so nothing changes.
  auto saveAll = [&](DWORD changed) {
    RegistryWriteBatch batch;
    HKEY key = Create(kProductKey);
    for (DWORD i = 0; i < 600; ++i) SetDword(key, ("Value" + std::to_string(i)).c_str(), i == changed ? 1 : i);
    RegCloseKey(key);
    EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
  };
  // The key is created before measuring, so its creation is not counted in the first batch's log
  // growth.
  RegCloseKey(Create(kProductKey));
  size_t before = walSize();
  saveAll(9999);
  size_t first = walSize();
  // All 600 new values must take less than 200 KiB of log.
  EXPECT_LT(first - before, 200u * 1024) << "600 new values took " << first - before << " bytes of log";
  saveAll(9999);
  // A repeat save with identical values must not grow the log at all.
  EXPECT_EQ(walSize(), first) << "values that did not change were written again";
  saveAll(7);
  // Only Value7 changes, from 7 to 1, and that alone must grow the log.
  EXPECT_GT(walSize(), first);

  RegistryReopenForTest();
  HKEY key = Open(kProductKey);
  DWORD type = 0;
  std::string bytes;
  ASSERT_EQ(Read(key, "Value599", &type, &bytes), ERROR_SUCCESS);
  // 599 is 0x257, stored little-endian as 57 02 00 00.
  EXPECT_EQ(bytes, std::string("\x57\x02\0\0", 4));
  ASSERT_EQ(Read(key, "Value7", &type, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(bytes, std::string("\x01\0\0\0", 4));
  RegCloseKey(key);
}

// Closing leaves the file alone, its log folded in; the next call opens it again.
TEST_F(RegistryTest, ClosingTheFileLeavesItAlone) {
  HKEY key = Create(kProductKey);
  ASSERT_EQ(SetDword(key, "Kept", 5), ERROR_SUCCESS);
  // The write went through the log, so a -wal file exists before the close.
  ASSERT_TRUE(std::filesystem::exists(path_ + "-wal"));
  RegistryCloseFile();
  EXPECT_FALSE(std::filesystem::exists(path_ + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(path_ + "-shm"));
  sqlite3* db = nullptr;
  // Read-only, through SQLite directly, with the registry's own connection closed.
  ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  // The cast is needed because names are matched as BLOBs, and in SQLite a TEXT value never equals
  // a BLOB.
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM vals WHERE name = CAST('Kept' AS BLOB)", -1, &query, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(query, 0), 1);
  sqlite3_finalize(query);
  sqlite3_close(db);
  // The handle opened before the close still works, because the next call opens the file again.
  EXPECT_EQ(SetDword(key, "Later", 6), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Why the file cannot be used, for the user: a file where its folder should be; none for a
// usable file.
TEST_F(RegistryTest, AnUnusableFileSaysWhy) {
  // A usable default hive reports no problem.
  EXPECT_EQ(RegistryFileProblem(), "");
  std::ofstream(dir_ + "/blocked") << "a file, not a folder";
  ScopedEnv env;
  env.Set("TAVORIN_REGISTRY", dir_ + "/blocked/registry.sqlite3");
  RegistryReopenForTest();
  EXPECT_EQ(RegistryFilePath(), dir_ + "/blocked/registry.sqlite3");
  std::string problem = RegistryFileProblem();
  // The text carries the system's "Not a directory" message and the blocking path.
  EXPECT_NE(problem.find("Not a directory"), std::string::npos) << problem;
  EXPECT_NE(problem.find(dir_ + "/blocked"), std::string::npos) << problem;
  RegistryReopenForTest();
}
