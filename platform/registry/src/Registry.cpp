#include "platform/Registry.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/FileStamp.h"
#include "platform/HiveFile.h"
#include "platform/KnownFolders.h"
#include "platform/LastError.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;
using platform::hive::Key;
using platform::hive::Value;

namespace {

constexpr uint64_t kMaxHiveBytes = uint64_t{256} << 20;
constexpr int kLockTimeoutMs = 10000;
constexpr LONG kOk = ERROR_SUCCESS;

enum HiveId { kClassesHive = 0, kUserHive = 1, kMachineHive = 2, kHiveCount = 3 };

const char* HiveFileName(HiveId id) {
  switch (id) {
    case kClassesHive: return "classes.hive";
    case kUserHive: return "user.hive";
    default: return "machine.hive";
  }
}

using platform::FileStamp;
using platform::StampOf;
using platform::StampOfPath;

struct Hive {
  fs::path path;
  Key root;
  FileStamp stamp;
  bool loaded = false;
  bool damaged = false;     // the file on disk is not a readable hive
  bool unreadable = false;  // the file could not be read at all
};

struct OpenKey {
  HiveId hive;
  std::vector<std::string> path;  // names as stored, from the hive's root
  REGSAM access;
};

struct State {
  std::mutex mutex;
  Hive hives[kHiveCount];
  // An open batch (platform::RegistryBatch): how deep batches nest, the
  // inter-process locks it holds and the hives it changed.
  int batchDepth = 0;
  platform::FileLock batchLocks[kHiveCount];
  bool batchDirty[kHiveCount] = {};
  std::unordered_map<uintptr_t, OpenKey> handles;
  uintptr_t next = 0x1000;
};

State& TheState() {
  static State state;
  return state;
}

fs::path HivePath(HiveId id) { return platform::ProgramSettingsFolder() / HiveFileName(id); }

void Report(const fs::path& path, const std::string& what) {
  std::fprintf(stderr, "registry: %s: %s\n", path.c_str(), what.c_str());
}

void ResetRoot(Hive& h, HiveId id) {
  h.root = Key{};
  if (id != kClassesHive) h.root.AddSubkey("Software");
}

// Reads the hive file into memory. The stamp is taken from the open file, so
// that a replacement racing with the read is noticed at the next call.
void Load(Hive& h, HiveId id) {
  h.loaded = true;
  h.damaged = false;
  h.unreadable = false;
  h.stamp = {};
  ResetRoot(h, id);
  int fd = ::open(h.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) {
      h.unreadable = true;
      h.stamp = StampOfPath(h.path);
      Report(h.path, std::string("cannot be read: ") + std::strerror(errno));
    }
    return;
  }
  struct stat st;
  std::string bytes;
  bool readOk = ::fstat(fd, &st) == 0;
  if (readOk) {
    h.stamp = StampOf(st);
    if (static_cast<uint64_t>(st.st_size) > kMaxHiveBytes) {
      ::close(fd);
      h.damaged = true;
      Report(h.path, "too large to be a hive; using an empty one until the next change");
      return;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    readOk = got == bytes.size();
  }
  ::close(fd);
  if (!readOk) {
    h.unreadable = true;
    Report(h.path, "cannot be read");
    return;
  }
  std::string error;
  Key parsed;
  if (!platform::hive::ParseHive(bytes, parsed, error)) {
    h.damaged = true;
    Report(h.path, "damaged (" + error +
                       "); using an empty hive until the next change, which keeps the "
                       "damaged file aside");
    return;
  }
  h.root = std::move(parsed);
  if (id != kClassesHive && h.root.FindSubkey("Software") == nullptr) h.root.AddSubkey("Software");
}

// Brings the in-memory hive up to date with the file (the settings folder
// may have moved, or another process may have written it).
Hive& Sync(State& s, HiveId id) {
  Hive& h = s.hives[id];
  fs::path p = HivePath(id);
  if (p != h.path) {
    h = Hive{};
    h.path = p;
  }
  if (!h.loaded || StampOfPath(h.path) != h.stamp) Load(h, id);
  return h;
}

Key* Resolve(Key& root, const std::vector<std::string>& path) {
  Key* k = &root;
  for (const std::string& name : path) {
    k = k->FindSubkey(name);
    if (k == nullptr) return nullptr;
  }
  return k;
}

// Splits "A\B\C" into its levels. A trailing backslash is allowed; a leading
// one or an empty level is not.
LONG SplitPath(LPCSTR sub, std::vector<std::string>& out) {
  out.clear();
  if (sub == nullptr || *sub == '\0') return kOk;
  std::string_view s(sub);
  if (s.front() == '\\') return ERROR_BAD_PATHNAME;
  if (s.back() == '\\') s.remove_suffix(1);
  while (true) {
    size_t cut = s.find('\\');
    std::string part = platform::ToUtf8Lenient(s.substr(0, cut));
    if (part.empty()) return ERROR_BAD_PATHNAME;
    if (part.size() > platform::hive::kMaxKeyNameBytes) return ERROR_INVALID_PARAMETER;
    out.push_back(std::move(part));
    if (cut == std::string_view::npos) break;
    s.remove_prefix(cut + 1);
  }
  return kOk;
}

std::string ValueName(LPCSTR name) { return name ? platform::ToUtf8Lenient(name) : std::string(); }

LONG FindHandle(State& s, HKEY hKey, OpenKey& out) {
  const auto v = reinterpret_cast<uintptr_t>(hKey);
  if (v == reinterpret_cast<uintptr_t>(HKEY_CLASSES_ROOT)) {
    out = OpenKey{kClassesHive, {}, KEY_ALL_ACCESS};
  } else if (v == reinterpret_cast<uintptr_t>(HKEY_CURRENT_USER)) {
    out = OpenKey{kUserHive, {}, KEY_ALL_ACCESS};
  } else if (v == reinterpret_cast<uintptr_t>(HKEY_LOCAL_MACHINE)) {
    out = OpenKey{kMachineHive, {}, KEY_ALL_ACCESS};
  } else {
    auto it = s.handles.find(v);
    if (it == s.handles.end()) return ERROR_INVALID_HANDLE;
    out = it->second;
  }
  return kOk;
}

HKEY NewHandle(State& s, OpenKey key) {
  const uintptr_t v = s.next;
  s.next += 4;
  s.handles.emplace(v, std::move(key));
  return reinterpret_cast<HKEY>(v);
}

// Writes the in-memory hive back to its file atomically. On a failed write
// the memory goes back to what the file holds. Called with the process's
// lock and the hive's inter-process lock held.
LONG Save(State& s, HiveId id) {
  Hive& h = s.hives[id];
  auto rollBack = [&] {
    h.loaded = false;
    Sync(s, id);
  };
  const std::string bytes = platform::hive::SerializeHive(h.root);
  if (bytes.size() > kMaxHiveBytes) {
    rollBack();
    return ERROR_DISK_FULL;
  }
  if (h.damaged) {
    if (!platform::KeepDamagedCopy(h.path)) {
      Report(h.path, "the damaged hive cannot be kept aside; not replacing it");
      rollBack();
      return ERROR_CANTWRITE;
    }
    h.damaged = false;
  }
  std::error_code ec;
  if (!platform::WriteFileAtomic(h.path, std::string_view(bytes), ec)) {
    rollBack();
    return static_cast<LONG>(platform::ErrorFromErrno(ec.value()));
  }
  h.stamp = StampOfPath(h.path);
  return kOk;
}

// Runs one change of the hive of `hKey` under the inter-process lock. The
// wait for that lock (another process may hold it for a while) happens
// without the process's own lock, so that reads and the changes of other
// hives in this process go on meanwhile. With both locks held, the hive is
// re-read when another process changed it, `mutate` is applied (it answers
// an error code and says whether it changed anything; on error it must have
// changed nothing) and the hive is written back atomically. `mutate`
// receives the handle's key as it stands once the locks are held.
//
// While a batch is open the change stays in memory: the batch keeps the
// hive's inter-process lock from its first change and writes the hive once
// when it ends. Once the batch holds that lock no other process can change
// the file, so the later changes go straight to the hive in memory: each
// costs the same however large the batch grows.
template <class Mutate>
LONG Change(State& s, HKEY hKey, REGSAM need, Mutate&& mutate) {
  HiveId id;
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    OpenKey ok;
    if (LONG rc = FindHandle(s, hKey, ok); rc != kOk) return rc;
    if ((ok.access & need) == 0) return ERROR_ACCESS_DENIED;
    id = ok.hive;
    if (s.batchLocks[id].Held()) {
      Hive& h = s.hives[id];
      if (h.unreadable) return ERROR_ACCESS_DENIED;
      bool changed = false;
      const LONG rc = mutate(ok, h.root, changed);
      if (rc == kOk && changed) s.batchDirty[id] = true;
      return rc;
    }
  }
  std::error_code ec;
  if (!platform::MakeProgramSettingsFolder(ec)) {
    return static_cast<LONG>(platform::ErrorFromErrno(ec.value()));
  }
  fs::path lockPath = HivePath(id);
  lockPath += ".lock";
  platform::FileLock lock;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockTimeoutMs);
  for (;;) {
    // A batch of this process may hold the hive's lock (or take it while
    // this thread waits): the change then goes into the batch.
    bool inBatch = false;
    {
      std::lock_guard<std::mutex> guard(s.mutex);
      if (s.batchLocks[id].Held()) break;
      inBatch = s.batchDepth > 0;
    }
    if (lock.Lock(lockPath, platform::FileLock::Mode::Exclusive, inBatch ? 50 : kLockTimeoutMs)) {
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) return ERROR_TIMEOUT;
  }
  std::lock_guard<std::mutex> guard(s.mutex);
  if (!lock.Held() && !s.batchLocks[id].Held()) {
    // The batch ended between the look and now: its file is written; take
    // the lock as a lone change does.
    if (!lock.Lock(lockPath, platform::FileLock::Mode::Exclusive, 0)) return ERROR_TIMEOUT;
  }
  // The handle may have been closed while this thread waited.
  OpenKey ok;
  if (LONG rc = FindHandle(s, hKey, ok); rc != kOk) return rc;
  Hive& h = Sync(s, id);
  if (h.unreadable) return ERROR_ACCESS_DENIED;
  bool changed = false;
  LONG rc = mutate(ok, h.root, changed);
  if (rc != kOk || !changed) return rc;
  if (s.batchDepth > 0) {
    if (!s.batchLocks[id].Held()) s.batchLocks[id] = std::move(lock);
    s.batchDirty[id] = true;
    return kOk;
  }
  return Save(s, id);
}

