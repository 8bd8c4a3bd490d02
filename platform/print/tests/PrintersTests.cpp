// The printer list and default paper, against a print server of the test's
// own and against none at all.
#include <gtest/gtest.h>
#include <cups/cups.h>

#include <algorithm>
#include <cstdlib>

#include "platform/Printers.h"
#include "testing/PrivateCups.h"
#include "testing/TestEnvironment.h"

namespace pp = platform::print;

namespace {

TEST(PrintersTest, WithoutAServerThereIsNoPrinterAndThePaperIsA4) {
  const auto nowhere = vmbtest::TempDir() / "no-server.sock";
  ::setenv("CUPS_SERVER", nowhere.c_str(), 1);
  cupsSetServer(nowhere.c_str());
  EXPECT_TRUE(pp::PrinterNames().empty());
  EXPECT_EQ(pp::DefaultPrinter(), "");
  for (const std::string& printer : {std::string(), std::string("Anything")}) {
    const pp::PaperSize paper = pp::DefaultPaperSize(printer);
    EXPECT_DOUBLE_EQ(paper.widthMm, 210.0);
    EXPECT_DOUBLE_EQ(paper.heightMm, 297.0);
  }
  cupsSetServer(nullptr);
  ::unsetenv("CUPS_SERVER");
}

TEST(PrintersTest, ListsThePrintersAndTellsEachOnesDefaultPaper) {
  vmbtest::PrivateCups cups;
  ASSERT_TRUE(cups.Ready()) << cups.Problem();
  ASSERT_TRUE(cups.AddPdfQueue("Office", "A4", false)) << cups.Problem();
  ASSERT_TRUE(cups.AddPdfQueue("Letters", "Letter", true)) << cups.Problem();

  auto names = pp::PrinterNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Letters", "Office"}));
  EXPECT_EQ(pp::DefaultPrinter(), "Letters");
  // A job goes to the chosen printer while it is listed, else the default.
  EXPECT_EQ(pp::JobPrinter("Office"), "Office");
  EXPECT_EQ(pp::JobPrinter("Gone"), "Letters");
  EXPECT_EQ(pp::JobPrinter(""), "Letters");

  struct Case {
    std::string printer;
    double width, height;
  };
  for (const Case& c : {Case{"", 215.9, 279.4}, Case{"Letters", 215.9, 279.4}, Case{"Office", 210.0, 297.0},
                        Case{"Missing", 210.0, 297.0}}) {
    const pp::PaperSize paper = pp::DefaultPaperSize(c.printer);
    EXPECT_NEAR(paper.widthMm, c.width, 0.5) << c.printer;
    EXPECT_NEAR(paper.heightMm, c.height, 0.5) << c.printer;
  }
}

}  // namespace

TEST(PaperCode, ByServerNameElseBySize) {
  using platform::print::PaperCode;
  using platform::print::PaperSize;
  const struct {
    PaperSize paper;
    int code;
  } cases[] = {
      {{210, 297, "iso_a4_210x297mm"}, 9},
      {{215.9, 279.4, "na_letter_8.5x11in"}, 1},
      {{297, 210, ""}, 9},            // A4 told by its size, either way round
      {{148.2, 209.8, "custom"}, 11},  // within half a millimetre of A5
      {{100, 150, "om_photo_100x150mm"}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PaperCode(c.paper), c.code) << c.paper.name << " " << c.paper.widthMm;
}
