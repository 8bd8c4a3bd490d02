/*
 * Tests how a work area decides which finished products survive a change of settings. A test
 * applies settings, builds products and marks them valid, then applies changed settings and checks
 * both the stale flags and the files on disk. The order matters: a work folder exists only after a
 * successful apply, and a product must first be valid for its spoiling to show. Other tests cover
 * moving the work root, sparing files outside the work folder, and the file and folder items used
 * on their own.
 */
#include "vmbwvcd/WorkArea.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace vmbwvcd;

namespace {

// The defaults are the baseline that each case departs from by a single edit, so a stale product
// can be blamed on that one field.
struct VideoSettings {
  int discKind = 0;
  int tvSystem = 0;
  std::string label = "SHOW";
  std::string root;
  bool archive = true;
  bool joliet = false;
  bool fitSafe = true;
  int margin = 15;
};

bool Apply(CWvcdWorkArea& work, const VideoSettings& s) {
  return work.ApplyVideoSettings(s.discKind, 0, s.tvSystem, s.label, s.root, s.archive, s.joliet, s.fitSafe,
                                 s.margin);
}

// Makes every product and marks it valid; answers the product files.
struct Products {
  std::string mpeg, image, audio, archive;
};
// Needs a successful Apply first, because the files go under the work folder. Staleness is cleared
// by hand except for the archive, which BuildArchive is expected to leave valid.
Products ProduceAll(CWvcdWorkArea& work, const fs::path& photo) {
  Products p;
  // Nothing here writes the MPEG, so the later checks for its existence count on NewPath leaving a
  // file on disk.
  p.mpeg = work.Mpeg().NewPath("mpg");
  work.Mpeg().SetStale(false);
  std::string folder;
  EXPECT_TRUE(work.Image().MakeDvd(folder, p.image));
  work.Image().SetStale(false);
  // The audio is put under the work area's own root because the test expects it to be deleted with
  // the slides; audio kept elsewhere must survive.
  p.audio = work.Mpeg().Root() + "/audio.mpa";
  vmbtest::WriteFile(p.audio, "mpa");
  work.Slides().SetAudio(p.audio);
  work.Slides().SetStale(false);
  // The same photo is passed twice, so the archive must also cope with two sources of one name.
  EXPECT_TRUE(work.BuildArchive({photo.string(), photo.string()}, "Photos"));
  EXPECT_TRUE(work.Archive().GetFolder(p.archive));
  work.PCDisc().SetStale(false);
  return p;
}

}  // namespace

TEST(WvcdWorkArea, SettingsChangesSpoilOnlyWhatDependsOnThem) {
  struct Case {
    const char* change;
    std::function<void(VideoSettings&)> edit;
    bool mpeg, image, slides, archive, pcdisc;
  };
  // The flags give the expected staleness after the edit, in the order mpeg, image, slides,
  // archive, pcdisc. Changing the label from SHOW to OTHER spoils the image alone, while "show"
  // counts as the same label and spoils nothing.
  const Case cases[] = {
      {"nothing", [](VideoSettings&) {}, false, false, false, false, false},
      {"label", [](VideoSettings& s) { s.label = "OTHER"; }, false, true, false, false, false},
      {"label case", [](VideoSettings& s) { s.label = "show"; }, false, false, false, false, false},
      {"TV system", [](VideoSettings& s) { s.tvSystem = 1; }, true, true, true, false, false},
      {"disc kind", [](VideoSettings& s) { s.discKind = 1; }, true, true, true, false, false},
      {"fit-safe", [](VideoSettings& s) { s.fitSafe = false; }, true, true, true, false, false},
      {"margin", [](VideoSettings& s) { s.margin = 10; }, true, true, true, false, false},
      {"archive off", [](VideoSettings& s) { s.archive = false; }, false, false, false, true, false},
      {"Joliet", [](VideoSettings& s) { s.joliet = true; }, false, false, false, false, false},
  };
  const fs::path dir = vmbtest::MakeScratchDir();
  vmbtest::WriteFile(dir / "photo.jpg", "jpeg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // A new work area for each case keeps one case's stale flags from reaching the next.
    CWvcdWorkArea work;
    VideoSettings s;
    s.root = dir.string();
    ASSERT_TRUE(Apply(work, s));
    EXPECT_TRUE(work.Mpeg().IsStale() && work.Image().IsStale() && work.Slides().IsStale() &&
                work.Archive().IsStale() && work.PCDisc().IsStale());
    const Products p = ProduceAll(work, dir / "photo.jpg");
    // Only this edit separates the second Apply from the first, and the "nothing" case shows that
    // applying equal settings again keeps all five products.
    c.edit(s);
    ASSERT_TRUE(Apply(work, s));
    EXPECT_EQ(work.Mpeg().IsStale(), c.mpeg);
    EXPECT_EQ(work.Image().IsStale(), c.image);
    EXPECT_EQ(work.Slides().IsStale(), c.slides);
    EXPECT_EQ(work.Archive().IsStale(), c.archive);
    EXPECT_EQ(work.PCDisc().IsStale(), c.pcdisc);
    // A spoiled product's files go at once.
    EXPECT_EQ(fs::exists(p.mpeg), !c.mpeg);
    EXPECT_EQ(fs::exists(p.image), !c.image);
    // The video_ts folder made by MakeDvd must share the image's fate, not just the image file
    // itself.
    EXPECT_EQ(fs::exists(fs::path(work.WorkFolder()) / "video_ts"), !c.image);
    EXPECT_EQ(fs::exists(p.audio), !c.slides);
    EXPECT_EQ(fs::exists(p.archive), !c.archive);
  }
}

