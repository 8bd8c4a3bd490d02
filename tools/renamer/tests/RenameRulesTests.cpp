// The rename operations, the name check and how rules are applied, undone
// and applied again.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "RenameTestHost.h"
#include "renamer/RenameSession.h"

using namespace renamer;
using renamertest::AddFiles;
using renamertest::NewNames;

namespace {

// Members are built in this order and destroyed in reverse, so host and meta exist before the
// session receives them and outlive it.
struct Fixture : ::testing::Test {
  renamertest::Host host;
  renamertest::FakeMetadata meta;
  CRenameSession session{host, meta};
};

using RenameOperations = Fixture;

// The width counts the minus sign: -1 in three places is "-01", and -12 already fills them. Longer
// numbers are not cut, a width of zero or below adds nothing, and 40 is held to 16 characters, the
// same limit that loading a rule file applies.
TEST(RenameNumbers, PaddingKeepsLongNumbersAndCountsTheSign) {
  struct Case {
    int64_t n;
    int32_t digits;
    const char* text;
  } cases[] = {{1, 3, "001"},  {0, 3, "000"},   {-1, 3, "-01"}, {-12, 3, "-12"}, {-123, 3, "-123"},
               {-5, 0, "-5"},  {-5, -7, "-5"},  {7, 0, "7"},    {1234, 2, "1234"},
               {1, 40, "0000000000000001"}};
  for (const Case& c : cases) EXPECT_EQ(PaddedNumber(c.n, c.digits), c.text) << c.n << " " << c.digits;
}

TEST(RenameNumbers, EveryDateFormat) {
  // The expected hours are in UTC. setenv changes the zone for the whole process and tzset makes
  // the C library take it up, so both have to come before the first formatting.
  setenv("TZ", "UTC", 1);
  tzset();
  const std::time_t when = 1620284889;  // 2021-05-06 07:08:09 UTC, a Thursday
  // The position in this table is the format number, 0 to 18. The order matters because rules
  // store the number: format 2, the plain "2021-05-06", is the one the picture data test asks for.
  const char* expected[] = {"2021-05-06 07-08", "2021-05-06 07-08 AM", "2021-05-06", "06-05-2021", "06-May-21",
                            "07-08",            "07-08 AM",            "2021",       "21",         "May",
                            "May",              "05",                  "Thu",        "Thursday",   "06",
                            "07",               "07",                  "08",         "AM"};
  // The loop runs to the program's own count, so a new date format needs a new entry in the table,
  // or the loop reads past its end.
  for (int i = 0; i < kDateFormatCount; ++i) EXPECT_EQ(FormatShotDate(when, i), expected[i]) << i;
  // 19 is one past the last entry. Numbers outside the list give an empty text rather than some
  // default format.
  EXPECT_EQ(FormatShotDate(when, 19), "");
  EXPECT_EQ(FormatShotDate(when, -1), "");
}

TEST_F(RenameOperations, NameAndNumberCountsEveryFile) {
  AddFiles(session, {"a.jpg", "b.jpg", "c.JPG"});
  CRenameRule up, down;
  up.SetNameNumber(1, 3, "Img", 1, "");
  ASSERT_TRUE(session.ApplyRule(up));
  EXPECT_EQ(NewNames(session), (std::vector<std::string>{"Img001.jpg", "Img002.jpg", "Img003.JPG"}));
  // Step -1 counts down from 1 through 0 to -1, and the third number shows the sign taking one of
  // the three places: "-01". The name is replaced as a whole while the extension keeps its own
  // case.
  down.SetNameNumber(1, 3, "Img", -1, "_x");
  ASSERT_TRUE(session.ApplyRule(down));
  EXPECT_EQ(NewNames(session), (std::vector<std::string>{"Img001_x.jpg", "Img000_x.jpg", "Img-01_x.JPG"}));
}

// Names and results here are without extension. Each row sets up one rule, and the loop below runs
// it on a single file in a session of its own.
TEST_F(RenameOperations, TextOperationsTable) {
  struct Case {
    const char* name;
    CRenameRule rule;
    const char* result;
  };
  std::vector<Case> cases;
  // Each lambda has its own type, hence the auto parameter. The rule is filled here and copied
  // into the row, so rows share nothing.
  auto add = [&](const char* name, const char* result, auto set) {
    CRenameRule r;
    set(r);
    cases.push_back({name, r, result});
  };
  // The name has one run of digits. Asking for the second finds none and puts the number at the
  // end, while asking for the first in the next row turns 0012 into 05.
  add("DSC_0012_b", "DSC_0012_b05", [](CRenameRule& r) { r.SetRenumber(5, 2, 2, 1); });
  add("DSC_0012_b", "DSC_05_b", [](CRenameRule& r) { r.SetRenumber(5, 1, 2, 1); });
  add("my holiday photo", "My Holiday Photo", [](CRenameRule& r) { r.SetCase(1, 0); });
  // A hyphen does not begin a new word, so the r stays small, whereas a blank does in the row
  // above.
  add("x-ray", "X-ray", [](CRenameRule& r) { r.SetCase(1, 0); });
  add("Mixed Case", "MIXED CASE", [](CRenameRule& r) { r.SetCase(2, 0); });
  add("Mixed Case", "mixed case", [](CRenameRule& r) { r.SetCase(3, 0); });
  // The first letter takes two bytes in UTF-8, so changing the case byte by byte would fail here.
  add("élan vital", "Élan vital", [](CRenameRule& r) { r.SetCase(4, 0); });
  // The fifth argument is the place: 0 front, 1 end, 2 after the number of characters given next,
  // 3 replace. Three characters in, "abcdef" becomes "abcXdef"; position 10 in the next row is
  // past the end and appends.
  add("abcdef", "abcXdef", [](CRenameRule& r) { r.SetAddReplace(0, "X", 0, 0, 2, 3, ""); });
  add("abcdef", "abcdefX", [](CRenameRule& r) { r.SetAddReplace(0, "X", 0, 0, 2, 10, ""); });
  add("abcdef", "Xabcdef", [](CRenameRule& r) { r.SetAddReplace(0, "X", 0, 0, 0, 1, ""); });
  add("abcdef", "abcdefX", [](CRenameRule& r) { r.SetAddReplace(0, "X", 0, 0, 1, 1, ""); });
  // Replacing stops after the first match, so the second "foo" stays. The next row shows that the
  // search heeds case.
  add("foofoo", "barfoo", [](CRenameRule& r) { r.SetAddReplace(0, "foo", 0, 0, 3, 1, "bar"); });
  add("FOO", "FOO", [](CRenameRule& r) { r.SetAddReplace(0, "foo", 0, 0, 3, 1, "bar"); });
  // Arguments are the count, the characters skipped at the start, those skipped at the end, and
  // the direction. Skipping "a" and cutting two removes "bc".
  add("abcdef", "adef", [](CRenameRule& r) { r.SetCrop(2, 1, 0, 0); });
  // Direction 1 works from the end: "f" is skipped and the two characters before it, "de", go.
  add("abcdef", "abcf", [](CRenameRule& r) { r.SetCrop(2, 0, 1, 1); });
  // Only four characters are left after the skip, so the cut of six takes those. In the next row
  // the skip of ten is beyond the name and nothing is cut.
  add("abcdef", "ab", [](CRenameRule& r) { r.SetCrop(6, 2, 0, 0); });
  add("abcdef", "abcdef", [](CRenameRule& r) { r.SetCrop(20, 10, 0, 0); });
  // Counts are in characters, not bytes; a cut in bytes would split these two-byte letters.
  add("äöüß", "äß", [](CRenameRule& r) { r.SetCrop(2, 1, 0, 0); });
  add("IMG_7", "IMG_007", [](CRenameRule& r) { r.SetRepad(1, 3); });
  // Leading zeros are dropped before padding, so 00012 shrinks to 012. A number that is all zeros
  // still fills the width: "000" at width two is "00".
  add("IMG_00012", "IMG_012", [](CRenameRule& r) { r.SetRepad(1, 3); });
  add("000", "000", [](CRenameRule& r) { r.SetRepad(1, 3); });
  add("000", "00", [](CRenameRule& r) { r.SetRepad(1, 2); });
  // With two numbers in the name, 0 picks the first, and 0009 stays as it is.
  add("7_of_0009", "007_of_0009", [](CRenameRule& r) { r.SetRepad(0, 3); });
  add("none", "none", [](CRenameRule& r) { r.SetRepad(1, 3); });
  for (const Case& c : cases) {
    // A fresh session for each row, so that no rule works on the result of an earlier one.
    CRenameSession s(host, meta);
    AddFiles(s, {std::string(c.name) + ".jpg"});
    ASSERT_TRUE(s.ApplyRule(c.rule)) << c.name;
    EXPECT_EQ(s.Files()[0].newName, c.result) << c.name << " kind " << c.rule.kind;
  }
  // The host is shared by all those sessions, so this covers the whole table: a rule that finds
  // nothing to change is not a problem to ask about.
  EXPECT_TRUE(host.problems.empty());
}

TEST_F(RenameOperations, CaseOfTheExtension) {
  AddFiles(session, {"a.jpg", "b.Png"});
  CRenameRule upper;
  // The first argument is the case of the name, the second that of the extension, where 1 is upper
  // and 2 lower. Zero for the name leaves it alone.
  upper.SetCase(0, 1);
  ASSERT_TRUE(session.ApplyRule(upper));
  EXPECT_EQ(NewNames(session), (std::vector<std::string>{"a.JPG", "b.PNG"}));
  CRenameRule lower;
  lower.SetCase(2, 2);
  ASSERT_TRUE(session.ApplyRule(lower));
  EXPECT_EQ(NewNames(session), (std::vector<std::string>{"A.jpg", "B.png"}));
}

TEST_F(RenameOperations, PictureDataSources) {
  AddFiles(session, {"shot.jpg", "plain.png", "broken.jpg"});
  meta.exif["shot.jpg"] = {{0, "1-250"}, {4, "1"}, {6, "Model Z"}};
  // An entry without fields still counts as having EXIF. No size is set for this file either, so
  // it yields no text in any row below.
  meta.exif["broken.jpg"] = {};
  meta.dates["shot.jpg"] = 1620284889;
  meta.sizes["plain.png"] = {640, 480};
  meta.sizes["shot.jpg"] = {4000, 3000};
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    int32_t source, format, field;
    std::vector<std::string> names;
  } cases[] = {
      {1, 2, 0, {"2021-05-06_shot.jpg", "_plain.png", "_broken.jpg"}},
      {2, 0, 0, {"1-250_shot.jpg", "640x480_plain.png", "_broken.jpg"}},
      {2, 0, 4, {"Flash_shot.jpg", "640x480_plain.png", "_broken.jpg"}},
      {2, 0, 7, {"4000x3000_shot.jpg", "640x480_plain.png", "_broken.jpg"}},
  };
  // Flag value "1" in field 4 comes out as the host's text "Flash", and field 7 gives the pixel
  // size. plain.png has no EXIF and gets its size for each of the fields tried.
  for (const Case& c : cases) {
    CRenameRule r;
    r.SetAddReplace(c.source, "", c.format, c.field, 0, 1, "");
    CRenameRule sep;
    sep.SetAddReplace(0, "_", 0, 0, 0, 1, "");
    session.ClearRules();
    // The separator goes in first and the picture text is then put in front of it. A file with no
    // text therefore shows a bare "_", which proves that the second rule ran and added nothing.
    ASSERT_TRUE(session.AddRule(sep));
    ASSERT_TRUE(session.AddRule(r));
    EXPECT_EQ(NewNames(session), c.names) << c.source << " " << c.field;
  }
  // A replacement whose text a file does not yield leaves that file alone.
  CRenameRule replace;
  // shot.jpg yields "2021-05-06", which its name does not contain, and the other two yield
  // nothing. An empty search text must not match, or an "X" would turn up in them.
  replace.SetAddReplace(1, "", 2, 0, 3, 1, "X");
  session.ClearRules();
  ASSERT_TRUE(session.AddRule(replace));
  EXPECT_EQ(NewNames(session), (std::vector<std::string>{"shot.jpg", "plain.png", "broken.jpg"}));
}

