/*
 * Checks the rules for typed file names and number texts. Name checks answer 0 for an acceptable
 * name, otherwise the number of the message to show.
 */
#include <gtest/gtest.h>

#include "appcommon/NameRules.h"

using namespace appcommon;

TEST(NameRules, NewFileNames) {
  EXPECT_EQ(CheckNewFileName("b"), 0u);
  EXPECT_EQ(CheckNewFileName(""), kRenameEmptyText);
  EXPECT_EQ(CheckNewFileName(".hidden"), appcore::kIdsBadFileName);
  for (char c : std::string("\\/:*?\"<>|")) {
    EXPECT_EQ(CheckNewFileName(std::string("a") + c + "b"), appcore::kIdsBadFileName) << c;
  }
  EXPECT_EQ(CheckNewFileName(" b"), kRenameLeadingBlankText);
  std::string base, ext;
  // The split is at the last dot, and the extension keeps that dot.
  SplitNameExtension("a.b.jpg", base, ext);
  EXPECT_EQ(base, "a.b");
  EXPECT_EQ(ext, ".jpg");
  SplitNameExtension("noext", base, ext);
  EXPECT_EQ(base, "noext");
  EXPECT_EQ(ext, "");
}

TEST(NameRules, NumberTextWalk) {
  // A sign is accepted only once and in front, and a single point may stand at either end;
  // exponents and commas are invalid.
  struct Case {
    const char* text;
    NumberState state;
  } cases[] = {
      {"12", NumberState::Digits},   {"-3.5", NumberState::Point}, {".5", NumberState::Point},
      {"7.", NumberState::Point},    {"-", NumberState::LoneSign}, {"", NumberState::Empty},
      {"1.2.3", NumberState::Invalid}, {"1e5", NumberState::Invalid}, {"1,5", NumberState::Invalid},
      {"--1", NumberState::Invalid}, {"3-", NumberState::Invalid},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyNumberText(c.text), c.state) << c.text;
}

TEST(NameRules, TrimmedNumberTexts) {
  EXPECT_EQ(TrimNumberText("1.500000000"), "1.5");
  // Zeros are trimmed only behind the point, which then goes too: "10.000000000" keeps the zero of
  // its 10.
  EXPECT_EQ(TrimNumberText("10.000000000"), "10");
  EXPECT_EQ(TrimNumberText("0.000000000"), "0");
  EXPECT_EQ(TrimNumberText(" 100 "), "100");
  EXPECT_EQ(FormatNumberBound(0.25), "0.25");
  EXPECT_EQ(FormatNumberBound(-2), "-2");
}
