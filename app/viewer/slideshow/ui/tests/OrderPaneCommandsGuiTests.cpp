// The order pane's commands through a pane of our own: editing the slides,
// the exports that reach outside programs and libraries, saving a package
// with copies of its media, and the slide properties dialog recording a
// narration from a test source.

#include <cstdio>
#include <signal.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/utils.h>

#include "../../tests/FakeHost.h"
#include "VmbComm/FileDialogs.h"
#include "appcore/FileKinds.h"
#include "appcore/RecentList.h"
#include "files/FileOpHost.h"
#include "platform/KnownFolders.h"
#include "platform/Process.h"
#include "platform/Sync.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/WindowSystem.h"
#include "platform/uiframe/Dialog.h"
#include "settings/SettingsStore.h"
#include "slideshow/CommandRules.h"
#include "slideshow/WavInfo.h"
#include "slideshowui/OrderPaneCommands.h"
#include "slideshowui/SlideHost.h"
#include "slideshowui/SlidePropertiesDlg.h"
#include "testing/TestPictures.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

using vmbuitest::DialogScript;
using namespace slidetest;
using namespace slideshowui;

namespace {

// Stands in for the pane. Calls are counted or recorded in public fields for the tests to compare,
// while the slide model behind it is a real COrderPaneModel. Play reports success but IsPlaying
// stays false, so the commands see an idle pane throughout.
class FakeView : public COrderPaneView {
 public:
  explicit FakeView(wxWindow* window) : window_(window), model_(host_) {}
  wxWindow* Window() override { return window_; }
  COrderPaneModel& Model() override { return model_; }
  void RefreshStrip() override { ++refreshes; }
  void RebuildPreviews() override { ++rebuilds; }
  void EnterPickMode(UINT command) override { pickMode = command; }
  int FirstVisible() const override { return 0; }
  void EnsureVisible(int index) override {}
  // The comma expression records the call first and then yields the value to return. TestCommands
  // and some lambdas below use the same form.
  bool Play(int first) override { return plays.push_back(first), true; }
  bool IsPlaying() const override { return false; }
  void RenderToVideo() override { ++renders; }
  std::vector<std::string> BrowserSelection() override { return selection; }
  void LocateInBrowser(const std::string& path) override { located = path; }
  void TurnPreview(int index, int step) override { turned.emplace_back(index, step); }
  // BeginBusy adds one and EndBusy takes one away, so a count of 0 after a command shows that its
  // brackets were balanced, also when the command gave up early.
  void BeginBusy() override { ++busy; }
  void EndBusy() override { --busy; }
  void RefreshFolderTree(const std::string& folder) override { treeRefreshed = folder; }

  // Must stay declared before model_: members are initialised in declaration order, and model_ is
  // constructed with host_.
  FakeHost host_;
  wxWindow* window_;
  COrderPaneModel model_;
  int refreshes = 0, rebuilds = 0, renders = 0, busy = 0;
  UINT pickMode = 0;
  std::vector<int> plays;
  std::vector<std::string> selection;
  std::string located, treeRefreshed;
  std::vector<std::pair<int, int>> turned;
};

// The copier's questions answered from a queue.
class ScriptedCopyHost : public IFileOpHost {
 public:
  // Logs the target before answering, so a test can see which file raised the question even when
  // the answer is a cancel. Answers are taken from the front. With the queue empty the answer is
  // kAnswerCancel, so a question the test did not expect stops the copying and overwrites nothing.
  // The name is left as it came.
  int AskReplace(const std::string& source, const std::string& target, std::string& name) override {
    replaceAsked.push_back(target);
    if (answers.empty()) return kAnswerCancel;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  int ShowMessage(UINT, UINT, const std::string&) override { return IDOK; }
  void ShowSystemError(DWORD) override {}
  void ShowSameFileError(const std::string&, const std::string&) override {}
  bool BeginProgress(UINT, int, int64_t, const std::string&) override { return true; }
  void ShowProgressItems(const std::string&, const std::string&) override {}
  void StepProgress(int64_t) override {}
  bool IsCancelled() override { return false; }
  void EndProgress() override {}
  std::string LoadText(UINT) override { return {}; }

  std::deque<int> answers;
  std::vector<std::string> replaceAsked;
};

// The commands under test with their ways out replaced. Messages, dialogs, started programs and
// mail are recorded and not carried out, and the folder, library and package paths come from
// fields that a test fills in.
class TestCommands : public COrderPaneCommands {
 public:
  using COrderPaneCommands::COrderPaneCommands;
  // The answer is IDOK whatever is asked, so a command that asks before it acts goes ahead. Id and
  // argument are kept in the order of asking.
  int Ask(UINT id, UINT, const std::string& arg) override { return messages.emplace_back(id, arg), IDOK; }
  int RunDialog(UINT id) override { return dialogs.push_back(id), IDOK; }
  bool StartProgram(const std::vector<std::string>& argv) override { return started.push_back(argv), true; }
  void MailFiles(const std::vector<std::string>& files) override { mailed.push_back(files); }
  IFileOpHost& CopyHost() override { return copier; }
  bool ChooseMediaPackage(std::string& path) override {
    // With realDialogs set, the base class's own chooser runs and the test has to script it.
    // Otherwise an empty mediaPackage acts like a user who cancelled, and anything else like the
    // path the user chose.
    if (realDialogs) return COrderPaneCommands::ChooseMediaPackage(path);
    if (mediaPackage.empty()) return false;
    path = mediaPackage;
    return true;
  }
  std::string DataFolder() override { return dataFolder; }
  // An empty field falls back to the base class's answer, which is how the test for missing
  // libraries runs. The wizard test names a library here.
  std::string DiscLibrary() override { return discLibrary.empty() ? COrderPaneCommands::DiscLibrary() : discLibrary; }
  std::string SaverPlayer() override { return SHOWPLAYER_PROGRAM; }

