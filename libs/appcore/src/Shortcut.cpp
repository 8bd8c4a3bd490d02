#include "appcore/Shortcut.h"

// The packaged liblnk announces its file-IO binding without shipping that
// library's header; we open shortcuts by name only, so the binding is left
// out.
#include <liblnk/features.h>
#undef LIBLNK_HAVE_BFIO
#include <liblnk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/Paths.h"

namespace appcore {
namespace {

struct LnkFileDeleter {
  void operator()(liblnk_file_t* file) const {
    liblnk_file_close(file, nullptr);
    liblnk_file_free(&file, nullptr);
  }
};
using LnkFile = std::unique_ptr<liblnk_file_t, LnkFileDeleter>;

using SizeFn = int (*)(liblnk_file_t*, size_t*, liblnk_error_t**);
using TextFn = int (*)(liblnk_file_t*, uint8_t*, size_t, liblnk_error_t**);

bool ReadLnkText(liblnk_file_t* file, SizeFn sizeFn, TextFn textFn, std::string& out) {
  size_t size = 0;
  if (sizeFn(file, &size, nullptr) != 1 || size <= 1 || size > 4096) return false;
  std::string text(size, '\0');
  if (textFn(file, reinterpret_cast<uint8_t*>(text.data()), size, nullptr) != 1) return false;
  text.resize(text.find('\0'));
  if (text.empty()) return false;
  out = std::move(text);
  return true;
}

// The stored path of a ".lnk" file: its network path first, then its local
// path. False when the file is not a readable shortcut or names no path.
bool ReadLnkTarget(const char* path, std::string& out) {
  liblnk_file_t* raw = nullptr;
  if (liblnk_file_initialize(&raw, nullptr) != 1) return false;
  if (liblnk_file_open(raw, path, LIBLNK_OPEN_READ, nullptr) != 1) {
    liblnk_file_free(&raw, nullptr);
    return false;
  }
  LnkFile file(raw);
  return ReadLnkText(file.get(), liblnk_file_get_utf8_network_path_size,
                     liblnk_file_get_utf8_network_path, out) ||
         ReadLnkText(file.get(), liblnk_file_get_utf8_local_path_size,
                     liblnk_file_get_utf8_local_path, out);
}

// The target of a symbolic link, relative targets taken from the link's
// folder.
bool ReadSymlinkTarget(const char* path, std::string& out) {
  std::string target(4096, '\0');
  const ssize_t n = readlink(path, target.data(), target.size());
  if (n <= 0 || static_cast<size_t>(n) >= target.size()) return false;
  target.resize(static_cast<size_t>(n));
  if (!platform::IsAbsolutePath(target))
    target = platform::NormalizePath(platform::JoinPath(platform::PathFolder(path), target));
  out = std::move(target);
  return true;
}

}  // namespace

int GetShortcutTarget(const char* shortcutPath, char* target) {
  if (!shortcutPath || !target) return 0;
  struct stat st {};
  if (lstat(shortcutPath, &st) != 0) return 0;
  if (!platform::CopyPathToBuffer(shortcutPath, std::span<char>(target, MAX_PATH))) return 0;
  std::string found;
  const bool ok = S_ISLNK(st.st_mode) ? ReadSymlinkTarget(shortcutPath, found)
                                      : ReadLnkTarget(shortcutPath, found);
  if (!ok) return 0;
  // A target too long for the buffer is not read: the buffer keeps the
  // shortcut's own path.
  return platform::CopyPathToBuffer(found, std::span<char>(target, MAX_PATH)) ? 1 : 0;
}

}  // namespace appcore