TEST(WvcdWorkArea, NewWorkRootMovesTheFolderAndSpoilsEverything) {
  const fs::path dir = vmbtest::MakeScratchDir();
  vmbtest::WriteFile(dir / "photo.jpg", "jpeg");
  fs::create_directories(dir / "second");
  CWvcdWorkArea work;
  VideoSettings s;
  s.root = (dir / "first").string();
  // A missing root: no work folder, and the next apply tries again.
  EXPECT_FALSE(Apply(work, s));
  // The error text is the root that could not be used.
  EXPECT_EQ(work.WorkFolderError(), s.root);
  fs::create_directories(dir / "first");
  ASSERT_TRUE(Apply(work, s));
  const std::string first = work.WorkFolder();
  EXPECT_EQ(fs::path(first).parent_path(), dir / "first");
  ProduceAll(work, dir / "photo.jpg");

  // The label stays SHOW, so the new root is what spoils the products, here through the PC
  // settings rather than the video ones.
  ASSERT_TRUE(work.ApplyPCSettings("SHOW", (dir / "second").string(), false));
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(work.Mpeg().IsStale() && work.Image().IsStale() && work.Slides().IsStale() &&
              work.Archive().IsStale() && work.PCDisc().IsStale());
  const std::string second = work.WorkFolder();
  EXPECT_EQ(fs::path(second).parent_path(), dir / "second");
  // The PC disc's folders are laid out in the new folder.
  EXPECT_TRUE(fs::is_directory(fs::path(second) / "Kavlo" / "Kavlo.dat"));
  // The archive was built from this photo, but the original lies outside the work folder and must
  // outlive the move.
  EXPECT_TRUE(fs::exists(dir / "photo.jpg"));
}

TEST(WvcdWorkArea, ProductsOutsideTheWorkFolderAreNeverDeleted) {
  const fs::path dir = vmbtest::MakeScratchDir();
  vmbtest::WriteFile(dir / "user.mpa", "user");
  vmbtest::WriteFile(dir / "user.jpg", "user");
  {
    // The inner block ends the work area's life before the final checks, so they also cover its
    // destructor.
    CWvcdWorkArea work;
    VideoSettings s;
    s.root = dir.string();
    ASSERT_TRUE(Apply(work, s));
    work.Slides().SetAudio((dir / "user.mpa").string());
    work.Slides().SetSlides({(dir / "user.jpg").string()}, {5});
    // Going stale makes the item forget its slides, durations and audio, as GetSlides shows below,
    // yet the files they named stay.
    work.Slides().SetStale(true);
    EXPECT_TRUE(fs::exists(dir / "user.mpa"));
    EXPECT_TRUE(fs::exists(dir / "user.jpg"));
    std::vector<std::string> files;
    std::vector<uint32_t> durations;
    std::string audio;
    work.Slides().GetSlides(files, durations, audio);
    EXPECT_TRUE(files.empty() && durations.empty() && audio.empty());
  }
  // The work area's end takes its folder, nothing else.
  EXPECT_TRUE(fs::exists(dir / "user.mpa"));
  // The two entries left are user.mpa and user.jpg; a third would be a work folder left behind.
  ASSERT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST(WvcdWorkArea, FileItemSetPathDropsTheEarlierProduct) {
  const fs::path dir = vmbtest::MakeScratchDir();
  CWorkFileItem item;
  item.SetRoot(dir.string());
  const std::string first = item.NewPath("mpg");
  item.SetStale(false);
  const std::string second = (dir / "second.mpg").string();
  vmbtest::WriteFile(second, "x");
  // Pointing the item at another file deletes the one it held and leaves it valid without a
  // further SetStale(false).
  item.SetPath(second);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(item.IsValid());
  EXPECT_EQ(item.Path(), second);

  CWorkFolderItem folder;
  folder.SetRoot(dir.string());
  std::string out;
  EXPECT_FALSE(folder.GetFolder(out));  // stale and not enabled
  folder.SetOptions(true, 0);
  // A folder name that climbs out of the root must be refused.
  EXPECT_FALSE(folder.Build({}, "../escape", false));
  // An empty file list still builds a folder, and the build itself makes the item valid, so
  // GetFolder now answers.
  EXPECT_TRUE(folder.Build({}, "Photos", false));
  EXPECT_TRUE(folder.GetFolder(out));
  EXPECT_EQ(out, (dir / "Photos").string());
}
