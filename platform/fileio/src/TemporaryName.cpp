#include "platform/TemporaryName.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace platform {
namespace {

constexpr std::string_view kSuffix = ".vmbtmp";
constexpr size_t kRandomChars = 8;
// "." + part + "." + random + suffix
constexpr size_t kPartMax = kTemporaryNameMax - 2 - kRandomChars - kSuffix.size();

std::string RandomPart() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s(kRandomChars, 'x');
  for (char& c : s) c = digits[rng() % 36];
  return s;
}

std::string FolderOf(std::string_view path) {
  const fs::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string();
}

// The start of a name, at most `limit` bytes, never ending inside a UTF-8
// character.
std::string_view Shortened(std::string_view name, size_t limit) {
  if (name.size() <= limit) return name;
  size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

bool AllOf(std::string_view s, bool upper) {
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (upper && c >= 'A' && c <= 'Z');
    if (!ok) return false;
  }
  return true;
}

bool AllHex(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

enum class Leftover {
  None,
  Remove,            // a temporary file of ours
  RemoveIfPrivate,   // the older atomic writer's ".tmp" name: only while it still has its 0600
  PutBack,           // a source that an older move parked: back under `original`
  // An older copy beside its target: unfinished while still 0600 (its mode
  // was set after the data), removed; a finished one may be the only copy
  // left of a moved photo whose source was parked, so it goes under its own
  // name when that is free, else it is removed.
  FinishOrRemove,
};

// Matches "." + part + "." + `randomChars` random characters + `suffix`;
// gives the part.
bool MatchHidden(std::string_view name, std::string_view suffix, size_t randomChars, bool upper,
                 bool partMayBeEmpty, std::string_view* part) {
  const size_t fixed = 2 + randomChars + suffix.size();
  if (name.size() < fixed + (partMayBeEmpty ? 0 : 1) || name.front() != '.') return false;
  if (name.substr(name.size() - suffix.size()) != suffix) return false;
  const std::string_view random = name.substr(name.size() - suffix.size() - randomChars, randomChars);
  if (name[name.size() - suffix.size() - randomChars - 1] != '.' || !AllOf(random, upper)) return false;
  if (part) *part = name.substr(1, name.size() - fixed);
  return true;
}

Leftover Classify(std::string_view name, std::string* original) {
  std::string_view part;
  if (MatchHidden(name, kSuffix, kRandomChars, false, true, nullptr)) return Leftover::Remove;
  if (MatchHidden(name, ".vmbcopy", 6, true, false, &part) && part != "." && part != "..") {
    if (original) *original = std::string(part);
    return Leftover::FinishOrRemove;
  }
  if (MatchHidden(name, ".tmp", 8, false, false, nullptr)) return Leftover::RemoveIfPrivate;
  if (MatchHidden(name, ".vmbmove", 6, true, false, &part)) {
    if (part == "." || part == "..") return Leftover::None;
    if (original) *original = std::string(part);
    return Leftover::PutBack;
  }
  constexpr std::string_view kCopy = ".vmb-copy-";
  if (name.size() == kCopy.size() + 6 && name.substr(0, kCopy.size()) == kCopy &&
      AllOf(name.substr(kCopy.size()), true)) {
    return Leftover::Remove;
  }
  // ".<name>.vmb_zip-<pid>-<counter>" or ".vmb_zip-<pid>-<counter>", in hex
  constexpr std::string_view kZip = ".vmb_zip-";
  const size_t zip = name.rfind(kZip);
  if (zip != std::string_view::npos && name.front() == '.') {
    const std::string_view numbers = name.substr(zip + kZip.size());
    const size_t dash = numbers.find('-');
    if (dash != std::string_view::npos && AllHex(numbers.substr(0, dash)) && AllHex(numbers.substr(dash + 1))) {
      return Leftover::Remove;
    }
  }
  return Leftover::None;
}

bool IsStale(const struct stat& st, std::chrono::seconds staleAge) {
  // The change time moves with every write, chmod and utimens and cannot be
  // set back, unlike the modification time that a copy sets to the source's.
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const int64_t ns = (int64_t{now.tv_sec} - st.st_ctim.tv_sec) * 1000000000 + (now.tv_nsec - st.st_ctim.tv_nsec);
  return ns >= int64_t{staleAge.count()} * 1000000000;
}

// Renames within one folder without replacing an existing name. Returns 0
// or errno (EEXIST when the name is taken).
int PutBack(int dir, const char* from, const char* to) {
  if (::renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat st {};
  if (::fstatat(dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::renameat(dir, from, dir, to) == 0 ? 0 : errno;
}

void CleanOne(int dir, const std::string& name, std::chrono::seconds staleAge) {
  std::string original;
  const Leftover kind = Classify(name, &original);
  if (kind == Leftover::None) return;
  const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && IsStale(st, staleAge);
  if (ok && kind != Leftover::PutBack) ok = st.st_nlink == 1;
  if (ok && kind == Leftover::RemoveIfPrivate) ok = (st.st_mode & 07777) == 0600;
  // A writer holds its file locked while it works on it.
  if (ok) ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  struct stat now {};
  if (ok) {
    ok = ::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
         now.st_ino == st.st_ino;
  }
  if (ok) {
    if (kind == Leftover::PutBack) {
      PutBack(dir, name.c_str(), original.c_str());
    } else if (kind == Leftover::FinishOrRemove && (st.st_mode & 07777) != 0600) {
      if (PutBack(dir, name.c_str(), original.c_str()) == EEXIST) ::unlinkat(dir, name.c_str(), 0);
    } else {
      ::unlinkat(dir, name.c_str(), 0);
    }
  }
  ::close(fd);
}

}  // namespace

std::string TemporaryPathBeside(std::string_view target) {
  const fs::path t(target);
  const std::string name = t.filename().string();
  std::string temp = ".";
  temp.append(Shortened(name, kPartMax)).append(".").append(RandomPart()).append(kSuffix);
  return t.has_parent_path() ? (t.parent_path() / temp).string() : temp;
}

int CreateTemporaryBeside(std::string_view target, std::string& path, int flags, mode_t mode,
                          std::chrono::seconds staleAge) {
  CleanStaleTemporaries(FolderOf(target), false, staleAge);
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string temp = TemporaryPathBeside(target);
    const int fd = ::open(temp.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      // Where the file system has no locks the age alone protects the file.
      ::flock(fd, LOCK_EX | LOCK_NB);
      path = std::move(temp);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

bool IsOurTemporaryName(std::string_view name) { return Classify(name, nullptr) != Leftover::None; }

void CleanStaleTemporaries(std::string_view folder, bool always, std::chrono::seconds staleAge) {
  const std::string dirPath = folder.empty() ? std::string(".") : std::string(folder);
  {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::chrono::steady_clock::time_point> looked;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(mutex);
    auto it = looked.find(dirPath);
    if (!always && it != looked.end() && now - it->second < staleAge) return;
    if (looked.size() > 4096) looked.clear();
    looked[dirPath] = now;
  }
  const int dir = ::open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  std::vector<std::string> candidates;
  if (DIR* d = ::fdopendir(::fcntl(dir, F_DUPFD_CLOEXEC, 0))) {
    while (const dirent* e = ::readdir(d)) {
      if (e->d_type != DT_REG && e->d_type != DT_UNKNOWN) continue;
      if (IsOurTemporaryName(e->d_name)) candidates.emplace_back(e->d_name);
    }
    ::closedir(d);
  }
  for (const std::string& name : candidates) CleanOne(dir, name, staleAge);
  ::close(dir);
}

}  // namespace platform
