#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ByteLock.h"
#include "platform/KnownFolders.h"
#include "platform/ObjectName.h"
#include "platform/Sync.h"

namespace fs = std::filesystem;

namespace {

// A mutex: owned by one thread at a time, recursively.
class MutexObject : public platform::Waitable {
 public:
  bool Ready(DWORD tid) override { return owner_ == 0 || owner_ == tid; }
  bool Acquire(DWORD tid) override {
    if (owner_ == tid) {
      ++count_;
      return true;
    }
    if (!TakeShared()) return false;
    owner_ = tid;
    count_ = 1;
    return true;
  }
  void Undo(DWORD tid) override { Drop(); }

  // With the wait lock held: false when `tid` does not own the mutex.
  bool Release(DWORD tid) {
    if (owner_ != tid || count_ == 0) return false;
    Drop();
    return true;
  }

 protected:
  // Hooks for a mutex shared with other processes.
  virtual bool TakeShared() { return true; }
  virtual void DropShared() {}

 private:
  void Drop() {
    if (--count_ == 0) {
      owner_ = 0;
      DropShared();
    }
  }

  DWORD owner_ = 0;
  unsigned count_ = 0;
};

// The lock file of a named mutex. Byte 0 carries a shared lock from every
// process that has the mutex open (so "does it exist" means "does anyone hold
// byte 0"); byte 1 carries the owner's exclusive lock. The kernel drops both
// when a process dies.
class NamedLockFile {
 public:
  explicit NamedLockFile(int fd) : fd_(fd) {}
  ~NamedLockFile() { ::close(fd_); }
  NamedLockFile(const NamedLockFile&) = delete;
  NamedLockFile& operator=(const NamedLockFile&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

constexpr off_t kPresenceByte = 0;
constexpr off_t kOwnerByte = 1;

class NamedMutexObject final : public MutexObject {
 public:
  NamedMutexObject(std::string key, std::unique_ptr<NamedLockFile> file)
      : key_(std::move(key)), file_(std::move(file)) {}
  ~NamedMutexObject() override;
  bool Polled() const override { return true; }

 protected:
  bool TakeShared() override {
    return platform::LockByte(file_->Fd(), kOwnerByte, platform::ByteLockType::Exclusive, false);
  }
  void DropShared() override {
    platform::LockByte(file_->Fd(), kOwnerByte, platform::ByteLockType::Unlock, false);
  }

 private:
  std::string key_;
  std::unique_ptr<NamedLockFile> file_;
};

// Named mutexes open in this process, so that every handle to one name shares
// one object (and its owner) here.
struct NamedRegistry {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<NamedMutexObject>> byKey;
};
NamedRegistry& Registry() {
  static NamedRegistry* registry = new NamedRegistry;  // outlives threads left running
  return *registry;
}

NamedMutexObject::~NamedMutexObject() {
  NamedRegistry& r = Registry();
  std::lock_guard lock(r.mutex);
  auto it = r.byKey.find(key_);
  if (it != r.byKey.end() && it->second.expired()) r.byKey.erase(it);
}

// Opens the lock file of `key`; with `create` a missing file is made.
// Sets `existed` to whether another process has the mutex open.
std::unique_ptr<NamedLockFile> OpenLockFile(const std::string& key, bool create, bool& existed,
                                            DWORD& error) {
  std::error_code ec;
  const fs::path folder = platform::RuntimeFolder(ec);
  if (folder.empty()) {
    error = platform::ErrorFromErrno(ec.value() ? ec.value() : ENOENT);
    return nullptr;
  }
  const fs::path path = folder / ("vmb-mutex-" + key);
  const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) {
    error = platform::ErrorFromErrno(errno);
    return nullptr;
  }
  auto file = std::make_unique<NamedLockFile>(fd);
  if (create && platform::LockByte(fd, kPresenceByte, platform::ByteLockType::Exclusive, false)) {
    // Nobody else has it open: this process creates the mutex. Turning the
    // write lock into a read lock is atomic, so no other process can slip in.
    existed = false;
    if (!platform::LockByte(fd, kPresenceByte, platform::ByteLockType::Shared, false)) {
      error = platform::ErrorFromErrno(errno);
      return nullptr;
    }
    return file;
  }
  // Another process holds it (or is creating it right now: wait for that).
  if (!platform::LockByte(fd, kPresenceByte, platform::ByteLockType::Shared, true)) {
    error = platform::ErrorFromErrno(errno);
    return nullptr;
  }
  existed = platform::OthersLockByte(fd, kPresenceByte);
  if (!create && !existed) {
    error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  return file;
}

HANDLE OpenNamed(LPCSTR name, bool create, bool initialOwner) {
  const std::string key = platform::EncodeObjectName(name);
  NamedRegistry& r = Registry();
  std::unique_lock lock(r.mutex);
  auto it = r.byKey.find(key);
  if (it != r.byKey.end()) {
    if (auto existing = it->second.lock()) {
      HANDLE h = platform::MakeHandle(existing);
      if (h) SetLastError(ERROR_ALREADY_EXISTS);
      return h;
    }
  }
  bool existed = true;
  DWORD error = ERROR_SUCCESS;
  auto file = OpenLockFile(key, create, existed, error);
  if (!file) {
    SetLastError(error);
    return nullptr;
  }
  auto object = std::make_shared<NamedMutexObject>(key, std::move(file));
  r.byKey[key] = object;
  lock.unlock();
  HANDLE h = platform::MakeHandle(object);
  if (!h) return nullptr;
  if (initialOwner && !existed) WaitForSingleObject(h, INFINITE);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

}  // namespace

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  if (name != nullptr && *name != '\0') return OpenNamed(name, true, initialOwner != FALSE);
  auto object = std::make_shared<MutexObject>();
  HANDLE h = platform::MakeHandle(object);
  if (!h) return nullptr;
  if (initialOwner) {
    std::lock_guard lock(platform::WaitLock());
    object->Acquire(GetCurrentThreadId());
  }
  SetLastError(ERROR_SUCCESS);
  return h;
}

HANDLE OpenMutex(DWORD, BOOL, LPCSTR name) {
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE h = OpenNamed(name, false, false);
  if (h) SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto m = platform::LookupHandleAs<MutexObject>(mutex);
  if (!m) return FALSE;
  {
    std::lock_guard lock(platform::WaitLock());
    if (!m->Release(GetCurrentThreadId())) return platform::FailWith(ERROR_NOT_OWNER);
  }
  platform::NotifyWaiters();
  return TRUE;
}
