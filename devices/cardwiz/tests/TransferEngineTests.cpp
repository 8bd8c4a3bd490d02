// The copy, move and clear engine on card folders made by the tests, and
// on a camera seen through libgphoto2's directory driver.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "FakeCameraBackend.h"
#include "cardwiz/CardwizTexts.h"
#include "cardwiz/FileFinder.h"
#include "cardwiz/TransferEngine.h"
#include "platform/FileData.h"
#include "platform/LastError.h"
#include "testing/TestEnvironment.h"
#include "vfscamera/VfsCameraSource.h"

namespace fs = std::filesystem;
using namespace cardwiz;

namespace {

std::set<std::string> Tree(const fs::path& root) {
  std::set<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out.insert(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
  return out;
}

class ScriptedProgress : public CDSCWProgress {
 public:
  int cancelAtText = -1;
  int texts = 0, steps = 0, started = 0, finished = 0;
  bool Start(HWND, int, int) override { return ++started, true; }
  void Finish() override { ++finished; }
  bool SetPos(int) override { return false; }
  bool Step(int n) override { return steps += n, false; }
  bool SetText(const std::string&) override { return texts++ == cancelAtText; }
  bool Pump() override { return false; }
};

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    card = vmbtest::MakeScratchDir("card");
    dest = vmbtest::MakeScratchDir("dest");
    DiscardLastError();
  }
  fs::path card, dest;
};

TEST_F(TransferTest, MoveRenumbersCarriesSoundsAndFlattens) {
  const fs::path dcim = card / "DCIM" / "100TEST";
  vmbtest::WriteFile(dcim / "DSC00005.JPG", "picture five");
  vmbtest::WriteFile(dcim / "DSC00005.WAV", "sound five");
  vmbtest::WriteFile(dcim / "DSC00006.JPG", "picture six");
  vmbtest::WriteFile(dcim / "MVI_0003.AVI", "video");
  vmbtest::WriteFile(dcim / "notes.txt", "not media");
  vmbtest::WriteFile(dcim / "SUB" / "DSC00009.JPG", "picture nine");

  TransferContext ctx;
  ctx.options.autoRenumber = 1;
  ctx.options.clearAfterTransfer = 1;
  ctx.profile.soundsBelongToPictures = 1;
  ScriptedProgress progress;
  ctx.progress = &progress;
  ASSERT_TRUE(TransferCardFolder(ctx, (card / "DCIM").string(), dest.string(), true)) << GetLastErrorText();

  EXPECT_EQ(Tree(dest), (std::set<std::string>{"DSC00001.JPG", "DSC00001.WAV", "DSC00002.JPG", "DSC00003.JPG",
                                                "MVI00001.AVI"}));
  EXPECT_EQ(vmbtest::ReadFile(dest / "DSC00001.WAV"), "sound five");
  EXPECT_EQ(vmbtest::ReadFile(dest / "DSC00003.JPG"), "picture nine");
  // Moved: only what is no media stays on the card; the emptied folder goes.
  EXPECT_EQ(Tree(card), (std::set<std::string>{"DCIM/", "DCIM/100TEST/", "DCIM/100TEST/notes.txt"}));
  EXPECT_EQ(ctx.counters.processed, 5);
  EXPECT_EQ(ctx.counters.notCopied, 0);
  EXPECT_EQ(progress.steps, 5);
  EXPECT_EQ(TransferSummaryText(ctx.counters.processed, ctx.counters.notCopied),
            FormatText(kTextTransferDone, {"5"}));
}

