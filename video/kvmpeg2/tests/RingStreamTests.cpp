#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include "mpegcore/RingStream.h"

using namespace kvmpeg2;

// A request that crosses the ring's end is contiguous through the front
// area, on both sides, and the bytes come out as they went in.
TEST(RingStream, RequestsAcrossTheEndAreContiguous) {
  RingStream ring(16, 5);  // 4 bytes of front area
  EXPECT_EQ(ring.ChunkSize(), 20u);
  std::uint8_t a[13];
  for (int i = 0; i < 13; ++i) a[i] = static_cast<std::uint8_t>(i);
  ASSERT_EQ(ring.WriterCopy(a, 13), 13u);
  std::uint8_t out[13];
  ASSERT_EQ(ring.ReaderCopy(out, 12), 12u);  // 1 byte left at ring position 12
  // 6 bytes from ring position 13: 3 before the end, 3 after the start.
  std::uint8_t* w = ring.WriterRequest(6);
  ASSERT_NE(w, nullptr);
  for (int i = 0; i < 6; ++i) w[i] = static_cast<std::uint8_t>(100 + i);
  EXPECT_EQ(ring.WriterConfirm(6), 6u);
  EXPECT_EQ(ring.ReaderUsable(), 7u);
  EXPECT_EQ(ring.WriterUsable(), 9u);
  // The reader's 7 bytes cross the end as well.
  const std::uint8_t* r = ring.ReaderRequest(7);
  ASSERT_NE(r, nullptr);
  const std::uint8_t want[7] = {12, 100, 101, 102, 103, 104, 105};
  EXPECT_EQ(std::memcmp(r, want, 7), 0);
  EXPECT_EQ(ring.ReaderConfirm(7), 7u);
  EXPECT_EQ(ring.ReaderUsable(), 0u);
  // Too much for the ring, or for what is there, is refused.
  EXPECT_EQ(ring.WriterRequest(17), nullptr);
  EXPECT_EQ(ring.ReaderRequest(1), nullptr);
  EXPECT_EQ(ring.ReaderCopy(out, 1), 0u);
}

// Any mix of requests, partial confirms and copies on both sides keeps the
// bytes in order and the counts right.
TEST(RingStream, KeepsOrderUnderAnyMixOfCalls) {
  for (const auto& [capacity, guard] : {std::pair<std::size_t, std::size_t>{64, 17}, {100, 9}, {33, 1}}) {
    RingStream ring(capacity, guard);
    std::deque<std::uint8_t> model;
    std::mt19937 rng(static_cast<unsigned>(capacity));
    std::uint8_t next = 0;
    std::vector<std::uint8_t> buf(capacity);
    for (int step = 0; step < 20000; ++step) {
      const std::size_t n = 1 + rng() % (capacity / 2);
      switch (rng() % 4) {
        case 0: {
          std::uint8_t* w = ring.WriterRequest(n);
          if (!w) break;
          const std::size_t keep = 1 + rng() % n;
          for (std::size_t i = 0; i < keep; ++i) w[i] = static_cast<std::uint8_t>(next + i);
          ASSERT_EQ(ring.WriterConfirm(keep), keep);
          for (std::size_t i = 0; i < keep; ++i) model.push_back(next++);
          break;
        }
        case 1: {
          for (std::size_t i = 0; i < n; ++i) buf[i] = static_cast<std::uint8_t>(next + i);
          const std::size_t put = ring.WriterCopy(buf.data(), n);
          ASSERT_EQ(put, std::min(n, capacity - model.size()));
          for (std::size_t i = 0; i < put; ++i) model.push_back(next++);
          break;
        }
        case 2: {
          const std::uint8_t* r = ring.ReaderRequest(n);
          if (n > model.size()) {
            ASSERT_EQ(r, nullptr);
            break;
          }
          if (!r) break;  // the wrapped tail is longer than the front area
          const std::size_t take = 1 + rng() % n;
          for (std::size_t i = 0; i < take; ++i) ASSERT_EQ(r[i], model[i]) << step;
          ASSERT_EQ(ring.ReaderConfirm(take), take);
          model.erase(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(take));
          break;
        }
        default: {
          const std::size_t got = ring.ReaderCopy(buf.data(), n);
          ASSERT_EQ(got, n <= model.size() ? n : 0u);
          for (std::size_t i = 0; i < got; ++i) ASSERT_EQ(buf[i], model[i]) << step;
          model.erase(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(got));
        }
      }
      ASSERT_EQ(ring.ReaderUsable(), model.size());
      ASSERT_EQ(ring.WriterUsable(), capacity - model.size());
    }
  }
}
