/*
 * Parses a title set's IFO into one VtsiInfo. ReadVtsi checks the identifier, copies the header
 * fields, then follows four sector pointers in turn to the chapter, program chain, cell address
 * and VOBU address tables. The table readers share one bounded IfoInput, and the first failure
 * logs a line and ends the parse with KDVD_E_NAVREAD. ReadVtsiVobSizes works from the path instead
 * and adds up VOB file sizes; it must run after ReadVtsi, which resets the output. FindVobuIndex
 * and CountVobus search an ascending address list such as the one ReadAdmap collects.
 */
#include "kdvdrec/nav/VtsiReader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "kdvdrec/media/MediaLog.h"
#include "kdvdrec/nav/PlaybackTime.h"
#include "NavBytes.h"

namespace kdvdrec {
namespace {

using namespace nav_bytes;

// Reads at absolute offsets, bounded by the stream's size.
class IfoInput {
public:
  // A null stream or a failed size query leaves the size at 0, so a read of one or more bytes is
  // refused before m_s is used.
  explicit IfoInput(IKdvdByteStream* s) : m_s(s) {
    if (!s || FAILED(s->GetSize(&m_size))) m_size = 0;
  }
  // An offset equal to the size passes here; the read that follows is what fails, and so picks the
  // log line.
  bool CanSeek(std::uint64_t at) const { return at <= m_size; }
  bool Read(std::uint64_t at, void* to, std::size_t n) {
    // Subtracting after the first test keeps the bound from wrapping, which at + n could do for a
    // huge offset.
    if (at > m_size || n > m_size - at) return false;
    if (FAILED(m_s->Seek(at))) return false;
    std::uint32_t got = 0;
    return SUCCEEDED(m_s->Read(to, static_cast<std::uint32_t>(n), &got)) && got == n;
  }
  std::uint64_t Size() const { return m_size; }

private:
  IKdvdByteStream* m_s;
  std::uint64_t m_size = 0;
};

#undef VTSI_FAIL
// Returns from the calling function, not just from the block. The do/while makes it one statement,
// so it can follow an unbraced if.
#define VTSI_FAIL(...)          \
  do {                          \
    MediaLogTimed(__VA_ARGS__); \
    return KDVD_E_NAVREAD;      \
  } while (0)

HRESULT ReadPtt(IfoInput& in, int vts, std::uint64_t base, VtsiInfo* out) {
  std::uint8_t head[8];
  if (!in.CanSeek(base)) VTSI_FAIL("*Err VTS #%d: seaking VTS_PTT_SRPT\n", vts);
  if (!in.Read(base, head, 8)) VTSI_FAIL("*Err VTS #%d: reading VTS_PTT_SRPT\n", vts);
  const int count = static_cast<int>(Be16(head));
  if (count < 1 || count > 999) VTSI_FAIL("*Err VTS #%d: number of vts titles is %d\n", vts, count);
  // The header stores the offset of the table's last byte, counted from base, so one is added to
  // get an exclusive end.
  const std::uint64_t end = std::uint64_t{Be32(head + 4)} + 1;
  std::vector<std::uint32_t> offsets(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::uint8_t b[4];
    if (!in.Read(base + 8 + 4 * static_cast<std::uint64_t>(i), b, 4))
      VTSI_FAIL("*Err VTS #%d: reading TTU_SRP #%d\n", vts, i + 1);
    offsets[static_cast<std::size_t>(i)] = Be32(b);
  }
  for (int i = 0; i < count; ++i) {
    const std::uint64_t from = offsets[static_cast<std::size_t>(i)];
    // A title has no chapter count of its own: its list runs to the next title's offset, or to the
    // table end for the last one. Offsets 16 and 28 give (28 - 16) / 4 = 3 chapters. A next offset
    // that is not higher gives 0, which the range check rejects.
    const std::uint64_t to = i + 1 < count ? offsets[static_cast<std::size_t>(i + 1)] : end;
    const std::int64_t chapters = to > from ? static_cast<std::int64_t>((to - from) / 4) : 0;
    if (chapters < 1 || chapters > 999)
      VTSI_FAIL("*Err VTS #%d: number of chapters in vts_tt %d is %d\n", vts, i + 1, static_cast<int>(chapters));
    if (!in.CanSeek(base + from))
      VTSI_FAIL("*Err VTS #%d: seeking PPT_SRPT in vts_tt %d is %d\n", vts, i + 1, static_cast<int>(from));
    std::vector<VtsiChapter> title;
    for (int j = 0; j < chapters; ++j) {
      std::uint8_t b[4];
      if (!in.Read(base + from + 4 * static_cast<std::uint64_t>(j), b, 4))
        VTSI_FAIL("*Err VTS #%d: reading PPT_SRP #%d in TTU #%d\n", vts, j + 1, i + 1);
      // The first two bytes form one number and the fourth is the second field; b[2] is dropped.
      title.push_back({static_cast<std::uint16_t>(Be16(b)), b[3]});
    }
    out->titles.push_back(std::move(title));
  }
  return S_OK;
}

// Works in two passes: the first collects the search entries, the second follows each entry's
// offset to its program chain. Since pgcs has stopped growing by the second pass, the reference
// held there stays valid.
HRESULT ReadPgcit(IfoInput& in, int vts, std::uint64_t base, VtsiInfo* out) {
  std::uint8_t head[8];
  if (!in.CanSeek(base)) VTSI_FAIL("*Err VTS #%d: seeking VTS_PGCIT\n", vts);
  if (!in.Read(base, head, 8)) VTSI_FAIL("*Err VTS #%d: reading VTS_PGCIT\n", vts);
  const int count = static_cast<int>(Be16(head));
  if (count == 0) VTSI_FAIL("*Err VTS #%d: number of title pgc is %d\n", vts, count);
  for (int i = 0; i < count; ++i) {
    std::uint8_t b[8];
    if (!in.Read(base + 8 + 8 * static_cast<std::uint64_t>(i), b, 8))
      VTSI_FAIL("*Err VTS #%d: reading VTS_PGCI_SRP #%d\n", vts, i + 1);
    VtsiPgc pgc;
    pgc.category = b[0];
    pgc.categoryByte1 = b[1];
    pgc.categoryValue = static_cast<std::uint16_t>(Be16(b + 2));
    pgc.offset = Be32(b + 4);
    out->pgcs.push_back(std::move(pgc));
  }
  for (int i = 0; i < count; ++i) {
    VtsiPgc& pgc = out->pgcs[static_cast<std::size_t>(i)];
    const int n = i + 1;
    // Entry offsets count from the start of the table, while the three offsets inside a chain
    // count from the chain's own start.
    const std::uint64_t at = base + pgc.offset;
    if (!in.CanSeek(at)) VTSI_FAIL("*Err VTS #%d: seaking PGC_GI of PGC #%d\n", vts, n);
    std::uint8_t gi[236];
    if (!in.Read(at, gi, sizeof gi)) VTSI_FAIL("*Err VTS #%d: reading PGC_GI of PGC #%d\n", vts, n);
    pgc.programs = gi[2] & 0x7F;
    const int cells = gi[3];
    if (pgc.programs == 0) VTSI_FAIL("*Err VTS #%d: number of programs is %d in PGC #%d\n", vts, pgc.programs, n);
    if (cells == 0) VTSI_FAIL("*Err VTS #%d: number of cells is %d in PGC #%d\n", vts, cells, n);
    const PlaybackFrames time = PlaybackTimeToFrames(gi + 4);
    pgc.frames = time.frames;
    pgc.rate = time.rate;
    // This copy is sized by its destination, the next two by fixed lengths, so those arrays must
    // hold at least 128 and 64 bytes.
    std::memcpy(pgc.control.data(), gi + 0x08, pgc.control.size());
    std::memcpy(pgc.subpictureControl.data(), gi + 0x1C, 128);
    std::memcpy(pgc.palette.data(), gi + 0xA4, 64);
    const std::uint64_t map = at + Be16(gi + 0xE6), playback = at + Be16(gi + 0xE8), position = at + Be16(gi + 0xEA);
    if (!in.CanSeek(map)) VTSI_FAIL("*Err VTS #%d: seaking PGC_PGMAP of PGC #%d\n", vts, n);
    pgc.programMap.resize(static_cast<std::size_t>(pgc.programs));
    // The map has one byte per program, so the element count doubles as the byte count. It is at
    // least 1 because zero programs was refused above.
    if (!in.Read(map, pgc.programMap.data(), pgc.programMap.size()))
      VTSI_FAIL("*Err VTS #%d: reading PGC_PGMAP of PGC #%d\n", vts, n);
    if (!in.CanSeek(playback)) VTSI_FAIL("*Err VTS #%d: seaking C_PBIT of PGC #%d\n", vts, n);
    for (int c = 0; c < cells; ++c) {
      std::uint8_t e[24];
      if (!in.Read(playback + 24 * static_cast<std::uint64_t>(c), e, 24))
        VTSI_FAIL("*Err VTS #%d: reading C_PBI of Cell #%d of PGC #%d\n", vts, c + 1, n);
      VtsiCell cell;
      std::memcpy(cell.category.data(), e, 4);
      const PlaybackFrames t = PlaybackTimeToFrames(e + 4);
      cell.frames = t.frames;
      cell.rate = t.rate;
      cell.firstVobuStart = Be32(e + 8);
      cell.firstIlvuEnd = Be32(e + 12);
      cell.lastVobuStart = Be32(e + 16);
      cell.lastVobuEnd = Be32(e + 20);
      pgc.cells.push_back(cell);
    }
    // Fills in the cells pushed by the loop above, matching them by index, so it has to run
    // second. The position table gets no seek check; an offset outside the stream shows up as a
    // failed read.
    for (int c = 0; c < cells; ++c) {
      std::uint8_t e[4];
      if (!in.Read(position + 4 * static_cast<std::uint64_t>(c), e, 4))
        VTSI_FAIL("*Err VTS #%d: reading C_POSI of Cell #%d of PGC #%d\n", vts, c + 1, n);
      pgc.cells[static_cast<std::size_t>(c)].vobId = static_cast<std::uint16_t>(Be16(e));
      pgc.cells[static_cast<std::size_t>(c)].cellId = e[3];
    }
  }
  return S_OK;
}

HRESULT ReadCadt(IfoInput& in, int vts, std::uint64_t base, VtsiInfo* out) {
  std::uint8_t head[8];
  if (!in.CanSeek(base)) VTSI_FAIL("*Err VTS #%d: seeking VTS_C_ADT\n", vts);
  if (!in.Read(base, head, 8)) VTSI_FAIL("*Err VTS #%d: reading VTS_C_ADT\n", vts);
  // Only tested for zero. The number of pieces comes from the table's length, not from this count.
  const int vobs = static_cast<int>(Be16(head));
  if (vobs == 0) VTSI_FAIL("*Err VTS #%d: number of vob is %d\n", vts, vobs);
  const std::uint32_t end = Be32(head + 4);
  // The end offset is that of the last byte, so 8 header bytes and 12 per piece leave (end - 7) /
  // 12: an end of 31 gives 2. The guard stops a smaller end from wrapping to a huge count.
  const std::uint64_t pieces = end >= 7 ? (std::uint64_t{end} - 7) / 12 : 0;
  if (pieces == 0) VTSI_FAIL("*Err VTS #%d: number of cell pieces is %d\n", vts, static_cast<int>(pieces));
  for (std::uint64_t i = 0; i < pieces; ++i) {
    std::uint8_t e[12];
    if (!in.Read(base + 8 + 12 * i, e, 12))
      VTSI_FAIL("*Err VTS #%d: reading Cell Piece #%d\n", vts, static_cast<int>(i + 1));
    out->cellPieces.push_back({static_cast<std::uint16_t>(Be16(e)), e[2], Be32(e + 4), Be32(e + 8)});
  }
  return S_OK;
}

HRESULT ReadAdmap(IfoInput& in, int vts, std::uint64_t base, VtsiInfo* out) {
  std::uint8_t head[4];
  if (!in.CanSeek(base)) VTSI_FAIL("*Err VTS #%d: seeking VTS_VOBU_ADMAP\n", vts);
  if (!in.Read(base, head, 4)) VTSI_FAIL("*Err VTS #%d: reading VTS_VOBU_ADMAP\n", vts);
  const std::uint32_t end = Be32(head);
  // A map needs room for at least one address.
  if (end < 7) VTSI_FAIL("*Err VTS #%d: number of vobus is %d\n", vts, end >= 3 ? static_cast<int>((end - 3) / 4) : 0);
  // Here the header is 4 bytes and each address 4, so an end of 11 gives (11 - 3) / 4 = 2.
  const std::uint64_t count = (std::uint64_t{end} - 3) / 4;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint8_t e[4];
    if (!in.Read(base + 4 + 4 * i, e, 4))
      VTSI_FAIL("*Err VTS #%d: reading vobu address #%d\n", vts, static_cast<int>(i + 1));
    out->vobus.push_back(Be32(e));
  }
  return S_OK;
}

}  // namespace

