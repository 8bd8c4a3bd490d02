// Adjust Image from the main window: the command is offered for three
// photos; the first is rotated and cropped in the tool's dialog (whose every
// tab is opened once, and whose crop tab reaches the crop wizard); the other
// two get the same adjustments without a window. Every way an edited photo
// is saved from the main window keeps the photo's EXIF data and the file's
// mode.

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "CarryTestSupport.h"
#include "ExifTestSupport.h"
#include "FrameGuiFixture.h"
#include "Retouchkit/AdjustCore.h"
#include "Retouchkit/BasicEditing.h"
#include "VmbComm/FileDialogs.h"
#include "k32Base/k32Palette.h"
#include "k32Comm/SystemInfo.h"
#include "k32File/k32File.h"
#include "mainframe/AutoEnhanceRules.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframeui/AdjustImageCommands.h"
#include "mainframeui/PluginCommands.h"
#include "metadata/BatchOptions.h"
#include "metadataui/SmallFileDialogs.h"
#include "platform/Com.h"
#include "platform/Modules.h"
#include "platform/Profile.h"
#include "platform/ui/MessageBox.h"
#include "testing/TestEnvironment.h"
#include "vmbBuf/vmbBuf.h"
#include "vmbuitest/DialogScript.h"

namespace fs = std::filesystem;
using vmbuitest::DialogScript;

namespace adjustimage_gui {

constexpr const char* kPhotos[] = {"CanonEOS450D.jpg", "NikonD70.jpg", "KodakDX6490.jpg"};

HBUF32 ReadPicture(const fs::path& path) {
  char format[16] = {};
  HGLOBAL data = kfFileGetFileData(path.c_str(), format);
  if (!data) return nullptr;
  HPALETTE palette = nullptr;
  DWORD type = 0;
  HBUF32 b = gfnReadFileToBuffer(data, &palette, &type, nullptr, nullptr, 0);
  k32FileFreeFileData(data);
  if (palette) pal32Delete(palette);
  return b;
}

// The photo turned by 90 degrees and cut to the rectangle by the tools
// themselves.
HBUF32 ExpectedResult(const fs::path& photo, const RECT& cut) {
  HBUF32 source = ReadPicture(photo);
  if (!source) return nullptr;
  void* out = nullptr;
  if (platform::CoCreateInstanceByProgID("VMB85.Rotate", nullptr, IAdjustTool::Iid(), &out) != S_OK) return nullptr;
  auto* rotate = static_cast<IAdjustTool*>(out);
  auto block = retouch::RotateBlock(0, 90.0, 0xFFFFFF);
  HBUF32 turned = nullptr;
  rotate->SetOptionData(block.data());
  rotate->DoAction(source, nullptr, &turned, nullptr);
  rotate->Release();
  HBUF32 cropped = nullptr;
  if (turned) buf32GetBuf(turned, cut.left, cut.top, cut.right - cut.left, cut.bottom - cut.top, &cropped);
  for (HBUF32 b : {source, turned})
    if (b) buf32Free(b);
  return cropped;
}

bool SamePixels(HBUF32 a, HBUF32 b) {
  int aw = 0, ah = 0, bw = 0, bh = 0;
  if (!a || !b || !buf32GetWHU(a, &aw, &ah, nullptr) || !buf32GetWHU(b, &bw, &bh, nullptr) || aw != bw || ah != bh)
    return false;
  for (int y = 0; y < ah; ++y)
    if (std::memcmp(buf32PointAddr(a, 0, y), buf32PointAddr(b, 0, y), size_t(aw) * 3) != 0) return false;
  return true;
}

// Answers the modal dialogs of a command one after another as they come:
// each new dialog goes to the first answer whose test it passes.
class ModalAnswers : public wxEvtHandler {
 public:
  struct Answer {
    std::function<bool(wxDialog*)> matches;
    std::function<void(wxDialog*)> act;
    int times = 0;
  };
  explicit ModalAnswers(std::vector<Answer> answers) : m_answers(std::move(answers)), m_timer(this) {
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
    m_timer.Start(50);
  }
  ~ModalAnswers() override { m_timer.Stop(); }
  const std::vector<Answer>& Answers() const { return m_answers; }

 private:
  void Tick() {
    wxDialog* top = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) top = d;
    if (!top) return;
    if (std::chrono::steady_clock::now() - m_start > vmbuitest::kBusyMachineLimit) {
      ADD_FAILURE() << "still open at the busy-machine limit: \"" << top->GetTitle().utf8_string() << "\"";
      top->EndModal(2);
      return;
    }
    // A dialog of the stack may take the place of the one before it: the
    // weak reference tells them apart.
    if (top == m_last.get()) return;
    m_last = top;
    for (Answer& a : m_answers)
      if (a.matches(top)) {
        ++a.times;
        wxWeakRef<wxDialog> shown(top);
        CallAfter([shown, &a] {
          if (shown) a.act(shown.get());
        });
        return;
      }
    // A dialog nobody expected fails the test and is cancelled.
    ADD_FAILURE() << "unexpected dialog \"" << top->GetTitle().utf8_string() << "\"";
    vmbuitest::SaveScreenshot(top, "adjust_image_unexpected");
    top->EndModal(2);
  }
  std::vector<Answer> m_answers;
  wxTimer m_timer;
  wxWeakRef<wxDialog> m_last;
  std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

void Click(wxDialog* d, int id) {
  wxWindow* button = d->FindWindow(id);
  if (!button) {
    ADD_FAILURE() << "no button " << id;
    return;
  }
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

class AdjustImageCommandsTest : public mainframetest::FrameGuiTest {
 protected:
  static std::function<void(wxDialog*)> Shot(const std::string& name) {
    return [name](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, name).empty()); };
  }
};

