// The page setup as stored, the margin check against the printer's page,
// the header and footer macros and the bands they take on a page.
#include <gtest/gtest.h>

#include "print/PageSetup.h"
#include "settings/SettingsStore.h"

namespace {

// Relies on a store without page setup values, so the defaults show through.
TEST(PageSetup, FreshStoreReadsZeroMarginsAndBandsOff) {
  const PAGESETUP s = ReadPageSetup();
  EXPECT_EQ(s.left, 0);
  EXPECT_EQ(s.top, 0);
  EXPECT_EQ(s.right, 0);
  EXPECT_EQ(s.bottom, 0);
  EXPECT_FALSE(s.enableHeader);
  EXPECT_FALSE(s.enableFooter);
  EXPECT_TRUE(s.header.empty());
  // With no margins, 31 mm leaves 310 - 300 = 10 tenths of a millimetre, which is more than 0. At
  // 30 mm nothing is left, so the width fails however tall the page is.
  EXPECT_TRUE(PageMarginsFit(s, 31, 31));
  EXPECT_FALSE(PageMarginsFit(s, 30, 200));
}

TEST(PageSetup, WrittenValuesReadBackAndKeepTheirStoredForm) {
  PAGESETUP s;
  // These fractions are exact in binary and within six decimals, so the values can be compared
  // with EXPECT_EQ after passing through text.
  s.left = 1.25;
  s.top = 0.5;
  s.right = 0.75;
  s.bottom = 2;
  s.header = "&p - &h";
  s.footer = "Page &n of &s";
  s.enableHeader = TRUE;
  s.enableFooter = FALSE;
  WritePageSetup(s);

  CSettingsStore store;
  EXPECT_EQ(store.GetString(kPageSetupSection, "Left"), "1.250000");
  EXPECT_EQ(store.GetInt(kPageSetupSection, "EnableHeader", -1), 1);
  EXPECT_EQ(store.GetInt(kPageSetupSection, "EnableFooter", -1), 0);

  const PAGESETUP r = ReadPageSetup();
  EXPECT_EQ(r.left, 1.25);
  EXPECT_EQ(r.bottom, 2);
  EXPECT_EQ(r.header, s.header);
  EXPECT_EQ(r.footer, s.footer);
  EXPECT_TRUE(r.enableHeader);
  EXPECT_FALSE(r.enableFooter);

  // Text that holds no number reads as 0; any flag but 0 as on.
  store.WriteString(kPageSetupSection, "Top", "wide");
  store.WriteInt(kPageSetupSection, "EnableFooter", 7);
  const PAGESETUP t = ReadPageSetup();
  EXPECT_EQ(t.top, 0);
  EXPECT_TRUE(t.enableFooter);
}

// Margins are in inches and the page in millimetres; the sums in the table use tenths of a
// millimetre. Two margins of 1 inch make 2 * 254 = 508, and the page less 30 mm must exceed that.
// Cases sit just above and below the limit, for each direction alone.
TEST(PageSetup, MarginsMustLeaveMoreThan30MillimetresEachWay) {
  struct Case {
    double left, right, top, bottom;
    int horzMm, vertMm;
    bool fits;
  };
  const Case cases[] = {
      {1.0, 1.0, 0, 0, 55, 279, false},  // 550 - 300 = 250 <= 508
      {1.0, 1.0, 0, 0, 81, 279, true},   // 510 > 508
      {0, 0, 1.0, 1.0, 216, 81, true},
      {0, 0, 1.0, 1.0, 216, 80, false},  // 500 <= 508: height fails alone
      {0.5, 0.5, 0.5, 0.5, 56, 56, true},  // 260 > 254
  };
  for (const Case& c : cases) {
    PAGESETUP s;
    s.left = c.left;
    s.right = c.right;
    s.top = c.top;
    s.bottom = c.bottom;
    EXPECT_EQ(PageMarginsFit(s, c.horzMm, c.vertMm), c.fits)
        << c.left << "+" << c.right << " / " << c.top << "+" << c.bottom << " on " << c.horzMm
        << "x" << c.vertMm;
  }
}

TEST(PageSetup, MacrosExpandInOrderWithoutRescanningValues) {
  HeaderFooterValues v;
  v.folderPath = "/photos/2024";
  v.today = "March 05, 2024";
  v.count = 12;
  v.page = 2;
  v.lastPage = 5;
  struct Case {
    const char* text;
    const char* expected;
  };
  // In "&&n" the first '&' starts no macro and stays, while "&n" after it becomes 2. Capital
  // letters, unknown letters and a lone '&' at the end stay as written.
  const Case cases[] = {
      {"Page &n of &s", "Page 2 of 5"},
      {"&&n", "&2"},
      {"&p/", "/photos/2024/"},
      {"&c pictures, &h", "12 pictures, March 05, 2024"},
      {"&N &x &", "&N &x &"},
      {"&n&n", "22"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatHeaderFooter(c.text, v), c.expected) << c.text;
}

TEST(PageSetup, HeaderDateUsesFullMonthTwoDigitDayAndYear) {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  // Months count from 0, so 2 is March. Noon keeps the day from changing if mktime shifts the time
  // by an hour.
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 12;
  EXPECT_EQ(FormatHeaderDate(mktime(&t)), "March 05, 2024");
}

TEST(PageSetup, BandsTakeTwoLinesEachOnlyWhenOnAndNotEmpty) {
  PAGESETUP s;
  s.left = 1;
  s.top = 0.5;
  s.right = 1;
  s.bottom = 0.5;
  // At 300 dots per inch this page is 8.5 by 11 inches. A 1 inch margin takes 300 dots, so the
  // right edge is 2550 - 300 = 2250; half an inch at the bottom gives 3300 - 150 = 3150.
  const RECT page{0, 0, 2550, 3300};
  HeaderFooterBands b = LayoutHeaderFooter(page, s, 300, 300, 50, false);
  EXPECT_EQ(b.pageArea.left, 300);
  EXPECT_EQ(b.pageArea.top, 150);
  EXPECT_EQ(b.pageArea.right, 2250);
  EXPECT_EQ(b.pageArea.bottom, 3150);
  EXPECT_FALSE(b.drawHeader);
  EXPECT_EQ(b.content.top, 150);

  s.enableHeader = TRUE;  // on but empty: no band
  s.enableFooter = TRUE;
  s.footer = "&n";
  // Two lines of 50 make a band of 100: the title runs from 150 to 250, and the footer starts at
  // 3150 - 100 = 3050. The content fills what lies between.
  b = LayoutHeaderFooter(page, s, 300, 300, 50, true);
  EXPECT_FALSE(b.drawHeader);
  EXPECT_TRUE(b.drawTitle);
  EXPECT_EQ(b.title.top, 150);
  EXPECT_EQ(b.title.bottom, 250);
  EXPECT_TRUE(b.drawFooter);
  EXPECT_EQ(b.footer.top, 3050);
  EXPECT_EQ(b.content.top, 250);
  EXPECT_EQ(b.content.bottom, 3050);

  // With text, the header takes the top band and pushes title and content down by 100 each.
  s.header = "x";
  b = LayoutHeaderFooter(page, s, 300, 300, 50, true);
  EXPECT_EQ(b.header.top, 150);
  EXPECT_EQ(b.title.top, 250);
  EXPECT_EQ(b.content.top, 350);

  // A device without a resolution is taken as 96 dots per inch.
  b = LayoutHeaderFooter(page, s, 0, 0, 10, false);
  EXPECT_EQ(b.pageArea.left, 96);
  EXPECT_EQ(b.pageArea.top, 48);
}

}  // namespace