  std::vector<std::pair<UINT, std::string>> messages;
  std::vector<UINT> dialogs;
  std::vector<std::vector<std::string>> started;
  std::vector<std::vector<std::string>> mailed;
  ScriptedCopyHost copier;
  std::string mediaPackage;
  std::string dataFolder;
  std::string discLibrary;
  bool realDialogs = false;
};

// Gives each test a new frame, fake view and commands object with a scratch data folder. The
// commands are built on the view and the view on the frame, so SetUp creates them in that order
// and TearDown releases them in reverse.
class OrderPaneCommandsTest : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
    // The sound device's answers are kept for the run: the test source and
    // sink are named before anything asks.
    ::setenv("VMB_NARRATION_SOURCE", "audiotestsrc is-live=true", 1);
    ::setenv("VMB_NARRATION_SINK", "fakesink sync=true", 1);
    // Dropped before building and again in TearDown, so that lists built by one test do not carry
    // over into the next.
    appcore::ForgetFileKindLists();
    ASSERT_EQ(appcore::BuildImageExtensionList(), 1);
    frame_ = new wxFrame(nullptr, wxID_ANY, "pane");
    view_ = std::make_unique<FakeView>(frame_);
    commands_ = std::make_unique<TestCommands>(*view_);
    commands_->dataFolder = vmbtest::MakeScratchDir("data").string();
  }
  void TearDown() override {
    commands_.reset();
    view_.reset();
    // Top-level wxWidgets windows are closed with Destroy and not with delete, since events for
    // them may still be pending.
    frame_->Destroy();
    appcore::ForgetFileKindLists();
    ResourceUiTest::TearDown();
  }

  // Clears the modified flag last, because inserting slides may set it. A later IsModified check
  // then speaks only for the command under test.
  void Fill(std::vector<SLIDEENTRY> slides, int focused = -1) {
    view_->model_.InsertSlides(slides, 0);
    view_->model_.SetFocus(focused, focused);
    view_->model_.SetModified(false);
  }

  // Differs from Picture in the kind alone, so the path and the selection are set the same way for
  // both.
  static SLIDEENTRY Video(const std::string& path, bool selected = false) {
    SLIDEENTRY s = Picture(path, selected);
    s.nKind = kSlideVideo;
    return s;
  }

  wxFrame* frame_ = nullptr;
  std::unique_ptr<FakeView> view_;
  std::unique_ptr<TestCommands> commands_;
};

TEST_F(OrderPaneCommandsTest, CommandsItDoesNotOwnAreLeftToThePane) {
  // checked starts as true so that the expectation below proves Update writes it and does not just
  // leave it alone.
  bool enabled = false, checked = true;
  EXPECT_FALSE(commands_->Execute(4242));
  EXPECT_FALSE(commands_->Execute(kCmdClosePane));
  EXPECT_FALSE(commands_->Execute(kCmdMusicFirst));
  EXPECT_FALSE(commands_->Update(kCmdMusicLast, &enabled, &checked));
  // The return value says whether the command belongs here, while enabled says whether it can run
  // now. Play on an empty show is therefore true with enabled false, and one slide is enough to
  // enable it.
  ASSERT_TRUE(commands_->Update(kCmdPlay, &enabled, &checked));
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(checked);
  Fill({Picture("/show/a.jpg", true)}, 0);
  ASSERT_TRUE(commands_->Update(kCmdPlay, &enabled, &checked));
  EXPECT_TRUE(enabled);
}

TEST_F(OrderPaneCommandsTest, RotationTurnsSelectedPicturesAndMarksTheShowChanged) {
  const fs::path dir = vmbtest::MakeScratchDir();
  SLIDEENTRY withPreview = Picture(Touch(dir / "a.jpg"), true);
  // A preview that is not empty gives the view something to turn. The list of turned previews is
  // then expected to hold the single pair of index 0 and kRotateClockwise.
  withPreview.preview.assign(8, 1);
  Fill({withPreview, Video(Touch(dir / "b.avi"), true), Picture(Touch(dir / "c.png"))}, 0);
  ASSERT_TRUE(commands_->Execute(kCmdRotateClockwise));
  EXPECT_EQ(view_->model_.Slides()[0].nRotation, kRotateClockwise);
  EXPECT_EQ(view_->model_.Slides()[1].nRotation, 0);  // not a picture by its name
  EXPECT_EQ(view_->model_.Slides()[2].nRotation, 0);  // not selected
  EXPECT_EQ(view_->turned, (std::vector<std::pair<int, int>>{{0, kRotateClockwise}}));
  EXPECT_TRUE(view_->model_.IsModified());
  // The opposite turn must undo the first one: nRotation goes from 0 to kRotateClockwise and back
  // to 0.
  commands_->Execute(kCmdRotateCounterClockwise);
  EXPECT_EQ(view_->model_.Slides()[0].nRotation, 0);

  // A selection without pictures changes no slide but still the show.
  view_->model_.Slide(0).bSelected = 0;
  // Only the video is still selected. The flag is cleared so that nothing but the next command can
  // set it again.
  view_->model_.SetModified(false);
  commands_->Execute(kCmdRotateClockwise);
  EXPECT_EQ(view_->model_.Slides()[1].nRotation, 0);
  EXPECT_TRUE(view_->model_.IsModified());
}

TEST_F(OrderPaneCommandsTest, EditingCommandsReachTheModelAndTheView) {
  Fill({Picture("/show/a.jpg"), Picture("/show/b.jpg", true), Picture("/show/c.jpg")}, 1);
  commands_->Execute(kCmdReverseOrder);
  EXPECT_EQ(Names(view_->model_), (std::vector<std::string>{"c.jpg", "b.jpg", "a.jpg"}));
  EXPECT_FALSE(view_->model_.IsModified());  // reversing leaves the flag
  // b.jpg is the middle one of three, so it sits at index 1 both before and after the reversal,
  // and the path to locate is the same either way.
  commands_->Execute(kCmdLocateInBrowser);
  EXPECT_EQ(view_->located, "/show/b.jpg");
  commands_->Execute(kCmdPickMovePosition);
  EXPECT_EQ(view_->pickMode, kCmdPickMovePosition);
  commands_->Execute(kCmdPlay);
  // Playing starts at slide 0 although slide 1 has the focus and the selection.
  EXPECT_EQ(view_->plays, std::vector<int>{0});
  commands_->Execute(kCmdRenderToVideo);
  EXPECT_EQ(view_->renders, 1);
  EXPECT_EQ(view_->busy, 0);  // every bracket closed
  commands_->Execute(kCmdSelectAll);
  EXPECT_EQ(view_->model_.GetSelectedCount(), 3);
}

