// The VTSI reader over files written by BuildVtsi: a round trip, damaged
// files that must fail with the right log line instead of reading past the
// end, and the VOBU address lookup.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <cstdlib>
#include <string>

#include "kdvdrec/media/MediaLog.h"
#include "kdvdrec/nav/NavFiles.h"
#include "kdvdrec/nav/VtsiReader.h"
#include "testing/TestEnvironment.h"

#include "NavTestUtil.h"

using namespace kdvdrec;
using namespace navtest;

namespace {

std::vector<std::uint8_t> SmallVtsi() {
  NavTitleArea area;
  area.cells[1] = {0, 10, 19, 250};
  area.cells[2] = {20, 30, 39, 100};
  area.vobus = {0, 10, 20, 30};
  area.sectors = 40;
  NavTitleSet set;
  NavTitle t;
  t.kind = 2;
  t.pal = true;
  t.cells = {{1, 1, 0, 0}, {2, 2, 0, 0}};
  // The same title twice gives two chains and two chapter lists, which the damage cases need to
  // reach title 2 and PGC #2.
  set.titles = {t, t};  // two titles, each listed once
  set.attributes.titleVideo = {0x59, 0x00};
  set.attributes.audioCount = 1;
  set.attributes.audio[0] = {0x00, 0x00, 'e', 'n', 0, 0, 0, 0};
  CChunkStream s;
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
  // used in a function that returns one.
  EXPECT_EQ(BuildVtsi(s, set, area), S_OK);
  return s.Bytes();
}

// Overwrites four bytes in place, high byte first, without resizing; at + 3 must be inside the
// vector.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}


}  // namespace

TEST(VtsiReader, ReadsBackWhatWasWritten) {
  const auto bytes = SmallVtsi();
  CMemoryByteStream stream(bytes.data(), bytes.size());
  VtsiInfo info;
  ASSERT_EQ(ReadVtsi(&stream, 1, &info), S_OK);
  EXPECT_EQ(info.video[0], 0x59);
  EXPECT_EQ(info.audioCount, 1);
  EXPECT_EQ(info.audio[2], 'e');
  ASSERT_EQ(info.titles.size(), 2u);
  ASSERT_EQ(info.titles[1].size(), 2u);
  // The chapter entries name chain and program, both counted from 1, so the second chapter of the
  // second title is program 2 of chain 2.
  EXPECT_EQ(info.titles[1][1].pgc, 2);
  EXPECT_EQ(info.titles[1][1].program, 2);
  ASSERT_EQ(info.pgcs.size(), 2u);
  // The entry bit 0x80 together with title number 2.
  EXPECT_EQ(info.pgcs[1].category, 0x82);
  // The 14 seconds stored in the chain turned back into frames, 14 * 25.
  EXPECT_EQ(info.pgcs[0].frames, 350u);
  EXPECT_EQ(info.pgcs[0].rate, 25);
  EXPECT_EQ(info.pgcs[0].programMap, (std::vector<std::uint8_t>{1, 2}));
  ASSERT_EQ(info.pgcs[0].cells.size(), 2u);
  EXPECT_EQ(info.pgcs[0].cells[1].frames, 100u);
  EXPECT_EQ(info.pgcs[0].cells[1].lastVobuEnd, 39u);
  EXPECT_EQ(info.pgcs[0].cells[1].cellId, 2);
  EXPECT_EQ(info.cellPieces.size(), 2u);  // the area's two cells
  EXPECT_EQ(info.vobus, (std::vector<std::uint32_t>{0, 10, 20, 30}));
}

