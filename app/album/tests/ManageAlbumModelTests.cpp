// The album folders dialog's model over a real album source: rows and their
// positions through removals, synchronising on close, sorting and the
// column texts.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vfs/VfsFolderEntries.h"
#include "vfs/VfsManager.h"
#include "vfsalbum/ManageAlbumModel.h"

namespace fs = std::filesystem;

namespace {

bool IsPng(const std::string& path) { return platform::AsciiLower(path).ends_with(".png"); }

// Answers fixed texts in place of the resource library. Column widths are texts too, and the
// default turns an id into "#" and its number, so a test can see which id the model asked for.
std::string Text(UINT id) {
  switch (id) {
    case IDS_ALBUM_NEVER_SCANNED: return "Never";
    case IDS_ALBUM_FOLDER_MISSING: return "Missing";
    case IDS_ALBUM_WIDTH_FOLDER: return "-1";
    case IDS_ALBUM_WIDTH_SCANNED: return "-1";
    case IDS_ALBUM_WIDTH_FILES: return "70";
    default: return "#" + std::to_string(id);
  }
}

// Counts updates begun, not files, and never cancels. A close that finds nothing to update leaves
// runs as it was.
class CountingProgress : public IAlbumSyncProgress {
 public:
  void Begin(int) override { ++runs; }
  void ShowItem(const std::string&) override {}
  void Step() override {}
  bool IsCancelled() override { return false; }
  void End() override {}
  int runs = 0;
};

class ManageAlbumModel : public ::testing::Test {
 protected:
  // The raw pointer is taken before the move, as the manager owns the source afterwards; album_
  // stays usable while manager_ holds it. The db folder is made first so that the database file
  // has a place to go.
  void SetUp() override {
    root_ = vmbtest::MakeScratchDir("album");
    AlbumEnvironment env;
    env.addDefaultFolder = [] { return 0; };
    env.isMediaFile = IsPng;
    auto album = std::make_unique<CVfsAlbumSource>(env);
    album_ = album.get();
    manager_.InstallSource(std::move(album));
    CVfsAlbumRoot rootInfo("Album");
    ASSERT_TRUE(manager_.AddRoot(rootInfo));
    fs::create_directories(root_ / "db");
    ASSERT_TRUE(album_->OpenDatabase((root_ / "db" / "DataBase.data").string()));
    album_->SetListMode(CVfsAlbumSource::kListByDate);
  }

  // Names start at p0.png in each folder, so folders share file names and the counts below also
  // need the album to keep them apart.
  fs::path Folder(const std::string& name, int pictures) {
    const fs::path f = root_ / name;
    fs::create_directories(f);
    for (int i = 0; i < pictures; ++i)
      vmbtest::WritePicture(f / ("p" + std::to_string(i) + ".png"), vmbtest::MakeGradient(4, 4),
                            vmbtest::PictureFormat::Png);
    return f;
  }

  // Counts by walking the album like a folder of the manager. Dots are asked for, yet the tests
  // expect the bare picture count, 1 + 2 + 3 = 6, so an added dot entry would fail them.
  int Listed() {
    int n = 0;
    for ([[maybe_unused]] const WIN32_FIND_DATAA& data : VfsFolderEntries(manager_, "Album/*", platform::FindDots::kWithDots)) ++n;
    return n;
  }

  fs::path root_;
  CVfsManager manager_;
  CVfsAlbumSource* album_ = nullptr;
};

}  // namespace

TEST_F(ManageAlbumModel, RemovingTheMiddleFolderKeepsTheLastRowWorking) {
  CManageAlbumModel model(album_, Text);
  model.Load();
  ASSERT_TRUE(model.Add(Folder("one", 1).string()));
  ASSERT_TRUE(model.Add(Folder("two", 2).string()));
  ASSERT_TRUE(model.Add(Folder("three", 3).string()));
  EXPECT_FALSE(model.Add((root_ / "two").string()));  // watched already
  ASSERT_TRUE(model.SyncFolders(true, nullptr));
  EXPECT_EQ(Listed(), 6);

  model.Remove({});  // nothing selected: nothing happens
  EXPECT_EQ(model.GetRowCount(), 3);
  // Takes out "two" at row 1, so "three" moves from row 2 to row 1. Its position must drop to 1 as
  // well, or the row would point past the two folders left.
  model.Remove({1});
  ASSERT_EQ(model.GetRowCount(), 2);
  EXPECT_EQ(model.GetRowPosition(1), 1);
  EXPECT_EQ(model.GetCellText(1, 0), (root_ / "three").string());
  EXPECT_EQ(model.GetCellText(1, 2), "3");
  EXPECT_EQ(Listed(), 4);
  // The list was written: a new model reads the same two folders.
  CManageAlbumModel again(album_, Text);
  again.Load();
  ASSERT_EQ(again.GetRowCount(), 2);
  EXPECT_EQ(again.GetCellText(1, 0), (root_ / "three").string());
}

