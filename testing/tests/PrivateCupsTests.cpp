// The private print server: a job sent to its PDF queue comes out as a PDF
// of the queue's paper, and the system's server setting is back afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testing/PrivateCups.h"
#include "testing/TestEnvironment.h"

namespace {

TEST(PrivateCupsTest, PrintsAJobToAPdfOfTheQueuesPaperAndPutsTheServerBack) {
  ::setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
  {
    vmbtest::PrivateCups cups;
    ASSERT_TRUE(cups.Ready()) << cups.Problem();
    EXPECT_EQ(std::string(std::getenv("CUPS_SERVER")), cups.Socket().string());
    ASSERT_TRUE(cups.AddPdfQueue("Sheets", "A4")) << cups.Problem();

    const auto text = vmbtest::TempDir() / "note.txt";
    vmbtest::WriteFile(text, "one page of text\n");
    ASSERT_EQ(vmbtest::RunProgram({"/usr/bin/lp", "-h", cups.Socket().string(), "-d", "Sheets", text.string()}), 0);
    const auto pdf = cups.TakeOutput("Sheets");
    ASSERT_FALSE(pdf.empty()) << cups.Problem();
    vmbtest::PdfInfo info;
    ASSERT_TRUE(vmbtest::ReadPdfInfo(pdf, info));
    EXPECT_EQ(info.pages, 1);
    EXPECT_NEAR(info.sizes[0].width, 595.3, 1.0);
    EXPECT_NEAR(info.sizes[0].height, 841.9, 1.0);
  }
  EXPECT_EQ(std::string(std::getenv("CUPS_SERVER")), "/nonexistent/cups.sock");
  ::unsetenv("CUPS_SERVER");
}

}  // namespace
