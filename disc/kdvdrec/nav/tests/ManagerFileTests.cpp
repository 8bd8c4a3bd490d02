// The manager file: date bytes both ways, a round trip of a disc with titles,
// free stretches and a trailing free record, the mark limit, and damaged
// files that fail with their log line.

#include <gtest/gtest.h>

#include <string>

#include "kdvdrec/media/MediaLog.h"
#include "kdvdrec/nav/ManagerFile.h"
#include "kdvdrec/nav/VtsiReader.h"

#include "NavTestUtil.h"

using namespace kdvdrec;
using namespace navtest;

namespace {


// The day of the week comes before the day of the month. The zone is always marked known and
// daylight is left at its default, so cases that need otherwise change the field afterwards.
RmDate Date(int y, int mo, int dow, int d, int h, int mi, int s, int offset) {
  RmDate date;
  date.valid = true;
  date.year = y; date.month = mo; date.dayOfWeek = dow; date.day = d;
  date.hour = h; date.minute = mi; date.second = s;
  date.zoneKnown = true;
  date.utcOffsetMinutes = offset;
  return date;
}

// Builds a 25 fps recording whose marks use consecutive cell ids from firstCell. Mark k has marker
// k + 5, starts at sector 100k and has its entry point 10 sectors later, so each expected byte can
// be worked out from k.
RmRecording Title(std::uint8_t firstCell, int marks, std::uint32_t last) {
  RmRecording r;
  r.pal = true;
  // 1528 frames are 61 seconds and 3 frames, which the round trip expects as 00 01 01 43.
  r.frames = 25 * 61 + 3;
  r.lastSector = last;
  r.date = Date(2026, 12, 1, 14, 10, 0, 0, 60);
  r.name1 = "Holiday";
  for (int k = 0; k < marks; ++k) {
    RmChapterMark m;
    m.cellId = static_cast<std::uint8_t>(firstCell + k);
    m.vobuMarker = static_cast<std::uint16_t>(k + 5);
    m.firstVobuStart = 100u * static_cast<std::uint32_t>(k);
    m.entryFrameOffset = 3;
    m.entryVobuStart = 100u * static_cast<std::uint32_t>(k) + 10;
    r.marks.push_back(m);
  }
  return r;
}


}  // namespace

TEST(ManagerFile, DateBytes) {
  struct Case { RmDate date; const char* hex; };
  RmDate daylight = Date(2026, 10, 6, 3, 23, 59, 1, 120);
  daylight.daylight = true;
  RmDate noZone = Date(2003, 7, 2, 15, 9, 5, 30, 0);
  noZone.zoneKnown = false;
  // In the third byte the weekday sits above a five-bit BCD month: weekday 2 in July is 0x40 +
  // 0x07 = 0x47. In the fifth, +60 minutes is 0x41 and -210 is 0x23: three hours, 0x20 for the
  // half hour, and 0x40 clear for a negative offset. Daylight time adds 0x80, so +120 becomes
  // 0xC2. An unknown zone is 0x40.
  const Case cases[] = {
      {Date(2003, 7, 2, 15, 9, 5, 30, 60), "20 03 47 15 41 09 05 30 00"},
      {Date(2003, 7, 2, 15, 9, 5, 30, -210), "20 03 47 15 23 09 05 30 00"},
      {daylight, "20 26 D0 03 C2 23 59 01 00"},
      {noZone, "20 03 47 15 40 09 05 30 00"},
      {RmDate{}, "FF FF FF 2F FF FF FF FF 00"},
  };
  for (const Case& c : cases) {
    const auto bytes = EncodeRmDate(c.date);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), Hex(c.hex)) << c.hex;
    const RmDate back = DecodeRmDate(bytes.data());
    EXPECT_EQ(back.valid, c.date.valid);
    // An invalid date has no further fields worth comparing.
    if (!c.date.valid) continue;
    EXPECT_EQ(back.year, c.date.year);
    EXPECT_EQ(back.month, c.date.month);
    EXPECT_EQ(back.dayOfWeek, c.date.dayOfWeek);
    EXPECT_EQ(back.day, c.date.day);
    EXPECT_EQ(back.second, c.date.second);
    EXPECT_EQ(back.utcOffsetMinutes, c.date.utcOffsetMinutes);
    EXPECT_EQ(back.daylight, c.date.daylight);
  }
  // A time of FF bytes must decode as hour 0 without losing the day.
  const auto unset = Hex("20 26 0C 15 41 FF FF FF 00");
  const RmDate d = DecodeRmDate(unset.data());
  EXPECT_EQ(d.day, 15);
  EXPECT_EQ(d.hour, 0);
}

