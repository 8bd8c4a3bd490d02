/*
 * Builds the navigation data of a DVD-Video disc as byte images: the VTSI of a title set and the
 * VMGI of the whole disc. Small helpers lay out program chains in a byte vector, the Write
 * functions turn them into tables, and BuildVtsi and BuildVmgi append each table on a sector
 * boundary. Sector 0 is reserved first and filled in last, because its pointers are known only
 * once the tables are placed. BuildVmgi copies attributes out of finished VTSI images, so these
 * must be built before it runs. Offsets inside a table count from its start, and end addresses
 * name its last byte.
 */
#include "kdvdrec/nav/NavFiles.h"

#include <algorithm>
#include <cstring>

#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/nav/PlaybackTime.h"
#include "NavBytes.h"

namespace kdvdrec {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Overwrites bytes that must exist already; b is not grown here, unlike in the Append functions.
void Put16(Bytes& b, std::size_t at, std::uint32_t v) { nav_bytes::Put16(b.data() + at, v); }
void Put32(Bytes& b, std::size_t at, std::uint32_t v) { nav_bytes::Put32(b.data() + at, v); }
void Append16(Bytes& b, std::uint32_t v) {
  b.resize(b.size() + 2);
  Put16(b, b.size() - 2, v);
}
void Append32(Bytes& b, std::uint32_t v) {
  b.resize(b.size() + 4);
  Put32(b, b.size() - 4, v);
}

HRESULT WriteBytes(CChunkStream& s, const Bytes& b) { return s.Write(b.data(), b.size()); }

// The fixed 236-byte head of a chain; sets counts, time, user operations and palette.
Bytes PgcHead(int programs, int cells, std::uint32_t time, std::uint32_t userOps,
              const std::array<std::uint32_t, 16>& palette) {
  Bytes b(0xEC, 0);
  b[2] = static_cast<std::uint8_t>(programs);
  b[3] = static_cast<std::uint8_t>(cells);
  Put32(b, 0x04, time);
  Put32(b, 0x08, userOps);
  // Sixteen 4-byte colours fill 0xA4 to 0xE3, directly before the four table offsets at 0xE4. The
  // top byte of each is cleared.
  for (int i = 0; i < 16; ++i) Put32(b, 0xA4 + 4 * static_cast<std::size_t>(i), palette[static_cast<std::size_t>(i)] & 0x00FFFFFFu);
  return b;
}

void AppendCommandTable(Bytes& b, const NavCommands& c) {
  Append16(b, static_cast<std::uint32_t>(c.pre.size()));
  Append16(b, static_cast<std::uint32_t>(c.post.size()));
  Append16(b, static_cast<std::uint32_t>(c.cell.size()));
  // Address of the last byte: an 8-byte header and 8 bytes per command, so 3 commands give 31.
  // Count() has to equal the three list lengths together.
  Append16(b, static_cast<std::uint32_t>(8 * c.Count() + 7));
  for (const auto* list : {&c.pre, &c.post, &c.cell})
    for (const NavCommand& cmd : *list) b.insert(b.end(), cmd.begin(), cmd.end());
}

// Sets the four offsets for a chain with programs and cells and appends the
// command table; the caller appends map, playback and position entries.
void AppendOffsetsAndCommands(Bytes& b, const NavCommands& c, int programs, int cells) {
  // The program map follows the command table, and playback entries start on an even offset. With
  // 3 commands and 3 programs the map is at 236 + 8 + 24 = 268, ends at 271, and playback starts
  // at 272. Callers must append the matching pad byte when the number of programs is odd.
  const std::uint32_t map = 0xEC + 8 + 8 * static_cast<std::uint32_t>(c.Count());
  const std::uint32_t playback = (map + static_cast<std::uint32_t>(programs) + 1) & ~1u;
  Put16(b, 0xE4, 0xEC);
  // Without cells there is no map, playback or position table, and their offsets stay 0.
  if (cells > 0) {
    Put16(b, 0xE6, map);
    Put16(b, 0xE8, playback);
    Put16(b, 0xEA, playback + 24 * static_cast<std::uint32_t>(cells));
  }
  AppendCommandTable(b, c);
}

// Appends exactly 24 bytes; the position table's offset is computed from that size, so the two
// must change together.
void AppendCellPlayback(Bytes& b, std::uint8_t category, std::uint8_t still, std::uint8_t command, std::uint32_t time,
                        std::uint32_t first, std::uint32_t lastStart, std::uint32_t lastEnd) {
  b.push_back(category);
  b.push_back(0);
  b.push_back(still);
  b.push_back(command);
  Append32(b, time);
  Append32(b, first);
  Append32(b, 0);
  Append32(b, lastStart);
  Append32(b, lastEnd);
}

// Takes the last cell's program number as the number of programs, which holds only when programs
// are numbered from 1 without gaps and in cell order. No cells give 0.
int LastProgram(const NavTitle& t) { return t.cells.empty() ? 0 : t.cells.back().program; }

HRESULT BuildTitlePgcBytes(const NavTitle& title, const NavTitleArea& area, Bytes& b) {
  // A title of kind 0 has no recorded cells to refer to. It becomes a one-second chain with one
  // program and one cell over sectors 0 to 1, and its position entry names VOB 0 and cell
  // kNavMaxCells. Its commands are still written.
  if (title.kind == 0) {
    const std::uint32_t second = FramesToPlaybackTime(title.pal ? 25 : 30, title.pal);
    b = PgcHead(1, 1, second, kLockedUserOps, title.palette);
    AppendOffsetsAndCommands(b, title.commands, 1, 1);
    b.push_back(1);
    b.push_back(0);
    AppendCellPlayback(b, 0x02, 0, 0, second, 0, 0, 1);
    Append16(b, 0);
    b.push_back(0);
    b.push_back(kNavMaxCells);
    return S_OK;
  }
  const int programs = LastProgram(title);
  const int cells = static_cast<int>(title.cells.size());
  if (cells == 0 || cells > kNavMaxCells || programs == 0) return E_INVALIDARG;
  std::uint64_t frames = 0;
  // cellId indexes the area's cells directly, and a cell used twice counts twice. Frames are added
  // before the conversion, since BCD times cannot simply be summed.
  for (const NavCellRef& c : title.cells) frames += area.cells[c.cellId].frames;
  b = PgcHead(programs, cells, FramesToPlaybackTime(frames, title.pal), kTitleUserOps, title.palette);
  // Each audio slot has 2 bytes from 0x0C on; 0x80 marks it as present. Stream 2 in slot 1 puts
  // 0x82 at 0x0E, and a negative stream leaves the slot 0.
  for (std::size_t slot = 0; slot < 8; ++slot)
    if (title.audioStream[slot] >= 0) b[0x0C + 2 * slot] = static_cast<std::uint8_t>(0x80 | (title.audioStream[slot] & 7));
  for (std::size_t slot = 0; slot < 32; ++slot) {
    const auto& sp = title.subpicture[slot];
    if (!sp.used) continue;
    for (std::size_t k = 0; k < 4; ++k) {
      if (sp.stream[k] >= 0) b[0x1C + 4 * slot + k] = static_cast<std::uint8_t>(0x80 | (sp.stream[k] & 0x1F));
    }
    // Marks a used slot as present even when its first stream is negative and was skipped above.
    b[0x1C + 4 * slot] |= 0x80;
  }
  AppendOffsetsAndCommands(b, title.commands, programs, cells);
  // The map gets the 1-based number of the cell that opens each program: cells in programs 1, 1,
  // 2, 3, 3 give 1, 3, 4. It must end up with as many entries as programs, or the playback offset
  // no longer fits.
  int previous = -1;
  for (int i = 0; i < cells; ++i) {
    if (title.cells[static_cast<std::size_t>(i)].program != previous) {
      b.push_back(static_cast<std::uint8_t>(i + 1));
      previous = title.cells[static_cast<std::size_t>(i)].program;
    }
  }
  if (programs & 1) b.push_back(0);
  for (int i = 0; i < cells; ++i) {
    const NavCellRef& ref = title.cells[static_cast<std::size_t>(i)];
    const NavCell& cell = area.cells[ref.cellId];
    AppendCellPlayback(b, i == 0 ? 0x02 : 0x08, ref.stillTime, ref.cellCommand, FramesToPlaybackTime(cell.frames, title.pal),
                       cell.firstVobuStart, cell.lastVobuStart, cell.lastVobuEnd);
  }
  // Position entries name VOB 1 for each cell, the same id WriteCadt lists the title cells under.
  for (const NavCellRef& ref : title.cells) {
    Append16(b, 1);
    b.push_back(0);
    b.push_back(ref.cellId);
  }
  return S_OK;
}

Bytes BuildMenuPgcBytes(const NavMenu& menu, bool vmg, bool pal) {
  // A menu of kind 0 is a chain of commands only: no programs or cells, a zero time and no stream
  // control. For the others each cell is a program of its own, so n serves as both counts and the
  // map is simply 1 to n.
  const bool video = menu.kind != 0;
  const int n = video ? static_cast<int>(menu.cells.size()) : 0;
  Bytes b = PgcHead(n, n, video ? menu.totalTime : ZeroPlaybackTime(pal), vmg ? (video ? kVmgMenuUserOps : kLockedUserOps) : 0,
                    menu.palette);
  if (video) {
    for (std::size_t i = 0; i < menu.audioControl.size(); ++i)
      Put16(b, 0x0C + 2 * i, static_cast<std::uint32_t>(menu.audioControl[i]) << 8);
    for (std::size_t i = 0; i < menu.subpictureControl.size(); ++i)
      Put32(b, 0x1C + 4 * i, static_cast<std::uint32_t>(menu.subpictureControl[i]) << 24);
  }
  AppendOffsetsAndCommands(b, menu.commands, n, n);
  if (!video) return b;
  for (int k = 1; k <= n; ++k) b.push_back(static_cast<std::uint8_t>(k));
  if (n & 1) b.push_back(0);
  for (int k = 0; k < n; ++k) {
    const NavMenuCell& c = menu.cells[static_cast<std::size_t>(k)];
    const bool last = k == n - 1;
    std::uint8_t still = 0;
    // Only the last cell can hold the picture or run the cell command, so the cells before it play
    // straight through. A kind 1 menu without a motion source takes any still time; otherwise just
    // 255, the endless still, is kept, and a value of 10 becomes 0.
    if (last) {
      if (menu.kind == 1 && !menu.hasMotionSource) still = menu.stillTime;
      else still = menu.stillTime == 255 ? 255 : 0;
    }
    AppendCellPlayback(b, k == 0 ? 0x02 : 0x08, still, last ? menu.cellCommand : 0, c.playbackTime, c.firstVobuStart,
                       c.lastVobuStart, c.lastVobuEnd);
  }
  for (const NavMenuCell& c : menu.cells) {
    Append16(b, c.vobId);
    b.push_back(0);
    b.push_back(static_cast<std::uint8_t>(c.cellId));
  }
  return b;
}

// start is the table's place in the stream and at the field's offset within the table. A table
// from 2,048 in a stream of 2,148 bytes gets 99. Call it once the whole table is written.
HRESULT PatchEnd(CChunkStream& s, std::uint64_t start, std::uint64_t at) {
  return s.PatchU32(start + at, static_cast<std::uint32_t>(s.Size() - start - 1));
}

// A table of chains with a header (count, 0, end address), search pointers
// (category, offset) and the chains; offsets are from the table's start.
HRESULT WriteChainTable(CChunkStream& s, const std::vector<std::pair<std::uint32_t, Bytes>>& chains) {
  // The table need not begin the stream: for menus it follows the 16-byte header of
  // WriteMenuPgciUt.
  const std::uint64_t start = s.Size();
  Bytes head;
  Append16(head, static_cast<std::uint32_t>(chains.size()));
  Append16(head, 0);
  Append32(head, 0);
  // The first chain comes after the header and the pointers: with two chains that is 8 + 16 = 24,
  // and if the first has 300 bytes the second is at 324.
  std::uint32_t offset = 8 + 8 * static_cast<std::uint32_t>(chains.size());
  for (const auto& [category, chain] : chains) {
    Append32(head, category);
    Append32(head, offset);
    offset += static_cast<std::uint32_t>(chain.size());
  }
  if (HRESULT hr = WriteBytes(s, head); FAILED(hr)) return hr;
  for (const auto& chain : chains)
    if (HRESULT hr = WriteBytes(s, chain.second); FAILED(hr)) return hr;
  return PatchEnd(s, start, 4);
}

bool SetPal(const NavTitleSet& set) {
  // The first title decides for the whole set; a set without titles counts as 30 frames a second.
  for (const NavTitle& t : set.titles) return t.pal;
  return false;
}

}  // namespace

