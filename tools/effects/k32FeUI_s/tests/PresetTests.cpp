// Presets, variations and ratio scaling of option blocks.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "k32FeUI_s/k32FeUI.h"

namespace {

using Fields = std::vector<int32_t>;

// Blocks of `size` bytes read back as fields, block by block.
std::vector<Fields> Split(const Fields& all, size_t fieldsPerBlock, size_t blocks) {
  // `all` must hold at least `fieldsPerBlock * blocks` fields, since the ranges are not checked.
  // Fields after the last block are left out, so a caller may keep a guard value there.
  std::vector<Fields> out;
  for (size_t b = 0; b < blocks; ++b)
    out.emplace_back(all.begin() + long(b * fieldsPerBlock), all.begin() + long((b + 1) * fieldsPerBlock));
  return out;
}

// A count of 0 with no buffer only asks how many presets there are. Otherwise the answer is the
// number of blocks written, the smaller of the count asked for and the presets held: 2 of 3 for a
// request of 2, and 3 for a request of 10.
TEST(Styler, HandsOutTheEffectsPresets) {
  EXPECT_EQ(k32FeAskStyler("Blur", 0, nullptr), 3);
  Fields out(4, -7);
  EXPECT_EQ(k32FeAskStyler("Blur", 2, out.data()), 2);
  EXPECT_EQ(out, (Fields{1, 2, -7, -7}));  // 8 bytes written, no more
  Fields all(3);
  EXPECT_EQ(k32FeAskStyler("Blur", 10, all.data()), 3);
  EXPECT_EQ(all, (Fields{1, 2, 3}));
  EXPECT_EQ(k32FeAskStyler("Stagger", 0, nullptr), 0);
  EXPECT_EQ(k32FeAskStyler("Custom Filter", 0, nullptr), 0);
  Fields motion(9 * 4);
  ASSERT_EQ(k32FeAskStyler("Motion Blur", 9, motion.data()), 9);
  EXPECT_EQ(Split(motion, 4, 9)[4], (Fields{20, 230, 1, 0}));
  Fields unsharp(9 * 4);
  ASSERT_EQ(k32FeAskStyler("Unsharp", 9, unsharp.data()), 9);
  EXPECT_EQ(Split(unsharp, 4, 9)[8], (Fields{2999, 250, 500, 128}));
  Fields tile(9 * 5);
  ASSERT_EQ(k32FeAskStyler("Tile", 9, tile.data()), 9);
  EXPECT_EQ(Split(tile, 5, 9)[0], (Fields{2999, 5, 20, 0, 0}));
}

TEST(Styler, CountsOfEveryEffect) {
  // The table comes from the callee and is not freed here. The size has to be an ASSERT, because
  // the loop below reads all 36 entries. Both arrays follow the table's order, their second row
  // starting at index 18, so a reordered table needs both changed.
  DSFEITEM* table = nullptr;
  ASSERT_EQ(k32FeQueryItems(&table), 36);
  //                          0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17
  const int presets[36] = {9, 7, 3, 9, 0, 0, 5, 8, 9, 9, 0, 9, 9, 9, 9, 9, 9, 9,
                           5, 3, 9, 9, 0, 0, 9, 9, 9, 0, 9, 9, 0, 0, 0, 9, 0, 0};
  const int variations[36] = {9, 3, 3, 9, 9, 0, 3, 9, 9, 9, 0, 9, 9, 9, 9, 9, 9, 9,
                              3, 3, 9, 9, 0, 0, 9, 9, 9, 3, 9, 9, 0, 0, 0, 9, 0, 0};
  for (int i = 0; i < 36; ++i) {
    EXPECT_EQ(k32FeAskStyler(table[i].szName, 0, nullptr), presets[i]) << table[i].szName;
    EXPECT_EQ(k32FeAskVariation(table[i].szName, nullptr, 0, nullptr), variations[i]) << table[i].szName;
  }
}

// The run is centred on the given value and shifted where the range ends: Average 5 gives 4, 5, 6
// at position 1, but Average 8 gives 6, 7, 8 at position 2. Steps differ by effect: Whirlpool goes
// by 30, so 700 in last place starts at 700 - 8 * 30 = 460. With two varying fields the first runs
// fastest: Emboss {0, 5} sits at 0 + 3 * 2 = 6.
TEST(Variation, CentresTheRunInsideTheRange) {
  struct Case {
    const char* name;
    Fields given;
    int count;
    int position;
    std::vector<Fields> blocks;
  } cases[] = {
      {"Average", {8}, 3, 2, {{6}, {7}, {8}}},
      {"Average", {5}, 3, 1, {{4}, {5}, {6}}},
      {"Blur", {1}, 2, 0, {{1}, {2}}},
      {"Pinch", {3, 1}, 9, 0, {{3, 1}, {8, 1}, {13, 1}, {18, 1}, {23, 1}, {28, 1}, {33, 1}, {38, 1}, {43, 1}}},
      {"Emboss", {0, 5, 0xABCDEF}, 9, 6,
       {{0, 3, 0xABCDEF}, {1, 3, 0xABCDEF}, {2, 3, 0xABCDEF}, {0, 4, 0xABCDEF}, {1, 4, 0xABCDEF},
        {2, 4, 0xABCDEF}, {0, 5, 0xABCDEF}, {1, 5, 0xABCDEF}, {2, 5, 0xABCDEF}}},
      {"Sharpen", {16, 50, 1, 4}, 3, 1, {{16, 30, 1, 4}, {16, 50, 1, 4}, {16, 70, 1, 4}}},
      {"Warm", {2, 20}, 9, 8,
       {{2, 12}, {2, 13}, {2, 14}, {2, 15}, {2, 16}, {2, 17}, {2, 18}, {2, 19}, {2, 20}}},
      {"Whirlpool", {700, 1}, 9, 8,
       {{460, 1}, {490, 1}, {520, 1}, {550, 1}, {580, 1}, {610, 1}, {640, 1}, {670, 1}, {700, 1}}},
  };
  for (const Case& c : cases) {
    const size_t per = c.given.size();
    // One field more than the expected blocks, so that a write past the run changes the -9 checked
    // below.
    Fields out(per * c.blocks.size() + 1, -9);
    const Fields before = c.given;
    EXPECT_EQ(k32FeAskVariation(c.name, const_cast<int32_t*>(c.given.data()), c.count, out.data()), c.position)
        << c.name;
    EXPECT_EQ(Split(out, per, c.blocks.size()), c.blocks) << c.name;
    EXPECT_EQ(out.back(), -9) << c.name;
    EXPECT_EQ(c.given, before);
  }
  // Without a block and with count 0 the answer is the number of variations. With a count but no
  // block it is 0, not Blur's 3. As 0 is also a valid position (Blur {1} above), the answer alone
  // does not tell a refusal from a run that starts at the given setting.
  EXPECT_EQ(k32FeAskVariation("Blur", nullptr, 0, nullptr), 3);
  EXPECT_EQ(k32FeAskVariation("Facet", nullptr, 0, nullptr), 9);
  EXPECT_EQ(k32FeAskVariation("Despeckle", nullptr, 0, nullptr), 0);
  int32_t one = 2;
  EXPECT_EQ(k32FeAskVariation("Despeckle", &one, 9, &one), 0);
  EXPECT_EQ(k32FeAskVariation("Blur", nullptr, 3, &one), 0);
}

TEST(Variation, OlderShorterBlocksAreReadAsConvertedAndNeverWritten) {
  // Blocks of exactly their old size on the heap, so a read or write past
  // them is caught.
  auto noise = std::make_unique<int32_t[]>(2);
  // The two old fields come out as blocks of four, so the output needs 9 * 4 fields whatever the
  // input's size. The third field runs from 10 to 50, with the given 30 in the middle at position
  // 4.
  noise[0] = 1;
  noise[1] = 30;
  Fields out(9 * 4);
  EXPECT_EQ(k32FeAskVariation("Add Noise", noise.get(), 9, out.data()), 4);
  EXPECT_EQ(Split(out, 4, 9)[0], (Fields{0x8010, 1, 10, 0}));
  EXPECT_EQ(Split(out, 4, 9)[8], (Fields{0x8010, 1, 50, 0}));
  EXPECT_EQ(noise[0], 1);
  EXPECT_EQ(noise[1], 30);

  auto sharpen = std::make_unique<int32_t[]>(1);
  sharpen[0] = 5;
  Fields sharp(3 * 4);
  // Level 5 reads as 100; centred in steps of 1, spaced by 20.
  EXPECT_EQ(k32FeAskVariation("Sharpen", sharpen.get(), 3, sharp.data()), 2);
  EXPECT_EQ(Split(sharp, 4, 3), (std::vector<Fields>{{16, 79, 0, 1}, {16, 99, 0, 1}, {16, 119, 0, 1}}));
  EXPECT_EQ(sharpen[0], 5);

  // A single old field again becomes four. The run starts at position 0, and the second field
  // rises by 100 from the first block to the next.
  auto gauss = std::make_unique<int32_t[]>(1);
  gauss[0] = 2;
  Fields g(9 * 4);
  EXPECT_EQ(k32FeAskVariation("Gaussian Blur", gauss.get(), 9, g.data()), 0);
  EXPECT_EQ(Split(g, 4, 9)[0], (Fields{3999, 10, 0, 0}));
  EXPECT_EQ(Split(g, 4, 9)[1], (Fields{3999, 110, 0, 0}));
}

TEST(Variation, ScatteringEffectsKeepTheGivenSettingAtItsPlace) {
  Fields facet{2999, 5, 100, 42};
  Fields out(9 * 4);
  const int pos = k32FeAskVariation("Facet", facet.data(), 9, out.data());
  // Column 1 of row 2 in a grid of three by three. The second field changes along the columns and
  // the third along the rows, so block 0 lies one column and two rows back: 5 - 1 = 4 and 100 - 2
  // = 98.
  EXPECT_EQ(pos, 1 + 3 * 2);
  const auto blocks = Split(out, 4, 9);
  EXPECT_EQ(blocks[size_t(pos)][1], 5);
  EXPECT_EQ(blocks[size_t(pos)][2], 100);
  EXPECT_EQ(blocks[0][1], 4);
  EXPECT_EQ(blocks[0][2], 98);

  // All other kernel entries are zero, so the kernel's sum, which the divisor follows, is entry 12
  // alone. That entry is 1 + (i - 4) in the blocks checked: -3 in block 0, 0 in block 3 and the
  // given 1 in block 4.
  CustomFilterOptions filter{};
  filter.nDivisor = 1;
  filter.nKernel[12] = 1;
  std::vector<CustomFilterOptions> filters(9);
  EXPECT_EQ(k32FeAskVariation("Custom Filter", &filter, 9, filters.data()), 4);
  EXPECT_EQ(filters[4].nKernel[12], 1);
  EXPECT_EQ(filters[0].nKernel[12], -3);
  EXPECT_EQ(filters[0].nDivisor, -3);
  EXPECT_EQ(filters[3].nKernel[12], 0);  // the sum 0 becomes divisor 1, the offset rises
  EXPECT_EQ(filters[3].nDivisor, 1);
  EXPECT_EQ(filters[3].nOffset, 0);
}

// The larger of the two side ratios counts: 1000 / 100 = 10 against 500 / 100 = 5, so 40 becomes
// 4. Without an output block the given one is changed in place.
TEST(Ratio, ScalesTheSizeFieldForAThumbnail) {
  Fields tile{2999, 40, 20, 0, 0};
  EXPECT_EQ(k32FeConvertToRatioOption(21, 1000, 500, 100, 100, tile.data(), nullptr), 1);
  EXPECT_EQ(tile, (Fields{2999, 4, 20, 0, 0}));

  // A picture smaller than the thumbnail is not scaled up: the call still answers 1, but the size
  // stays 40.
  Fields small{2999, 40, 20, 0};
  EXPECT_EQ(k32FeConvertToRatioOption(8, 80, 60, 100, 100, small.data(), nullptr), 1);
  EXPECT_EQ(small[1], 40);

  Fields blast{2999, 1, 0, 50, 7}, out(5, 0);
  EXPECT_EQ(k32FeConvertToRatioOption(26, 300, 900, 100, 100, blast.data(), out.data()), 1);
  EXPECT_EQ(out, (Fields{2999, 1, 0, 6, 7}));  // ratio 9: (50 + 4.5) / 9
  EXPECT_EQ(blast[3], 50);

  // Answered with 0: an effect number that is not scaled, a thumbnail without width, and a missing
  // block.
  EXPECT_EQ(k32FeConvertToRatioOption(11, 1000, 500, 100, 100, tile.data(), nullptr), 0);
  EXPECT_EQ(k32FeConvertToRatioOption(21, 1000, 500, 0, 100, tile.data(), nullptr), 0);
  EXPECT_EQ(k32FeConvertToRatioOption(21, 1000, 500, 100, 100, nullptr, nullptr), 0);
}

}  // namespace
