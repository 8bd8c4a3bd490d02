#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AlbumTestSupport.h"
#include "albumgen/AlbumBuilder.h"
#include "albumgen/AlbumTextIds.h"

namespace fs = std::filesystem;
using namespace albumgen;
using albumtest::TempFolder;

namespace {

struct Pictures {
  TempFolder sources;
  std::vector<std::string> paths;
  Pictures() {
    const int sizes[][2] = {{1600, 1200}, {900, 1200}, {300, 200}};
    for (int i = 0; i < 3; ++i) {
      paths.push_back((sources / ("Photo " + std::to_string(i + 1) + ".jpg")).string());
      albumtest::MakeJpeg(paths.back(), sizes[i][0], sizes[i][1]);
    }
  }
};

class CancelAt : public AlbumProgress {
 public:
  explicit CancelAt(int steps) : left_(steps) {}
  void SetText(const std::string&) override {}
  void Step(int n) override { left_ -= n; }
  bool IsCancelled() override { return left_ <= 0; }

 private:
  int left_;
};

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(AlbumBuilder, ThumbnailAlbumFromPhotos) {
  Pictures pics;
  TempFolder album;
  AlbumSettingsModel m(false, albumtest::Resources().text);
  m.SetInt("P5ThumFileSize", 1);
  AlbumBuilder b(m, albumtest::Resources());
  std::vector<unsigned> messages;
  ASSERT_TRUE(b.Build(pics.paths, album.Path(), nullptr,
                      [&](unsigned id, const std::string&) { messages.push_back(id); }));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(b.StartPageName(), "index.html");
  int w = 0, h = 0;
  ASSERT_TRUE(ReadPictureSize((album / "Photo 1.jpg").string(), w, h));
  EXPECT_EQ(w, 640);  // 0.8 of the 800-pixel album screen
  EXPECT_EQ(h, 480);
  ASSERT_TRUE(ReadPictureSize((album / "Photo 3.jpg").string(), w, h));
  EXPECT_EQ(w, 300);  // small pictures keep their size
  ASSERT_TRUE(ReadPictureSize((album / "img2.jpg").string(), w, h));
  EXPECT_EQ(h, 96);
  EXPECT_EQ(w, 72);
  const std::string thumbs = Read(album / "Thum1.html");
  EXPECT_NE(thumbs.find("Photo 2.jpg<br>"), std::string::npos);
  EXPECT_NE(thumbs.find("640x480, 24bits, JPG, "), std::string::npos) << thumbs;
  EXPECT_NE(thumbs.find("No camera data"), std::string::npos);
  EXPECT_NE(Read(album / "Image1.html").find("<img src=\"Photo%201.jpg\" >"), std::string::npos);

  ASSERT_TRUE(WriteAutorun(album.Path(), b.StartPageName(), ""));
  EXPECT_EQ(Read(album / "autorun.inf"), "[autorun]\r\nshellexecute=index.html");
}

// The CD's autorun opens the start page through the starter program beside
// the library when there is one, and copies it along.
TEST(AlbumBuilder, AutorunUsesTheStarterBesideTheLibrary) {
  TempFolder library, album;
  EXPECT_TRUE(WriteAutorun(album.Path(), "index.html", library.Path()));
  EXPECT_EQ(Read(album / "autorun.inf"), "[autorun]\r\nshellexecute=index.html");
  EXPECT_FALSE(fs::exists(album / "autoload.exe"));

  // A folder of that name is no program.
  fs::create_directory(library / "autoload.exe");
  EXPECT_TRUE(WriteAutorun(album.Path(), "index.html", library.Path()));
  EXPECT_EQ(Read(album / "autorun.inf"), "[autorun]\r\nshellexecute=index.html");
  fs::remove(library / "autoload.exe");

  std::ofstream(library / "autoload.exe") << "starter";
  std::ofstream(album / "autoload.exe") << "an older one";
  EXPECT_TRUE(WriteAutorun(album.Path(), "Start Page.html", library.Path()));
  EXPECT_EQ(Read(album / "autorun.inf"), "[autorun]\r\nopen=autoload.exe Start Page.html");
  EXPECT_EQ(Read(album / "autoload.exe"), "starter");

  // A copy that cannot be made fails the autorun.
  fs::remove(album / "autoload.exe");
  fs::create_directory(album / "autoload.exe");
  std::ofstream(album / "autoload.exe" / "inside") << "x";
  EXPECT_FALSE(WriteAutorun(album.Path(), "index.html", library.Path()));
}

TEST(AlbumBuilder, LinkedSourcesAndCancel) {
  Pictures pics;
  TempFolder album;
  AlbumSettingsModel m(false, albumtest::Resources().text);
  m.SetInt("P4ImgOption", 2);
  m.SetInt("P4CopySource", 0);
  AlbumBuilder b(m, albumtest::Resources());
  ASSERT_TRUE(b.Build(pics.paths, album.Path(), nullptr, nullptr));
  // Pages and thumbnails only; the pages show the sources themselves.
  EXPECT_FALSE(fs::exists(album / "Photo 1.jpg"));
  EXPECT_TRUE(fs::exists(album / "img1.jpg"));
  EXPECT_NE(Read(album / "Image1.html").find(pics.sources.Path() + "Photo%201.jpg\""), std::string::npos);

  // Cancelled while the thumbnails are made: none of the prepared files stay.
  TempFolder second;
  m.SetInt("P4ImgOption", 0);
  AlbumBuilder c(m, albumtest::Resources());
  CancelAt cancel(4);
  EXPECT_FALSE(c.Build(pics.paths, second.Path(), &cancel, nullptr));
  EXPECT_TRUE(fs::is_empty(second / ""));
  for (const std::string& p : pics.paths) EXPECT_TRUE(fs::exists(p));
}

TEST(AlbumBuilder, SizeTexts) {
  const AlbumTexts t = albumtest::Resources().text;
  EXPECT_EQ(SizeText(1023, t), "1023 bytes");
  EXPECT_EQ(SizeText(1024, t), "1 KB");
  EXPECT_EQ(SizeText(5 * 1048576 + 1, t), "5 MB");
  EXPECT_EQ(SizeText(3LL * 1073741824, t), "3 GB");
}

TEST(AlbumBuilder, CaptionsFromCameraDataAndDescriptions) {
  CaptionItems items;
  items.index = items.fileName = items.taken = items.camera = true;
  const AlbumTexts t = albumtest::Resources().text;
  const std::vector<std::string> captions = BuildCaptions({ALBUMGEN_CAMERA_PHOTO}, items, t);
  ASSERT_EQ(captions.size(), 1u);
  const std::string& c = captions[0];
  EXPECT_EQ(c.rfind("1.<br>CanonEOS450D.jpg<br>", 0), 0u) << c;
  EXPECT_NE(c.find("F/"), std::string::npos) << c;  // exposure, F number, focal length
  EXPECT_EQ(c.find("No camera data"), std::string::npos);
  EXPECT_EQ(c.find("(modified)"), std::string::npos);

  // A picture without camera data: its file time and the "no data" text.
  Pictures pics;
  items.description = true;  // none kept for it: an empty line
  const std::string plain = BuildCaptions({pics.paths[2]}, items, t)[0];
  EXPECT_EQ(plain.rfind("1.<br><br>Photo 3.jpg<br>", 0), 0u) << plain;
  EXPECT_NE(plain.find("(modified)<br>"), std::string::npos) << plain;
  EXPECT_NE(plain.find("No camera data"), std::string::npos);
}

// A photo may be called anything a file can be called, and the header and
// footer are what the user typed: on the pages they stay a name and texts.
TEST(AlbumBuilder, HostileFileNameAndHeaderStayTextOnThePages) {
  TempFolder sources;
  const std::string name = "x\" onerror=\"alert(document.domain)\" y=\".jpg";
  const std::string photo = (sources / name).string();
  ASSERT_TRUE(albumtest::MakeJpeg(photo, 300, 200));
  const std::string header = "</title><script>alert(document.domain)</script>";
  const std::string footer = "<img src=x onerror=alert(1)> & co";
  TempFolder album;
  AlbumSettingsModel m(false, albumtest::Resources().text);
  m.SetInt("P2UseHeader", 1);
  m.SetText("P2Header", header);
  m.SetInt("P2UseFooter", 1);
  m.SetText("P2Footer", footer);
  m.SetInt("P5ImgFileName", 1);
  m.SetInt("P5ThumFileName", 1);
  AlbumBuilder b(m, albumtest::Resources());
  ASSERT_TRUE(b.Build({photo}, album.Path(), nullptr, nullptr));
  for (const char* pageName : {"Image1.html", "Thum1.html"}) {
    SCOPED_TRACE(pageName);
    const std::string page = Read(album / pageName);
    int pictures = 0;
    for (const albumtest::Tag& tag : albumtest::StartTags(page)) {
      EXPECT_NE(tag.name, "script") << page;
      if (tag.name != "img") continue;
      for (const auto& [attribute, value] : tag.attributes) {
        EXPECT_TRUE(attribute == "src" || attribute == "usemap" || attribute == "border" ||
                    attribute == "alt" || attribute == "width" || attribute == "height")
            << attribute << " in " << page;
      }
      // The reference still reaches the picture in the album.
      const std::string* src = tag.Find("src");
      ASSERT_NE(src, nullptr);
      EXPECT_TRUE(fs::is_regular_file(album / albumtest::DecodePercent(*src))) << *src;
      ++pictures;
    }
    EXPECT_EQ(pictures, 1);
    // The caption shows the name as it is.
    EXPECT_NE(albumtest::DecodeReferences(page).find(name + "<br>"), std::string::npos) << page;
  }
  const std::string image = Read(album / "Image1.html");
  EXPECT_EQ(albumtest::TitleText(image), " " + header);
  EXPECT_NE(image.find("&lt;img src=x onerror=alert(1)&gt; &amp; co"), std::string::npos) << image;
}

// A start page that cannot be written (a folder of its name is in the
// output folder) ends the album with a message naming it: no success, none
// of the prepared pictures stays, the folder and what it holds stay.
TEST(AlbumBuilder, AStartPageThatCannotBeWrittenIsReportedAndNothingIsLeft) {
  Pictures pics;
  TempFolder album;
  fs::create_directories(album / "index.html");
  std::ofstream(album / "index.html" / "mine.txt") << "mine";
  AlbumSettingsModel m(false, albumtest::Resources().text);
  AlbumBuilder b(m, albumtest::Resources());
  std::vector<std::pair<unsigned, std::string>> messages;
  EXPECT_FALSE(b.Build(pics.paths, album.Path(), nullptr,
                       [&](unsigned id, const std::string& what) { messages.emplace_back(id, what); }));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, kTextPageNotWritten);
  EXPECT_EQ(messages[0].second, "index.html");
  const std::string text = albumtest::Resources().text(kTextPageNotWritten);
  EXPECT_NE(text.find("%s"), std::string::npos) << text;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(album / "")) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"index.html"});
  EXPECT_EQ(Read(album / "index.html" / "mine.txt"), "mine");
  for (const std::string& p : pics.paths) EXPECT_TRUE(fs::exists(p));
}

