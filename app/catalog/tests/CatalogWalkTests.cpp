// Putting a disc into the catalog: the name check, the walk with its
// progress, a cancelled or refused disc leaving the catalog as it was, and a
// real ISO 9660 image made with xorriso: loop-mounted where the machine
// allows it, else read out by xorriso into a folder that stands in for the
// mounted disc.

#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>

#include "CatalogTestKit.h"

using namespace catalogtest;

namespace {

class CatalogWalkTest : public CatalogFixture {};

int Shell(const std::string& line) { return std::system(line.c_str()); }

}  // namespace

TEST_F(CatalogWalkTest, DiscNamesAreChecked) {
  fs::path disc = MakeDisc("named", {{"a.jpg", "a"}});
  ASSERT_EQ(Add(disc, "Summer 2026", 7), AddDiscResult::Added);
  const struct {
    std::string name;
    DiscNameCheck expected;
  } cases[] = {
      {"Winter", DiscNameCheck::Ok},
      {"Été à Zürich", DiscNameCheck::Ok},
      {"", DiscNameCheck::Empty},
      {"a:b", DiscNameCheck::BadCharacter},
      {"a/b", DiscNameCheck::BadCharacter},
      {"a\\b", DiscNameCheck::BadCharacter},
      {"what?", DiscNameCheck::BadCharacter},
      {"pipe|", DiscNameCheck::BadCharacter},
      {".", DiscNameCheck::Dots},
      {"..", DiscNameCheck::Dots},
      {std::string(129, 'x'), DiscNameCheck::TooLong},
      {"Summer 2026", DiscNameCheck::Taken},
      {"SUMMER 2026", DiscNameCheck::Taken},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckDiscName(c.name, source), c.expected) << c.name;
}

TEST_F(CatalogWalkTest, TheWalkListsEveryFolderWithOneStepEach) {
  fs::path flat = MakeDisc("flat", {{"one.jpg", "1"}, {"two.png", "22"}});
  FakeProgress progress;
  ASSERT_EQ(Add(flat, "Flat", 11, &progress), AddDiscResult::Added);
  EXPECT_EQ(progress.range, 0);  // no sub-folders
  EXPECT_EQ(progress.steps, 1);
  EXPECT_EQ(progress.begun, 1);
  EXPECT_EQ(progress.ended, 1);

  fs::path deep = MakeDisc("deep", {{"a/b/c/pic.jpg", "p"}, {"a/x.txt", "x"}, {"empty/", ""}});
  FakeProgress deepProgress;
  ASSERT_EQ(Add(deep, "Deep", 12, &deepProgress), AddDiscResult::Added);
  EXPECT_EQ(deepProgress.range, 4);
  EXPECT_EQ(deepProgress.steps, 5);  // the disc and its four folders
  EXPECT_EQ(List("Catalog/Deep/a/b/c/*.*"), (std::vector<std::string>{"pic.jpg"}));
  EXPECT_EQ(source->GetFileAttributes("Catalog/Deep/empty"), kCatalogFolderAttributes);
  EXPECT_TRUE(List("Catalog/Deep/empty/*.*").empty());

  // A shortcut is listed with the kind of what it points to; a folder link
  // is listed but never followed.
  fs::path linked = MakeDisc("linked", {{"real.jpg", "r"}, {"sub/in.txt", "i"}});
  fs::create_symlink(linked / "real.jpg", linked / "picture.lnk");
  fs::create_symlink(linked / "missing.jpg", linked / "broken.lnk");
  fs::create_directory_symlink(linked / "sub", linked / "loop");
  ASSERT_EQ(Add(linked, "Linked", 14), AddDiscResult::Added);
  BROWSERITEM item;
  ASSERT_TRUE(source->GetItemInfo("Catalog/Linked/picture.lnk", &item));
  EXPECT_EQ(item.nKind, BI_KIND_IMAGE);
  EXPECT_EQ(item.dwFlags & BI_FLAG_SHORTCUT, static_cast<DWORD>(BI_FLAG_SHORTCUT));
  EXPECT_EQ(std::string(item.szTarget), (linked / "real.jpg").string());
  ASSERT_TRUE(source->GetItemInfo("Catalog/Linked/broken.lnk", &item));
  EXPECT_EQ(item.nKind, BI_KIND_IMAGE);  // the target's name says what it is
  EXPECT_EQ(source->GetFileAttributes("Catalog/Linked/loop"), kCatalogFolderAttributes);
  EXPECT_TRUE(List("Catalog/Linked/loop/*.*").empty());

  // Folders whose names differ only in case: one catalog node, and the
  // listing that is kept is one folder's, never the two mixed or replaced.
  fs::path cased = MakeDisc("cased", {{"Pics/a.jpg", "a"}, {"pics/b.jpg", "b"}});
  ASSERT_EQ(Add(cased, "Cased", 13), AddDiscResult::Added);
  const std::vector<std::string> kept = List("Catalog/Cased/Pics/*.*");
  ASSERT_EQ(kept.size(), 1u);
  // What is listed is where the catalog says it is.
  drives.Put(cased.string(), 13);
  std::string real;
  ASSERT_TRUE(vfs.GetRealPath("Catalog/CASED/PICS/" + kept[0], real));
  EXPECT_TRUE(fs::exists(real)) << real;
  EXPECT_EQ(List("Catalog/Cased/*.*"), (std::vector<std::string>{"Pics", "pics"}));
}