TEST_F(OrderPaneCommandsTest, PanoramaProgram) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string a = Touch(dir / "a.jpg"), b = Touch(dir / "b.avi");
  // One slide for each case: a picture that exists, a video, and a picture whose file is gone.
  // Only the first may reach the list handed to the program.
  Fill({Picture(a), Video(b), Picture((dir / "gone.jpg").string())});
  // Not installed: its dialog, nothing started.
  commands_->Execute(kCmdSendToPanorama);
  EXPECT_EQ(commands_->dialogs, std::vector<UINT>{kDlgPanoramaMissing});
  EXPECT_TRUE(commands_->started.empty());

  // Nothing has to exist at this path, because StartProgram is replaced and only records its
  // arguments.
  commands_->SetPanoramaProgram("/opt/pano/pano");
  commands_->Execute(kCmdSendToPanorama);
  const std::string list = (fs::path(commands_->dataFolder) / "_ImgFile.lst").string();
  ASSERT_EQ(commands_->started.size(), 1u);
  EXPECT_EQ(commands_->started[0], (std::vector<std::string>{"/opt/pano/pano", "/VM", "/N", list}));
  const std::string bytes = vmbtest::ReadFile(list);
  // The expected bytes are a 1 in four bytes, low byte first, then the one accepted path with its
  // closing zero. The length 4 is passed explicitly because a string built from the literal alone
  // would end at its first zero byte.
  EXPECT_EQ(bytes, std::string("\x01\0\0\0", 4) + a + std::string(1, '\0'));
  EXPECT_EQ(commands_->messages, (std::vector<std::pair<UINT, std::string>>{{kMsgPanoramaPicturesOnly, ""}}));
  // Building the list also marks the slide whose file was not found.
  EXPECT_EQ(view_->model_.Slides()[2].bUnavailable, 1);

  // RunDialog only recorded the id above, so the dialog itself is opened here to check that its
  // resource loads and that OK closes it.
  CDialog missing(kDlgPanoramaMissing, frame_);
  DialogScript script;
  script.Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "slideshow-panorama-missing").empty()); })
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] { return missing.DoModal(); }), IDOK);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
}

TEST_F(OrderPaneCommandsTest, MissingLibrariesAndTheDiscPackage) {
  Fill({Picture("/show/a.jpg"), Video("/show/b.avi")});
  commands_->Execute(kCmdEmailWebAlbum);
  EXPECT_EQ(commands_->messages, (std::vector<std::pair<UINT, std::string>>{{kMsgLibraryMissing, "Albumgen.dll"}}));
  EXPECT_TRUE(commands_->mailed.empty());

  // No disc library: no message, and the package made for it is gone.
  commands_->messages.clear();
  // discLibrary is empty in this test, so the library's name comes from the base class.
  for (UINT id : {kCmdWritePCDisc, kCmdWriteVideoDisc}) commands_->Execute(id);
  EXPECT_TRUE(commands_->messages.empty());
  // With an error code passed in, a temporary folder that cannot be opened gives an empty loop and
  // not an exception.
  std::error_code ec;
  const fs::path root = platform::PrivateTempRoot(ec);
  for (const auto& entry : fs::directory_iterator(root, ec))
    EXPECT_NE(entry.path().extension(), ".kes") << entry.path();
  EXPECT_EQ(view_->busy, 0);
}

TEST_F(OrderPaneCommandsTest, DiscCommandsOpenTheDiscWizardOnTheShow) {
  const fs::path dir = vmbtest::MakeScratchDir("show");
  std::vector<SLIDEENTRY> slides;
  for (int i = 0; i < 3; ++i) {
    const fs::path picture = dir / ("slide" + std::to_string(i) + ".jpg");
    vmbtest::WriteFile(picture, vmbtest::EncodeJpeg(vmbtest::MakeGradient(64, 48, 3, i)));
    slides.push_back(Picture(picture.string()));
  }
  Fill(slides);
  commands_->discLibrary = VMBWVCD_LIBRARY;
  std::error_code ec;
  const fs::path root = platform::PrivateTempRoot(ec);
  // The lambdas below take name and id through init-captures, since C++17 does not let a lambda
  // capture a structured binding directly.
  for (const auto& [id, name] : {std::pair{kCmdWriteVideoDisc, "video"}, std::pair{kCmdWritePCDisc, "pc"}}) {
    // Filled from inside the script, while the wizard is open. Execute returns only after the
    // wizard has closed, and by then the package is expected to be gone, so its path has to be
    // noted earlier.
    std::vector<fs::path> packages;
    DialogScript script;
    script
        .Do([&, name = name](wxDialog* d) {
          EXPECT_FALSE(vmbuitest::SaveScreenshot(d, std::string("disc-wizard-from-order-pane-") + name).empty());
          for (const auto& entry : fs::directory_iterator(root, ec))
            if (entry.path().extension() == ".kes") packages.push_back(entry.path());
        })
        .Press(IDCANCEL);
    // Execute does not return a dialog result, so the lambda supplies the one that belongs to the
    // last scripted press.
    script.Run([&, id = id] {
      commands_->Execute(id);
      return INT_PTR(IDCANCEL);
    });
    EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
    ASSERT_EQ(packages.size(), 1u) << name;
    EXPECT_FALSE(fs::exists(packages[0])) << "the package is removed after the wizard";
  }
  EXPECT_EQ(view_->busy, 0);
}

