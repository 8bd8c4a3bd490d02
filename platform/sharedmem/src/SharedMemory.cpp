/*
 * Builds named mappings on POSIX shared memory and unnamed ones on memfd. A create or open by name
 * goes through OpenNamed, which uses a lock on one byte to tell a live object from a leftover, and
 * a MappingObject then owns the descriptor behind a HANDLE. MapViewOfFile looks that object up,
 * maps it and records the address in a process-wide table under a mutex; UnmapViewOfFile takes the
 * entry out. A table entry holds a reference, so the descriptor and its lock outlast a closed
 * handle while a view remains.
 */
#include "platform/SharedMemory.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ByteLock.h"
#include "platform/ObjectName.h"

namespace {

// Byte 0 of every named object carries a shared lock from each open handle;
// whoever can turn it exclusive knows that nobody else has it open.
constexpr off_t kPresenceByte = 0;
constexpr int kOpenAttempts = 20;

std::string ShmName(const char* name) {
  // User 1000 and the name cache give /vmb-1000-cache.
  return "/vmb-" + std::to_string(::getuid()) + "-" + platform::EncodeObjectName(name);
}

// Whether `fd` is still the object that carries `shmName` (not one that the
// last user removed while we opened it).
bool StillNamed(int fd, const std::string& shmName) {
  // Closing this second descriptor leaves the locks on fd in place, because they belong to the
  // open file and not to the process.
  const int again = ::shm_open(shmName.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (again < 0) return false;
  struct stat a {}, b {};
  // While fd is open its inode number cannot go to another file, so a name removed and created
  // again compares unequal.
  const bool same = ::fstat(fd, &a) == 0 && ::fstat(again, &b) == 0 && a.st_dev == b.st_dev &&
                    a.st_ino == b.st_ino;
  ::close(again);
  return same;
}

// An object of another user, or one others may read, is never used.
bool PrivateToUser(int fd) {
  struct stat st {};
  // A mode of 0640 gives 0640 & 077 = 040 and is refused, as is an object whose fstat fails.
  return ::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

class MappingObject final : public platform::KernelObject {
 public:
  MappingObject(int fd, uint64_t size, bool writable, std::string shmName)
      : fd_(fd), size_(size), writable_(writable), shmName_(std::move(shmName)) {}
  // The lock attempt does not wait: it fails while another handle holds its shared lock, and the
  // name stays for that handle. StillNamed keeps a newer object under the same name from being
  // unlinked. The close comes last because it drops the lock that covers the unlink.
  ~MappingObject() override {
    // The last handle anywhere removes the name.
    if (!shmName_.empty() &&
        platform::LockByte(fd_, kPresenceByte, platform::ByteLockType::Exclusive, false) &&
        StillNamed(fd_, shmName_)) {
      ::shm_unlink(shmName_.c_str());
    }
    ::close(fd_);
  }
  MappingObject(const MappingObject&) = delete;
  MappingObject& operator=(const MappingObject&) = delete;

  int Fd() const { return fd_; }
  uint64_t Size() const { return size_; }
  bool Writable() const { return writable_; }

 private:
  int fd_;
  uint64_t size_;
  // A named descriptor is opened read-write either way, so this flag, checked by MapViewOfFile, is
  // what makes a handle read-only.
  bool writable_;
  std::string shmName_;
};

// Closes a descriptor unless released.
struct FdGuard {
  int fd;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
  int Release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

uint64_t SizeOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Opens or creates the named object. On success `existed` says whether
// another handle had it open.
int OpenNamed(const std::string& shmName, bool create, uint64_t size, bool& existed,
              DWORD& error) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    bool fresh = false;
    int fd = -1;
    if (create) {
      fd = ::shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      fresh = fd >= 0;
      if (fresh) ::fchmod(fd, 0600);  // whatever the umask
    }
    if (fd < 0) {
      if (create && errno != EEXIST) {
        error = platform::ErrorFromErrno(errno);
        return -1;
      }
      fd = ::shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC, 0);
      if (fd < 0) {
        if (errno == ENOENT && create) continue;  // removed meanwhile: create it
        error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : platform::ErrorFromErrno(errno);
        return -1;
      }
    }
    FdGuard guard{fd};
    if (!fresh && !PrivateToUser(fd)) {
      error = ERROR_ACCESS_DENIED;
      return -1;
    }
    if (platform::LockByte(fd, kPresenceByte, platform::ByteLockType::Exclusive, false)) {
      // Nobody has it open: new, or left behind by a process that died.
      if (!StillNamed(fd, shmName)) continue;
      // An opener has nothing live to join, so it removes the name. A creator that has not yet
      // locked its new object then finds the name gone and tries again.
      if (!create) {
        ::shm_unlink(shmName.c_str());
        error = ERROR_FILE_NOT_FOUND;
        return -1;
      }
      // Cutting to 0 first discards a leftover's old bytes, so the regrown object reads as zeros;
      // going straight to an equal size would keep them.
      if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        error = platform::ErrorFromErrno(errno);
        ::shm_unlink(shmName.c_str());
        return -1;
      }
      // The size is set before the lock is relaxed, so a process waiting below for its shared lock
      // finds the object at full size.
      platform::LockByte(fd, kPresenceByte, platform::ByteLockType::Shared, false);
      existed = false;
      return guard.Release();
    }
    // In use: wait until its creator has finished sizing it.
    if (!platform::LockByte(fd, kPresenceByte, platform::ByteLockType::Shared, true)) {
      error = platform::ErrorFromErrno(errno);
      return -1;
    }
    // The holder may have removed the name during the wait, and joining a nameless object would
    // share nothing with later openers.
    if (!StillNamed(fd, shmName)) continue;
    existed = true;
    return guard.Release();
  }
  error = ERROR_SHARING_VIOLATION;
  return -1;
}

