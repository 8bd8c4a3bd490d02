// Copying chosen files onto a card, and the download's destination folder
// and source roads, on card trees made by the tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "cardwiz/CardTransfer.h"
#include "cardwiz/ClearSource.h"
#include "cardwiz/CardwizTexts.h"
#include "cardwiz/DownloadEngine.h"
#include "cardwiz/ProfileDownload.h"
#include "cardwiz/SourceChoice.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace cardwiz;

namespace {

// Gives file paths relative to the root, so expected values need no scratch path, in a set, so the
// order of the directory walk does not matter. A root that does not exist gives an empty set.
// Folders are not listed: an empty folder left behind shows up only in a separate fs::exists
// check.
std::set<std::string> FilesBelow(const fs::path& root) {
  std::set<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).string());
  return out;
}

// Takes the place of a progress window without showing anything and counts what the transfer
// reports. A true from SetText asks the transfer to stop; Step, SetPos and Pump answer false, so a
// cancel comes from the text alone.
class CountingProgress : public CDSCWProgress {
 public:
  int cancelAtText = -1;
  int texts = 0, steps = 0, finished = 0;
  bool Start(HWND, int, int) override { return true; }
  void Finish() override { ++finished; }
  bool SetPos(int) override { return false; }
  bool Step(int n) override { return steps += n, false; }
  // The count goes up after the comparison, so cancelAtText counts from zero: 1 lets the first
  // text pass and cancels at the second. The default -1 equals no count, so nothing is cancelled.
  bool SetText(const std::string&) override { return texts++ == cancelAtText; }
  bool Pump() override { return false; }
};

class CardDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    card = vmbtest::MakeScratchDir("card");
    pics = vmbtest::MakeScratchDir("pics");
    dest = vmbtest::MakeScratchDir("dest");
    // The last error text is not tied to a TransferContext, so one left by an earlier test could
    // otherwise be read as this test's result.
    DiscardLastError();
  }
  std::string Pic(const std::string& name, const std::string& text = "data") {
    vmbtest::WriteFile(pics / name, text);
    return (pics / name).string();
  }
  fs::path card, pics, dest;
};

// The path list is both input and output: five paths in mixed order go in, and the call leaves the
// three it copied, in the order of their new numbers.
TEST_F(CardDownloadTest, EmptyCardGetsFirstDcfFolderAndNumberAndOrdersTheList) {
  std::vector<std::string> paths = {Pic("note.txt"), Pic("clip.avi"), Pic("photo.jpg", "picture"),
                                    Pic("old.jpeg"), Pic("voice.wav")};
  TransferContext ctx;
  CountingProgress progress;
  ctx.progress = &progress;
  ASSERT_TRUE(TransferFilesToCard(ctx, card.string(), paths, false)) << GetLastErrorText();
  // Pictures first, then videos, then sounds; no-kind and ".jpeg" dropped.
  EXPECT_EQ(paths, (std::vector<std::string>{(pics / "photo.jpg").string(), (pics / "clip.avi").string(),
                                             (pics / "voice.wav").string()}));
  // One folder for every kind; each file takes the next free number in it.
  EXPECT_EQ(FilesBelow(card), (std::set<std::string>{"DCIM/100KAVLO/DSC00001.jpg", "DCIM/100KAVLO/DSC00002.avi",
                                                     "DCIM/100KAVLO/DSC00003.wav"}));
  EXPECT_EQ(vmbtest::ReadFile(card / "DCIM/100KAVLO/DSC00001.jpg"), "picture");
  EXPECT_EQ(progress.steps, 3);
  EXPECT_EQ(progress.finished, 1);
}

TEST_F(CardDownloadTest, HighestFolderIsReusedAndNumbersContinue) {
  // This folder's number 4 plays no part: 103 is the highest folder and its highest file is 7, so
  // the new files get 8 and 9, and the free folder number 102 is not used.
  vmbtest::WriteFile(card / "DCIM/101KAVLO/DSC00004.JPG", "x");
  vmbtest::WriteFile(card / "DCIM/103KAVLO/DSC00007.JPG", "x");
  std::vector<std::string> paths = {Pic("a.jpg"), Pic("b.jpg")};
  TransferContext ctx;
  ASSERT_TRUE(TransferFilesToCard(ctx, card.string(), paths, false)) << GetLastErrorText();
  EXPECT_TRUE(fs::exists(card / "DCIM/103KAVLO/DSC00008.jpg"));
  EXPECT_TRUE(fs::exists(card / "DCIM/103KAVLO/DSC00009.jpg"));
  EXPECT_FALSE(fs::exists(card / "DCIM/100KAVLO"));
}

