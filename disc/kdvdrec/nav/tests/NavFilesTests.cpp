// The navigation files: chain bytes of a small title set checked against
// layouts worked out by hand, playback times both ways, the fixed-size
// tables, the First Play limit, and a whole VIDEO_TS folder opened by
// libdvdread.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/nav/NavFiles.h"
#include "kdvdrec/nav/PlaybackTime.h"
#include "testing/TestEnvironment.h"

#include "NavTestUtil.h"

using namespace kdvdrec;
using namespace navtest;

namespace {

// Reads four bytes, high byte first, the byte order of the navigation files. There is no range
// check, so at + 3 has to lie inside the vector; size checks come first where a test needs them.
std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}
std::uint32_t Be16(const std::vector<std::uint8_t>& b, std::size_t at) { return std::uint32_t{b[at]} << 8 | b[at + 1]; }
// Copies n bytes so that a mismatch prints both byte runs. The range at to at + n must lie within
// the vector.
std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
  return {b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n)};
}

// Two cells of 250 and 100 frames (PAL), one chapter each.
NavTitleArea SmallArea() {
  NavTitleArea area;
  // The values are first sector, start of the last VOBU, last sector and length in frames, as the
  // chain bytes further down show: 0, 0x0A and 0x13 for this cell, and 250 frames / 25 = 10
  // seconds.
  area.cells[1] = {0, 10, 19, 250};
  area.cells[2] = {20, 30, 39, 100};
  area.vobus = {0, 10, 20, 30};
  // One more than the last sector of cell 2 (39). The folder tests write a title VOB of the same
  // 40 sectors.
  area.sectors = 40;
  return area;
}
NavTitle SmallTitle() {
  NavTitle t;
  t.kind = 2;
  t.pal = true;
  // The last two values of a cell are its still time and its cell command number; both are zero
  // here, and the odd-program test sets them to 5 and 3.
  t.cells = {{1, 1, 0, 0}, {2, 2, 0, 0}};
  t.audioStream[0] = 0;
  t.chapterEntries = 2;
  return t;
}

}  // namespace

TEST(PlaybackTime, WritesAndReadsBcd) {
  struct Case { std::uint64_t frames; bool pal; std::uint32_t time; };
  // The upper three bytes are hours, minutes and seconds in BCD; the last holds the rate in its
  // top two bits (0x40 for 25, 0xC0 for 30) and the frames in BCD below. So 350 PAL frames are 14
  // seconds and 0 frames, 0x00001440, and 29 NTSC frames give 0xC0 | 0x29 = 0xE9.
  for (const Case c : {Case{0, true, 0x00000040u}, Case{350, true, 0x00001440u}, Case{29, false, 0x000000E9u},
                       Case{(3600 + 120 + 3) * 30ull + 5, false, 0x010203C5u}, Case{25 * 3600 * 12 + 24, true, 0x12000064u}}) {
    EXPECT_EQ(FramesToPlaybackTime(c.frames, c.pal), c.time) << c.frames;
    // The reading side takes the four bytes as they lie in the file, so the word is split high
    // byte first.
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(c.time >> 24), static_cast<std::uint8_t>(c.time >> 16),
                               static_cast<std::uint8_t>(c.time >> 8), static_cast<std::uint8_t>(c.time)};
    const PlaybackFrames back = PlaybackTimeToFrames(b);
    EXPECT_EQ(back.frames, c.frames);
    EXPECT_EQ(back.rate, c.pal ? 25 : 30);
  }
  // Bytes that are not BCD are taken as they stand.
  EXPECT_EQ(FromBcd(0x1A), 0x1Au);
  // A high nibble above 9 leaves the byte unconverted just as a low one does; 0x99 is the largest
  // value that still decodes.
  EXPECT_EQ(FromBcd(0xA0), 0xA0u);
  EXPECT_EQ(FromBcd(0x99), 99u);
}

