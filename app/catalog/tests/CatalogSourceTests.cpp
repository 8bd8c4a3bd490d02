// The disc catalog source: a disc put in from a folder tree standing in for
// it browses with its folders, files and thumbnails once its drive is empty;
// its files are read from whichever drive holds the disc, and the user is
// asked to insert it only when none does.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "CatalogTestKit.h"
#include "browser/FolderModel.h"
#include "browser/ThumbnailLoader.h"
#include "testing/BusyMachine.h"

using namespace catalogtest;

namespace {

int g_questions = 0;
int g_answer = VFS_ANSWER_DISC_CANCELLED;
std::function<void()> g_onQuestion;

int OnNotify(int kind, int code, int value, CVfsSource* source) {
  if (kind != VFS_SOURCE_CATALOG || code != 0 || value != VFS_CATALOG_INSERT_DISC || !source) return 0;
  ++g_questions;
  if (g_onQuestion) g_onQuestion();
  return g_answer;
}

class CatalogSourceTest : public CatalogFixture {
 protected:
  void SetUp() override {
    CatalogFixture::SetUp();
    g_questions = 0;
    g_answer = VFS_ANSWER_DISC_CANCELLED;
    g_onQuestion = nullptr;
    vfs.SetNotifyCallback(&OnNotify);
    disc = MakeDisc("holiday", {{"DCIM/100CAM/img1.jpg", "picture one"},
                                {"DCIM/100CAM/notes.txt", "words"},
                                {"DCIM/empty/", ""},
                                {"readme.txt", "top file"}});
    drives.Put(disc.string(), 0x1234ABCD);
    ASSERT_EQ(Add(disc, "Holiday", 0x1234ABCD), AddDiscResult::Added);
  }
  void TearDown() override {
    g_onQuestion = nullptr;
    CatalogFixture::TearDown();
  }
  fs::path disc;
};

}  // namespace

