#pragma once
// The packs the multiplexer writes itself: the SCR of a pack header, the
// NAV pack (system header, PCI and DSI with the fields the multiplexer
// knows) and the video packs of one GOP with their time stamps, stuffing
// or padding, and where each picture starts.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/media/PackLayout.h"
#include "platform/Com.h"

namespace kdvdrec {

// One pack at 10.08 Mbit/s in 90 kHz ticks.
constexpr double kScrStep = 2048.0 * 8.0 * 90000.0 / 10080000.0;
constexpr std::uint32_t kVideoLead = 17532;

// Offsets of the PCI and DSI data (after their substream byte) in a NAV pack.
constexpr std::size_t kPciData = 45;
constexpr std::size_t kDsiData = 1031;

// Writes the SCR (integer part as base, fraction x 300 as extension) into
// the pack header at p.
void WriteScr(std::uint8_t* pack, double scr);
double ReadScr(const std::uint8_t* pack);

// A NAV pack with cleared PCI and DSI; audioStreams goes into the system header.
void WriteNavPack(std::uint8_t* pack, int audioStreams);

struct NavPackFields {
  std::uint32_t vobuStartPts = 0, vobuEndPts = 0, sequenceEndPts = 0;
  std::uint32_t navScr = 0;
  std::uint32_t lastPack = 0;  // packs in VOBU - 1
  std::uint32_t refEnd[3] = {0, 0, 0};
  std::uint16_t audioSync[8] = {};
  std::uint32_t subpictureSync[32] = {};
};
void SetNavPackFields(std::uint8_t* pack, const NavPackFields& f);

struct GopPicture {
  int type = 0;       // picture_coding_type 1 I, 2 P, 3 B
  int packIndex = 0;  // video pack (from 0) holding its start code
};

struct PacketizedGop {
  std::vector<std::uint8_t> packs;  // whole 2048-byte video packs, SCR not yet set
  std::vector<GopPicture> pictures;
  int firstTemporalReference = 0;
  std::size_t PackCount() const { return packs.size() / kPackSize; }
};

// Cuts one GOP's elementary bytes into video packs. The first pack carries
// PTS = vobuPts + first temporal reference x F and DTS = vobuPts - F (and the
// P-STD extension in VOBU 0). A sequence end code is appended at the end of
// the stream. Timing anomalies are logged and packing goes on; more than 127
// pictures fail with KDVD_E_NOVIDEO.
HRESULT PacketizeGop(std::span<const std::uint8_t> es, int vobu, bool endOfStream, std::uint32_t vobuPts,
                     int frameDuration, PacketizedGop* out);

// The video pack (from 0) that holds byte offset x of a GOP.
int VideoPackIndex(std::size_t x, bool firstVobu);

}  // namespace kdvdrec
