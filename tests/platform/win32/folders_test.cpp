/*
 * Checks how folder paths are found. The documents and pictures folders come from a user-dirs.dirs
 * file under the config home, which is XDG_CONFIG_HOME when set and HOME/.config otherwise. Other
 * tests cover the program's own path and folder, and the search for shipped data files in the
 * source tree and then in XDG_DATA_DIRS. FoldersTest saves each environment variable before a test
 * changes it, and TearDown puts every saved one back. The table tests delete the user-dirs file
 * before each row, so no row sees an earlier row's file.
 */
#include "platform/win32/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/win32/error.h"
#include "tests/platform/win32/tempdir_p.h"

namespace {

// Points HOME and XDG_CONFIG_HOME into a temporary folder for one test.
class FoldersTest : public testing::Test {
 protected:
  // Save runs before setenv and unsetenv so that TearDown can restore the real values.
  // XDG_CONFIG_HOME is unset so the config home falls back to HOME/.config, which is where the
  // rows write user-dirs.dirs.
  void SetUp() override {
    Save("HOME");
    Save("XDG_CONFIG_HOME");
    setenv("HOME", (dir / "home").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    mkdir((dir / "home").c_str(), 0700);
    mkdir((dir / "home/.config").c_str(), 0700);
  }
  // The bool in each pair records whether the variable was set at all. A variable that was absent
  // is unset again rather than set to an empty string.
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value.second) setenv(name.c_str(), value.first.c_str(), 1); else unsetenv(name.c_str());
    }
  }
  // The map assignment overwrites an earlier save of the same name, so Save must be called before
  // the variable is changed, never after.
  void Save(const char* name) {
    const char* value = getenv(name);
    saved_[name] = {value ? value : "", value != nullptr};
  }
  TempDir dir;

 private:
  // Maps each variable name to its saved value and whether it was set.
  std::map<std::string, std::pair<std::string, bool>> saved_;
};

}  // namespace

// Each row writes its contents, or no file when the contents are empty. It then checks that
// GetDocumentsFolder and SHGetFolderPath with CSIDL_PERSONAL give the same path. The rows cover
// these rules: $HOME is expanded, a trailing slash is dropped ("/srv/docs/" gives "/srv/docs"),
// escaped quotes are unescaped, and a name with non-ASCII bytes comes back converted as the row
// expects. A relative value or a missing key gives the default HOME/Documents.
TEST_F(FoldersTest, DocumentsFollowUserDirsFile) {
  std::string home = dir / "home";
  struct Row {
    const char* what;
    std::string contents;
    std::string expected;
  } rows[] = {
      {"no file", "", home + "/Documents"},
      {"home relative", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home + "/Dokumente"},
      {"absolute", "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", "/srv/docs"},
      {"escaped quote", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", home + "/My \"Docs\""},
      {"utf-8 name", "XDG_DOCUMENTS_DIR=\"$HOME/Docs caf\xC3\xA9\"\n", home + "/Docs caf\xE9"},
      {"other keys only", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", home + "/Documents"},
      {"relative is ignored", "XDG_DOCUMENTS_DIR=\"docs\"\n", home + "/Documents"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // This removes the previous row's file; if no file exists, the failed unlink is ignored.
    unlink((home + "/.config/user-dirs.dirs").c_str());
    if (!row.contents.empty()) TempDir::Write(home + "/.config/user-dirs.dirs", row.contents);
    EXPECT_EQ(GetDocumentsFolder(), row.expected);
    char path[MAX_PATH];
    ASSERT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(std::string(path), row.expected);
  }
}

// The pictures folder, where photos go by default, as `xdg-user-dir PICTURES` gives it.
TEST_F(FoldersTest, PicturesFollowUserDirsFile) {
  // "$HOME/" gives the home folder itself with no trailing slash. A documents line before the
  // pictures line does not change which line is used.
  std::string home = dir / "home";
  const std::pair<std::string, std::string> rows[] = {
      {"", home + "/Pictures"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home + "/Bilder"},
      {"XDG_PICTURES_DIR=\"/srv/photos\"\n", "/srv/photos"},
      {"XDG_PICTURES_DIR=\"$HOME/\"\n", home},
  };
  for (const auto& [contents, expected] : rows) {
    SCOPED_TRACE(contents);
    unlink((home + "/.config/user-dirs.dirs").c_str());
    if (!contents.empty()) TempDir::Write(home + "/.config/user-dirs.dirs", contents);
    char path[MAX_PATH];
    ASSERT_EQ(SHGetFolderPath(nullptr, CSIDL_MYPICTURES, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(std::string(path), expected);
  }
}

// Setting XDG_CONFIG_HOME moves both CSIDL_APPDATA and the user-dirs file being read, so "Papers"
// comes from the file under dir/config. A plain lookup never creates the folder; only
// CSIDL_FLAG_CREATE makes it. The folder id 0x0026 is rejected with E_INVALIDARG, and so is a null
// output buffer.
TEST_F(FoldersTest, ConfigHomeOverrideAndCreation) {
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  mkdir((dir / "config").c_str(), 0700);
  TempDir::Write(dir / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  char path[MAX_PATH];
  EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::string(path), dir / "config");
  EXPECT_FALSE(TempDir::Exists(dir / "home/Papers"));
  EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
  EXPECT_EQ(std::string(path), dir / "home/Papers");
  EXPECT_TRUE(TempDir::Exists(dir / "home/Papers"));
  EXPECT_EQ(SHGetFolderPath(nullptr, 0x0026, nullptr, 0, path), E_INVALIDARG);
  EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, 0, nullptr), E_INVALIDARG);
  EXPECT_EQ(GetHomeFolder(), dir / "home");
}

// The returned length counts the characters without the terminator. The path is absolute and ends
// in the test binary's name. GetProgramFolder is that path up to and including its last slash.
TEST(ProgramPathTest, ModuleFileNameIsTheRunningProgram) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileName(nullptr, path, MAX_PATH);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(length, std::strlen(path));
  EXPECT_EQ(path[0], '/');
  std::string full = path;
  EXPECT_EQ(full.substr(full.find_last_of('/') + 1), "win32_tests");
  EXPECT_EQ(GetProgramFolder(), full.substr(0, full.find_last_of('/') + 1));

  // With a 5-byte buffer, the call returns the buffer size, 5, and sets ERROR_INSUFFICIENT_BUFFER.
  // The buffer holds the first 4 characters plus a terminator.
  char small[5];
  EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), 5u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(small), full.substr(0, 4)) << "cut and terminated";
}

