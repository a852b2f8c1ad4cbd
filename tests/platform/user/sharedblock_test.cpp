// Named shared blocks between two real processes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "peerprocess.h"
#include "platform/win32/error.h"
#include "platform/win32/filemapping.h"
#include "platform/win32/handle.h"
#include "platform/win32/sync.h"

namespace {

std::string UniqueName(const char* what) { return std::string("TavorinTest") + what + std::to_string(getpid()); }

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes over part of a file in place, as another program scribbling on it would.
void WriteFileBytes(const std::string& path, const std::string& bytes, off_t at) {
  int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

}  // namespace

TEST(SharedBlockTest, TwoProcessesSeeEachOthersWrites) {
  std::string name = UniqueName("Shared");
  SetLastError(ERROR_ALREADY_EXISTS);
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1024, name.c_str());
  ASSERT_TRUE(mapping);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_TRUE(view);

  PeerProcess peer;
  EXPECT_EQ(peer.Command("map " + name + " 1024"), "exists");
  EXPECT_EQ(peer.Command("write 12 written by the peer"), "ok");
  EXPECT_STREQ(view + 12, "written by the peer");
  std::strcpy(view + 780, "ours");
  EXPECT_TRUE(FlushViewOfFile(view, 788));
  EXPECT_EQ(peer.Command("read 780"), "ours");

  // Per user and session, private to the user.
  struct stat st;
  ASSERT_EQ(stat(SharedBlockPath(name.c_str()).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, geteuid());

  // The block stays while the peer holds it, after we let go.
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(CloseHandle(mapping));
  HANDLE again = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  ASSERT_TRUE(again);
  auto* reopened = static_cast<char*>(MapViewOfFile(again, FILE_MAP_READ, 0, 0, 1024));
  ASSERT_TRUE(reopened);
  EXPECT_STREQ(reopened + 12, "written by the peer");
  UnmapViewOfFile(reopened);
  CloseHandle(again);
}

TEST(SharedBlockTest, ABlockLeftByAKilledProcessIsResetOnCreate) {
  std::string name = UniqueName("Stale");
  {
    PeerProcess peer;
    ASSERT_EQ(peer.Command("map " + name + " 1024"), "new");
    ASSERT_EQ(peer.Command("write 0 left behind"), "ok");
    peer.Kill();
  }
  // Opening finds nothing: the mapping died with its only process.
  SetLastError(0);
  EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  {
    PeerProcess peer;
    ASSERT_EQ(peer.Command("map " + name + " 1024"), "new");
    ASSERT_EQ(peer.Command("write 0 left behind again"), "ok");
    peer.Kill();
  }
  // Creating gets a fresh, zeroed block, reported as new.
  SetLastError(ERROR_ALREADY_EXISTS);
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1024, name.c_str());
  ASSERT_TRUE(mapping);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  auto* view = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_TRUE(view);
  size_t nonZero = 0;
  for (size_t i = 0; i < 1024; ++i) nonZero += view[i] != 0;
  EXPECT_EQ(nonZero, 0u);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
}

// A mutex's lock goes with its owner's process, however it ends.
TEST(SharedBlockTest, AMutexHeldByAKilledProcessIsFreeAgain) {
  std::string name = UniqueName("Mutex");
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  ASSERT_TRUE(mutex);
  PeerProcess peer;
  ASSERT_EQ(peer.Command("lock " + name), "locked");
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
  peer.Kill();
  EXPECT_EQ(WaitForSingleObject(mutex, 10000), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

// A wait on a word of a shared block is woken by another process that changes the word.
TEST(SharedBlockTest, AWakeReachesAWaiterInAnotherProcess) {
  std::string name = UniqueName("Wake");
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1024, name.c_str());
  ASSERT_TRUE(mapping);
  auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_TRUE(view);
  PeerProcess peer;
  ASSERT_EQ(peer.Command("map " + name + " 1024"), "exists");
  ASSERT_EQ(peer.Command("wakelater 8 5 100"), "ok");
  auto* word = reinterpret_cast<int32_t*>(view + 8);
  int32_t zero = 0;
  // Each wait ends with the peer's wake (a lost wake would make it last a minute and fail).
  while (__atomic_load_n(word, __ATOMIC_ACQUIRE) == 0) ASSERT_TRUE(WaitOnAddress(word, &zero, sizeof zero, 60000));
  EXPECT_EQ(*word, 5);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
}

// Another process of the user may scribble over a block's file or take it away: no opener resets
// or removes a block in use, and the block's owner puts its file right again.
TEST(SharedBlockTest, TheOwnerMendsWhatAnotherProcessDidToTheFile) {
  std::string name = UniqueName("Mend");
  std::string path = SharedBlockPath(name.c_str());
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1024, name.c_str());
  ASSERT_TRUE(mapping);
  auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_TRUE(view);
  std::strcpy(view + 12, "the owner's");
  const std::string whole = ReadFileBytes(path);
  ASSERT_EQ(whole.size(), 4096u + 1024u);

  // Garbage over the header: a second process opens the block as it is, then the owner mends it.
  WriteFileBytes(path, std::string(4096, '\x5a'), 0);
  {
    PeerProcess peer;
    EXPECT_EQ(peer.Command("map " + name + " 1024"), "exists");
    EXPECT_EQ(peer.Command("read 12"), "the owner's");
  }
  EXPECT_TRUE(RepairViewOfFile(view));
  EXPECT_TRUE(ReadFileBytes(path) == whole);

  // Cut short: given its size back.
  ASSERT_EQ(truncate(path.c_str(), 100), 0);
  EXPECT_TRUE(RepairViewOfFile(view));
  EXPECT_EQ(ReadFileBytes(path).size(), whole.size());
  std::strcpy(view + 12, "the owner's");

  // Removed: the owner's block is under its name again, with what it holds.
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_TRUE(RepairViewOfFile(view));
  {
    PeerProcess peer;
    EXPECT_EQ(peer.Command("map " + name + " 1024"), "exists");
    EXPECT_EQ(peer.Command("read 12"), "the owner's");
  }

  // Removed, and a new block made under the name meanwhile: the owner takes it over with what
  // was written into it, and both sides share it from then on.
  ASSERT_EQ(unlink(path.c_str()), 0);
  PeerProcess client;
  ASSERT_EQ(client.Command("map " + name + " 1024"), "new");
  ASSERT_EQ(client.Command("write 100 the client's request"), "ok");
  EXPECT_TRUE(RepairViewOfFile(view));
  EXPECT_STREQ(view + 100, "the client's request");
  std::strcpy(view + 200, "the owner's answer");
  EXPECT_EQ(client.Command("read 200"), "the owner's answer");

  int local = 0;
  EXPECT_FALSE(RepairViewOfFile(&local));
  UnmapViewOfFile(view);
  CloseHandle(mapping);
}