HRESULT WriteTitlePgc(CChunkStream& s, const NavTitle& title, const NavTitleArea& area) {
  Bytes b;
  if (HRESULT hr = BuildTitlePgcBytes(title, area, b); FAILED(hr)) return hr;
  return WriteBytes(s, b);
}

HRESULT WriteMenuPgc(CChunkStream& s, const NavMenu& menu, bool vmgMenu, bool pal) {
  return WriteBytes(s, BuildMenuPgcBytes(menu, vmgMenu, pal));
}

HRESULT WriteFirstPlayPgc(CChunkStream& s, const std::vector<NavCommand>& pre, bool pal) {
  // A chain cut at 1,024 bytes would end in the middle of a command.
  if (0xEC + 8 + 8 * pre.size() > kFirstPlayPgcLimit) return KDVD_E_SEQUENCE;
  Bytes b = PgcHead(0, 0, ZeroPlaybackTime(pal), kLockedUserOps, {});
  NavCommands c;
  c.pre = pre;
  AppendOffsetsAndCommands(b, c, 0, 0);
  return WriteBytes(s, b);
}

HRESULT WritePttSrpt(CChunkStream& s, const NavTitleSet& set) {
  const std::size_t n = set.titles.size();
  const std::uint64_t start = s.Size();
  Bytes b;
  Append16(b, static_cast<std::uint32_t>(n));
  Append16(b, 0);
  Append32(b, 0);
  // Units follow the header and one offset per title, with 4 bytes for each chapter. Two titles
  // with 3 and 1 programs have their units at 16 and 28.
  std::uint32_t offset = 8 + 4 * static_cast<std::uint32_t>(n);
  Bytes units;
  for (std::size_t i = 0; i < n; ++i) {
    const NavTitle& t = set.titles[i];
    // The chain built for a kind 0 title has one program, so it gets exactly one chapter.
    const int programs = t.kind == 0 ? 1 : LastProgram(t);
    Append32(b, offset + static_cast<std::uint32_t>(units.size()));
    for (int j = 1; j <= programs; ++j) {
      // A chapter names its chain by title number, which works because WritePgcit writes one chain
      // per title in the same order.
      Append16(units, static_cast<std::uint32_t>(i + 1));
      units.push_back(0);
      units.push_back(static_cast<std::uint8_t>(j));
    }
  }
  b.insert(b.end(), units.begin(), units.end());
  if (HRESULT hr = WriteBytes(s, b); FAILED(hr)) return hr;
  return PatchEnd(s, start, 4);
}