TEST_F(CardDownloadTest, SoundCompanionKeepsThePictureNumber) {
  vmbtest::WriteFile(card / "DCIM/100KAVLO/DSC00002.JPG", "x");
  // The sound stands before its picture in the list and must still get the picture's number. With
  // the last argument true, 2 is taken on the card, so trip.jpg and trip.wav both become 3; with
  // false, as in the first test, each file takes a number of its own.
  std::vector<std::string> paths = {Pic("trip.wav", "sound"), Pic("trip.jpg", "picture"), Pic("other.wav")};
  TransferContext ctx;
  ASSERT_TRUE(TransferFilesToCard(ctx, card.string(), paths, true)) << GetLastErrorText();
  EXPECT_EQ(vmbtest::ReadFile(card / "DCIM/100KAVLO/DSC00003.jpg"), "picture");
  EXPECT_EQ(vmbtest::ReadFile(card / "DCIM/100KAVLO/DSC00003.wav"), "sound");
}

TEST_F(CardDownloadTest, CancelStopsWithTheCancelText) {
  std::vector<std::string> paths = {Pic("a.jpg"), Pic("b.jpg")};
  TransferContext ctx;
  CountingProgress progress;
  // The first text passes and one file is copied; the second asks for the stop before the next
  // copy. What was copied stays, hence one file on the card, though the call returns false.
  progress.cancelAtText = 1;
  ctx.progress = &progress;
  EXPECT_FALSE(TransferFilesToCard(ctx, card.string(), paths, false));
  EXPECT_EQ(GetLastErrorText(), LoadText(kTextCancelled));
  EXPECT_EQ(FilesBelow(card).size(), 1u);
}

TEST(DestinationFolderTest, Rules) {
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from 0, so 104, 2 and 5 are written as 04-03-05.
  when.tm_year = 104, when.tm_mon = 2, when.tm_mday = 5, when.tm_hour = 14, when.tm_min = 7;
  struct Case {
    // With rule 1, naming adds the time and withComment adds the comment: 1, 1 and "Trip" give
    // "04-03-05 14-07 Trip". An empty comment leaves no space at the end, and with the flag off
    // the comment is ignored. Rule 7, which selects no folder, gives an empty path.
    int rule, naming, withComment;
    const char* comment;
    const char* expected;
  } cases[] = {
      {1, 1, 1, "Trip", "/m/04-03-05 14-07 Trip"},
      {1, 1, 1, "", "/m/04-03-05 14-07"},
      {1, 0, 0, "Trip", "/m/04-03-05"},
      {2, 0, 0, "", "/m/Sub"},
      {0, 0, 0, "", "/prev"},
      {3, 0, 0, "", "/spec"},
      {4, 0, 0, "", "/cur"},
      {7, 0, 0, "", ""},
  };
  for (const Case& c : cases) {
    CCameraSettings s;
    s.destinationRule = c.rule;
    s.masterDestinationFolder = "/m";
    s.subFolderName = "Sub";
    s.previousFolder = "/prev";
    s.specifiedFolder = "/spec";
    s.currentFolder = "/cur";
    s.folderNamingRule = c.naming;
    s.folderNamingRuleWithComment = c.withComment;
    s.folderNamingComment = c.comment;
    EXPECT_EQ(DestinationFolder(s, when), c.expected) << c.rule << " " << c.comment;
  }
}

