#pragma once
// Cuts subpicture units into 2048-byte packs of private stream 1 (substream
// 0x20 + stream number) for the multiplexer.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "kdvdrec/media/PackLayout.h"

namespace kdvdrec {

class CSpuPacketizer {
 public:
  using Pack = std::array<std::uint8_t, kPackSize>;

  explicit CSpuPacketizer(int streamNumber) : m_stream(streamNumber & 31) {}

  // Appends the packs of one unit. The first pack carries the unit's PTS
  // (and, in the very first pack of the stream, the buffer size extension).
  void Packetize(std::span<const std::uint8_t> unit, std::int64_t pts, std::vector<Pack>& packs);

 private:
  int m_stream;
  bool m_first = true;
};

}  // namespace kdvdrec