struct View {
  size_t length;
  std::shared_ptr<MappingObject> mapping;  // a view keeps its mapping alive
};

struct ViewTable {
  std::mutex mutex;
  std::map<const void*, View> views;
};
ViewTable& Views() {
  static ViewTable* table = new ViewTable;  // outlives threads left running
  return *table;
}

}  // namespace

HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD sizeHigh,
                         DWORD sizeLow, LPCSTR name) {
  if (file != INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  const uint64_t size = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;
  const bool writable = (protect & 0xFF) == PAGE_READWRITE;
  if (size == 0 || size > static_cast<uint64_t>(INT64_MAX) ||
      (!writable && (protect & 0xFF) != PAGE_READONLY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<MappingObject> object;
  bool existed = false;
  if (name == nullptr || *name == '\0') {
    const int fd = ::memfd_create("vmb-mapping", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
      SetLastError(platform::ErrorFromErrno(errno));
      if (fd >= 0) ::close(fd);
      return nullptr;
    }
    object = std::make_shared<MappingObject>(fd, size, writable, std::string());
  } else {
    const std::string shmName = ShmName(name);
    DWORD error = ERROR_SUCCESS;
    const int fd = OpenNamed(shmName, true, size, existed, error);
    if (fd < 0) {
      SetLastError(error);
      return nullptr;
    }
    // An existing object keeps its own size, so it is read back instead of taken from the request.
    object = std::make_shared<MappingObject>(fd, SizeOf(fd), writable, shmName);
  }
  HANDLE h = platform::MakeHandle(std::move(object));
  if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE OpenFileMapping(DWORD access, BOOL, LPCSTR name) {
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string shmName = ShmName(name);
  bool existed = false;
  DWORD error = ERROR_SUCCESS;
  const int fd = OpenNamed(shmName, false, 0, existed, error);
  if (fd < 0) {
    SetLastError(error);
    return nullptr;
  }
  const bool writable = (access & FILE_MAP_WRITE) != 0;
  HANDLE h = platform::MakeHandle(std::make_shared<MappingObject>(fd, SizeOf(fd), writable, shmName));
  if (h) SetLastError(ERROR_SUCCESS);
  return h;
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow,
                     size_t bytes) {
  auto object = platform::LookupHandleAs<MappingObject>(mapping);
  if (!object) return nullptr;
  const bool write = (access & FILE_MAP_WRITE) != 0;
  if (write && !object->Writable()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
  const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  const uint64_t size = object->Size();
  // Once offset is below size, size - offset cannot wrap, and comparing bytes with it avoids an
  // overflowing sum. With size 8192 and offset 4096, 4097 bytes are refused and 4096 pass.
  if (offset % page != 0 || offset >= size || (bytes != 0 && bytes > size - offset)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const size_t length = bytes != 0 ? bytes : static_cast<size_t>(size - offset);
  void* base = ::mmap(nullptr, length, write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED,
                      object->Fd(), static_cast<off_t>(offset));
  if (base == MAP_FAILED) {
    SetLastError(platform::ErrorFromErrno(errno));
    return nullptr;
  }
  ViewTable& t = Views();
  std::lock_guard lock(t.mutex);
  t.views[base] = View{length, std::move(object)};
  return base;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress) {
  // Declared outside the lock so that the reference is dropped after munmap and without the mutex
  // held; the mapping's destructor may run then.
  View view;
  {
    ViewTable& t = Views();
    std::lock_guard lock(t.mutex);
    auto it = t.views.find(baseAddress);
    if (it == t.views.end()) return platform::FailWith(ERROR_INVALID_ADDRESS);
    view = std::move(it->second);
    // The entry goes before munmap, because afterwards another thread's mmap could get the same
    // address and lose its new entry here.
    t.views.erase(it);
  }
  ::munmap(const_cast<void*>(baseAddress), view.length);
  return TRUE;
}

namespace platform {
uint64_t FileMappingSize(HANDLE mapping) {
  auto object = LookupHandleAs<MappingObject>(mapping);
  return object ? object->Size() : 0;
}
}  // namespace platform