HRESULT WritePgcit(CChunkStream& s, const NavTitleSet& set, const NavTitleArea& area) {
  const std::size_t n = set.titles.size();
  std::vector<std::pair<std::uint32_t, Bytes>> chains;
  for (std::size_t i = 0; i < n; ++i) {
    Bytes b;
    if (HRESULT hr = BuildTitlePgcBytes(set.titles[i], area, b); FAILED(hr)) return hr;
    // The top byte is 0x80 plus the title number, so title 1 gets 0x81000000.
    chains.emplace_back(static_cast<std::uint32_t>(0x80 | (i + 1)) << 24, std::move(b));
  }
  return WriteChainTable(s, chains);
}

HRESULT WriteTmapti(CChunkStream& s, std::size_t titleCount) {
  const std::uint32_t m = static_cast<std::uint32_t>(titleCount);
  Bytes b;
  Append16(b, m);
  Append16(b, 0);
  // Each title has a 4-byte offset and an empty 4-byte map of zeros. Two titles give offsets 16
  // and 20, 24 bytes in all and an end address of 23.
  Append32(b, 8 * m + 7);
  for (std::uint32_t k = 0; k < m; ++k) Append32(b, 8 + 4 * m + 4 * k);
  b.resize(b.size() + 4 * m, 0);
  return WriteBytes(s, b);
}