TEST_F(TransferTest, ExistingFilesAreSkippedKeptOrOverwrittenAndSourcesStayUnlessCopied) {
  const struct {
    int answer;
    int asks;
    int notCopied;
    std::set<std::string> cardLeft;
    const char* bAfter;
    const char* summary;
  } runs[] = {
      // Kept: nothing is copied and nothing leaves the card.
      {kAnswerKeepExisting, 2, 3, {"A.JPG", "B.JPG", "C.JPG"}, "bbbbbb", "3 files were not copied."},
      // Yes to all: asked once, every later file overwritten; the same file stays on the card.
      {kAnswerOverwriteAll, 1, 1, {"A.JPG"}, "bbbb", "1 file was not copied."},
  };
  for (const auto& run : runs) {
    fs::remove_all(card);
    fs::remove_all(dest);
    vmbtest::WriteFile(card / "A.JPG", "aaaa");
    vmbtest::WriteFile(card / "B.JPG", "bbbb");
    vmbtest::WriteFile(card / "C.JPG", "cc");
    vmbtest::WriteFile(dest / "A.JPG", "AAAA");  // same size: the same file
    vmbtest::WriteFile(dest / "B.JPG", "bbbbbb");
    vmbtest::WriteFile(dest / "C.JPG", "c");
    TransferContext ctx;
    ctx.options.clearAfterTransfer = 1;
    int asks = 0;
    ctx.askExisting = [&](const std::string& path) {
      ++asks;
      EXPECT_EQ(path.substr(0, dest.string().size()), dest.string());
      return run.answer;
    };
    ASSERT_TRUE(TransferCardFolder(ctx, card.string(), dest.string(), true));
    EXPECT_EQ(asks, run.asks);
    EXPECT_EQ(ctx.counters.notCopied, run.notCopied);
    EXPECT_EQ(Tree(card), run.cardLeft);
    EXPECT_EQ(vmbtest::ReadFile(dest / "B.JPG"), run.bAfter);
    EXPECT_EQ(vmbtest::ReadFile(dest / "A.JPG"), "AAAA");
    EXPECT_EQ(TransferSummaryText(ctx.counters.processed, ctx.counters.notCopied), run.summary);
  }
}

// An existing file in the destination that is a link: overwriting it
// replaces the file the link names, which keeps its mode, and the link
// stays.
TEST_F(TransferTest, OverwritingThroughALinkReplacesTheFileItNames) {
  const fs::path elsewhere = vmbtest::MakeScratchDir("elsewhere");
  vmbtest::WriteFile(card / "B.JPG", "bbbb");
  vmbtest::WriteFile(elsewhere / "B.JPG", "old");
  fs::permissions(elsewhere / "B.JPG", fs::perms(0640));
  fs::create_symlink(elsewhere / "B.JPG", dest / "B.JPG");
  TransferContext ctx;
  ctx.askExisting = [](const std::string&) { return kAnswerOverwriteAll; };
  ASSERT_TRUE(TransferCardFolder(ctx, card.string(), dest.string(), true));
  EXPECT_TRUE(fs::is_symlink(dest / "B.JPG"));
  EXPECT_EQ(vmbtest::ReadFile(elsewhere / "B.JPG"), "bbbb");
  EXPECT_EQ(fs::status(elsewhere / "B.JPG").permissions(), fs::perms(0640));
  EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 1);
}

// A picture kept in two formats with its voice note goes as one group under
// one new number, each file once, whichever of them the walk meets first; a
// sound without a number keeps its whole name.
TEST_F(TransferTest, ACardGroupOfOneNameArrivesOnceUnderOneNumber) {
  const fs::path dcim = card / "DCIM" / "100TEST";
  vmbtest::WriteFile(dcim / "DSC00005.JPG", "jpeg five");
  vmbtest::WriteFile(dcim / "DSC00005.TIF", "tiff five");
  vmbtest::WriteFile(dcim / "DSC00005.WAV", "sound five");
  vmbtest::WriteFile(dcim / "LOOSE.WAV", "loose");
  TransferContext ctx;
  ctx.options.autoRenumber = 1;
  ctx.options.clearAfterTransfer = 1;
  ctx.profile.soundsBelongToPictures = 1;
  ScriptedProgress progress;
  ctx.progress = &progress;
  ASSERT_TRUE(TransferCardFolder(ctx, (card / "DCIM").string(), dest.string(), true)) << GetLastErrorText();
  std::map<std::string, std::string> arrived;
  for (const auto& e : fs::directory_iterator(dest)) arrived[e.path().filename().string()] = vmbtest::ReadFile(e.path());
  EXPECT_EQ(arrived, (std::map<std::string, std::string>{{"DSC00001.JPG", "jpeg five"},
                                                         {"DSC00001.TIF", "tiff five"},
                                                         {"DSC00001.WAV", "sound five"},
                                                         {"LOOS0001.WAV", "loose"}}));
  EXPECT_EQ(ctx.counters.processed, 4);
  EXPECT_EQ(progress.steps, 4);
  EXPECT_EQ(Tree(card), (std::set<std::string>{"DCIM/"}));  // moved, the emptied folder gone
}