TEST_F(AdjustImageCommandsTest, TheFirstPhotoIsAdjustedInTheDialogAndTheOthersLikeIt) {
  const fs::path folder = vmbtest::MakeScratchDir("photos") / "Photos";
  fs::create_directories(folder);
  for (const char* name : kPhotos) {
    fs::copy_file(fs::path(ADJUST_TEST_PHOTOS) / name, folder / name);
    fs::permissions(folder / name, fs::perms(0644));
  }
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  Select(f, {kPhotos[0], kPhotos[1], kPhotos[2]});
  ASSERT_TRUE(Enabled(f, adjustcmd::kCmdAdjustImage));

  // Any message box is a failure here (the test answers it so as not to hang).
  std::vector<std::string> messages;
  auto previous = platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
    messages.push_back(r.text);
    return IDOK;
  });
  // The photos are 64 x 48: the turned picture is 48 x 64.
  const RECT cut{10, 20, 40, 60};
  // The tool as the command makes it; the first photo in its dialog.
  auto* tool = static_cast<retouch::IBasicEditing*>(adjustcmd::CreateBasicEditing(f));
  ASSERT_NE(tool, nullptr);
  HBUF32 first = ReadPicture(folder / kPhotos[0]);
  ASSERT_NE(first, nullptr);
  HBUF32 result = nullptr;
  DialogScript script;
  // A quarter turn on the rotate tab.
  script.Do(Shot("adjust_image_rotate_tab")).Set(1010, "90").Press(1002).Do(Shot("adjust_image_rotated_preview"));
  // The crop tab: the wizard is reachable from it (and left without a cut).
  script.Set(1000, "#1").Do([](wxDialog* d) {
    DialogScript wizard;
    wizard.Do(Shot("adjust_image_crop_wizard")).Press(2);
    wizard.Run([d] {
      wxWindow* button = d->FindWindow(1460);
      if (!button) return INT_PTR{0};
      wxCommandEvent click(wxEVT_BUTTON, 1460);
      click.SetEventObject(button);
      button->GetEventHandler()->ProcessEvent(click);
      return INT_PTR{1};
    });
    EXPECT_TRUE(wizard.Errors().empty()) << (wizard.Errors().empty() ? "" : wizard.Errors().front());
  });
  // Before any frame the fields show the whole (turned) picture.
  std::string shownWidth, shownHeight;
  script.Read(1173, &shownWidth).Read(1174, &shownHeight);
  script.Set(1177, "10").Set(1180, "20").Set(1173, "30").Set(1174, "40").Do(Shot("adjust_image_crop_tab"));
  // Every other tab once; leaving the crop tab cuts the picture.
  for (int tab = 2; tab < retouch::kTabCount; ++tab)
    script.Set(1000, "#" + std::to_string(tab)).Do(Shot("adjust_image_tab_" + std::to_string(tab)));
  script.Press(wxID_OK);
  EXPECT_EQ(script.Run([&] { return INT_PTR(tool->DoWizard(first, nullptr, &result, nullptr)); },
                       std::chrono::seconds(120)),
            1);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  int photoWidth = 0, photoHeight = 0;
  ASSERT_TRUE(buf32GetWHU(first, &photoWidth, &photoHeight, nullptr));
  EXPECT_EQ(shownWidth, std::to_string(photoHeight));
  EXPECT_EQ(shownHeight, std::to_string(photoWidth));
  // The history holds the turn and the cut first; of the tabs only visited,
  // the tone tab records its (untouched) levels, and nothing else does.
  std::vector<int32_t> tabs;
  ASSERT_TRUE(retouch::LoadHistory(retouch::HistoryPath(), [&](const retouch::HistoryRecord& r) {
    tabs.push_back(r.tab);
    return true;
  }));
  ASSERT_GE(tabs.size(), 2u);
  EXPECT_EQ(tabs[0], retouch::kTabRotate);
  EXPECT_EQ(tabs[1], retouch::kTabCrop);
  for (size_t i = 2; i < tabs.size(); ++i) EXPECT_EQ(tabs[i], retouch::kTabTone) << "record " << i;

  HBUF32 want = ExpectedResult(folder / kPhotos[0], cut);
  EXPECT_TRUE(SamePixels(result, want));
  for (HBUF32 b : {first, result, want})
    if (b) buf32Free(b);
  // The others the same without a window.
  for (int i = 1; i < 3; ++i) {
    HBUF32 source = ReadPicture(folder / kPhotos[i]);
    HBUF32 got = nullptr;
    EXPECT_EQ(tool->DoWizardEx(source, nullptr, &got, nullptr, 0), 1) << kPhotos[i];
    HBUF32 expected = ExpectedResult(folder / kPhotos[i], cut);
    EXPECT_TRUE(SamePixels(got, expected)) << kPhotos[i];
    for (HBUF32 b : {source, got, expected})
      if (b) buf32Free(b);
  }
  tool->Release();
  platform::ui::SetMessageBoxSink(previous);
  for (const std::string& m : messages) ADD_FAILURE() << "message: " << m;
  CloseFrame(f);
}

