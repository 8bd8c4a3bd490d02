/*
 * Cuts a subpicture unit into private stream 1 packs and appends them to the caller's vector. A
 * unit's first pack carries its PTS, and m_first, kept between calls, limits the P-STD buffer
 * field to one pack. A unit begins in a pack of its own, so what is left after its last byte is
 * filled up.
 */
#include "kdvdrec/media/SpuPacketizer.h"

#include <algorithm>
#include <cstring>

namespace kdvdrec {

void CSpuPacketizer::Packetize(std::span<const std::uint8_t> unit, std::int64_t pts, std::vector<Pack>& packs) {
  std::size_t done = 0;
  bool unitStart = true;
  // The test comes last, so an empty unit still gives one pack with a PTS.
  do {
    Pack& pack = packs.emplace_back();
    std::uint8_t* p = pack.data();
    WritePackHeader(p);
    const bool withPts = unitStart;
    const bool withExtension = unitStart && m_first;
    const std::size_t headerData = (withPts ? 5 : 0) + (withExtension ? 3 : 0);
    const std::size_t room = kPackSize - kPackHeaderSize - 9 - headerData - 1;  // 2016, 2019 or 2024
    const std::size_t data = std::min(room, unit.size() - done);
    const std::size_t shortfall = room - data;
    // Up to 7 spare bytes become stuffing in the PES header; from 8 on a padding packet, whose
    // header alone takes 6, fills the pack.
    const std::size_t stuffing = shortfall < 8 ? shortfall : 0;
    std::uint8_t* q = p + kPackHeaderSize;
    q[0] = 0;
    q[1] = 0;
    q[2] = 1;
    q[3] = kPrivateStream1;
    // Counts what follows the length field: 3 + 8 + 0 + 1 + 2016 = 2028 in a full pack with both
    // header fields.
    const std::size_t pesLength = 3 + headerData + stuffing + 1 + data;
    q[4] = static_cast<std::uint8_t>(pesLength >> 8);
    q[5] = static_cast<std::uint8_t>(pesLength);
    q[6] = 0x81;
    q[7] = static_cast<std::uint8_t>((withPts ? 0x80 : 0x00) | (withExtension ? 0x01 : 0x00));
    q[8] = static_cast<std::uint8_t>(headerData + stuffing);
    std::uint8_t* h = q + 9;
    if (withPts) {
      WriteTimeStamp(h, 0x2, pts);
      h += 5;
    }
    if (withExtension) {
      h[0] = 0x1E;  // P-STD buffer field follows
      h[1] = 0x60;  // scale 1024 bytes,
      h[2] = 0x3A;  // 58 of them
      h += 3;
    }
    std::memset(h, 0xFF, stuffing);
    h += stuffing;
    *h++ = static_cast<std::uint8_t>(0x20 + m_stream);
    if (data > 0) std::memcpy(h, unit.data() + done, data);  // an empty unit has no buffer
    h += data;
    if (shortfall >= 8) WritePadding(h, static_cast<std::size_t>(p + kPackSize - h));
    done += data;
    m_first = m_first && !withExtension;
    unitStart = false;
  } while (done < unit.size());
}

}  // namespace kdvdrec