// The summary counts in words that fit the count.
TEST(TransferSummary, SaysOneFileOrSeveral) {
  const struct {
    int processed, notCopied;
    const char* text;
  } cases[] = {
      {0, 0, ""},
      {1, 0, "1 file was transferred."},
      {2, 0, "2 files were transferred."},
      {3, 1, "1 file was not copied."},
      {3, 2, "2 files were not copied."},
  };
  for (const auto& c : cases) EXPECT_EQ(TransferSummaryText(c.processed, c.notCopied), c.text) << c.processed << " " << c.notCopied;
}

int FullDisk(const char* from, const char* to, int) {
  vmbtest::WriteFile(to, "half");
  std::filesystem::remove(to);
  SetLastError(112);  // no room left
  (void)from;
  return 0;
}

TEST_F(TransferTest, AFailedCopyStopsAndLeavesTheCardFile) {
  vmbtest::WriteFile(card / "DSC00001.JPG", "picture");
  vmbtest::WriteFile(card / "DSC00002.JPG", "picture 2");
  TransferContext ctx;
  ctx.copyFile = &FullDisk;
  ctx.options.clearAfterTransfer = 1;
  EXPECT_FALSE(TransferCardFolder(ctx, card.string(), dest.string(), true));
  EXPECT_EQ(Tree(card), (std::set<std::string>{"DSC00001.JPG", "DSC00002.JPG"}));
  EXPECT_TRUE(Tree(dest).empty());
  EXPECT_EQ(ctx.counters.processed, 1);
  EXPECT_EQ(ctx.counters.notCopied, 1);
  EXPECT_NE(GetLastErrorText().find((card / "DSC00001.JPG").string()), std::string::npos);

  // Renumbering with every number taken fails the same way.
  vmbtest::WriteFile(dest / "DSC99999.JPG", "full");
  ctx = TransferContext();
  ctx.options.autoRenumber = 1;
  ctx.options.clearAfterTransfer = 1;
  EXPECT_FALSE(TransferCardFolder(ctx, card.string(), dest.string(), true));
  EXPECT_EQ(GetLastErrorText(), LoadText(kTextNoFreeNumber));
  EXPECT_EQ(Tree(card).size(), 2u);
}

TEST_F(TransferTest, ClearingTakesReadOnlyAndOtherFilesAndStopsOnCancel) {
  vmbtest::WriteFile(card / "DCIM" / "100TEST" / "DSC00001.JPG", "x");
  vmbtest::WriteFile(card / "DCIM" / "100TEST" / "locked.JPG", "x");
  vmbtest::WriteFile(card / "DCIM" / "100TEST" / "info.dat", "x");
  vmbtest::WriteFile(card / "MISC" / "AUTPRINT.MRK", "x");
  fs::create_directories(card / "EMPTY");
  ::chmod((card / "DCIM" / "100TEST" / "locked.JPG").c_str(), 0444);
  EXPECT_EQ(CountEntries(card.string(), true), 4 + 4);
  int others = 0;
  EXPECT_EQ(CountMediaInTree(card.string(), true, &others), 2);
  EXPECT_EQ(others, 2);

  TransferContext ctx;
  ScriptedProgress cancelling;
  cancelling.cancelAtText = 1;
  ctx.progress = &cancelling;
  EXPECT_FALSE(ClearCardFolder(ctx, card.string(), true));
  EXPECT_EQ(GetLastErrorText(), LoadText(kTextCancelled));

  ctx.progress = nullptr;
  ASSERT_TRUE(ClearCardFolder(ctx, card.string(), true));
  // An empty folder is left alone; emptied ones go.
  EXPECT_EQ(Tree(card), (std::set<std::string>{"EMPTY/"}));
}

