// The variation panels' arithmetic and the brightness panel's watcher
// thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Retouchkit/VariationWorker.h"
#include "Retouchkit/Variations.h"
#include "testing/BusyMachine.h"

using namespace retouch;

TEST(BrightContrastVariations, OffsetsFollowTheStepAndClicksStopAtTheEnds) {
  const auto o = BrightContrastOffsets(10);
  // Rows brighter to darker, columns less to more contrast.
  const int expected[9][2] = {{10, -10}, {10, 0}, {10, 10}, {0, -10}, {0, 0}, {0, 10}, {-10, -10}, {-10, 0}, {-10, 10}};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(o[size_t(i)].brightness, expected[i][0]) << i;
    EXPECT_EQ(o[size_t(i)].contrast, expected[i][1]) << i;
  }
  struct Case {
    BrightContrast from;
    int step, cell;
    std::optional<std::pair<int, int>> to;  // nullopt: a beep
  };
  const Case cases[] = {
      {{0, 100, 0, 0}, 25, 0, std::nullopt},           // top row at full brightness
      {{0, 100, 0, 0}, 25, 1, std::nullopt},
      {{0, 100, 0, 0}, 25, 5, std::pair{100, 25}},     // middle row: contrast only
      {{0, 90, 0, 0}, 25, 1, std::pair{100, 0}},       // held at 100
      {{0, -100, 0, 0}, 10, 7, std::nullopt},
      {{0, 0, -100, 0}, 10, 3, std::nullopt},
      {{0, 0, 100, 0}, 10, 8, std::nullopt},
      {{0, 0, 100, 0}, 10, 3, std::pair{0, 90}},
      {{0, 20, -30, 1}, 10, 4, std::pair{20, -30}},
  };
  for (const Case& c : cases) {
    const auto got = ClickBrightContrast(c.from, BrightContrastOffsets(c.step)[size_t(c.cell)]);
    ASSERT_EQ(got.has_value(), c.to.has_value()) << c.from.brightness << "," << c.from.contrast << " cell " << c.cell;
    if (got) {
      EXPECT_EQ(got->brightness, c.to->first);
      EXPECT_EQ(got->contrast, c.to->second);
      EXPECT_EQ(got->option, c.from.option);
    }
  }
}

TEST(BrightContrastVariations, BlockAndStateBytes) {
  const BrightContrast v{0, 30, -10, 1};
  const auto block = BrightContrastBlock(v);
  int32_t size = 0;
  std::memcpy(&size, block.data(), 4);
  EXPECT_EQ(size, 288);
  EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + 4), "VMB85.BnC");
  const auto state = BrightContrastState(v);
  int32_t fields[3];
  std::memcpy(fields, state.data(), 12);
  EXPECT_EQ(fields[0], 0);
  EXPECT_EQ(fields[1], 30);
  EXPECT_EQ(fields[2], -10);
  EXPECT_EQ(state[12], 1);
  for (size_t i = 13; i < state.size(); ++i) EXPECT_EQ(state[i], 0) << i;
  EXPECT_EQ(BrightContrastFromState(state.data()), v);
  // A state out of range is not replayed.
  auto bad = state;
  const int32_t tooBright = 101;
  std::memcpy(bad.data() + 4, &tooBright, 4);
  EXPECT_FALSE(BrightContrastFromState(bad.data()));
  bad = state;
  bad[0] = 2;
  EXPECT_FALSE(BrightContrastFromState(bad.data()));
}

TEST(ColourBalanceVariations, ClicksMoveTheLevelsRoundTheHueCircle) {
  struct Case {
    Levels from;
    int step, cell;
    std::optional<Levels> to;
  };
  const Case cases[] = {
      {{127, 127, 127}, 12, 1, Levels{133, 139, 121}},
      {{127, 127, 127}, 13, 1, Levels{133, 140, 121}},   // s / 2 truncates
      {{127, 127, 127}, 13, 7, Levels{121, 114, 133}},
      {{255, 127, 127}, 12, 5, std::nullopt},            // red already full
      {{255, 127, 127}, 12, 6, Levels{243, 115, 139}},
      {{250, 127, 127}, 12, 2, Levels{255, 139, 115}},   // held at 255
      {{0, 127, 127}, 12, 0, std::nullopt},
      {{127, 127, 127}, 12, 4, Levels{127, 127, 127}},
  };
  for (const Case& c : cases) {
    const auto got = ClickColourBalance(c.from, ColourBalanceOffsets(c.step)[size_t(c.cell)]);
    EXPECT_EQ(got, c.to) << "step " << c.step << " cell " << c.cell;
  }
  // A thumbnail whose levels would leave the range shows the current ones.
  const Levels edge{250, 127, 127};
  EXPECT_EQ(ColourBalanceVariation(edge, ColourBalanceOffsets(12)[2]), edge);
  EXPECT_EQ(ColourBalanceVariation(edge, ColourBalanceOffsets(12)[6]), (Levels{238, 115, 139}));
}