// XDG_DATA_DIRS is "relative:first/:second". The relative entry is skipped and the trailing slash
// on first is tolerated, since the expected paths have one slash. both.txt comes from first, the
// earlier entry, and second.txt comes from the only folder that has it. splash.bmp and help
// resolve under the source tree's data folder even though first holds an installed splash.bmp. An
// absent name or an empty name gives "".
TEST_F(FoldersTest, ShippedFilesFromTheBuildTreeThenTheDataDirs) {
  Save("XDG_DATA_DIRS");
  const std::string first = dir / "first", second = dir / "second";
  for (const std::string& folder : {first, second}) {
    mkdir(folder.c_str(), 0700);
    mkdir((folder + "/tavorin").c_str(), 0700);
  }
  TempDir::Write(first + "/tavorin/both.txt", "first");
  TempDir::Write(second + "/tavorin/both.txt", "second");
  TempDir::Write(second + "/tavorin/second.txt", "second");
  // An installed copy of the program's data must not hide the source's data from a build tree.
  TempDir::Write(first + "/tavorin/splash.bmp", "installed");
  setenv("XDG_DATA_DIRS", ("relative:" + first + "/:" + second).c_str(), 1);
  struct Row {
    const char* name;
    std::string expected;
  } rows[] = {
      {"both.txt", first + "/tavorin/both.txt"},
      {"second.txt", second + "/tavorin/second.txt"},
      {"splash.bmp", std::string(TAVORIN_SOURCE_DIR) + "/data/splash.bmp"},
      {"help", std::string(TAVORIN_SOURCE_DIR) + "/data/help"},
      {"absent.txt", ""},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(FindShippedFile(row.name), row.expected);
  }
  // A relative entry is no data folder, whatever the working folder holds.
  mkdir((dir / "relative").c_str(), 0700);
  mkdir((dir / "relative/tavorin").c_str(), 0700);
  TempDir::Write(dir / "relative/tavorin/relative.txt", "x");
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  // The test moves into dir, where "relative/tavorin/relative.txt" would resolve if the relative
  // entry were used. The original working folder is restored afterwards, so later tests keep it.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  EXPECT_EQ(FindShippedFile("relative.txt"), "");
  ASSERT_EQ(chdir(cwd), 0);
}
