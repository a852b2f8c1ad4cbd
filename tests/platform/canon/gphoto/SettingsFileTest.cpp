// libgphoto2's settings file stays the user's: taken with a copy kept aside, put back after
// each of libgphoto2's rewrites, and mended from the copy when a run died.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/canon/gphoto/settingsfile.h"

namespace {

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavorin-settings-XXXXXX";
    m_root = mkdtemp(pattern);
    m_path = m_root + "/home/.gphoto/settings";
    m_kept = m_root + "/config/tavorin/libgphoto2-settings.kept";
    std::filesystem::create_directories(m_root + "/home");
  }
  void TearDown() override { std::filesystem::remove_all(m_root); }

  tavgp::UserSettingsFile File() const { return tavgp::UserSettingsFile(m_path, m_kept); }

  // libgphoto2 rewrites the file in place from its memory.
  void Rewrite(const std::string& text) const {
    std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  void WriteUsers(const std::string& text, mode_t mode) const {
    std::filesystem::create_directories(m_root + "/home/.gphoto");
    Rewrite(text);
    chmod(m_path.c_str(), mode);
  }
  std::string Read() const {
    std::ifstream in(m_path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
  }

  std::string m_root, m_path, m_kept;
};

const char kUsers[] = "ptp2=capturetarget=card\nptp2=cachetime=5\nptp2_ip=guid=aa:bb\n";
// What libgphoto2 writes from its memory while the program holds a camera.
const char kProgramsRewrite[] =
    "ptp2=capturetarget=sdram\nptp2=cachetime=0\nptp2_ip=guid=aa:bb\nlibgphoto=cached-images=2\n";

TEST_F(SettingsFileTest, EveryRewriteIsPutBackByteForByteWithTheFilesOwnMode) {
  WriteUsers(kUsers, 0640);
  tavgp::UserSettingsFile file = File();
  ASSERT_TRUE(file.Take());
  EXPECT_EQ(Mode(m_kept), 0600u);
  EXPECT_EQ(file.UsersValue("ptp2", "capturetarget"), "card");
  EXPECT_EQ(file.UsersValue("ptp2", "autofocus"), std::nullopt);
  for (int i = 0; i < 2; ++i) {
    Rewrite(kProgramsRewrite);
    EXPECT_TRUE(file.PutBack());
    EXPECT_EQ(Read(), kUsers);
    EXPECT_EQ(Mode(m_path), 0640u);
  }
  EXPECT_TRUE(std::filesystem::exists(m_kept));
  file.Release();
  EXPECT_EQ(Read(), kUsers);
  EXPECT_FALSE(std::filesystem::exists(m_kept));
}

// The run died after libgphoto2 had rewritten the file (kill -9, or a camera that hung while
// SIGTERM ended the program): the next run puts the user's file back from the kept copy.
TEST_F(SettingsFileTest, ARunThatDiedIsMendedAtTheNextStart) {
  WriteUsers(kUsers, 0600);
  {
    tavgp::UserSettingsFile dying = File();
    ASSERT_TRUE(dying.Take());
    Rewrite(kProgramsRewrite);
  }
  File().RecoverDeadRun();
  EXPECT_EQ(Read(), kUsers);
  EXPECT_FALSE(std::filesystem::exists(m_kept));
  // Nothing kept, nothing done: a file the user changes later stays as the user left it.
  Rewrite("ptp2=capturetarget=sdram\n");
  File().RecoverDeadRun();
  EXPECT_EQ(Read(), "ptp2=capturetarget=sdram\n");
}

// Without a file of the user's, the one libgphoto2 writes is private and holds only the network
// camera's identity it made; with nothing of its own left, it goes again.
TEST_F(SettingsFileTest, AFileTheUserDidNotHaveIsPrivateAndKeepsOnlyTheCamerasIdentity) {
  for (bool network : {true, false}) {
    SCOPED_TRACE(network);
    std::filesystem::remove_all(m_root + "/home/.gphoto");
    tavgp::UserSettingsFile file = File();
    ASSERT_TRUE(file.Take());
    EXPECT_EQ(Mode(m_path), 0600u);
    EXPECT_EQ(Mode(m_root + "/home/.gphoto"), 0700u);
    Rewrite(network ? kProgramsRewrite : "ptp2=capturetarget=sdram\n");
    file.PutBack();
    file.Release();
    EXPECT_EQ(std::filesystem::exists(m_path), network);
    if (network) {
      EXPECT_EQ(Read(), "ptp2_ip=guid=aa:bb\n");
      EXPECT_EQ(Mode(m_path), 0600u);
    }
    // The same after a run that died.
    std::filesystem::remove_all(m_root + "/home/.gphoto");
    {
      tavgp::UserSettingsFile dying = File();
      ASSERT_TRUE(dying.Take());
      Rewrite(network ? kProgramsRewrite : "ptp2=capturetarget=sdram\n");
    }
    File().RecoverDeadRun();
    EXPECT_EQ(std::filesystem::exists(m_path), network);
  }
}

// A settings file that is a link to the user's real file: the real file is put back, the link stays.
TEST_F(SettingsFileTest, ALinkedFileIsPutBackWhereItLives) {
  std::filesystem::create_directories(m_root + "/dotfiles");
  std::ofstream(m_root + "/dotfiles/gphoto-settings") << kUsers;
  std::filesystem::create_directories(m_root + "/home/.gphoto");
  std::filesystem::create_symlink(m_root + "/dotfiles/gphoto-settings", m_path);
  tavgp::UserSettingsFile file = File();
  ASSERT_TRUE(file.Take());
  Rewrite(kProgramsRewrite);
  file.Release();
  EXPECT_TRUE(std::filesystem::is_symlink(m_path));
  EXPECT_EQ(Read(), kUsers);
}

}  // namespace