TEST_F(TransferTest, AFolderThatCannotBeReadFailsTheTransfer) {
  auto backend = std::make_shared<CFakeCameraBackend>();
  backend->devices = {{"usb:1", "Cam", CAMERA_KIND_CAMERA}};
  backend->AddFolder("usb:1", "", "DCIM");
  backend->AddFolder("usb:1", "DCIM", "100CAM");
  backend->AddFile("usb:1", "DCIM/100CAM", "IMG_0001.JPG", "one");
  backend->AddFile("usb:1", "DCIM", "BAD", "", "");
  backend->trees["usb:1"]["DCIM"].back().info.folder = true;  // its listing fails
  CVfsCameraSource camera(backend);
  TransferContext ctx;
  ctx.options.clearAfterTransfer = 1;
  DiscardLastError();
  EXPECT_FALSE(TransferCameraFolder(ctx, camera, kKindAllMedia, "Cam", dest.string(), true));
  EXPECT_EQ(GetLastErrorText(), LoadText(kTextListFailed) + " Cam/DCIM/BAD");
  EXPECT_EQ(vmbtest::ReadFile(dest / "IMG_0001.JPG"), "one");

  // A card folder that is not there is no empty card.
  EXPECT_FALSE(TransferCardFolder(ctx, (card / "gone").string(), dest.string(), true));
  EXPECT_NE(GetLastErrorText().find(LoadText(kTextListFailed)), std::string::npos);
  // An empty one is.
  EXPECT_TRUE(TransferCardFolder(ctx, card.string(), dest.string(), true));
}

// A move from a camera copies the folder first and then deletes the items
// whose copies arrived; a failed copy leaves its item and no file.
TEST_F(TransferTest, ACameraMoveDeletesOnlyArrivedCopiesAfterTheFolder) {
  struct Backend : CFakeCameraBackend {
    std::vector<int> deletesAtData;
    bool GetData(const std::string& id, const std::string& folder, const std::string& name,
                 CCameraDataSink& sink) override {
      deletesAtData.push_back(deletes);
      return CFakeCameraBackend::GetData(id, folder, name, sink);
    }
  };
  auto backend = std::make_shared<Backend>();
  backend->devices = {{"usb:1", "Cam", CAMERA_KIND_CAMERA}};
  backend->AddFolder("usb:1", "", "100CAM");
  backend->AddFile("usb:1", "100CAM", "A.JPG", "one");
  backend->AddFile("usb:1", "100CAM", "B.JPG", "two");
  backend->AddFile("usb:1", "100CAM", "C.JPG", "three").announce = 9;  // arrives short
  CVfsCameraSource camera(backend);
  camera.SetFlushCopies(false);
  TransferContext ctx;
  ctx.options.clearAfterTransfer = 1;
  EXPECT_FALSE(TransferCameraFolder(ctx, camera, kKindAllMedia, "Cam", dest.string(), true));
  EXPECT_EQ(backend->deletesAtData, (std::vector<int>{0, 0, 0, 0}));  // C is tried twice
  EXPECT_EQ(Tree(dest), (std::set<std::string>{"A.JPG", "B.JPG"}));
  ASSERT_EQ(backend->trees["usb:1"]["100CAM"].size(), 1u);
  EXPECT_EQ(backend->trees["usb:1"]["100CAM"][0].info.name, "C.JPG");
}

