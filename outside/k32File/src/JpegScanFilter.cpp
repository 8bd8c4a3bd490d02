// A walk over the markers of a progressive JPEG stream that drops the AC
// scans of components decoded at DC only, checking every length first.

#include "JpegScanFilter.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace k32file {
namespace {

constexpr uint8_t kSoi = 0xD8, kEoi = 0xD9, kSof2 = 0xC2, kDht = 0xC4, kSos = 0xDA, kDqt = 0xDB,
                  kDri = 0xDD, kApp0 = 0xE0, kApp15 = 0xEF, kCom = 0xFE;
constexpr bool IsRestart(uint8_t m) { return m >= 0xD0 && m <= 0xD7; }

constexpr int kMostComponents = 4;  // the walk's limit; the decoder's own is higher
constexpr int kHuffmanSlots = 4;
constexpr int kCoefficients = 64;

struct Frame {
  int count = 0;
  std::array<int, kMostComponents> ids{};
};

struct Scan {
  int count = 0;
  std::array<int, kMostComponents> index{};  // into the frame's components
  std::array<int, kMostComponents> acTable{};
  int ss = 0, se = 0, ah = 0, al = 0;
};

// The frame header of a progressive picture of 8-bit samples.
bool ParseFrame(std::span<const uint8_t> body, Frame& frame) {
  if (body.size() < 6 || body[0] != 8) return false;
  const int count = body[5];
  if (count < 1 || count > kMostComponents || body.size() != 6 + 3 * static_cast<size_t>(count)) return false;
  frame.count = count;
  for (int i = 0; i < count; ++i) {
    const int id = body[6 + 3 * i];
    if (std::find(frame.ids.begin(), frame.ids.begin() + i, id) != frame.ids.begin() + i) return false;
    frame.ids[static_cast<size_t>(i)] = id;
  }
  return true;
}

// A scan header whose components are the frame's, each named once.
bool ParseScan(std::span<const uint8_t> body, const Frame& frame, Scan& scan) {
  if (body.empty()) return false;
  const int count = body[0];
  if (count < 1 || count > frame.count || body.size() != 4 + 2 * static_cast<size_t>(count)) return false;
  scan.count = count;
  for (int i = 0; i < count; ++i) {
    const int id = body[1 + 2 * i];
    const auto found = std::find(frame.ids.begin(), frame.ids.begin() + frame.count, id);
    if (found == frame.ids.begin() + frame.count) return false;
    const int index = static_cast<int>(found - frame.ids.begin());
    if (std::find(scan.index.begin(), scan.index.begin() + i, index) != scan.index.begin() + i) return false;
    scan.index[static_cast<size_t>(i)] = index;
    scan.acTable[static_cast<size_t>(i)] = body[2 + 2 * i] & 0x0F;
  }
  const size_t at = 1 + 2 * static_cast<size_t>(count);
  scan.ss = body[at];
  scan.se = body[at + 1];
  scan.ah = body[at + 2] >> 4;
  scan.al = body[at + 2] & 0x0F;
  // Bands the decoder refuses are refused here too, so that the
  // coefficient bookkeeping below stays in range.
  if (scan.ss > scan.se || scan.se >= kCoefficients || (scan.ss == 0 && scan.se != 0)) return false;
  return true;
}

// Whether the decoder builds its decoding table from these code counts
// without an error: no more than 256 codes, and the codes of each length fit
// in that many bits without one of all ones.
bool CodesFit(std::span<const uint8_t, 16> counts) {
  long code = 0;
  int total = 0;
  for (int length = 1; length <= 16; ++length) {
    const int n = counts[static_cast<size_t>(length - 1)];
    total += n;
    if (total > 256) return false;
    code += n;
    if (n > 0 && code >= (long{1} << length)) return false;  // no code of all ones
    code <<= 1;
  }
  return true;
}

// Huffman table definitions: notes which AC slots hold a usable table.
bool ParseTables(std::span<const uint8_t> body, std::array<bool, kHuffmanSlots>& acUsable) {
  while (!body.empty()) {
    if (body.size() < 17) return false;
    const int index = body[0];
    int count = 0;
    for (size_t i = 1; i <= 16; ++i) count += body[i];
    if (count > 256 || body.size() - 17 < static_cast<size_t>(count)) return false;
    const int slot = index & 0x0F;
    if ((index & ~0x1F) != 0 || slot >= kHuffmanSlots) return false;
    if (index & 0x10) acUsable[static_cast<size_t>(slot)] = CodesFit(body.subspan<1, 16>());
    body = body.subspan(17 + static_cast<size_t>(count));
  }
  return true;
}

// Where the entropy-coded data starting at `from` ends: at the first marker
// that is neither a stuffed 0xFF, a restart marker nor fill before either
// (the position of its first 0xFF). 0 when the stream ends first.
size_t EntropyEnd(std::span<const uint8_t> s, size_t from) {
  const size_t n = s.size();
  size_t i = from;
  while (i < n) {
    const void* ff = std::memchr(s.data() + i, 0xFF, n - i);
    if (!ff) return 0;
    i = static_cast<size_t>(static_cast<const uint8_t*>(ff) - s.data());
    size_t j = i + 1;
    while (j < n && s[j] == 0xFF) ++j;
    if (j >= n) return 0;
    if (s[j] != 0x00 && !IsRestart(s[j])) return i;
    i = j + 1;
  }
  return 0;
}

}  // namespace

