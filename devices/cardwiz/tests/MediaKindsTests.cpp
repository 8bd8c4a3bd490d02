// Media kinds, extra extensions and card checks.

#include <gtest/gtest.h>

#include <filesystem>

#include "Cardwiz/CardwizApi.h"
#include "cardwiz/CameraSettings.h"
#include "cardwiz/CardwizTexts.h"
#include "cardwiz/TransferEngine.h"
#include "cardwiz/MediaKinds.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace cardwiz;

namespace {

// Checks how names and folders are sorted out before a transfer: which files count as pictures,
// videos or sounds, which folders on a card hold media, and how paths and drives are judged. The
// kind checks take only a name, so extra extensions sit in state shared across calls, and this
// first test unloads them at its end. The folder lists are driven by Begin on a card root and then
// Next until it returns false; the counting helpers take such a list and walk it themselves.
TEST(MediaKinds, BuiltInAndExtraExtensions) {
  const fs::path oem = vmbtest::MakeScratchDir("program") / "kavlo.dat" / "oem.dat";
  // Mixed case and the closing semicolon are deliberate: entries must match in either case, and
  // the empty piece after AIFF must not become an extension.
  vmbtest::WriteFile(oem, "[DSCWizard]\nImageFormat=pcd;Raw\nAudioFormat=AIFF;\n");
  const char* hostVideos[] = {"MKV"};
  DSCWSTATUS status{};
  status.videoExtensions = hostVideos;
  status.videoCount = 1;
  LoadExtraExtensions(&status, oem.string());

  const struct {
    const char* name;
    bool picture, video, sound;
  } cases[] = {
      {"a.jpg", true, false, false},  {"/x.y/B.Thm", true, false, false}, {"c.MPEG", false, true, false},
      {"d.qt", false, true, false},   {"e.wma", false, false, true},      {"f.pcd", true, false, false},
      {"g.RAW", true, false, false},  {"h.mkv", false, true, false},      {"i.aiff", false, false, true},
      {"JPG", false, false, false},   {"k.txt", false, false, false},     {"l.jpg.bak", false, false, false},
  };
  // A name needs a dot to have a kind, so "JPG" alone has none, and only the last extension
  // counts, so "l.jpg.bak" is no picture.
  for (const auto& c : cases) {
    EXPECT_EQ(IsPictureFile(c.name), c.picture) << c.name;
    EXPECT_EQ(IsVideoFile(c.name), c.video) << c.name;
    EXPECT_EQ(IsSoundFile(c.name), c.sound) << c.name;
    EXPECT_EQ(IsMediaFile(c.name), c.picture || c.video || c.sound) << c.name;
    EXPECT_EQ(IsOfKind(kKindSoundsOrVideos, c.name), c.video || c.sound) << c.name;
  }
  EXPECT_EQ(SplitExtensionList("a;;b;"), (std::vector<std::string>{"A", "B"}));
  // Loading replaces the earlier extras instead of adding to them. After the empty path, "f.pcd"
  // is no picture any more, which also keeps these extras out of later tests.
  LoadExtraExtensions(nullptr, oem.string());
  LoadExtraExtensions(nullptr, "");
  EXPECT_FALSE(IsPictureFile("f.pcd"));
}

TEST(MediaKinds, DcfFoldersAndPaths) {
  const struct {
    const char* name;
    bool dcf;
  } names[] = {{"100ABCDE", true}, {"999A", true}, {"099ABCDE", false}, {"100", false},
               {"100ABCDEF", false}, {"1O0ABCDE", false}, {"100AB.DE", false}};
  // Accepted names have a three-digit number, not below 100, then one to five letters: "999A"
  // passes, while "100" has no letters and "100ABCDEF" has six.
  for (const auto& n : names) EXPECT_EQ(IsDcfFolderName(n.name), n.dcf) << n.name;

  const fs::path card = vmbtest::MakeScratchDir("card");
  fs::create_directories(card / "DCIM" / "101CANON");
  // Created after 101CANON but expected first below, so the list must order folders by name rather
  // than by creation.
  fs::create_directories(card / "DCIM" / "100NIKON");
  fs::create_directories(card / "DCIM" / "MISC");
  vmbtest::WriteFile(card / "DCIM" / "102FILE", "not a folder");
  CDcimFolderList list;
  ASSERT_TRUE(list.Begin(card.string()));
  std::string path, free;
  ASSERT_TRUE(list.Next(path, &free));
  EXPECT_EQ(path, (card / "DCIM" / "100NIKON").string());
  EXPECT_EQ(free, "NIKON");
  ASSERT_TRUE(list.Next(path));
  EXPECT_EQ(path, (card / "DCIM" / "101CANON").string());
  EXPECT_FALSE(list.Next(path));
  // Begin wants the card root; the DCIM folder itself has no DCIM inside and is refused.
  EXPECT_FALSE(list.Begin((card / "DCIM").string()));

  EXPECT_TRUE(IsPathPrefix("/home/Pictures", "/home/pictures/2005"));
  EXPECT_TRUE(IsPathPrefix("/home/Pictures/", "/home/Pictures"));
  // A prefix must end at a folder boundary, or a sibling whose name merely starts the same would
  // count as inside.
  EXPECT_FALSE(IsPathPrefix("/home/Pictures", "/home/Pictures2005"));

  // The result has 23 characters; keeping "card" as well would make 28, over the limit of 25.
  EXPECT_EQ(ShortenPathForDisplay("/media/card/DCIM/100CANON/IMG_0001.JPG", 25), "/media/.../IMG_0001.JPG");
  EXPECT_EQ(ShortenPathForDisplay("/a/b.jpg", 25), "/a/b.jpg");
  // The file name is never cut here: the result has 33 characters, so callers can't rely on the
  // limit for long names.
  EXPECT_EQ(ShortenPathForDisplay("/media/card/a_very_long_file_name_indeed.jpg", 25),
            "/a_very_long_file_name_indeed.jpg");
  EXPECT_LE(ShortenPathForDisplay("/media/card/DCIM/100CANON/IMG_0001.JPG", 25).size(), 25u);

  EXPECT_TRUE(DriveCapacityAtLeast(card.string(), 1));
  EXPECT_FALSE(DriveCapacityAtLeast((card / "missing").string(), 1));
  EXPECT_NE(GetDriveFreeBytes(card.string()), ~uint64_t{0});
  // All bits set means the free space could not be read, which keeps a full drive's 0 distinct
  // from a failure.
  EXPECT_EQ(GetDriveFreeBytes((card / "missing").string()), ~uint64_t{0});
  DiscardLastError();
  EXPECT_FALSE(IsDriveReady((card / "missing").string()));
  EXPECT_NE(GetLastErrorText().find("missing"), std::string::npos);
}

TEST(MediaKinds, CameraFolderListsFollowTheProfile) {
  CCameraProfile profile;
  profile.imageFolderPattern = "PICS/%3.3iBEE";
  profile.identifyFolder1 = "MISC/BEE";
  const fs::path dcimCard = vmbtest::MakeScratchDir("dcim"), beeCard = vmbtest::MakeScratchDir("bee"),
                 plain = vmbtest::MakeScratchDir("plain");
  vmbtest::WriteFile(dcimCard / "DCIM" / "100CANON" / "A.JPG", "a");
  vmbtest::WriteFile(dcimCard / "DCIM" / "100CANON" / "B.WAV", "b");
  vmbtest::WriteFile(dcimCard / "DCIM" / "100CANON" / "info.txt", "c");
  vmbtest::WriteFile(dcimCard / "DCIM" / "100CANON" / "SUB" / "C.JPG", "c");
  vmbtest::WriteFile(beeCard / "PICS" / "101BEE" / "X.JPG", "x");
  vmbtest::WriteFile(beeCard / "PICS" / "OTHER" / "Y.JPG", "y");
  fs::create_directories(beeCard / "MISC" / "BEE");
  vmbtest::WriteFile(plain / "PICS" / "101BEE" / "X.JPG", "x");  // no identifying folder

  CCameraFolderList list(profile);
  std::string path;
  ASSERT_TRUE(list.Begin(dcimCard.string()));
  ASSERT_TRUE(list.Next(path));
  EXPECT_EQ(path, (dcimCard / "DCIM" / "100CANON").string());
  EXPECT_FALSE(list.Next(path));
  // The same list object is started again on another card, so Begin must drop what the previous
  // card left.
  ASSERT_TRUE(list.Begin(beeCard.string()));
  ASSERT_TRUE(list.Next(path));
  EXPECT_EQ(path, (beeCard / "PICS" / "101BEE").string());
  EXPECT_FALSE(list.Next(path));
  EXPECT_FALSE(list.Begin(plain.string()));
  EXPECT_FALSE(list.Begin((plain / "gone").string()));

  int others = 0;
  CDcimFolderList dcim;
  EXPECT_EQ(CountCardMedia(dcim, dcimCard.string(), &others), 2);  // the subfolder is not entered
  EXPECT_EQ(others, 1);
  // Three files plus the folder 100CANON itself; SUB and its content are not counted.
  EXPECT_EQ(CountCardEntries(dcim, dcimCard.string()), 3 + 1);
  EXPECT_EQ(CountCardMedia(dcim, plain.string(), nullptr), 0);
  EXPECT_EQ(CountCardEntries(list, beeCard.string()), 1 + 1);
}

}  // namespace
