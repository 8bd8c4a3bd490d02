/*
 * Sends generated documents through gfnIVmbPDF and checks the JPEG files that come out: their
 * names, number and pixel sizes. Each test writes its input to a scratch folder, opens it through
 * Doc, saves it and looks at the folder afterwards. Expected sizes are points converted at 96 dots
 * an inch, with the longer side held to 4096 pixels. The PostScript and EPS cases run the
 * Ghostscript program, so "gs" has to be found on the PATH.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "PdfTestDocuments.h"
#include "VMBPDF/VMBPDF.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using vmbpdftest::JpegSize;

namespace {

// Releases the document even when an ASSERT leaves the test early; p stays null when the document
// was refused.
struct Doc {
  IVmbPDF* p;
  explicit Doc(const fs::path& file) : p(gfnIVmbPDF(file.c_str())) {}
  ~Doc() {
    if (p) p->Release();
  }
};

using Size = std::pair<int, int>;

TEST(VmbPdf, SavesEveryPageOfEachKindAtItsOwnSize) {
  // At 96 dots an inch: 200 x 100 points are 267 x 133 pixels.
  struct Case {
    const char* name;
    std::string bytes;
    int type;
    // Zero for PostScript and EPS, whose pages are counted only from the files a save has
    // produced.
    int pagesBefore;
    std::vector<Size> pages;
  } cases[] = {
      {"two.pdf", vmbpdftest::MakePdf({{200, 100}, {100, 200}}), VMBPDF_TYPE_PDF, 2, {{267, 133}, {133, 267}}},
      {"two.ps", vmbpdftest::MakePostScript(), VMBPDF_TYPE_POSTSCRIPT, 0, {{192, 96}, {96, 192}}},
      {"box.eps", vmbpdftest::MakeEps(), VMBPDF_TYPE_EPS, 0, {{200, 100}}},
  };
  for (const Case& c : cases) {
    const fs::path dir = vmbtest::MakeScratchDir(c.name);
    vmbtest::WriteFile(dir / c.name, c.bytes);
    Doc doc(dir / c.name);
    ASSERT_NE(doc.p, nullptr) << c.name;
    EXPECT_EQ(doc.p->GetDocumentType(), c.type) << c.name;
    EXPECT_EQ(doc.p->GetPageCount(), c.pagesBefore) << c.name;
    ASSERT_NE(doc.p->SaveJpegPages((dir / "page%d.jpg").c_str()), 0) << c.name;
    EXPECT_EQ(doc.p->GetPageCount(), int(c.pages.size())) << c.name;
    for (size_t i = 0; i < c.pages.size(); ++i) {
      EXPECT_EQ(JpegSize((dir / ("page" + std::to_string(i + 1) + ".jpg")).string()), c.pages[i])
          << c.name << " page " << i + 1;
    }
    // One page beyond the last must not exist, which catches surplus output.
    EXPECT_FALSE(fs::exists(dir / ("page" + std::to_string(c.pages.size() + 1) + ".jpg"))) << c.name;
  }
}

TEST(VmbPdf, NamesAreTakenLiterally) {
  // A '%' in a folder, a document named like an option: neither reaches
  // Ghostscript as anything but a name.
  const fs::path dir = vmbtest::MakeScratchDir() / "50% off";
  vmbtest::WriteFile(dir / "-sDEVICE=txtwrite.eps", vmbpdftest::MakeEps());
  Doc doc(dir / "-sDEVICE=txtwrite.eps");
  ASSERT_NE(doc.p, nullptr);
  // Only "%d" is replaced; "%s", "%x" and the '%' of the folder must survive in the file name.
  ASSERT_NE(doc.p->SaveJpegPages((dir / "%s%x page%d.jpg").c_str()), 0);
  EXPECT_EQ(JpegSize((dir / "%s%x page1.jpg").string()), (Size{200, 100}));
}

TEST(VmbPdf, HugePagesAreCapped) {
  const fs::path dir = vmbtest::MakeScratchDir();
  // At 96 dpi this page would be 19200 x 9600 pixels; the cap lowers both directions alike, so the
  // 2:1 shape stays.
  vmbtest::WriteFile(dir / "poster.pdf", vmbpdftest::MakePdf({{14400, 7200}}));
  Doc doc(dir / "poster.pdf");
  ASSERT_NE(doc.p, nullptr);
  ASSERT_NE(doc.p->SaveJpegPages((dir / "p%d.jpg").c_str()), 0);
  EXPECT_EQ(JpegSize((dir / "p1.jpg").string()), (Size{4096, 2048}));
}

TEST(VmbPdf, RefusesWhatItCannotOpenOrSave) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string pdf = vmbpdftest::MakePdf({{200, 100}});
  vmbtest::WriteFile(dir / "junk.pdf", "%PDF-1.4\nthis is no document at all\n");
  vmbtest::WriteFile(dir / "text.pdf", "just words");
  vmbtest::WriteFile(dir / "empty.pdf", "");
  // junk.pdf carries the PDF mark and fails only when poppler loads it; the next two have no mark,
  // and missing.pdf is never written.
  for (const char* name : {"junk.pdf", "text.pdf", "empty.pdf", "missing.pdf"}) {
    EXPECT_EQ(gfnIVmbPDF((dir / name).c_str()), nullptr) << name;
  }
  EXPECT_EQ(gfnIVmbPDF(nullptr), nullptr);

  // Patterns need exactly one "%d".
  vmbtest::WriteFile(dir / "ok.pdf", pdf);
  {
    Doc doc(dir / "ok.pdf");
    ASSERT_NE(doc.p, nullptr);
    // The empty pattern leaves just the folder's path, which is refused for having no "%d".
    for (const char* pattern : {"page.jpg", "page%d-%d.jpg", ""}) {
      EXPECT_EQ(doc.p->SaveJpegPages((dir / pattern).c_str()), 0) << pattern;
    }
    EXPECT_EQ(doc.p->SaveJpegPages(nullptr), 0);
  }

  // PostScript that fails half-way leaves no pages behind.
  vmbtest::WriteFile(dir / "bad.ps", "%!PS\n0 0 72 72 rectfill showpage\nnosuchoperator\n");
  // Opening looks only at the first bytes, so the faulty operator shows up when the pages are
  // saved.
  Doc bad(dir / "bad.ps");
  ASSERT_NE(bad.p, nullptr);
  EXPECT_EQ(bad.p->SaveJpegPages((dir / "bad%d.jpg").c_str()), 0);
  // Page 1 is finished before the bad operator is reached, so its file can exist by then and has
  // to be removed.
  EXPECT_FALSE(fs::exists(dir / "bad1.jpg"));
}

}  // namespace