// Clears the output before reading, so nothing from an earlier parse survives. After a failure it
// keeps whatever was filled in up to that point, so callers must check the result.
HRESULT ReadVtsi(IKdvdByteStream* ifo, int vts, VtsiInfo* out) {
  if (!out) return E_POINTER;
  *out = VtsiInfo{};
  IfoInput in(ifo);
  std::uint8_t mat[1024];
  if (!in.Read(0, mat, sizeof mat)) VTSI_FAIL("*Err VTS #%d: reading VTSI_MAT\n", vts);
  if (std::memcmp(mat, "DVDVIDEO-VTS", 12) != 0) VTSI_FAIL("*Err VTS #%d: DVDVIDEO-VTS id is incorrect\n", vts);
  out->pttSector = Be32(mat + 0xC8);
  out->pgcitSector = Be32(mat + 0xCC);
  out->cadtSector = Be32(mat + 0xE0);
  out->admapSector = Be32(mat + 0xE4);
  out->video = {mat[0x200], mat[0x201]};
  out->audioCount = mat[0x203] & 0x0F;
  // All 64 bytes are copied whatever the count says; the subpicture block below is handled the
  // same way.
  std::memcpy(out->audio.data(), mat + 0x204, 64);
  out->subpictureCount = mat[0x255] & 0x3F;
  std::memcpy(out->subpicture.data(), mat + 0x256, 192);
  // Pointers count 2048-byte sectors and are widened first, because the product can exceed 32
  // bits. Each later table is read only if the one before succeeded, so hr keeps the first
  // failure.
  HRESULT hr = ReadPtt(in, vts, std::uint64_t{out->pttSector} * 2048, out);
  if (SUCCEEDED(hr)) hr = ReadPgcit(in, vts, std::uint64_t{out->pgcitSector} * 2048, out);
  if (SUCCEEDED(hr)) hr = ReadCadt(in, vts, std::uint64_t{out->cadtSector} * 2048, out);
  if (SUCCEEDED(hr)) hr = ReadAdmap(in, vts, std::uint64_t{out->admapSector} * 2048, out);
  return hr;
}

