// Every layout printed without a dialog to a PDF printer of the test's own
// print server: the pages and paper of the PDF it wrote. And printing on a
// desktop without any printer ends at once with a message.
#include <gtest/gtest.h>
#include <cups/cups.h>
#include <wx/cmndata.h>
#include <wx/image.h>
#include <wx/imagpng.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ResourceLibrary.h"
#include "print/PageSetup.h"
#include "print/PrintLayouts.h"
#include "settings/SettingsStore.h"
#include "testing/PrivateCups.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "testing/TestProfiles.h"
#include "vmbBuf/vmbBuf.h"
#include <lcms2.h>
#include "vmbDesc/vmbDesc.h"
#include "print/PrintDialogs.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace {

std::vector<std::string> PdfPictures(int count) {
  const auto dir = vmbtest::MakeScratchDir("pictures");
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i)
    files.push_back(vmbtest::WritePicture(dir / ("p" + std::to_string(i) + ".png"),
                                          vmbtest::MakeGradient(90, 60, 3, i), vmbtest::PictureFormat::Png)
                        .string());
  return files;
}

class PrintToPdfTest : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    lib_ = LoadResourceLibrary("Vmb_Res");
    ASSERT_NE(lib_, nullptr);
    AfxSetResourceHandle(lib_);
  }
  void TearDown() override {
    UiTest::TearDown();
    AfxSetResourceHandle(nullptr);
    FreeResourceLibrary(lib_);
  }
  HINSTANCE lib_ = nullptr;
};

TEST_F(PrintToPdfTest, WithoutAnyPrinterPrintingEndsAtOnceWithAMessage) {
  const auto nowhere = vmbtest::TempDir() / "no-server.sock";
  ::setenv("CUPS_SERVER", nowhere.c_str(), 1);
  cupsSetServer(nowhere.c_str());
  vmbuitest::MessageBoxRecorder boxes;
  EXPECT_FALSE(RunPrintLayout(nullptr, PrintLayoutKind::kCard, PdfPictures(1), PrintAction::kPrint));
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("No printer"), std::string::npos) << boxes.Texts()[0];
  cupsSetServer(nullptr);
  ::unsetenv("CUPS_SERVER");
}

TEST_F(PrintToPdfTest, EachLayoutPrintsItsPagesOnThePrintersPaper) {
  vmbtest::PrivateCups cups;
  ASSERT_TRUE(cups.Ready()) << cups.Problem();
  ASSERT_TRUE(cups.AddPdfQueue("Photos", "A4")) << cups.Problem();
  CSettingsStore store;
  store.WriteInt("Print\\Image", "Picture per Page", 4);
  store.WriteInt("Print\\Image", "Copy per Image", 2);
  store.WriteInt("Print\\Thumbnail", "Thumbnail Across", 3);
  store.WriteInt("Print\\Thumbnail", "Thumbnail Down", 4);
  store.WriteInt("Print\\Special Layout", "One Image Per Sheet", 1);
  store.WriteInt("Print\\Card", "Card Crop", 0);  // the whole picture as large as the card takes

  // Where the last page has a picture and where it is blank, in fractions
  // of the page: the card's picture fills the top half of the sheet; the
  // pictures' third page holds the fifth picture twice in the top row of
  // cells.
  struct Spot {
    double x, y;
    bool white;
  };
  struct Case {
    const char* name;
    PrintLayoutKind kind;
    int pictures;
    int pages;
    std::vector<Spot> lastPage;
  };
  const std::vector<Case> cases = {
      {"card", PrintLayoutKind::kCard, 3, 3, {{0.5, 0.25, false}, {0.5, 0.75, true}}},
      {"image", PrintLayoutKind::kImage, 5, 3,
       {{0.25, 0.25, false}, {0.75, 0.25, false}, {0.25, 0.75, true}, {0.75, 0.75, true}}},
      {"special", PrintLayoutKind::kSpecial, 2, 2, {}},
      {"contact sheet", PrintLayoutKind::kThumbnail, 23, 2, {}}};
  for (const Case& c : cases) {
    vmbuitest::MessageBoxRecorder boxes;
    ASSERT_TRUE(RunPrintLayout(nullptr, c.kind, PdfPictures(c.pictures), PrintAction::kPrint)) << c.name;
    EXPECT_EQ(boxes.Count(), 0u) << c.name;
    const auto pdf = cups.TakeOutput("Photos");
    ASSERT_FALSE(pdf.empty()) << c.name << ": " << cups.Problem();
    vmbtest::PdfInfo info;
    ASSERT_TRUE(vmbtest::ReadPdfInfo(pdf, info)) << c.name;
    EXPECT_EQ(info.pages, c.pages) << c.name;
    for (const auto& size : info.sizes) {
      EXPECT_NEAR(size.width, 595.3, 1.5) << c.name;
      EXPECT_NEAR(size.height, 841.9, 1.5) << c.name;
    }
    vmbtest::PdfPageImage page;
    ASSERT_TRUE(vmbtest::RenderPdfPage(pdf, info.pages, 20, page)) << c.name;
    for (const Spot& s : c.lastPage)
      EXPECT_EQ(page.IsWhiteAt(s.x, s.y), s.white) << c.name << " at " << s.x << "," << s.y;
  }

  // Another default printer with another paper: the job follows it.
  ASSERT_TRUE(cups.AddPdfQueue("Letters", "Letter")) << cups.Problem();
  ApplicationPrintData() = wxPrintData();
  ASSERT_TRUE(RunPrintLayout(nullptr, PrintLayoutKind::kCard, PdfPictures(1), PrintAction::kPrint));
  const auto pdf = cups.TakeOutput("Letters");
  ASSERT_FALSE(pdf.empty()) << cups.Problem();
  vmbtest::PdfInfo info;
  ASSERT_TRUE(vmbtest::ReadPdfInfo(pdf, info));
  EXPECT_EQ(info.pages, 1);
  EXPECT_NEAR(info.sizes[0].width, 612, 1.5);
  EXPECT_NEAR(info.sizes[0].height, 792, 1.5);
}

