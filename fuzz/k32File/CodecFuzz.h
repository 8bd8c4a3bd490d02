#pragma once
// Runs one format module of the file-format library over arbitrary bytes:
// describe the file, then read it whole and reduced. The PNG, TIFF and RAW
// modules read files by path (libpng, libtiff and LibRaw over a file), so
// the bytes go to a file in a private folder (mode 0700) made once per run.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Codec.h"
#include "k32Base/k32Palette.h"

namespace k32fuzz {

// The private folder of this run, removed at exit.
inline const std::string& PrivateFolder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/k32file-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();  // mode 0700
    return pattern;
  }();
  return folder;
}

// Writes the bytes to `name` inside the private folder; its path.
inline std::string WriteInput(const uint8_t* data, size_t size, const char* name) {
  const std::string path = PrivateFolder() + "/" + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return path;
}

// Keep the pictures small enough to decode many per second.
constexpr int64_t kMostPixels = int64_t{1} << 22;

inline void Release(HBUF32 buffer, KFREADRESULT& result) {
  if (buffer) buf32Free(buffer);
  if (result.hPalette) pal32Delete(result.hPalette);
  result.hPalette = nullptr;
}

// Describes the file at `path` with `codec` and reads its first page whole,
// reduced to a small box as the thumbnail loader does, and as its alpha
// channel or CMYK inks where the format has them.
inline void RunCodec(const k32file::Codec& codec, const std::string& path) {
  IMAGEFILEINFO info{};
  info.dwFormatId = static_cast<DWORD>(codec.id);
  if (path.size() >= sizeof(info.szPath)) return;
  std::memcpy(info.szPath, path.c_str(), path.size() + 1);
  if (!codec.describe(info)) return;
  const int64_t pixels = int64_t{info.image.nWidth} * info.image.nHeight;
  if (info.image.nWidth <= 0 || info.image.nHeight <= 0 || pixels > kMostPixels) return;
  const struct {
    LONG box;
    DWORD flags;
  } reads[] = {{0, 0}, {16, KFREAD_PREVIEW}, {0, KFREAD_KEEP_CMYK}, {0, KFREAD_ALPHA}};
  for (const auto& r : reads) {
    k32file::ReadJob job;
    job.info = &info;
    job.boxWidth = r.box;
    job.boxHeight = r.box;
    job.flags = r.flags;
    HBUF32 buffer = nullptr;
    KFREADRESULT result{};
    if (!codec.read(job, &buffer, result)) buffer = nullptr;
    Release(buffer, result);
  }
}

}  // namespace k32fuzz
