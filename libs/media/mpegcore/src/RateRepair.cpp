// The declared video bit rate: plausibility, measure and repaired copy.

#include "mpegcore/RateRepair.h"
#include "platform/RegularFile.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <span>
#include <utility>
#include <vector>

namespace kvmpeg2 {
namespace {

// The last bytes of the video elementary stream with where each lies in the
// file: a sequence header or its extension may be split over packets.
class EsWindow {
 public:
  static constexpr std::size_t kSize = 12;

  void Push(std::uint8_t b, std::uint64_t at) {
    bytes_[head_] = b;
    offsets_[head_] = at;
    head_ = (head_ + 1) % kSize;
    if (count_ < kSize) ++count_;
  }
  bool Full() const { return count_ == kSize; }
  // Byte i of the window, oldest first.
  std::uint8_t& Byte(std::size_t i) { return bytes_[(head_ + i) % kSize]; }
  std::uint64_t Offset(std::size_t i) const { return offsets_[(head_ + i) % kSize]; }

 private:
  std::array<std::uint8_t, kSize> bytes_{};
  std::array<std::uint64_t, kSize> offsets_{};
  std::size_t head_ = 0, count_ = 0;
};

// Rewrites `n` bits from bit `first` (counted from the most significant bit
// of window byte 0) with `value`.
void SetBits(EsWindow& w, int first, int n, std::uint32_t value) {
  for (int i = 0; i < n; ++i) {
    const int bit = first + i;
    std::uint8_t& b = w.Byte(static_cast<std::size_t>(bit / 8));
    const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (bit % 8));
    if (value >> (n - 1 - i) & 1) b |= mask;
    else b &= static_cast<std::uint8_t>(~mask);
  }
}

struct Patcher {
  std::uint32_t rate400;  // the rate in units of 400 bit/s
  EsWindow window;
  std::vector<std::pair<std::uint64_t, std::uint8_t>> patches;

  void Feed(const std::uint8_t* data, std::size_t n, std::uint64_t at) {
    for (std::size_t i = 0; i < n; ++i) {
      window.Push(data[i], at + i);
      if (!window.Full() || window.Byte(0) != 0 || window.Byte(1) != 0 || window.Byte(2) != 1) continue;
      const std::uint8_t code = window.Byte(3);
      if (code == 0xB3) {
        // Size 24 bits, aspect and frame rate 8, then the 18-bit rate.
        Patch([&] { SetBits(window, 64, 18, rate400); });
      } else if (code == 0xB5 && (window.Byte(4) >> 4) == 1) {
        // Sequence extension: the rate's 12 high bits follow 19 bits.
        Patch([&] { SetBits(window, 32 + 19, 12, rate400 >> 18); });
      }
    }
  }

  template <typename F>
  void Patch(F change) {
    std::array<std::uint8_t, EsWindow::kSize> before{};
    for (std::size_t i = 0; i < EsWindow::kSize; ++i) before[i] = window.Byte(i);
    change();
    for (std::size_t i = 0; i < EsWindow::kSize; ++i)
      if (window.Byte(i) != before[i]) patches.emplace_back(window.Offset(i), window.Byte(i));
  }
};

std::uint32_t Be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Where a PES packet's payload starts (MPEG-1 or MPEG-2 header), or 0 when
// the header does not fit in the packet.
std::size_t PayloadStart(const std::uint8_t* p, std::size_t packetEnd) {
  std::size_t at = 6;
  if (at < packetEnd && (p[at] & 0xC0) == 0x80) {  // MPEG-2
    if (at + 3 > packetEnd) return 0;
    at += 3 + p[at + 2];
    return at <= packetEnd ? at : 0;
  }
  while (at < packetEnd && p[at] == 0xFF) ++at;  // stuffing
  if (at < packetEnd && (p[at] & 0xC0) == 0x40) at += 2;  // buffer size
  if (at >= packetEnd) return 0;
  if ((p[at] & 0xF0) == 0x20) at += 5;
  else if ((p[at] & 0xF0) == 0x30) at += 10;
  else ++at;  // 0x0F
  return at <= packetEnd ? at : 0;
}

// Feeds the video payloads of a program stream (or the whole of an
// elementary stream) to the patcher. False for a stream of another kind.
bool CollectPatches(std::span<const std::uint8_t> file, Patcher& patcher, const RateProgress& progress,
                    int frameCount) {
  const std::size_t size = file.size();
  if (size < 4) return false;
  const std::uint8_t* d = file.data();
  if (Be32(d) == 0x000001B3) {
    patcher.Feed(d, size, 0);
    return true;
  }
  if (Be32(d) != 0x000001BA) return false;
  std::size_t at = 0, reported = 0;
  while (at + 4 <= size) {
    if (Be32(d + at) >> 8 != 1) {  // lost sync: look for the next start code
      ++at;
      continue;
    }
    const std::uint8_t id = d[at + 3];
    if (id == 0xB9) break;  // end of the program stream
    if (id == 0xBA) {
      if (at + 12 > size) break;
      if ((d[at + 4] & 0xC0) == 0x40) {  // MPEG-2 pack header with its stuffing
        if (at + 14 > size) break;
        at += 14 + (d[at + 13] & 7);
      } else {
        at += 12;
      }
      continue;
    }
    if (id < 0xBB || at + 6 > size) {
      ++at;
      continue;
    }
    const std::size_t length = static_cast<std::size_t>(d[at + 4]) << 8 | d[at + 5];
    const std::size_t end = std::min(size, at + 6 + length);
    if (id >= 0xE0 && id <= 0xEF) {
      if (const std::size_t start = PayloadStart(d + at, end - at); start)
        patcher.Feed(d + at + start, end - at - start, at + start);
    }
    at = end;
    if (progress && frameCount > 0 && at - reported > (1u << 20)) {
      reported = at;
      if (!progress(static_cast<int>(static_cast<double>(at) / static_cast<double>(size) * frameCount))) return false;
    }
  }
  return true;
}

}  // namespace