TEST_F(CardDownloadTest, CardDownloadIntoDatedFolder) {
  vmbtest::WriteFile(card / "DCIM/100TEST/IMG_0001.JPG", "one");
  vmbtest::WriteFile(card / "DCIM/101TEST/IMG_0002.JPG", "two");
  TransferContext ctx;
  ctx.options.destinationRule = 1;
  ctx.options.masterDestinationFolder = dest.string();
  std::tm when{};
  when.tm_year = 126, when.tm_mon = 11, when.tm_mday = 14;
  ASSERT_TRUE(DownloadToDestination(ctx, {card.string(), nullptr}, when)) << GetLastErrorText();
  // The download hands back what it used through the context: the folder it chose and, further
  // down, the letters after the number in the card's folder names.
  EXPECT_EQ(ctx.options.previousFolder, (dest / "26-12-14").string());
  EXPECT_EQ(FilesBelow(dest), (std::set<std::string>{"26-12-14/IMG_0001.JPG", "26-12-14/IMG_0002.JPG"}));
  EXPECT_EQ(ctx.options.lastDcfFolderName, "TEST");
}

TEST_F(CardDownloadTest, QuestionsBeforeALargeDriveOrAFolderOfOtherFiles) {
  vmbtest::WriteFile(card / "DCIM/100TEST/IMG_0001.JPG", "one");
  vmbtest::WriteFile(pics / "a.jpg", "x");
  for (int i = 0; i < 11; ++i) vmbtest::WriteFile(pics / ("notes" + std::to_string(i) + ".txt"), "t");
  for (const char* folder : {"card", "folder", "many"}) fs::create_directories(dest / folder);
  std::tm when{};
  // The refusal has to come first: it copies nothing, so the folder is still empty for the round
  // that says yes. In the other order the file of the first round would still be there and the
  // check for "not copied" would fail.
  for (bool yes : {false, true}) {
    {  // The card lies on the test machine's disk, far above 500 MB.
      ASSERT_TRUE(IsLargeSourceDrive(card.string()));
      TransferContext ctx;
      ctx.options.destinationRule = 3;
      ctx.options.specifiedFolder = (dest / "card").string();
      std::vector<std::string> asked;
      ctx.askYesNo = [&](const std::string& q) {
        asked.push_back(q);
        return yes;
      };
      // A no is not a failure: the call returns true in both rounds, and the copied file tells
      // them apart.
      EXPECT_TRUE(DownloadToDestination(ctx, {card.string(), nullptr}, when)) << GetLastErrorText();
      EXPECT_EQ(asked, (std::vector<std::string>{LoadText(kTextLargeDrive)}));
      EXPECT_EQ(fs::exists(dest / "card/IMG_0001.JPG"), yes);
    }
    {  // One picture among eleven other files: asked; among ten, not.
      TransferContext ctx;
      ctx.options.sourceFolderSelection = 1;
      ctx.options.sourceFolder = pics.string();
      ctx.options.destinationRule = 3;
      ctx.options.specifiedFolder = (dest / "folder").string();
      std::vector<std::string> asked;
      ctx.askYesNo = [&](const std::string& q) {
        asked.push_back(q);
        return yes;
      };
      EXPECT_TRUE(DownloadToDestination(ctx, {}, when)) << GetLastErrorText();
      EXPECT_EQ(asked, (std::vector<std::string>{LoadText(kTextManyOtherFiles)}));
      EXPECT_EQ(fs::exists(dest / "folder/a.jpg"), yes);
    }
  }
  // Ten other files are left beside the one picture, one fewer than the count that brought the
  // question.
  fs::remove(pics / "notes0.txt");
  TransferContext ctx;
  ctx.options.sourceFolderSelection = 1;
  ctx.options.sourceFolder = pics.string();
  ctx.options.destinationRule = 3;
  ctx.options.specifiedFolder = (dest / "many").string();
  ctx.askYesNo = [](const std::string&) {
    ADD_FAILURE() << "asked";
    return false;
  };
  EXPECT_TRUE(DownloadToDestination(ctx, {}, when));
  EXPECT_TRUE(fs::exists(dest / "many/a.jpg"));
}