// The bytes a query hands out: text that is not UTF-8 was written by the
// Windows program and is converted.
std::string OutgoingData(const Value& v) {
  if (v.type == REG_SZ || v.type == REG_EXPAND_SZ || v.type == REG_MULTI_SZ) {
    return platform::ToUtf8Lenient(v.data);
  }
  return v.data;
}

// Copies `data` out with the Windows rules for a data buffer.
LONG CopyData(const std::string& data, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpcbData == nullptr) return lpData == nullptr ? kOk : ERROR_INVALID_PARAMETER;
  const auto size = static_cast<DWORD>(data.size());
  if (lpData != nullptr) {
    if (*lpcbData < size) {
      *lpcbData = size;
      return ERROR_MORE_DATA;
    }
    std::memcpy(lpData, data.data(), data.size());
  }
  *lpcbData = size;
  return kOk;
}

// Copies a name out with the rules for a character buffer: *lpcch holds the
// buffer size with its terminating zero, and receives the name's length.
LONG CopyName(const std::string& name, LPSTR buf, LPDWORD lpcch) {
  if (buf == nullptr || lpcch == nullptr) return ERROR_INVALID_PARAMETER;
  if (name.size() + 1 > *lpcch) return ERROR_MORE_DATA;
  std::memcpy(buf, name.c_str(), name.size() + 1);
  *lpcch = static_cast<DWORD>(name.size());
  return kOk;
}