// The command itself: the batch question (the last choice, the first in the
// window and the rest without, is preset), the tool's window for the first
// photo (a quarter turn), the format dialog, then each result written
// beside its photo under a free name.
TEST_F(AdjustImageCommandsTest, TheCommandTurnsEveryChosenPhotoAfterOneWindow) {
  const fs::path folder = vmbtest::MakeScratchDir("command") / "Photos";
  fs::create_directories(folder);
  for (const char* name : kPhotos) {
    fs::copy_file(fs::path(ADJUST_TEST_PHOTOS) / name, folder / name);
    fs::permissions(folder / name, fs::perms(0644));
  }
  std::vector<std::string> messages;
  auto previous = platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
    messages.push_back(r.text);
    return IDOK;
  });
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  Select(f, {kPhotos[0], kPhotos[1], kPhotos[2]});
  ASSERT_TRUE(Enabled(f, adjustcmd::kCmdAdjustImage));
  {
    ModalAnswers answers({
        {[](wxDialog* d) { return d->FindWindow(503) && !d->FindWindow(1000); },
         [](wxDialog* d) {
           EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "adjust_image_batch_question").empty());
           Click(d, IDOK);
         }},
        {[](wxDialog* d) { return d->FindWindow(1000) != nullptr; },
         [](wxDialog* d) {
           std::string why;
           EXPECT_TRUE(DialogScript::SetControl(d, 1000, "#0", &why)) << why;
           EXPECT_TRUE(DialogScript::SetControl(d, 1010, "90", &why)) << why;
           Click(d, 1002);
           Click(d, wxID_OK);
         }},
        {[](wxDialog* d) { return d->FindWindow(671) != nullptr; }, [](wxDialog* d) { Click(d, IDOK); }},
        {[](wxDialog* d) { return d->FindWindow(IDYES) != nullptr; }, [](wxDialog* d) { Click(d, IDYES); }},
    });
    f->RouteCommand(adjustcmd::kCmdAdjustImage);
    EXPECT_EQ(answers.Answers()[0].times, 1) << "the batch question";
    EXPECT_EQ(answers.Answers()[1].times, 1) << "the tool's window, for the first photo only";
    EXPECT_EQ(answers.Answers()[2].times, 1) << "the format dialog";
  }
  platform::ui::SetMessageBoxSink(previous);
  for (const std::string& m : messages) ADD_FAILURE() << "message: " << m;
  // Beside the three photos, three turned results.
  int turned = 0, files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    ++files;
    HBUF32 b = ReadPicture(entry.path());
    int w = 0, h = 0;
    if (b && buf32GetWHU(b, &w, &h, nullptr) && w == 48 && h == 64) ++turned;
    if (b) buf32Free(b);
  }
  EXPECT_EQ(files, 6);
  EXPECT_EQ(turned, 3);
  CloseFrame(f);
}

// The answers of the save paths below: the question whether to replace the
// photo, the tool's window turning it a quarter, and the Gaussian blur
// effect's settings.
ModalAnswers::Answer ReplaceOrSaveAs(int answer) {
  return {[](wxDialog* d) { return dynamic_cast<CPathMessageDlg*>(d) != nullptr; },
          [answer](wxDialog* d) { d->EndModal(answer); }};
}
ModalAnswers::Answer TurnInTheToolsWindow() {
  return {[](wxDialog* d) { return d->FindWindow(1000) != nullptr; },
          [](wxDialog* d) {
            std::string why;
            EXPECT_TRUE(DialogScript::SetControl(d, 1000, "#0", &why)) << why;
            EXPECT_TRUE(DialogScript::SetControl(d, 1010, "90", &why)) << why;
            Click(d, 1002);
            Click(d, wxID_OK);
          }};
}
ModalAnswers::Answer BlurSettings() {
  return {[](wxDialog* d) { return d->FindWindow(336) != nullptr; },
          [](wxDialog* d) {
            std::string why;
            EXPECT_TRUE(DialogScript::SetControl(d, 336, "4", &why)) << why;
            Click(d, IDOK);
          }};
}
constexpr UINT kGaussianBlur = plugincmd::kCmdFirstEffect + 11;

// The effect dialogs preview through the preview server.
void RegisterPreviewServer() {
  HMODULE server = LoadLibrary(KPVIEW_SERVER_MODULE);
  ASSERT_NE(server, nullptr) << platform::LastModuleErrorText();
  auto reg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(server, "DllRegisterServer"));
  ASSERT_NE(reg, nullptr);
  ASSERT_EQ(reg(), S_OK);
  FreeLibrary(server);
}

fs::path CameraPhoto(const char* name) {
  return fs::path(ADJUST_TEST_PHOTOS).parent_path() / "camera-metadata" / name;
}

// Saving again from the main window, on camera photos.
class AdjustImageSavesTest : public AdjustImageCommandsTest {
 protected:
  // Runs `command` on the chosen files of `folder` in a new main window,
  // answering its dialogs; any message box is a failure.
  void RunOnChosen(const fs::path& folder, const std::vector<std::string>& chosen, UINT command,
                   std::vector<ModalAnswers::Answer> answers) {
    std::vector<std::string> messages;
    auto previousSink = platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
      messages.push_back(r.text);
      return IDOK;
    });
    CMainFrame* f = Make();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->BrowseFolder(folder.string()));
    Select(f, chosen);
    EXPECT_TRUE(Enabled(f, command));
    {
      ModalAnswers running(std::move(answers));
      f->RouteCommand(command);
      for (const ModalAnswers::Answer& a : running.Answers()) EXPECT_GE(a.times, 1);
    }
    platform::ui::SetMessageBoxSink(previousSink);
    for (const std::string& m : messages) ADD_FAILURE() << "message: " << m;
    CloseFrame(f);
  }
};