TEST_F(CatalogSourceTest, ADiscOutOfItsDriveBrowsesWithItsFoldersAndFiles) {
  drives.drives.clear();  // the disc left the drive
  EXPECT_EQ(List("Catalog/*.*"), (std::vector<std::string>{"Holiday"}));
  EXPECT_EQ(List("Catalog/Holiday/*.*"), (std::vector<std::string>{"DCIM", "readme.txt"}));
  EXPECT_EQ(List("Catalog/holiday/dcim/*.*"), (std::vector<std::string>{"100CAM", "empty"}));
  EXPECT_EQ(List("Catalog/Holiday/DCIM/100CAM/*.jpg"), (std::vector<std::string>{"img1.jpg"}));
  EXPECT_TRUE(List("Catalog/Holiday/DCIM/empty/*.*").empty());
  EXPECT_TRUE(List("Catalog/Holiday/Nothing/*.*").empty());

  // The root lists each disc with the moment it was catalogued.
  WIN32_FIND_DATAA data{};
  HANDLE h = vfs.FindFirstFile("Catalog/*.*", &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  vfs.FindClose(h);
  EXPECT_EQ(platform::FileTimeToUInt64(data.ftLastWriteTime), Volume("x", 1).CatalogTime);
  EXPECT_EQ(data.dwFileAttributes, kCatalogFolderAttributes);

  const struct {
    const char* path;
    DWORD attributes;
  } cases[] = {
      {"Catalog", kCatalogFolderAttributes},
      {"Catalog/Holiday", kCatalogFolderAttributes},
      {"Catalog/Holiday/DCIM/100CAM", kCatalogFolderAttributes},
      {"Catalog/Holiday/DCIM/100CAM/img1.jpg", kCatalogFileAttributes},
      {"Catalog/Holiday/readme.txt", kCatalogFileAttributes},
      {"Catalog/Holiday/DCIM/100CAM/gone.jpg", INVALID_FILE_ATTRIBUTES},
      {"Catalog/Other", INVALID_FILE_ATTRIBUTES},
      {"Catalog/Holiday/../Holiday/readme.txt", INVALID_FILE_ATTRIBUTES},
      {"Elsewhere/Holiday", INVALID_FILE_ATTRIBUTES},
  };
  for (const auto& c : cases) EXPECT_EQ(source->GetFileAttributes(c.path), c.attributes) << c.path;
  EXPECT_EQ(vfs.FindSourceIndex("Catalog/Holiday/readme.txt"), VFS_SOURCE_CATALOG);

  EXPECT_TRUE(source->CanDelete("Catalog/Holiday"));
  EXPECT_FALSE(source->CanDelete("Catalog/Holiday/DCIM"));
  EXPECT_FALSE(source->CanDelete("Catalog"));
  EXPECT_TRUE(vfs.IsReadOnly("Catalog/Holiday/readme.txt"));

  BROWSERITEM item;
  ASSERT_TRUE(source->GetItemInfo("Catalog/Holiday/DCIM/100CAM/img1.jpg", &item));
  EXPECT_EQ(item.nSizeLow, 11u);
  EXPECT_EQ(item.nKind, BI_KIND_IMAGE);
  EXPECT_FALSE(item.thumb.Held());
}

TEST_F(CatalogSourceTest, AnEmptyCatalogListsNothing) {
  ASSERT_TRUE(source->DeleteDisc("Holiday"));
  EXPECT_TRUE(List("Catalog/*.*").empty());
  WIN32_FIND_DATAA data{};
  EXPECT_EQ(vfs.FindFirstFile("Catalog/*.*", &data), INVALID_HANDLE_VALUE);
}

TEST_F(CatalogSourceTest, ThumbnailsAreKeptWithTheCatalogAcrossRuns) {
  const std::string file = "Catalog/Holiday/DCIM/100CAM/img1.jpg";
  const std::vector<uint8_t> dib = MakeDib(0x5A);
  int w = 0, h = 0;
  DWORD size = 0;
  EXPECT_EQ(vfs.GetThumbnail(file, &w, &h, &size), nullptr);

  BROWSERITEM made;
  InitBrowserItem(&made);
  made.nWidth = 640;
  made.nHeight = 480;
  made.nBitCount = 24;
  made.dwFlags = 0x4;
  ASSERT_TRUE(SetBrowserItemThumb(&made, dib));
  ASSERT_TRUE(source->UpdateItemAndThumbnail(file, &made));

  // A new source over the same catalog folder: what a later run sees.
  vfs.ClearAllRoots();
  ASSERT_TRUE(AddCatalogRoot(vfs, "Catalog", catalogFolder.string()));
  HGLOBAL block = vfs.GetThumbnail(file, &w, &h, &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size), dib);
  std::free(block);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  BROWSERITEM item;
  ASSERT_TRUE(source->GetItemInfo(file, &item));
  EXPECT_EQ(item.dwFlags, 0x4u);

  // Dropped, it is gone; stored again and the folder forgotten, it is gone
  // while the file stays listed.
  source->DropThumbnail(file);
  EXPECT_EQ(vfs.GetThumbnail(file, &w, &h, &size), nullptr);
  ASSERT_TRUE(source->StoreThumbnail(file, const_cast<uint8_t*>(dib.data()), static_cast<DWORD>(dib.size())));
  block = vfs.GetThumbnail(file, &w, &h, &size);
  ASSERT_NE(block, nullptr);
  std::free(block);
  source->ForgetFolderThumbnails("Catalog/Holiday/DCIM/100CAM");
  EXPECT_EQ(vfs.GetThumbnail(file, &w, &h, &size), nullptr);
  EXPECT_EQ(List("Catalog/Holiday/DCIM/100CAM/*.*"), (std::vector<std::string>{"img1.jpg", "notes.txt"}));
}