TEST(NavFiles, TitleChainBytes) {
  const NavTitleArea area = SmallArea();
  CChunkStream s;
  ASSERT_EQ(WriteTitlePgc(s, SmallTitle(), area), S_OK);
  const auto b = s.Bytes();
  // 0xEC bytes of fixed header, 8 of command table, 2 of program map, 2 * 24 of cell playback and
  // 2 * 4 of cell position add up to 302, or 0x12E.
  ASSERT_EQ(b.size(), 0x12Eu);
  // Two programs, two cells, and the summed time of both: (250 + 100) / 25 = 14 seconds.
  EXPECT_EQ(Slice(b, 0, 12), Hex("0000 02 02 00001440 00000001"));
  // Audio stream 0 is marked present by the 0x80 bit, with its number in the low bits; the next
  // stream stays zero because the title does not set it.
  EXPECT_EQ(Slice(b, 0x0C, 4), Hex("8000 0000"));
  // Offsets from the start of the chain to the command table, program map, cell playback and cell
  // position. The later checks read at these same places.
  EXPECT_EQ(Slice(b, 0xE4, 8), Hex("00EC 00F4 00F6 0126"));
  EXPECT_EQ(Slice(b, 0xEC, 8), Hex("0000 0000 0000 0007"));  // empty command table
  EXPECT_EQ(Slice(b, 0xF4, 2), Hex("01 02"));
  // Each 24-byte entry holds category, time, first sector, a zero interleave end, start of the
  // last VOBU and last sector. The first cell is marked 02 (a clock discontinuity) and the one
  // following it 08 (seamless play).
  EXPECT_EQ(Slice(b, 0xF6, 48), Hex("02000000 00001040 00000000 00000000 0000000A 00000013"
                                    "08000000 00000440 00000014 00000000 0000001E 00000027"));
  // Each position entry is a 16-bit VOB number, a zero byte and the cell number, so both cells
  // belong to VOB 1.
  EXPECT_EQ(Slice(b, 0x126, 8), Hex("0001 00 01 0001 00 02"));
}

TEST(NavFiles, ChainWithOddProgramsAndCommandsPadsTheMap) {
  NavTitle t = SmallTitle();
  // A single cell makes a one-byte program map, which needs a pad byte to keep the playback table
  // at an even offset. The still time 5 and command 3 come back as the last two bytes of the
  // cell's category.
  t.cells = {{1, 1, 5, 3}};
  t.commands.pre.push_back(NavCommand{0x30, 0x02, 0, 0, 0, 1, 0, 0});
  t.commands.cell.push_back(NavCommand{0x30, 0x06, 0, 0, 0, 1, 0, 0});
  t.subpicture[3].used = true;
  // Stream numbers from 0 up come out as 0x80 | number and -1 as a zero byte, giving 82 00 81 00.
  // Entries are four bytes wide, hence offset 12 for entry 3.
  t.subpicture[3].stream = {2, -1, 1, -1};
  CChunkStream s;
  ASSERT_EQ(WriteTitlePgc(s, t, SmallArea()), S_OK);
  const auto b = s.Bytes();
  EXPECT_EQ(Slice(b, 0x1C + 12, 4), Hex("82 00 81 00"));
  // map at 0xEC + 8 + 16 = 0x104, one program, pad byte, playback at 0x106.
  EXPECT_EQ(Slice(b, 0xE4, 8), Hex("00EC 0104 0106 011E"));
  // Counts of one pre, no post and one cell command, then the offset of the table's last byte: 8 +
  // 2 * 8 - 1 = 0x17.
  EXPECT_EQ(Slice(b, 0xEC, 8), Hex("0001 0000 0001 0017"));
  EXPECT_EQ(Slice(b, 0x104, 2), Hex("01 00"));
  EXPECT_EQ(Slice(b, 0x106, 4), Hex("02 00 05 03"));
}

