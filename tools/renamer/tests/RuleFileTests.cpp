// The rule file: the documented bytes, every kind saved and read back, and
// damaged or hostile files.

#include <gtest/gtest.h>

#include "RenameTestHost.h"
#include "renamer/RenameSession.h"

using namespace renamer;
using renamertest::AddFiles;
using renamertest::NewNames;

namespace {

struct RuleFile : ::testing::Test {
  renamertest::Host host;
  renamertest::FakeMetadata meta;
  CRenameSession session{host, meta};
  // The tests of this fixture write to the same path, so each has to write the file before loading
  // it.
  std::string path = (vmbtest::TempDir() / "rules.aur").string();
};

// Writes each value as four bytes, lowest first, whatever the machine's own order. Going through
// uint32_t keeps the shifts defined for negative values: 20 gives 14 00 00 00 and -1 gives FF four
// times.
std::string Le(std::initializer_list<int32_t> values) {
  std::string out;
  for (int32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(char((uint32_t(v) >> (8 * i)) & 0xFF));
  return out;
}

// One rule of kind 0 with its marker 20, start 1, three digits, the length 3 before "Img", then
// step 1 and an empty text after. Six values, three letters and two values make 35 bytes.
const std::string kExample = Le({1, 0, 20, 1, 3, 3}) + "Img" + Le({1, 0});

TEST_F(RuleFile, TheExampleReadsAndWritesByteForByte) {
  ASSERT_EQ(kExample.size(), 35u);
  vmbtest::WriteFile(path, kExample);
  AddFiles(session, {"x.jpg", "y.jpg", "z.jpg"});
  ASSERT_TRUE(session.LoadRuleFile(path));
  ASSERT_EQ(session.Rules().size(), 1u);
  // Loading also applies the rules, so the new names are there without another call.
  EXPECT_EQ(NewNames(session), (std::vector<std::string>{"Img001.jpg", "Img002.jpg", "Img003.jpg"}));
  const std::string again = (vmbtest::TempDir() / "again.aur").string();
  ASSERT_TRUE(session.SaveRuleFile(again));
  EXPECT_EQ(vmbtest::ReadFile(again), kExample);
}

TEST_F(RuleFile, EveryKindRoundTrips) {
  AddFiles(session, {"a1b22.jpg"});
  std::vector<CRenameRule> rules(7);
  rules[0].SetNameNumber(5, 4, "pre", -1, "post");
  rules[1].SetRenumber(3, 2, 2, -1);
  // The extension case is set to 1 so that the 0 expected at the end shows it was not saved.
  rules[2].SetCase(2, 1);
  rules[3].SetAddReplace(0, "b", 0, 0, 3, 7, "B");
  rules[4].SetCrop(1, 0, 2, 1);
  rules[5].SetRepad(1, 5);
  // A kind with no operation behind it is still accepted, saved and read back.
  rules[6].kind = 42;
  // Adding also applies the rule, and the host has no answers queued, so a rule that led to a bad
  // name would fail here.
  for (const auto& r : rules) ASSERT_TRUE(session.AddRule(r));
  ASSERT_TRUE(session.SaveRuleFile(path));
  CRenameSession loaded(host, meta);
  AddFiles(loaded, {"a1b22.jpg"});
  ASSERT_TRUE(loaded.LoadRuleFile(path));
  ASSERT_EQ(loaded.Rules().size(), rules.size());
  for (size_t i = 0; i < rules.size(); ++i) {
    const CRenameRule& a = rules[i];
    const CRenameRule& b = loaded.Rules()[i];
    EXPECT_EQ(a.kind, b.kind);
    // Fields a kind does not use are compared too; they must hold the same defaults after loading.
    EXPECT_EQ(std::tie(a.nnStart, a.nnDigits, a.nnText, a.nnStep, a.nnTextAfter, a.rnStart, a.rnGroup, a.rnDigits,
                       a.rnStep, a.nameCase, a.source, a.arText, a.dateFormat, a.exifField, a.placement, a.position,
                       a.replacement, a.cropCount, a.cropFromStart, a.cropFromEnd, a.cropDirection,
                       a.whichNumber, a.width),
              std::tie(b.nnStart, b.nnDigits, b.nnText, b.nnStep, b.nnTextAfter, b.rnStart, b.rnGroup, b.rnDigits,
                       b.rnStep, b.nameCase, b.source, b.arText, b.dateFormat, b.exifField, b.placement, b.position,
                       b.replacement, b.cropCount, b.cropFromStart, b.cropFromEnd, b.cropDirection,
                       b.whichNumber, b.width))
        << i;
  }
  // The extension case is not in the file.
  EXPECT_EQ(loaded.Rules()[2].extCase, 0);
}

TEST_F(RuleFile, DamagedAndHostileFiles) {
  const std::string caseRule = Le({2, 8, 3});
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
    // The rules in the list afterwards, also when loading fails: entries read whole before the
    // damage stay. The huge count gives 0 although a good entry follows, so it is refused before
    // any entry is read. Kind 77 has neither marker nor body, and the next entry follows at once.
    size_t rules;
  } cases[] = {
      {"empty list", Le({0}), true, 0},
      {"empty file", "", false, 0},
      {"cut in the second entry", Le({2}) + caseRule + Le({0, 20, 1}), false, 1},
      {"wrong marker", Le({2}) + caseRule + Le({1, 17, 1, 1, 1, 1}), false, 1},
      {"placement -1", Le({1, 3, 28, 0, 0, 1, 0, -1, 0, 0}), false, 0},
      {"direction -1", Le({1, 4, 16, 1, -1, 0, 0}), false, 0},
      {"step -1 is a step", Le({1, 1, 16, 1, 1, 2, -1}), true, 1},
      {"string longer than the file", Le({1, 0, 20, 1, 3, 0x7fffffff}) + "abc", false, 0},
      {"huge count", Le({0x7fffffff}) + caseRule, false, 0},
      {"kind outside the six", Le({2, 77}) + caseRule, true, 2},
  };
  for (const Case& c : cases) {
    CRenameSession s(host, meta);
    AddFiles(s, {"n.jpg"});
    vmbtest::WriteFile(path, c.bytes);
    EXPECT_EQ(s.LoadRuleFile(path), c.ok) << c.what;
    EXPECT_EQ(s.Rules().size(), c.rules) << c.what;
  }
  // Out-of-range counts are brought into range.
  vmbtest::WriteFile(path, Le({2, 0, 20, 1, 1000}) + Le({1}) + "x" + Le({1, 0}) + Le({5, 8, 1, -50}));
  CRenameSession s(host, meta);
  AddFiles(s, {"n.jpg"});
  ASSERT_TRUE(s.LoadRuleFile(path));
  ASSERT_EQ(s.Rules().size(), 2u);
  EXPECT_EQ(s.Rules()[0].nnDigits, 16);
  EXPECT_EQ(s.Rules()[1].width, 1);
  EXPECT_FALSE(s.LoadRuleFile((vmbtest::TempDir() / "missing.aur").string()));
}

}  // namespace