TEST_F(CatalogSourceTest, AFileIsReadFromTheDriveThatHoldsTheDisc) {
  // Another drive, empty (serial 0), comes first: it never stands for a disc.
  drives.drives.clear();
  drives.Put("/aaa-empty-drive", 0);
  fs::path other = MakeDisc("other", {{"readme.txt", "another disc"}});
  drives.Put(other.string(), 0x0BAD0BAD);
  drives.Put(disc.string(), 0x1234ABCD);

  std::string real;
  ASSERT_TRUE(vfs.GetRealPath("Catalog/Holiday/DCIM/100CAM/img1.jpg", real));
  EXPECT_EQ(real, (disc / "DCIM/100CAM/img1.jpg").string());
  EXPECT_TRUE(vfs.ReleaseRealPath("Catalog/Holiday/DCIM/100CAM/img1.jpg", FALSE, TRUE));
  EXPECT_TRUE(fs::exists(disc / "DCIM/100CAM/img1.jpg"));  // nothing was copied, nothing removed

  const fs::path out = vmbtest::MakeScratchDir("out") / "copy.txt";
  ASSERT_TRUE(vfs.CopyFile("Catalog/Holiday/readme.txt", out.string(), TRUE));
  EXPECT_EQ(vmbtest::ReadFile(out), "top file");
  // The disc is there but the copy fails (the target exists): no question.
  EXPECT_FALSE(vfs.CopyFile("Catalog/Holiday/readme.txt", out.string(), TRUE));
  EXPECT_EQ(g_questions, 0);
  // Files the catalog does not list are not looked for on the disc.
  EXPECT_FALSE(vfs.CopyFile("Catalog/Holiday/DCIM/../../other/readme.txt", out.string(), FALSE));
}

TEST_F(CatalogSourceTest, AnAbsentDiscIsAskedForOncePerAttempt) {
  drives.drives.clear();
  drives.Put("/empty-drive", 0);
  const fs::path out = vmbtest::MakeScratchDir("out") / "copy.jpg";
  EXPECT_FALSE(vfs.CopyFile("Catalog/Holiday/DCIM/100CAM/img1.jpg", out.string(), FALSE));
  EXPECT_EQ(g_questions, 1);
  EXPECT_STREQ(source->GetCurrentDisc().CatalogName, "Holiday");
  EXPECT_EQ(source->GetCurrentDisc().SerialNumber, 0x1234ABCDu);

  // A handler that does not know the question answers 0: asked once, not again.
  g_answer = 0;
  EXPECT_FALSE(vfs.CopyFile("Catalog/Holiday/DCIM/100CAM/img1.jpg", out.string(), FALSE));
  EXPECT_EQ(g_questions, 2);
  g_questions = 1;

  // A silent request asks nothing.
  std::string real;
  EXPECT_FALSE(vfs.GetRealPath("Catalog/Holiday/readme.txt", real, 1, TRUE));
  EXPECT_EQ(g_questions, 1);

  // The user inserts the disc and answers that it is in: the copy goes on.
  g_answer = VFS_ANSWER_DISC_INSERTED;
  g_onQuestion = [&] { drives.Put(disc.string(), 0x1234ABCD); };
  ASSERT_TRUE(vfs.CopyFile("Catalog/Holiday/DCIM/100CAM/img1.jpg", out.string(), FALSE));
  EXPECT_EQ(g_questions, 2);
  EXPECT_EQ(vmbtest::ReadFile(out), "picture one");
}

