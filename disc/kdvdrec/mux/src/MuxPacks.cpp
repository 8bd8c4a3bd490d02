/*
 * Lays out the 2,048-byte packs of a DVD program stream. PacketizeGop cuts the video bytes of a
 * GOP into packs and records in which pack each picture starts; the multiplexer stamps the clock
 * into them with WriteScr when it places them. A navigation pack is made in two steps:
 * WriteNavPack writes the fixed frame at the start of a VOBU, and SetNavPackFields fills in the
 * values once the VOBU is complete. Addresses within the file are left to the VOB writer.
 */
#include "kdvdrec/mux/MuxPacks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kdvdrec/media/MediaLog.h"
#include "MuxBytes.h"

namespace kdvdrec {
namespace {

// Video bytes per pack: 2048 less the 14-byte pack header and 9 bytes of packet header leave 2025;
// time stamps take 10 more and the buffer size extension of the first VOBU another 3.
// VideoPackIndex relies on these matching the layout in PacketizeGop, or pictures would be
// assigned to the wrong packs.
constexpr std::size_t kFirstPayloadVobu0 = 2012;
constexpr std::size_t kFirstPayload = 2015;
constexpr std::size_t kPayload = 2025;

using mux_bytes::Put16;
using mux_bytes::Put32;

}  // namespace

// Splits the clock into a 33-bit base at 90 kHz and an extension of 0 to 299 in 27 MHz steps, so a
// fraction of .5 becomes 150. The constant bits set in between are the markers the pack header
// requires. The clock must not be negative, and the base wraps at 33 bits.
void WriteScr(std::uint8_t* pack, double scr) {
  const double whole = std::floor(scr);
  const std::uint64_t base = static_cast<std::uint64_t>(whole) & 0x1FFFFFFFFull;
  const std::uint32_t ext = static_cast<std::uint32_t>((scr - whole) * 300.0) % 300;
  std::uint8_t* p = pack + 4;
  p[0] = static_cast<std::uint8_t>(0x44 | ((base >> 27) & 0x38) | ((base >> 28) & 0x03));
  p[1] = static_cast<std::uint8_t>(base >> 20);
  p[2] = static_cast<std::uint8_t>(((base >> 12) & 0xF8) | 0x04 | ((base >> 13) & 0x03));
  p[3] = static_cast<std::uint8_t>(base >> 5);
  p[4] = static_cast<std::uint8_t>(((base << 3) & 0xF8) | 0x04 | ((ext >> 7) & 0x03));
  p[5] = static_cast<std::uint8_t>((ext << 1) | 1);
}

// The inverse of WriteScr; the marker bits are skipped and not checked.
double ReadScr(const std::uint8_t* pack) {
  const std::uint8_t* p = pack + 4;
  const std::uint64_t base = (std::uint64_t{p[0] & 0x38u} << 27) | (std::uint64_t{p[0] & 0x03u} << 28) |
                             (std::uint64_t{p[1]} << 20) | (std::uint64_t{p[2] & 0xF8u} << 12) |
                             (std::uint64_t{p[2] & 0x03u} << 13) | (std::uint64_t{p[3]} << 5) | (p[4] >> 3);
  const std::uint32_t ext = (std::uint32_t{p[4] & 0x03u} << 7) | (p[5] >> 1);
  return static_cast<double>(base) + ext / 300.0;
}

void WriteNavPack(std::uint8_t* pack, int audioStreams) {
  std::memset(pack, 0, kPackSize);
  WritePackHeader(pack);
  static constexpr std::uint8_t kSystem[] = {0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1};
  std::uint8_t* p = pack + kPackHeaderSize;
  std::memcpy(p, kSystem, sizeof kSystem);
  p += sizeof kSystem;
  *p++ = static_cast<std::uint8_t>(audioStreams << 2);
  *p++ = 0xE1;
  *p++ = 0x7F;
  static constexpr std::uint8_t kStreams[] = {0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02};
  std::memcpy(p, kStreams, sizeof kStreams);
  p += sizeof kStreams;
  static constexpr std::uint8_t kPci[] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xD4, 0x00};
  std::memcpy(p, kPci, sizeof kPci);
  // Steps over 979 PCI data bytes, which stay zero for now. The DSI packet therefore starts at
  // byte 1024 and its data at 1031, and the fixed offsets in the writer's Finish depend on that.
  p += sizeof kPci + 979;
  static constexpr std::uint8_t kDsi[] = {0x00, 0x00, 0x01, 0xBF, 0x03, 0xFA, 0x01};
  std::memcpy(p, kDsi, sizeof kDsi);
}