// A camera download that stops on a failed copy is a failure with the
// copy's reason, not a finished download; the item stays on the camera.
TEST_F(TransferTest, ACameraDownloadWithAFailedCopyFails) {
  auto backend = std::make_shared<CFakeCameraBackend>();
  backend->devices = {{"usb:1", "Cam", CAMERA_KIND_CAMERA}};
  backend->AddFolder("usb:1", "", "100CAM");
  backend->AddFile("usb:1", "100CAM", "A.JPG", "one");
  backend->AddFile("usb:1", "100CAM", "B.JPG", "two").announce = 9;  // arrives short
  CVfsCameraSource camera(backend);
  TransferContext ctx;
  ctx.options.cameraType = "WIA_Cam";
  ctx.options.clearAfterTransfer = 1;
  std::vector<std::string> summaries;
  ctx.showSummary = [&](const std::string& text) { summaries.push_back(text); };
  ScriptedProgress progress;
  ctx.progress = &progress;
  EXPECT_FALSE(DownloadFromWiaCamera(ctx, camera, dest.string()));
  EXPECT_NE(GetLastErrorText().find("Cam/100CAM/B.JPG"), std::string::npos) << GetLastErrorText();
  EXPECT_TRUE(summaries.empty());
  EXPECT_EQ(progress.finished, 1);
  EXPECT_EQ(Tree(dest), (std::set<std::string>{"A.JPG"}));
  ASSERT_EQ(backend->trees["usb:1"]["100CAM"].size(), 1u);
  EXPECT_EQ(backend->trees["usb:1"]["100CAM"][0].info.name, "B.JPG");
}