TEST_F(OrderPaneCommandsTest, SaveWithMediaCopiesTheShowsFilesAndAsksBeforeReplacing) {
  const fs::path dir = vmbtest::MakeScratchDir();
  // Two different files called pic.jpg must share one target folder, which forces a question about
  // replacing. other.jpg lies beside the first but is not part of the show, so it must not be
  // copied.
  const std::string first = Touch(dir / "one" / "pic.jpg");
  const std::string second = Touch(dir / "two" / "pic.jpg");  // the same name
  const std::string untouched = Touch(dir / "one" / "other.jpg");
  SLIDEENTRY blank;
  blank.bBlank = 1;
  blank.strPath = kBlankImagePath;
  Fill({Picture(first), Picture(second), blank});
  const fs::path target = dir / "out";
  fs::create_directories(target);
  commands_->mediaPackage = (target / "show.kes").string();

  // Cancelled at the second file: no package, no tree refresh, slides kept.
  commands_->copier.answers = {kAnswerCancel};
  commands_->Execute(kCmdSaveWithMedia);
  // The target folder starts empty, so the first pic.jpg is copied without a question. The second
  // meets that copy and raises the only one.
  EXPECT_EQ(commands_->copier.replaceAsked, std::vector<std::string>{(target / "pic.jpg").string()});
  EXPECT_FALSE(fs::exists(target / "show.kes"));
  EXPECT_TRUE(view_->treeRefreshed.empty());
  EXPECT_EQ(view_->model_.Slides()[1].strPath, second);

  // Replaced: the package names the copies; the pane keeps its own paths.
  fs::remove(target / "pic.jpg");
  // One answer is enough because the copy left by the cancelled run has been removed. Had it
  // stayed, the first file would have used up this answer and the second would have met an empty
  // queue, which means cancel.
  commands_->copier.answers = {kAnswerReplace};
  commands_->Execute(kCmdSaveWithMedia);
  // The package is read back from disk, so the checks are on what was written and not on the model
  // in memory.
  CSliderArray items;
  CSliderData settings;
  CSSAudioSectionArray sections;
  ASSERT_TRUE(vmbLoadSlideFile(commands_->mediaPackage.c_str(), &items, &settings, &sections));
  ASSERT_EQ(items.fnGetSize(), 3);
  // Both entries name the same copy, since the second picture replaced the first at the one target
  // path. The blank slide keeps its built-in path and has no file copied.
  EXPECT_STREQ(items.fnGetAt(0)->m_szPath, (target / "pic.jpg").c_str());
  EXPECT_STREQ(items.fnGetAt(1)->m_szPath, (target / "pic.jpg").c_str());
  EXPECT_STREQ(items.fnGetAt(2)->m_szPath, kBlankImagePath);
  EXPECT_FALSE(fs::exists(target / "other.jpg"));  // not a file of the show
  EXPECT_FALSE(fs::exists(target / kBlankImagePath));
  EXPECT_EQ(view_->model_.Slides()[0].strPath, first);
  EXPECT_EQ(view_->treeRefreshed, target.string());
  EXPECT_TRUE(commands_->mailed.empty());
  (void)untouched;
}

// The show becomes the screen saver where the daemon that runs programs is
// installed (its entry in the user's ~/.xscreensaver, HOME being the test's
// folder); elsewhere the package is kept and the user told.
TEST_F(OrderPaneCommandsTest, ScreenSaverKeepsThePackageAndInstallsItWhereADaemonRuns) {
  Fill({Picture("/show/a.jpg")});
  // Takes what follows the last backslash of the default product key and joins it to the screen
  // saver's own key, under which the package path is looked up. Without a backslash, find_last_of
  // returns npos, npos + 1 wraps to 0 and the whole key is used.
  const std::string version = CSettingsStore::GetDefaultProductKey().substr(
      CSettingsStore::GetDefaultProductKey().find_last_of('\\') + 1);
  CSettingsStore store;
  store.SetProductKey(("Kavlo Screen Saver\\" + version).c_str());
  const fs::path saverConfig = fs::path(std::getenv("HOME")) / ".xscreensaver";
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // This folder starts empty and becomes the entire search path, so whether a daemon is found
  // depends on what the test puts there and not on the machine.
  const fs::path bin = vmbtest::MakeScratchDir("saver-bin");
  setenv("PATH", bin.c_str(), 1);  // no daemon

  // The folder "missing" is not created, so the package cannot be written and the setting must not
  // name one.
  commands_->dataFolder = (fs::path(commands_->dataFolder) / "missing").string();
  commands_->Execute(kCmdInstallScreenSaver);
  EXPECT_EQ(store.GetString("Saver", "KESFile"), "");
  ASSERT_EQ(view_->host_.messages.size(), 1u);  // the model's failure message
  EXPECT_EQ(view_->host_.messages[0].first, kMsgCannotSavePackage);

  // Steps from the missing folder back to its parent, the scratch folder from SetUp, which does
  // exist.
  commands_->dataFolder = fs::path(commands_->dataFolder).parent_path().string();
  commands_->Execute(kCmdInstallScreenSaver);
  const std::string package = (fs::path(commands_->dataFolder) / "ScreenSaver.kes").string();
  EXPECT_TRUE(fs::exists(package));
  EXPECT_EQ(store.GetString("Saver", "KESFile"), package);
  // The package is saved and its path stored even without a daemon. The message carries that path,
  // so the user learns where the file is.
  EXPECT_EQ(commands_->messages, (std::vector<std::pair<UINT, std::string>>{{kMsgNoScreenSaver, package}}));
  EXPECT_FALSE(fs::exists(saverConfig));

  // With the daemon on the search path, the player's entry is written;
  // in a Wayland session, where the daemon cannot run, the user is told so
  // and nothing is written.
  std::ofstream(bin / "xscreensaver") << "#!/bin/sh\n";
  // The temporary stream closed the file at the end of its statement. owner_all then adds the
  // execute permission without which a search for programs would pass it over.
  fs::permissions(bin / "xscreensaver", fs::perms::owner_all);
  commands_->messages.clear();
  // The value is copied into a string because setenv may invalidate the pointer that getenv
  // returned. Later the pointer itself only serves to tell a variable that was set from one that
  // was not.
  const char* sessionKind = std::getenv("XDG_SESSION_TYPE");
  const std::string oldSessionKind = sessionKind ? sessionKind : "";
  setenv("XDG_SESSION_TYPE", "wayland", 1);
  if (!platform::ui::OnWayland()) {
    commands_->Execute(kCmdInstallScreenSaver);
    EXPECT_EQ(commands_->messages,
              (std::vector<std::pair<UINT, std::string>>{{kMsgNoScreenSaverOnWayland, package}}));
    EXPECT_FALSE(fs::exists(saverConfig));
    commands_->messages.clear();
  }
  // If InWaylandSession still answers true with x11 named here, the answer comes from something
  // other than this variable, and the installing run is left out.
  setenv("XDG_SESSION_TYPE", "x11", 1);
  const bool wayland = platform::ui::InWaylandSession();
  if (!wayland) commands_->Execute(kCmdInstallScreenSaver);
  // The variables belong to the whole process, so later tests would inherit them. They are put
  // back before GTEST_SKIP, which returns from the test at once.
  setenv("PATH", oldPath.c_str(), 1);
  if (sessionKind)
    setenv("XDG_SESSION_TYPE", oldSessionKind.c_str(), 1);
  else
    unsetenv("XDG_SESSION_TYPE");
  if (wayland) GTEST_SKIP() << "the test's display is a Wayland compositor";
  EXPECT_EQ(commands_->messages, (std::vector<std::pair<UINT, std::string>>{{kMsgScreenSaverInstalled, ""}}));
  // A file that could not be opened gives an empty text, and both searches below then fail.
  std::ifstream in(saverConfig);
  const std::string config((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(config.find("-window-id '" + package + "'"), std::string::npos) << config;
  EXPECT_NE(config.find("mode:\t\tone"), std::string::npos) << config;
}

// A small real picture.
std::string MakePicture(const fs::path& path) {
  // wxImage can write PNG only with a PNG handler registered. The lookup keeps a second one from
  // being added when an earlier test already did so; wxImage owns the handler from then on.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage image(64, 48);
  image.SetRGB(wxRect(0, 0, 64, 48), 40, 120, 200);
  EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG));
  return path.string();
}