// Opens the key of a handle for reading: the handle must be valid and carry
// `need`, and its key must still exist.
LONG ReadableKey(State& s, HKEY hKey, REGSAM need, Key*& key) {
  OpenKey ok;
  if (LONG rc = FindHandle(s, hKey, ok); rc != kOk) return rc;
  if ((ok.access & need) != need) return ERROR_ACCESS_DENIED;
  key = Resolve(Sync(s, ok.hive).root, ok.path);
  return key ? kOk : ERROR_KEY_DELETED;
}

}  // namespace

LONG RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.mutex);
  OpenKey base;
  if (LONG rc = FindHandle(s, hKey, base); rc != kOk) return rc;
  std::vector<std::string> parts;
  if (LONG rc = SplitPath(lpSubKey, parts); rc != kOk) return rc;
  Key* k = Resolve(Sync(s, base.hive).root, base.path);
  if (k == nullptr) return ERROR_KEY_DELETED;
  OpenKey opened{base.hive, base.path, samDesired & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY)};
  for (const std::string& part : parts) {
    k = k->FindSubkey(part);
    if (k == nullptr) return ERROR_FILE_NOT_FOUND;
    opened.path.push_back(k->name);
  }
  *phkResult = NewHandle(s, std::move(opened));
  return kOk;
}