// A camera download that renumbers keeps a voice note with its picture: the
// sound takes the picture's new number, whatever the case of its name.
TEST_F(TransferTest, ACameraMoveRenumbersSoundsWithTheirPictures) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> onCamera;
    std::map<std::string, std::string> arrived;
  };
  const Case cases[] = {
      {"picture and sound", {{"IMG00016.JPG", "p16"}, {"IMG00016.WAV", "s16"}},
       {{"IMG00001.JPG", "p16"}, {"IMG00001.WAV", "s16"}}},
      {"sound alone", {{"IMG00016.WAV", "s16"}}, {{"IMG00001.WAV", "s16"}}},
      {"two pictures, one sound", {{"IMG00016.JPG", "p16"}, {"IMG00017.JPG", "p17"}, {"img00017.wav", "s17"}},
       {{"IMG00001.JPG", "p16"}, {"IMG00002.JPG", "p17"}, {"IMG00002.wav", "s17"}}},
      {"one picture in two formats and its sound, the sound listed first",
       {{"IMG00016.WAV", "s16"}, {"IMG00016.JPG", "j16"}, {"IMG00016.TIF", "t16"}},
       {{"IMG00001.WAV", "s16"}, {"IMG00001.JPG", "j16"}, {"IMG00001.TIF", "t16"}}},
      {"a sound without a number", {{"LOOSE.WAV", "loose"}}, {{"LOOS0001.WAV", "loose"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dest);
    fs::create_directories(dest);
    auto backend = std::make_shared<CFakeCameraBackend>();
    backend->devices = {{"usb:1", "Cam", CAMERA_KIND_CAMERA}};
    backend->AddFolder("usb:1", "", "100CAM");
    for (const auto& [name, data] : c.onCamera) backend->AddFile("usb:1", "100CAM", name, data);
    CVfsCameraSource camera(backend);
    camera.SetFlushCopies(false);
    TransferContext ctx;
    ctx.options.cameraType = "WIA_Cam";
    ctx.options.autoRenumber = 1;
    ctx.options.clearAfterTransfer = 1;
    ctx.profile.soundsBelongToPictures = 1;
    ScriptedProgress progress;
    ctx.progress = &progress;
    ASSERT_TRUE(DownloadFromWiaCamera(ctx, camera, dest.string())) << GetLastErrorText();
    std::map<std::string, std::string> arrived;
    for (const auto& e : fs::directory_iterator(dest))
      arrived[e.path().filename().string()] = vmbtest::ReadFile(e.path());
    EXPECT_EQ(arrived, c.arrived);
    // Each file is copied once, counted once and then leaves the camera.
    EXPECT_EQ(ctx.counters.processed, static_cast<int>(c.onCamera.size()));
    EXPECT_EQ(progress.steps, static_cast<int>(c.onCamera.size()));
    EXPECT_TRUE(backend->trees["usb:1"]["100CAM"].empty());
  }
}

TEST_F(TransferTest, TheFinderSearchesLocallyOrThroughASource) {
  vmbtest::WriteFile(card / "DCIM" / "100TEST" / "A.JPG", "abc");
  fs::create_directories(card / "DCIM" / "100TEST" / "SUB");
  std::set<std::string> seen;
  CFileFinder finder;
  ASSERT_TRUE(finder.FindFile((card / "DCIM" / "100TEST" / "*.*").string()));
  while (finder.FindNextFile())
    if (!finder.IsDots()) seen.insert(finder.GetFilePath() + (finder.IsDirectory() ? "/" : ""));
  EXPECT_EQ(seen, (std::set<std::string>{(card / "DCIM/100TEST/A.JPG").string(), (card / "DCIM/100TEST/SUB/").string()}));
  EXPECT_FALSE(finder.FindFile((card / "nothing" / "*.*").string()));
  EXPECT_FALSE(finder.FindNextFile());

  setenv("VMB_CAMERA_PORTS", ("disk:" + card.string()).c_str(), 1);
  {
    CVfsCameraSource camera(MakeProgramCameraBackend());
    ASSERT_TRUE(finder.FindFile("Directory Browse/DCIM/100TEST/*.JPG", &camera));
    ASSERT_TRUE(finder.FindNextFile());
    EXPECT_EQ(finder.GetFilePath(), "Directory Browse/DCIM/100TEST/A.JPG");
    EXPECT_EQ(finder.GetLength(), 3u);
    EXPECT_FALSE(finder.FindNextFile());
    finder.Close();
  }
  unsetenv("VMB_CAMERA_PORTS");
}

TEST_F(TransferTest, CameraItemsMoveThroughTheCameraSource) {
  vmbtest::WriteFile(card / "DCIM" / "100TEST" / "DSC00001.JPG", "one");
  vmbtest::WriteFile(card / "DCIM" / "100TEST" / "DSC00002.JPG", "two");
  vmbtest::WriteFile(card / "DCIM" / "100TEST" / "CLIP.WAV", "sound");
  vmbtest::WriteFile(card / "DCIM" / "101TEST" / "DSC00003.JPG", "three");
  vmbtest::WriteFile(dest / "DSC00002.JPG", "other");
  setenv("VMB_CAMERA_PORTS", ("disk:" + card.string()).c_str(), 1);
  {
    CVfsCameraSource camera(MakeProgramCameraBackend());
    EXPECT_EQ(CountFilesOnSource(camera, "Directory Browse"), 4);
    TransferContext ctx;
    ctx.options.clearAfterTransfer = 1;
    int asks = 0;
    ctx.askExisting = [&](const std::string&) { return ++asks, kAnswerKeepExisting; };
    ASSERT_TRUE(TransferCameraFolder(ctx, camera, kKindPictures, "Directory Browse", dest.string(), true))
        << GetLastErrorText();
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(vmbtest::ReadFile(dest / "DSC00002.JPG"), "other");
    EXPECT_EQ(vmbtest::ReadFile(dest / "DSC00003.JPG"), "three");
    // Copied pictures left the camera; the kept one and the sound stayed.
    EXPECT_EQ(Tree(card), (std::set<std::string>{"DCIM/", "DCIM/100TEST/", "DCIM/101TEST/",
                                                 "DCIM/100TEST/DSC00002.JPG", "DCIM/100TEST/CLIP.WAV"}));
    ctx.cameraDeletePauseMs = 0;
    ASSERT_TRUE(ClearCameraFolder(ctx, camera, "Directory Browse", 0));
    EXPECT_EQ(Tree(card), (std::set<std::string>{"DCIM/", "DCIM/100TEST/", "DCIM/101TEST/"}));

    // A download of an empty camera names it; one of a full camera counts
    // and shows its summary.
    TransferContext download;
    download.options.cameraType = "WIA_Directory Browse";
    download.showSummary = [](const std::string&) { ADD_FAILURE() << "no summary without a transfer"; };
    DiscardLastError();
    EXPECT_FALSE(DownloadFromWiaCamera(download, camera, dest.string()));
    EXPECT_EQ(GetLastErrorText(), FormatText(kTextNoMediaOnCamera, {"Directory Browse"}));
  }
  // The camera keeps its listing while it is open: a new one sees new files.
  vmbtest::WriteFile(card / "DCIM" / "100TEST" / "NEW.JPG", "new");
  vmbtest::WriteFile(card / "DCIM" / "101TEST" / "NEW.WAV", "sound");
  {
    CVfsCameraSource camera(MakeProgramCameraBackend());
    TransferContext download;
    download.options.cameraType = "WIA_Directory Browse";
    std::vector<std::string> summaries;
    download.showSummary = [&](const std::string& text) { summaries.push_back(text); };
    EXPECT_EQ(CountOnDevice(camera, download.options), 2);
    EXPECT_EQ(CountMediaOnSource(camera, kKindPictures, "Directory Browse", true), 1);
    EXPECT_EQ(CountMediaOnSource(camera, kKindPictures, "Directory Browse", false), 0);
    EXPECT_EQ(RefreshWiaDeviceNames(camera), std::vector<std::string>{"Directory Browse"});
    ScriptedProgress progress;
    download.progress = &progress;
    ASSERT_TRUE(DownloadFromWiaCamera(download, camera, dest.string()));
    EXPECT_EQ(vmbtest::ReadFile(dest / "NEW.WAV"), "sound");
    EXPECT_EQ(progress.started, 1);
    EXPECT_EQ(progress.finished, 1);
    EXPECT_EQ(summaries, std::vector<std::string>{FormatText(kTextTransferDone, {"2"})});
  }
  unsetenv("VMB_CAMERA_PORTS");
}

}  // namespace