TEST_F(Fixture, CheckNewNameRefusesReservedAndBadCharacters) {
  const auto dir = AddFiles(session, {"f.jpg"});
  RENAMEFILE& f = session.Files()[0];
  f.workingName = "f";
  f.workingExt = ".jpg";
  // Reserved names are compared whole and with their case, so "con.jpg" passes. For "a|b<c" the
  // message names "<" although "|" comes first, so characters are tested in a fixed order, not in
  // that of the name.
  struct Case {
    std::string name;
    const char* why;  // empty: accepted
  } cases[] = {{"con", "reserved con"}, {"CON", ""}, {"con.jpg", ""}, {"nul", ""}, {"prn", "reserved prn"},
               {"12:30.jpg", "bad :"},   {"a|b<c", "bad <"}, {"a\\b", "bad \\"}, {"a/b", "bad /"},
               {"", "bad "}};
  for (const Case& c : cases) {
    host.problems.clear();
    // One answer is enough because a name is refused for one reason at a time. Accepted names
    // leave it unused, and the next round replaces the queue.
    host.answers = {IDOK};
    const int answer = session.CheckNewName(f, c.name);
    if (*c.why == 0) {
      EXPECT_EQ(answer, 0) << c.name;
      EXPECT_TRUE(host.problems.empty()) << c.name;
    } else {
      // 1 means skip this file, the result of OK; 2, further down, means stop everything.
      EXPECT_EQ(answer, 1) << c.name;
      ASSERT_EQ(host.problems.size(), 1u) << c.name;
      EXPECT_EQ(host.problems[0], "cannot rename f.jpg to " + c.name + " / " + c.why);
    }
  }
  // The folder and the name together stay below 260.
  f.folder = std::string(250, 'd');
  // 250 and 9 make 259, which passes; one more character reaches 260 and is refused.
  EXPECT_EQ(session.CheckNewName(f, "123456789"), 0);
  host.answers = {};
  EXPECT_EQ(session.CheckNewName(f, "1234567890"), 2);
  EXPECT_NE(host.problems.back().find("too long"), std::string::npos);
}