TEST(ManagerFile, RoundTripWithFreeStretchesAndTrailingFreeRecord) {
  RmManagerInfo info;
  info.firstTitlePal = true;
  info.date = Date(2026, 12, 1, 14, 9, 30, 0, 0);
  info.text1 = "Family";
  info.textCode1 = 0x11;
  info.titleList = {1, 2};
  info.block1[0] = 0xAB;
  info.records.push_back(Title(1, 2, 999));
  RmRecording gap;
  gap.freeSpace = true;
  gap.lastSector = 1999;
  info.records.push_back(gap);
  info.records.push_back(Title(3, 3, 2999));
  info.records.back().ownList = {3, 1, 2};
  info.records.back().comment = "note";
  gap.lastSector = 9999;
  info.records.push_back(gap);  // free space at the end: counted, not written

  CChunkStream s;
  ASSERT_EQ(BuildManagerFile(s, info), S_OK);
  const auto b = s.Bytes();
  // Records take 512 bytes each from 6144, so the three written ones end at 7680. The file runs on
  // to 8192, which leaves room for the fourth slot.
  ASSERT_EQ(b.size(), 8192u);
  // All four records are counted, including the trailing free one.
  EXPECT_EQ(b[1024], 4);
  EXPECT_EQ(b[2048], 5);  // marks
  // Marks are 16 bytes each, from 32 bytes into the block. Markers 5 and 6 become E005 and 6006:
  // both carry 0x6000, and the first mark of a recording adds 0x8000. The entry points are 0x0A =
  // 10 and 0x6E = 110.
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 2048 + 32, b.begin() + 2048 + 64),
            Hex("01 01 E005 00000000 00 03 0000 0000000A  02 01 6006 00000064 00 03 0000 0000006E"));
  EXPECT_EQ(b[2048 + 32 + 32 + 2], 0xE0);  // a new recording starts with bit 15
  // First record: type, flag, 0xD0, time 00:01:01 frame 3 at 25 fps, list 0, 1.
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 6144, b.begin() + 6147), Hex("01 00 D0"));
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 6144 + 16, b.begin() + 6144 + 20), Hex("00 01 01 43"));
  // This title has no ownList, so its two marks are listed in order: flag 0, count 2, positions 0
  // and 1 counted from zero, then FF.
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 6144 + 192, b.begin() + 6144 + 197), Hex("00 02 00 01 FF"));
  EXPECT_EQ(b[6144 + 512], 2);
  // 7168 is 6144 + 2 * 512, the third record, whose ownList has three entries.
  EXPECT_EQ(b[7168 + 192], 0x80);  // 3, 1, 2 is not increasing
  EXPECT_EQ(b[7168 + 193], 3);
  EXPECT_EQ(b[7680], 0);

  CMemoryByteStream stream(b.data(), b.size());
  RmFileRead read;
  ASSERT_EQ(ReadManagerFile(&stream, &read), S_OK);
  EXPECT_TRUE(read.pal);
  EXPECT_EQ(read.text1, "Family");
  EXPECT_EQ(read.textCodes[0], 0x11);
  EXPECT_EQ(read.provider, "KAVLO SYSTEMS");
  EXPECT_EQ(read.block1[0], 0xAB);
  EXPECT_EQ(read.date.hour, 9);
  ASSERT_EQ(read.records.size(), 4u);
  EXPECT_EQ(read.records[0].frames, 25u * 61 + 3);
  EXPECT_EQ(read.records[0].rate, 25);
  EXPECT_EQ(read.records[0].name1, "Holiday");
  EXPECT_EQ(read.records[1].type, 2);
  EXPECT_EQ(read.records[1].lastSector, 1999u);
  EXPECT_TRUE(read.records[2].listFlag);
  EXPECT_EQ(read.records[2].comment, "note");
  EXPECT_EQ(read.records[3].type, 0);  // the unwritten trailing record reads as zero
  ASSERT_EQ(read.marks.size(), 5u);
  // Marks come back in one flat list, so index 2 is the first mark of the second title. Its marker
  // is again a plain 5, with the top bit moved to the first flag.
  EXPECT_EQ(read.marks[2].vobuMarker, 5);
  EXPECT_TRUE(read.marks[2].first);
  // Records count from zero and the result indexes the flat list. Cell 1 exists only in record 0,
  // so record 2 must not find it; the free record 1 and the out-of-range record 4 give -1 too.
  struct Find { int record; std::uint8_t cell; int index; };
  for (const Find f : {Find{0, 2, 1}, Find{2, 3, 2}, Find{2, 5, 4}, Find{2, 1, -1}, Find{1, 1, -1}, Find{4, 1, -1}})
    EXPECT_EQ(read.FindMark(f.record, f.cell), f.index) << f.record << " " << int(f.cell);
}