TEST(NavFiles, FreeSpaceChain) {
  NavTitle t;
  t.kind = 0;
  t.pal = false;
  t.commands.pre.push_back(NavCommand{0x30, 0x01, 0, 0, 0, 0, 0, 0});
  CChunkStream s;
  ASSERT_EQ(WriteTitlePgc(s, t, SmallArea()), S_OK);
  const auto b = s.Bytes();
  // The title has no cells of its own, yet the chain reports one program and one cell lasting one
  // second at 30 frames (01 C0).
  EXPECT_EQ(Slice(b, 0, 12), Hex("0000 01 01 000001C0 01FFFFE7"));
  EXPECT_EQ(Slice(b, 0xE4, 8), Hex("00EC 00FC 00FE 0116"));
  EXPECT_EQ(Slice(b, 0xFC, 2), Hex("01 00"));
  EXPECT_EQ(Slice(b, 0xFE, 24), Hex("02000000 000001C0 00000000 00000000 00000000 00000001"));
  EXPECT_EQ(Slice(b, 0x116, 4), Hex("0000 00 FF"));
}

TEST(NavFiles, MenuChainsStillTimesAndCommandOnlyMenus) {
  NavMenu m;
  m.kind = 2;
  m.audioControl[1] = 0x82;  // the menu's stream 1, decoded as audio stream 2
  m.subpictureControl[0] = 0x80;
  m.stillTime = 10;
  m.cellCommand = 1;
  // Menu cells carry their finished BCD time, then first sector, start of the last VOBU, last
  // sector, VOB number and cell number, so nothing is looked up in a title area.
  m.cells = {{0x000000C0u, 0, 5, 9, 1, 1}, {0x000002C0u, 10, 12, 14, 1, 2}};
  m.totalTime = 0x000003C0u;
  CChunkStream s;
  ASSERT_EQ(WriteMenuPgc(s, m, true, false), S_OK);
  auto b = s.Bytes();
  EXPECT_EQ(Slice(b, 0, 12), Hex("0000 02 02 000003C0 000803E7"));
  EXPECT_EQ(Be16(b, 0x0C), 0u);
  EXPECT_EQ(Be16(b, 0x0E), 0x8200u);
  EXPECT_EQ(Slice(b, 0x10, 12), Hex("0000 0000 0000 0000 0000 0000"));
  EXPECT_EQ(Be32(b, 0x1C), 0x80000000u);
  EXPECT_EQ(Be32(b, 0x20), 0u);
  EXPECT_EQ(Slice(b, 0xF4, 2), Hex("01 02"));
  // The first of two cells gets neither the still time nor the cell command; the command number 1
  // appears on the last cell alone.
  EXPECT_EQ(Slice(b, 0xF6, 4), Hex("02 00 00 00"));
  EXPECT_EQ(Slice(b, 0xF6 + 24, 4), Hex("08 00 00 01"));  // moving menu, finite still -> 0
  EXPECT_EQ(Slice(b, 0x126, 8), Hex("0001 00 01 0001 00 02"));

  m.kind = 1;  // a still menu keeps its own still time on the last cell
  m.cells.resize(1);
  // The stream is used again, and the offsets below count from its first byte, so the earlier
  // chain has to go first.
  s.Clear();
  ASSERT_EQ(WriteMenuPgc(s, m, false, false), S_OK);
  b = s.Bytes();
  EXPECT_EQ(Be32(b, 8), 0u);
  // With one cell left it is both first and last: it keeps the 02 category of a first cell and
  // also takes the still time 10 (0x0A) and the command 1.
  EXPECT_EQ(Slice(b, 0xF6, 4), Hex("02 00 0A 01"));

  NavMenu commandsOnly;
  s.Clear();
  ASSERT_EQ(WriteMenuPgc(s, commandsOnly, true, true), S_OK);
  b = s.Bytes();
  EXPECT_EQ(b.size(), 0xECu + 8);
  EXPECT_EQ(Slice(b, 0, 12), Hex("0000 00 00 00000040 01FFFFE7"));
  // Without cells the map, playback and position offsets are zero, while the command table is
  // still written, empty, in its 8 bytes.
  EXPECT_EQ(Slice(b, 0xE4, 8), Hex("00EC 0000 0000 0000"));
}

