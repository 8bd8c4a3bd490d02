/*
 * Writes the bytes to a uniquely named temporary file on construction and unlinks it on
 * destruction, so the path is good only while the object lives.
 */
#pragma once
// The fuzz input as a file: the library reads files by path.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

class FuzzFile {
 public:
  FuzzFile(const uint8_t* data, size_t size, const char* suffix) {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/kexif-fuzz-XXXXXX" + suffix;
    // mkstemps needs the suffix length to find the XXXXXX in front of it, 4 for ".jpg".
    int fd = mkstemps(path_.data(), static_cast<int>(std::string(suffix).size()));
    if (fd < 0) {
      path_.clear();
      return;
    }
    size_t done = 0;
    while (data && done < size) {
      ssize_t w = write(fd, data + done, size - done);
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
    close(fd);
  }
  ~FuzzFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  const char* Path() const { return path_.c_str(); }

 private:
  std::string path_;
};