// The start page is written into the output folder: a name with a folder in
// it, or an absolute one, is refused before anything is made.
TEST(AlbumBuilder, StartPageOutsideTheFolderIsRefusedBeforeAnythingIsWritten) {
  Pictures pics;
  TempFolder root;
  const fs::path album = root / "out" / "album";
  fs::create_directories(album);
  for (const std::string& index : {std::string("../../escape-index.html"), (root / "abs.html").string(),
                                   std::string("sub/index.html")}) {
    SCOPED_TRACE(index);
    AlbumSettingsModel m(false, albumtest::Resources().text);
    m.SetText("P1IndexName", index);
    AlbumBuilder b(m, albumtest::Resources());
    std::vector<std::pair<unsigned, std::string>> messages;
    EXPECT_FALSE(b.Build(pics.paths, album.string() + "/", nullptr,
                         [&](unsigned id, const std::string& what) { messages.emplace_back(id, what); }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, kTextIndexNotPlain);
    EXPECT_EQ(messages[0].second, index);
    EXPECT_TRUE(fs::is_empty(album));
    EXPECT_FALSE(fs::exists(root / "escape-index.html"));
    EXPECT_FALSE(fs::exists(root / "abs.html"));

    // The generator alone refuses it too.
    CAlbumGenerator gen(albumtest::Resources());
    gen.SetSettings(m.Export());
    gen.SetAlbumFolder(album.string() + "/");
    gen.pictures = {"p.jpg"};
    gen.thumbnails = {"t.jpg"};
    EXPECT_EQ(gen.Generate(nullptr), 0);
    EXPECT_TRUE(fs::is_empty(album));
  }
}
