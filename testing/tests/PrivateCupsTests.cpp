// The private print server: a job sent to its PDF queue comes out as a PDF
// of the queue's paper, and the system's server setting is back afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testing/PrivateCups.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

namespace {

TEST(PrivateCupsTest, PrintsAJobToAPdfOfTheQueuesPaperAndPutsTheServerBack) {
  ::setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
  {
    vmbtest::PrivateCups cups;
    ASSERT_TRUE(cups.Ready()) << cups.Problem();
    EXPECT_EQ(std::string(std::getenv("CUPS_SERVER")), cups.Socket().string());
    ASSERT_TRUE(cups.AddPdfQueue("Sheets", "A4")) << cups.Problem();

    // A picture: its filter needs no fonts, which a fresh machine may lack.
    const auto picture = vmbtest::WritePicture(vmbtest::TempDir() / "page.png", vmbtest::MakeGradient(60, 40),
                                               vmbtest::PictureFormat::Png);
    ASSERT_EQ(vmbtest::RunProgram({"/usr/bin/lp", "-h", cups.Socket().string(), "-d", "Sheets", picture.string()}), 0);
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
