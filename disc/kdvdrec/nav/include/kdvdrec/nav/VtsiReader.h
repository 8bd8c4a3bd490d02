#pragma once
// Reads the VTSI of an opened DVD-Video folder (VIDEO_TS/VTS_nn_0.IFO): the
// chapters of each title, the program chains with their cells, the cell
// address table and the VOBU address map. Every offset and count is checked
// against the file's size; a failure logs one line and gives 0x800413AE.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kdvdrec/media/ByteStream.h"
#include "platform/Com.h"

namespace kdvdrec {

constexpr HRESULT KDVD_E_NAVREAD = MakeHresult(0x800413AEu);

struct VtsiCell {
  std::array<std::uint8_t, 4> category{};
  std::uint64_t frames = 0;
  int rate = 30;
  std::uint32_t firstVobuStart = 0, firstIlvuEnd = 0, lastVobuStart = 0, lastVobuEnd = 0;
  std::uint16_t vobId = 0;
  std::uint8_t cellId = 0;
};

struct VtsiPgc {
  std::uint8_t category = 0, categoryByte1 = 0;
  std::uint16_t categoryValue = 0;
  std::uint32_t offset = 0;
  int programs = 0;
  std::uint64_t frames = 0;
  int rate = 30;
  std::array<std::uint8_t, 20> control{};  // bytes 0x08 .. 0x1B: user operations, audio stream control
  std::array<std::uint8_t, 128> subpictureControl{};
  std::array<std::uint8_t, 64> palette{};
  std::vector<std::uint8_t> programMap;
  std::vector<VtsiCell> cells;
};

struct VtsiCellPiece {
  std::uint16_t vobId = 0;
  std::uint8_t cellId = 0;
  std::uint32_t start = 0, end = 0;
};

struct VtsiChapter {
  std::uint16_t pgc = 0;
  std::uint8_t program = 0;
};

struct VtsiInfo {
  std::uint32_t pttSector = 0, pgcitSector = 0, cadtSector = 0, admapSector = 0;
  std::array<std::uint8_t, 2> video{};
  int audioCount = 0, subpictureCount = 0;
  std::array<std::uint8_t, 64> audio{};
  std::array<std::uint8_t, 192> subpicture{};
  std::vector<std::vector<VtsiChapter>> titles;
  std::vector<VtsiPgc> pgcs;
  std::vector<VtsiCellPiece> cellPieces;
  std::vector<std::uint32_t> vobus;
  std::uint64_t vobBytes = 0;
};

// The IFO's tables; vts is the set's number for the log lines.
HRESULT ReadVtsi(IKdvdByteStream* ifo, int vts, VtsiInfo* out);
// The title VOBs beside the IFO ("..._0.IFO" -> "..._1.VOB" .. "..._9.VOB",
// up to the first missing one); their sizes are added into out->vobBytes.
HRESULT ReadVtsiVobSizes(const std::string& ifoPath, int vts, VtsiInfo* out);

// Index of the VOBU at address in an address map: the first address not
// below it; when that one is larger, the one before (logged). -1 when none.
int FindVobuIndex(const std::vector<std::uint32_t>& admap, std::uint32_t address);
// VOBUs from the one at first while their addresses do not exceed last.
int CountVobus(const std::vector<std::uint32_t>& admap, std::uint32_t first, std::uint32_t last);

}  // namespace kdvdrec