TEST(VtsiReader, DamagedFilesFailWithTheirLine) {
  const auto good = SmallVtsi();
  // Sectors 1 and 2 of the file, where BuildVtsi puts the chapter table and the chain table of
  // this small set.
  const std::uint32_t pttAt = 0x800, pgcitAt = 0x1000;
  struct Case {
    const char* line;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  // The offsets follow the table layout. Chapter lists start at 0x10 and 0x18, so a last byte of
  // 0x17 leaves title 2 empty, and a cut at 0x14 falls between title 1's two entries. The first
  // chain starts at 0x18 with its cell count in byte 3; its first cell entry starts at 0xF6, so a
  // cut at 0x100 leaves 10 of 24 bytes. The second chain's offset is at 20, and moving it to 10
  // bytes before the end leaves too little for a header.
  const Case cases[] = {
      {"reading VTSI_MAT", [](auto& b) { b.resize(1000); }},
      {"DVDVIDEO-VTS id is incorrect", [](auto& b) { b[3] = 'X'; }},
      {"seaking VTS_PTT_SRPT", [](auto& b) { Put32(b, 0xC8, 0x00100000); }},
      {"number of vts titles is 0", [&](auto& b) { b[pttAt] = b[pttAt + 1] = 0; }},
      {"number of chapters in vts_tt 2 is 0", [&](auto& b) { Put32(b, pttAt + 4, 0x17); }},
      {"reading PPT_SRP #2 in TTU #1", [&](auto& b) { b.resize(pttAt + 0x14); }},
      {"number of title pgc is 0", [&](auto& b) { b[pgcitAt] = b[pgcitAt + 1] = 0; }},
      {"reading PGC_GI of PGC #2", [&](auto& b) { Put32(b, pgcitAt + 20, static_cast<std::uint32_t>(b.size() - pgcitAt - 10)); }},
      {"number of cells is 0 in PGC #1", [&](auto& b) { b[pgcitAt + 0x18 + 3] = 0; }},
      {"reading C_PBI of Cell #1 of PGC #1", [&](auto& b) { b.resize(pgcitAt + 0x18 + 0x100); }},
      {"number of vobus is 0", [](auto& b) {
         // The low half of the map's sector number at 0xE4, enough for a file this small.
         const std::uint32_t admap = static_cast<std::uint32_t>(b[0xE6]) << 8 | b[0xE7];
         // The field holds the offset of the last byte. After the 4-byte header an end of 5 leaves
         // two bytes, less than one address.
         Put32(b, admap * 2048, 5);
       }},
      {"reading vobu address #5", [](auto& b) {
         const std::uint32_t admap = static_cast<std::uint32_t>(b[0xE6]) << 8 | b[0xE7];
         // Claims far more addresses than the file holds, so the reader has to stop at the end of
         // the data instead of trusting the count.
         Put32(b, admap * 2048, 0x7FFFFFFF);
       }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the damage from adding up.
    auto bytes = good;
    c.damage(bytes);
    CMemoryByteStream stream(bytes.data(), bytes.size());
    LogCapture log;
    VtsiInfo info;
    EXPECT_EQ(ReadVtsi(&stream, 3, &info), KDVD_E_NAVREAD) << c.line;
    // The 3 passed to ReadVtsi must show up in the line. The match is on a substring, so text
    // after the expected words, such as further digits of a number, does not matter.
    EXPECT_NE(log.lines.find(std::string("*Err VTS #3: ") + c.line), std::string::npos) << log.lines;
  }
}

TEST(VtsiReader, VobSizesAndVobuLookup) {
  const auto dir = vmbtest::MakeScratchDir("vtsivob");
  // The IFO itself is never created here; its path alone serves to find the VOB files beside it.
  const std::string ifo = (dir / "VTS_01_0.IFO").string();
  VtsiInfo info;
  {
    LogCapture log;
    EXPECT_EQ(ReadVtsiVobSizes(ifo, 1, &info), KDVD_E_NAVREAD);
    EXPECT_NE(log.lines.find("cannot open title vob file"), std::string::npos);
  }
  std::ofstream(dir / "VTS_01_1.VOB") << std::string(100, 'a');
  std::ofstream(dir / "VTS_01_2.VOB") << std::string(50, 'a');
  std::ofstream(dir / "VTS_01_4.VOB") << std::string(7, 'a');  // after a gap: not read
  ASSERT_EQ(ReadVtsiVobSizes(ifo, 1, &info), S_OK);
  // 100 + 50; the 7 bytes of file 4 are left out because file 3 is missing.
  EXPECT_EQ(info.vobBytes, 150u);

  const std::vector<std::uint32_t> map = {0, 10, 20, 30};
  struct Case { std::uint32_t address; int index; };
  LogCapture log;
  // An address between two starts gives the VOBU before it and a log line: 15 lies between 10 and
  // 20, so index 1. Past the last start, as with 31, the result is -1.
  for (const Case c : {Case{0, 0}, Case{20, 2}, Case{15, 1}, Case{30, 3}, Case{31, -1}}) EXPECT_EQ(FindVobuIndex(map, c.address), c.index) << c.address;
  EXPECT_NE(log.lines.find("*Err vobu_admap: vobu_address 15 not found"), std::string::npos);
  // Counts the VOBUs that start inside the range: 10 and 20 fall in 10 to 29, while 30 does not.
  EXPECT_EQ(CountVobus(map, 10, 29), 2);
  EXPECT_EQ(CountVobus(map, 0, 100), 4);
}

// A folder authored by another tool from a two-second stream with two chapters.
TEST(VtsiReader, ReadsAFolderAuthoredElsewhere) {
  if (std::system("command -v dvdauthor >/dev/null && command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "no dvdauthor";
  const auto dir = vmbtest::MakeScratchDir("authored");
  const std::string mpg = (dir / "a.mpg").string(), out = (dir / "disc").string();
  // ffmpeg makes a PAL test stream, the first dvdauthor run writes the title set with chapters at
  // 0 and 1 seconds, and the second, with -T, writes the manager files. The && chain stops at the
  // first failure, which the assertion below then reports.
  const std::string make =
      "ffmpeg -nostdin -v fatal -y -f lavfi -i testsrc=duration=2:size=320x240:rate=25 -f lavfi -i "
      "sine=duration=2:frequency=440 -aspect 4:3 -target pal-dvd '" + mpg + "' && VIDEO_FORMAT=PAL dvdauthor -o '" + out +
      "' -t -c 0,1 '" + mpg + "' >/dev/null 2>&1 && VIDEO_FORMAT=PAL dvdauthor -o '" + out + "' -T >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const std::string ifo = out + "/VIDEO_TS/VTS_01_0.IFO";
  CFileByteStream* file = nullptr;
  ASSERT_EQ(CFileByteStream::Create(ifo, &file), S_OK);
  ByteStreamPtr hold(file);
  VtsiInfo info;
  ASSERT_EQ(ReadVtsi(file, 1, &info), S_OK);
  ASSERT_EQ(info.titles.size(), 1u);
  EXPECT_EQ(info.titles[0].size(), 2u);
  ASSERT_EQ(info.pgcs.size(), 1u);
  EXPECT_EQ(info.pgcs[0].programs, 2);
  // Two seconds at 25 frames make 50; the tolerance allows for the tools rounding the length by a
  // frame or two.
  EXPECT_NEAR(static_cast<double>(info.pgcs[0].frames), 50.0, 2.0);
  EXPECT_EQ(info.pgcs[0].rate, 25);
  EXPECT_FALSE(info.vobus.empty());
  ASSERT_EQ(ReadVtsiVobSizes(ifo, 1, &info), S_OK);
  EXPECT_EQ(info.vobBytes, std::filesystem::file_size(out + "/VIDEO_TS/VTS_01_1.VOB"));
}