TEST_F(CatalogWalkTest, ACancelledOrRefusedDiscLeavesTheCatalogAsItWas) {
  fs::path first = MakeDisc("first", {{"keep/me.jpg", "kept"}});
  ASSERT_EQ(Add(first, "Archive", 100), AddDiscResult::Added);

  // The same disc again (its serial): refused, with the known name.
  std::string known;
  FakeProgress unused;
  EXPECT_EQ(AddDiscToCatalog(*source, Volume("Again", 100), first.string(), unused, &known),
            AddDiscResult::KnownSerial);
  EXPECT_EQ(known, "Archive");
  EXPECT_EQ(unused.begun, 0);

  // Another disc under a name in use: refused, and the disc there before
  // keeps its listings.
  fs::path second = MakeDisc("second", {{"other.jpg", "o"}});
  EXPECT_EQ(Add(second, "archive", 200), AddDiscResult::NameRefused);
  EXPECT_EQ(List("Catalog/Archive/keep/*.*"), (std::vector<std::string>{"me.jpg"}));

  // Cancelled deep inside: the whole disc goes again, the other one stays.
  fs::path third = MakeDisc("third", {{"x/y/z/deep.jpg", "d"}, {"x/top.jpg", "t"}});
  FakeProgress cancelling;
  cancelling.cancelAt = "/x/y/z";
  EXPECT_EQ(Add(third, "Third", 300, &cancelling), AddDiscResult::Failed);
  EXPECT_EQ(cancelling.ended, 1);
  EXPECT_EQ(List("Catalog/*.*"), (std::vector<std::string>{"Archive"}));
  EXPECT_FALSE(source->FindDiscBySerial(300, nullptr));

  // No progress window: nothing is added.
  FakeProgress broken;
  broken.canBegin = false;
  EXPECT_EQ(Add(third, "Third", 300, &broken), AddDiscResult::Failed);
  EXPECT_EQ(List("Catalog/*.*"), (std::vector<std::string>{"Archive"}));
}