// The show installed for the real screen-saver daemon, which then runs the
// player inside its own window and covers the screen with the slide. The
// daemon launches no saver for root: it runs as "nobody" then, in a folder
// of its own that it may read.
TEST_F(OrderPaneCommandsTest, TheInstalledShowPlaysWhenTheScreenSaverComesOn) {
  // command -v exits with 0 when the shell finds the program, so a machine without the needed
  // tools skips this test and does not fail it.
  const auto has = [](const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
  };
  if (!has("xscreensaver") || !has("xscreensaver-command")) GTEST_SKIP() << "xscreensaver is not installed";
  const bool root = ::geteuid() == 0;
  if (root && !has("setpriv")) GTEST_SKIP() << "setpriv is not installed";
  std::string world = "/tmp/vmb-saver-XXXXXX";
  // mkdtemp replaces the six X characters in the string itself, so world holds the real name
  // afterwards. The folder is created for its owner alone, which is why the permissions are
  // widened below before another user has to work in it.
  ASSERT_NE(::mkdtemp(world.data()), nullptr);
  const fs::path home = fs::path(world) / "home", data = fs::path(world) / "data";
  fs::create_directories(home);
  fs::create_directories(data);
  fs::permissions(world, fs::perms::all);
  fs::permissions(home, fs::perms::all);
  fs::permissions(data, fs::perms::all);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  wxImage image(640, 480);
  image.SetRGB(wxRect(0, 0, 640, 480), 40, 120, 200);
  ASSERT_TRUE(image.SaveFile(wxString::FromUTF8((data / "blue.png").string()), wxBITMAP_TYPE_PNG));
  fs::permissions(data / "blue.png", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::others_read);
  Fill({Picture((data / "blue.png").string())});
  commands_->dataFolder = data.string();
  const std::string oldHome = std::getenv("HOME");
  // HOME names the daemon's folder only during the installing, so the entry lands in the
  // .xscreensaver file that the daemon will read. It is put back before the assertion, which could
  // leave the test early.
  setenv("HOME", home.c_str(), 1);
  commands_->Execute(kCmdInstallScreenSaver);
  setenv("HOME", oldHome.c_str(), 1);
  ASSERT_EQ(commands_->messages, (std::vector<std::pair<UINT, std::string>>{{kMsgScreenSaverInstalled, ""}}));
  // Adds reading for other users and keeps the permissions already there, because the player may
  // run as a different user from the one that wrote the package.
  fs::permissions(data / "ScreenSaver.kes", fs::perms::others_read, fs::perm_options::add);
  // The display's key, readable by the daemon's user.
  if (const char* key = std::getenv("XAUTHORITY")) {
    fs::copy_file(key, fs::path(world) / "Xauthority");
    // All permissions less the three execute and the two write bits removed here: 0777 without
    // 0111 and 0022 leaves 0644, which everybody can read and only the owner can write.
    fs::permissions(fs::path(world) / "Xauthority", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                                        ~fs::perms::others_exec & ~fs::perms::group_write &
                                                        ~fs::perms::others_write);
  }
  // Builds the argument list for running a command in the daemon's surroundings. For root, setpriv
  // comes first and switches to user and group 65534 without extra groups; otherwise the list
  // begins with env. env then sets the home folder, the display's key and the display. The daemon
  // and the commands that control it both go through here, so they run as the same user on the
  // same display.
  const auto asDaemon = [&](const std::vector<std::string>& command) {
    std::vector<std::string> argv;
    if (root) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.insert(argv.end(), {"env", "HOME=" + home.string(), "XAUTHORITY=" + world + "/Xauthority",
                             "DISPLAY=" + std::string(std::getenv("DISPLAY"))});
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
  };
  HANDLE daemon = platform::SpawnProcess(asDaemon({"xscreensaver", "-no-splash"}));
  ASSERT_NE(daemon, nullptr);
  bool active = false;
  // The daemon needs time to come up, so activating is tried up to 100 times with 100 ms before
  // each try, which is 10 seconds or more. A helper that does not finish within its 10 seconds
  // leaves code at 1 and counts as a failed try.
  for (int i = 0; i < 100 && !active; ++i) {
    wxMilliSleep(100);
    if (HANDLE activate = platform::SpawnProcess(asDaemon({"xscreensaver-command", "-activate"}))) {
      DWORD code = 1;
      if (WaitForSingleObject(activate, 10000) == WAIT_OBJECT_0) GetExitCodeProcess(activate, &code);
      CloseHandle(activate);
      active = code == 0;
    }
  }
  EXPECT_TRUE(active) << "the screen saver could not be switched on";
  // The slide covers the screen: its colour at the middle and near a corner.
  const fs::path shot = vmbuitest::ScreenshotDir() / "screensaver-playing.png";
  bool shown = false;
  // Up to 300 looks with 100 ms after each unsuccessful one, so half a minute or more. If the
  // activation failed, the loop does not run at all.
  for (int i = 0; i < 300 && active && !shown; ++i) {
    wxImage screen;
    if (vmbuitest::SaveRootWindow(shot) && screen.LoadFile(wxString::FromUTF8(shot.string())) && screen.IsOk()) {
      // Each channel may differ from the picture's 40, 120, 200 by at most 11. A pixel of 45, 115,
      // 205 passes, while a red of 52 fails because its difference of 12 is not below 12.
      const auto blue = [&](int x, int y) {
        return std::abs(screen.GetRed(x, y) - 40) < 12 && std::abs(screen.GetGreen(x, y) - 120) < 12 &&
               std::abs(screen.GetBlue(x, y) - 200) < 12;
      };
      // The middle alone would also match a slide shown in a small window. The second point, an
      // eighth of the way in from the top left, shows that the slide covers the screen.
      shown = blue(screen.GetWidth() / 2, screen.GetHeight() / 2) && blue(screen.GetWidth() / 8, screen.GetHeight() / 8);
    }
    if (!shown) wxMilliSleep(100);
  }
  EXPECT_TRUE(shown) << "the show did not come up as the screen saver";
  if (HANDLE stop = platform::SpawnProcess(asDaemon({"xscreensaver-command", "-exit"}))) {
    WaitForSingleObject(stop, 10000);
    CloseHandle(stop);
  }
  // The daemon was asked to leave first. One that is still running after 10 seconds is killed, so
  // that it neither outlives the test nor goes on using the folder removed below.
  if (WaitForSingleObject(daemon, 10000) != WAIT_OBJECT_0) ::kill(pid_t(GetProcessId(daemon)), SIGKILL);
  CloseHandle(daemon);
  fs::remove_all(world);
}