// Where the user has set no JPEG quality, a camera photo saved again keeps
// the quality its camera gave it (as ImageMagick reads it), whether that is
// high or low: through the tool's window and through an effect.
TEST_F(AdjustImageSavesTest, APhotoSavedAgainKeepsItsCamerasQuality) {
  char ini[MAX_PATH] = "kavlo32.ini";
  k32GetKavloIniFileName(ini, static_cast<int>(sizeof ini));
  WritePrivateProfileString("KF_IJPG", "Quality", nullptr, ini);
  RegisterPreviewServer();
  struct Case {
    const char* photo;
    int quality;
    UINT command;
    std::vector<ModalAnswers::Answer> answers;
  };
  const Case cases[] = {
      {"HTCDesire.jpg", 93, adjustcmd::kCmdAdjustImage, {ReplaceOrSaveAs(IDOK), TurnInTheToolsWindow()}},
      {"FujiFilmFinePixS1Pro-1.jpg", 70, kGaussianBlur, {ReplaceOrSaveAs(IDOK), BlurSettings()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.photo);
    const fs::path folder = vmbtest::MakeScratchDir("quality") / "Photos";
    fs::create_directories(folder);
    fs::copy_file(CameraPhoto(c.photo), folder / "photo.jpg");
    fs::permissions(folder / "photo.jpg", fs::perms(0644));
    ASSERT_EQ(exiftest::RunTool({"identify", "-format", "%Q", (folder / "photo.jpg").string()}),
              std::to_string(c.quality));
    const auto before = fs::last_write_time(folder / "photo.jpg");
    RunOnChosen(folder, {"photo.jpg"}, c.command, c.answers);
    EXPECT_NE(fs::last_write_time(folder / "photo.jpg"), before) << "the photo was saved";
    const std::string quality = exiftest::RunTool({"identify", "-format", "%Q", (folder / "photo.jpg").string()});
    EXPECT_NEAR(std::atoi(quality.c_str()), c.quality, 2) << quality;
  }
}

// A photo chosen through a symbolic link is saved into the file the link
// names: the link stays, the photo changes and keeps its mode, and nothing
// is left beside the link.
TEST_F(AdjustImageSavesTest, APhotoSavedThroughALinkChangesTheFileItNames) {
  RegisterPreviewServer();
  struct Case {
    const char* name;
    UINT command;
    std::vector<ModalAnswers::Answer> answers;
    int width;  // of the saved picture
  };
  const Case cases[] = {
      {"adjust image", adjustcmd::kCmdAdjustImage, {ReplaceOrSaveAs(IDOK), TurnInTheToolsWindow()}, 48},
      {"effect", kGaussianBlur, {ReplaceOrSaveAs(IDOK), BlurSettings()}, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path top = vmbtest::MakeScratchDir("linked");
    fs::create_directories(top / "Photos");
    fs::create_directories(top / "real");
    const fs::path real = top / "real" / "p.jpg";
    fs::copy_file(fs::path(ADJUST_TEST_PHOTOS) / "CanonEOS450D.jpg", real);
    fs::permissions(real, fs::perms(0640));
    const std::string original = vmbtest::ReadFile(real);
    fs::create_symlink("../real/p.jpg", top / "Photos" / "link.jpg");
    RunOnChosen(top / "Photos", {"link.jpg"}, c.command, c.answers);
    EXPECT_TRUE(fs::is_symlink(top / "Photos" / "link.jpg"));
    EXPECT_TRUE(vmbtest::ReadFile(real) != original) << "the photo the link names was not changed";
    HBUF32 saved = ReadPicture(real);
    int w = 0, h = 0;
    EXPECT_TRUE(saved && buf32GetWHU(saved, &w, &h, nullptr));
    if (saved) buf32Free(saved);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(std::distance(fs::directory_iterator(top / "Photos"), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(top / "real"), fs::directory_iterator()), 1);
  }
}

// Adjustments applied to the other photos leave one that they do not
// change as it was: a crop box drawn on a large photo misses a small one,
// which is then not written again (neither larger nor touched).
TEST_F(AdjustImageSavesTest, APhotoTheReplayedAdjustmentsLeaveAsItWasIsNotWritten) {
  const fs::path folder = vmbtest::MakeScratchDir("unchanged") / "Photos";
  fs::create_directories(folder);
  fs::copy_file(CameraPhoto("FujiFilmFinePixS1Pro-1.jpg"), folder / "large.jpg");  // 600 x 400
  fs::copy_file(fs::path(ADJUST_TEST_PHOTOS) / "CanonEOS450D.jpg", folder / "small.jpg");  // 64 x 48
  for (const char* name : {"large.jpg", "small.jpg"}) fs::permissions(folder / name, fs::perms(0644));
  const std::string small = vmbtest::ReadFile(folder / "small.jpg");
  const auto smallTime = fs::last_write_time(folder / "small.jpg");
  RunOnChosen(folder, {"large.jpg", "small.jpg"}, adjustcmd::kCmdAdjustImage,
              {// The first in the window, the others the same without one.
               {[](wxDialog* d) { return d->FindWindow(503) && !d->FindWindow(1000); },
                [](wxDialog* d) {
                  std::string why;
                  EXPECT_TRUE(DialogScript::SetControl(d, 503, "1", &why)) << why;
                  Click(d, IDOK);
                }},
               // A 200 x 150 box from (300, 200): wholly outside the small photo.
               {[](wxDialog* d) { return d->FindWindow(1000) != nullptr; },
                [](wxDialog* d) {
                  std::string why;
                  EXPECT_TRUE(DialogScript::SetControl(d, 1000, "#1", &why)) << why;
                  for (const auto& [id, value] : {std::pair{1177, "300"}, {1180, "200"}, {1173, "200"}, {1174, "150"}})
                    EXPECT_TRUE(DialogScript::SetControl(d, id, value, &why)) << why;
                  EXPECT_TRUE(DialogScript::SetControl(d, 1000, "#2", &why)) << why;
                  Click(d, wxID_OK);
                }},
               // Each photo replaced by its result.
               {[](wxDialog* d) { return d->FindWindow(671) != nullptr; },
                [](wxDialog* d) {
                  std::string why;
                  EXPECT_TRUE(DialogScript::SetControl(d, 15151, "1", &why)) << why;
                  Click(d, IDOK);
                }}});
  HBUF32 large = ReadPicture(folder / "large.jpg");
  int w = 0, h = 0;
  EXPECT_TRUE(large && buf32GetWHU(large, &w, &h, nullptr));
  if (large) buf32Free(large);
  EXPECT_EQ(w, 200) << "the large photo was cropped";
  EXPECT_EQ(h, 150);
  EXPECT_TRUE(vmbtest::ReadFile(folder / "small.jpg") == small) << "the small photo was written again";
  EXPECT_EQ(fs::last_write_time(folder / "small.jpg"), smallTime);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

// What an edit may change in a photo's tags: the file's own facts, the
// picture's size (and what is worked out from it), the JFIF segment and
// the thumbnail made again. Everything else exiftool reads must stay.
bool EditMayChange(const std::string& key) {
  for (const char* group : {"File:", "Composite:", "JFIF:", "ExifTool:ExifToolVersion"})
    if (key.rfind(group, 0) == 0) return true;
  for (const char* tag : {"EXIF:ExifIFD:ExifImageWidth", "EXIF:ExifIFD:ExifImageHeight", "EXIF:IFD1:ThumbnailOffset",
                          "EXIF:IFD1:ThumbnailLength", "EXIF:IFD1:ThumbnailImage", "EXIF:IFD1:ImageWidth",
                          "EXIF:IFD1:ImageHeight"})
    if (key == tag) return true;
  return false;
}

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The files of `folder` that are not in `before`.
std::vector<fs::path> NewFiles(const fs::path& folder, const std::vector<std::string>& before) {
  std::vector<fs::path> made;
  for (const auto& entry : fs::directory_iterator(folder))
    if (std::find(before.begin(), before.end(), entry.path().filename().string()) == before.end())
      made.push_back(entry.path());
  return made;
}

// Camera photos (one with its GPS position and thumbnail, others with IPTC
// keywords and caption, XMP, an ICC profile and Photoshop resources),
// edited and saved each way the main window offers (Adjust Image, an
// effect, Batch Resize over the photo, the lossless turn, Auto Enhance): every tag
// exiftool lists is kept but for those the edit must change; the JPEG
// quality is the user's setting (the photo's own through a lossless turn);
// a replaced photo keeps its mode, a new file gets the mode the umask gives.
TEST_F(AdjustImageCommandsTest, EverySavePathKeepsThePhotosTagsAndMode) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
  const fs::path kPhotos[] = {fs::path(ADJUST_TEST_PHOTOS) / "CanonEOS450D-gps.jpg",
                              carrytest::SegmentsFile("OlympusFE230-X790.jpg"),
                              carrytest::SegmentsFile("FujiFilmFinePixS1Pro-1.jpg")};
  constexpr mode_t kPhotoMode = 0640;  // neither a new file's nor a private temporary file's
  const mode_t savedMask = ::umask(022);
  // The user's JPEG quality setting, which every one of these saves follows.
  char ini[MAX_PATH] = "kavlo32.ini";
  k32GetKavloIniFileName(ini, static_cast<int>(sizeof ini));
  ASSERT_TRUE(WritePrivateProfileString("KF_IJPG", "Quality", "97", ini));
  const std::map<std::string, std::string> original = exiftest::ExifToolTags(kPhotos[0]);
  ASSERT_GT(original.count("EXIF:GPS:GPSLatitude"), 0u) << "the photo must carry a position";
  ASSERT_GT(original.count("EXIF:IFD1:ThumbnailImage"), 0u) << "the photo must carry a thumbnail";
  {
    // The effect dialogs preview through the preview server.
    HMODULE server = LoadLibrary(KPVIEW_SERVER_MODULE);
    ASSERT_NE(server, nullptr) << platform::LastModuleErrorText();
    auto reg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(server, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    FreeLibrary(server);
  }

  // The tool's window turns the photo a quarter.
  const ModalAnswers::Answer turn{[](wxDialog* d) { return d->FindWindow(1000) != nullptr; },
                                  [](wxDialog* d) {
                                    std::string why;
                                    EXPECT_TRUE(DialogScript::SetControl(d, 1000, "#0", &why)) << why;
                                    EXPECT_TRUE(DialogScript::SetControl(d, 1010, "90", &why)) << why;
                                    Click(d, 1002);
                                    Click(d, wxID_OK);
                                  }};
  const auto pathQuestion = [](int answer) {
    return ModalAnswers::Answer{[](wxDialog* d) { return dynamic_cast<CPathMessageDlg*>(d) != nullptr; },
                                [answer](wxDialog* d) { d->EndModal(answer); }};
  };
  struct SavePath {
    const char* name;
    std::vector<std::string> chosen;  // the photo and its copies chosen
    UINT command;
    std::vector<ModalAnswers::Answer> answers;
    bool replaces;  // else new files beside the photo
    int orientation = 1;  // the photo's orientation tag
    const char* width = nullptr;  // the saved picture's, when not Adjust Image's turn
    bool ownQuality = false;  // the photo's own JPEG quality (a lossless turn), not the setting
    std::function<void(CMainFrame*)> prepare = nullptr;  // the main window's settings for the path
  };
  const UINT gaussianBlur = plugincmd::kCmdFirstEffect + 11;
  const SavePath paths[] = {
      {"adjust image, replace", {"photo.jpg"}, adjustcmd::kCmdAdjustImage, {pathQuestion(IDOK), turn}, true},
      {"adjust image, save as", {"photo.jpg"}, adjustcmd::kCmdAdjustImage, {pathQuestion(IDNO), turn}, false},
      // A photo stored on its side: the tool works on it as it shows, and
      // the result stands upright as stored.
      {"adjust image, replace, photo on its side",
       {"photo.jpg"},
       adjustcmd::kCmdAdjustImage,
       {pathQuestion(IDOK), turn},
       true,
       6},
      {"adjust image, several photos",
       {"photo.jpg", "second.jpg"},
       adjustcmd::kCmdAdjustImage,
       {{[](wxDialog* d) { return d->FindWindow(503) && !d->FindWindow(1000); },
         [](wxDialog* d) {
           std::string why;
           EXPECT_TRUE(DialogScript::SetControl(d, 503, "1", &why)) << why;
           Click(d, IDOK);
         }},
        turn,
        {[](wxDialog* d) { return d->FindWindow(671) != nullptr; }, [](wxDialog* d) { Click(d, IDOK); }},
        // The photos' own names are taken: the proposed free ones are used.
        {[](wxDialog* d) { return d->FindWindow(IDYES) != nullptr; }, [](wxDialog* d) { Click(d, IDYES); }}},
       false},
      {"effect, replace",
       {"photo.jpg"},
       gaussianBlur,
       {pathQuestion(IDOK),
        {[](wxDialog* d) { return d->FindWindow(336) != nullptr; },
         [](wxDialog* d) {
           std::string why;
           EXPECT_TRUE(DialogScript::SetControl(d, 336, "4", &why)) << why;
           Click(d, IDOK);
         }}},
       true},
      // Batch Resize and Convert over the photo itself, at half its size.
      {"batch resize, replace",
       {"photo.jpg"},
       browsecmd::kBatchConvert,
       {{[](wxDialog* d) { return d->FindWindow(671) && d->FindWindow(15151); },
         [](wxDialog* d) {
           std::string why;
           for (const auto& [id, value] : {std::pair<int, const char*>{521, "1"}, {502, "1"}, {541, "50"}, {15151, "1"}})
             EXPECT_TRUE(DialogScript::SetControl(d, id, value, &why)) << why;
           Click(d, IDOK);
         }}},
       true,
       1,
       "32"},
      // The lossless quarter turn.
      {"rotate right", {"photo.jpg"}, browsecmd::kRotateRight, {}, true, 1, "48", true},
      // Auto Enhance's first entry, its result saved beside the photo
      // without asking how.
      {"auto enhance, beside",
       {"photo.jpg"},
       autoenhcmd::kFirstEntry,
       {{[](wxDialog* d) { return d->FindWindow(IDCANCEL) != nullptr && d->FindWindow(671) == nullptr; },
         [](wxDialog* d) {
           EXPECT_TRUE(vmbuitest::PumpUntil(
               [d] { return vmbuitest::FindControl<wxButton>(d, IDCANCEL)->GetLabelText().utf8_string() == "Close"; },
               "the enhancement's end"));
           Click(d, IDCANCEL);
         }}},
       false,
       1,
       "64",
       false,
       [](CMainFrame* f) {
         f->Preferences().ShowAutoFixWarning = 0;
         f->Preferences().AutoFixAction = 2;
       }},
  };
  // Each photo down each path.
  std::vector<std::pair<fs::path, const SavePath*>> runs;
  for (const fs::path& photo : kPhotos)
    for (const SavePath& path : paths) runs.emplace_back(photo, &path);
  for (const auto& [photo, each] : runs) {
    const SavePath& path = *each;
    SCOPED_TRACE(photo.filename().string() + ", " + path.name);
    const fs::path folder = vmbtest::MakeScratchDir("savepaths") / "Photos";
    fs::create_directories(folder);
    for (const std::string& name : path.chosen) {
      fs::copy_file(photo, folder / name);
      if (path.orientation != 1)
        exiftest::RunTool({"exiftool", "-q", "-n", "-overwrite_original",
                           "-IFD0:Orientation=" + std::to_string(path.orientation), (folder / name).string()});
      fs::permissions(folder / name, fs::perms(kPhotoMode));
    }
    const std::map<std::string, std::string> before = exiftest::ExifToolTags(folder / path.chosen.front());
    // A photo without the tag stands as stored.
    const auto orientation = [](const std::map<std::string, std::string>& tags) {
      const std::string o = carrytest::At(tags, "EXIF:IFD0:Orientation");
      return o == "<missing>" ? std::string("1") : o;
    };
    ASSERT_EQ(orientation(before), std::to_string(path.orientation));
    // Save As names a new file beside the photo.
    auto previousChooser = vmbcomm::SetFileChooser(
        [&folder](const vmbcomm::FileDialogRequest&, std::string& chosen, int& filterIndex) {
          chosen = (folder / "saved.jpg").string();
          filterIndex = 0;
          return true;
        });
    const std::string ownQuality =
        exiftest::RunTool({"identify", "-format", "%Q", (folder / path.chosen.front()).string()});
    metadata::BatchOptions() = metadata::BATCHOPTIONS{};
    std::vector<std::string> messages;
    auto previousSink = platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
      messages.push_back(r.text);
      return IDOK;
    });
    CMainFrame* f = Make();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->BrowseFolder(folder.string()));
    if (path.prepare) path.prepare(f);
    Select(f, path.chosen);
    ASSERT_TRUE(Enabled(f, path.command));
    {
      ModalAnswers answers(path.answers);
      f->RouteCommand(path.command);
      for (const ModalAnswers::Answer& a : answers.Answers()) EXPECT_GE(a.times, 1);
    }
    platform::ui::SetMessageBoxSink(previousSink);
    vmbcomm::SetFileChooser(previousChooser);
    for (const std::string& m : messages) ADD_FAILURE() << "message: " << m;
    CloseFrame(f);

    std::vector<fs::path> saved;
    if (path.replaces) {
      for (const std::string& name : path.chosen) saved.push_back(folder / name);
    } else {
      saved = NewFiles(folder, path.chosen);
      EXPECT_EQ(saved.size(), path.chosen.size());
    }
    for (const fs::path& file : saved) {
      SCOPED_TRACE(file.filename().string());
      EXPECT_EQ(ModeOf(file), path.replaces ? kPhotoMode : 0644u);
      EXPECT_EQ(exiftest::RunTool({"identify", "-format", "%Q", file.string()}), path.ownQuality ? ownQuality : "97")
          << "JPEG quality";
      const std::map<std::string, std::string> now = exiftest::ExifToolTags(file);
      // The photo is 64 x 48 as stored; Adjust Image turns what shows a
      // quarter.
      const bool onSide = path.orientation != 1;
      const bool turned = path.command == adjustcmd::kCmdAdjustImage;
      EXPECT_EQ(now.at("File:ImageWidth"), path.width ? path.width : turned && !onSide ? "48" : "64");
      EXPECT_EQ(orientation(now), "1");
      carrytest::ExpectSameTags(before, now, onSide);
      carrytest::ExpectSizeTrue(before, now, now.at("File:ImageWidth"), now.at("File:ImageHeight"));
      // The thumbnail was made again from the edited picture.
      if (before.count("EXIF:IFD1:ThumbnailImage")) EXPECT_GT(now.count("EXIF:IFD1:ThumbnailImage"), 0u);
    }
  }
  WritePrivateProfileString("KF_IJPG", "Quality", nullptr, ini);
  ::umask(savedMask);
}