HRESULT WriteCadt(CChunkStream& s, const NavTitleArea& area) {
  // Only the cells recorded in the title area are listed (a recorded cell
  // always ends past sector 0); players and readers take every entry as a
  // cell. A table needs one entry, so an area without cells lists cell 1.
  Bytes b;
  // This counts VOBs, not entries: the title cells all belong to VOB 1.
  Append16(b, 1);
  Append16(b, 0);
  Append32(b, 0);
  auto entry = [&b](int id, const NavCell& c) {
    Append16(b, 1);
    b.push_back(static_cast<std::uint8_t>(id));
    b.push_back(0);
    Append32(b, c.firstVobuStart);
    Append32(b, c.lastVobuEnd);
  };
  for (int id = 1; id <= kNavMaxCells; ++id) {
    const NavCell& c = area.cells[static_cast<std::size_t>(id)];
    if (c.firstVobuStart != 0 || c.lastVobuEnd != 0) entry(id, c);
  }
  // A size of 8 means that only the header has been written.
  if (b.size() == 8) entry(1, area.cells[1]);
  Put32(b, 4, static_cast<std::uint32_t>(b.size() - 1));
  return WriteBytes(s, b);
}

HRESULT WriteVobuAdmap(CChunkStream& s, const std::vector<std::uint32_t>& vobus) {
  Bytes b;
  // The end address covers its own 4 bytes too: two VOBUs give 11, an empty map 3.
  Append32(b, static_cast<std::uint32_t>(4 + 4 * vobus.size() - 1));
  for (std::uint32_t v : vobus) Append32(b, v);
  return WriteBytes(s, b);
}