TEST_F(OrderPaneCommandsTest, RecordingANarrationWritesTheWavBesideThePicture) {
  if (!CNarrationDevice::CanRecord()) GTEST_SKIP() << "GStreamer cannot record here";
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string picture = MakePicture(dir / "IMG1.png");
  Fill({Picture(picture, true), Picture(MakePicture(dir / "IMG2.png"))}, 0);
  bool enabled = false;
  // Only enabled is of interest here, so null is passed for the checked state.
  ASSERT_TRUE(commands_->Update(kCmdRecordNarration, &enabled, nullptr));
  EXPECT_TRUE(enabled);

  DialogScript script;
  std::string position;
  script.Do([](wxDialog*) {})  // the recording starts once the dialog is up
      .Do([](wxDialog*) { wxMilliSleep(1000); })
      .Do([](wxDialog* d) {
        EXPECT_TRUE(d->FindWindow(CSlidePropertiesDlg::kStop)->IsEnabled());
        EXPECT_FALSE(d->FindWindow(CSlidePropertiesDlg::kRecord)->IsEnabled());
        EXPECT_FALSE(d->FindWindow(CSlidePropertiesDlg::kNext)->IsEnabled());  // busy
      })
      .Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "slideshow-properties-recording").empty()); })
      .Do([](wxDialog*) { wxMilliSleep(1000); })
      .Press(CSlidePropertiesDlg::kStop)
      .Read(CSlidePropertiesDlg::kPosition, &position)
      .Press(IDOK);
  const auto started = std::chrono::steady_clock::now();
  script.Run([&] {
    commands_->Execute(kCmdRecordNarration);
    return INT_PTR(IDOK);
  }, vmbuitest::kBusyMachineLimit);  // two seconds of recording and a screenshot, stretched by the load
  const auto tookMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();

  // The extension is added to the picture's whole name and does not replace the old one: IMG1.png
  // gives IMG1.png.WAV.
  const std::string wav = picture + ".WAV";
  slideshow::WavInfo info;
  ASSERT_TRUE(slideshow::ReadWavInfo(wav, info)) << wav;
  EXPECT_GE(info.channels, 1);
  EXPECT_GT(info.sampleRate, 0u);
  // At least the two seconds slept while recording, at most the dialog's
  // whole life (a busy machine stretches the steps in between).
  EXPECT_GE(info.LengthMs(), 1800);
  // Both limits leave some slack. The lower one is the 2000 ms slept less 200. The upper one is
  // the dialog's time plus 300, so a dialog open for 5000 ms allows a recording of up to 5300 ms.
  EXPECT_LE(info.LengthMs(), tookMs + 300);
  // Only the elapsed part and the slash are compared. After Stop the position is back at the
  // start, while the total behind the slash differs from run to run.
  EXPECT_EQ(position.substr(0, 6), "00:00/");
  const SLIDEENTRY& slide = view_->model_.Slides()[0];
  EXPECT_EQ(slide.strNarration, wav);
  EXPECT_EQ(slide.nNarrationSource, kNarrationRecording);
  EXPECT_EQ(slide.bNarration, 1);
  EXPECT_EQ(slide.nDuration, kDurationNarration);
  // The narration fields of the slide have changed, yet the show is expected not to count as
  // modified.
  EXPECT_FALSE(view_->model_.IsModified());
  EXPECT_EQ(view_->busy, 0);

  // Playing it: the dialog plays at once and is idle again at its end.
  bool canPlay = false;
  // The recording made above is what enables this command, so the first half of the test has to
  // succeed before playing can be tried.
  ASSERT_TRUE(commands_->Update(kCmdPlayNarration, &canPlay, nullptr));
  ASSERT_TRUE(canPlay);
  DialogScript player;
  std::string during;
  player.Do([](wxDialog*) {})
      .Do([](wxDialog*) { wxMilliSleep(500); })
      .Do([](wxDialog* d) { EXPECT_TRUE(d->FindWindow(CSlidePropertiesDlg::kStop)->IsEnabled()); })
      .Read(CSlidePropertiesDlg::kPosition, &during);
  // Until the playing ends: the recording's length, stretched on a busy machine.
  player.Do([](wxDialog* d) {
    // Waits for the Stop button to be disabled, which marks the end of playing. wxYield lets the
    // dialog handle its events in the meantime; without it the button could not change while this
    // step runs. The deadline keeps a playback that does not end from hanging the test, and the
    // next step then reports it.
    const auto until = std::chrono::steady_clock::now() + vmbuitest::kBusyMachineLimit;
    while (d->FindWindow(CSlidePropertiesDlg::kStop)->IsEnabled() && std::chrono::steady_clock::now() < until) {
      wxMilliSleep(50);
      wxYield();
    }
  });
  player.Do([](wxDialog* d) {
          EXPECT_FALSE(d->FindWindow(CSlidePropertiesDlg::kStop)->IsEnabled());
          EXPECT_TRUE(d->FindWindow(CSlidePropertiesDlg::kPlay)->IsEnabled());
        })
      .Press(IDCANCEL);
  player.Run([&] {
    commands_->Execute(kCmdPlayNarration);
    return INT_PTR(IDCANCEL);
  }, vmbuitest::kBusyMachineLimit);
  EXPECT_TRUE(player.Errors().empty()) << player.Errors().front();
  // The length shown is the recording's, which a busy machine may stretch.
  const auto shown = [](long seconds) {
    // Formats minutes and seconds behind a slash, so 65 seconds give "/01:05".
    char text[48];
    std::snprintf(text, sizeof text, "/%02ld:%02ld", seconds / 60, seconds % 60);
    return std::string(text);
  };
  const long ms = static_cast<long>(info.LengthMs());
  // The position reads like "00:00/00:02", and substr(5) keeps the part from the slash on. The
  // total may be cut or rounded to whole seconds: for 2600 ms both "/00:02" and "/00:03" pass.
  EXPECT_TRUE(during.substr(5) == shown(ms / 1000) || during.substr(5) == shown((ms + 500) / 1000))
      << during << " for " << ms << " ms";
  EXPECT_TRUE(fs::exists(wav));  // Cancel keeps the narration
}

}  // namespace