// Swaps the "0.IFO" tail for "1.VOB" to "9.VOB", so VTS_01_0.IFO leads to VTS_01_1.VOB and
// onwards. The tail match is case-sensitive. Sizes are added to the value already in vobBytes.
HRESULT ReadVtsiVobSizes(const std::string& ifoPath, int vts, VtsiInfo* out) {
  if (!out) return E_POINTER;
  static constexpr std::string_view kTail = "0.IFO";
  if (ifoPath.size() < kTail.size() || ifoPath.compare(ifoPath.size() - kTail.size(), kTail.size(), kTail) != 0)
    VTSI_FAIL("*Err VTS #%d: cannot open title vob file\n", vts);
  const std::string stem = ifoPath.substr(0, ifoPath.size() - kTail.size());
  int found = 0;
  for (int n = 1; n <= 9; ++n) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(stem + std::to_string(n) + ".VOB", ec);
    // Parts must be numbered without a gap: if part 3 is missing, part 4 is not counted.
    if (ec) break;
    out->vobBytes += size;
    ++found;
  }
  if (found == 0) VTSI_FAIL("*Err VTS #%d: cannot open title vob file\n", vts);
  return S_OK;
}

// Finds the VOBU that starts at an address, or failing that the one before it. The list must be
// ascending. With {0, 100, 250}, 100 gives 1, 120 logs a line and gives 1, and 300 gives -1, as
// does any address in an empty list. An address below the first entry gives 0.
int FindVobuIndex(const std::vector<std::uint32_t>& admap, std::uint32_t address) {
  const auto it = std::lower_bound(admap.begin(), admap.end(), address);
  if (it == admap.end()) return -1;
  int index = static_cast<int>(it - admap.begin());
  if (*it > address) {
    MediaLogTimed("*Err vobu_admap: vobu_address %d not found\n", static_cast<int>(address));
    index = index > 0 ? index - 1 : 0;
  }
  return index;
}

// Counts entries from the one found for first up to last, inclusive: {0, 100, 250} with 100 and
// 250 gives 2. A first address past the final entry gives 0.
int CountVobus(const std::vector<std::uint32_t>& admap, std::uint32_t first, std::uint32_t last) {
  const int from = FindVobuIndex(admap, first);
  if (from < 0) return 0;
  int n = 0;
  for (std::size_t i = static_cast<std::size_t>(from); i < admap.size() && admap[i] <= last; ++i) ++n;
  return n;
}

}  // namespace kdvdrec
