// The block pump: prefill, reads around the end of a pass, errors, the read
// limit and stopping a producer that does not end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "kdrt/SectorPump.h"
#include "testing/BusyMachine.h"
#include "testing/SpecialFiles.h"

namespace {

using kdrt::IPumpBuffer;
using kdrt::SectorPump;

// Produces `count` blocks whose first byte is the block number, then ends
// with `final` (0: return without a status).
class CountingProducer : public kdrt::ISectorProducer {
 public:
  CountingProducer(int count, HRESULT final) : count_(count), final_(final) {}
  void Produce(IPumpBuffer& pump) override {
    for (int i = 0; i < count_; ++i) {
      BYTE* block = pump.GetBuffer();
      block[0] = static_cast<BYTE>(i);
      ++produced;
      if (pump.Commit(0)) return;
    }
    if (final_ != 0) pump.Commit(final_);
  }
  std::atomic<int> produced{0};

 private:
  int count_;
  HRESULT final_;
};

constexpr DWORD kBlock = 16;

TEST(SectorPump, EmptySourceEndsAtOnceAndReadsNothing) {
  SectorPump pump;
  ASSERT_EQ(pump.Start(std::make_shared<CountingProducer>(0, 0), kBlock), S_OK);
  std::vector<BYTE> out(kBlock * 4);
  DWORD bytes = 99, total = 99;
  EXPECT_EQ(pump.Read(4, out.data(), &bytes, &total), S_OK);
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(total, 0u);
}

TEST(SectorPump, ShortSourceDeliversEverythingThenShortThenNothing) {
  SectorPump pump;
  pump.SetCapacity(8);
  ASSERT_EQ(pump.Start(std::make_shared<CountingProducer>(5, 1), kBlock), S_OK);
  std::vector<BYTE> out(kBlock * 8);
  DWORD bytes = 0, total = 0;
  ASSERT_EQ(pump.Read(3, out.data(), &bytes, &total), S_OK);
  EXPECT_EQ(bytes, 3 * kBlock);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2 * kBlock], 2);
  ASSERT_EQ(pump.Read(3, out.data(), &bytes, &total), S_OK);
  EXPECT_EQ(bytes, 2 * kBlock);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(total, 5u);
  ASSERT_EQ(pump.Read(3, out.data(), &bytes, &total), S_OK);
  EXPECT_EQ(bytes, 0u);
}

TEST(SectorPump, LongSourceWrapsTheRingInOrder) {
  SectorPump pump;
  pump.SetCapacity(4);
  auto producer = std::make_shared<CountingProducer>(300, 0);
  ASSERT_EQ(pump.Start(producer, kBlock), S_OK);
  EXPECT_EQ(producer->produced.load(), 4);  // the prefill stops at the capacity
  std::vector<BYTE> out(kBlock * 3);
  int next = 0;
  DWORD bytes = 0, total = 0;
  do {
    ASSERT_EQ(pump.Read(3, out.data(), &bytes, &total), S_OK);
    for (DWORD i = 0; i < bytes / kBlock; ++i) ASSERT_EQ(out[i * kBlock], static_cast<BYTE>(next++));
  } while (bytes > 0);
  EXPECT_EQ(next, 300);
  EXPECT_EQ(total, 300u);
}

TEST(SectorPump, ProducerErrorIsReturnedAndBlocksAreNoLongerHandedOut) {
  const HRESULT failure = MakeHresult(0x8004138Du);
  {
    SectorPump pump;  // the error comes during the prefill
    EXPECT_EQ(pump.Start(std::make_shared<CountingProducer>(10, failure), kBlock), failure);
    BYTE out[kBlock];
    DWORD bytes = 7;
    EXPECT_EQ(pump.Read(1, out, &bytes, nullptr), failure);
    EXPECT_EQ(bytes, 0u);
  }
  {
    SectorPump pump;  // the error comes after the prefill
    pump.SetCapacity(4);
    ASSERT_EQ(pump.Start(std::make_shared<CountingProducer>(10, failure), kBlock), S_OK);
    std::vector<BYTE> out(kBlock * 4);
    HRESULT hr = S_OK;
    for (int i = 0; i < 10 && hr == S_OK; ++i) hr = pump.Read(4, out.data(), nullptr, nullptr);
    EXPECT_EQ(hr, failure);
    EXPECT_EQ(pump.Read(1, out.data(), nullptr, nullptr), failure);
  }
}

TEST(SectorPump, AReadLargerThanTheRingIsCutToIt) {
  SectorPump pump;
  pump.SetCapacity(4);
  ASSERT_EQ(pump.Start(std::make_shared<CountingProducer>(100, 0), kBlock), S_OK);
  std::vector<BYTE> out(kBlock * 64);
  DWORD bytes = 0;
  HRESULT hr = E_FAIL;
  // Waiting for 64 blocks in a ring of 4 would never end.
  ASSERT_TRUE(vmbtest::EndsWithin(vmbtest::kBusyMachineLimit, [&] { hr = pump.Read(64, out.data(), &bytes, nullptr); },
                                  {}))
      << "the read waited for more than the ring holds";
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(bytes, 4 * kBlock);
}

TEST(SectorPump, RestartReplaysTheSourceFromItsStart) {
  SectorPump pump;
  pump.SetCapacity(2);
  auto producer = std::make_shared<CountingProducer>(50, 0);
  ASSERT_EQ(pump.Start(producer, kBlock), S_OK);
  BYTE out[kBlock];
  ASSERT_EQ(pump.Read(1, out, nullptr, nullptr), S_OK);
  ASSERT_EQ(pump.Start(producer, kBlock), S_OK);
  DWORD total = 9;
  ASSERT_EQ(pump.Read(1, out, nullptr, &total), S_OK);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(total, 1u);
}

// A producer stuck in a slow read outlives Stop: it must still be able to
// fill its block and commit after the pump has let it go. The read ends
// only when the test lets it, after Stop has given up.
class StuckProducer : public kdrt::ISectorProducer {
 public:
  void Produce(IPumpBuffer& pump) override {
    pump.Commit(0);                   // fills the ring of one block
    BYTE* block = pump.GetBuffer();   // waits for space until Stop
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::memset(block, 0xAB, kBlock);
    pump.Commit(0);
    done = true;
  }
  std::atomic<bool> release{false};
  std::atomic<bool> done{false};
};

TEST(SectorPump, AProducerThatOutlivesStopKeepsItsRing) {
  auto producer = std::make_shared<StuckProducer>();
  {
    SectorPump pump;
    pump.SetCapacity(1);
    pump.SetStopWait(2, 20);
    ASSERT_EQ(pump.Start(producer, kBlock), S_OK);
    EXPECT_FALSE(pump.Stop());  // gives up on the worker, which still writes its block
  }
  producer->release = true;
  EXPECT_TRUE(vmbtest::WaitUntil([&] { return producer->done.load(); }, "the producer's last block"));
}

}  // namespace