TEST_F(CatalogSourceTest, DiscsAreFoundBySerialAndDeletedWithTheirListings) {
  std::string name, path;
  EXPECT_TRUE(source->FindDiscBySerial(0x1234ABCD, &name));
  EXPECT_EQ(name, "Holiday");
  EXPECT_TRUE(source->GetDiscPathBySerial(0x1234ABCD, &path));
  EXPECT_EQ(path, "Catalog/Holiday");
  EXPECT_FALSE(source->FindDiscBySerial(0, &name));
  EXPECT_FALSE(source->FindDiscBySerial(0x1, &name));

  VOLUMEINFO volume{};
  ASSERT_TRUE(source->GetVolumeInfo("Holiday", &volume));
  EXPECT_STREQ(volume.VolumeName, "DISC");
  uint32_t entry = 0;
  EXPECT_TRUE(source->GetEntrySize("Catalog/Holiday/DCIM/*.*", &entry));
  EXPECT_GT(entry, 0u);

  const size_t entriesBefore = std::distance(fs::directory_iterator(catalogFolder), fs::directory_iterator());
  // Deleting the disc as a folder of the file system.
  EXPECT_TRUE(vfs.DeleteFolderTree("Catalog/Holiday", TRUE, nullptr));
  EXPECT_FALSE(source->FindDiscBySerial(0x1234ABCD, &name));
  EXPECT_EQ(source->GetFileAttributes("Catalog/Holiday"), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(source->GetEntrySize("Catalog/Holiday/DCIM/*.*", &entry));
  EXPECT_LT(static_cast<size_t>(std::distance(fs::directory_iterator(catalogFolder), fs::directory_iterator())),
            entriesBefore);
}

TEST_F(CatalogSourceTest, AShortDiscRecordIsNoDisc) {
  // The side file of the disc cut short: the disc lists, but its record is refused.
  for (const auto& e : fs::directory_iterator(catalogFolder)) {
    const std::string file = e.path().filename().string();
    if (file.rfind("CD.data.", 0) == 0) fs::resize_file(e.path(), 791);
  }
  VOLUMEINFO volume{};
  EXPECT_FALSE(source->GetVolumeInfo("Holiday", &volume));
  EXPECT_EQ(List("Catalog/*.*"), (std::vector<std::string>{"Holiday"}));
  std::string real;
  EXPECT_FALSE(vfs.GetRealPath("Catalog/Holiday/readme.txt", real));
}

TEST(CatalogSourceRoots, ADamagedCatalogIsRefusedAndLeftAsItIs) {
  CVfsManager vfs;
  const fs::path folder = vmbtest::MakeScratchDir("damaged");
  vmbtest::WriteFile(folder / kCatalogDataFile, std::string("NOT_A_CATALOG_AT_ALL_____"));
  EXPECT_FALSE(AddCatalogRoot(vfs, "Catalog", folder.string()));
  EXPECT_EQ(vmbtest::ReadFile(folder / kCatalogDataFile), "NOT_A_CATALOG_AT_ALL_____");
  EXPECT_EQ(vfs.GetFileAttributes("Catalog"), INVALID_FILE_ATTRIBUTES);
}

// The browser over a catalogued folder, through the program's manager: a
// file with a stored thumbnail shows it with the picture facts recorded
// when it was made; a file without one is made from the disc in its drive
// and the catalog keeps what was made.
TEST(CatalogBrowsing, TheLoaderShowsStoredFactsAndHandsNewThumbnailsToTheCatalog) {
  appcore::BuildImageExtensionList();
  FakeDrives drives;
  CDiscDrives::SetCurrent(&drives);
  CVfsManager& vfs = CVfsManager::Instance();
  const fs::path folder = vmbtest::MakeScratchDir("catalog-browse");
  ASSERT_TRUE(AddCatalogRoot(vfs, "Catalog", folder.string()));
  auto* source = dynamic_cast<CVfsCatalogSource*>(vfs.GetSource(VFS_SOURCE_CATALOG));
  ASSERT_NE(source, nullptr);
  const fs::path disc = vmbtest::MakeScratchDir("catalog-trip");
  vmbtest::WriteFile(disc / "a.jpg", "picture a");
  vmbtest::WriteFile(disc / "b.jpg", "picture b");
  drives.Put(disc.string(), 0x42);
  FakeProgress progress;
  ASSERT_EQ(AddDiscToCatalog(*source, Volume("Trip", 0x42), disc.string(), progress), AddDiscResult::Added);

  const std::vector<uint8_t> stored = MakeDib(7);
  BROWSERITEM facts;
  InitBrowserItem(&facts);
  facts.nWidth = 640;
  facts.nHeight = 480;
  facts.nBitCount = 24;
  facts.dwFlags = BI_FLAG_EXIF | BI_FLAG_TAKEN_VALID;
  facts.ftTaken = {1234, 5678};
  ASSERT_TRUE(SetBrowserItemThumb(&facts, stored));
  ASSERT_TRUE(source->UpdateItemAndThumbnail("Catalog/Trip/a.jpg", &facts));

  CFolderModel model;
  model.Open("Catalog/Trip", FALSE);
  ASSERT_EQ(model.GetSize(), 2);
  std::mutex mutex;
  std::vector<std::string> made;
  CThumbnailLoader loader(
      model,
      [&](const BROWSERITEM&, const std::string& path, ThumbSize, const std::function<bool()>&,
          CThumbnailLoader::Made* out) {
        std::lock_guard lock(mutex);
        made.push_back(path);
        out->dib = MakeDib(9);
        out->kind = BI_KIND_IMAGE;
        out->flags = BI_FLAG_MULTI_FRAME;
        out->width = 320;
        out->height = 200;
        out->bitCount = 24;
        return true;
      },
      nullptr);
  loader.SetCellSize({96, 96});
  ASSERT_TRUE(loader.Start());
  loader.Wake();
  (void)vmbtest::WaitUntil([&] { return model.GetDoneCount() >= 2; }, "two thumbnails");  // checked below
  loader.Stop();
  ASSERT_EQ(model.GetDoneCount(), 2);

  // Only the file without a stored thumbnail was made, from the disc.
  EXPECT_EQ(made, (std::vector<std::string>{(disc / "b.jpg").string()}));
  const BROWSERITEM* a = model.GetItemAt(model.FindItem("a.jpg"));
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->thumb.Held());
  EXPECT_EQ(a->dwFlags & (BI_FLAG_EXIF | BI_FLAG_TAKEN_VALID), DWORD{BI_FLAG_EXIF | BI_FLAG_TAKEN_VALID});
  EXPECT_EQ(a->ftTaken.dwLowDateTime, 1234u);
  EXPECT_EQ(a->ftTaken.dwHighDateTime, 5678u);
  EXPECT_EQ(a->nWidth, 640);
  EXPECT_EQ(a->nHeight, 480);

  // The catalog keeps the new thumbnail with its facts, for when the disc
  // is out of the drive.
  drives.drives.clear();
  BROWSERITEM record;
  ASSERT_TRUE(source->GetItemInfo("Catalog/Trip/b.jpg", &record));
  EXPECT_EQ(record.dwFlags, DWORD{BI_FLAG_MULTI_FRAME});
  EXPECT_EQ(record.nWidth, 320);
  int w = 0, h = 0;
  DWORD size = 0;
  HGLOBAL block = vfs.GetThumbnail("Catalog/Trip/b.jpg", &w, &h, &size);
  ASSERT_NE(block, nullptr);
  std::free(block);
  EXPECT_EQ(w, 320);

  // Clearing the cached thumbnails of the folder tree clears the catalog's.
  struct Progress : IBrowserProgress {
    void SetRange(int32_t) override {}
    void SetText(const std::string&) override {}
    void Step(int32_t) override {}
    bool Cancelled() override { return false; }
  } clearing;
  EXPECT_EQ(model.ClearThumbnailsRecursive("Catalog/Trip", TRUE, TRUE, 1, TRUE, &clearing), 1);
  EXPECT_EQ(vfs.GetThumbnail("Catalog/Trip/b.jpg", &w, &h, &size), nullptr);
  EXPECT_EQ(vfs.GetThumbnail("Catalog/Trip/a.jpg", &w, &h, &size), nullptr);
  EXPECT_TRUE(source->GetItemInfo("Catalog/Trip/b.jpg", &record));

  model.RemoveAll();
  vfs.ClearAllRoots();
  CDiscDrives::SetCurrent(nullptr);
}