// Needs a pack prepared by WriteNavPack. The eight audio entries end at offset 418 of the DSI
// data, right where the 32 subpicture entries begin.
void SetNavPackFields(std::uint8_t* pack, const NavPackFields& f) {
  std::uint8_t* pci = pack + kPciData;
  Put32(pci + 12, f.vobuStartPts);
  Put32(pci + 16, f.vobuEndPts);
  Put32(pci + 20, f.sequenceEndPts);
  std::uint8_t* dsi = pack + kDsiData;
  Put32(dsi + 0, f.navScr);
  Put32(dsi + 8, f.lastPack);
  for (int i = 0; i < 3; ++i) Put32(dsi + 12 + 4 * i, f.refEnd[i]);
  for (int i = 0; i < 8; ++i) Put16(dsi + 402 + 2 * i, f.audioSync[i]);
  for (int i = 0; i < 32; ++i) Put32(dsi + 418 + 4 * i, f.subpictureSync[i]);
}

// Offsets 0 to 2014 of a later VOBU lie in pack 0, 2015 to 4039 in pack 1, and 4040 starts pack 2.
int VideoPackIndex(std::size_t x, bool firstVobu) {
  const std::size_t first = firstVobu ? kFirstPayloadVobu0 : kFirstPayload;
  return x < first ? 0 : static_cast<int>((x - first) / kPayload + 1);
}