size_t DropAcOnlyScans(std::span<uint8_t> s, const JpegComponentSet& dcOnly) {
  const size_t n = s.size();
  if (n < 4 || s[0] != 0xFF || s[1] != kSoi) return 0;
  size_t r = 2, w = 2;  // read and write positions; w <= r
  auto keep = [&](size_t from, size_t to) {
    if (w != from) std::memmove(s.data() + w, s.data() + from, to - from);
    w += to - from;
  };
  Frame frame;
  std::array<bool, kHuffmanSlots> acUsable{};
  // The precision of each coefficient after the last scan that carried it
  // (-1: none did); the stream is taken only if all end at 0.
  std::array<std::array<int, kCoefficients>, kMostComponents> bits;
  for (auto& b : bits) b.fill(-1);
  std::array<bool, kMostComponents> scanned{};
  bool dropped = false;
  for (;;) {
    const size_t start = r;
    if (r >= n || s[r] != 0xFF) return 0;
    while (r < n && s[r] == 0xFF) ++r;  // fill before the marker
    if (r >= n) return 0;
    const uint8_t marker = s[r++];
    if (marker == kEoi) {
      keep(start, r);
      break;
    }
    const bool known = marker == kSof2 || marker == kDht || marker == kSos || marker == kDqt ||
                       marker == kDri || (marker >= kApp0 && marker <= kApp15) || marker == kCom;
    if (!known || n - r < 2) return 0;
    const size_t length = static_cast<size_t>(s[r]) << 8 | s[r + 1];
    if (length < 2 || length > n - r) return 0;
    const std::span<const uint8_t> body(s.data() + r + 2, length - 2);
    r += length;
    if (marker == kSof2) {
      if (frame.count != 0 || !ParseFrame(body, frame)) return 0;
    } else if (marker == kDht) {
      if (!ParseTables(body, acUsable)) return 0;
    } else if (marker == kSos) {
      Scan scan;
      if (frame.count == 0 || !ParseScan(body, frame, scan)) return 0;
      const size_t end = EntropyEnd(s, r);
      if (end == 0) return 0;
      const auto first = static_cast<size_t>(scan.index[0]);
      // The decoder takes a component's quantisation table at its first
      // scan, which therefore stays.
      const bool drop = scan.ss > 0 && scan.count == 1 && dcOnly[static_cast<size_t>(frame.ids[first])] &&
                        scanned[first] && scan.al <= 13 && (scan.ah == 0 || scan.al == scan.ah - 1) &&
                        scan.acTable[0] < kHuffmanSlots && acUsable[static_cast<size_t>(scan.acTable[0])];
      for (int i = 0; i < scan.count; ++i) {
        const auto c = static_cast<size_t>(scan.index[static_cast<size_t>(i)]);
        scanned[c] = true;
        for (int k = scan.ss; k <= scan.se; ++k) bits[c][static_cast<size_t>(k)] = scan.al;
      }
      if (drop) dropped = true;
      else keep(start, end);
      r = end;
      continue;
    }
    keep(start, r);
  }
  if (!dropped) return 0;
  for (int c = 0; c < frame.count; ++c) {
    const auto& b = bits[static_cast<size_t>(c)];
    if (std::any_of(b.begin(), b.end(), [](int al) { return al != 0; })) return 0;
  }
  return w;
}

}  // namespace k32file