// Whole camera photos whose EXIF holds entries other readers read past (an
// entry of type 0, an Interoperability pointer leading outside the
// segment): Adjust Image and an effect, each writing the picture anew,
// keep the photo's date, camera and position.
TEST_F(AdjustImageCommandsTest, PhotosWithOddExifKeepTheirDateCameraAndPosition) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
  const ModalAnswers::Answer replace{[](wxDialog* d) { return dynamic_cast<CPathMessageDlg*>(d) != nullptr; },
                                     [](wxDialog* d) { d->EndModal(IDOK); }};
  const ModalAnswers::Answer turn{[](wxDialog* d) { return d->FindWindow(1000) != nullptr; },
                                  [](wxDialog* d) {
                                    std::string why;
                                    EXPECT_TRUE(DialogScript::SetControl(d, 1000, "#0", &why)) << why;
                                    EXPECT_TRUE(DialogScript::SetControl(d, 1010, "90", &why)) << why;
                                    Click(d, 1002);
                                    Click(d, wxID_OK);
                                  }};
  const ModalAnswers::Answer blur{[](wxDialog* d) { return d->FindWindow(336) != nullptr; },
                                  [](wxDialog* d) {
                                    std::string why;
                                    EXPECT_TRUE(DialogScript::SetControl(d, 336, "4", &why)) << why;
                                    Click(d, IDOK);
                                  }};
  {
    // The effect dialogs preview through the preview server.
    HMODULE server = LoadLibrary(KPVIEW_SERVER_MODULE);
    ASSERT_NE(server, nullptr) << platform::LastModuleErrorText();
    auto reg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(server, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    FreeLibrary(server);
  }
  struct Case {
    const char* photo;
    UINT command;
    std::vector<ModalAnswers::Answer> answers;
  } cases[] = {
      {"SonyDSC-HX5V-2.jpg", adjustcmd::kCmdAdjustImage, {replace, turn}},
      {"NikonD1X.jpg", adjustcmd::kCmdAdjustImage, {replace, turn}},
      {"CanonPowerShotS30-2.jpg", adjustcmd::kCmdAdjustImage, {replace, turn}},
      {"SonyDSC-HX5V-2.jpg", plugincmd::kCmdFirstEffect + 11, {replace, blur}},  // Gaussian blur
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.photo) + (c.command == adjustcmd::kCmdAdjustImage ? ", adjust image" : ", effect"));
    const fs::path folder = vmbtest::MakeScratchDir("oddexif") / "Photos";
    fs::create_directories(folder);
    const fs::path photo = folder / c.photo;
    fs::copy_file(fs::path(ADJUST_WHOLE_PHOTOS) / c.photo, photo);
    fs::permissions(photo, fs::perms::owner_read | fs::perms::owner_write);
    const std::map<std::string, std::string> before = exiftest::ExifToolTags(photo);
    const std::string bytesBefore = vmbtest::ReadFile(photo);
    std::vector<std::string> messages;
    auto previousSink = platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
      messages.push_back(r.text);
      return IDOK;
    });
    CMainFrame* f = Make();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->BrowseFolder(folder.string()));
    Select(f, {c.photo});
    ASSERT_TRUE(Enabled(f, c.command));
    {
      ModalAnswers answers(c.answers);
      f->RouteCommand(c.command);
      for (const ModalAnswers::Answer& a : answers.Answers()) EXPECT_GE(a.times, 1);
    }
    platform::ui::SetMessageBoxSink(previousSink);
    for (const std::string& m : messages) ADD_FAILURE() << "message: " << m;
    CloseFrame(f);

    const std::map<std::string, std::string> now = exiftest::ExifToolTags(photo);
    EXPECT_NE(vmbtest::ReadFile(photo), bytesBefore) << "the photo was written anew";
    int kept = 0;
    for (const auto& [key, value] : before) {
      const bool wanted = key.find(":DateTimeOriginal") != std::string::npos ||
                          key.find(":Make") != std::string::npos || key.find(":Model") != std::string::npos ||
                          key.rfind("EXIF:GPS:", 0) == 0;
      if (!wanted) continue;
      ++kept;
      const auto found = now.find(key);
      EXPECT_TRUE(found != now.end() && found->second == value)
          << key << " was " << value << ", now " << (found == now.end() ? "<gone>" : found->second);
    }
    EXPECT_GE(kept, 3);
  }

  // EXIF data that cannot be read at all (its IFD0 lies outside the
  // segment): the command says so before anything is written, and a No
  // leaves the photo as it was.
  const fs::path folder = vmbtest::MakeScratchDir("lostexif") / "Photos";
  fs::create_directories(folder);
  const fs::path photo = folder / "broken.jpg";
  std::string bytes = vmbtest::ReadFile(fs::path(ADJUST_TEST_PHOTOS) / "CanonEOS450D.jpg");
  const size_t tiff = bytes.find(std::string("Exif\0\0", 6));
  ASSERT_NE(tiff, std::string::npos);
  bytes.replace(tiff + 6 + 4, 4, std::string("\xF0\xFF\0\0", 4));  // IFD0 offset (Intel order)
  vmbtest::WriteFile(photo, bytes);
  std::vector<std::string> messages;
  auto previousSink = platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
    messages.push_back(r.text);
    return IDNO;
  });
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  Select(f, {"broken.jpg"});
  ASSERT_TRUE(Enabled(f, adjustcmd::kCmdAdjustImage));
  {
    ModalAnswers answers(std::vector<ModalAnswers::Answer>{});
    f->RouteCommand(adjustcmd::kCmdAdjustImage);
  }
  platform::ui::SetMessageBoxSink(previousSink);
  CloseFrame(f);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("EXIF data of \"" + photo.string() + "\" cannot be read"), std::string::npos)
      << messages[0];
  EXPECT_EQ(vmbtest::ReadFile(photo), bytes);
}