TEST_F(ManageAlbumModel, ClosingSynchronisesOnlyFoldersNeverScanned) {
  CManageAlbumModel model(album_, Text);
  model.Load();
  ASSERT_TRUE(model.Add(Folder("one", 1).string()));
  // Scans "one" before "two" is in the list, which leaves "two" as the one folder without a scan
  // time when Close runs.
  ASSERT_TRUE(model.SyncRows({0}, nullptr));
  ASSERT_TRUE(model.Add(Folder("two", 2).string()));
  EXPECT_EQ(model.GetCellText(1, 1), "Never");
  CountingProgress progress;
  ASSERT_TRUE(model.Close(true, &progress));
  EXPECT_EQ(progress.runs, 1);
  EXPECT_EQ(Listed(), 3);
  EXPECT_NE(model.GetCellText(1, 1), "Never");
  ASSERT_TRUE(model.Close(true, &progress));
  EXPECT_EQ(progress.runs, 1);  // nothing left to synchronise
  ASSERT_TRUE(model.Close(false, &progress));
  EXPECT_FALSE(album_->IsDatabaseMissing());
}

TEST_F(ManageAlbumModel, SortsTheCountColumnByLengthFirst) {
  CManageAlbumModel model(album_, Text);
  model.Load();
  ASSERT_TRUE(model.Add(Folder("a", 10).string()));
  ASSERT_TRUE(model.Add(Folder("b", 9).string()));
  ASSERT_TRUE(model.Add(Folder("c", 9).string()));
  ASSERT_TRUE(model.SyncFolders(true, nullptr));
  // Length decides first, so "9" sorts before "10", where plain text order would put "10" in
  // front. The two folders with 9 are expected in the order b, c.
  model.Sort(2);
  EXPECT_EQ(model.GetCellText(0, 0), (root_ / "b").string());
  EXPECT_EQ(model.GetCellText(1, 0), (root_ / "c").string());
  EXPECT_EQ(model.GetCellText(2, 2), "10");
  model.Sort(0);
  EXPECT_EQ(model.GetCellText(0, 0), (root_ / "a").string());
  // Rows keep naming their folders after a sort.
  model.Remove({0});
  EXPECT_EQ(model.GetCellText(0, 0), (root_ / "b").string());
  EXPECT_EQ(model.GetCellText(1, 2), "9");
}

TEST_F(ManageAlbumModel, ColumnTextsAndWidths) {
  CManageAlbumModel model(album_, Text);
  model.Load();
  ASSERT_TRUE(model.Add((root_ / "missing").string()));
  EXPECT_EQ(model.GetCellText(0, 1), "Missing");
  // The "-1" widths do not come through as they stand: the scan column gets 190 and the folder
  // column what is left, 500 - 190 - 70 = 240.
  EXPECT_EQ(model.GetColumnWidth(0, 500), 500 - 190 - 70);
  EXPECT_EQ(model.GetColumnWidth(1, 500), 190);
  EXPECT_EQ(model.GetColumnWidth(2, 500), 70);
  EXPECT_EQ(model.GetColumnTitle(1), "#24754");

  // Fields run year, month, weekday, day, hour, minute, second, millisecond. SystemTimeToFileTime
  // ignores the weekday, so "Sunday" has to come from the date itself.
  SYSTEMTIME st{2026, 12, 0, 13, 18, 5, 9, 0};
  FILETIME ft{};
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  EXPECT_EQ(FormatScanTime(ft), "Sunday, December 13, 2026 18:05:09");
}