TEST_F(CardDownloadTest, FailuresLeaveNoNewFolderAndSayWhy) {
  std::tm when{};
  when.tm_year = 126, when.tm_mon = 0, when.tm_mday = 2;
  {  // A card without DCIM.
    TransferContext ctx;
    ctx.options.destinationRule = 1;
    ctx.options.masterDestinationFolder = dest.string();
    EXPECT_FALSE(DownloadToDestination(ctx, {card.string(), nullptr}, when));
    EXPECT_NE(GetLastErrorText().find(LoadText(kTextNoDcim)), std::string::npos);
    // A folder for this date, 2 January 2026, must not stay behind when the card turns out to have
    // no DCIM.
    EXPECT_FALSE(fs::exists(dest / "26-01-02"));
  }
  {  // A destination inside the source folder.
    vmbtest::WriteFile(pics / "a.jpg", "x");
    TransferContext ctx;
    ctx.options.sourceFolderSelection = 1;
    ctx.options.sourceFolder = pics.string();
    ctx.options.destinationRule = 3;
    ctx.options.specifiedFolder = pics.string();
    EXPECT_FALSE(DownloadToDestination(ctx, {}, when));
    EXPECT_EQ(GetLastErrorText(), FormatText(kTextDestinationInSource, {pics.string(), pics.string()}));
  }
  {  // A missing source folder.
    TransferContext ctx;
    ctx.options.sourceFolderSelection = 1;
    ctx.options.sourceFolder = (pics / "gone").string();
    ctx.options.destinationRule = 3;
    ctx.options.specifiedFolder = dest.string();
    EXPECT_FALSE(DownloadToDestination(ctx, {}, when));
    EXPECT_EQ(GetLastErrorText(), FormatText(kTextNoSourceFolder, {(pics / "gone").string()}));
  }
}

}  // namespace

namespace {

// A profile built by hand, so no profile list is needed. Pictures and videos share one folder, and
// picture and audio files share one name pattern: a note in SOUND belongs to the picture in DCIM
// with the same file number.
CCameraProfile TestProfile() {
  CCameraProfile p;
  p.displayName = "Test Camera";
  p.cameraType = "testcam";
  p.identifyFolder1 = "DCIM/%3.3iCAM";
  p.soundsBelongToPictures = 1;
  p.imageFolderPattern = "DCIM\\%3.3iCAM";
  p.imageFilePattern = "DSC%5.5i";
  p.videoFolderPattern = "DCIM\\%3.3iCAM";
  p.videoFilePattern = "MOV%5.5i";
  p.audioFolderPattern = "SOUND\\%3.3iCAM";
  p.audioFilePattern = "DSC%5.5i";
  return p;
}

TEST_F(CardDownloadTest, ProfileDownloadCarriesNotesUnderThePictureNumberOnce) {
  vmbtest::WriteFile(card / "DCIM/100CAM/DSC00012.JPG", "pic12");
  vmbtest::WriteFile(card / "SOUND/100CAM/DSC00012.WAV", "note12");
  vmbtest::WriteFile(card / "DCIM/100CAM/DSC00020.JPG", "pic20");
  vmbtest::WriteFile(card / "SOUND/100CAM/DSC00020.AVI", "videonote20");
  vmbtest::WriteFile(card / "DCIM/100CAM/MOV00001.AVI", "movie");
  // There is no number in this name and no picture to go with it, so it is copied as a sound of
  // its own; the name is cut to four letters and gets a four-digit number: LOOS0001.
  vmbtest::WriteFile(card / "SOUND/100CAM/LOOSE.WAV", "loose");
  // With autoRenumber on, this file makes the numbering go on from 12: picture 12 becomes 13, and
  // picture 20 becomes 14, though 20 is free in the folder. Each note follows the new number of
  // its picture.
  vmbtest::WriteFile(dest / "DSC00012.JPG", "already here");
  TransferContext ctx;
  ctx.profile = TestProfile();
  ctx.options.autoRenumber = 1;
  ctx.options.clearAfterTransfer = 1;
  CountingProgress progress;
  ctx.progress = &progress;
  // The video folder is the picture folder: its videos count with neither pass.
  EXPECT_EQ(CountProfileFiles(ctx.profile, card.string()), 2 + 3);
  ASSERT_TRUE(DownloadByProfile(ctx, card.string(), dest.string())) << GetLastErrorText();
  EXPECT_EQ(vmbtest::ReadFile(dest / "DSC00013.JPG"), "pic12");
  EXPECT_EQ(vmbtest::ReadFile(dest / "DSC00013.WAV"), "note12");
  EXPECT_EQ(vmbtest::ReadFile(dest / "DSC00014.JPG"), "pic20");
  EXPECT_EQ(vmbtest::ReadFile(dest / "DSC00014_audio.AVI"), "videonote20");
  // Every file arrives once: the notes and the video are not copied again
  // by the later passes.
  EXPECT_EQ(FilesBelow(dest), (std::set<std::string>{"DSC00012.JPG", "DSC00013.JPG", "DSC00013.WAV", "DSC00014.JPG",
                                                     "DSC00014_audio.AVI", "MOV00001.AVI", "LOOS0001.WAV"}));
  // Moved: nothing is left on the card.
  EXPECT_TRUE(FilesBelow(card).empty());
  EXPECT_EQ(progress.steps, 6);
}

TEST_F(CardDownloadTest, ProfileDownloadFailuresAreNeverDone) {
  {  // Not this camera's card.
    // This block has to run while the card is still empty; the pictures written below would make
    // it a card of this camera.
    TransferContext ctx;
    ctx.profile = TestProfile();
    ctx.options.destinationRule = 1;
    EXPECT_FALSE(DownloadByProfile(ctx, card.string(), dest.string()));
    EXPECT_EQ(GetLastErrorText(), FormatText(kTextNotThisCamera, {"Test Camera"}) + " " +
                                      LoadText(kTextChooseOtherFolder));
  }
  vmbtest::WriteFile(card / "DCIM/100CAM/DSC00001.JPG", "a");
  vmbtest::WriteFile(card / "DCIM/100CAM/DSC00002.JPG", "b");
  {  // A cancel.
    TransferContext ctx;
    ctx.profile = TestProfile();
    CountingProgress progress;
    progress.cancelAtText = 1;
    ctx.progress = &progress;
    EXPECT_FALSE(DownloadByProfile(ctx, card.string(), dest.string()));
    EXPECT_EQ(GetLastErrorText(), LoadText(kTextCancelled));
  }
  {  // A failed copy.
    TransferContext ctx;
    ctx.profile = TestProfile();
    // The copy function is replaced by one that returns 0, which the download takes as a failed
    // copy.
    ctx.copyFile = [](const char*, const char*, int) { return 0; };
    EXPECT_FALSE(DownloadByProfile(ctx, card.string(), (dest / "other").string()));
    EXPECT_FALSE(GetLastErrorText().empty());
  }
}

}  // namespace