LONG RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired,
                    SECURITY_ATTRIBUTES*, PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (phkResult == nullptr || lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  std::vector<std::string> parts;
  if (LONG rc = SplitPath(lpSubKey, parts); rc != kOk) return rc;
  const REGSAM access = samDesired & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
  State& s = TheState();

  // Walks from the handle's key down the sub-key path, making the missing
  // levels when `create` is set; `opened` receives the names as stored.
  auto walk = [&](const OpenKey& base, Key& root, bool create, bool& changed,
                  OpenKey& opened) -> LONG {
    opened = OpenKey{base.hive, base.path, access};
    Key* k = Resolve(root, base.path);
    if (k == nullptr) return ERROR_KEY_DELETED;
    for (const std::string& part : parts) {
      Key* next = k->FindSubkey(part);
      if (next == nullptr) {
        if (!create) return ERROR_FILE_NOT_FOUND;
        next = k->AddSubkey(part);
        changed = true;
      }
      opened.path.push_back(next->name);
      k = next;
    }
    return kOk;
  };

  {
    std::lock_guard<std::mutex> guard(s.mutex);
    OpenKey base;
    if (LONG rc = FindHandle(s, hKey, base); rc != kOk) return rc;
    OpenKey opened;
    bool unused = false;
    const LONG rc = walk(base, Sync(s, base.hive).root, false, unused, opened);
    if (rc == kOk) {
      if (lpdwDisposition) *lpdwDisposition = REG_OPENED_EXISTING_KEY;
      *phkResult = NewHandle(s, std::move(opened));
      return kOk;
    }
    if (rc != ERROR_FILE_NOT_FOUND) return rc;
    if ((base.access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
  }
  // The key is missing: make it under the inter-process lock (another
  // process or thread may make it first).
  OpenKey opened;
  bool created = false;
  LONG rc = Change(s, hKey, KEY_CREATE_SUB_KEY, [&](const OpenKey& base, Key& root, bool& changed) {
    const LONG r = walk(base, root, true, changed, opened);
    created = changed;
    return r;
  });
  if (rc != kOk) return rc;
  std::lock_guard<std::mutex> guard(s.mutex);
  if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *phkResult = NewHandle(s, std::move(opened));
  return kOk;
}

LONG RegCloseKey(HKEY hKey) {
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.mutex);
  OpenKey ok;
  if (LONG rc = FindHandle(s, hKey, ok); rc != kOk) return rc;
  s.handles.erase(reinterpret_cast<uintptr_t>(hKey));
  return kOk;
}

LONG RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                     LPBYTE lpData, LPDWORD lpcbData) {
  if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.mutex);
  Key* key = nullptr;
  if (LONG rc = ReadableKey(s, hKey, KEY_QUERY_VALUE, key); rc != kOk) return rc;
  const Value* v = key->FindValue(ValueName(lpValueName));
  if (v == nullptr) return ERROR_FILE_NOT_FOUND;
  if (lpType) *lpType = v->type;
  return CopyData(OutgoingData(*v), lpData, lpcbData);
}

LONG RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                   DWORD cbData) {
  if (lpData == nullptr && cbData != 0) return ERROR_INVALID_PARAMETER;
  const std::string name = ValueName(lpValueName);
  if (name.size() > platform::hive::kMaxValueNameBytes) return ERROR_INVALID_PARAMETER;
  std::string data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
  return Change(TheState(), hKey, KEY_SET_VALUE,
                [&](const OpenKey& ok, Key& root, bool& changed) -> LONG {
                  Key* k = Resolve(root, ok.path);
                  if (k == nullptr) return ERROR_KEY_DELETED;
                  const Value* old = k->FindValue(name);
                  if (old && old->type == dwType && old->data == data) return kOk;  // nothing to write
                  k->SetValue(name, dwType, std::move(data));
                  changed = true;
                  return kOk;
                });
}