HRESULT WriteMenuPgciUt(CChunkStream& s, const std::vector<NavMenu>& menus, std::uint16_t language, bool vmg, bool pal) {
  const std::uint64_t start = s.Size();
  Bytes b;
  Append16(b, 1);
  Append16(b, 0);
  Append32(b, 0);
  Append16(b, language);
  b.push_back(0);
  b.push_back(0x80);
  // The single language unit starts at 0x10, right after this 8-byte header and its 8-byte entry;
  // the chain table written next has to land there.
  Append32(b, 0x10);
  if (HRESULT hr = WriteBytes(s, b); FAILED(hr)) return hr;
  std::vector<std::pair<std::uint32_t, Bytes>> chains;
  // Only the first menu's pointer carries a category, 0x82 in the manager and 0x83 in a title set;
  // the others get 0.
  for (std::size_t i = 0; i < menus.size(); ++i)
    chains.emplace_back(i == 0 ? (vmg ? 0x82000000u : 0x83000000u) : 0u, BuildMenuPgcBytes(menus[i], vmg, pal));
  if (HRESULT hr = WriteChainTable(s, chains); FAILED(hr)) return hr;
  // The outer table ends with the inner one, so its end address can be set only after the chains
  // are written.
  return PatchEnd(s, start, 4);
}

namespace {

// Appends a table stream to the IFO image on a sector boundary; returns its sector.
HRESULT AppendTable(CChunkStream& image, CChunkStream& table, std::uint32_t& sector) {
  image.SeekEnd();
  sector = static_cast<std::uint32_t>(image.PadToChunk() / kNavChunkSize);
  const auto bytes = table.Bytes();
  // Emptying the table lets the caller reuse the same stream, with the next table starting at
  // offset 0 again.
  table.Clear();
  if (HRESULT hr = image.Write(bytes.data(), bytes.size()); FAILED(hr)) return hr;
  // Padding after the table keeps the image a whole number of sectors, which the callers rely on
  // when they divide its size.
  image.PadToChunk();
  return S_OK;
}

Bytes MenuAttributeBlock(const NavAttributes& a) {
  // 0x100 .. 0x15B of a VTSI or VMGI.
  Bytes b(0x5C, 0);
  b[0] = a.menuVideo[0];
  b[1] = a.menuVideo[1];
  // Each stream count is written together with its attributes; a menu without that stream keeps
  // both at 0.
  if (a.menuHasAudio) {
    b[3] = 1;
    std::copy(a.menuAudio.begin(), a.menuAudio.end(), b.begin() + 4);
  }
  if (a.menuHasSubpicture) {
    b[0x55] = 1;
    std::copy(a.menuSubpicture.begin(), a.menuSubpicture.end(), b.begin() + 0x56);
  }
  return b;
}

}  // namespace