namespace {

TEST_F(CardDownloadTest, SourcesAreCardsWithPicturesThenCameras) {
  const fs::path empty = vmbtest::MakeScratchDir("card-empty");
  fs::create_directories(empty / "DCIM");
  const fs::path none = vmbtest::MakeScratchDir("card-none");
  vmbtest::WriteFile(card / "DCIM/100TEST/IMG_0001.JPG", "x");
  // Three roots go in and one card comes out: a DCIM folder with no pictures is not enough. The
  // card stands before the camera, and of card root and camera type each candidate here has one
  // filled and the other empty.
  const std::vector<SourceCandidate> all =
      ListSources({empty.string(), none.string(), card.string()}, {"Directory Browse"});
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].cardRoot, card.string());
  EXPECT_TRUE(all[0].cameraType.empty());
  EXPECT_EQ(all[1].cameraType, "WIA_Directory Browse");
  EXPECT_TRUE(all[1].cardRoot.empty());

  EXPECT_EQ(all[0].profileKey, LoadText(kTextGenericCamera));

  // A card holding a profile's identifying folder (or file) is that
  // camera's, even with a DCIM folder beside it.
  const fs::path profiles = vmbtest::MakeScratchDir("chooser-profiles");
  // The pattern may hold wildcards: MOML* matches the folder MOML0001 made below, and *.DVF
  // matches A0001.DVF.
  vmbtest::WriteFile(profiles / "memstick.ini",
                     "[Camera Setting]\nCamera Type=memstick\n[Folder Setting]\nIdentifyFolder1=MSSONY\\MOML*\n");
  vmbtest::WriteFile(profiles / "voice.ini", "[Camera Setting]\nCamera Type=voice\n[Folder Setting]\nIdentifyFile1=VOICE\\*.DVF\n");
  ASSERT_TRUE(BuildCameraProfileList(profiles.string(), {}));
  const fs::path stick = vmbtest::MakeScratchDir("card-stick"), recorder = vmbtest::MakeScratchDir("card-voice");
  fs::create_directories(stick / "MSSONY/MOML0001");
  vmbtest::WriteFile(stick / "DCIM/100TEST/IMG_0001.JPG", "x");
  // This card has no DCIM at all; the identifying file alone is enough to list it.
  vmbtest::WriteFile(recorder / "VOICE/A0001.DVF", "x");
  const std::vector<SourceCandidate> keyed = ListSources({card.string(), stick.string(), recorder.string()}, {});
  ASSERT_EQ(keyed.size(), 3u);
  EXPECT_EQ(keyed[0].profileKey, LoadText(kTextGenericCamera));
  EXPECT_EQ(keyed[1].profileKey, "memstick");
  EXPECT_EQ(keyed[2].profileKey, "voice");
  // The profile list is shared by the whole process, so it is rebuilt without the two test
  // profiles before other tests look at it.
  BuildCameraProfileList("", {});

  // Mounts are parted by semicolons, and the empty entry between the two is skipped. Other roots
  // may stand before them, so the checks count from the end.
  setenv("VMB_CARD_MOUNTS", (card.string() + ";;" + none.string()).c_str(), 1);
  const std::vector<std::string> roots = CardRoots();
  // Comes before the assertion: a failed ASSERT leaves the test at once and would keep the
  // variable set for the tests after it.
  unsetenv("VMB_CARD_MOUNTS");
  ASSERT_GE(roots.size(), 2u);
  EXPECT_EQ(roots[roots.size() - 2], card.string());
  EXPECT_EQ(roots.back(), none.string());
}

}  // namespace

