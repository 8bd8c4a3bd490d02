// The image file tree: the ISO and wide name rules, names made unique
// among siblings, folder scans and the folder interface's answers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kdvdrec/image/ImageNames.h"
#include "kdvdrec/image/ImageTree.h"
#include "testing/TestEnvironment.h"

using namespace kdvdrec;
namespace fs = std::filesystem;

TEST(ImageNames, IsoRules) {
  const struct {
    const char* name;
    bool folder;
    const char* iso;
  } cases[] = {
      {"My file.mpeg", false, "MY_FILE.MPEG"},
      {"a.b.c", false, "A_B.C"},
      {"a&&&b.txt", false, "A_B.TXT"},
      {"~tilde_ok.", false, "~TILDE_OK."},
      {"README", false, "README."},
      {"", false, "_."},
      {"", true, "_"},
      {"photos 2024", true, "PHOTOS_2024"},
      {"a.b", true, "A.B"},
      // 40 bytes, 4-byte extension: the base loses 9 bytes.
      {"abcdefghijabcdefghijabcdefghijabcde.jpeg", false, "ABCDEFGHIJABCDEFGHIJABCDEF.JPEG"},
      // 31 bytes with a dot are kept.
      {"abcdefghijabcdefghijabcdefg.jpg", false, "ABCDEFGHIJABCDEFGHIJABCDEFG.JPG"},
      // A long extension is cut when the base is too short to take the excess.
      {"ab.cdefghijabcdefghijabcdefghijabcdefghij", false, "AB.CDEFGHIJABCDEFGHIJABCDEFGHIJ"},
      // Without a dot the name ends with one.
      {"abcdefghijabcdefghijabcdefghijabcdefghij", false, "ABCDEFGHIJABCDEFGHIJABCDEFGHIJ."},
      {"abcdefghijabcdefghijabcdefghijabcdefghij", true, "ABCDEFGHIJABCDEFGHIJABCDEFGHIJ"},
      // Multibyte characters stay and are never split.
      {"\xc3\xa9t\xc3\xa9", true, "\xc3\xa9T\xc3\xa9"},
      {"abcdefghijabcdefghijabcdefghi\xc3\xa9", true, "ABCDEFGHIJABCDEFGHIJABCDEFGHI"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseIsoName(c.name, c.folder), c.iso) << c.name;
}

// Names as cameras and people give them, in the 8.3 form of ISO 9660
// level 1 that a Video CD's image program takes.
TEST(ImageNames, Level1Names) {
  const struct {
    const char* name;
    bool folder;
    int tail;
    const char* iso;
  } cases[] = {
      {"IMG_0042.JPG", false, 0, "IMG_0042.JPG"},
      {"img_0042.jpg", false, 0, "IMG_0042.JPG"},  // case alone is no change
      {"Pentax ist D.jpg", false, 0, "PENTAX_1.JPG"},
      {"Pentax ist D.jpg", false, 2, "PENTAX_2.JPG"},
      {"IMG_0042.JPG", false, 3, "IMG_00_3.JPG"},
      {"\xc3\x89t\xc3\xa9 \xc3\xa0 No\xc3\xabl.jpeg", false, 0, "ETEANO_1.JPE"},
      {"photo.2024.07.14.jpg", false, 0, "PHOTO2_1.JPG"},
      {"README", false, 0, "README."},
      {"\xe6\x9d\xb1\xe4\xba\xac.png", false, 0, "__1.PNG"},  // nothing left of the base
      {"Photos", true, 0, "PHOTOS"},
      {"Summer holidays", true, 0, "SUMMER_1"},
      {"Summer holidays", true, 12, "SUMME_12"},
  };
  for (const auto& c : cases) EXPECT_EQ(IsoLevel1Name(c.name, c.folder, c.tail), c.iso) << c.name << " " << c.tail;
}

TEST(ImageNames, WideRules) {
  const std::u16string sixtyFive = u"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij12345";
  const struct {
    std::u16string name;
    std::u16string wide;
  } cases[] = {
      {u"My file.mpeg", u"My file.mpeg"},
      {u"...", u"_"},
      {u"  *lead", u"lead"},
      {u"a<>b\x01\x02" u"c", u"a b c"},
      {u"trail. . ", u"trail"},
      {sixtyFive, sixtyFive.substr(0, 64)},
      {sixtyFive + u".jpeg", sixtyFive.substr(0, 59) + u".jpeg"},
      // The excess is taken from the extension when the base is shorter.
      {u"a." + sixtyFive, u"a." + sixtyFive.substr(0, 62)},
      // A leading dot is not an extension's.
      {u"." + sixtyFive, (u"." + sixtyFive).substr(0, 64)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormaliseWideName(c.name), c.wide) << std::string(c.name.begin(), c.name.end());
  }
  EXPECT_EQ(WideNameWithCounter(u"photo.jpg", 2), u"photo_2.jpg");
  EXPECT_EQ(WideNameWithCounter(sixtyFive.substr(0, 64), 12).size(), 64u);
  EXPECT_EQ(IsoNameWithCounter("MY_FILE.MPEG", false, 2), "MY_FILE_2.MPEG");
  EXPECT_EQ(IsoNameWithCounter("ABCDEFGHIJABCDEFGHIJABCDEFGHIJ", true, 10), "ABCDEFGHIJABCDEFGHIJABCDEFG_10");
  EXPECT_EQ(IsoNameWithCounter("ABCDEFGHIJABCDEFGHIJABCDEF.JPEG", false, 3), "ABCDEFGHIJABCDEFGHIJABCD_3.JPEG");
}

class ImageTreeTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = vmbtest::MakeScratchDir("imagetree");
    root = CreateImageRoot(NowTime());
  }
  std::string Make(const fs::path& relative, std::size_t size) {
    fs::create_directories((dir / relative).parent_path());
    std::ofstream(dir / relative, std::ios::binary) << std::string(size, 'x');
    return (dir / relative).string();
  }
  CImageFolder& Root() { return *root->folder; }

  fs::path dir;
  std::unique_ptr<CImageEntry> root;
};

