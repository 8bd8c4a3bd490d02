#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/wait.h>

#include "AlbumTestSupport.h"
#include "albumgen/AlbumGenerator.h"

namespace fs = std::filesystem;
using namespace albumgen;
using albumtest::TempFolder;

namespace {

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

CAlbumGenerator SeventeenPictures(const std::string& folder, int columns, int rows) {
  CAlbumGenerator gen(albumtest::Resources());
  AlbumSettings s;
  s.columns = columns;
  s.rows = rows;
  s.useHeader = true;
  s.header.texts = {"Summer"};
  s.header.faceName = "Arial";
  s.header.size = 4;
  s.header.color = 0x203040;
  gen.SetSettings(s);
  gen.SetAlbumFolder(folder);
  for (int i = 1; i <= 17; ++i) {
    gen.pictures.push_back("p" + std::to_string(i) + ".jpg");
    gen.thumbnails.push_back("img" + std::to_string(i) + ".jpg");
  }
  return gen;
}

class CancelAfter : public AlbumProgress {
 public:
  explicit CancelAfter(int checks) : left_(checks) {}
  void SetText(const std::string&) override {}
  void Step(int) override {}
  bool IsCancelled() override { return --left_ < 0; }

 private:
  int left_;
};

}  // namespace

// The whole thumbnail album of 17 pictures in 4 x 4 cells, page for page
// against pages checked by hand (and by an HTML checker).
TEST(AlbumGenerator, SeventeenPicturesMatchGoldenPages) {
  TempFolder t;
  CAlbumGenerator gen = SeventeenPictures(t.Path(), 4, 4);
  ASSERT_EQ(gen.Generate(nullptr), 1);
  std::set<std::string> expected = {"index.html", "Thum1.html", "Thum2.html", "navigator_s.gif",
                                    "navigator_t.gif"};
  for (int i = 1; i <= 17; ++i) expected.insert("Image" + std::to_string(i) + ".html");
  EXPECT_EQ(Listing(t / ""), expected);
  const bool update = std::getenv("ALBUMGEN_UPDATE_GOLDEN") != nullptr;
  for (const char* page : {"index.html", "Thum1.html", "Thum2.html", "Image1.html", "Image5.html",
                           "Image17.html"}) {
    const fs::path golden = fs::path(ALBUMGEN_GOLDEN) / "seventeen" / page;
    if (update) {
      fs::create_directories(golden.parent_path());
      fs::copy_file(t / page, golden, fs::copy_options::overwrite_existing);
    }
    EXPECT_EQ(ReadText(t / page), ReadText(golden)) << page;
  }
  // The navigator pictures are the library's own bytes.
  EXPECT_EQ(ReadText(t / "navigator_s.gif").substr(0, 6), "GIF89a");
}

TEST(AlbumGenerator, OnePageAlbumHasNoNavigatorAndFrameStylesSplitTheScreen) {
  TempFolder t;
  CAlbumGenerator gen = SeventeenPictures(t.Path(), 5, 4);
  AlbumSettings s = gen.Settings();
  s.frameStyle = 1;
  gen.SetSettings(s);
  ASSERT_EQ(gen.Generate(nullptr), 1);
  const auto names = Listing(t / "");
  EXPECT_FALSE(names.count("navigator_s.gif"));
  EXPECT_FALSE(names.count("navigator_t.gif"));  // split frames: image pages have no navigation
  EXPECT_EQ(ReadText(t / "Thum1.html").find("<map"), std::string::npos);
  const std::string index = ReadText(t / "index.html");
  EXPECT_NE(index.find("<frameset  cols=\"25%,75%\">"), std::string::npos) << index;
  EXPECT_EQ(index.find("noresize"), std::string::npos);
}

TEST(AlbumGenerator, UnixNamesAndExistingFilesGiveUniqueNames) {
  TempFolder t;
  std::ofstream(t / "thum1.html") << "mine";
  CAlbumGenerator gen = SeventeenPictures(t.Path(), 4, 4);
  AlbumSettings s = gen.Settings();
  s.unixNames = true;
  s.indexName = "Index Page.html";
  gen.SetSettings(s);
  ASSERT_EQ(gen.Generate(nullptr), 1);
  EXPECT_EQ(gen.StartPageName(), "indexpage.html");
  const auto names = Listing(t / "");
  EXPECT_TRUE(names.count("indexpage.html"));
  EXPECT_TRUE(names.count("thum1_1.html"));
  EXPECT_TRUE(names.count("thum2.html"));
  EXPECT_EQ(ReadText(t / "thum1.html"), "mine");
  EXPECT_NE(ReadText(t / "indexpage.html").find("src=\"thum1_1.html\""), std::string::npos);

  std::string out;
  EXPECT_TRUE(MakeUniqueFileName("/some/where/My Photo.JPG", out, t.Path(), "jpg", true));
  EXPECT_EQ(out, t.Path() + "myphoto.jpg");
  EXPECT_TRUE(MakeUniqueFileName("/pics/a.b.tif", out, "", "jpg", false));
  EXPECT_EQ(out, "/pics/a.b.jpg");
  const std::string longName(300, 'x');
  EXPECT_FALSE(MakeUniqueFileName(longName + ".jpg", out, t.Path(), "jpg", false));
}