bool DeclaredRateImplausible(double declaredBps, std::uint64_t fileSize, int frameCount, int frameRate,
                             double factor) {
  if (frameCount <= 0 || frameRate <= 0) return false;
  const double seconds = frameCount / (frameRate * 0.001);
  return declaredBps > static_cast<double>(fileSize) * 8.0 / seconds * factor;
}

bool MeasureVideoRate(const std::string& path, int frameRate, const RateProgress& progress, int& kbps) {
  AVFormatContext* fmt = nullptr;
  if (!platform::IsRegularFileToRead(path.c_str()) ||
      avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
    return false;
  bool ok = avformat_find_stream_info(fmt, nullptr) >= 0;
  const int video = ok ? av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
  std::uint64_t bytes = 0;
  int frames = 0;
  if (video >= 0) {
    AVPacket* pkt = av_packet_alloc();
    while (ok && pkt && av_read_frame(fmt, pkt) >= 0) {
      if (pkt->stream_index == video) {
        bytes += static_cast<std::uint64_t>(pkt->size);
        ++frames;
        if (progress && !progress(frames)) ok = false;
      }
      av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
  }
  avformat_close_input(&fmt);
  if (!ok || video < 0 || frames == 0 || frameRate <= 0) return false;
  const double seconds = frames / (frameRate * 0.001);
  kbps = static_cast<int>(std::ceil(static_cast<double>(bytes) * 8.0 / seconds / 1000.0));
  return true;
}

bool WriteWithDeclaredRate(const std::string& source, const std::string& target, int kbps, int frameCount,
                           const RateProgress& progress, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  namespace fs = std::filesystem;
  std::error_code ec;
  if (kbps <= 0) return fail("no rate to declare");
  if (fs::equivalent(source, target, ec)) return fail("the copy must be another file than the source");
  // 18 bits of 400 bit/s, with 12 more bits in an MPEG-2 extension; the
  // all-ones value means a variable rate and is not written.
  const std::uint64_t units = (static_cast<std::uint64_t>(kbps) * 1000 + 399) / 400;
  Patcher patcher{static_cast<std::uint32_t>(std::min<std::uint64_t>(units, 0x3FFFE)), {}, {}};
  {
    // The source is mapped, not read into memory: disc files are large.
    const int fd = platform::OpenRegularFile(source.c_str());
    if (fd < 0) return fail("the source cannot be read");
    struct stat st{};
    const bool sized = ::fstat(fd, &st) == 0 && st.st_size > 0;
    void* map = sized ? ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    ::close(fd);
    if (map == MAP_FAILED) return fail("the source cannot be read");
    const std::span<const std::uint8_t> file(static_cast<const std::uint8_t*>(map), static_cast<std::size_t>(st.st_size));
    const bool known = CollectPatches(file, patcher, progress, frameCount);
    ::munmap(map, file.size());
    if (!known) return fail("only program streams and elementary video streams can be copied");
  }
  // The copy is made, then its rate fields are rewritten in place.
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
  bool written = !ec;
  if (written) {
    std::fstream out(target, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto& [at, value] : patcher.patches) {
      if (!out) break;
      out.seekp(static_cast<std::streamoff>(at));
      out.put(static_cast<char>(value));
    }
    out.close();
    written = static_cast<bool>(out);
  }
  if (!written) {
    fs::remove(target, ec);
    return fail("the copy cannot be written");
  }
  if (progress) progress(frameCount);
  return true;
}

}  // namespace kvmpeg2
