/*
 * Condenses a stat result, given or fetched by path, into a file's identity, size and nanosecond
 * times.
 */
#include "platform/FileStamp.h"

namespace platform {

FileStamp StampOf(const struct stat& st) {
  FileStamp s;
  s.exists = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  s.ctimeNs = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  return s;
}

FileStamp StampOfPath(const std::filesystem::path& path) {
  struct stat st;
  // Any stat failure, not only a missing file, gives the default stamp.
  if (::stat(path.c_str(), &st) != 0) return {};
  return StampOf(st);
}

}  // namespace platform