TEST(AlbumGenerator, PictureFiveLinksUpToItsThumbnailPage) {
  TempFolder t;
  CAlbumGenerator gen = SeventeenPictures(t.Path(), 4, 1);
  ASSERT_EQ(gen.Generate(nullptr), 1);
  const std::string page = ReadText(t / "Image5.html");
  // first, previous, thumbnails (up), next, last over navigator_t.gif
  EXPECT_NE(page.find("a href=\"Thum2.html\" target=thumbnail alt=\"Thumbnails\""),
            std::string::npos) << page;
  EXPECT_NE(page.find("<img src=\"navigator_t.gif\""), std::string::npos);
}

TEST(AlbumGenerator, CancelDeletesWhatWasMadeButNeverTheSources) {
  TempFolder t;
  TempFolder sources;
  std::ofstream(sources / "p1.jpg") << "source";
  CAlbumGenerator gen = SeventeenPictures(t.Path(), 4, 4);
  AlbumSettings s = gen.Settings();
  s.linkSources = true;
  gen.SetSettings(s);
  gen.pictures[0] = (sources / "p1.jpg").string();
  for (int i = 0; i < 17; ++i) std::ofstream(t / gen.thumbnails[static_cast<size_t>(i)]) << "t";
  CancelAfter cancel(4);  // both thumbnail pages, then three picture pages
  EXPECT_EQ(gen.Generate(&cancel), 0);
  EXPECT_EQ(Listing(t / ""), std::set<std::string>{"index.html"});
  EXPECT_TRUE(fs::exists(sources / "p1.jpg"));
}

// A page that cannot be written (its name is taken by a folder, here one
// that appears while the album is made) ends the album with its name: no
// success, what the run made is deleted, and what was there stays.
TEST(AlbumGenerator, APageThatCannotBeWrittenEndsTheAlbum) {
  // Makes folder `name` (with a file in it) when the run first looks for a
  // cancel after a page: the next page of that name cannot be written.
  class FolderAppears : public AlbumProgress {
   public:
    explicit FolderAppears(fs::path folder) : folder_(std::move(folder)) {}
    void SetText(const std::string&) override {}
    void Step(int) override {}
    bool IsCancelled() override {
      if (!folder_.empty()) {
        fs::create_directories(folder_);
        std::ofstream(folder_ / "kept.txt") << "mine";
        folder_.clear();
      }
      return false;
    }

   private:
    fs::path folder_;
  };
  struct Case {
    const char* what;
    bool slideShow;
    const char* folderBefore;  // a folder in the way from the start
    const char* folderLater;   // one that appears after the first page
    const char* failed;
  } cases[] = {
      {"start page", false, "index.html", nullptr, "index.html"},
      {"second thumbnail page", false, nullptr, "Thum2.html", "Thum2.html"},
      {"second picture page of a slide show", true, nullptr, "Image2.html", "Image2.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder t;
    CAlbumGenerator gen = SeventeenPictures(t.Path(), 4, 4);
    AlbumSettings s = gen.Settings();
    s.slideShow = c.slideShow;
    gen.SetSettings(s);
    for (const std::string& name : gen.thumbnails) std::ofstream(t / name) << "t";
    std::ofstream(t / "mine.txt") << "mine";
    std::set<std::string> expected{"mine.txt"};
    fs::path blocked;
    if (c.folderBefore) {
      blocked = t / c.folderBefore;
      fs::create_directories(blocked);
      std::ofstream(blocked / "kept.txt") << "mine";
      expected.insert(c.folderBefore);
    }
    FolderAppears later(c.folderLater ? t / c.folderLater : fs::path());
    if (c.folderLater) {
      blocked = t / c.folderLater;
      expected.insert({"index.html", c.folderLater});  // the start page stays, as after a cancel
    }
    EXPECT_EQ(gen.Generate(&later), 0);
    EXPECT_EQ(gen.FailedPage(), c.failed);
    EXPECT_EQ(Listing(t / ""), expected);
    EXPECT_EQ(ReadText(t / "mine.txt"), "mine");
    EXPECT_EQ(ReadText(blocked / "kept.txt"), "mine");
  }
  // A run that succeeds names no page.
  TempFolder ok;
  CAlbumGenerator gen = SeventeenPictures(ok.Path(), 4, 4);
  EXPECT_EQ(gen.Generate(nullptr), 1);
  EXPECT_TRUE(gen.FailedPage().empty());
}

TEST(AlbumGenerator, NavigationLists) {
  std::vector<std::string> pages;
  for (int i = 1; i <= 25; ++i) pages.push_back("T" + std::to_string(i));
  std::vector<std::string> l;
  MakeNavigationLinks(pages, {}, 2, 11, l);  // page 12
  ASSERT_EQ(l.size(), 15u);
  EXPECT_EQ(l[0], "T11");
  EXPECT_EQ(l[9], "T20");
  EXPECT_EQ(l[10], "T1");
  EXPECT_EQ(l[11], "T1");
  EXPECT_EQ(l[12], "T21");
  EXPECT_EQ(l[13], "T25");
  EXPECT_EQ(l[14], "");
  l.clear();
  MakeNavigationLinks(pages, "up", 2, 22, l);  // page 23: the last group
  EXPECT_EQ(l[4], "T25");
  EXPECT_EQ(l[5], "");
  EXPECT_EQ(l[11], "T11");
  EXPECT_EQ(l[12], "");
  EXPECT_EQ(l[13], "");
  EXPECT_EQ(l[14], "up");
  l.clear();
  MakeNavigationLinks(pages, "up", 0, 0, l);
  EXPECT_EQ(l, (std::vector<std::string>{"", "", "up", "T2", "T25"}));
  l.clear();
  MakeNavigationLinks({"only"}, {}, 1, 0, l);
  EXPECT_TRUE(l.empty());
}

TEST(AlbumGenerator, ThumbnailLayoutFit) {
  // Sizes wanted: 4 x 3 on 800 x 600, captions beside 60 pixels wide.
  ThumbnailLayout l{0, 0, 4, 3};
  float share = FitThumbnailLayout(l, 800, 600, true, true, 60, false);
  EXPECT_FLOAT_EQ(share, 200.0f / 260.0f);
  EXPECT_EQ(l.width, static_cast<int>(200 * (200.0f / 260.0f)));
  EXPECT_EQ(l.height, static_cast<int>(390.0 / 3 - 15));
  // Counts wanted: 100 x 75 thumbnails without captions.
  l = {100, 75, 0, 0};
  EXPECT_FLOAT_EQ(FitThumbnailLayout(l, 1024, 768, false, false, 0, false), 1.0f);
  EXPECT_EQ(l.columns, 10);  // 10.24
  EXPECT_EQ(l.rows, 5);      // 499.2 / 90 = 5.54
  l = {100, 100, 0, 0};
  FitThumbnailLayout(l, 1000, 600, false, false, 0, false);
  EXPECT_EQ(l.columns, 10);
  EXPECT_EQ(l.rows, 3);  // 390 / 115 = 3.39
  l = {101, 100, 0, 0};
  FitThumbnailLayout(l, 1000, 600, false, false, 0, false);
  EXPECT_EQ(l.columns, 10);  // 9.9 goes up
  l = {0, 0, 0, 0};
  EXPECT_EQ(FitThumbnailLayout(l, 800, 600, false, false, 0, false), -1.0f);
}

namespace {
bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}
int RunQuiet(const std::string& command) {
  const int rc = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}
}  // namespace