TEST_F(Fixture, StopRestoresEveryFileAndReapplyStartsOver) {
  AddFiles(session, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
  CRenameRule first;
  first.SetNameNumber(1, 2, "n", 1, "");
  ASSERT_TRUE(session.AddRule(first));
  // The third file's proposal holds ":" and the user stops there.
  CRenameRule bad;
  bad.SetAddReplace(0, "03", 0, 0, 3, 1, ":");
  host.answers = {IDCANCEL};
  // Only "n03" contains "03" and becomes "n:", so one question is asked. Cancel makes AddRule fail
  // and the rule is not kept in the list.
  EXPECT_FALSE(session.AddRule(bad));
  EXPECT_EQ(NewNames(session), (std::vector<std::string>{"n01.jpg", "n02.jpg", "n03.jpg", "n04.jpg", "n05.jpg"}));
  EXPECT_EQ(session.Rules().size(), 1u);
  // Skip instead: only that file keeps its name.
  host.answers = {IDOK};
  ASSERT_TRUE(session.AddRule(bad));
  EXPECT_EQ(NewNames(session), (std::vector<std::string>{"n01.jpg", "n02.jpg", "n03.jpg", "n04.jpg", "n05.jpg"}));
  CRenameRule suffix;
  suffix.SetAddReplace(0, "_x", 0, 0, 1, 1, "");
  // The single OK was used up by the rule before. This succeeds because adding a rule does not ask
  // again about earlier ones; with the queue empty, another question would mean stop.
  ASSERT_TRUE(session.AddRule(suffix));
  // Without the numbering the remaining rules run again from the original names. "c" contains no
  // "03", so the replacing rule finds nothing and asks nothing.
  session.DeleteRule(0);
  EXPECT_EQ(NewNames(session), (std::vector<std::string>{"a_x.jpg", "b_x.jpg", "c_x.jpg", "d_x.jpg", "e_x.jpg"}));
  session.ClearRules();
  EXPECT_EQ(NewNames(session), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}));
}