TEST(NavFiles, FirstPlayOverTheLimitIsRefusedNotCut) {
  CChunkStream s;
  // 0xEC + 8 + 97 * 8 = 1020 bytes is accepted; one command more would make 1028.
  std::vector<NavCommand> pre(97, NavCommand{0x30, 0x02, 0, 0, 0, 1, 0, 0});
  ASSERT_EQ(WriteFirstPlayPgc(s, pre, false), S_OK);
  EXPECT_EQ(s.Size(), 1020u);
  pre.push_back(pre.back());
  // A fresh stream, so that a size of zero proves the refusal comes before a single byte is
  // written.
  CChunkStream t;
  EXPECT_EQ(WriteFirstPlayPgc(t, pre, false), KDVD_E_SEQUENCE);
  EXPECT_EQ(t.Size(), 0u);
}

TEST(NavFiles, FixedTables) {
  const NavTitleArea area = SmallArea();
  CChunkStream cadt;
  ASSERT_EQ(WriteCadt(cadt, area), S_OK);
  auto b = cadt.Bytes();
  // The area's two cells and no empty ones.
  EXPECT_EQ(b, Hex("0001 0000 0000001F 0001 01 00 00000000 00000013 0001 02 00 00000014 00000027"));
  NavTitleArea none;
  CChunkStream empty;
  ASSERT_EQ(WriteCadt(empty, none), S_OK);
  // An area without cells still yields one entry, cell 1 over sectors 0 to 0, so the table never
  // has zero entries.
  EXPECT_EQ(empty.Bytes(), Hex("0001 0000 00000013 0001 01 00 00000000 00000000"));

  CChunkStream tmap;
  ASSERT_EQ(WriteTmapti(tmap, 1), S_OK);
  // One title gets one time map with no entries: an offset of 0x0C leads to four zero bytes, and
  // the last byte is at 0x0F.
  EXPECT_EQ(tmap.Bytes(), Hex("0001 0000 0000000F 0000000C 00000000"));

  NavTitleSet set;
  set.titles = {SmallTitle()};
  CChunkStream ptt;
  ASSERT_EQ(WritePttSrpt(ptt, set), S_OK);
  // Each title once, with one entry per chapter.
  EXPECT_EQ(ptt.Bytes(), Hex("0001 0000 00000013 0000000C 0001 00 01 0001 00 02"));

  CChunkStream pgcit;
  ASSERT_EQ(WritePgcit(pgcit, set, area), S_OK);
  b = pgcit.Bytes();
  // An 8-byte header, one 8-byte search pointer and the chain checked above make 0x13E bytes, so
  // the last-byte field reads 0x13D. The pointer's 0x81 is the entry bit 0x80 with title number 1.
  EXPECT_EQ(b.size(), 8u + 8 + 0x12E);
  EXPECT_EQ(Slice(b, 0, 16), Hex("0001 0000 0000013D 81000000 00000010"));
}

