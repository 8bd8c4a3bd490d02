#pragma once
// The engine's CD-XA image form (".ixa"): a 2352-byte track header block,
// then every sector of the disc from sector 0 as 2352 raw bytes. The block
// holds "KCDXAIMGtrk" (no terminator), the track count T at byte 11, then
// from byte 12 T + 1 addresses of four bytes each (0, minutes, seconds,
// frames, plain numbers, sector 0 lying at 00:02:00): the start of every
// track and last the end of the last track. Zero elsewhere.

#include <cstring>
#include <vector>

#include "burnhub/BurnInterfaces.h"

namespace burnhub {

constexpr char kCdxaImageTag[] = "KCDXAIMGtrk";
constexpr size_t kCdxaTagLength = sizeof kCdxaImageTag - 1;
constexpr DWORD kCdxaBlockSize = 2352;
constexpr DWORD kCdxaMaxTracks = 99;
constexpr DWORD kCdxaPregap = 150;  // sectors before sector 0 in an address
// One past the last sector whose address still fits the minutes byte.
constexpr DWORD kCdxaSectorLimit = 256 * 4500 - kCdxaPregap;

// Fills `block` (kCdxaBlockSize bytes) for the tracks that start at
// starts[0 .. T-1] and end at starts[T]. False, with `block` untouched,
// unless the starts rise from 0, there are 1 to 99 tracks and the end lies
// below kCdxaSectorLimit.
inline bool BuildCdxaTrackHeader(const std::vector<DWORD>& starts, BYTE* block) {
  if (starts.size() < 2 || starts.size() - 1 > kCdxaMaxTracks || starts.front() != 0 ||
      starts.back() >= kCdxaSectorLimit) {
    return false;
  }
  for (size_t i = 1; i < starts.size(); ++i)
    if (starts[i] <= starts[i - 1]) return false;
  std::memset(block, 0, kCdxaBlockSize);
  std::memcpy(block, kCdxaImageTag, kCdxaTagLength);
  block[11] = static_cast<BYTE>(starts.size() - 1);
  for (size_t k = 0; k < starts.size(); ++k) {
    const DWORD a = starts[k] + kCdxaPregap;
    BYTE* e = block + 12 + 4 * k;
    e[1] = static_cast<BYTE>(a / 4500);
    e[2] = static_cast<BYTE>((a / 75) % 60);
    e[3] = static_cast<BYTE>(a % 75);
  }
  return true;
}

}  // namespace burnhub