TEST_F(Fixture, CutOfTheWholeNameAsksFirst) {
  AddFiles(session, {"abcdef.jpg", "ab.jpg"});
  CRenameRule cut;
  // Six characters are at least the length of both names, so each would end up empty and brings
  // one question. OK keeps the old name, and ApplyRule still succeeds.
  cut.SetCrop(6, 0, 0, 0);
  host.answers = {IDOK, IDOK};
  ASSERT_TRUE(session.ApplyRule(cut));
  EXPECT_EQ(host.problems.size(), 2u);
  EXPECT_EQ(NewNames(session), (std::vector<std::string>{"abcdef.jpg", "ab.jpg"}));
  host.answers = {};
  EXPECT_FALSE(session.ApplyRule(cut));
}

TEST_F(Fixture, QuickNumberRuleFromTheFirstName) {
  struct Case {
    const char* first;
    const char* text;
    int32_t digits;
  } cases[] = {{"IMG_0042.jpg", "IMG_", 4}, {"1234.jpg", "A", 4}, {"Holiday.jpg", "Holiday", 3}};
  for (const Case& c : cases) {
    CRenameSession s(host, meta);
    AddFiles(s, {c.first, "zz.jpg"});
    ASSERT_TRUE(s.AddNumberRule());
    ASSERT_EQ(s.Rules().size(), 1u);
    EXPECT_EQ(s.Rules()[0].nnText, c.text);
    EXPECT_EQ(s.Rules()[0].nnDigits, c.digits);
    EXPECT_EQ(s.Rules()[0].nnStart, 1);
  }
  CRenameSession empty(host, meta);
  // Without files there is no first name to derive a rule from, and an ordinary rule is refused as
  // well and not stored.
  EXPECT_FALSE(empty.AddNumberRule());
  CRenameRule r;
  r.SetNameNumber(1, 3, "x", 1, "");
  EXPECT_FALSE(empty.AddRule(r));
  EXPECT_TRUE(empty.Rules().empty());
}

