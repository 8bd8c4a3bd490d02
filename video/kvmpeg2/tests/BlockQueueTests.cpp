/*
 * Checks the block queue from one thread and then between a producer and a consumer, and the
 * probing of the processor's threading state. A full queue has to refuse a block without losing or
 * reordering those it holds. The probe reads small text files under a root directory given by the
 * test, so its answers don't depend on the machine.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <thread>

#include "mpegcore/BlockQueue.h"
#include "testing/TestEnvironment.h"

using namespace kvmpeg2;

TEST(BlockQueue, FullQueueRefusesAndKeepsOrder) {
  BlockQueue q;
  q.SetCapacity(2);
  const char a[] = "first", b[] = "second!", c[] = "x";
  // Starts as true so that a successful push is seen to clear it.
  bool full = true;
  EXPECT_TRUE(q.Push(a, 5, full));
  EXPECT_FALSE(full);
  EXPECT_TRUE(q.Push(b, 7, full));
  EXPECT_FALSE(q.Push(c, 1, full));
  EXPECT_TRUE(full);
  EXPECT_EQ(q.Count(), 2u);

  std::vector<std::uint8_t> block;
  ASSERT_TRUE(q.Pop(block));
  EXPECT_EQ(std::string(block.begin(), block.end()), "first");
  ASSERT_TRUE(q.Pop(block));
  EXPECT_EQ(std::string(block.begin(), block.end()), "second!");
  // The vector still holds the last block here; a pop from the empty queue must fail and empty it.
  EXPECT_FALSE(q.Pop(block));
  EXPECT_TRUE(block.empty());
  EXPECT_FALSE(q.HasEntries());
}

TEST(BlockQueue, OneWriterThreadSeesEveryBlockInOrder) {
  BlockQueue q;
  q.SetCapacity(32);
  constexpr int kBlocks = 2000;
  std::thread producer([&] {
    for (int i = 0; i < kBlocks;) {
      bool full = false;
      // The counter moves on only after a push succeeds, so a refused value is tried again. As it
      // changes right after the push, the queue must hold a copy of the bytes, not the pointer.
      if (q.Push(&i, sizeof i, full)) ++i;
      else std::this_thread::yield();
    }
  });
  int expected = 0;
  std::vector<std::uint8_t> block;
  while (expected < kBlocks) {
    if (!q.Pop(block)) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_EQ(block.size(), sizeof(int));
    int v = 0;
    std::memcpy(&v, block.data(), sizeof v);
    ASSERT_EQ(v, expected++);
  }
  producer.join();
}

TEST(ProcessorTest, ReadsTheKernelsThreadingState) {
  // 0-3 gives 4, 6 gives 1 and 8-9 gives 2, with the line end ignored.
  EXPECT_EQ(CountCpuList("0-3,6,8-9\n"), 7);
  EXPECT_EQ(CountCpuList("0"), 1);

  const std::filesystem::path root = vmbtest::MakeScratchDir("cpu");
  std::filesystem::create_directories(root / "smt");
  auto write = [&](const char* name, const char* text) { std::ofstream(root / name) << text; };
  struct Case {
    const char* active;
    const char* control;
    const char* online;
    HyperThreading want;
  };
  // The second row has threading active and on but a single processor online, which counts as
  // disabled.
  const Case cases[] = {
      {"1\n", "on\n", "0-7\n", HyperThreading::Enabled},
      {"1\n", "on\n", "0\n", HyperThreading::Disabled},
      {"0\n", "off\n", "0-3\n", HyperThreading::Disabled},
      {"0\n", "on\n", "0-3\n", HyperThreading::SupportedNotEnabled},
      {"0\n", "notsupported\n", "0-3\n", HyperThreading::NotCapable},
  };
  for (const Case& c : cases) {
    write("smt/active", c.active);
    write("smt/control", c.control);
    write("online", c.online);
    EXPECT_EQ(ProbeHyperThreading(root.string()), c.want) << c.active << c.control << c.online;
  }
  EXPECT_TRUE(DetectHyperThreading(root.string()) == false);
  EXPECT_EQ(ProbeHyperThreading((root / "missing").string()), HyperThreading::CannotDetect);
}