namespace {

ssize_t RefuseRange(int, int, size_t) {
  errno = EOPNOTSUPP;
  return -1;
}

// The card file cut short while it is being copied; the kernel then copies nothing.
std::string g_shrinking;
ssize_t ShrinkSource(int, int, size_t) {
  const int cut = ::truncate(g_shrinking.c_str(), 3);
  return cut == 0 ? 0 : -1;
}

}  // namespace

// A move's card files arrive whole when the kernel cannot copy them itself;
// a file that gets shorter during its copy fails the transfer, stays on the
// card, and leaves nothing in the destination.
TEST_F(TransferTest, CardFilesArriveWholeOrNotAtAll) {
  std::string large(3 * (1 << 20) + 99, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 131 + i / 4093) & 0xFF);
  vmbtest::WriteFile(card / "DSC00001.JPG", large);
  vmbtest::WriteFile(card / "DSC00002.JPG", "");
  TransferContext ctx;
  ctx.options.clearAfterTransfer = 1;
  ctx.copyRange = RefuseRange;
  EXPECT_TRUE(TransferCardFolder(ctx, card.string(), dest.string(), true));
  EXPECT_TRUE(vmbtest::ReadFile(dest / "DSC00001.JPG") == large);
  EXPECT_EQ(vmbtest::ReadFile(dest / "DSC00002.JPG"), "");
  EXPECT_TRUE(Tree(card).empty());

  vmbtest::WriteFile(card / "DSC00003.JPG", large);
  g_shrinking = (card / "DSC00003.JPG").string();
  ctx = TransferContext();
  ctx.options.clearAfterTransfer = 1;
  ctx.copyRange = ShrinkSource;
  EXPECT_FALSE(TransferCardFolder(ctx, card.string(), dest.string(), true));
  EXPECT_EQ(Tree(card), (std::set<std::string>{"DSC00003.JPG"}));
  EXPECT_EQ(Tree(dest), (std::set<std::string>{"DSC00001.JPG", "DSC00002.JPG"}));
  EXPECT_EQ(ctx.counters.notCopied, 1);
}