namespace {

// The program's own host, with previews that always succeed.
class PreviewingSlideHost : public CSlideHost {
 public:
  // Reports success without reading the file, so the files from Touch need not hold real pictures.
  bool MakePreview(SLIDEENTRY& slide, int, int) override { return true; }
};

TEST_F(OrderPaneCommandsTest, PackageDialogsStartInTheSlideshowFolderAndFeedTheRecentList) {
  appcore::CRecentList recent;
  // The list is a local variable registered by its address, so it is unregistered at the end of
  // the test, before it goes out of scope.
  CSlideHost::UseRecentPackages(&recent);
  const fs::path dir = vmbtest::MakeScratchDir();
  // A package to open.
  FakeHost maker;
  COrderPaneModel source(maker);
  source.InsertSlides({Picture(Touch(dir / "a.jpg")), Picture(Touch(dir / "b.jpg"))}, 0);
  const std::string package = (dir / "trip.kes").string();
  ASSERT_EQ(source.SaveSlideFile(package), 1);

  std::vector<vmbcomm::FileDialogRequest> requests;
  std::string answer = package;
  // Replaces the file dialogs until it is cleared at the end of the test. It must not outlast the
  // test, because it captures requests and answer by reference. It replies with what answer holds
  // at the time of the call, which lets the test change the path between opening and saving.
  vmbcomm::SetFileChooser([&](const vmbcomm::FileDialogRequest& request, std::string& path, int& index) {
    requests.push_back(request);
    path = answer;
    index = 0;
    return true;
  });
  view_->model_.SetModified(false);
  ASSERT_TRUE(commands_->Execute(kCmdOpen));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].save);
  EXPECT_TRUE(requests[0].mustExist);
  // The expected first filter is 25 characters long, so the comparison covers it exactly and
  // leaves open which filters follow.
  EXPECT_EQ(requests[0].wildcard.substr(0, 25), "Slideshows (*.kes)|*.kes|");
  EXPECT_EQ(requests[0].folder, (platform::DocumentsFolder() / "Slideshows").string());
  EXPECT_TRUE(fs::is_directory(requests[0].folder));
  // The view's model asks the fake host; the program's host is tried below.
  EXPECT_EQ(view_->model_.GetSlideCount(), 2);

  // The program's host: its save dialog, the recent list and the progress.
  PreviewingSlideHost host;
  COrderPaneModel model(host);
  answer = (dir / "saved").string();  // no extension: the model adds it
  model.InsertSlides({Picture(Touch(dir / "c.jpg"))}, 0);
  ASSERT_TRUE(model.OnSave());
  EXPECT_TRUE(requests.back().save);
  EXPECT_TRUE(requests.back().overwritePrompt);
  EXPECT_EQ(model.PackagePath(), answer + ".kes");
  EXPECT_EQ(recent[0], answer + ".kes");

  host.ProgressBegin(kTextLoadingPreviews, 3, true);
  wxWindow* shown = nullptr;
  // The test has no handle on the host's progress window, so it looks for the label among
  // wxWidgets' list of top-level windows, taking only one that is shown.
  for (wxWindow* w : wxTopLevelWindows)
    if (w->IsShown() && w->GetLabel() == "Opening the slideshow...") shown = w;
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(shown, "slideshow-progress").empty());
  host.ProgressStep();
  host.ProgressEnd();
  model.LoadSlideFile(package);
  // Loading counts as use too: the package just loaded takes the first place from the one saved
  // before it.
  EXPECT_EQ(recent[0], package);
  CSlideHost::UseRecentPackages(nullptr);
  vmbcomm::SetFileChooser({});
}

}  // namespace