// The limit covers the whole file, not one recording: 200 + 54 = 254 still builds, and one more
// mark is refused.
TEST(ManagerFile, MoreThan254MarksAreRefused) {
  RmManagerInfo info;
  info.records.push_back(Title(1, 200, 10));
  info.records.push_back(Title(1, 54, 20));
  CChunkStream s;
  ASSERT_EQ(BuildManagerFile(s, info), S_OK);
  info.records.back().marks.push_back(info.records.back().marks.back());
  EXPECT_EQ(BuildManagerFile(s, info), KDVD_E_CHAPTERS);
}

TEST(ManagerFile, DamagedFilesFailWithTheirLine) {
  RmManagerInfo info;
  info.records = {Title(1, 2, 10), Title(3, 1, 20), Title(4, 1, 30)};
  CChunkStream s;
  ASSERT_EQ(BuildManagerFile(s, info), S_OK);
  const auto good = s.Bytes();
  // keep is the length the file is cut to; at is the offset of a byte to overwrite, or -1 for
  // none.
  struct Case { const char* line; std::size_t keep; int at; };
  // Each cut ends inside the part named in its line. 2048 + 32 + 40 leaves two whole marks and
  // half of the third, so mark 3 fails. 4096 ends before the records at 6144, so the seek fails.
  // 6144 + 700 holds one 512-byte record and part of the second.
  for (const Case c : {Case{"*Err: reading VRMI_GI", 2000, -1}, Case{"*Err: DVDVRMANAGER id is incorrect", good.size(), 0},
                       Case{"*Err: reading VRMI_CHPI", 2060, -1}, Case{"*Err: reading VRCHP_MKI 3", 2048 + 32 + 40, 2048},
                       Case{"*Err: seeking VRMI_RECI", 4096, -1}, Case{"*Err: reading VRMI_RECI 2", 6144 + 700, -1}}) {
    // Starts from the good bytes each time, so damage does not add up between cases.
    auto bytes = good;
    bytes.resize(c.keep);
    if (c.at >= 0) bytes[static_cast<std::size_t>(c.at)] = 9;
    CMemoryByteStream stream(bytes.data(), bytes.size());
    // Created before the read, so that the line logged by the failure is collected.
    LogCapture log;
    RmFileRead read;
    EXPECT_EQ(ReadManagerFile(&stream, &read), KDVD_E_NAVREAD) << c.line;
    EXPECT_NE(log.lines.find(c.line), std::string::npos) << log.lines;
  }
}
