// The chunked memory stream: growth in zeroed chunks, clamped positions,
// padding to a chunk, patching in the middle, reads at the end, and a failed
// allocation keeping what was written before.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "kdvdrec/nav/ChunkStream.h"

using namespace kdvdrec;

// Relies on the default chunk size being one 2048-byte sector. Padding must raise the size without
// adding a chunk.
TEST(ChunkStream, OneByteThenPadGivesOneZeroedSector) {
  CChunkStream s;
  const std::uint8_t b = 0x5A;
  ASSERT_EQ(s.Write(&b, 1), S_OK);
  EXPECT_EQ(s.Size(), 1u);
  EXPECT_EQ(s.ChunkCount(), 1u);
  EXPECT_EQ(s.PadToChunk(), 2048u);
  EXPECT_EQ(s.Size(), 2048u);
  EXPECT_EQ(s.ChunkCount(), 1u);
  const auto bytes = s.Bytes();
  EXPECT_EQ(bytes[0], 0x5A);
  EXPECT_TRUE(std::all_of(bytes.begin() + 1, bytes.end(), [](std::uint8_t v) { return v == 0; }));
  // Already on a boundary: unchanged; the next write opens a second chunk.
  EXPECT_EQ(s.PadToChunk(), 2048u);
  // A null source is accepted and still lengthens the stream: 2048 becomes 2049, which needs a
  // second chunk.
  ASSERT_EQ(s.Write(nullptr, 1), S_OK);
  EXPECT_EQ(s.ChunkCount(), 2u);
  EXPECT_EQ(s.Size(), 2049u);
}

TEST(ChunkStream, WritesAcrossChunksReadBackAndPositionsClamp) {
  CChunkStream s(16);
  std::vector<std::uint8_t> data(50);
  std::iota(data.begin(), data.end(), 1);
  ASSERT_EQ(s.Write(data.data(), data.size()), S_OK);
  // Three chunks of 16 hold 48 bytes, so the last 2 of the 50 open a fourth.
  EXPECT_EQ(s.ChunkCount(), 4u);

  struct Case { std::int64_t set; std::uint64_t got; };
  for (const Case c : {Case{-5, 0}, Case{0, 0}, Case{17, 17}, Case{50, 50}, Case{51, 50}, Case{1000, 50}}) {
    s.SetPosition(c.set);
    EXPECT_EQ(s.Position(), c.got) << c.set;
  }
  s.SetPosition(10);
  std::vector<std::uint8_t> back(100, 0xEE);
  // Only 40 bytes remain after position 10, so a request for 100 returns a short count.
  EXPECT_EQ(s.Read(back.data(), back.size()), 40u);
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + 40, data.begin() + 10));
  EXPECT_EQ(s.Read(back.data(), 1), 0u);  // at the end
  s.SetPosition(3);
  // A null target moves the position without copying: 3 + 5 = 8.
  EXPECT_EQ(s.Read(nullptr, 5), 5u);       // skipped
  EXPECT_EQ(s.Position(), 8u);
}

TEST(ChunkStream, PatchInTheMiddleKeepsSizeUnlessItPassesTheEnd) {
  CChunkStream s;
  ASSERT_EQ(s.WriteZeros(100), S_OK);
  // The patch lands high byte first at 10 to 13, and the position stays at the end, so later
  // writes still append.
  ASSERT_EQ(s.PatchU32(10, 0x01020304u), S_OK);
  EXPECT_EQ(s.Size(), 100u);
  EXPECT_EQ(s.Position(), 100u);
  auto bytes = s.Bytes();
  EXPECT_EQ(std::memcmp(bytes.data() + 10, "\x01\x02\x03\x04", 4), 0);
  // Four bytes from 98 overwrite the last two and add two, hence 102.
  s.SetPosition(98);
  ASSERT_EQ(s.WriteU32(0xAABBCCDDu), S_OK);
  EXPECT_EQ(s.Size(), 102u);
}

TEST(ChunkStream, FailedAllocationKeepsEarlierBytes) {
  CChunkStream s(8);
  // Two chunks of 8 hold 16 of the 20 bytes. The write reports failure, yet the part that fitted
  // stays.
  s.SetChunkBudgetForTest(2);
  std::vector<std::uint8_t> data(20, 7);
  EXPECT_EQ(s.Write(data.data(), data.size()), E_OUTOFMEMORY);
  EXPECT_EQ(s.Size(), 16u);
  const auto bytes = s.Bytes();
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t v) { return v == 7; }));
  s.Clear();
  EXPECT_EQ(s.Size(), 0u);
  EXPECT_EQ(s.ChunkCount(), 0u);
}

TEST(ChunkStream, ListAppendsEmptySectorStreams) {
  CChunkStreamList list;
  // Writing to the first stream must not show in the second, which starts empty.
  list.Append().WriteU8(1);
  CChunkStream& second = list.Append();
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(second.Size(), 0u);
  EXPECT_EQ(second.ChunkSize(), 2048u);
  EXPECT_EQ(list[0].Size(), 1u);
}
