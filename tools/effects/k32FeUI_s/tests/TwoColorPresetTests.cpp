// Two-colour presets: the ini file read and written, and the list edits.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "k32FeUI_s/TwoColorPresets.h"
#include "testing/TestEnvironment.h"

namespace {

using namespace k32feui;
namespace fs = std::filesystem;

// The size 40 and the preset index 5 are set so that the round trip can show they are not stored:
// both read back as 0. The yellow filter is off because a missing key reads as on, so a 0 read
// back must come from the file.
DuotoneOptions Block(int c1, int l1, int c2, int l2, int yellow) {
  DuotoneOptions b{};
  b.nSize = 40;
  b.nColor1 = c1;
  b.level1 = l1;
  b.nColor2 = c2;
  b.level2 = l2;
  b.bEnableTwoColor = 1;
  b.nOriginalColorValue = 30;
  b.bEnableYellowFilter = 0;
  b.nYellowFilterValue = yellow;
  b.nPresetIndex = 5;
  return b;
}

TEST(TwoColorPresets, RoundTripAndFileReadableByOtherIniReaders) {
  fs::path path = vmbtest::MakeScratchDir() / "TwoColorPreset.ini";
  DuotonePresetList list;
  ASSERT_TRUE(AddTwoColorPreset(list, "Sepia", Block(0x102030, 10, 0xF0E0D0, 220, 40)));
  // The leading space, the semicolon and the equals sign could each be taken for ini syntax, and
  // the name has to come back unchanged. A new preset goes to the front of the list, so this one
  // becomes Preset0 and Sepia Preset1.
  ASSERT_TRUE(AddTwoColorPreset(list, " Blue; night = 1", Block(0x800000, 0, 0xFFFF80, 255, 0)));
  ASSERT_TRUE(WriteTwoColorPresets(path, list, 1));
  DuotonePresetList back = ReadTwoColorPresets(path);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_STREQ(back[0].name, " Blue; night = 1");
  EXPECT_STREQ(back[1].name, "Sepia");
  EXPECT_EQ(back[1].block.nColor1, 0x102030);
  EXPECT_EQ(back[1].block.level2, 220);
  EXPECT_EQ(back[1].block.nYellowFilterValue, 40);
  EXPECT_EQ(back[1].block.nOriginalColorValue, 30);
  EXPECT_EQ(back[1].block.nSize, 0);
  EXPECT_EQ(back[1].block.nPresetIndex, 0);

  // The checks above have already run by now; only the comparison with a second reader depends on
  // python3.
  if (std::system("python3 -c 'import configparser' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no python3";
  fs::path out = path.parent_path() / "py.txt";
  // Python's parser lowers the case of keys and expands percent signs unless told otherwise. Both
  // are turned off so that the keys must match exactly as written.
  std::string cmd = "python3 -c \"import configparser,sys; c=configparser.ConfigParser(interpolation=None); "
                    "c.optionxform=str; c.read(sys.argv[1]); i=c['INIFILE']; s=c['Preset1']; "
                    "print(i['Preset Total Count'], i['CurSelPreset'], s['PrsetName'], s['R1'], s['G1'], "
                    "s['B1'], s['B2'], s['bEnableYellowFilter'])\" '" +
                    path.string() + "' > '" + out.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // Red is the colour's low byte: 0x102030 gives R1 = 0x30 = 48, G1 = 0x20 = 32 and B1 = 0x10 =
  // 16, and 0xF0E0D0 gives B2 = 240.
  EXPECT_EQ(vmbtest::ReadFile(out), "2 1 Sepia 48 32 16 240 0\n");
}

TEST(TwoColorPresets, MissingSectionsAndKeysTakeDefaults) {
  fs::path path = vmbtest::MakeScratchDir() / "TwoColorPreset.ini";
  // The total count decides the list's length, not the sections found: two of the three presets
  // have no section and consist of defaults.
  vmbtest::WriteFile(path, "[INIFILE]\nPreset Total Count=3\n[Preset0]\nPrsetName=Warm\nR1=300\nlevel1=5\n");
  DuotonePresetList list = ReadTwoColorPresets(path);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_STREQ(list[0].name, "Warm");
  EXPECT_EQ(list[0].block.nColor1, 44);  // 300 keeps its low 8 bits
  EXPECT_EQ(list[0].block.level1, 5);
  for (int i : {1, 2}) {
    EXPECT_STREQ(list[size_t(i)].name, "Custom");
    EXPECT_EQ(list[size_t(i)].block.nColor1, 0);
    EXPECT_EQ(list[size_t(i)].block.nColor2, 0xFFFFFF);
    EXPECT_EQ(list[size_t(i)].block.level1, 64);
    EXPECT_EQ(list[size_t(i)].block.level2, 192);
    EXPECT_EQ(list[size_t(i)].block.bEnableYellowFilter, 1);
  }
  // A huge count is cut to the limit before it can size the list; a file that does not exist gives
  // an empty list.
  vmbtest::WriteFile(path, "[INIFILE]\nPreset Total Count=2000000000\n");
  EXPECT_EQ(ReadTwoColorPresets(path).size(), size_t(TWO_COLOR_PRESET_LIMIT));
  EXPECT_TRUE(ReadTwoColorPresets(path.parent_path() / "none.ini").empty());
}

TEST(TwoColorPresets, RewriteDropsRemovedPresetsAndEmptyListDeletesTheFile) {
  fs::path path = vmbtest::MakeScratchDir() / "TwoColorPreset.ini";
  DuotonePresetList list;
  for (const char* n : {"a", "b", "c"}) AddTwoColorPreset(list, n, Block(1, 2, 3, 4, 5));
  ASSERT_TRUE(WriteTwoColorPresets(path, list, -1));
  EXPECT_NE(vmbtest::ReadFile(path).find("CurSelPreset=-1"), std::string::npos);
  // Two presets are left, numbered 0 and 1. The old [Preset2] must go from the file, so a rewrite
  // may not merge into what was there.
  list.erase(list.begin());
  ASSERT_TRUE(WriteTwoColorPresets(path, list, 0));
  EXPECT_EQ(vmbtest::ReadFile(path).find("[Preset2]"), std::string::npos);
  EXPECT_EQ(ReadTwoColorPresets(path).size(), 2u);
  list.clear();
  ASSERT_TRUE(WriteTwoColorPresets(path, list, -1));
  EXPECT_FALSE(fs::exists(path));
}

TEST(TwoColorPresets, ListEdits) {
  DuotonePresetList list;
  EXPECT_FALSE(AddTwoColorPreset(list, "", Block(0, 0, 0, 0, 0)));
  EXPECT_FALSE(AddTwoColorPreset(list, "\n", Block(0, 0, 0, 0, 0)));
  // Each preset is added at the front, so c, b, a ends up as "abc". That exact result also shows
  // that the two refused names left nothing behind.
  for (const char* n : {"c", "b", "a"}) AddTwoColorPreset(list, n, Block(0, 0, 0, 0, 0));
  auto names = [&] {
    std::string s;
    for (const auto& p : list) s += p.name;
    return s;
  };
  EXPECT_EQ(names(), "abc");
  // The answer is the preset's new index, which lets a caller keep it selected. An index equal to
  // the list's size is no preset and gives -1.
  EXPECT_EQ(MoveTwoColorPresetDown(list, 0), 1);
  EXPECT_EQ(names(), "bac");
  EXPECT_EQ(MoveTwoColorPresetDown(list, 2), 0);  // the last wraps to the top
  EXPECT_EQ(names(), "cba");
  EXPECT_EQ(MoveTwoColorPresetDown(list, 3), -1);  // "Custom"
  // 126 + 2 = 128 bytes, one more than fits. The cut drops the whole two-byte character, so the
  // stored name stays valid UTF-8.
  std::string longName = std::string(126, 'x') + "\xC3\xA9";  // é would be cut in half
  ASSERT_TRUE(AddTwoColorPreset(list, longName, Block(0, 0, 0, 0, 0)));
  EXPECT_EQ(std::string(list[0].name), std::string(126, 'x'));
  // Filled up to the limit, the list refuses even a valid name.
  list.resize(TWO_COLOR_PRESET_LIMIT);
  EXPECT_FALSE(AddTwoColorPreset(list, "one too many", Block(0, 0, 0, 0, 0)));
}

}  // namespace
