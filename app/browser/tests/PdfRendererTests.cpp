/*
 * Drives CPdfRenderer through a real library file and small generated documents, and checks
 * results by return codes, picture sizes and the files left in the temporary folder. One test
 * builds a renderer per configuration and compares what Load answers with what rendering then
 * achieves. The others share a fixture that is already loaded with every format switched on, and
 * follow a document from rendering, through the lookup of its picture, to Unload. Failed renders
 * have to leave the output buffer, the lookup and the temporary folder as they were.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PdfTestDocuments.h"
#include "browser/PdfRenderer.h"
#include "testing/TestEnvironment.h"
#include "vfs/VfsManager.h"

namespace fs = std::filesystem;

namespace {

// An OEM data file with the given [Format] lines.
std::string OemFile(const std::string& lines) {
  const fs::path file = vmbtest::MakeScratchDir("oem") / "oem.dat";
  vmbtest::WriteFile(file, "[Format]\n" + lines);
  return file.string();
}

// Adds one for each entry with the extension .tmp in the shared temporary root. The count is
// absolute, so the expected 3 and 0 hold only if no .tmp file was there before the test began.
int TempFileCount() {
  int n = 0;
  for (const auto& e : fs::directory_iterator(CVfsManager::Instance().GetTempRoot())) {
    n += e.path().extension() == ".tmp";
  }
  return n;
}

TEST(PdfRenderer, LoadFollowsTheSwitchesAndTheLibrary) {
  struct Case {
    const char* what;
    std::string oem;
    std::string library;
    // The answer of Load is kept apart from whether rendering works: with EPS on and a library
    // path that does not exist, Load is still expected to return 1 while both renders fail.
    int loaded;
    bool renders;
  } cases[] = {
      {"no OEM file", (vmbtest::MakeScratchDir() / "none.dat").string(), VMBPDF_FILE, 0, false},
      {"all off", OemFile("PDF=0\nPS=0\n"), VMBPDF_FILE, 0, false},
      {"PDF on", OemFile("PDF=1\nPS=0\n"), VMBPDF_FILE, 1, true},
      {"EPS on, library missing", OemFile("EPS=1\n"), "/nonexistent/libVMBPDF.so", 1, false},
      {"PS on, library without the entry", OemFile("PS=1\n"), OTHER_LIBRARY_FILE, 0, false},
  };
  const fs::path dir = vmbtest::MakeScratchDir("docs");
  vmbtest::WriteFile(dir / "a.pdf", vmbpdftest::MakePdf({{200, 100}}));
  // PostScript is handed to the library even when only PDF is switched on.
  vmbtest::WriteFile(dir / "b.ps", vmbpdftest::MakePostScript());
  for (const Case& c : cases) {
    // A new renderer for each case keeps a library loaded by one case from serving the next.
    CPdfRenderer renderer;
    EXPECT_EQ(renderer.Load(c.oem, c.library), c.loaded) << c.what;
    for (const char* doc : {"a.pdf", "b.ps"}) {
      char out[CPdfRenderer::kPathBufferSize] = {};
      EXPECT_EQ(renderer.RenderToJpeg((dir / doc).c_str(), out), c.renders ? 1 : 0) << c.what << " " << doc;
    }
  }
}

class PdfRendererLoaded : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on a
  // loaded renderer.
  void SetUp() override { ASSERT_EQ(renderer.Load(OemFile("PDF=1\nPS=1\nEPS=1\n"), VMBPDF_FILE), 1); }

  // Folds the result and the path into one value: an empty string means that rendering failed.
  std::string Render(const fs::path& doc) {
    char out[CPdfRenderer::kPathBufferSize] = {};
    return renderer.RenderToJpeg(doc.c_str(), out) ? std::string(out) : std::string();
  }
  // Asks only for the picture remembered from an earlier render; an empty string means that there
  // is none.
  std::string Found(const fs::path& doc) {
    char out[CPdfRenderer::kPathBufferSize] = {};
    return renderer.FindRendered(doc.c_str(), out) ? std::string(out) : std::string();
  }

  CPdfRenderer renderer;
};

TEST_F(PdfRendererLoaded, RemembersTheFirstPageOfEachDocumentByItsWholePath) {
  const fs::path one = vmbtest::MakeScratchDir("one");
  const fs::path two = vmbtest::MakeScratchDir("two");
  // The second page has the sides swapped, so rendering it instead of the first would give a tall
  // picture and fail the size check below.
  vmbtest::WriteFile(one / "doc.pdf", vmbpdftest::MakePdf({{200, 100}, {100, 200}}));
  vmbtest::WriteFile(two / "doc.pdf", vmbpdftest::MakeEps());  // same name, another kind
  EXPECT_EQ(renderer.IsRendered((one / "doc.pdf").c_str()), 0);

  const std::string first = Render(one / "doc.pdf");
  const std::string other = Render(two / "doc.pdf");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(other.empty());
  EXPECT_NE(first, other);
  // The first page, in the instance's temporary folder.
  EXPECT_EQ(vmbpdftest::JpegSize(first), (std::pair{267, 133}));
  EXPECT_EQ(vmbpdftest::JpegSize(other), (std::pair{200, 100}));
  EXPECT_EQ(fs::path(first).parent_path(), fs::path(CVfsManager::Instance().GetTempRoot()).parent_path());
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(fs::path(first).filename().string().rfind("pdf", 0), 0u);
  EXPECT_EQ(Found(one / "doc.pdf"), first);
  EXPECT_EQ(Found(two / "doc.pdf"), other);

  // A second render renders again and keeps the new file; the old pages
  // stay where they were and are never reused for another render.
  const std::string again = Render(one / "doc.pdf");
  ASSERT_FALSE(again.empty());
  EXPECT_NE(again, first);
  EXPECT_EQ(Found(one / "doc.pdf"), again);
  EXPECT_TRUE(fs::exists(first));
  // Three renders, three files: the first picture of one/doc.pdf, the one of two/doc.pdf and the
  // repeated one.
  EXPECT_EQ(TempFileCount(), 3);

  // Unload has to forget both documents and delete all three files, including the replaced picture
  // that no lookup returns any more.
  renderer.Unload();
  EXPECT_EQ(renderer.IsRendered((one / "doc.pdf").c_str()), 0);
  EXPECT_EQ(Found(two / "doc.pdf"), "");
  EXPECT_EQ(TempFileCount(), 0);
}

TEST_F(PdfRendererLoaded, DamagedDocumentsAreRefused) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string pdf = vmbpdftest::MakePdf({{200, 100}});
  vmbtest::WriteFile(dir / "cut.pdf", pdf.substr(0, 40));
  vmbtest::WriteFile(dir / "junk.pdf", "%PDF-1.7\n%%EOF\n");
  vmbtest::WriteFile(dir / "broken.ps", "%!PS\nnosuchoperator showpage\n");
  for (const char* name : {"cut.pdf", "junk.pdf", "broken.ps", "missing.pdf"}) {
    // The preset text shows whether a failed render writes to the caller's buffer.
    char out[CPdfRenderer::kPathBufferSize] = "untouched";
    EXPECT_EQ(renderer.RenderToJpeg((dir / name).c_str(), out), 0) << name;
    EXPECT_STREQ(out, "untouched") << name;
    EXPECT_EQ(renderer.IsRendered((dir / name).c_str()), 0) << name;
  }
  EXPECT_EQ(TempFileCount(), 0);
}

}  // namespace