TEST(ColourBalanceVariations, StateSwatchAndCells) {
  const auto state = ColourBalanceState(Levels{140, 127, 110});
  const uint8_t expected[8] = {140, 127, 110, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(state.data(), expected, 8), 0);
  EXPECT_EQ(ColourBalanceFromState(state.data()), (Levels{140, 127, 110}));
  const auto block = ColourBalanceBlock(Levels{140, 127, 110});
  int32_t size = 0;
  std::memcpy(&size, block.data(), 4);
  EXPECT_EQ(size, 272);
  EXPECT_STREQ(reinterpret_cast<const char*>(block.data() + 4), "VMB85.ClrBaln");

  // Swatch colours: 176 moved by the cell's offsets (0x00BBGGRR).
  EXPECT_EQ(SwatchColour(ColourBalanceOffsets(12)[0]), 0xA4BCA4u);
  EXPECT_EQ(SwatchColour(ColourBalanceOffsets(12)[4]), 0xB0B0B0u);
  // Cells of a 61 x 61 area with 3-pixel gaps: 18 wide, the last reaches the edge.
  const auto cells = GridCells(61, 61, 3);
  EXPECT_EQ(cells[0].left, 0);
  EXPECT_EQ(cells[0].right, 18);
  EXPECT_EQ(cells[1].left, 21);
  EXPECT_EQ(cells[2].right, 61);
  EXPECT_EQ(cells[8].bottom, 61);
  EXPECT_EQ(CellAt(cells, 30, 30), 4);
  EXPECT_EQ(CellAt(cells, 19, 5), -1);  // in a gap
  EXPECT_EQ(CellAt(cells, 60, 60), 8);
}

namespace {

// Waits for `done`, up to the busy-machine limit.
::testing::AssertionResult Eventually(const std::function<bool()>& done) {
  return vmbtest::WaitUntil(done, "the worker's step");
}

// The live threads of this process with the watcher's name.
int WatcherThreads() {
  int n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name == VariationWorker::kThreadName) ++n;
  }
  return n;
}

}  // namespace

TEST(VariationWorker, PostsOnceForAChangeOnlyWhileRunning) {
  std::atomic<int> posts{0};
  VariationWorker worker([&] { ++posts; });
  VariationWorker::Values v{0, 0, 25, 0, 1};
  worker.Rebase(v);
  // Paused: a change waits.
  v.brightness = 10;
  worker.Update(v);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(posts.load(), 0);
  worker.Resume();
  ASSERT_TRUE(Eventually([&] { return posts.load() == 1; }));
  // Changes before the panel handled the request fold into it.
  v.contrast = 5;
  worker.Update(v);
  v.step = 10;
  worker.Update(v);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(posts.load(), 1);
  worker.Taken();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(posts.load(), 1);
  // A forced refresh posts without a change.
  worker.ForceRefresh();
  ASSERT_TRUE(Eventually([&] { return posts.load() == 2; }));
  worker.Taken();
  worker.Pause();
  v.option = 1;
  worker.Update(v);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(posts.load(), 2);
  worker.Stop();
  EXPECT_FALSE(worker.Running());
  worker.Stop();
}

TEST(VariationWorker, EndsWhenDestroyedAlsoWhenNeverResumed) {
  {
    VariationWorker never([] {});
    ASSERT_TRUE(Eventually([] { return WatcherThreads() == 1; }));
  }
  EXPECT_EQ(WatcherThreads(), 0);
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> posts{0};
    {
      VariationWorker never([&] { ++posts; });
    }
    {
      // Destroyed while running with a change in flight.
      VariationWorker running([&] { ++posts; });
      running.Resume();
      running.Update(VariationWorker::Values{round, 0, 1, 0, 1});
    }
    EXPECT_LE(posts.load(), 1);
  }
}
