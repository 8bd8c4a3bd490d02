#pragma once
// Runs one format module of the file-format library over arbitrary bytes:
// describe the file, then read it. The PNG, TIFF and RAW modules open files
// by path (libpng, libtiff and LibRaw over a file), so the bytes are handed
// over as an anonymous file in memory (memfd) named by its /proc/self/fd
// path; no folder is touched.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Codec.h"
#include "k32Base/k32Palette.h"

namespace k32fuzz {

// Puts the bytes into this run's memory file; its path.
inline std::string WriteInput(const uint8_t* data, size_t size) {
  static const int fd = [] {
    const int made = ::memfd_create("k32file-fuzz", MFD_CLOEXEC);
    if (made < 0) std::abort();
    return made;
  }();
  if (::ftruncate(fd, 0) != 0) std::abort();
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  return "/proc/self/fd/" + std::to_string(fd);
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
