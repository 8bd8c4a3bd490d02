/*
 * Checks that the two wrapper calls undo each other and refuse bad input. Chunks are packed into
 * an oversized work buffer and unpacked again for comparison; the failure cases then reuse one
 * packed chunk, shortened, altered or lengthened. The length argument is both the room offered and
 * the result, so it is set anew before calls that depend on it.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "k32zlib/k32zlib.h"

namespace {

// A thumbnail-like chunk: smooth rows that compress well.
std::vector<BYTE> Chunk(size_t n) {
  std::vector<BYTE> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<BYTE>((i % 300) / 3 + (i / 4096));
  return v;
}

TEST(K32Zlib, ChunksRoundTripIncludingEmptyOnes) {
  std::vector<BYTE> work(102400);
  for (size_t n : {size_t{65536}, size_t{1000}, size_t{0}}) {
    const auto chunk = Chunk(n);
    int packed = 65536;
    ASSERT_EQ(kzCompress(int(n), chunk.data(), &packed, work.data()), 1) << n;
    EXPECT_GT(packed, 0);
    // The slack of 16 is for the empty chunk, whose zlib stream still has a header and a check
    // sum.
    EXPECT_LT(packed, int(n) + 16);
    // The spare byte gives the empty chunk a real target address.
    std::vector<BYTE> out(n + 1, 0xEE);
    int length = int(n);
    ASSERT_EQ(kzDecompress(packed, work.data(), &length, out.data()), 1);
    EXPECT_EQ(length, int(n));
    out.resize(n);
    EXPECT_EQ(out, chunk);
  }
}

TEST(K32Zlib, WhatDoesNotFitOrIsDamagedFails) {
  // Noise does not compress into its own size: refused, never cut off.
  std::vector<BYTE> noise(65536);
  std::mt19937 rng(7);
  for (auto& b : noise) b = static_cast<BYTE>(rng());
  std::vector<BYTE> work(102400);
  int packed = 65536;
  EXPECT_EQ(kzCompress(65536, noise.data(), &packed, work.data()), 0);
  EXPECT_EQ(packed, 65536);

  const auto chunk = Chunk(5000);
  packed = 102400;
  ASSERT_EQ(kzCompress(5000, chunk.data(), &packed, work.data()), 1);
  std::vector<BYTE> out(5000);
  int length = 4999;  // one byte short
  EXPECT_EQ(kzDecompress(packed, work.data(), &length, out.data()), 0);
  // The failed call left 4999 here, which would make the next one fail for lack of room instead.
  length = 5000;
  EXPECT_EQ(kzDecompress(packed - 1, work.data(), &length, out.data()), 0);  // cut short
  auto damaged = work;
  damaged[packed / 2] ^= 0x55;
  length = 5000;
  EXPECT_EQ(kzDecompress(packed, damaged.data(), &length, out.data()), 0);
  length = 5000;
  EXPECT_EQ(kzDecompress(packed + 3, work.data(), &length, out.data()), 0);  // trailing bytes
  EXPECT_EQ(kzDecompress(-1, work.data(), &length, out.data()), 0);
  EXPECT_EQ(kzCompress(10, nullptr, &length, out.data()), 0);
  EXPECT_EQ(kzCompress(10, chunk.data(), nullptr, out.data()), 0);
}

}  // namespace
