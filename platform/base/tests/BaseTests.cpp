/*
 * Checks the per-thread error code and errno mapping, the colour and word helpers, byte order
 * access with its bounds-checked reader, and the reuse of large blocks.
 */
#include <cerrno>
#include <gtest/gtest.h>
#include <thread>

#include <cstring>
#include <utility>
#include <vector>

#include "platform/ByteOrder.h"
#include "platform/LargeBlock.h"
#include "platform/LastError.h"

TEST(LastError, IsPerThreadAndMapsErrno) {
  SetLastError(ERROR_ACCESS_DENIED);
  // 99 is a value the new thread would not report, so ERROR_SUCCESS must really have come from its
  // own fresh slot.
  DWORD seenByOther = 99;
  std::thread([&] { seenByOther = GetLastError(); }).join();
  EXPECT_EQ(seenByOther, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  EXPECT_FALSE(platform::FailWithErrno(ENOENT));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(platform::ErrorFromErrno(EEXIST), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(platform::ErrorFromErrno(ENOSPC), ERROR_DISK_FULL);
}

TEST(WinTypes, ColorrefAndWordHelpers) {
  EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x00563412u);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
  EXPECT_EQ(LOWORD(0x12345678), 0x5678);
  EXPECT_EQ(HIWORD(0x12345678), 0x1234);
}

TEST(ByteOrder, LoadsStoresAndCheckedReads) {
  uint8_t b[8] = {};
  platform::StoreLE32(b, 0x12345678);
  // The buffer now holds 78 56 34 12 AB CD 00 00; the reads below take the same bytes in both
  // orders.
  platform::StoreBE16(b + 4, 0xABCD);
  EXPECT_EQ(platform::LoadLE32(b), 0x12345678u);
  EXPECT_EQ(platform::LoadBE32(b), 0x78563412u);
  EXPECT_EQ(platform::LoadLE16(b + 4), 0xCDABu);
  EXPECT_EQ(platform::Load16(b + 4, true), 0xABCDu);

  platform::ByteReader r(std::span<const uint8_t>(b, 6));
  EXPECT_EQ(r.U32(), 0x12345678u);
  // The fifth byte, which leaves one of the six.
  EXPECT_EQ(r.U8(), 0xAB);
  EXPECT_EQ(r.U16(), 0u);  // one byte left: nothing read, the reader fails
  EXPECT_FALSE(r.Ok());
  // The failed U16 did not advance: 4 + 1 bytes were read.
  EXPECT_EQ(r.Position(), 5u);
  // One byte does remain, but a failed reader stays failed.
  EXPECT_TRUE(r.Bytes(1).empty());

  platform::ByteReader big(std::span<const uint8_t>(b, 6), true);
  EXPECT_TRUE(big.Seek(4));
  EXPECT_EQ(big.U16(), 0xABCDu);
  // 7 lies beyond the six bytes of the span, and the refused seek also marks the reader as failed.
  EXPECT_FALSE(big.Seek(7));
  EXPECT_FALSE(big.Ok());
}

// Kept blocks come back only where they are large enough, and however many
// are given back, what is taken is whole: every byte it claims is written.
TEST(LargeBlock, TakenBlocksHoldWhatTheyClaim) {
  constexpr size_t kMiB = size_t{1} << 20;
  std::vector<std::pair<void*, size_t>> given;
  for (size_t mib : {3, 9, 5, 20, 40, 12}) {
    size_t got = 0;
    void* block = platform::TakeLargeBlock(mib * kMiB, &got);
    ASSERT_NE(block, nullptr);
    ASSERT_GE(got, mib * kMiB);
    // Writes the full reported size, not just the requested one, so an overstated size touches
    // memory outside the block.
    std::memset(block, 0x5A, got);
    given.emplace_back(block, got);
  }
  // Returned only after all six are taken, so the list receives blocks of mixed sizes in unsorted
  // order.
  for (const auto& [block, bytes] : given) platform::GiveLargeBlock(block, bytes);
  // These sizes differ from the first round, so a kept block that is too small for a request must
  // be passed over.
  for (size_t mib : {4, 10, 10, 30, 2}) {
    size_t got = 0;
    void* block = platform::TakeLargeBlock(mib * kMiB, &got);
    ASSERT_NE(block, nullptr);
    ASSERT_GE(got, mib * kMiB) << mib;
    std::memset(block, 0xA5, got);
    platform::GiveLargeBlock(block, got);
  }
  // A null block is ignored whatever size comes with it.
  platform::GiveLargeBlock(nullptr, kMiB * 4);
}
