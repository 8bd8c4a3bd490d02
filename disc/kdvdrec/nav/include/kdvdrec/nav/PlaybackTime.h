#pragma once
// DVD playback times: hours, minutes and seconds as BCD, then the frame
// number as BCD with the rate in bits 7-6 (0x40 for 25 frames a second,
// 0xC0 for 30). Frame counts convert without drop-frame counting.

#include <cstdint>

namespace kdvdrec {

constexpr std::uint8_t kRateFlag25 = 0x40;
constexpr std::uint8_t kRateFlag30 = 0xC0;

// Two BCD digits of 0 .. 99.
std::uint8_t ToBcd(unsigned value);
// tens * 10 + units; a byte with a low digit over 9, or 0xA0 and above, is
// taken as it stands.
unsigned FromBcd(std::uint8_t value);

// The 4-byte time of a frame count at 25 (pal) or 30 frames a second,
// packed high byte first (hours). Hours beyond 99 are kept at 99.
std::uint32_t FramesToPlaybackTime(std::uint64_t frames, bool pal);
// A zero time with only the rate flag.
inline std::uint32_t ZeroPlaybackTime(bool pal) { return pal ? kRateFlag25 : kRateFlag30; }

struct PlaybackFrames {
  std::uint64_t frames = 0;
  int rate = 30;
};
PlaybackFrames PlaybackTimeToFrames(const std::uint8_t time[4]);

}  // namespace kdvdrec
