// Number texts of dialog fields: parsing with the user's separator,
// writing with a number of decimals, rounding half away from zero.

#include <gtest/gtest.h>

#include <cmath>

#include "kdlgnum/DialogNumbers.h"

namespace {

TEST(DialogNumbers, ParsesWithTheModulesSeparator) {
  struct Case {
    char separator;
    const char* text;
    BOOL ok;
    double value;  // expected when written (NaN: left alone)
  };
  const double untouched = NAN;
  // A failing parse may still write: "1-2" answers FALSE yet stores 1, while the other rejected
  // texts leave the output alone. A dot is accepted under either separator, a comma only when it
  // is the separator.
  const Case cases[] = {
      {'.', "2.5", TRUE, 2.5},     {'.', "+3", TRUE, 3},         {'.', "-0.25", TRUE, -0.25},
      {'.', "1e3", FALSE, untouched}, {'.', "-", FALSE, untouched}, {'.', "1-2", FALSE, 1},
      {'.', "", FALSE, untouched},   {'.', "2,5", FALSE, untouched}, {',', "2,5", TRUE, 2.5},
      {',', "2.5", TRUE, 2.5},     {',', "2,5,1", FALSE, untouched}, {'.', " 2", FALSE, untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.separator) + " " + c.text);
    CDialogNumbers numbers;
    numbers.SetSeparator(c.separator);
    // 99 is no case's expected value, so finding it afterwards shows that nothing was written.
    double out = 99;
    EXPECT_EQ(numbers.ParseDialogNumber(c.text, &out), c.ok);
    // NaN compares unequal even to itself, hence isnan rather than ==.
    EXPECT_EQ(out, std::isnan(c.value) ? 99 : c.value);
  }
}

TEST(DialogNumbers, FormatsAndRounds) {
  CDialogNumbers numbers;
  EXPECT_EQ(numbers.FormatDialogNumber(2.57, 1), "2.6");
  EXPECT_EQ(numbers.FormatDialogNumber(12.5, 1), "12.5");
  // The sign must survive a whole part of zero.
  EXPECT_EQ(numbers.FormatDialogNumber(-0.04, 2), "-0.04");
  EXPECT_EQ(numbers.FormatDialogNumber(0.5, 1), "0.5");
  numbers.SetSeparator(',');
  EXPECT_EQ(numbers.FormatDialogNumber(-7.25, 2), "-7,25");
  EXPECT_EQ(RoundHalfAway(2.5), 3);
  // Adding 0.5 and taking the floor would give -2 here.
  EXPECT_EQ(RoundHalfAway(-2.5), -3);
  EXPECT_EQ(RoundHalfAway(-2.4), -2);
  EXPECT_EQ(RoundHalfAway(0.49), 0);
}

}  // namespace
