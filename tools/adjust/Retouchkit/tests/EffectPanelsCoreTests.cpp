// The effect tabs' arithmetic: focus values, two-colour presets and
// defaults, and the artistic history state.

#include <gtest/gtest.h>

#include <cstring>

#include "Retouchkit/AdjustCore.h"
#include "Retouchkit/EffectPanelsCore.h"

namespace {

using namespace retouch;

TEST(FocusPanelCore, ValueChoosesEffectAndBlockAndZeroRecordsNothing) {
  struct Case {
    int value;
    const char* name;
    std::vector<int32_t> options;
  } cases[] = {{1, "Unsharp", {1, 2}}, {100, "Unsharp", {100, 2}}, {-1, "Gaussian Blur", {1}},
               {-100, "Gaussian Blur", {100}}};
  for (const Case& c : cases) {
    auto e = FocusEffectFor(c.value);
    ASSERT_TRUE(e) << c.value;
    EXPECT_EQ(e->name, c.name);
    EXPECT_EQ(e->options, c.options);
    auto state = FocusState(c.value);
    EXPECT_EQ(FocusFromState(state.data()), c.value);
  }
  EXPECT_FALSE(FocusEffectFor(0));
  EXPECT_FALSE(FocusEffectFor(101));
  EXPECT_FALSE(FocusFromState(FocusState(0).data()));
  EXPECT_FALSE(FocusFromState(FocusState(-101).data()));
}

TEST(TwoColourPanelCore, DefaultsGiveNoRecordAndPresetsKeepTheLevels) {
  int32_t defaults[10] = {40, 0, 64, 0xFFFFFF, 192, 0, 100, 1, 0, -1};
  int32_t block[10];
  std::memcpy(block, defaults, sizeof block);
  block[5] = 1;  // the check boxes do not count
  block[7] = 0;
  EXPECT_TRUE(TwoColourIsDefault(reinterpret_cast<uint8_t*>(block), reinterpret_cast<uint8_t*>(defaults)));
  block[2] = 65;
  EXPECT_FALSE(TwoColourIsDefault(reinterpret_cast<uint8_t*>(block), reinterpret_cast<uint8_t*>(defaults)));
  ASSERT_TRUE(ApplyTwoColourPreset(kTwoColourSepiaButton, reinterpret_cast<uint8_t*>(block)));
  EXPECT_EQ(block[1], 0x004664);
  EXPECT_EQ(block[3], 0xFFFFFF);
  EXPECT_EQ(block[5], 1);
  EXPECT_EQ(block[6], 0);
  EXPECT_EQ(block[2], 65);  // levels stay
  EXPECT_FALSE(ApplyTwoColourPreset(1034, reinterpret_cast<uint8_t*>(block)));
  ResetTwoColour(reinterpret_cast<uint8_t*>(block));
  EXPECT_EQ(block[6], 100);
  EXPECT_EQ(block[5], 0);
}

TEST(TwoColourPanelCore, HeldSpinArrowSpeedsUpAndANewHoldStartsAgain) {
  using namespace std::chrono_literals;
  using Clock = SpinAcceleration::Clock;
  SpinAcceleration spin;
  const Clock::time_point t0{};
  // The first change of a hold counts as it comes; repeats every 100 ms
  // step by 1 up to a second, 5 up to two, then 10.
  EXPECT_EQ(spin.Step(t0), std::nullopt);
  const std::pair<std::chrono::milliseconds, int> hold[] = {{100ms, 1},  {900ms, 1},  {1000ms, 5},
                                                            {1900ms, 5}, {2000ms, 10}, {4000ms, 10}};
  for (auto at = 100ms; at <= 4000ms; at += 100ms) {
    const std::optional<int> step = spin.Step(t0 + at);
    ASSERT_TRUE(step.has_value()) << at.count();
    for (const auto& [when, expected] : hold)
      if (when == at) {
        EXPECT_EQ(*step, expected) << at.count();
      }
  }
  // A pause longer than the repeat gap (a typed number, a new click) starts
  // a new hold.
  const Clock::time_point later = t0 + 4000ms + SpinAcceleration::kSpinRepeatGap + 1ms;
  EXPECT_EQ(spin.Step(later), std::nullopt);
  EXPECT_EQ(spin.Step(later + 50ms), 1);
}

TEST(ArtisticPanelCore, StateRoundTripAndReplayBlocksNeverReadPastTheRecord) {
  ArtisticChoice c;
  c.id = kArtisticFirstId + 7;
  c.name = std::string(40, 'n');  // cut to 31 bytes
  c.options = {1, 2, 3, 4, 5, 6, 7, 8};
  auto s = ArtisticState(c);
  std::array<uint8_t, kHistoryStateSize> record{};
  std::memcpy(record.data(), s.data(), s.size());
  auto back = ArtisticFromState(record.data());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->id, c.id);
  EXPECT_EQ(back->name, std::string(31, 'n'));
  EXPECT_EQ(back->options, c.options);
  // An item whose block is larger gets zeros after what was stored; a smaller one is cut.
  EXPECT_EQ(OptionsForItem(back->options, 12), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0}));
  EXPECT_EQ(OptionsForItem(back->options, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  // A size beyond the stored options is refused.
  const int32_t big = kArtisticMaxOptions + 1;
  std::memcpy(record.data() + 4, &big, 4);
  EXPECT_FALSE(ArtisticFromState(record.data()));
  EXPECT_EQ(kArtisticPresets[1].button, 1033);
  EXPECT_EQ(kArtisticPresets[1].id, 33507);
  EXPECT_STREQ(kArtisticPresets[4].name, "Kavlo Oilpnt");
}

}  // namespace
