#include "platform/SideFile.h"

#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {
namespace {

class SideFileErrors : public std::error_category {
 public:
  const char* name() const noexcept override { return "side file"; }
  std::string message(int) const override {
    return "it is a symbolic link that does not lead to a file in its own folder, and the program writes "
           "its own files there only; remove the link or put a real file in its place";
  }
};

// The real folder of `path` (links on the way resolved), or empty.
fs::path RealFolderOf(const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  char* real = ::realpath(folder.c_str(), nullptr);
  if (!real) return {};
  fs::path out(real);
  std::free(real);
  return out;
}

}  // namespace

const std::error_category& SideFileCategory() {
  static const SideFileErrors category;
  return category;
}

std::error_code SideFileLinkError() { return {1, SideFileCategory()}; }

bool ResolveSideFile(const fs::path& path, fs::path& out, std::error_code& ec) {
  ec.clear();
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    out = path;  // no link: the name itself, there or still to make
    return true;
  }
  fs::path real;
  // The chain may wander, but where it ends must be the side file's own
  // folder, however that is spelled.
  const fs::path home = RealFolderOf(path);
  if (!ResolveReplacedFile(path, real, ec) || home.empty() || RealFolderOf(real) != home) {
    ec = SideFileLinkError();
    return false;
  }
  out = std::move(real);
  return true;
}

bool WriteSideFileAtomic(const fs::path& path, std::span<const uint8_t> bytes, std::error_code& ec) {
  fs::path real;
  // The writer renames its new file over `real` itself: a link put there
  // meanwhile is replaced, not followed.
  return ResolveSideFile(path, real, ec) && WriteFileAtomic(real, bytes, ec);
}

bool WriteSideFileAtomic(const fs::path& path, std::string_view bytes, std::error_code& ec) {
  return WriteSideFileAtomic(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), ec);
}

int OpenSideFile(const fs::path& path, int flags, mode_t mode, std::error_code& ec) {
  fs::path real;
  if (!ResolveSideFile(path, real, ec)) return -1;
  const int fd = ::open(real.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    if (errno == ELOOP) ec = SideFileLinkError();
    else ec.assign(errno, std::generic_category());
  }
  return fd;
}

}  // namespace platform
