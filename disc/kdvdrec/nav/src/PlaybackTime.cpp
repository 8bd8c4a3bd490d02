/*
 * Converts frame counts to and from a packed time of BCD hours, minutes, seconds and frame, with
 * the rate in the top two bits of the last byte.
 */
#include "kdvdrec/nav/PlaybackTime.h"

namespace kdvdrec {

std::uint8_t ToBcd(unsigned value) {
  value %= 100;
  return static_cast<std::uint8_t>((value / 10) << 4 | (value % 10));
}

unsigned FromBcd(std::uint8_t value) {
  // A byte that is not valid BCD comes back raw: 0x1A gives 26.
  if ((value & 0x0F) > 9 || value >= 0xA0) return value;
  return (value >> 4) * 10u + (value & 0x0Fu);
}

std::uint32_t FramesToPlaybackTime(std::uint64_t frames, bool pal) {
  const unsigned rate = pal ? 25 : 30;
  std::uint64_t seconds = frames / rate;
  const unsigned frame = static_cast<unsigned>(frames % rate);
  std::uint64_t hours = seconds / 3600;
  // Past 99 hours the time pins to 99:59:59, but the frame stays as first computed.
  if (hours > 99) {
    hours = 99;
    seconds = 99 * 3600 + 59 * 60 + 59;
  }
  const unsigned minutes = static_cast<unsigned>(seconds / 60 % 60);
  const unsigned secs = static_cast<unsigned>(seconds % 60);
  return static_cast<std::uint32_t>(ToBcd(static_cast<unsigned>(hours))) << 24 | std::uint32_t{ToBcd(minutes)} << 16 |
         std::uint32_t{ToBcd(secs)} << 8 | (ToBcd(frame) | (pal ? kRateFlag25 : kRateFlag30));
}

PlaybackFrames PlaybackTimeToFrames(const std::uint8_t time[4]) {
  PlaybackFrames out;
  out.rate = (time[3] >> 6) == 1 ? 25 : 30;
  const std::uint64_t seconds = FromBcd(time[0]) * 3600ull + FromBcd(time[1]) * 60ull + FromBcd(time[2]);
  // The mask drops the rate bits: 0x43 is frame 3 at 25.
  out.frames = seconds * static_cast<unsigned>(out.rate) + FromBcd(time[3] & 0x3F);
  return out;
}

}  // namespace kdvdrec