namespace {

TEST_F(OrderPaneCommandsTest, PropertiesDialogWalksTheShowAndChecksTheNarrationFile) {
  const fs::path dir = vmbtest::MakeScratchDir();
  SLIDEENTRY first = Picture(MakePicture(dir / "one.png"), true);
  // The first slide has its narration switched on but names a file that does not exist. That is
  // what holds back OK and Next in the script until the narration is unchecked.
  first.bNarration = 1;
  first.nNarrationSource = kNarrationFile;
  first.strNarration = (dir / "gone.wav").string();
  first.nDuration = 5;
  CSlidePropertiesDlg dlg(frame_);
  dlg.SetItems({first, Picture(MakePicture(dir / "two.png")), Video(Touch(dir / "v.avi"))}, 0, false,
               CSlidePropertiesDlg::kModeNormal);
  std::vector<UINT> asked;
  dlg.SetAsk([&](UINT id, UINT, const std::string&) { return asked.push_back(id), IDOK; });
  std::string zero, big, negative;
  DialogScript script;
  // Each value is read back right after it is set, which shows the lower limit at work: 0 and -5
  // both turn into 1, while 999 is accepted as it is.
  script.Set(CSlidePropertiesDlg::kSeconds, "0")
      .Read(CSlidePropertiesDlg::kSeconds, &zero)
      .Set(CSlidePropertiesDlg::kSeconds, "999")
      .Read(CSlidePropertiesDlg::kSeconds, &big)
      .Set(CSlidePropertiesDlg::kSeconds, "-5")
      .Read(CSlidePropertiesDlg::kSeconds, &negative)
      .Set(CSlidePropertiesDlg::kSeconds, "12")
      .Set(CSlidePropertiesDlg::kCaption, "First slide")
      .Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "slideshow-properties").empty()); })
      .Press(IDOK)   // the narration's file is missing: the dialog stays
      .Press(CSlidePropertiesDlg::kNext)  // and so does the slide
      .Do([&](wxDialog*) { EXPECT_EQ(dlg.CurrentIndex(), 0); })
      .Check(CSlidePropertiesDlg::kHasNarration, BST_UNCHECKED)
      .Press(CSlidePropertiesDlg::kLast)
      .Do([](wxDialog* d) {
        // A video slide: no caption and no duration of its own.
        EXPECT_FALSE(d->FindWindow(CSlidePropertiesDlg::kCaption)->IsEnabled());
        EXPECT_FALSE(d->FindWindow(CSlidePropertiesDlg::kDurationSeconds)->IsEnabled());
        EXPECT_FALSE(d->FindWindow(CSlidePropertiesDlg::kNext)->IsEnabled());
        EXPECT_TRUE(d->FindWindow(CSlidePropertiesDlg::kFirst)->IsEnabled());
      })
      .Press(IDOK);
  ASSERT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(zero, "1");
  EXPECT_EQ(big, "999");
  EXPECT_EQ(negative, "1");
  // Two identical messages, one for the refused OK and one for the refused Next. Once the
  // narration is unchecked, Last and the final OK raise none.
  EXPECT_EQ(asked, (std::vector<UINT>{CSlidePropertiesDlg::kMsgNarrationMissing, CSlidePropertiesDlg::kMsgNarrationMissing}));
  // The dialog closed on the video at index 2. The caption and the duration typed for slide 0 must
  // have been stored when the dialog moved on, because by then its controls showed another slide.
  EXPECT_EQ(dlg.CurrentIndex(), 2);
  EXPECT_EQ(dlg.Items()[0].strCaption, "First slide");
  EXPECT_EQ(dlg.Items()[0].nDuration, 12);
  EXPECT_EQ(dlg.Items()[0].bNarration, 0);
}

TEST_F(OrderPaneCommandsTest, PropertiesOfSeveralSlidesGoToEverySelectedPicture) {
  const fs::path dir = vmbtest::MakeScratchDir();
  std::vector<SLIDEENTRY> slides;
  // i != 3 selects the first three slides. The fourth stays unselected and shows that the dialog's
  // values go no further than the selection.
  for (int i = 0; i < 4; ++i) slides.push_back(Picture(MakePicture(dir / ("p" + std::to_string(i) + ".png")), i != 3));
  slides[1].nNarrationSource = kNarrationFile;  // no file: its narration stays off
  slides[2].nNarrationSource = kNarrationExif;
  slides[0].nNarrationSource = kNarrationExif;
  slides[0].bNarration = 1;
  Fill(slides, 0);
  DialogScript script;
  script.Do([](wxDialog* d) {
          // Several selected slides have no single path to show, so the label holds dots. Next is
          // disabled as well, since the dialog edits the whole selection at once.
          EXPECT_EQ(vmbuitest::FindControl<wxWindow>(d, CSlidePropertiesDlg::kPath)->GetLabel(), "...");
          EXPECT_FALSE(d->FindWindow(CSlidePropertiesDlg::kNext)->IsEnabled());
          EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "slideshow-properties-several").empty());
        })
      .Set(CSlidePropertiesDlg::kCaption, "Holiday")
      .Set(CSlidePropertiesDlg::kDurationSeconds, "1")
      .Set(CSlidePropertiesDlg::kSeconds, "7")
      .Press(IDOK);
  script.Run([&] {
    commands_->Execute(kCmdSlideProperties);
    return INT_PTR(IDOK);
  });
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  const auto& result = view_->model_.Slides();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(result[size_t(i)].strCaption, "Holiday") << i;
    EXPECT_EQ(result[size_t(i)].nDuration, 7) << i;
  }
  // The dialog opens on slide 0, whose narration is on, and OK passes that on to the selected
  // slides that have a usable source. Slide 2 takes its narration from EXIF and is switched on;
  // slide 1 is set to a file but names none, so it stays off. Each slide keeps its own source.
  EXPECT_EQ(result[0].bNarration, 1);
  EXPECT_EQ(result[1].bNarration, 0);
  EXPECT_EQ(result[2].bNarration, 1);
  EXPECT_EQ(result[3].strCaption, "");  // not selected
  EXPECT_EQ(result[1].nNarrationSource, kNarrationFile);
  EXPECT_FALSE(view_->model_.IsModified());
}

}  // namespace

namespace {

TEST_F(OrderPaneCommandsTest, SaveWithMediaMailsThePackageWhenTheUserAsks) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string picture = Touch(dir / "in" / "pic.jpg");
  Fill({Picture(picture)});
  const fs::path target = dir / "out";
  fs::create_directories(target);
  std::vector<vmbcomm::FileDialogRequest> requests;
  // Answers with a path that has no extension. The package is still expected to be saved and
  // mailed as mailed.kes.
  vmbcomm::SetFileChooser([&](const vmbcomm::FileDialogRequest& request, std::string& path, int& index) {
    requests.push_back(request);
    path = (target / "mailed").string();
    index = 0;
    return true;
  });
  // Sends ChooseMediaPackage to the base class, so that both the scripted dialog with its mail box
  // and the file chooser above take part.
  commands_->realDialogs = true;
  DialogScript script;
  script.Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "slideshow-save-with-media").empty()); })
      .Check(kCheckMailAfterSave, BST_CHECKED)
      .Press(IDOK);
  script.Run([&] {
    commands_->Execute(kCmdSaveWithMedia);
    return INT_PTR(IDOK);
  });
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].title, "Save the Slideshow with Its Media Files");
  EXPECT_EQ(COrderPaneCommands::MailAfterSave(), 1);
  const std::string package = (target / "mailed.kes").string();
  ASSERT_EQ(commands_->mailed.size(), 1u);
  ASSERT_GE(commands_->mailed[0].size(), 2u);
  // The package comes first in the mail, followed by the copy in the target folder and not by the
  // picture it was made from.
  EXPECT_EQ(commands_->mailed[0][0], package);
  EXPECT_EQ(commands_->mailed[0][1], (target / "pic.jpg").string());
  // MailAfterSave is static and returns a reference, so the choice ticked here would stay on for
  // later tests if it were not set back.
  COrderPaneCommands::MailAfterSave() = 0;
  vmbcomm::SetFileChooser({});
}

}  // namespace