// Whole camera photos (maker notes whose values run past their end, a
// caption in EXIF, XMP and IPTC, an uncompressed thumbnail, Kodak's own
// IFD, a CMYK picture with its profile in several segments) turned
// losslessly and resized by Batch Resize over themselves: nothing is asked
// or refused, and every tag exiftool reads (unknown ones and binary values
// byte for byte) stays but those the save must change; a CMYK picture
// resized as RGB leaves its CMYK profile behind.
TEST_F(AdjustImageSavesTest, CameraPhotosTurnAndResizeKeepingTheirTags) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
  const ModalAnswers::Answer halve{[](wxDialog* d) { return d->FindWindow(671) && d->FindWindow(15151); },
                                   [](wxDialog* d) {
                                     std::string why;
                                     for (const auto& [id, value] :
                                          {std::pair<int, const char*>{521, "1"}, {502, "1"}, {541, "50"}, {15151, "1"}})
                                       EXPECT_TRUE(DialogScript::SetControl(d, id, value, &why)) << why;
                                     Click(d, IDOK);
                                   }};
  struct Path {
    const char* name;
    UINT command;
    std::vector<ModalAnswers::Answer> answers;
  };
  const Path paths[] = {{"rotate right", browsecmd::kRotateRight, {}}, {"batch resize", browsecmd::kBatchConvert, {halve}}};
  for (const std::string& name : exiftest::WholeCameraFileNames()) {
    for (const Path& path : paths) {
      SCOPED_TRACE(name + ", " + path.name);
      const fs::path folder = vmbtest::MakeScratchDir("wholesaves") / "Photos";
      fs::create_directories(folder);
      fs::copy_file(exiftest::WholeCameraFile(name), folder / "photo.jpg");
      fs::permissions(folder / "photo.jpg", fs::perms(0644));
      const auto before = exiftest::ExifToolTagBytes(folder / "photo.jpg");
      metadata::BatchOptions() = metadata::BATCHOPTIONS{};
      RunOnChosen(folder, {"photo.jpg"}, path.command, path.answers);
      const auto after = exiftest::ExifToolTagBytes(folder / "photo.jpg");
      const bool turned = path.command == browsecmd::kRotateRight;
      const bool cmyk = carrytest::At(before, "File:ColorComponents") == "4";
      const auto mayChange = [&](const std::string& key) {
        return carrytest::SaveMayChange(key, turned) || key == "EXIF:IFD1:ThumbnailImage" ||
               key == "EXIF:IFD1:StripOffsets" || (cmyk && !turned && key.rfind("ICC_Profile:", 0) == 0);
      };
      for (const auto& [key, value] : before) {
        if (mayChange(key)) continue;
        const auto found = after.find(key);
        if (found == after.end()) ADD_FAILURE() << key << " is gone (was " << value.substr(0, 80) << ")";
        else EXPECT_EQ(found->second, value) << key;
      }
      for (const auto& [key, value] : after)
        if (!mayChange(key) && !before.count(key)) ADD_FAILURE() << key << " appeared: " << value.substr(0, 80);
      const std::string w = carrytest::At(before, "File:ImageWidth"), h = carrytest::At(before, "File:ImageHeight");
      const auto longSide = [](const auto& tags) {
        return std::max(std::atoi(carrytest::At(tags, "File:ImageWidth").c_str()),
                        std::atoi(carrytest::At(tags, "File:ImageHeight").c_str()));
      };
      if (turned) EXPECT_EQ(carrytest::At(after, "File:ImageWidth"), h);
      else EXPECT_EQ(longSide(after), longSide(before) / 2);
      if (cmyk) EXPECT_EQ(carrytest::At(after, "File:ColorComponents"), turned ? "4" : "3");
    }
  }
}

}  // namespace adjustimage_gui