namespace {

TEST_F(CardDownloadTest, ClearingCardsAndFolders) {
  {  // A card without DCIM: nothing to clear, nothing deleted.
    vmbtest::WriteFile(card / "notes.txt", "keep");
    TransferContext ctx;
    EXPECT_TRUE(ClearSource(ctx, card.string(), nullptr)) << GetLastErrorText();
    EXPECT_EQ(FilesBelow(card), (std::set<std::string>{"notes.txt"}));
  }
  {  // The DCF folders are emptied and go; other folders stay.
    vmbtest::WriteFile(card / "DCIM/100TEST/IMG_0001.JPG", "x");
    vmbtest::WriteFile(card / "DCIM/101TEST/IMG_0002.JPG", "y");
    // MISC has no leading number, so it does not count as a DCF folder and keeps its file. The
    // notes.txt expected below is still there from the block above.
    vmbtest::WriteFile(card / "DCIM/MISC/keep.txt", "keep");
    TransferContext ctx;
    EXPECT_TRUE(ClearSource(ctx, card.string(), nullptr)) << GetLastErrorText();
    EXPECT_EQ(FilesBelow(card), (std::set<std::string>{"notes.txt", "DCIM/MISC/keep.txt"}));
    EXPECT_FALSE(fs::exists(card / "DCIM/100TEST"));
  }
  {  // A folder source: everything below it; a missing one is refused.
    vmbtest::WriteFile(pics / "a/b.jpg", "x");
    TransferContext ctx;
    ctx.options.sourceFolderSelection = 1;
    ctx.options.sourceFolder = pics.string();
    EXPECT_TRUE(ClearSource(ctx, {}, nullptr)) << GetLastErrorText();
    EXPECT_TRUE(FilesBelow(pics).empty());
    ctx.options.sourceFolder = (pics / "gone").string();
    // Unlike a card without DCIM, which counts as cleared, a source folder that does not exist is
    // an error.
    EXPECT_FALSE(ClearSource(ctx, {}, nullptr));
    EXPECT_EQ(GetLastErrorText(), FormatText(kTextNoSourceFolder, {(pics / "gone").string()}));
  }
}

}  // namespace