TEST(NavFiles, VideoTsFolderOpensWithLibdvdread) {
  const NavTitleArea area = SmallArea();
  NavManager manager;
  manager.sets.resize(1);
  NavTitle title = SmallTitle();
  manager.sets[0].titles = {title};
  manager.sets[0].attributes.titleVideo = {0x59, 0x00};  // MPEG-2, PAL, 4:3
  manager.sets[0].attributes.audioCount = 1;
  manager.sets[0].attributes.audio[0] = {0x00, 0x00, 'e', 'n', 0, 0, 0, 0};
  manager.records = {{1, 1, false, 2}};
  manager.firstPlay.push_back(NavCommand{0x30, 0x02, 0, 0, 0, 1, 0, 0});

  CChunkStream vtsi, vmgi;
  ASSERT_EQ(BuildVtsi(vtsi, manager.sets[0], area), S_OK);
  const auto vtsBytes = vtsi.Bytes();
  // The manager file is built from the finished bytes of each set's file, so BuildVtsi has to run
  // first.
  ASSERT_EQ(BuildVmgi(vmgi, manager, {vtsBytes}), S_OK);
  const auto vmgBytes = vmgi.Bytes();
  EXPECT_EQ(vtsBytes.size() % 2048, 0u);
  // 0xC8 holds the sector of the chapter table and 0xD0 that of the menu table; zero means the
  // table is absent.
  EXPECT_EQ(Be32(vtsBytes, 0xC8), 1u);
  EXPECT_EQ(Be32(vtsBytes, 0xD0), 0u);  // no menus

  const auto dir = vmbtest::MakeScratchDir("navfiles");
  std::filesystem::create_directories(dir / "VIDEO_TS");
  const auto put = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before
    // libdvdread opens it.
    std::ofstream(dir / "VIDEO_TS" / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                    static_cast<std::streamsize>(bytes.size()));
  };
  put("VIDEO_TS.IFO", vmgBytes);
  put("VIDEO_TS.BUP", vmgBytes);
  put("VTS_01_0.IFO", vtsBytes);
  put("VTS_01_0.BUP", vtsBytes);
  put("VTS_01_1.VOB", std::vector<std::uint8_t>(40 * 2048, 0));

  dvd_reader_t* dvd = DVDOpen(dir.c_str());
  ASSERT_NE(dvd, nullptr);
  // Title number 0 opens the manager's VIDEO_TS.IFO; 1 and up open a title set.
  ifo_handle_t* vmg = ifoOpen(dvd, 0);
  ASSERT_NE(vmg, nullptr);
  EXPECT_EQ(vmg->vmgi_mat->vmg_nr_of_title_sets, 1);
  ASSERT_NE(vmg->tt_srpt, nullptr);
  // One title with its two chapters, listed once.
  EXPECT_EQ(vmg->tt_srpt->nr_of_srpts, 1);
  EXPECT_EQ(vmg->tt_srpt->title[0].nr_of_ptts, 2);
  EXPECT_EQ(vmg->tt_srpt->title[0].vts_ttn, 1);
  ASSERT_NE(vmg->first_play_pgc, nullptr);
  EXPECT_EQ(vmg->first_play_pgc->command_tbl->nr_of_pre, 1);
  ifo_handle_t* vts = ifoOpen(dvd, 1);
  ASSERT_NE(vts, nullptr);
  ASSERT_NE(vts->vts_pgcit, nullptr);
  EXPECT_EQ(vts->vts_pgcit->nr_of_pgci_srp, 1);
  const pgc_t* pgc = vts->vts_pgcit->pgci_srp[0].pgc;
  EXPECT_EQ(pgc->nr_of_programs, 2);
  EXPECT_EQ(pgc->nr_of_cells, 2);
  // libdvdread leaves the time in BCD, so 14 seconds reads as 0x14, not 14.
  EXPECT_EQ(pgc->playback_time.second, 0x14);
  EXPECT_EQ(pgc->cell_playback[1].last_sector, 39u);
  ASSERT_NE(vts->vts_ptt_srpt, nullptr);
  EXPECT_EQ(vts->vts_ptt_srpt->title[0].nr_of_ptts, 2);
  ASSERT_NE(vts->vts_c_adt, nullptr);
  ASSERT_NE(vts->vts_vobu_admap, nullptr);
  EXPECT_EQ(vts->vts_vobu_admap->vobu_start_sectors[3], 30u);
  // The IFO handles hold files opened through the reader, so they are closed before it.
  ifoClose(vts);
  ifoClose(vmg);
  DVDClose(dvd);
}