TEST_F(Fixture, FileListFromPaths) {
  const auto dir = vmbtest::MakeScratchDir("list");
  vmbtest::WriteFile(dir / "photo.jpg", "x");
  vmbtest::WriteFile(dir / ".profile", "x");
  vmbtest::WriteFile(dir / "a.b" / "readme", "x");
  const std::string list = "|" + (dir / "photo.jpg").string() + "||" + (dir / "missing.jpg").string() + "|" +
                           (dir / ".profile").string() + "|" + (dir / "a.b/readme").string() + "|";
  size_t i = 0;
  // The doubled and outer bars give no files, and the path that does not exist is passed over, so
  // three of the four paths remain.
  for (const std::string& p : CRenameSession::SplitList(list)) session.AddPath(p, i++);
  ASSERT_EQ(session.Files().size(), 3u);
  const auto& f = session.Files();
  EXPECT_EQ(f[0].folder, dir.string());
  // Name and extension are compared in one go, joined by a bar. A leading dot makes the whole of
  // ".profile" the extension, and the dot in the folder "a.b" does not count for "readme".
  EXPECT_EQ(f[0].currentName + "|" + f[0].currentExt, "photo|.jpg");
  EXPECT_EQ(f[1].currentName + "|" + f[1].currentExt, "|.profile");
  EXPECT_EQ(f[2].currentName + "|" + f[2].currentExt, "readme|");
  EXPECT_EQ(f[2].folder, (dir / "a.b").string());
}

}  // namespace
