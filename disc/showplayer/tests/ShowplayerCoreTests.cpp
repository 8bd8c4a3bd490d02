// The player's start-up switches, its stored form and the rules of the
// form's controls, the document's picture list and the print layout the
// form chooses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "print/PrintGeometry.h"
#include "settings/SettingsStore.h"
#include "showplayer/CommandLine.h"
#include "showplayer/PlayerForm.h"
#include "showplayer/ShowplayerDoc.h"

namespace {

using namespace showplayer;

// The arguments come without the program's name, so an empty list is a plain start. The first
// argument that is no switch becomes the package and later ones are dropped: "-x a.kes b.kes"
// keeps a.kes. That also decides the window rows: "0x12zz" is no number, so it takes the package's
// place and a.kes is lost, while an empty argument leaves that place free. 0x100000000, one past
// 32 bits, is turned down in the same way.
TEST(ShowplayerCommandLine, SwitchesAndPackage) {
  struct Case {
    std::vector<std::string> args;
    int mode;
    std::string package;
    // The defaults make rows without a window switch check that no window was reported.
    bool inWindow = false;
    unsigned long window = 0;
  };
  const Case cases[] = {
      {{}, kStartShowWindow, ""},
      {{"/home/me/show.kes"}, kStartShowWindow, "/home/me/show.kes"},
      {{"-s", "/media/disc/Media/AutoSlideShow.kes"}, kStartPlayHidden, "/media/disc/Media/AutoSlideShow.kes"},
      {{"-S", "a.kes"}, kStartPlayHidden, "a.kes"},
      {{"/s", "a.kes"}, kStartPlayHidden, "a.kes"},
      {{"/R", "a.kes"}, kStartPlayShown, "a.kes"},
      {{"-run", "a.kes"}, kStartPlayShown, "a.kes"},  // only the first letter counts
      {{"-u", "a.kes"}, kStartOpenDialog, "a.kes"},
      // A path from the root is a package, not a switch.
      {{"/srv/shows/s.kes"}, kStartShowWindow, "/srv/shows/s.kes"},
      {{"/r"}, kStartPlayShown, ""},
      {{"-x", "a.kes", "b.kes"}, kStartShowWindow, "a.kes"},
      {{"a.kes", "-s"}, kStartPlayHidden, "a.kes"},
      // A screen saver's window: the number after the switch, when it is one.
      {{"-window-id", "0x1a00007", "a.kes"}, kStartPlayHidden, "a.kes", true, 0x1a00007},
      {{"-window-id", "4194311", "a.kes"}, kStartPlayHidden, "a.kes", true, 4194311},
      {{"-window-id", "a.kes"}, kStartPlayHidden, "a.kes", true, 0},
      {{"-window-id", "", "a.kes"}, kStartPlayHidden, "a.kes", true, 0},
      {{"-window-id", "0x12zz", "a.kes"}, kStartPlayHidden, "0x12zz", true, 0},
      {{"-window-id", "0x100000000", "a.kes"}, kStartPlayHidden, "0x100000000", true, 0},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    // Rows that start with the same switch share this label; the values in the failure message
    // tell them apart.
    const std::string where = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(line.mode, c.mode) << where;
    EXPECT_EQ(line.package, c.package) << where;
    EXPECT_EQ(line.inWindow, c.inWindow) << where;
    EXPECT_EQ(line.window, c.window) << where;
  }
}

// The values form a ring in which a negative delta moves forward, 1, 2, 4, 6 and back to 1, and a
// positive one moves backward. A value outside the ring steps as 1 would: 3 goes to 2 or to 6.
// From 6, a delta of -5 gives 1, as a single step does; five single steps round a ring of four
// would end there too.
TEST(ShowplayerForm, SpinStepsThroughOneTwoFourSix) {
  struct Case {
    int from, delta, to;
  };
  const Case cases[] = {
      {6, -1, 1}, {1, +1, 6}, {1, -1, 2}, {2, -1, 4}, {4, -1, 6}, {4, +1, 2},
      {3, -1, 2}, {3, +1, 6},  // a value the spin does not offer
      {2, 0, 2},  {6, -5, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(StepPerPage(c.from, c.delta), c.to) << c.from << " by " << c.delta;
}

TEST(ShowplayerForm, DefaultsRoundTripAndStoredNonsense) {
  // This load has to come before the save below, and needs a store that holds none of these keys
  // yet.
  const PlayerForm fresh = LoadPlayerForm();
  EXPECT_EQ(fresh.repeat, 0);
  EXPECT_EQ(fresh.playAudio, 1);
  EXPECT_EQ(fresh.perPage, 1);
  EXPECT_EQ(fresh.printSize, kPrintFitted);
  EXPECT_EQ(fresh.photoSize, 3);
  EXPECT_DOUBLE_EQ(fresh.separation, 0.5);

  // Each field gets a value other than its default, so one that is not saved or not loaded shows
  // up as the default.
  PlayerForm form;
  form.repeat = 1;
  form.playAudio = 0;
  form.perPage = 6;
  form.printSize = kPrintPhotoSize;
  form.photoSize = 9;
  form.separation = 0.25;
  SavePlayerForm(form);
  CSettingsStore store;
  EXPECT_EQ(store.GetString("Print Setting", "Image Separation"), "0.250000");
  // The fallback of -1 keeps a missing key from passing for a stored 0.
  EXPECT_EQ(store.GetInt("Show Setting", "Play Audio", -1), 0);
  const PlayerForm back = LoadPlayerForm();
  EXPECT_EQ(back.repeat, 1);
  EXPECT_EQ(back.playAudio, 0);
  EXPECT_EQ(back.perPage, 6);
  EXPECT_EQ(back.printSize, kPrintPhotoSize);
  EXPECT_EQ(back.photoSize, 9);
  EXPECT_DOUBLE_EQ(back.separation, 0.25);

  // A number per page of 0 would divide the page count by zero.
  store.WriteInt("Print Setting", "Number per Page", 0);
  // The stored print sizes are 0 for fitted and 1 for photo size, so 2 is neither. The photo size
  // is an index into a list of 15, which makes 15 the first value past its end.
  store.WriteInt("Print Setting", "Print Size", 2);
  store.WriteInt("Print Setting", "Photo Size", 15);
  store.WriteString("Print Setting", "Image Separation", "wide");
  // Every unusable value comes back as the default the fresh form had.
  const PlayerForm odd = LoadPlayerForm();
  EXPECT_EQ(odd.perPage, 1);
  EXPECT_EQ(odd.printSize, kPrintFitted);
  EXPECT_EQ(odd.photoSize, 3);
  EXPECT_DOUBLE_EQ(odd.separation, 0.5);
}

TEST(ShowplayerPrint, SevenPicturesTwoAPageAndThePhotoSizes) {
  // Page counts round up: seven pictures by two need a fourth page for the last one, while six by
  // six fill one page exactly and add none.
  EXPECT_EQ(PrintPageCount(7, 2), 4);
  EXPECT_EQ(PrintPageCount(0, 2), 0);
  EXPECT_EQ(PrintPageCount(6, 6), 1);
  // The last page holds one picture, in its upper cell.
  EXPECT_EQ(printgeo::ImagePictureIndex(4, 0, 2, 1, 7), 6);
  // Pages count from 1, cells and pictures from 0. Cell 0 of page 4 is (4 - 1) * 2 + 0 = 6, the
  // last of seven; cell 1 would be 7, past the end, and -1 marks it as empty.
  EXPECT_EQ(printgeo::ImagePictureIndex(4, 1, 2, 1, 7), -1);

  PlayerForm form;
  form.perPage = 2;
  const ImageLayoutOptions fitted = PlayerPrintOptions(form);
  const int dpi = 300;
  // 2400 x 3000 dots: half of it is at most 1500 high, hence wider than tall.
  const RECT page{0, 0, 8 * dpi, 10 * dpi};  // portrait paper
  const auto cells = printgeo::ImageCells(page, 2, printgeo::ImageCellGap(0.5, 0, dpi, dpi));
  // Fatal on failure, because cells[0] is read next.
  ASSERT_EQ(cells.size(), 2u);
  // Two to a portrait page gives landscape cells: a landscape picture
  // stays as it is and fills the cell's height or width.
  auto plan = printgeo::PlanImage(4000, 3000, 0, 0, cells[0], dpi, dpi, fitted);
  ASSERT_TRUE(plan.ok);
  EXPECT_FALSE(plan.quarterTurn);
  // One to a page gives a portrait cell: the landscape picture is turned.
  form.perPage = 1;
  // The whole page serves as the single cell. The options are built again from the form, since
  // those in `fitted` were made for two to a page.
  plan = printgeo::PlanImage(4000, 3000, 0, 0, page, dpi, dpi, PlayerPrintOptions(form));
  ASSERT_TRUE(plan.ok);
  EXPECT_TRUE(plan.quarterTurn);
  EXPECT_EQ(plan.dest.bottom - plan.dest.top, page.bottom);  // 3000 x 4000 fitted by its height
  // 3000 high gives 3000 * 3000 / 4000 = 2250 across. Filling the width of 2400 instead would need
  // a height of 3200, more than the page has.
  EXPECT_EQ(plan.dest.right - plan.dest.left, 2250);

  // Photo size 9 prints the shorter side 7 cm long, whatever the pixels.
  form.printSize = kPrintPhotoSize;
  form.photoSize = 9;
  // At 300 dpi 7 cm is about 827 dots, so the first picture has to shrink and the second to grow.
  // Taking the smaller side of the result makes the check hold whether or not the picture was
  // turned.
  for (const SIZE picture : {SIZE{4000, 3000}, SIZE{640, 480}}) {
    plan = printgeo::PlanImage(picture.cx, picture.cy, 0, 0, page, dpi, dpi, PlayerPrintOptions(form));
    ASSERT_TRUE(plan.ok);
    const LONG shorter = std::min(plan.dest.right - plan.dest.left, plan.dest.bottom - plan.dest.top);
    EXPECT_NEAR(shorter, 7 / 2.54 * dpi, 2) << picture.cx;
  }
}

// Gives each test a folder that carries the test's name, and removes it with all its packages
// afterwards, even when an ASSERT ended the test early.
class ShowplayerDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("showplayer-doc-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Writes a package of the given kinds and paths in their order and returns its path. The slides'
  // files need not exist, and a path too long for m_szPath is cut off. A failed save is reported
  // with EXPECT, as gtest's ASSERT macros cannot be used in a function that returns a value; the
  // path is returned even then.
  std::string WritePackage(const char* name, const std::vector<std::pair<int, std::string>>& slides) {
    CSliderArray array;
    for (const auto& [kind, path] : slides) {
      CSliderItem item;
      item.m_nKind = kind;
      std::snprintf(item.m_szPath, sizeof item.m_szPath, "%s", path.c_str());
      array.fnAdd(item);
    }
    CSliderData settings;
    // Lets the test see that Repeat() follows the loaded package.
    settings.m_bLoop = 1;
    CSSAudioSectionArray sections;
    const std::string path = (folder_ / name).string();
    EXPECT_TRUE(vmbSaveSlideFile(path.c_str(), &array, &settings, &sections));
    return path;
  }

  std::filesystem::path folder_;
};

TEST_F(ShowplayerDocTest, PicturesAreTheStillSlidesAndAFailedLoadChangesNothing) {
  const std::string first = WritePackage("first.kes", {{SLIDE_KIND_PICTURE, "/p/a.jpg"},
                                                       {SLIDE_KIND_VIDEO, "/p/clip.mp4"},
                                                       {SLIDE_KIND_BLANK, ""},
                                                       {SLIDE_KIND_PICTURE, "/p/b.png"},
                                                       {SLIDE_KIND_AUDIO, "/p/song.mp3"}});
  CShowplayerDoc doc;
  EXPECT_FALSE(doc.HasPackage());
  ASSERT_TRUE(doc.LoadPackage(first));
  EXPECT_EQ(doc.PackagePath(), first);
  EXPECT_EQ(doc.Slides().fnGetSize(), 5);
  EXPECT_EQ(doc.Pictures(), (std::vector<std::string>{"/p/a.jpg", "/p/b.png"}));
  EXPECT_TRUE(doc.Repeat());
  EXPECT_TRUE(doc.PlayMusic());

  // Damaged and missing packages leave the loaded one as it was.
  const std::string damaged = (folder_ / "damaged.kes").string();
  std::filesystem::copy_file(first, damaged);
  // Cutting three bytes off a good package leaves its beginning intact, so the load has to fail
  // without having touched the document already held.
  std::filesystem::resize_file(damaged, std::filesystem::file_size(damaged) - 3);
  for (const std::string& bad : {damaged, (folder_ / "missing.kes").string(), std::string()}) {
    EXPECT_FALSE(doc.LoadPackage(bad)) << bad;
    EXPECT_EQ(doc.PackagePath(), first);
    EXPECT_EQ(doc.Pictures().size(), 2u);
  }

  // A package that names its files relative to itself, as a disc's does.
  const std::string beside = WritePackage("beside.kes", {{SLIDE_KIND_PICTURE, "a.jpg"}, {SLIDE_KIND_PICTURE, "/p/b.png"}});
  ASSERT_TRUE(doc.LoadPackage(beside));
  // The relative name is joined to the package's folder and the absolute one stays as it is. No
  // a.jpg was written there, so the list does not depend on the file being present.
  EXPECT_EQ(doc.Pictures(), (std::vector<std::string>{(folder_ / "a.jpg").string(), "/p/b.png"}));

  // The second flag says whether music plays but is stored inverted: false sets m_bMuteMusic to 1.
  doc.SetShowFlags(false, false);
  EXPECT_EQ(doc.Settings().m_bLoop, 0);
  EXPECT_EQ(doc.Settings().m_bMuteMusic, 1);
  EXPECT_FALSE(doc.PlayMusic());
}

TEST(ShowplayerPlayRecord, Words) {
  SSData data;
  // The filler makes the zeros checked below count: a word that FillPlayRecord left alone would
  // read 0xCCCCCCCC, not 0.
  std::memset(&data, 0xCC, sizeof data);
  FillPlayRecord(data, 0x1234);
  EXPECT_EQ(data.m_dw[0], 328u);
  EXPECT_EQ(data.m_dw[1], 0x1234u);
  EXPECT_EQ(data.m_dw[2], 0x1234u);
  EXPECT_EQ(data.m_dw[3], 0u);
  EXPECT_EQ(data.m_dw[4], 1u);
  EXPECT_EQ(data.m_dw[5], 1u);
  EXPECT_EQ(data.m_dw[7], 0u);  // from the first slide
  EXPECT_EQ(data.m_dw[80], 1u);
  EXPECT_EQ(data.m_dw[81], 0u);
}

}  // namespace