HRESULT BuildVtsi(CChunkStream& out, const NavTitleSet& set, const NavTitleArea& area) {
  out.Reset(kNavChunkSize);
  Bytes mat(kNavChunkSize, 0);
  // Reserves sector 0 with zeros so that the first table lands in sector 1. From here on hr
  // carries the first failure, and the later steps are skipped.
  if (HRESULT hr = WriteBytes(out, mat); FAILED(hr)) return hr;
  const bool pal = SetPal(set);
  std::uint32_t ptt = 0, pgcit = 0, menus = 0, tmap = 0, cadt = 0, admap = 0;
  CChunkStream table;
  HRESULT hr = WritePttSrpt(table, set);
  if (SUCCEEDED(hr)) hr = AppendTable(out, table, ptt);
  if (SUCCEEDED(hr)) hr = WritePgcit(table, set, area);
  if (SUCCEEDED(hr)) hr = AppendTable(out, table, pgcit);
  // Without menus the table is left out and its sector pointer stays 0.
  if (SUCCEEDED(hr) && !set.menus.empty()) {
    hr = WriteMenuPgciUt(table, set.menus, set.attributes.menuLanguage, false, pal);
    if (SUCCEEDED(hr)) hr = AppendTable(out, table, menus);
  }
  if (SUCCEEDED(hr)) hr = WriteTmapti(table, set.titles.size());
  if (SUCCEEDED(hr)) hr = AppendTable(out, table, tmap);
  if (SUCCEEDED(hr)) hr = WriteCadt(table, area);
  if (SUCCEEDED(hr)) hr = AppendTable(out, table, cadt);
  if (SUCCEEDED(hr)) hr = WriteVobuAdmap(table, area.vobus);
  if (SUCCEEDED(hr)) hr = AppendTable(out, table, admap);
  if (FAILED(hr)) return hr;

  const std::uint32_t a = static_cast<std::uint32_t>(out.Size() / kNavChunkSize);
  std::memcpy(mat.data(), "DVDVIDEO-VTS", 12);
  // Last sector of the set, counting the IFO and its equally long backup around the title VOBs.
  // With a = 5 and 1,000 VOB sectors, the IFO takes 0 to 4, the VOBs 5 to 1,004 and the backup
  // 1,005 to 1,009.
  Put32(mat, 0x00C, area.sectors + 2 * a - 1);
  Put32(mat, 0x01C, a - 1);
  Put16(mat, 0x020, 0x0011);
  Put32(mat, 0x080, 0x7FF);
  // The title VOBs begin directly behind the IFO, so their start equals its length in sectors.
  Put32(mat, 0x0C4, a);
  Put32(mat, 0x0C8, ptt);
  Put32(mat, 0x0CC, pgcit);
  Put32(mat, 0x0D0, menus);
  Put32(mat, 0x0D4, tmap);
  Put32(mat, 0x0E0, cadt);
  Put32(mat, 0x0E4, admap);
  const Bytes menu = MenuAttributeBlock(set.attributes);
  std::copy(menu.begin(), menu.end(), mat.begin() + 0x100);
  const NavAttributes& at = set.attributes;
  mat[0x200] = at.titleVideo[0];
  mat[0x201] = at.titleVideo[1];
  Put16(mat, 0x202, at.audioCount);
  for (std::size_t i = 0; i < 8; ++i) std::copy(at.audio[i].begin(), at.audio[i].end(), mat.begin() + 0x204 + 8 * i);
  Put16(mat, 0x254, at.subpictureCount);
  for (std::size_t i = 0; i < 32; ++i)
    std::copy(at.subpicture[i].begin(), at.subpicture[i].end(), mat.begin() + 0x256 + 6 * i);
  // Overwrites the reserved sector in place; the size does not change, and SeekEnd follows even if
  // the write fails.
  out.SetPosition(0);
  hr = WriteBytes(out, mat);
  out.SeekEnd();
  return hr;
}

