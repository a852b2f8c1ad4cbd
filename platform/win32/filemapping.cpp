#include "platform/win32/filemapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "platform/win32/error.h"
#include "platform/win32/kernel_object_p.h"
#include "platform/win32/stationfolder.h"
#include "platform/win32/trace.h"

namespace {

const char kMagic[8] = {'T', 'V', 'M', 'A', 'P', '0', '2', '\0'};
const size_t kHeaderSize = 4096;
const unsigned long long kMaxSize = 1ull << 30;
const unsigned long long kGranularity = 65536;
// Locks on single bytes of the file, tied to the open file: the kernel drops them with the
// process. The header byte is held while the header is read or changed; every attached process
// holds the attach byte shared for as long as it is attached.
const off_t kHeaderByte = 0;
const off_t kAttachByte = 1;

struct BlockHeader {
  char magic[8];
  uint64_t size;
};

// The header lock for the block's owner, whose thread must not hang on another process that
// keeps the lock: false when it is not free within a moment.
bool LockHeaderBriefly(int fd) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kHeaderByte;
    lock.l_len = 1;
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
    usleep(1000);
  }
  errno = EAGAIN;
  return false;
}

bool LockByte(int fd, off_t byte, short type, bool wait) {
  struct flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Whether any other open of the file is attached (this one's own lock does not count).
bool OthersAttached(int fd) {
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kAttachByte;
  lock.l_len = 1;
  return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// The header as written, or false when it is not ours. Untrusted: any process of the user
// can write the file.
bool ReadHeader(int fd, BlockHeader* header) {
  if (pread(fd, header, sizeof *header, 0) != static_cast<ssize_t>(sizeof *header)) return false;
  return std::memcmp(header->magic, kMagic, sizeof kMagic) == 0 && header->size > 0 && header->size <= kMaxSize;
}

// The whole header page: the mark and size, the rest zeros.
bool WriteHeader(int fd, unsigned long long size) {
  char page[kHeaderSize] = {};
  BlockHeader header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.size = size;
  std::memcpy(page, &header, sizeof header);
  return pwrite(fd, page, sizeof page, 0) == static_cast<ssize_t>(sizeof page);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the name still leads to the open file.
bool NamesFile(const std::string& name, int fd) {
  struct stat named, open;
  return lstat(name.c_str(), &named) == 0 && fstat(fd, &open) == 0 && SameFile(named, open);
}

// This process's hold on one named block. Handles and views share it; the last one to go lets
// go of the block and removes it when nobody else holds it.
struct Attachment {
  std::string name;
  int fd = -1;  // changes only under g_mutex (RepairViewOfFile)
  unsigned long long size = 0;
  ~Attachment() {
    if (LockByte(fd, kHeaderByte, F_WRLCK, true)) {
      if (!OthersAttached(fd) && NamesFile(name, fd)) unlink(name.c_str());
      LockByte(fd, kHeaderByte, F_UNLCK, false);
    }
    close(fd);
  }
};

std::mutex g_mutex;  // guards the two maps and the attachments' files
std::map<std::string, std::weak_ptr<Attachment>>& Attachments() {
  static auto* attachments = new std::map<std::string, std::weak_ptr<Attachment>>;
  return *attachments;
}
struct View {
  size_t length;
  unsigned long long offset;
  int protection;
  std::shared_ptr<Attachment> attachment;
};
std::map<const char*, View>& Views() {
  static auto* views = new std::map<const char*, View>;
  return *views;
}

struct MappingObject : win32_p::KernelObject {
  std::shared_ptr<Attachment> attachment;
  bool writable = true;
};

enum class Mode { kCreate, kOpen };

// Opens the named block under its header lock and attaches to it. For kCreate a missing or
// stale block is (re)made with `size` zero bytes and *existed is false.
std::shared_ptr<Attachment> Attach(const std::string& name, Mode mode, unsigned long long size, bool* existed) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Attachments().find(name);
    if (it != Attachments().end()) {
      if (std::shared_ptr<Attachment> held = it->second.lock()) {
        *existed = true;
        return held;
      }
    }
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (mode == Mode::kCreate ? O_CREAT : 0);
    int fd = open(name.c_str(), flags, 0600);
    if (fd < 0) {
      SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno));
      return nullptr;
    }
    struct stat st;
    if (!LockByte(fd, kHeaderByte, F_WRLCK, true) || fstat(fd, &st) != 0) {
      SetLastError(Win32ErrorFromErrno(errno));
      close(fd);
      return nullptr;
    }
    if (st.st_uid != geteuid() || !S_ISREG(st.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);  // not ours: never trust or change it
      close(fd);
      return nullptr;
    }
    if (st.st_nlink == 0) {
      close(fd);  // removed by its last user while we waited for the lock: look again
      continue;
    }
    BlockHeader header;
    const bool valid = ReadHeader(fd, &header);
    const bool live = OthersAttached(fd);
    if (!live && mode == Mode::kOpen) {
      // Nobody alive holds it: the mapping is gone, as it would be with its last process.
      unlink(name.c_str());
      close(fd);
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    if (!live) {
      if (fchmod(fd, 0600) != 0 || ftruncate(fd, 0) != 0 || ftruncate(fd, static_cast<off_t>(kHeaderSize + size)) != 0 ||
          !WriteHeader(fd, size)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        unlink(name.c_str());
        close(fd);
        return nullptr;
      }
    } else if (valid) {
      size = header.size;
    } else if (mode == Mode::kOpen) {
      // In use, its header scribbled over: its owner mends that. Meanwhile the bytes are there.
      unsigned long long bytes = static_cast<unsigned long long>(st.st_size);
      size = bytes > kHeaderSize ? std::min(bytes - kHeaderSize, kMaxSize) : 0;
    }
    // A block in use that was cut short would fault every view of it: give it its bytes back
    // (growing takes nothing from anyone).
    if (live && size && static_cast<unsigned long long>(st.st_size) < kHeaderSize + size &&
        ftruncate(fd, static_cast<off_t>(kHeaderSize + size)) != 0)
      TRACE("Attach() - %s is cut short and cannot be given its size back\n", name.c_str());
    if (!size || !LockByte(fd, kAttachByte, F_RDLCK, false)) {
      SetLastError(size ? Win32ErrorFromErrno(errno) : ERROR_INVALID_DATA);
      close(fd);
      return nullptr;
    }
    LockByte(fd, kHeaderByte, F_UNLCK, false);
    auto attachment = std::make_shared<Attachment>();
    attachment->name = name;
    attachment->fd = fd;
    attachment->size = size;
    *existed = live;
    std::lock_guard<std::mutex> lock(g_mutex);
    Attachments()[name] = attachment;
    return attachment;
  }
  SetLastError(ERROR_ACCESS_DENIED);
  return nullptr;
}

HANDLE HandleFor(std::shared_ptr<Attachment> attachment, bool writable) {
  auto* object = new (std::nothrow) MappingObject;
  if (!object) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  object->attachment = std::move(attachment);
  object->writable = writable;
  return win32_p::RegisterKernelObject(object);
}

// The view holding an address, or Views().end() (caller holds g_mutex).
std::map<const char*, View>::iterator ViewOf(const char* address) {
  auto& views = Views();
  auto it = views.upper_bound(address);
  if (it == views.begin()) return views.end();
  --it;
  return address < it->first + it->second.length ? it : views.end();
}

// Gives the block's name back to our block: the file now under the name (made afresh when there
// is none) becomes the block, and every view of ours is moved onto it at its address. A new
// file that already holds a block of our size keeps its bytes (a client's request may be in
// it); anything else gets ours. Caller holds g_mutex.
bool Reclaim(Attachment& attachment) {
  int fd = open(attachment.name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  struct stat st;
  if (fd < 0 || !LockHeaderBriefly(fd) || fstat(fd, &st) != 0 || st.st_uid != geteuid() ||
      !S_ISREG(st.st_mode)) {
    SetLastError(fd < 0 ? Win32ErrorFromErrno(errno) : ERROR_ACCESS_DENIED);
    if (fd >= 0) close(fd);
    return false;
  }
  const unsigned long long whole = kHeaderSize + attachment.size;
  BlockHeader header;
  const bool theirs = ReadHeader(fd, &header) && header.size == attachment.size &&
                      static_cast<unsigned long long>(st.st_size) == whole;
  bool ok = theirs || (fchmod(fd, 0600) == 0 && ftruncate(fd, static_cast<off_t>(whole)) == 0 &&
                       WriteHeader(fd, attachment.size));
  for (unsigned long long at = 0; ok && !theirs && at < attachment.size;) {
    char chunk[4096];
    ssize_t got = pread(attachment.fd, chunk, sizeof chunk, static_cast<off_t>(kHeaderSize + at));
    ok = got > 0 && pwrite(fd, chunk, static_cast<size_t>(got), static_cast<off_t>(kHeaderSize + at)) == got;
    at += got > 0 ? static_cast<unsigned long long>(got) : 0;
  }
  ok = ok && LockByte(fd, kAttachByte, F_RDLCK, false);
  for (auto& [address, view] : Views()) {
    if (!ok || view.attachment.get() != &attachment) continue;
    ok = mmap(const_cast<char*>(address), view.length, view.protection, MAP_SHARED | MAP_FIXED, fd,
              static_cast<off_t>(kHeaderSize + view.offset)) != MAP_FAILED;
  }
  if (!ok) {
    SetLastError(Win32ErrorFromErrno(errno));
    close(fd);
    return false;
  }
  LockByte(fd, kHeaderByte, F_UNLCK, false);
  close(attachment.fd);  // the old file, no longer under the name, goes with its last user
  attachment.fd = fd;
  return true;
}

}  // namespace

std::string SharedBlockPath(const char* name) { return GetStationObjectPath(name, ".block"); }

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name) {
  (void)attributes;
  unsigned long long size = (static_cast<unsigned long long>(maximumSizeHigh) << 32) | maximumSizeLow;
  if (file != INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_NOT_SUPPORTED);  // only page-file mappings are shared between processes here
    return nullptr;
  }
  if (GetStationFolder().empty()) {
    SetLastError(ERROR_ACCESS_DENIED);  // no private folder to keep the block in
    return nullptr;
  }
  const std::string shmName = SharedBlockPath(name);
  if (size == 0 || size > kMaxSize || (protect != PAGE_READWRITE && protect != PAGE_READONLY) || shmName.empty()) {
    SetLastError(name && *name ? ERROR_INVALID_PARAMETER : ERROR_INVALID_NAME);
    return nullptr;
  }
  bool existed = false;
  std::shared_ptr<Attachment> attachment = Attach(shmName, Mode::kCreate, size, &existed);
  if (!attachment) return nullptr;
  HANDLE handle = HandleFor(std::move(attachment), protect == PAGE_READWRITE);
  if (handle) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE OpenFileMappingA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name) {
  (void)inheritHandle;
  const std::string shmName = SharedBlockPath(name);
  if (shmName.empty()) {
    SetLastError(GetStationFolder().empty() ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME);
    return nullptr;
  }
  bool existed = false;
  std::shared_ptr<Attachment> attachment = Attach(shmName, Mode::kOpen, 0, &existed);
  if (!attachment) return nullptr;
  return HandleFor(std::move(attachment), (desiredAccess & FILE_MAP_WRITE) != 0);
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  auto* object = win32_p::RetainKernelObjectAs<MappingObject>(mapping);
  if (!object) return nullptr;
  std::shared_ptr<Attachment> attachment = object->attachment;
  bool writable = object->writable;
  win32_p::ReleaseKernelObject(object);
  unsigned long long offset = (static_cast<unsigned long long>(offsetHigh) << 32) | offsetLow;
  bool wantWrite = (desiredAccess & FILE_MAP_WRITE) != 0;
  if (offset % kGranularity != 0 || offset >= attachment->size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (bytes == 0) bytes = static_cast<SIZE_T>(attachment->size - offset);
  if (bytes > attachment->size - offset || (wantWrite && !writable)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  int protection = PROT_READ | (wantWrite ? PROT_WRITE : 0);
  std::lock_guard<std::mutex> lock(g_mutex);
  void* address = mmap(nullptr, bytes, protection, MAP_SHARED, attachment->fd, static_cast<off_t>(kHeaderSize + offset));
  if (address == MAP_FAILED) {
    SetLastError(Win32ErrorFromErrno(errno));
    return nullptr;
  }
  Views()[static_cast<const char*>(address)] = View{bytes, offset, protection, std::move(attachment)};
  return address;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress) {
  std::shared_ptr<Attachment> attachment;  // released after the lock: it may take the block's lock
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = Views().find(static_cast<const char*>(baseAddress));
    if (it == Views().end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    munmap(const_cast<char*>(it->first), it->second.length);
    attachment = std::move(it->second.attachment);
    Views().erase(it);
  }
  return TRUE;
}

BOOL FlushViewOfFile(LPCVOID baseAddress, SIZE_T bytes) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const char* address = static_cast<const char*>(baseAddress);
  auto it = ViewOf(address);
  if (it == Views().end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  size_t left = it->second.length - static_cast<size_t>(address - it->first);
  if (bytes == 0 || bytes > left) bytes = left;
  // msync wants a page-aligned start.
  uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t start = reinterpret_cast<uintptr_t>(address) & ~(page - 1);
  size_t length = bytes + (reinterpret_cast<uintptr_t>(address) - start);
  // The block stands for page-file memory: other processes see the shared pages at once, and
  // nothing needs to reach the disk (the station folder may be on one), so no waiting here.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (msync(reinterpret_cast<void*>(start), length, MS_ASYNC) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL RepairViewOfFile(LPCVOID baseAddress) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = Views().find(static_cast<const char*>(baseAddress));
  if (it == Views().end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  Attachment& attachment = *it->second.attachment;
  struct stat named, open;
  if (lstat(attachment.name.c_str(), &named) != 0 || fstat(attachment.fd, &open) != 0 || !SameFile(named, open))
    return Reclaim(attachment) ? TRUE : FALSE;
  // The usual case, a block nobody touched, costs a look at the header and the size.
  const unsigned long long whole = kHeaderSize + attachment.size;
  BlockHeader header;
  if (static_cast<unsigned long long>(open.st_size) == whole && ReadHeader(attachment.fd, &header) &&
      header.size == attachment.size)
    return TRUE;
  if (!LockHeaderBriefly(attachment.fd)) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  TRACE("RepairViewOfFile() - mending the block %s\n", attachment.name.c_str());
  bool ok = ftruncate(attachment.fd, static_cast<off_t>(whole)) == 0 && WriteHeader(attachment.fd, attachment.size);
  LockByte(attachment.fd, kHeaderByte, F_UNLCK, false);
  if (!ok) SetLastError(ERROR_WRITE_FAULT);
  return ok ? TRUE : FALSE;
}
