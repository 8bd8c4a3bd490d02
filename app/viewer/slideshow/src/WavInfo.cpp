#include "slideshow/WavInfo.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/RegularFile.h"

namespace slideshow {

namespace {

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

bool ParseWav(std::span<const uint8_t> bytes, WavInfo& info) {
  info = {};
  if (bytes.size() < 12 || !std::equal(bytes.begin(), bytes.begin() + 4, "RIFF") ||
      !std::equal(bytes.begin() + 8, bytes.begin() + 12, "WAVE"))
    return false;
  bool haveFormat = false;
  size_t pos = 12;
  while (bytes.size() - pos >= 8) {
    const uint8_t* chunk = bytes.data() + pos;
    const uint32_t size = Le32(chunk + 4);
    const size_t available = bytes.size() - pos - 8;
    if (std::equal(chunk, chunk + 4, "fmt ")) {
      if (size < 16 || available < 16) return false;
      info.format = Le16(chunk + 8);
      info.channels = Le16(chunk + 10);
      info.sampleRate = Le32(chunk + 12);
      info.byteRate = Le32(chunk + 16);
      info.bitsPerSample = Le16(chunk + 22);
      haveFormat = true;
    } else if (std::equal(chunk, chunk + 4, "data")) {
      // The data chunk may be the last thing read; its bytes are counted
      // from the file's real size when the header claims more.
      info.dataBytes = uint32_t(std::min<size_t>(size, available));
      return haveFormat && info.channels && info.byteRate;
    }
    if (size > available) return false;
    pos += 8 + size + (size & 1);
  }
  return false;
}

bool ReadWavInfo(const std::string& path, WavInfo& info) {
  // Only a regular file is a sound: a FIFO would hold the open.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(platform::OpenRegularFileStream(path.c_str()), &std::fclose);
  if (!in || fseeko(in.get(), 0, SEEK_END) != 0) return false;
  const off_t total = ftello(in.get());
  if (total <= 0 || fseeko(in.get(), 0, SEEK_SET) != 0) return false;
  // The chunks before the data are small; the data itself is not read, only
  // its size is taken from the file's length.
  std::vector<uint8_t> head(size_t(std::min<off_t>(total, 65536)));
  if (std::fread(head.data(), head.size(), 1, in.get()) != 1) return false;
  if (!ParseWav(head, info)) return false;
  // Find the data chunk's own length against the whole file.
  size_t pos = 12;
  while (head.size() - pos >= 8) {
    const uint32_t size = Le32(head.data() + pos + 4);
    if (std::equal(head.data() + pos, head.data() + pos + 4, "data")) {
      const off_t left = total - off_t(pos + 8);
      info.dataBytes = uint32_t(std::min<off_t>(size, left));
      return true;
    }
    if (size > head.size() - pos - 8) return false;
    pos += 8 + size + (size & 1);
  }
  return false;
}

}  // namespace slideshow