TEST(NavFiles, VmgWithMenusAndSetMenusOpensWithLibdvdread) {
  const NavTitleArea area = SmallArea();
  NavManager manager;
  manager.sets.resize(1);
  manager.sets[0].titles = {SmallTitle()};
  NavMenu setMenu;  // commands only
  setMenu.commands.pre.push_back(NavCommand{0x30, 0x02, 0, 0, 0, 1, 0, 0});
  manager.sets[0].menus = {setMenu};
  manager.sets[0].attributes.menuLanguage = ('e' << 8) | 'n';
  manager.records = {{1, 1, false, 2}};
  NavMenu still;
  still.kind = 1;
  // 255 holds the picture without end, unlike the finite still times of the earlier menu test.
  still.stillTime = 255;
  still.cells = {{0x00000040u, 0, 3, 5, 1, 1}};
  still.totalTime = 0x00000040u;
  manager.menus = {still, setMenu};
  manager.menuStandard = 1;
  manager.menuAttributes.menuLanguage = ('e' << 8) | 'n';
  // Must agree with the still menu's cell, which ends at sector 5 and whose last VOBU starts at 3.
  manager.menuVobSectors = 6;
  manager.menuVobus = {0, 3};

  CChunkStream vtsi, vmgi;
  ASSERT_EQ(BuildVtsi(vtsi, manager.sets[0], area), S_OK);
  const auto vtsBytes = vtsi.Bytes();
  ASSERT_EQ(BuildVmgi(vmgi, manager, {vtsBytes}), S_OK);
  const auto vmgBytes = vmgi.Bytes();
  // 0x1C holds the last sector of the manager's IFO, so d is its length in sectors.
  const std::uint32_t d = Be32(vmgBytes, 0x1C) + 1;
  EXPECT_EQ(Be32(vmgBytes, 0xC0), (d + 15) / 16 * 16);         // menu VOB after the IFO
  // The IFO is padded to a multiple of 16 sectors, the six-sector menu VOB takes 16, and the
  // backup copy adds d. With d = 5 the VOB would start at 16 and the last sector be 16 + 16 + 5 -
  // 1 = 36.
  EXPECT_EQ(Be32(vmgBytes, 0x0C), d + (d + 15) / 16 * 16 + 16 - 1);
  EXPECT_NE(Be32(vtsBytes, 0xD0), 0u);

  const auto dir = vmbtest::MakeScratchDir("navmenus");
  std::filesystem::create_directories(dir / "VIDEO_TS");
  const auto put = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir / "VIDEO_TS" / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                    static_cast<std::streamsize>(bytes.size()));
  };
  put("VIDEO_TS.IFO", vmgBytes);
  put("VIDEO_TS.BUP", vmgBytes);
  put("VIDEO_TS.VOB", std::vector<std::uint8_t>(6 * 2048, 0));
  put("VTS_01_0.IFO", vtsBytes);
  put("VTS_01_0.BUP", vtsBytes);
  put("VTS_01_1.VOB", std::vector<std::uint8_t>(40 * 2048, 0));
  dvd_reader_t* dvd = DVDOpen(dir.c_str());
  ASSERT_NE(dvd, nullptr);
  ifo_handle_t* vmg = ifoOpen(dvd, 0);
  ASSERT_NE(vmg, nullptr);
  ASSERT_NE(vmg->pgci_ut, nullptr);
  EXPECT_EQ(vmg->pgci_ut->nr_of_lus, 1);
  EXPECT_EQ(vmg->pgci_ut->lu[0].lang_code, ('e' << 8) | 'n');
  EXPECT_EQ(vmg->pgci_ut->lu[0].pgcit->nr_of_pgci_srp, 2);
  const pgc_t* menu = vmg->pgci_ut->lu[0].pgcit->pgci_srp[0].pgc;
  EXPECT_EQ(menu->nr_of_cells, 1);
  EXPECT_EQ(menu->cell_playback[0].still_time, 255);
  EXPECT_EQ(menu->cell_playback[0].last_sector, 5u);
  ASSERT_NE(vmg->menu_c_adt, nullptr);
  ASSERT_NE(vmg->menu_vobu_admap, nullptr);
  ASSERT_NE(vmg->vts_atrt, nullptr);
  EXPECT_EQ(vmg->vts_atrt->nr_of_vtss, 1);
  ifo_handle_t* vts = ifoOpen(dvd, 1);
  ASSERT_NE(vts, nullptr);
  ASSERT_NE(vts->pgci_ut, nullptr);
  // 0x80 marks an entry chain and 3 is the root menu, so the set's commands-only menu is reachable
  // as its root.
  EXPECT_EQ(vts->pgci_ut->lu[0].pgcit->pgci_srp[0].entry_id, 0x83);
  ifoClose(vts);
  ifoClose(vmg);
  DVDClose(dvd);
}