TEST_F(ImageTreeTest, FilesGetUniqueNamesAndReportThem) {
  const std::string first = Make("a/My file.mpeg", 10);
  const std::string second = Make("b/my file.mpeg", 2049);
  int index = -1;
  ImageItemInfo info;
  ASSERT_EQ(Root().AddFileA(first.c_str(), nullptr, nullptr, &index, &info), S_OK);
  EXPECT_EQ(index, 2);  // after VIDEO_RM and VIDEO_TS
  EXPECT_STREQ(info.isoName, "MY_FILE.MPEG");
  EXPECT_EQ(std::u16string(info.wideName), u"My file.mpeg");
  EXPECT_STREQ(info.sourcePath, first.c_str());
  EXPECT_EQ(info.scanFolderPath, nullptr);
  EXPECT_EQ(info.isFolder, 0);

  ASSERT_EQ(Root().AddFileA(second.c_str(), nullptr, nullptr, &index, &info), S_FALSE);
  EXPECT_STREQ(info.isoName, "MY_FILE_2.MPEG");
  EXPECT_EQ(std::u16string(info.wideName), u"my file.mpeg");
  // The same wide name too: both counters go their own way.
  ASSERT_EQ(Root().AddFileW(fs::path(second).u16string().c_str(), nullptr, nullptr, &index, &info), S_FALSE);
  EXPECT_STREQ(info.isoName, "MY_FILE_3.MPEG");
  EXPECT_EQ(std::u16string(info.wideName), u"my file_2.mpeg");
  EXPECT_EQ(std::u16string(info.wideSourcePath), fs::path(second).u16string());

  // Names given by the caller; a wide name alone gives the ISO name.
  ASSERT_EQ(Root().AddFileA(first.c_str(), nullptr, u"clip one.mpeg", &index, &info), S_OK);
  EXPECT_STREQ(info.isoName, "CLIP_ONE.MPEG");

  HRESULT last = S_OK;
  const char* path = nullptr;
  const char16_t* widePath = nullptr;
  const std::string missing = (dir / "none.mpg").string();
  EXPECT_EQ(Root().AddFileA(missing.c_str(), nullptr, nullptr, &index, &info), KDVD_E_FILENOTFOUND);
  ASSERT_EQ(Root().GetLastError(&last, &path, &widePath, 0), S_OK);
  EXPECT_EQ(last, KDVD_E_FILENOTFOUND);
  EXPECT_EQ(std::string(path), missing);
  EXPECT_EQ(Root().GetLastError(&last, &path, &widePath, 1), E_INVALIDARG);
  int count = 0;
  ASSERT_EQ(Root().GetCount(&count), S_OK);  // clears the last error
  EXPECT_EQ(count, 6);
  ASSERT_EQ(Root().GetLastError(&last, &path, &widePath, 0), S_OK);
  EXPECT_EQ(last, S_OK);

  std::uint64_t blocks = 0;
  ASSERT_EQ(Root().GetTotalBlocks(&blocks), S_OK);
  EXPECT_EQ(blocks, 1u + 2u + 2u + 1u);
}