namespace {
// Rounds up to a multiple of 16 sectors: 33 becomes 48, while 0 and 32 stay.
std::uint32_t RoundUp16(std::uint64_t sectors) { return static_cast<std::uint32_t>((sectors + 15) / 16 * 16); }
}  // namespace

HRESULT BuildVmgi(CChunkStream& out, const NavManager& manager, const std::vector<std::vector<std::uint8_t>>& vtsiImages) {
  if (vtsiImages.size() != manager.sets.size()) return E_INVALIDARG;
  // Bytes 0x100 to 0x3FF of each image are copied into the attribute table below, so a shorter
  // image is refused.
  for (const auto& image : vtsiImages)
    if (image.size() < 0x400) return E_INVALIDARG;
  // menuStandard 1 means 25 frames a second; a negative value takes the rate of the first title
  // set, and other values mean 30.
  bool pal = manager.menuStandard == 1;
  if (manager.menuStandard < 0 && !manager.sets.empty()) pal = SetPal(manager.sets.front());

  out.Reset(kNavChunkSize);
  Bytes mat(kNavChunkSize, 0);
  CChunkStream fp;
  if (HRESULT hr = WriteFirstPlayPgc(fp, manager.firstPlay, pal); FAILED(hr)) return hr;
  const Bytes fpBytes = fp.Bytes();
  // The first-play chain shares the reserved sector from 0x400 on; WriteFirstPlayPgc has already
  // refused a chain over its limit.
  std::copy(fpBytes.begin(), fpBytes.end(), mat.begin() + 0x400);
  if (HRESULT hr = WriteBytes(out, mat); FAILED(hr)) return hr;

  // TT_SRPT: each record once, so that every title plays as one title with
  // its chapters; the start sectors are patched below.
  const std::size_t r = manager.records.size();
  Bytes tt;
  Append16(tt, static_cast<std::uint32_t>(r));
  Append16(tt, 0);
  Append32(tt, static_cast<std::uint32_t>(8 + 12 * r - 1));
  for (const NavRecord& rec : manager.records) {
    // Checked here because titleSet - 1 later indexes setStart without another test.
    if (rec.titleSet < 1 || static_cast<std::size_t>(rec.titleSet) > manager.sets.size()) return E_INVALIDARG;
    tt.push_back(rec.freeSpace ? 0x3F : 0x3D);
    tt.push_back(1);
    Append16(tt, rec.freeSpace ? 1u : static_cast<std::uint32_t>(rec.chapters));
    Append16(tt, 0);
    tt.push_back(static_cast<std::uint8_t>(rec.titleSet));
    tt.push_back(static_cast<std::uint8_t>(rec.vtsTitle));
    Append32(tt, 0);
  }
  CChunkStream table;
  std::uint32_t ttSector = 0, menuSector = 0, atrtSector = 0, cadtSector = 0, admapSector = 0;
  HRESULT hr = WriteBytes(table, tt);
  if (SUCCEEDED(hr)) hr = AppendTable(out, table, ttSector);
  if (SUCCEEDED(hr) && !manager.menus.empty()) {
    hr = WriteMenuPgciUt(table, manager.menus, manager.menuAttributes.menuLanguage, true, pal);
    if (SUCCEEDED(hr)) hr = AppendTable(out, table, menuSector);
  }
  if (SUCCEEDED(hr)) {
    const std::uint32_t sets = static_cast<std::uint32_t>(vtsiImages.size());
    Bytes atrt;
    Append16(atrt, sets);
    Append16(atrt, 0);
    // Each set takes 776 bytes: the 4-byte end address 0x307, 4 zero bytes and 768 bytes copied
    // from its VTSI. The blocks follow the header and one 4-byte offset per set.
    Append32(atrt, 8 + 4 * sets + 776 * sets - 1);
    for (std::uint32_t k = 0; k < sets; ++k) Append32(atrt, 8 + 4 * sets + 776 * k);
    for (const auto& image : vtsiImages) {
      Append32(atrt, 0x307);
      Append32(atrt, 0);
      atrt.insert(atrt.end(), image.begin() + 0x100, image.begin() + 0x400);
    }
    hr = WriteBytes(table, atrt);
    if (SUCCEEDED(hr)) hr = AppendTable(out, table, atrtSector);
  }
  std::uint16_t videoMenus = 0;
  // Each menu with video counts as one VOB; when there are none, the cell address table and VOBU
  // map are left out.
  for (const NavMenu& m : manager.menus) videoMenus += m.kind != 0 ? 1 : 0;
  if (SUCCEEDED(hr) && videoMenus > 0) {
    Bytes cadt;
    Append16(cadt, videoMenus);
    Append16(cadt, 0);
    Append32(cadt, 0);
    for (const NavMenu& m : manager.menus) {
      if (m.kind == 0) continue;
      for (const NavMenuCell& c : m.cells) {
        Append16(cadt, c.vobId);
        cadt.push_back(static_cast<std::uint8_t>(c.cellId));
        cadt.push_back(0);
        Append32(cadt, c.firstVobuStart);
        Append32(cadt, c.lastVobuEnd);
      }
    }
    Put32(cadt, 4, static_cast<std::uint32_t>(cadt.size() - 1));
    hr = WriteBytes(table, cadt);
    if (SUCCEEDED(hr)) hr = AppendTable(out, table, cadtSector);
    if (SUCCEEDED(hr)) hr = WriteVobuAdmap(table, manager.menuVobus);
    if (SUCCEEDED(hr)) hr = AppendTable(out, table, admapSector);
  }
  if (FAILED(hr)) return hr;

  const std::uint32_t d = static_cast<std::uint32_t>(out.Size() / kNavChunkSize);
  const std::uint32_t menuVob = videoMenus > 0 ? manager.menuVobSectors : 0;
  // IFO, menu VOB and backup each start on a multiple of 16 sectors. With d = 6 and 100 menu
  // sectors, the menu VOB starts at 16, the backup at 16 + 112 = 128, and the last sector is 133.
  const std::uint32_t lastVmg = d + RoundUp16(d) + RoundUp16(menuVob) - 1;
  std::vector<std::uint32_t> setStart;
  std::uint32_t next = RoundUp16(std::uint64_t{lastVmg} + 1);
  for (const auto& image : vtsiImages) {
    setStart.push_back(next);
    next += RoundUp16((image.size() + kNavChunkSize - 1) / kNavChunkSize);
  }
  for (std::size_t i = 0; i < r; ++i) {
    const NavRecord& rec = manager.records[i];
    // The start sector sits 8 bytes into the 12-byte entry, behind the table's own 8-byte header.
    if (HRESULT p = out.PatchU32(std::uint64_t{ttSector} * kNavChunkSize + 8 + 12 * i + 8,
                                 setStart[static_cast<std::size_t>(rec.titleSet - 1)]);
        FAILED(p))
      return p;
  }

  std::memcpy(mat.data(), "DVDVIDEO-VMG", 12);
  Put32(mat, 0x00C, lastVmg);
  Put32(mat, 0x01C, d - 1);
  Put16(mat, 0x020, 0x0011);
  Put16(mat, 0x026, 1);
  Put16(mat, 0x028, 1);
  mat[0x02A] = 1;
  Put16(mat, 0x03E, static_cast<std::uint32_t>(vtsiImages.size()));
  std::memcpy(mat.data() + 0x40, "DVD-VR01", 8);
  // Last byte of the first-play chain: it starts at 1,024, so it ends at 1,023 plus its length.
  Put32(mat, 0x080, static_cast<std::uint32_t>(1023 + fpBytes.size()));
  Put32(mat, 0x084, 0x400);
  Put32(mat, 0x0C0, menuVob > 0 ? RoundUp16(d) : 0);
  Put32(mat, 0x0C4, ttSector);
  Put32(mat, 0x0C8, menuSector);
  Put32(mat, 0x0D0, atrtSector);
  Put32(mat, 0x0D8, cadtSector);
  Put32(mat, 0x0DC, admapSector);
  const Bytes menu = MenuAttributeBlock(manager.menuAttributes);
  std::copy(menu.begin(), menu.end(), mat.begin() + 0x100);
  out.SetPosition(0);
  // Only the first 0x400 bytes are rewritten; the first-play chain behind them went out with the
  // first write of this sector.
  hr = out.Write(mat.data(), 0x400);
  out.SeekEnd();
  return hr;
}

}  // namespace kdvdrec
