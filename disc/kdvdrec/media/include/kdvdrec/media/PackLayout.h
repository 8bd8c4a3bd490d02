#pragma once
// Pieces of the 2048-byte program stream packs that the audio and
// subpicture packetisers build: the pack header template (its SCR is
// written by the multiplexer), time stamps, padding packets.

#include <cstddef>
#include <cstdint>

namespace kdvdrec {

constexpr std::size_t kPackSize = 2048;
constexpr std::size_t kPackHeaderSize = 14;
constexpr std::uint8_t kPrivateStream1 = 0xBD;
constexpr std::uint8_t kPaddingStream = 0xBE;

// 00 00 01 BA, an SCR placeholder, mux rate 10.08 Mbit/s, no stuffing.
inline void WritePackHeader(std::uint8_t* p) {
  static constexpr std::uint8_t kTemplate[kPackHeaderSize] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04,
                                                               0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
  for (std::size_t i = 0; i < kPackHeaderSize; ++i) p[i] = kTemplate[i];
}

// A 33-bit time stamp in the five-byte PES form with the given 4-bit prefix.
inline void WriteTimeStamp(std::uint8_t* p, unsigned prefix, std::int64_t ts) {
  const auto t = static_cast<std::uint64_t>(ts) & 0x1FFFFFFFFull;
  p[0] = static_cast<std::uint8_t>(prefix << 4 | ((t >> 29) & 0x0E) | 1);
  p[1] = static_cast<std::uint8_t>(t >> 22);
  p[2] = static_cast<std::uint8_t>(((t >> 14) & 0xFE) | 1);
  p[3] = static_cast<std::uint8_t>(t >> 7);
  p[4] = static_cast<std::uint8_t>(((t << 1) & 0xFE) | 1);
}

inline std::int64_t ReadTimeStamp(const std::uint8_t* p) {
  return (static_cast<std::int64_t>(p[0] & 0x0E) << 29) | (static_cast<std::int64_t>(p[1]) << 22) |
         (static_cast<std::int64_t>(p[2] & 0xFE) << 14) | (static_cast<std::int64_t>(p[3]) << 7) | (p[4] >> 1);
}

// A padding packet of `size` bytes (at least 6) at p.
inline void WritePadding(std::uint8_t* p, std::size_t size) {
  p[0] = 0;
  p[1] = 0;
  p[2] = 1;
  p[3] = kPaddingStream;
  p[4] = static_cast<std::uint8_t>((size - 6) >> 8);
  p[5] = static_cast<std::uint8_t>(size - 6);
  for (std::size_t i = 6; i < size; ++i) p[i] = 0xFF;
}

}  // namespace kdvdrec