// A disc image made by xorriso, catalogued from its mounted form, browsed
// with its thumbnails after it is unmounted, and a file copied out once it
// is mounted again.
TEST_F(CatalogWalkTest, ADiscImageIsCataloguedBrowsedAndReadAgain) {
  if (Shell("command -v xorriso >/dev/null 2>&1") != 0) GTEST_SKIP() << "xorriso is not installed (scripts/install-deps)";
  const fs::path work = vmbtest::MakeScratchDir("iso");
  const fs::path content = work / "content";
  vmbtest::WriteFile(content / "DCIM/100DISC/beach.jpg", "not really a jpeg, but catalogued as a picture");
  vmbtest::WriteFile(content / "DCIM/100DISC/dunes.jpg", "second picture");
  vmbtest::WriteFile(content / "index.txt", "what is on this disc");
  const fs::path image = work / "holiday.iso";
  ASSERT_EQ(Shell("xorriso -as mkisofs -quiet -V HOLIDAY_26 -o '" + image.string() + "' '" + content.string() +
                "' >/dev/null 2>&1"),
            0);
  ASSERT_TRUE(fs::exists(image));

  // Mounted through a loop device when the machine can; otherwise the image
  // is read out by xorriso into a folder that stands in for the mounted disc.
  const fs::path mountPoint = work / "drive";
  fs::create_directories(mountPoint);
  bool mounted = geteuid() == 0 && Shell("mount -o loop,ro -t iso9660 '" + image.string() + "' '" +
                                       mountPoint.string() + "' >/dev/null 2>&1") == 0;
  auto unmount = [&] {
    if (mounted) umount2(mountPoint.c_str(), MNT_DETACH);
    else fs::remove_all(mountPoint);
  };
  auto mountAgain = [&] {
    if (mounted) {
      ASSERT_EQ(Shell("mount -o loop,ro -t iso9660 '" + image.string() + "' '" + mountPoint.string() + "'"), 0);
    } else {
      ASSERT_EQ(Shell("xorriso -osirrox on -indev '" + image.string() + "' -extract / '" + mountPoint.string() +
                    "' >/dev/null 2>&1"),
                0);
    }
  };
  if (!mounted) {
    std::cout << "[ note ] no loop mount of ISO 9660 here; the image is read out into a folder standing in for "
                 "the disc\n";
    mountAgain();
  }
  const DWORD serial = 0x26122026;
  drives.Put(mountPoint.string(), serial, "HOLIDAY_26");
  VOLUMEINFO volume{};
  ASSERT_TRUE(drives.ReadVolume(mountPoint.string(), &volume));
  std::strncpy(volume.CatalogName, "Holiday 26", sizeof volume.CatalogName - 1);
  FakeProgress progress;
  ASSERT_EQ(AddDiscToCatalog(*source, volume, mountPoint.string(), progress), AddDiscResult::Added);

  // The browser makes a thumbnail while the disc is in and hands it over.
  const std::string beach = "Catalog/Holiday 26/DCIM/100DISC/beach.jpg";
  const std::vector<uint8_t> dib = MakeDib(0x33);
  ASSERT_TRUE(source->StoreThumbnail(beach, const_cast<uint8_t*>(dib.data()), static_cast<DWORD>(dib.size())));

  unmount();
  drives.Put(mountPoint.string(), 0);  // the drive is empty now
  EXPECT_FALSE(fs::exists(mountPoint / "index.txt"));
  EXPECT_EQ(List("Catalog/Holiday 26/DCIM/100DISC/*.jpg"), (std::vector<std::string>{"beach.jpg", "dunes.jpg"}));
  int w = 0, h = 0;
  DWORD size = 0;
  HGLOBAL thumb = vfs.GetThumbnail(beach, &w, &h, &size);
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(thumb), static_cast<uint8_t*>(thumb) + size), dib);
  std::free(thumb);
  std::string real;
  EXPECT_FALSE(vfs.GetRealPath(beach, real, 1, TRUE));

  mountAgain();
  drives.Put(mountPoint.string(), serial, "HOLIDAY_26");
  const fs::path out = work / "out.txt";
  ASSERT_TRUE(vfs.CopyFile("Catalog/Holiday 26/index.txt", out.string(), TRUE));
  EXPECT_EQ(vmbtest::ReadFile(out), "what is on this disc");
  unmount();
}
