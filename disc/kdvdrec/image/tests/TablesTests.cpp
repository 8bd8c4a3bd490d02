// The free-space, cell and VOBU tables of an on-disc update.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kdvdrec/image/CellTables.h"
#include "kdvdrec/image/FreeSpaceTable.h"
#include "kdvdrec/image/RecLog.h"
#include "kdvdrec/image/VobuTables.h"
#include "testing/TestEnvironment.h"

using namespace kdvdrec;
namespace fs = std::filesystem;

namespace {

// Opens the module's log in a scratch folder; Text() is what was written since.
class LogCapture {
public:
  LogCapture() : m_dir(vmbtest::MakeScratchDir("tablelog")) {
    { std::ofstream(m_dir / "RecLog.txt"); }
    // RecLog() hands out one shared log, so it is closed first in case an earlier user left it
    // open; only then is it pointed at the scratch folder.
    RecLog().Close();
    RecLog().Init((m_dir / "module").string(), "RecLog.txt", "");
    RecLog().Open("Test");
    // Measured after Open, so that whatever opening the log writes stays out of Text() and the
    // tests can compare whole strings.
    m_start = fs::file_size(m_dir / "RecLog.txt");
  }
  ~LogCapture() { RecLog().Close(); }
  // Reads the file while the log is still open, so the tests rely on each message having reached
  // the file when the logging call returns.
  std::string Text() const {
    std::ifstream in(m_dir / "RecLog.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str().substr(m_start);
  }

private:
  fs::path m_dir;
  std::uintmax_t m_start = 0;
};

}  // namespace

TEST(FreeSpaceTable, MarkUsedSplitsAndRefusesOverlaps) {
  LogCapture log;
  CFreeSpaceTable t;
  t.Reset(1000);
  // Both bounds are inclusive: Reset(1000) leaves 0 to 999 free, and taking 100 to 199 cuts that
  // into two extents.
  ASSERT_EQ(t.MarkUsed(100, 199), S_OK);
  EXPECT_EQ(t.Extents(), (std::vector<FreeExtent>{{0, 99}, {200, 999}}));
  // Only 150 to 199 is already used, yet the whole range is refused and nothing is taken: 200 to
  // 250 is still free in the next extents checked.
  EXPECT_EQ(t.MarkUsed(150, 250), KDVD_E_TABLE);
  EXPECT_EQ(log.Text(), "*Err: overlapped used space at 150 to 250\n");
  // Ranges at either end leave one part.
  ASSERT_EQ(t.MarkUsed(0, 9), S_OK);
  ASSERT_EQ(t.MarkUsed(990, 999), S_OK);
  EXPECT_EQ(t.Extents(), (std::vector<FreeExtent>{{10, 99}, {200, 989}}));

  // Runs that touch or overlap are merged into one range first.
  t.Reset(1000);
  // Runs are start and length, unlike the first and last of MarkUsed. {10, 10}, {20, 5} and {22,
  // 10} cover 10 to 19, 20 to 24 and 22 to 31, which merge into 10 to 31. Marked one by one, the
  // third would overlap the second and be refused.
  ASSERT_EQ(t.MarkRunsUsed({{10, 10}, {20, 5}, {22, 10}, {100, 1}}), S_OK);
  EXPECT_EQ(t.Extents(), (std::vector<FreeExtent>{{0, 9}, {32, 99}, {101, 999}}));
  // Covers 5 to 14, of which 10 to 14 is already used. Merging helps only among the runs of one
  // call.
  EXPECT_EQ(t.MarkRunsUsed({{5, 10}}), KDVD_E_TABLE);
}

TEST(FreeSpaceTable, EccAlignmentAndSearches) {
  CFreeSpaceTable t;
  t.Reset(100000);
  ASSERT_EQ(t.MarkUsed(0, 4), S_OK);
  ASSERT_EQ(t.MarkUsed(301, 400), S_OK);   // [5, 300] survives as [16, 287]
  ASSERT_EQ(t.MarkUsed(606, 700), S_OK);   // [401, 605] becomes [416, 591]: too short
  ASSERT_EQ(t.MarkUsed(2000, 99999), S_OK);  // [701, 1999] becomes [704, 1999]
  // Starts round up to a multiple of 16 and ends round down to one less than a multiple. 5 to 300
  // becomes 16 to 287, 272 long, and is kept; 416 to 591 is only 176 long and is dropped.
  t.AlignToEccBlocks();
  EXPECT_EQ(t.Extents(), (std::vector<FreeExtent>{{16, 287}, {704, 1999}}));

  t.Reset(10000);
  ASSERT_EQ(t.MarkUsed(500, 599), S_OK);
  ASSERT_EQ(t.MarkUsed(700, 8999), S_OK);
  // [0, 499], [600, 699], [9000, 9999]: the earliest long enough, not the tightest.
  std::uint32_t first = 0, length = 0;
  // The length returned is that of the whole extent, 500, not the 100 asked for. The extent at 600
  // would fit exactly but comes later.
  ASSERT_TRUE(t.FindFirstFit(100, &first, &length));
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(length, 500u);
  ASSERT_TRUE(t.FindFirstFit(501, &first, &length));
  EXPECT_EQ(first, 9000u);
  EXPECT_FALSE(t.FindFirstFit(1001, &first, &length));
  std::size_t index = 9, looked = 0;
  t.FindLargest(&index, &length);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(length, 1000u);
  EXPECT_EQ(t.GetLength(1, &looked), 100u);
  EXPECT_EQ(looked, 2u);
  CFreeSpaceTable empty;
  // With no extents both outputs are still written, as zeros. Index 0 is also a valid index, so a
  // caller has to look at the length to tell the two apart.
  empty.FindLargest(&index, &length);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(length, 0u);
}

TEST(FreeSpaceTable, DumpPrintsAndEmpties) {
  LogCapture log;
  CFreeSpaceTable t;
  t.Reset(1000);
  ASSERT_EQ(t.MarkUsed(100, 199), S_OK);
  // Dumping uses the table up, so it has to be the last thing done with the contents. The printed
  // numbering starts at 1.
  t.Dump();
  EXPECT_EQ(log.Text(), "Dump CFreeSpaceTable, size = 2:\n   1:        0,       99\n   2:      200,      999\n");
  EXPECT_TRUE(t.Extents().empty());
}

TEST(CellTable, IdsAndDuplicates) {
  LogCapture log;
  CCellTable t;
  // The ids 0 and 255 are refused without a log line, unlike a clash between cells.
  EXPECT_EQ(t.AddCell(CellRecord::Make(0, 1, 2, 3)), KDVD_E_TABLE);
  EXPECT_EQ(t.AddCell(CellRecord::Make(255, 1, 2, 3)), KDVD_E_TABLE);
  EXPECT_EQ(log.Text(), "");
  ASSERT_EQ(t.AddCell(CellRecord::Make(3, 100, 199, 50)), S_OK);
  // Repeating an identical cell is accepted; the same id with another start address is an error.
  EXPECT_EQ(t.AddCell(CellRecord::Make(3, 100, 199, 50)), S_OK);
  EXPECT_EQ(t.AddCell(CellRecord::Make(3, 120, 199, 50)), KDVD_E_TABLE);
  EXPECT_EQ(log.Text(), "*Err: CCellTable: duplicated cell at 100 and 120\n");
  t.Dump();
  // The second column is a length: 199 - 100 + 1 = 100. Find then returns null because this dump
  // empties its table too.
  EXPECT_NE(log.Text().find("Dump CCellTable:\n   3:      100,    100,    50\n"), std::string::npos);
  EXPECT_EQ(t.Find(3), nullptr);
}

TEST(VobuTable, SequentialAddingAndDuplicates) {
  LogCapture log;
  CVobuAddressTable t;
  ASSERT_EQ(t.AddVobuAtCursor(0, 10, 12, 1), S_OK);
  ASSERT_EQ(t.AddVobuAtCursor(10, 10, 12, 1), S_OK);
  // A frame count of -1 means not yet known.
  ASSERT_EQ(t.AddVobuAtCursor(20, 10, -1, 2), S_OK);
  // The same address: a deleted record takes the new cell; another cell is refused.
  ASSERT_EQ(t.DeleteVobus(20, 20, true), S_OK);
  EXPECT_EQ(t.Records()[2].cellId, kVobuDeleted);
  EXPECT_EQ(t.AddVobuAtCursor(20, 10, 12, 3), S_OK);
  EXPECT_EQ(t.Records()[2].cellId, 3);
  EXPECT_EQ(t.Records()[2].frames, 12);  // its count was 0 after the delete
  EXPECT_EQ(t.AddVobuAtCursor(20, 10, 12, 4), KDVD_E_TABLE);
  EXPECT_EQ(log.Text(), "*Err: CCellTable: duplicated cell 3 and 4 at 20\n");
  // Adding with the deleted mark over a live record succeeds but changes nothing, so cell 3 keeps
  // the VOBU.
  EXPECT_EQ(t.AddVobuAtCursor(20, 10, 12, kVobuDeleted), S_OK);
  EXPECT_EQ(t.Records()[2].cellId, 3);
}

TEST(VobuTable, UpdateCellStopsAtAnUnknownFrameCount) {
  LogCapture log;
  CVobuAddressTable t;
  for (std::uint32_t a : {0u, 10u, 20u, 30u}) ASSERT_EQ(t.AddVobuAtCursor(a, 10, a == 20 ? -1 : 15, 1), S_OK);
  std::int32_t frames = 0;
  std::uint32_t last = 0;
  // The start must be the exact address of a record. 5 lies inside the first VOBU, so the call
  // fails and logs the next record's address, 10.
  EXPECT_EQ(t.UpdateCell(5, 40, 2, &frames, &last), KDVD_E_SEQUENCE);
  EXPECT_EQ(t.UpdateCell(0, 40, 2, &frames, &last), KDVD_E_SEQUENCE);
  EXPECT_EQ(log.Text(),
            "*Err: address 5 not found in vobu_address_table, next vobu=10 (UpdateCell)\n"
            "*Err: voub frame number not calculated at 20 (UpdateCell)\n");
  // The records before the failing one are updated.
  EXPECT_EQ(t.Records()[0].cellId, 2);
  EXPECT_EQ(t.Records()[1].cellId, 2);
  EXPECT_EQ(t.Records()[1].updated, 1);
  EXPECT_EQ(t.Records()[2].cellId, 1);
  // The end address is exclusive: the VOBUs at 0 and 10 are counted, 15 + 15 = 30 frames, and
  // `last` is the start of the final one, 10. Stopping at 20 avoids the record with the unknown
  // count.
  ASSERT_EQ(t.UpdateCell(0, 20, 5, &frames, &last), S_OK);
  EXPECT_EQ(frames, 30);
  EXPECT_EQ(last, 10u);
  EXPECT_EQ(t.UpdateCell(99, 100, 5, &frames, &last), KDVD_E_SEQUENCE);
}

TEST(VobuTable, DeleteAndBatchInsert) {
  CVobuAddressTable t;
  for (std::uint32_t a : {0u, 10u, 20u, 30u}) ASSERT_EQ(t.AddVobuAtCursor(a, 10, 15, 1), S_OK);
  EXPECT_EQ(t.DeleteVobus(5, 30, true), E_INVALIDARG);
  // The first record gets the deleted mark and later ones below the end address lose their cell.
  // The record at 30 is untouched, so the end is exclusive, although a call with both addresses
  // equal still marks its first record.
  ASSERT_EQ(t.DeleteVobus(10, 30, true), S_OK);
  EXPECT_EQ(t.Records()[1].cellId, kVobuDeleted);
  EXPECT_EQ(t.Records()[1].length, 1u);
  EXPECT_EQ(t.Records()[2].cellId, kVobuNoCell);
  EXPECT_EQ(t.Records()[3].cellId, 1);
  // 20-byte records inserted after the last record not above the first new address.
  std::uint8_t records[40] = {};
  // Byte 0 of each record holds the cell id and byte 12 the low byte of the address, so these two
  // describe VOBUs of cell 7 at 25 and 28. They land between the records at 20 and 30.
  records[0] = 7;
  records[12] = 25;
  records[16] = 3;
  records[20] = 7;
  records[32] = 28;
  records[36] = 2;
  ASSERT_EQ(t.AddVobus(records, 2), S_OK);
  ASSERT_EQ(t.Records().size(), 6u);
  EXPECT_EQ(t.Records()[3].first, 25u);
  EXPECT_EQ(t.Records()[4].first, 28u);
  EXPECT_EQ(t.Records()[4].cellId, 7);
  // Find gives the first record at or after the address: 28 for 26, not the record at 25 before
  // it.
  EXPECT_EQ(t.Find(26)->first, 28u);
  EXPECT_EQ(t.FindVobu(1000), nullptr);
}

TEST(VobuMarkerList, RangesTurnInsideMarkersInner) {
  CVobuMarkerList list;
  auto marker = [](std::uint32_t a, MarkType t) { return VobuMarker{a, t, MarkKind::None, 0}; };
  ASSERT_EQ(list.AddRange(marker(100, MarkType::In), marker(200, MarkType::Out)), S_OK);
  // A range over the end of the first: its in-marker falls inside and becomes inner, the old out too.
  ASSERT_EQ(list.AddRange(marker(150, MarkType::In), marker(300, MarkType::Out)), S_OK);
  ASSERT_EQ(list.Markers().size(), 4u);
  const MarkType expected[] = {MarkType::In, MarkType::Inner, MarkType::Inner, MarkType::Out};
  // The two overlapping ranges now read as one from 100 to 300, with only the outermost markers
  // still in and out.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(list.Markers()[i].type, expected[i]) << i;
  // An address holds one marker. This call succeeds without adding a fifth, and the dump below
  // still shows 150 as inner (m).
  EXPECT_EQ(list.AddMarker(marker(150, MarkType::Out)), S_OK);
  EXPECT_EQ(list.Markers().size(), 4u);

  LogCapture log;
  list.Dump();
  EXPECT_EQ(log.Text(),
            "Dump CVobuMarkerList, size = 4:\n   1:    100,   0, i, none\n   2:    150,   0, m, none\n"
            "   3:    200,   0, m, none\n   4:    300,   0, o, none\n");
}