// Turns one GOP into whole packs without a valid clock. Besides the bytes it reports type and pack
// index of each picture and the first picture's temporal reference, where a value above 4 is
// logged and treated as 0. In a later VOBU, 5000 bytes need three packs: 2015, 2025 and 960 bytes.
HRESULT PacketizeGop(std::span<const std::uint8_t> input, int vobu, bool endOfStream, std::uint32_t vobuPts,
                     int frameDuration, PacketizedGop* out) {
  if (!out) return E_POINTER;
  // The output's buffers are kept: the multiplexer packs GOP after GOP into one.
  out->packs.clear();
  out->pictures.clear();
  out->firstTemporalReference = 0;
  static constexpr std::uint8_t kSequenceEnd[] = {0x00, 0x00, 0x01, 0xB7};
  // Only a stream's end with its end code missing is copied, to append it.
  std::vector<std::uint8_t> ended;
  std::span<const std::uint8_t> es = input;
  if (endOfStream && (input.size() < 4 || !std::equal(input.end() - 4, input.end(), kSequenceEnd))) {
    ended.reserve(input.size() + sizeof kSequenceEnd);
    ended.assign(input.begin(), input.end());
    ended.insert(ended.end(), std::begin(kSequenceEnd), std::end(kSequenceEnd));
    es = ended;
  }

  const bool first = vobu == 0;
  int inGop = 0;
  int firstRef = -1;
  for (std::size_t i = 0; (i = mux_bytes::NextStartCode(es.data(), es.size(), i)) + 3 < es.size(); ++i) {
    const std::uint8_t code = es[i + 3];
    if (code == 0xB8) {
      if (inGop > 18) MediaLogTimed("CSuperMux vobu %d: number of frames in a GOP exceeds 18 (nFrameCount = %d)\n", vobu, inGop);
      inGop = 0;
    } else if (code == 0x00 && i + 5 < es.size()) {
      const int reference = es[i + 4] << 2 | es[i + 5] >> 6;
      const int type = (es[i + 5] >> 3) & 7;
      if (firstRef < 0) firstRef = reference;
      if (type < 1 || type > 3) {
        MediaLogTimed("CSuperMux vobu %d: frame type error %d\n", vobu, type);
      } else {
        if (out->pictures.size() >= 127) {
          MediaLogTimed("CSuperMux vobu %d: frame frames per GOP exceeds 255", vobu);
          return KDVD_E_NOVIDEO;
        }
        out->pictures.push_back({type, VideoPackIndex(i, first)});
        ++inGop;
      }
    }
  }
  if (inGop > 18) MediaLogTimed("CSuperMux vobu %d: number of frames in a GOP exceeds 18 (nFrameCount = %d)\n", vobu, inGop);
  if (firstRef < 0 || firstRef > 4) {
    if (firstRef > 4) MediaLogTimed("CSuperMux vobu %d: m_nTempRefOfI1 error, value = %d\n", vobu, firstRef);
    firstRef = 0;
  }
  out->firstTemporalReference = firstRef;

  // Every pack is written in place: the first carries the time stamps, the
  // rest kPayload bytes each.
  const std::size_t firstHeader = first ? 13 : 10;
  const std::size_t firstPayload = kPackSize - kPackHeaderSize - 9 - firstHeader;
  const std::size_t count = es.size() <= firstPayload ? 1 : 1 + (es.size() - firstPayload + kPayload - 1) / kPayload;
  out->packs.resize(count * kPackSize);
  std::size_t at = 0;
  for (std::size_t k = 0; k < count; ++k) {
    std::uint8_t* pack = out->packs.data() + k * kPackSize;
    std::memset(pack, 0, kPackSize);
    WritePackHeader(pack);
    std::uint8_t* pes = pack + kPackHeaderSize;
    pes[0] = 0;
    pes[1] = 0;
    pes[2] = 1;
    pes[3] = 0xE0;
    pes[6] = 0x81;
    std::size_t header = 0;
    if (k == 0) {
      const bool pstd = first;
      pes[7] = pstd ? 0xC1 : 0xC0;
      header = firstHeader;
      // The first coded picture is shown after the pictures that precede it in display order,
      // hence the temporal reference in its PTS. For vobuPts 30030, reference 2 and 3003 ticks per
      // frame the PTS is 36036 and the DTS 27027.
      WriteTimeStamp(pes + 9, 3, static_cast<std::int64_t>(vobuPts) + static_cast<std::int64_t>(firstRef) * frameDuration);
      WriteTimeStamp(pes + 14, 1, static_cast<std::int64_t>(vobuPts) - frameDuration);
      if (pstd) {
        pes[19] = 0x1E;
        pes[20] = 0x60;
        pes[21] = 0xE8;
      }
    }
    const std::size_t payload = kPackSize - kPackHeaderSize - 9 - header;
    const std::size_t n = std::min(payload, es.size() - at);
    const std::size_t d = payload - n;
    std::size_t length = 2028;
    // The last pack has to be filled to full size. A gap below 8 bytes becomes stuffing inside the
    // packet header; a larger one shortens the packet and is closed by a padding packet, so a gap
    // of 100 gives length 1928.
    if (d >= 8) {
      length = 2028 - d;
    } else if (d > 0) {
      std::memset(pes + 9 + header, 0xFF, d);
      header += d;
    }
    pes[8] = static_cast<std::uint8_t>(header);
    Put16(pes + 4, static_cast<std::uint32_t>(length));
    // An empty stream still makes one pack; its bytes (none) come from no buffer.
    if (n > 0) std::memcpy(pes + 9 + header, es.data() + at, n);
    if (d >= 8) WritePadding(pes + 9 + header + n, d);
    at += n;
  }
  return S_OK;
}

}  // namespace kdvdrec