LONG RegDeleteValue(HKEY hKey, LPCSTR lpValueName) {
  const std::string name = ValueName(lpValueName);
  return Change(TheState(), hKey, KEY_SET_VALUE,
                [&](const OpenKey& ok, Key& root, bool& changed) -> LONG {
                  Key* k = Resolve(root, ok.path);
                  if (k == nullptr) return ERROR_KEY_DELETED;
                  if (!k->RemoveValue(name)) return ERROR_FILE_NOT_FOUND;
                  changed = true;
                  return kOk;
                });
}

LONG RegDeleteKey(HKEY hKey, LPCSTR lpSubKey) {
  if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> sub;
  if (LONG rc = SplitPath(lpSubKey, sub); rc != kOk) return rc;
  return Change(TheState(), hKey, KEY_SET_VALUE | KEY_CREATE_SUB_KEY,
                [&](const OpenKey& ok, Key& root, bool& changed) -> LONG {
                  std::vector<std::string> target = ok.path;
                  target.insert(target.end(), sub.begin(), sub.end());
                  if (target.empty()) return ERROR_ACCESS_DENIED;  // a root is never deleted
                  const std::string leaf = target.back();
                  target.pop_back();
                  if (Resolve(root, ok.path) == nullptr) return ERROR_KEY_DELETED;
                  Key* parent = Resolve(root, target);
                  Key* victim = parent ? parent->FindSubkey(leaf) : nullptr;
                  if (victim == nullptr) return ERROR_FILE_NOT_FOUND;
                  if (!victim->subkeys.empty()) return ERROR_ACCESS_DENIED;
                  parent->RemoveSubkey(leaf);
                  changed = true;
                  return kOk;
                });
}

LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                  LPSTR lpClass, LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
  if (lpReserved != nullptr) return ERROR_INVALID_PARAMETER;
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.mutex);
  Key* key = nullptr;
  if (LONG rc = ReadableKey(s, hKey, KEY_ENUMERATE_SUB_KEYS, key); rc != kOk) return rc;
  if (dwIndex >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  if (LONG rc = CopyName(key->subkeys[dwIndex]->name, lpName, lpcchName); rc != kOk) return rc;
  if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = '\0';
  if (lpcchClass) *lpcchClass = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
  return kOk;
}

LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                  LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.mutex);
  Key* key = nullptr;
  if (LONG rc = ReadableKey(s, hKey, KEY_QUERY_VALUE, key); rc != kOk) return rc;
  if (dwIndex >= key->values.size()) return ERROR_NO_MORE_ITEMS;
  const Value& v = key->values[dwIndex];
  if (LONG rc = CopyName(v.name, lpValueName, lpcchValueName); rc != kOk) return rc;
  if (lpType) *lpType = v.type;
  return CopyData(OutgoingData(v), lpData, lpcbData);
}

LONG RegQueryInfoKey(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                     LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                     LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                     LPDWORD lpcbSecurityDescriptor, FILETIME* lpftLastWriteTime) {
  if (lpReserved != nullptr) return ERROR_INVALID_PARAMETER;
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.mutex);
  Key* key = nullptr;
  if (LONG rc = ReadableKey(s, hKey, KEY_QUERY_VALUE, key); rc != kOk) return rc;
  DWORD maxSub = 0, maxName = 0, maxData = 0;
  for (const auto& sub : key->subkeys) maxSub = std::max<DWORD>(maxSub, sub->name.size());
  for (const Value& v : key->values) {
    maxName = std::max<DWORD>(maxName, v.name.size());
    maxData = std::max<DWORD>(maxData, OutgoingData(v).size());
  }
  if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = '\0';
  if (lpcchClass) *lpcchClass = 0;
  if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(key->subkeys.size());
  if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxSub;
  if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
  if (lpcValues) *lpcValues = static_cast<DWORD>(key->values.size());
  if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxName;
  if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
  if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
  if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
  return kOk;
}

namespace platform {

RegistryBatch::RegistryBatch() {
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.mutex);
  ++s.batchDepth;
}

RegistryBatch::~RegistryBatch() { End(); }

LONG RegistryBatch::End() {
  if (ended_) return kOk;
  ended_ = true;
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (--s.batchDepth > 0) return kOk;
  LONG first = kOk;
  for (int i = 0; i < kHiveCount; ++i) {
    if (s.batchDirty[i]) {
      const LONG rc = Save(s, static_cast<HiveId>(i));
      if (first == kOk) first = rc;
    }
    s.batchDirty[i] = false;
    s.batchLocks[i].Unlock();
  }
  return first;
}

}  // namespace platform
