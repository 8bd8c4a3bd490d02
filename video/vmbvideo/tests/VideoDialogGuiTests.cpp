/*
 * Runs the module's real dialogs through their exported entry points and checks the files,
 * settings and return values they leave behind. A DialogScript is built first and then acts as the
 * user while Run holds the modal call, so answers for message boxes and file choosers have to be
 * in place before Run. The source video has its frame number drawn into each picture, which lets a
 * test read a written file back and tell exactly which frames it holds. Hooks for choosers,
 * capture and help are global, so the tests put them back when they finish.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <chrono>

#include "CutDialog.h"
#include "DrawnButtons.h"
#include "OptionPanel.h"
#include "PreviewWnd.h"
#include "PreviewPlayer.h"
#include "VideoDialog.h"
#include "ImageCaptureDialog.h"
#include "AudioQualityDialog.h"
#include "CaptureOptionsDialog.h"
#include "ImageFormatDialog.h"
#include <wx/gauge.h>
#include <wx/listbox.h>
#include "platform/Profile.h"
#include "vmbvideo/VideoSettings.h"
#include "K32BROWS/k32Brows.h"
#include "K32VIDEO/K32Video.h"
#include "K32VIDEO/SaveDialogPage.h"
#include "platform/HelpFile.h"
#include "VmbComm/FileDialogs.h"
#include "k32videotest/VideoMaker.h"
#include "platform/MessageBoxCodes.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"
#include "vmbvideo/VideoSave.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

extern "C" int kfnShowTrimVideoDB(HWND parent, const char* path);
extern "C" int kfnShowTrimVideoDBEx(HWND parent, const char* path);
extern "C" int kfnShowImageCaptureDB(HWND parent, const char* folder);
extern "C" int kfnShowVideoCaptureDB(HWND parent, const char* folder);
extern "C" int kfnGetCapDeviceNum();
extern "C" int kfnShowConvertVideoDB(HWND parent, const char* path, int mail);

namespace {

// The file chooser answers in place of the user while it lives.
struct ChooserAnswer {
  // The installed lambda keeps a pointer to this object, so it must stay where it is and outlive
  // the dialog that asks. The destructor takes the chooser out again.
  explicit ChooserAnswer(std::string path) {
    vmbcomm::SetFileChooser([this, path](const vmbcomm::FileDialogRequest& r, std::string& out, int& index) {
      // Requests are kept so that a test can check how often it was asked, and with which default
      // name and overwrite setting.
      asked.push_back(r);
      out = path;
      index = 0;
      return true;
    });
  }
  ~ChooserAnswer() { vmbcomm::SetFileChooser({}); }
  std::vector<vmbcomm::FileDialogRequest> asked;
};

// Gives a test its own directory and a 40-frame source video without sound checks of its own; at
// 25 fps the clip lasts 1.6 seconds. The video library is started after the UI base and shut down
// before it.
class VideoDialogGui : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    kVideoInit();
    m_dir = fs::temp_directory_path() /
            ("vmbvideo-gui-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left, since one test counts the
    // directory's entries.
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    k32videotest::NumberedClip clip;
    clip.width = 192;
    clip.height = 64;
    clip.frames = 40;
    clip.fps = 25;
    m_source = (m_dir / "clip.avi").string();
    k32videotest::MakeNumberedVideo(m_source, clip);
  }
  void TearDown() override {
    fs::remove_all(m_dir);
    kVideoExit();
    UiTest::TearDown();
  }
  // Reads a video back as the list of numbers drawn into its frames. A failed start gives an empty
  // list and a failed frame a shorter one, so comparing with Range shows either as a difference.
  static std::vector<int> Numbers(const std::string& path) {
    KVIDEOFILEINFO info;
    EXPECT_EQ(vmbvideo::ReadFileInfo(path, info), 1) << path;
    KVIDEOREADSTATE state{};
    std::vector<int> numbers;
    if (kVideoReadVideoBegin(&info, nullptr, &state, nullptr) != 1) return numbers;
    for (DWORD i = 0; i < info.nFrames; ++i) {
      BITMAPINFOHEADER* dib = nullptr;
      if (kVideoReadVideo(&info, int(i), &dib, nullptr, state.hReader) != 1) break;
      numbers.push_back(k32videotest::FrameNumber(dib));
    }
    // Reached after a failed frame too, because the loop breaks rather than returns: a reader that
    // was begun is also ended.
    kVideoReadVideoEnd(&info, state.hReader);
    return numbers;
  }
  // Both ends are included, as with the marks: Range(10, 19) holds ten numbers.
  static std::vector<int> Range(int first, int last) {
    std::vector<int> v;
    for (int i = first; i <= last; ++i) v.push_back(i);
    return v;
  }
  fs::path m_dir;
  std::string m_source;
};

using vmbvideo::ui::CveVideoDialog;

CveVideoDialog* AsVideo(wxDialog* d) { return dynamic_cast<CveVideoDialog*>(d); }

// The slider is moved before each command because a mark is taken at the current position. Both
// marks belong to the selection, so 5 and 7 select three frames.
void MarkRange(CveVideoDialog& dlg, int in, int out) {
  dlg.Slider()->SetValue(in);
  dlg.Command(vmbvideo::ui::kIdMarkIn);
  dlg.Slider()->SetValue(out);
  dlg.Command(vmbvideo::ui::kIdMarkOut);
}

}  // namespace

// Review, trim and save a range as a new file: the dialog shows the
// selection's texts, writes exactly the marked frames and closes.
TEST_F(VideoDialogGui, TrimSavesTheMarkedRangeAsANewFile) {
  const std::string target = (m_dir / "part.avi").string();
  ChooserAnswer chooser(target);
  vmbuitest::MessageBoxRecorder boxes;
  vmbuitest::DialogScript script;
  script
      .Do([&](wxDialog* d) {
        CveVideoDialog& dlg = *AsVideo(d);
        ASSERT_NE(dlg.Player(), nullptr);
        EXPECT_EQ(dlg.Player()->FrameCount(), 40u);
        dlg.Command(vmbvideo::ui::kIdNextMark);  // from 0 to the last frame
        EXPECT_EQ(dlg.Slider()->GetValue(), 39);
        MarkRange(dlg, 10, 19);
        EXPECT_EQ(dlg.Player()->Marks().MarkIn(), 10u);
        EXPECT_EQ(dlg.Player()->Marks().MarkOut(), 19u);
        auto* selection = vmbuitest::FindControl<wxStaticText>(&dlg, vmbvideo::ui::kIdSelection);
        ASSERT_NE(selection, nullptr);
        // Frames 10 to 19 are ten frames, and 10 / 25 fps = 0.40 s.
        EXPECT_EQ(selection->GetLabel(), "00:00:00.40");
        vmbuitest::PumpPending();
        EXPECT_FALSE(vmbuitest::SaveScreenshot(&dlg, "vmbvideo-trim-range").empty());
      })
      .Press(vmbvideo::ui::kIdSaveAs);
  EXPECT_EQ(script.Run([&] { return INT_PTR(kfnShowTrimVideoDB(nullptr, m_source.c_str())); },
                       vmbuitest::kBusyMachineLimit), 0)
      << "a new file leaves the video itself as it was";
  // Failures met inside the modal loop are collected by the script and reported here, after the
  // dialog has returned.
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_TRUE(chooser.asked[0].overwritePrompt);
  EXPECT_EQ(Numbers(target), Range(10, 19));
  // The source is read again as well, since a range written to a new file must leave all 40 frames
  // in place.
  EXPECT_EQ(Numbers(m_source), Range(0, 39));
  EXPECT_EQ(boxes.Count(), 0u);
}

// Save As with the whole file selected copies it; a link at the chosen name
// leads the copy to the file it names, which keeps its mode.
TEST_F(VideoDialogGui, SaveAsOfTheWholeFileOverALinkFillsTheFileItNames) {
  // The real file lies in another folder and starts with other content and an unusual mode. A save
  // that replaced the link, or put a fresh file at its target, would show in one of the checks
  // below.
  const fs::path real = m_dir / "kept" / "copy.avi";
  fs::create_directories(real.parent_path());
  std::ofstream(real) << "old";
  fs::permissions(real, fs::perms(0640));
  const fs::path link = m_dir / "copy.avi";
  fs::create_symlink(real, link);
  ChooserAnswer chooser(link.string());
  vmbuitest::MessageBoxRecorder boxes;
  vmbuitest::DialogScript script;
  // Nothing is marked first, so the selection is still the whole file.
  script.Press(vmbvideo::ui::kIdSaveAs);
  script.Run([&] { return INT_PTR(kfnShowTrimVideoDB(nullptr, m_source.c_str())); }, vmbuitest::kBusyMachineLimit);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Numbers(real.string()), Range(0, 39));
  EXPECT_EQ(fs::status(real).permissions(), fs::perms(0640));
  EXPECT_EQ(boxes.Count(), 0u);
}

// Save over the file itself: the export says so, and the file holds the
// range. With the whole file selected Save only offers to close.
TEST_F(VideoDialogGui, SaveInPlaceAndWholeFileSelection) {
  vmbuitest::MessageBoxRecorder boxes;
  // The answer to the offer to close. No keeps the dialog open, so that the script can go on to
  // mark a range and save again.
  boxes.QueueAnswer(IDNO);
  vmbuitest::DialogScript script;
  script.Press(vmbvideo::ui::kIdSave)
      .Do([&](wxDialog* d) {
        EXPECT_EQ(boxes.Count(), 1u) << "the whole file is selected: nothing to save";
        MarkRange(*AsVideo(d), 5, 7);
      })
      .Press(vmbvideo::ui::kIdSave);
  // The result is 1 because the source itself was changed; saving to a new file gives 0.
  EXPECT_EQ(script.Run([&] { return INT_PTR(kfnShowTrimVideoDB(nullptr, m_source.c_str())); },
                       vmbuitest::kBusyMachineLimit), 1);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  EXPECT_EQ(Numbers(m_source), Range(5, 7));
  // Only the source may be in the directory. A temporary file from the export or a backup of the
  // old video would make the count 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1) << "no leftovers";
}

// The multi-cut hand-off: two clips marked in the trim module's dialog are
// saved beside the chosen name under the next free numbers.
TEST_F(VideoDialogGui, MultiCutWritesEachClip) {
  // Occupies the first number, so the two clips have to go to cut-2 and cut-3. The chosen name
  // cut.avi only supplies the stem.
  std::ofstream(m_dir / "cut-1.avi") << "already there";
  ChooserAnswer chooser((m_dir / "cut.avi").string());
  vmbuitest::MessageBoxRecorder boxes;
  vmbuitest::DialogScript script;
  script
      .Do([&](wxDialog* d) {
        auto* dlg = dynamic_cast<klcutcf::ui::CCutDialog*>(d);
        ASSERT_NE(dlg, nullptr);
        // Units of 1/30 s over a 25 fps file: 0..11 is frames 0..9, 24..35 frames 20..29.
        for (auto [in, out] : {std::pair{0, 11}, std::pair{24, 35}}) {
          // The position comes before each click, because the mark buttons use the preview's
          // current one. The end units are cut down to whole frames: 11 x 25 / 30 = 9.17 gives
          // frame 9, and 35 x 25 / 30 = 29.17 gives frame 29.
          dlg->Preview()->SetPosition(in);
          klcutcftest::ClickDrawn(dlg, klcutcf::ui::kIdMarkInButton);
          dlg->Preview()->SetPosition(out);
          klcutcftest::ClickDrawn(dlg, klcutcf::ui::kIdMarkOutButton);
        }
        vmbuitest::PumpPending();
        EXPECT_FALSE(vmbuitest::SaveScreenshot(dlg, "vmbvideo-multicut").empty());
      })
      // The trim dialog's OK is a drawn button.
      .Do(klcutcftest::PressDrawn(IDOK));
  EXPECT_EQ(script.Run([&] { return INT_PTR(kfnShowTrimVideoDBEx(nullptr, m_source.c_str())); },
                       vmbuitest::kBusyMachineLimit), 1);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  EXPECT_EQ(Numbers((m_dir / "cut-2.avi").string()), Range(0, 9));
  EXPECT_EQ(Numbers((m_dir / "cut-3.avi").string()), Range(20, 29));
  EXPECT_EQ(boxes.Count(), 0u);
}

// A still picture of the test pattern goes into the folder under the next
// free number; the counter is kept for the next time.
TEST_F(VideoDialogGui, StillCaptureTakesTheNextFreeNumber) {
  const std::string ini = vmbvideo::GetVideoIniPath();
  ASSERT_FALSE(ini.empty());
  // These settings are written before the dialog runs. They select the built-in test pattern, so
  // no camera is needed, and JPG files with the prefix Shot.
  WritePrivateProfileString("CapMgr", "TestSources", "1", ini.c_str());
  WritePrivateProfileString("CapMgr", "Driver", "Test pattern", ini.c_str());
  WritePrivateProfileString("CaptureImage", "Format", "0", ini.c_str());
  // The counter points at a number that is already taken below: the capture has to pass over 0,
  // use 1 and store 2.
  WritePrivateProfileString("CaptureImage", "Counter", "0", ini.c_str());
  WritePrivateProfileString("CaptureImage", "Prefix", "Shot", ini.c_str());
  const fs::path folder = m_dir / "stills";
  fs::create_directories(folder);
  std::ofstream(folder / "Shot00000.JPG") << "an earlier picture";
  vmbuitest::MessageBoxRecorder boxes;
  vmbuitest::DialogScript script;
  script.Press(vmbvideo::ui::kIdCapture)
      .Do([&](wxDialog* d) {
        vmbuitest::PumpPending();
        EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "vmbvideo-still-capture").empty());
      })
      .Press(vmbvideo::ui::kIdCloseStill);
  // No separator after the folder: the front end puts one in.
  EXPECT_EQ(script.Run([&] { return INT_PTR(kfnShowImageCaptureDB(nullptr, folder.c_str())); },
                       vmbuitest::kBusyMachineLimit), 1);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  for (const auto& t : boxes.Texts()) ADD_FAILURE() << t;
  // A size above 1000 bytes shows that picture data was written and not just an empty file
  // created.
  EXPECT_GT(fs::file_size(folder / "Shot00001.JPG"), 1000u);
  std::ifstream earlier(folder / "Shot00000.JPG");
  std::string text;
  std::getline(earlier, text);
  EXPECT_EQ(text, "an earlier picture");
  // With -1 as the fallback, a missing key cannot be mistaken for a stored counter.
  EXPECT_EQ(GetPrivateProfileInt("CaptureImage", "Counter", -1, ini.c_str()), 2u);
  EXPECT_GE(kfnGetCapDeviceNum(), 1) << "the test pattern counts as a device";
}

namespace {

// Stands in for the check for a sound input, so that recording with sound can be asked for on a
// machine that has none.
bool AlwaysWave() { return true; }

// The test pattern as capture device, with sound, and its settings.
std::string UseTestPattern(const fs::path& working, const char* limitMs) {
  // The hooks are global and outlive this function. Tests that call it set an empty CaptureHooks
  // again at their end.
  CaptureHooks hooks;
  hooks.hasWaveInput = AlwaysWave;
  SetCaptureHooks(hooks);
  const std::string ini = vmbvideo::GetVideoIniPath();
  WritePrivateProfileString("CapMgr", "TestSources", "1", ini.c_str());
  WritePrivateProfileString("CapMgr", "Driver", "Test pattern", ini.c_str());
  // Section and key names have to match the stored spelling letter for letter, odd as it looks; a
  // corrected spelling would be a different key. The folder is stored with its separator at the
  // end.
  WritePrivateProfileString("VMBVideoCaputre", "WorkingFolder", (working.string() + "/").c_str(), ini.c_str());
  WritePrivateProfileString("VMBVideoCaputre", "NeedCaputreAudio", "1", ini.c_str());
  // A null limit switches the automatic stop off, so the recording runs until something stops it.
  // With "3000" it ends by itself after three seconds.
  WritePrivateProfileString("VMBVideoCaputre", "AutoStop", limitMs ? "1" : "0", ini.c_str());
  if (limitMs) WritePrivateProfileString("VMBVideoCaputre", "LimitTime", limitMs, ini.c_str());
  return ini;
}

}  // namespace

// Three seconds of the test pattern with sound are recorded, reviewed and
// saved under the default name; the recording itself goes with the dialog.
TEST_F(VideoDialogGui, CaptureThreeSecondsReviewAndSave) {
  const fs::path working = m_dir / "work";
  fs::create_directories(working);
  const std::string ini = UseTestPattern(working, "3000");
  const std::string target = (m_dir / "kept.avi").string();
  ChooserAnswer chooser(target);
  vmbuitest::MessageBoxRecorder boxes;
  std::string temp;
  vmbuitest::DialogScript script;
  script
      .Do([&](wxDialog* d) {
        CveVideoDialog& dlg = *AsVideo(d);
        // Returns only when the recording has ended, here through the time limit, so the lines
        // below can look at the finished file at once.
        dlg.Command(vmbvideo::ui::kIdRecord);
        // Kept outside the script, because the check that the file is gone can only be made after
        // the dialog has closed.
        temp = dlg.TempCaptureFile();
        ASSERT_FALSE(temp.empty());
        ASSERT_NE(dlg.Player(), nullptr) << "after the recording the dialog reviews it";
        KVIDEOFILEINFO info;
        ASSERT_EQ(vmbvideo::ReadFileInfo(temp, info), 1);
        EXPECT_TRUE(info.bHasVideo);
        EXPECT_TRUE(info.bHasAudio);
        // The recording runs in real time, so its length is allowed to lie between 2.4 and 3.6
        // seconds.
        EXPECT_NEAR(info.dwDurationMs / 1000.0, 3.0, 0.6);
        vmbuitest::PumpPending();
        EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "vmbvideo-capture-review").empty());
      })
      .Press(vmbvideo::ui::kIdSaveAs)
      .Press(vmbvideo::ui::kIdClose);
  EXPECT_EQ(script.Run([&] { return INT_PTR(kfnShowVideoCaptureDB(nullptr, m_dir.c_str())); },
                       vmbuitest::kBusyMachineLimit), wxID_OK);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  for (const auto& t : boxes.Texts()) ADD_FAILURE() << t;
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0].name, "Capture0.avi") << "the default name counts the saved recordings";
  EXPECT_TRUE(fs::exists(target));
  EXPECT_FALSE(fs::exists(temp)) << "the recording goes with the dialog";
  // The name offered above was built from index 0; saving moves the stored index to 1, so the next
  // recording is offered another name.
  EXPECT_EQ(GetPrivateProfileInt("SaveAs", "Index", 0, ini.c_str()), 1u);
  SetCaptureHooks(CaptureHooks{});
}

// Closing while recording stops the recording first, then the dialog ends.
TEST_F(VideoDialogGui, CloseWhileRecordingStopsFirst) {
  const fs::path working = m_dir / "work";
  fs::create_directories(working);
  // No time limit: only the Close sent by the timer below can end this recording.
  UseTestPattern(working, nullptr);
  vmbuitest::MessageBoxRecorder boxes;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
    CveVideoDialog& dlg = *AsVideo(d);
    // The record command does not return while recording, so the next script step could not press
    // Close. The timer fires inside that call instead, after 1.5 seconds, and its handler also
    // looks at the toolbar in the recording state.
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      // While recording, the record button is the stop button in its place.
      auto* tools = dynamic_cast<wxToolBar*>(dlg.FindWindow(741));
      EXPECT_EQ(tools->GetToolPos(vmbvideo::ui::kIdStopRecord), 1);
      EXPECT_EQ(tools->FindById(vmbvideo::ui::kIdRecord), nullptr);
      dlg.Command(vmbvideo::ui::kIdClose);
    });
    closer.StartOnce(1500);
    dlg.Command(vmbvideo::ui::kIdRecord);  // returns once the recording has stopped
    EXPECT_FALSE(dlg.IsRecording());
    auto* tools = dynamic_cast<wxToolBar*>(dlg.FindWindow(741));
    EXPECT_EQ(tools->GetToolPos(vmbvideo::ui::kIdRecord), 1) << "the record button is back";
  });
  // The script itself presses nothing after the recording. The Close asked for during it must be
  // remembered and end the dialog, or Run would not come back with wxID_OK.
  EXPECT_EQ(script.Run([&] { return INT_PTR(kfnShowVideoCaptureDB(nullptr, m_dir.c_str())); },
                       vmbuitest::kBusyMachineLimit), wxID_OK);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  EXPECT_TRUE(fs::is_empty(working)) << "no recording is left behind";
  SetCaptureHooks(CaptureHooks{});
}

// The sound quality dialog: the chosen quality comes back on OK only; without
// a sound input the volume stays at the middle, disabled, and the meter at 0.
TEST_F(VideoDialogGui, AudioQualityChoiceAndMeterWithoutInput) {
  int quality = 7;  // a stored value out of range shows as 1
  vmbuitest::DialogScript script;
  script
      .Do([&](wxDialog* d) {
        auto* dlg = dynamic_cast<vmbvideo::ui::CveAudioQualityDialog*>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->Quality(), 1);
        // Whether a sound input exists depends on the machine, so the checks for the case without
        // one are made only where they apply.
        if (!dlg->HasVolume()) {
          EXPECT_FALSE(dlg->Volume()->IsEnabled());
          EXPECT_EQ(dlg->Volume()->GetValue(), 32767);
        }
        if (!dlg->HasInput()) {
          EXPECT_EQ(dlg->Meter()->GetValue(), 0);
        }
        vmbuitest::PumpPending();
        EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "vmbvideo-audio-quality").empty());
      })
      .Set(503, "1")
      .Press(wxID_OK);
  EXPECT_EQ(script.Run([&] { return INT_PTR(vmbvideo::ui::ShowAudioQualityDialog(nullptr, quality)); }), 1);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  EXPECT_EQ(quality, 2);

  vmbuitest::DialogScript cancel;
  // Another choice is made before Cancel; quality must still be 2 afterwards, which shows that the
  // dialog writes it back on OK only.
  cancel.Set(501, "1").Press(wxID_CANCEL);
  EXPECT_EQ(cancel.Run([&] { return INT_PTR(vmbvideo::ui::ShowAudioQualityDialog(nullptr, quality)); }), 0);
  EXPECT_EQ(quality, 2) << "Cancel keeps the quality";
}

// Capture options: a limit above 360 seconds is refused, 0 is taken, and a
// missing working folder is made only after Yes, kept with a separator.
TEST_F(VideoDialogGui, CaptureOptionsLimitAndFolder) {
  UseTestPattern(m_dir, "10000");
  CveCaptureManager manager;
  ASSERT_TRUE(manager.Start(nullptr));
  const fs::path folder = m_dir / "new" / "place";
  vmbuitest::MessageBoxRecorder boxes;
  // Answers are used up in the order the boxes appear: OK to the refused limit, No and then Yes to
  // making the folder. The three presses of OK in the script match them one by one.
  boxes.QueueAnswer(IDOK);
  boxes.QueueAnswer(IDNO);
  boxes.QueueAnswer(IDYES);
  vmbuitest::DialogScript script;
  script.Set(vmbvideo::ui::kIdLimit, "361")
      .Press(wxID_OK)
      .Set(vmbvideo::ui::kIdLimit, "0")
      .Set(vmbvideo::ui::kIdWorkingFolder, folder.string() + "/")
      .Press(wxID_OK)
      .Do([&](wxDialog*) { EXPECT_FALSE(fs::exists(folder)) << "No keeps the dialog open and makes nothing"; })
      .Press(wxID_OK);
  EXPECT_EQ(script.Run([&] { return INT_PTR(vmbvideo::ui::ShowCaptureOptions(nullptr, nullptr, manager)); }), wxID_OK);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  ASSERT_EQ(boxes.Count(), 3u);
  // The refusal has to name the highest limit that is allowed, not just say that the value is
  // wrong.
  EXPECT_NE(boxes.Texts()[0].find("360"), std::string::npos);
  EXPECT_EQ(manager.GetLimitTime(), 0u);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(manager.GetWorkingFolder(), folder.string() + "/");
  // The manager is stopped while the test's hooks are still set; they are put back only
  // afterwards.
  manager.Stop();
  SetCaptureHooks(CaptureHooks{});
}

// Still picture settings: an interval of 1000 and a prefix with a dot are
// refused; a new prefix restarts the numbering.
TEST_F(VideoDialogGui, StillSettingsRefuseBadIntervalAndPrefix) {
  UseTestPattern(m_dir, "10000");
  CveCaptureManager manager;
  ASSERT_TRUE(manager.Start(nullptr));
  vmbvideo::CveCaptureImageSettings settings;
  // A counter other than 0, so that the restart of the numbering can be seen.
  settings.counter = 40;
  vmbuitest::MessageBoxRecorder boxes;
  vmbuitest::DialogScript script;
  // The first OK fails on the interval, which may be 999 at most, and the second on the dot in the
  // prefix. Only the third closes the dialog, hence two boxes.
  script.Set(vmbvideo::ui::kIdStillInterval, "1000")
      .Press(wxID_OK)
      .Set(vmbvideo::ui::kIdStillInterval, "3")
      .Set(vmbvideo::ui::kIdStillPrefix, "a.b")
      .Press(wxID_OK)
      .Set(vmbvideo::ui::kIdStillPrefix, "Trip")
      .Select(vmbvideo::ui::kIdStillUnit, 1)
      .Press(wxID_OK);
  EXPECT_EQ(script.Run([&] {
              return INT_PTR(vmbvideo::ui::ShowImageFormatDialog(nullptr, nullptr, manager, settings));
            }),
            wxID_OK);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_NE(boxes.Texts()[0].find("999"), std::string::npos);
  EXPECT_EQ(settings.prefix, "Trip");
  EXPECT_EQ(settings.counter, 0);
  // Interval 3 with unit 1, minutes: 3 x 60000 ms.
  EXPECT_EQ(settings.IntervalMs(), 180000u);
  manager.Stop();
  SetCaptureHooks(CaptureHooks{});
}

// The capture options' Browse puts the chosen folder into the working folder
// field; Help and F1 ask for the front end's help at each window's context.
TEST_F(VideoDialogGui, BrowseAndHelpOfTheCaptureWindows) {
  UseTestPattern(m_dir, "10000");
  std::vector<platform::HelpRequest> helps;
  // Takes the place of the help viewer until the end of the test, so the requests of all three
  // dialogs are gathered in one list in the order they were made.
  const platform::ScopedHelpOpener helpOpener([&](const platform::HelpRequest& r) {
    helps.push_back(r);
    return true;
  });
  std::string browsedFrom;
  const fs::path picked = m_dir / "picked";
  fs::create_directories(picked);
  fs::create_directories(m_dir / "start");
  // The lambda refers to local variables of this test, so it has to be removed before the test
  // returns.
  k32brows::SetFolderChooser([&](const std::string& start, std::string& chosen) {
    browsedFrom = start;
    chosen = picked.string();
    return true;
  });
  CveCaptureManager manager;
  ASSERT_TRUE(manager.Start(nullptr));
  std::string folder;
  vmbuitest::DialogScript options;
  // The folder is typed with a separator at the end, yet browsing is expected to start at the path
  // without it.
  options.Set(vmbvideo::ui::kIdWorkingFolder, (m_dir / "start").string() + "/")
      .Press(vmbvideo::ui::kIdBrowseFolder)
      .Read(vmbvideo::ui::kIdWorkingFolder, &folder)
      .Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "vmbvideo-capture-options").empty()); })
      .Press(vmbvideo::ui::kIdOptionsHelp)
      .Press(wxID_CANCEL);
  options.Run([&] { return INT_PTR(vmbvideo::ui::ShowCaptureOptions(nullptr, nullptr, manager)); });
  for (const std::string& e : options.Errors()) ADD_FAILURE() << e;
  EXPECT_EQ(browsedFrom, (m_dir / "start").string()) << "browsing starts at the typed folder";
  EXPECT_EQ(folder, picked.string());

  vmbvideo::CveCaptureImageSettings settings;
  vmbuitest::DialogScript still;
  still.Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "vmbvideo-still-settings").empty()); })
      .Press(vmbvideo::ui::kIdStillSettingsHelp)
      .Press(wxID_CANCEL);
  still.Run([&] { return INT_PTR(vmbvideo::ui::ShowImageFormatDialog(nullptr, nullptr, manager, settings)); });
  manager.Stop();

  vmbuitest::DialogScript trim;
  trim.Do([&](wxDialog* d) {
        // The key event goes straight to the dialog's handler, so the test does not depend on
        // which window has the keyboard focus.
        wxKeyEvent f1(wxEVT_CHAR_HOOK);
        f1.m_keyCode = WXK_F1;
        d->GetEventHandler()->ProcessEvent(f1);
      })
      .Press(vmbvideo::ui::kIdClose);
  trim.Run([&] { return INT_PTR(kfnShowTrimVideoDB(nullptr, m_source.c_str())); });

  // Put back before the ASSERT below, which leaves the test at once when it fails.
  k32brows::SetFolderChooser({});
  SetCaptureHooks(CaptureHooks{});
  ASSERT_EQ(helps.size(), 3u);
  // In the order the dialogs were run: capture options, still picture settings, then F1 in the
  // trim dialog.
  const unsigned long contexts[] = {506, 505, 501};
  for (size_t i = 0; i < helps.size(); ++i) {
    EXPECT_EQ(helps[i].topic, contexts[i]);
    EXPECT_EQ(helps[i].file.filename(), "VMBVIDEO.HLP");
  }
}

// Conversion: the save dialog's page offers sending by mail and the encoding
// profiles after the format's own settings; the chosen profile decides the
// written file's format and frame size, and the video is mailed only when
// the page's box is ticked.
TEST_F(VideoDialogGui, ConvertToAnEncodingProfileAndMail) {
  // A mail client of the test's own that notes what it was given.
  const fs::path tools = m_dir / "tools", mailed = m_dir / "mailed.txt";
  fs::create_directories(tools);
  {
    // The inner block closes the stream, so the script is complete on disk before anything can run
    // it. It appends its arguments to a file, which keeps a record of each mail.
    std::ofstream script(tools / "xdg-email");
    script << "#!/bin/sh\necho \"$@\" >> '" << mailed.string() << "'\n";
  }
  fs::permissions(tools / "xdg-email", fs::perms::owner_all);
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  // The test's folder comes first in the search path, so its xdg-email is found before an
  // installed one. The old value is kept and set again at the end.
  setenv("PATH", (tools.string() + ":" + oldPath).c_str(), 1);

  std::vector<unsigned long> helps;
  const platform::ScopedHelpOpener helpOpener([&](const platform::HelpRequest& r) {
    helps.push_back(r.topic);
    return true;
  });
  std::vector<std::string> offered;
  int mailEnabled = -1, mailOffered = -1;
  std::string profile;
  int tick = 0;
  // Plays the user in the save dialog: it notes what the page offers, sets the mail box, picks a
  // profile and names the file. Returning 1 accepts and 0 cancels. It reads profile and tick by
  // reference, so the later conversion changes its behaviour just by setting them.
  k32video::SetSaveDialogChooser([&](KVIDEOSAVEDLG* dialog, KVIDEOSAVEPAGE* page) {
    if (!page) return 0;
    mailEnabled = page->checkEnabled;
    mailOffered = page->checked;
    // Called once per conversion; the three conversions of this test give the three equal topics
    // checked at the end.
    if (page->help) page->help(page->helpContext);
    page->checked = tick;
    offered.clear();
    for (int i = 0; i < page->itemCount; ++i) offered.push_back(page->items[i]);
    // Entry 0 is the format's own settings and stays selected when no profile is wanted.
    page->selected = 0;
    // The test for an empty profile is needed because an empty string is found at position 0 of
    // any text, which would select the last entry.
    for (int i = 0; i < page->itemCount && !profile.empty(); ++i)
      if (std::string(page->items[i]).find(profile) == 0) page->selected = i;
    std::snprintf(dialog->pSaveInfo->szFileName, sizeof dialog->pSaveInfo->szFileName, "%s",
                  (m_dir / "converted.avi").string().c_str());
    // The dialog confirms an AVI file even when an MPEG-2 profile is chosen. This is what makes
    // the written name differ from the confirmed one.
    dialog->pSaveInfo->nFormatIndex = DWORD(vmbvideo::WritableFormatOfExtension("AVI"));
    return 1;
  });
  vmbuitest::MessageBoxRecorder boxes;
  profile = "MPEG-2 video (720 x 576)";
  // The profile's extension names another file than the one the dialog
  // confirmed: an existing one is replaced only after a Yes.
  const fs::path renamed = m_dir / "converted.mpg";
  std::ofstream(renamed) << "keep";
  boxes.QueueAnswer(IDNO);
  // A No to replacing the other file gives 10, while a finished conversion gives 11.
  EXPECT_EQ(kfnShowConvertVideoDB(nullptr, m_source.c_str(), 1), 10);
  // Four bytes is the length of "keep", so the old content was not replaced.
  EXPECT_EQ(fs::file_size(renamed), 4u) << "No keeps the file";
  boxes.QueueAnswer(IDYES);
  EXPECT_EQ(kfnShowConvertVideoDB(nullptr, m_source.c_str(), 1), 11);
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_NE(boxes.Texts()[0].find("converted.mpg"), std::string::npos) << boxes.Texts()[0];
  EXPECT_EQ(mailEnabled, 1) << "a mail client is there";
  EXPECT_EQ(mailOffered, 1) << "the caller asked for mail";
  ASSERT_GE(offered.size(), 2u);
  EXPECT_EQ(offered[0], "The format's own settings");
  for (const std::string& name : offered) EXPECT_EQ(name.find("Sound only"), std::string::npos) << name;
  EXPECT_FALSE(fs::exists(m_dir / "converted.avi"));
  KVIDEOFILEINFO info;
  ASSERT_EQ(vmbvideo::ReadFileInfo((m_dir / "converted.mpg").string(), info), 1);
  EXPECT_EQ(info.nWidth, 720u);
  EXPECT_EQ(info.nHeight, 576u);
  // Changing the format may cost or add a frame, so 39 to 41 are accepted.
  EXPECT_NEAR(double(info.nFrames), 40.0, 1.0);
  EXPECT_FALSE(fs::exists(mailed)) << "the box was cleared: nothing is mailed";

  // Second half: no profile, and the box is ticked by the user although the caller did not ask for
  // mail.
  profile.clear();
  tick = 1;
  EXPECT_EQ(kfnShowConvertVideoDB(nullptr, m_source.c_str(), 0), 11);
  EXPECT_EQ(mailOffered, 0);
  ASSERT_EQ(vmbvideo::ReadFileInfo((m_dir / "converted.avi").string(), info), 1);
  EXPECT_EQ(info.nWidth, 192u) << "the format's own settings keep the source's size";
  std::ifstream sent(mailed);
  std::string line;
  // The first line is enough: nothing was mailed before, so it must belong to this conversion.
  std::getline(sent, line);
  EXPECT_NE(line.find("converted.avi"), std::string::npos) << line;

  k32video::SetSaveDialogChooser({});
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(helps, std::vector<unsigned long>(3, 502)) << "the page's Help opens the save page's help";
}

// The page's profile button opens the profile selection dialog at the listed
// profile; the profile chosen there becomes the list's selection.
TEST_F(VideoDialogGui, ConvertPageChoosesAProfileInTheSelectionDialog) {
  std::string opened, chosen;
  k32video::SetSaveDialogChooser([&](KVIDEOSAVEDLG*, KVIDEOSAVEPAGE* page) {
    // Giving up here leaves both strings empty, and the comparisons at the end then fail.
    if (!page || !page->listButton || !page->listButtonLabel) return 0;
    EXPECT_STREQ(page->listButtonLabel, "Profiles...");
    vmbuitest::DialogScript script;
    script
        .Do([&](wxDialog* d) {
          auto* list = vmbuitest::FindControl<wxListBox>(d, 12464);
          ASSERT_NE(list, nullptr);
          opened = list->GetStringSelection().utf8_string();
          list->SetSelection(1);
          // wxListBox sends no event when its selection is set from code, so the event is sent by
          // hand to let the dialog notice the new choice.
          wxCommandEvent select(wxEVT_LISTBOX, 12464);
          select.SetEventObject(list);
          list->GetEventHandler()->ProcessEvent(select);
        })
        .Press(1);
    // Stays -1 unless the button's function returns an entry, and the range check below then keeps
    // it from being used as an index.
    int entry = -1;
    script.Run([&] {
      // Entry 3 stands for the profile currently selected in the page's list; the dialog has to
      // open at that one. The result is the entry of the profile chosen there.
      entry = page->listButton(page->listButtonContext, 3);
      return 1;
    });
    EXPECT_TRUE(script.Errors().empty());
    if (entry > 0 && entry < page->itemCount) {
      chosen = page->items[entry];
      // Joins the text the dialog opened at with the text of entry 3, so that one comparison shows
      // both to be the same profile.
      opened = opened + " | " + page->items[3];
    }
    return 0;  // the save itself is not the point
  });
  kfnShowConvertVideoDB(nullptr, m_source.c_str(), 0);
  k32video::SetSaveDialogChooser({});
  EXPECT_EQ(opened, "MPEG-2 video (720 x 576) | MPEG-2 video (720 x 576)") << "the dialog starts at the listed profile";
  EXPECT_EQ(chosen, "MPEG-4 video in AVI (1280 x 720)");
}

// The preview plays the sound of what it plays: a one-second selection of a
// clip with sound reaches the sound output (a private ALSA device writing to
// a file) as one second of samples.
TEST_F(VideoDialogGui, PreviewPlaysTheSelectionsSound) {
  // The fixture's clip is not used here. ffmpeg makes one with a sine tone: three seconds at 25
  // fps, with 16-bit mono sound at 22050 samples a second.
  const std::string clip = (m_dir / "tone.avi").string();
  const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=160x120:rate=25:duration=3 -f lavfi -i "
                           "sine=frequency=440:sample_rate=22050:duration=3 -ac 1 -c:v mpeg4 -c:a pcm_s16le -shortest '" +
                           clip + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const fs::path heard = m_dir / "heard.raw", conf = m_dir / "asound.conf";
  // An ALSA device of type file writes the samples it is given to heard.raw and passes them on to
  // a null device, so the test needs no sound card.
  std::ofstream(conf) << "pcm.default {\n type file\n slave { pcm { type null } }\n file \"" << heard.string()
                      << "\"\n format \"raw\"\n}\n";
  // Has to be set before the player opens its sound output, because ALSA finds its configuration
  // through this variable.
  setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "sound", wxDefaultPosition, wxSize(300, 240));
  frame->Show();
  {
    // The block ends the player's life before the frame it was opened on is destroyed.
    vmbvideo::ui::CvePreviewPlayer player;
    ASSERT_TRUE(player.Open(clip, frame));
    // Frames 25 to 49, both included, are 25 frames, which is one second at 25 fps.
    player.SetMarkIn(25);
    player.SetMarkOut(49);
    player.PlaySelection();
    EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !player.IsPlaying(); }, "the selection played"));
    player.Close();  // waits for the sound to end
  }
  unsetenv("ALSA_CONFIG_PATH");
  frame->Destroy();
  ASSERT_TRUE(fs::exists(heard));
  // 22050 samples of two bytes make 44100 bytes; 5 percent, or 2205 bytes, may be missing or
  // extra. Playing the whole clip would give three times as much.
  EXPECT_NEAR(double(fs::file_size(heard)), 22050.0 * 2, 22050.0 * 2 * 0.05) << "one second of 16-bit mono";
}