TEST_F(ImageTreeTest, FoldersAndTheirInterface) {
  IKdvdFileFolder* folder = nullptr;
  int index = 0;
  ImageItemInfo info;
  EXPECT_EQ(Root().AddFolder(nullptr, nullptr, &index, &info, &folder), E_INVALIDARG);
  ASSERT_EQ(Root().AddFolder(nullptr, u"Holiday:day 1", &index, &info, &folder), S_OK);
  EXPECT_STREQ(info.isoName, "HOLIDAY_DAY_1");
  EXPECT_EQ(std::u16string(info.wideName), u"Holiday day 1");
  EXPECT_EQ(info.isFolder, 1);
  // A folder named like a fixed one gets a counter on the ISO side only when the ISO names clash.
  ASSERT_EQ(Root().AddFolder("video_ts", nullptr, &index, &info, nullptr), S_FALSE);
  EXPECT_STREQ(info.isoName, "VIDEO_TS_2");

  const std::string file = Make("one.txt", 1);
  ASSERT_EQ(folder->AddFileA(file.c_str(), nullptr, nullptr, &index, &info), S_OK);
  IKdvdFileFolder* parent = nullptr;
  ASSERT_EQ(folder->GetParent(&parent), S_OK);
  EXPECT_EQ(parent, &Root());
  EXPECT_EQ(Root().GetParent(&parent), S_FALSE);
  IKdvdFileFolder* sub = reinterpret_cast<IKdvdFileFolder*>(0x1);
  EXPECT_EQ(folder->GetSubFolder(0, &sub), S_FALSE);
  EXPECT_EQ(sub, reinterpret_cast<IKdvdFileFolder*>(0x1));
  EXPECT_EQ(folder->GetSubFolder(5, &sub), E_INVALIDARG);
  EXPECT_EQ(folder->GetItem(1, &info), E_INVALIDARG);
  void* asked = nullptr;
  EXPECT_EQ(folder->QueryInterface(IKdvdFileFolder::Iid(), &asked), S_OK);
  EXPECT_EQ(asked, folder);
  EXPECT_EQ(folder->AddRef(), 1u);
  EXPECT_EQ(folder->Release(), 1u);

  std::uint64_t blocks = 9;
  ASSERT_EQ(Root().GetTotalBlocks(&blocks), S_OK);
  EXPECT_EQ(blocks, 1u);
  // Removing the folder's entry removes the file below it.
  ASSERT_EQ(Root().Remove(2), S_OK);
  ASSERT_EQ(Root().GetTotalBlocks(&blocks), S_OK);
  EXPECT_EQ(blocks, 0u);
}

TEST_F(ImageTreeTest, TreeScans) {
  Make("tree/top.jpg", 5000);
  Make("tree/empty.txt", 0);
  Make("tree/sub/deeper/x.png", 1);
  Make("tree/sub/y.png", 2048);
  const std::string bad = (dir / "tree" / "sub" / "bad\xff.png").string();
  std::ofstream(bad) << "b";

  IKdvdFileFolder* folder = nullptr;
  int index = 0;
  ImageItemInfo info;
  const std::string tree = (dir / "tree").string();
  EXPECT_EQ(Root().AddTreeA((tree + "/").c_str(), nullptr, nullptr, 0, &index, &info, &folder), KDVD_E_NOTFOLDER);
  EXPECT_EQ(Root().AddTreeA((tree + "/top.jpg").c_str(), nullptr, nullptr, 0, &index, &info, &folder),
            KDVD_E_NOTFOLDER);
  EXPECT_EQ(Root().AddTreeA((tree + "/none").c_str(), nullptr, nullptr, 0, &index, &info, &folder),
            KDVD_E_FILENOTFOUND);

  // A name that is no text fails the scan; the entries made so far stay.
  EXPECT_EQ(Root().AddTreeA(tree.c_str(), nullptr, nullptr, 0, &index, &info, &folder), KDVD_E_BADNAME);
  HRESULT last = S_OK;
  const char* path = nullptr;
  ASSERT_EQ(Root().GetLastError(&last, &path, nullptr, 0), S_OK);
  EXPECT_EQ(last, KDVD_E_BADNAME);
  EXPECT_EQ(std::string(path), bad);
  ASSERT_EQ(Root().Remove(2), S_OK);

  ASSERT_EQ(Root().AddTreeA(tree.c_str(), "Pictures", nullptr, 1, &index, &info, &folder), S_OK);
  EXPECT_STREQ(info.isoName, "PICTURES");
  std::uint64_t blocks = 0;
  ASSERT_EQ(folder->GetTotalBlocks(&blocks), S_OK);
  EXPECT_EQ(blocks, 3u + 0u + 1u + 1u);
  int count = 0;
  ASSERT_EQ(folder->GetCount(&count), S_OK);
  EXPECT_EQ(count, 3);
  // A scanned file names its source relative to its folder.
  auto* pictures = static_cast<CImageFolder*>(folder);
  SortByWideName(*pictures);
  const CImageEntry& top = *pictures->Entries()[2];
  EXPECT_EQ(top.wideName, u"top.jpg");
  ASSERT_EQ(pictures->GetItem(2, &info), S_OK);
  EXPECT_STREQ(info.sourcePath, "top.jpg");
  EXPECT_EQ(std::string(info.scanFolderPath), tree);
  EXPECT_EQ(top.FullSourcePath(), tree + "/top.jpg");
  const CImageEntry& sub = *pictures->Entries()[1];
  ASSERT_TRUE(sub.IsFolder());
  EXPECT_EQ(sub.folder->Entries().size(), 2u);  // deeper and y.png; the bad name was skipped

  // A wide scan keeps wide sources.
  ASSERT_EQ(Root().AddTreeW(fs::path(tree + "/sub/deeper").u16string().c_str(), nullptr, nullptr, 0, &index, &info,
                            &folder),
            S_OK);
  auto* deeper = static_cast<CImageFolder*>(folder);
  EXPECT_EQ(deeper->Entries()[0]->wideSourcePath, u"x.png");
  EXPECT_EQ(deeper->Entries()[0]->FullSourcePath(), tree + "/sub/deeper/x.png");
}