namespace {

// No room for the file of 17 bytes.
ssize_t NoRoomForSeventeen(int in, int out, size_t length) {
  if (length == 17) {
    errno = ENOSPC;
    return -1;
  }
  return ::copy_file_range(in, nullptr, out, nullptr, length, 0);
}

// A card of `count` pictures, the nth of n bytes, and two older pictures in
// the destination.
void MakeNumberedCard(const fs::path& card, const fs::path& dest, int count) {
  for (int n = 1; n <= count; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "DSC%05d.JPG", n);
    vmbtest::WriteFile(card / "DCIM" / "100TEST" / name, std::string(static_cast<size_t>(n), 'p'));
  }
  vmbtest::WriteFile(dest / "DSC00001.JPG", "old");
  vmbtest::WriteFile(dest / "DSC00002.JPG", "old");
}

// The destination's names from number `first` to `last`.
std::set<std::string> Numbers(int first, int last) {
  std::set<std::string> names;
  for (int n = first; n <= last; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "DSC%05d.JPG", n);
    names.insert(name);
  }
  return names;
}

}  // namespace

// A full disk or a cancel in a renumbered move leaves exactly the files
// before it under their names and no temporary file, with the count and the
// steps of those files: their sources go, the rest stay, and the same
// transfer goes on after the number the failed file was given.
TEST_F(TransferTest, AStoppedRenumberedTransferLeavesTheFilesBeforeTheStop) {
  MakeNumberedCard(card, dest, 30);
  ScriptedProgress progress;
  TransferContext ctx;
  ctx.options.autoRenumber = 1;
  ctx.options.clearAfterTransfer = 1;
  ctx.progress = &progress;
  ctx.copyRange = NoRoomForSeventeen;
  EXPECT_FALSE(TransferCardFolder(ctx, (card / "DCIM").string(), dest.string(), true));
  ctx.copyRange = nullptr;
  EXPECT_EQ(Tree(dest), Numbers(1, 18));
  for (int n = 1; n <= 16; ++n)
    EXPECT_EQ(vmbtest::ReadFile(dest / *Numbers(n + 2, n + 2).begin()), std::string(static_cast<size_t>(n), 'p'));
  EXPECT_EQ(ctx.counters.processed, 17);
  EXPECT_EQ(ctx.counters.notCopied, 1);
  EXPECT_EQ(progress.steps, 16);
  EXPECT_NE(GetLastErrorText().find("DSC00017.JPG"), std::string::npos);
  std::set<std::string> left = {"DCIM/", "DCIM/100TEST/"};
  for (const std::string& name : Numbers(17, 30)) left.insert("DCIM/100TEST/" + name);
  EXPECT_EQ(Tree(card), left);

  // The rest, with the same transfer's numbers; a cancel before the fifth.
  progress = ScriptedProgress();
  progress.cancelAtText = 4;
  ctx.counters = TransferCounters();
  EXPECT_FALSE(TransferCardFolder(ctx, (card / "DCIM").string(), dest.string(), true));
  EXPECT_EQ(GetLastErrorText(), LoadText(kTextCancelled));
  std::set<std::string> expected = Numbers(1, 18);
  expected.merge(Numbers(20, 23));  // 19 went to the file that found no room
  EXPECT_EQ(Tree(dest), expected);
  EXPECT_EQ(ctx.counters.processed, 4);
  EXPECT_EQ(progress.steps, 4);
  EXPECT_EQ(Tree(card).size(), 2u + 14 - 4);
}
