#include "platform/KnownFolders.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {
namespace {

// An environment variable that names an absolute path, or empty.
fs::path AbsoluteFromEnv(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || v[0] != '/') return {};
  fs::path p(v);
  // Keep answers free of a trailing separator ("/tmp/" -> "/tmp").
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return fs::path(s);
}

// One folder of the XDG user folders file, such as XDG_PICTURES_DIR. The file
// holds shell-style lines: XDG_PICTURES_DIR="$HOME/Pictures" or an absolute
// path in quotes; anything else is ignored.
fs::path UserDir(std::string_view key) {
  fs::path home = HomeFolder();
  std::ifstream in(AppDataFolder() / "user-dirs.dirs");
  std::string line;
  fs::path found;
  while (std::getline(in, line)) {
    std::string_view l(line);
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    if (l.empty() || l.front() == '#') continue;
    if (l.substr(0, key.size()) != key) continue;
    l.remove_prefix(key.size());
    if (l.empty() || l.front() != '=') continue;
    l.remove_prefix(1);
    if (l.size() < 2 || l.front() != '"') continue;
    size_t close = l.find('"', 1);
    if (close == std::string_view::npos) continue;
    std::string value(l.substr(1, close - 1));
    // Backslash escapes of the shell: keep the escaped character.
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unescaped += value[i];
    }
    if (unescaped.rfind("$HOME", 0) == 0) {
      std::string rest = unescaped.substr(5);
      if (!rest.empty() && rest.front() != '/') continue;
      while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
      while (!rest.empty() && rest.back() == '/') rest.pop_back();
      found = rest.empty() ? home : home / rest;
    } else if (!unescaped.empty() && unescaped.front() == '/') {
      while (unescaped.size() > 1 && unescaped.back() == '/') unescaped.pop_back();
      found = fs::path(unescaped);
    }
    // The last line for a key wins, as the shell would have it.
  }
  return found.empty() ? home : found;
}

}  // namespace

fs::path HomeFolder() {
  fs::path p = AbsoluteFromEnv("HOME");
  if (!p.empty()) return p;
  struct passwd pw;
  struct passwd* result = nullptr;
  char buf[4096];
  if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr && result->pw_dir[0] == '/') {
    return fs::path(result->pw_dir);
  }
  return fs::path("/");
}

fs::path AppDataFolder() {
  fs::path p = AbsoluteFromEnv("XDG_CONFIG_HOME");
  return p.empty() ? HomeFolder() / ".config" : p;
}

fs::path ProgramSettingsFolder() { return AppDataFolder() / "vmb"; }

bool MakeProgramSettingsFolder(std::error_code& ec) {
  ec.clear();
  const fs::path dir = ProgramSettingsFolder();
  fs::create_directories(dir.parent_path(), ec);
  if (ec) return false;
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    ec.assign(errno, std::generic_category());
    return false;
  }
  if (!fs::is_directory(dir, ec)) {
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    return false;
  }
  return true;
}

fs::path LocalAppDataFolder() {
  fs::path p = AbsoluteFromEnv("XDG_DATA_HOME");
  return p.empty() ? HomeFolder() / ".local" / "share" : p;
}

fs::path TempFolder() {
  fs::path p = AbsoluteFromEnv("TMPDIR");
  return p.empty() ? fs::path("/tmp") : p;
}

fs::path PicturesFolder() { return UserDir("XDG_PICTURES_DIR"); }
fs::path DocumentsFolder() { return UserDir("XDG_DOCUMENTS_DIR"); }
fs::path DesktopFolder() { return UserDir("XDG_DESKTOP_DIR"); }

fs::path ProgramFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return {};
  return exe.parent_path();
}

fs::path PrivateTempRoot(std::error_code& ec) {
  ec.clear();
  const fs::path root = TempFolder() / ("vmb-" + std::to_string(::getuid()));
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) {
      ec.assign(errno, std::generic_category());
      return {};
    }
    // Open without following a link, then judge what was opened, so that the
    // entry cannot be swapped between the check and the use.
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // removed meanwhile: make it again
      // A symbolic link or something that is not a folder.
      ec = std::make_error_code(std::errc::permission_denied);
      return {};
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    if (ok && (st.st_mode & 077) != 0) ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    if (!ok) {
      ec = std::make_error_code(std::errc::permission_denied);
      return {};
    }
    return root;
  }
  ec = std::make_error_code(std::errc::no_such_file_or_directory);
  return {};
}

fs::path RuntimeFolder(std::error_code& ec) {
  ec.clear();
  fs::path p = AbsoluteFromEnv("XDG_RUNTIME_DIR");
  struct stat st;
  if (!p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return p;
  return PrivateTempRoot(ec);
}

}  // namespace platform