// Every page passes an HTML checker without errors and every link of the
// album (pages, pictures, thumbnails, navigator pictures) resolves.
TEST(AlbumGenerator, AlbumFolderPassesHtmlAndLinkCheckers) {
  if (!HaveTool("tidy") || !HaveTool("linkchecker")) GTEST_SKIP() << "tidy or linkchecker missing";
  TempFolder t;
  CAlbumGenerator gen = SeventeenPictures(t.Path(), 4, 4);
  AlbumSettings s = gen.Settings();
  s.thumbCaptions = true;
  s.useFooter = true;
  s.footer.texts = {"Made with care"};
  s.thumbBg.on = true;
  s.thumbBg.bg.style = 1;  // the built-in texture
  gen.SetSettings(s);
  for (size_t i = 0; i < 17; ++i) {
    std::ofstream(t / gen.pictures[i]) << "p";
    std::ofstream(t / gen.thumbnails[i]) << "t";
    gen.thumbCaptions.push_back(std::to_string(i + 1) + ".<br>");
  }
  ASSERT_TRUE(gen.HandOver());
  ASSERT_EQ(gen.Generate(nullptr), 1);
  EXPECT_TRUE(fs::exists(t / "texture.JPG"));
  for (const auto& e : fs::directory_iterator(t / "")) {
    if (e.path().extension() == ".html") {
      EXPECT_LT(RunQuiet("tidy -errors -q '" + e.path().string() + "'"), 2) << e.path();
    }
  }
  // The checker drops root's rights and reads the album as another user,
  // who cannot enter the tests' private folder: it then checks a copy in a
  // folder of its own that any user may read.
  std::string where = t.Path();
  std::string shared = "/tmp/albumgen-links-XXXXXX";
  if (::geteuid() == 0 && ::mkdtemp(shared.data())) {
    fs::permissions(shared, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::copy(t / "", shared);
    where = shared + "/";
  }
  const int rc = RunQuiet("HOME='" + where + "' linkchecker --no-status --no-warnings -r 3 '" +
                          where + "index.html'");
  if (where != t.Path()) fs::remove_all(shared);
  EXPECT_EQ(rc,
            0);
}