// A contact sheet of a camera's picture with a description: the printed
// page carries its description, file name and camera settings as text.
TEST_F(PrintToPdfTest, AContactSheetPrintsItsCaptions) {
  vmbtest::PrivateCups cups;
  ASSERT_TRUE(cups.Ready()) << cups.Problem();
  ASSERT_TRUE(cups.AddPdfQueue("Photos", "A4")) << cups.Problem();
  const auto dir = vmbtest::MakeScratchDir("camera");
  const auto picture = dir / "nikon.jpg";
  std::filesystem::copy_file(std::filesystem::path(VMB_CAMERA_EXIF_DIR) / "NikonD70.jpg", picture);
  ASSERT_TRUE(vmbDesc_SaveDesc(nullptr, picture.c_str(), "Harbour at dawn"));
  CSettingsStore store;
  store.WriteInt("Print\\Thumbnail", "Thumbnail Across", 2);
  store.WriteInt("Print\\Thumbnail", "Thumbnail Down", 2);

  ASSERT_TRUE(RunPrintLayout(nullptr, PrintLayoutKind::kThumbnail, {picture.string()}, PrintAction::kPrint));
  const auto pdf = cups.TakeOutput("Photos");
  ASSERT_FALSE(pdf.empty()) << cups.Problem();
  const std::string text = vmbtest::ReadPdfText(pdf);
  for (const char* line : {"Harbour at dawn", "nikon.jpg", "1/60, F/4.5, 105 mm, Flash"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in:\n" << text;

  // The printed page as a picture, to look at.
  vmbtest::PdfPageImage page;
  ASSERT_TRUE(vmbtest::RenderPdfPage(pdf, 1, 60, page));
  wxImage shown(page.width, page.height, page.rgb.data(), true);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  EXPECT_TRUE(shown.SaveFile((vmbuitest::ScreenshotDir() / "print-pdf-contact-sheet.png").string(), wxBITMAP_TYPE_PNG));
}

// With colour management on, a printed page holds the colours the chosen
// printer profile gives (here a printer that cannot print deep black), as
// Little CMS computes them; turned off, the picture's own colours.
TEST_F(PrintToPdfTest, APrintedPageTakesThePrinterProfilesColours) {
  vmbtest::PrivateCups cups;
  ASSERT_TRUE(cups.Ready()) << cups.Problem();
  ASSERT_TRUE(cups.AddPdfQueue("Photos", "A4")) << cups.Problem();
  const char* data = std::getenv("XDG_DATA_HOME");
  ASSERT_TRUE(data && *data);
  const auto icc = std::filesystem::path(data) / "color" / "icc";
  std::filesystem::create_directories(icc);
  ASSERT_TRUE(vmbtest::WriteShallowPrinterProfile(icc / "shallow.icc"));
  const auto dir = vmbtest::MakeScratchDir("printed colours");
  vmbtest::Picture dark;
  dark.width = 120;
  dark.height = 90;
  dark.pixels.assign(size_t(120) * 90 * 3, 0);
  const std::string picture = vmbtest::WritePicture(dir / "dark.png", dark, vmbtest::PictureFormat::Png).string();
  CSettingsStore().WriteInt("Print\\Card", "Card Crop", 0);

  // Black through the printer's profile, by Little CMS itself.
  cmsHPROFILE chain[4] = {cmsCreate_sRGBProfile(), cmsOpenProfileFromFile((icc / "shallow.icc").c_str(), "r"), nullptr,
                          cmsCreate_sRGBProfile()};
  chain[2] = chain[1];
  cmsUInt32Number intents[4] = {INTENT_RELATIVE_COLORIMETRIC, INTENT_RELATIVE_COLORIMETRIC,
                                INTENT_RELATIVE_COLORIMETRIC, INTENT_RELATIVE_COLORIMETRIC};
  cmsBool bpc[4] = {FALSE, FALSE, FALSE, FALSE};
  cmsFloat64Number adaptation[4] = {0, 0, 0, 0};
  cmsHTRANSFORM t =
      cmsCreateExtendedTransform(nullptr, 4, chain, bpc, intents, adaptation, nullptr, 0, TYPE_RGB_8, TYPE_RGB_8, 0);
  ASSERT_NE(t, nullptr);
  const unsigned char black[3] = {0, 0, 0};
  unsigned char expected[3] = {};
  cmsDoTransform(t, black, expected, 1);
  cmsDeleteTransform(t);
  cmsCloseProfile(chain[0]);
  cmsCloseProfile(chain[1]);
  cmsCloseProfile(chain[3]);
  ASSERT_GT(expected[0], 30);

  struct Case {
    const char* name;
    BOOL on;
    int value;
  } cases[] = {{"on", TRUE, expected[0]}, {"off", FALSE, 0}};
  gfnSetDisplayColorMatch(0, "");
  for (const Case& c : cases) {
    gfnSetCmykDefault(c.on, "shallow.icc", INTENT_RELATIVE_COLORIMETRIC);
    ASSERT_TRUE(RunPrintLayout(nullptr, PrintLayoutKind::kCard, {picture}, PrintAction::kPrint)) << c.name;
    const auto pdf = cups.TakeOutput("Photos");
    ASSERT_FALSE(pdf.empty()) << c.name << ": " << cups.Problem();
    vmbtest::PdfPageImage page;
    ASSERT_TRUE(vmbtest::RenderPdfPage(pdf, 1, 30, page)) << c.name;
    // The middle of the card's picture, in the top half of the sheet.
    const size_t at = (size_t(page.height / 4) * page.width + page.width / 2) * 3;
    ASSERT_LT(at + 2, page.rgb.size());
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(page.rgb[at + k], c.value, 3) << c.name;
    wxImage shown(page.width, page.height, page.rgb.data(), true);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    EXPECT_TRUE(shown.SaveFile((vmbuitest::ScreenshotDir() / (std::string("print-colour-") + c.name + ".png")).string(),
                               wxBITMAP_TYPE_PNG));
  }
  gfnSetCmykDefault(TRUE, "", 0);
  gfnSetDisplayColorMatch(1, "");
}

// The margin check measures the paper of the printer the job goes to: 3.6
// inches on each side leave 30 mm or less of an A4 page's width but more
// of a letter page's.
TEST_F(PrintToPdfTest, TheMarginCheckMeasuresThePrintersPaper) {
  vmbtest::PrivateCups cups;
  ASSERT_TRUE(cups.Ready()) << cups.Problem();
  ASSERT_TRUE(cups.AddPdfQueue("Office", "A4")) << cups.Problem();
  PAGESETUP setup;
  setup.left = setup.right = 3.6;
  WritePageSetup(setup);
  ApplicationPrintData() = wxPrintData();
  {
    vmbuitest::MessageBoxRecorder boxes;
    EXPECT_FALSE(RunPrintLayout(nullptr, PrintLayoutKind::kImage, PdfPictures(1), PrintAction::kPrint));
    EXPECT_EQ(boxes.Count(), 1u);
  }
  ASSERT_TRUE(cups.AddPdfQueue("Letters", "Letter")) << cups.Problem();
  vmbuitest::MessageBoxRecorder boxes;
  EXPECT_TRUE(RunPrintLayout(nullptr, PrintLayoutKind::kImage, PdfPictures(1), PrintAction::kPrint));
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_FALSE(cups.TakeOutput("Letters").empty()) << cups.Problem();
}

// The page setup checks the margins as they were typed, before it stores
// them, in the section it was given.
TEST_F(PrintToPdfTest, PageSetupChecksTheTypedMarginsAndStoresThemInItsSection) {
  vmbtest::PrivateCups cups;
  ASSERT_TRUE(cups.Ready()) << cups.Problem();
  ASSERT_TRUE(cups.AddPdfQueue("Office", "A4")) << cups.Problem();
  ApplicationPrintData() = wxPrintData();
  vmbuitest::MessageBoxRecorder boxes;
  size_t refused = 0;
  vmbuitest::DialogScript script;
  script.Set(541, "4")
      .Set(543, "4")  // 8 inches across an A4 page leave no room
      .Press(IDOK)
      .Do([&](wxDialog*) { refused = boxes.Count(); })
      .Set(541, "1")
      .Set(543, "1.5")
      .Press(IDOK);
  script.Run([] {
    RunPageSetup(nullptr, "Own\\PageSetup");
    return INT_PTR{IDOK};
  });
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(refused, 1u);
  EXPECT_EQ(boxes.Count(), 1u);
  const PAGESETUP own = ReadPageSetup("Own\\PageSetup");
  EXPECT_EQ(own.left, 1);
  EXPECT_EQ(own.right, 1.5);
  EXPECT_EQ(ReadPageSetup().left, 0);  // the browser's page setup is left alone
}

}  // namespace
