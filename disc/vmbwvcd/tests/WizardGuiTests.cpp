// The disc wizard as the main program meets it: the library loaded from the
// program folder, its entry points run on a slideshow package, the pages
// driven as a user would.

#include <gtest/gtest.h>

#include <signal.h>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <wx/display.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/odcombo.h>
#include <wx/uiaction.h>

#include "VmbComm/FileDialogs.h"
#include "VmbSlide/VmbSlide.h"
#include "burnhub/BurnInterfaces.h"
#include "platform/Com.h"
#include "platform/HelpFile.h"
#include "platform/Modules.h"
#include "platform/ui/MessageBox.h"
#include "platform/uiframe/PropertySheet.h"
#include "settings/SettingsStore.h"
#include "testing/BusyMachine.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"
#include "wvcd/WizardRequest.h"

namespace fs = std::filesystem;
using vmbuitest::DialogScript;

namespace {

using WizardFn = int (*)(HWND, const char*);
using ExFn = int (*)(HWND, const char*, const WVCDREQUEST*);

constexpr int kHelp = 9;
constexpr int kSlideCounts = 1036;  // first page: what the wizard was given
constexpr int kDoneText = 1037;     // last page: the run's last word

// A 16-bit stereo tone at 44.1 kHz.
void WriteTone(const fs::path& path, double seconds) {
  const uint32_t rate = 44100, frames = uint32_t(seconds * rate);
  std::vector<int16_t> samples(size_t(frames) * 2);
  for (uint32_t i = 0; i < frames; ++i) samples[2 * i] = samples[2 * i + 1] = int16_t(6000 * std::sin(i * 0.0627));
  const uint32_t data = frames * 4;
  const uint32_t header[] = {0x46464952, 36 + data, 0x45564157, 0x20746d66, 16, 0x00020001, rate, rate * 4,
                             0x00100004, 0x61746164, data};
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(data));
}

// A slideshow of pictures under the given names, each `seconds` long (the
// show's interval for 0), with music over all of them when `music` is set,
// a one-second video slide at the end under the name `clip` when given,
// and after it a sound slide of `sound` seconds when that is not 0. With
// `uniform` every picture is plain black, as the show's ground.
std::string MakeNamedPackage(const std::vector<std::string>& names, int seconds = 0, bool music = false,
                             const std::string& clip = {}, double sound = 0, bool uniform = false) {
  const fs::path dir = vmbtest::MakeScratchDir("show");
  CSliderArray items;
  int index = 0;
  for (const std::string& name : names) {
    const vmbtest::Picture black{320, 240, 3, std::vector<uint8_t>(size_t(320) * 240 * 3, 0)};
    const fs::path picture = vmbtest::WritePicture(
        dir / name, uniform ? black : vmbtest::MakeGradient(320, 240, 3, index), vmbtest::PictureFormat::Jpeg);
    ++index;
    CSliderItem item;
    std::strncpy(item.m_szPath, picture.c_str(), sizeof item.m_szPath - 1);
    item.m_nKind = SLIDE_KIND_PICTURE;
    if (seconds > 0) item.m_nDuration = seconds;
    items.fnAdd(item);
  }
  if (!clip.empty()) {
    const fs::path video = dir / clip;
    const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=320x240:r=25:d=1 -f lavfi -i "
                             "sine=d=1 -c:v mpeg4 -c:a aac '" + video.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(make.c_str()), 0);
    CSliderItem item;
    std::strncpy(item.m_szPath, video.c_str(), sizeof item.m_szPath - 1);
    item.m_nKind = SLIDE_KIND_VIDEO;
    item.m_nDuration = 1;
    items.fnAdd(item);
  }
  if (sound > 0) {
    WriteTone(dir / "song.wav", sound);
    CSliderItem item;
    std::strncpy(item.m_szPath, (dir / "song.wav").c_str(), sizeof item.m_szPath - 1);
    item.m_nKind = SLIDE_KIND_AUDIO;
    items.fnAdd(item);
  }
  CSliderData show;
  CSSAudioSectionArray sections;
  if (music) {
    WriteTone(dir / "music.wav", double(names.size()) * std::max(seconds, 1) + 2.0);
    auto* section = new CSSAudioSection;
    section->AddMusic((dir / "music.wav").string());
    for (int i = 0; i < int(names.size()); ++i) {
      auto* d = new CBgSlideData;
      d->Init(i, 0);
      section->AddBgSlideData(d);
    }
    sections.Add(section);
  }
  const std::string package = (dir / "show.kes").string();
  EXPECT_TRUE(vmbSaveSlideFile(package.c_str(), &items, &show, &sections));
  return package;
}

// A show as the main window gathers it from chosen files (default
// settings, two seconds a picture): `pictures` photos, a sound file of
// `soundSeconds` and, with `video`, a clip the show names.
std::string ChosenFilesPackage(const std::string& hint, int pictures, double soundSeconds, bool video) {
  const fs::path dir = vmbtest::MakeScratchDir(hint);
  CSliderArray items;
  const auto add = [&](const fs::path& path, int kind) {
    CSliderItem item;
    std::strncpy(item.m_szPath, path.c_str(), sizeof item.m_szPath - 1);
    item.m_nKind = kind;
    items.fnAdd(item);
  };
  for (int i = 0; i < pictures; ++i)
    add(vmbtest::WritePicture(dir / ("photo " + std::to_string(i) + ".jpg"), vmbtest::MakeGradient(320, 240, 3, i),
                              vmbtest::PictureFormat::Jpeg),
        SLIDE_KIND_PICTURE);
  WriteTone(dir / "song.wav", soundSeconds);
  add(dir / "song.wav", SLIDE_KIND_AUDIO);
  if (video) add(dir / "clip.mp4", SLIDE_KIND_VIDEO);
  CSliderData show;
  show.fnGetDefault();
  show.m_nInterval = 2;
  CSSAudioSectionArray sections;
  const std::string package = (dir / "show.kes").string();
  EXPECT_TRUE(vmbSaveSlideFile(package.c_str(), &items, &show, &sections));
  return package;
}

// A slideshow of a few pictures named slide0.jpg, slide1.jpg, ...
std::string MakePackage(int slides, int seconds = 0, bool music = false) {
  std::vector<std::string> names;
  for (int i = 0; i < slides; ++i) names.push_back("slide" + std::to_string(i) + ".jpg");
  return MakeNamedPackage(names, seconds, music);
}

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string Label(wxDialog* d, int id) {
  wxWindow* w = d->FindWindow(id);
  return w ? w->GetLabel().utf8_string() : "<missing>";
}

// A text wrapped to its page, read as one line.
std::string Unwrapped(wxDialog* d, int id) {
  std::string text = Label(d, id);
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// The player of a running disc, found by its program file (the launcher
// does not wait for it); 0 when none runs.
pid_t PlayerOf(const fs::path& program) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code ec;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", ec);
    if (!ec && exe == program) return static_cast<pid_t>(std::stol(entry.path().filename().string()));
  }
  return 0;
}

class DiscWizardTest : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The disc project's server, registered as an installation does.
    discplan_ = LoadLibrary("Discplan");
    ASSERT_NE(discplan_, nullptr);
    auto reg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(discplan_, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    // The authoring engine the DVD compiler makes its images with.
    engine_ = LoadLibrary("DvdAuthoringEngine");
    ASSERT_NE(engine_, nullptr) << platform::LastModuleErrorText();
    reg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(engine_, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    wizard_ = LoadLibrary((fs::path(VMB_BIN_DIR) / "libvmbWVCD.so").c_str());
    ASSERT_NE(wizard_, nullptr) << platform::LastModuleErrorText();
    helpOpener_.emplace([this](const platform::HelpRequest& r) {
      help_.push_back(r.topic);
      EXPECT_EQ(r.file.filename(), "VMBWVCD.HLP");
      return true;
    });
  }
  void TearDown() override {
    RemoveBurner();
    helpOpener_.reset();
    if (wizard_) FreeLibrary(wizard_);
    if (engine_) FreeLibrary(engine_);
    if (discplan_) FreeLibrary(discplan_);
    UiTest::TearDown();
  }
  // A file-backed drive of the burn engine the wizard loads.
  void AddBurner(const fs::path& file, DWORD media, DWORD capacity) {
    HMODULE engine = LoadLibrary((fs::path(VMB_BIN_DIR) / "libBurnhub.so").c_str());
    ASSERT_NE(engine, nullptr);
    auto reg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(engine, "DllRegisterServer"));
    ASSERT_EQ(reg(), S_OK);
    CoInitialize(nullptr);
    ASSERT_EQ(CoCreateInstance(burnhub::CLSID_BurnDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                               burnhub::IBurnDeviceEnum::Iid(), reinterpret_cast<void**>(&devices_)),
              S_OK);
    ASSERT_EQ(devices_->AddFileDrive("<F> File burner", file.c_str(), media | burnhub::kMediaPresent, capacity), S_OK);
  }
  void RemoveBurner() {
    if (!devices_) return;
    devices_->RemoveFileDrive("<F> File burner");
    devices_->Release();
    devices_ = nullptr;
    CoUninitialize();
  }
  template <class Fn>
  Fn Export(const char* name) {
    return reinterpret_cast<Fn>(GetProcAddress(wizard_, name));
  }

  HMODULE discplan_ = nullptr;
  HMODULE engine_ = nullptr;
  HMODULE wizard_ = nullptr;
  burnhub::IBurnDeviceEnum* devices_ = nullptr;
  std::vector<unsigned long> help_;
  std::optional<platform::ScopedHelpOpener> helpOpener_;
  CSettingsStore store_;
};

TEST_F(DiscWizardTest, VideoDiscSettingsPageHandsItsChoicesOnAndTheyAreKept) {
  store_.WriteInt("Installer", "Media", 0, nullptr, TRUE);  // every kind
  store_.WriteInt("Burn", "Media", 0);
  const std::string package = MakePackage(3);
  const fs::path root = vmbtest::MakeScratchDir("work root");
  std::vector<std::string> kinds;
  std::string label;
  DialogScript script;
  script
      .Do([&](wxDialog* d) {
        EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "disc-wizard-video-settings").empty());
        auto* combo = dynamic_cast<wxOwnerDrawnComboBox*>(d->FindWindow(1025));
        ASSERT_NE(combo, nullptr);
        for (unsigned i = 0; i < combo->GetCount(); ++i) kinds.push_back(combo->GetString(i).utf8_string());
        EXPECT_EQ(combo->GetSelection(), 2) << "the kept kind, DVD";
        EXPECT_FALSE(d->FindWindow(1027)->IsEnabled()) << "no Joliet names on a DVD";
        EXPECT_FALSE(d->FindWindow(ID_WIZBACK)->IsShown());
        EXPECT_EQ(Label(d, IDCANCEL), "Close");
        combo->SetSelection(0);  // VCD
        wxCommandEvent changed(wxEVT_COMBOBOX, 1025);
        changed.SetEventObject(combo);
        combo->GetEventHandler()->ProcessEvent(changed);
        EXPECT_TRUE(d->FindWindow(1027)->IsEnabled()) << "Joliet names for a CD's photos";
      })
      .Press(kHelp)
      .Set(1005, "holiday trip")
      .Set(1022, root.string())
      .Set(1003, "1")
      .Check(1027, BST_CHECKED)
      .Press(ID_WIZNEXT)
      .Do([&](wxDialog* d) {
        EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "disc-wizard-video-finish").empty());
        EXPECT_EQ(Label(d, ID_WIZNEXT), "&Start");
        EXPECT_TRUE(d->FindWindow(ID_WIZBACK)->IsShown());
        EXPECT_FALSE(d->FindWindow(ID_WIZFINISH)->IsShown());
        EXPECT_NE(Label(d, 1019).find("MB"), std::string::npos) << Label(d, 1019);
      })
      .Press(kHelp)
      .Press(ID_WIZBACK)
      .Read(1005, &label)
      .Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return Export<WizardFn>("WritdOridiVCD2")(nullptr, package.c_str()); }), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(kinds, (std::vector<std::string>{"VCD", "SVCD", "DVD"}));
  EXPECT_EQ(label, "HOLIDAY TRIP") << "the label in upper case";
  EXPECT_EQ(help_, (std::vector<unsigned long>{500, 501}));
  EXPECT_EQ(store_.GetString("Burn", "Volume"), "HOLIDAY TRIP");
  EXPECT_EQ(store_.GetInt("Burn", "Media", -1), 1);
  EXPECT_EQ(store_.GetInt("Burn", "TVSystem", -1), 1);
  EXPECT_EQ(store_.GetInt("Burn", "Joliet", -1), 1);
  EXPECT_EQ(store_.GetString("Burn", "Temp foler"), root.string());
}

TEST_F(DiscWizardTest, PCDiscWizardAndItsHelp) {
  const std::string package = MakePackage(2);
  DialogScript script;
  script
      .Do([&](wxDialog* d) {
        EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "disc-wizard-pc-settings").empty());
        EXPECT_EQ(d->FindWindow(1028)->GetLabel().empty(), false);
      })
      .Press(kHelp)
      .Set(1005, "our show")
      .Check(1028, BST_UNCHECKED)
      .Press(ID_WIZNEXT)
      .Do([&](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "disc-wizard-pc-finish").empty()); })
      .Press(kHelp)
      .Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return Export<WizardFn>("WritePCDisc")(nullptr, package.c_str()); }), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(help_, (std::vector<unsigned long>{502, 501}));
  EXPECT_EQ(store_.GetString("Burn", "Volume"), "OUR SHOW");
}

// Without a burner the image file drive is there and Start is offered; a
// burner plugged in while the finish page is shown (the desktop tells the
// sheet of the new drive) is listed at once.
TEST_F(DiscWizardTest, FinishPageOffersTheImageFileAndTheBurnerThatIsPluggedIn) {
  const std::string package = MakePackage(4);
  std::string before;
  std::vector<std::string> entries;
  DialogScript script;
  script.Press(ID_WIZNEXT)
      .Do([&](wxDialog* d) {
        EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "disc-wizard-finish-without-burner").empty());
        auto* list = dynamic_cast<wxOwnerDrawnComboBox*>(d->FindWindow(1007));
        ASSERT_NE(list, nullptr);
        before = list->GetValue().utf8_string();
        EXPECT_TRUE(d->FindWindow(ID_WIZNEXT)->IsEnabled()) << "Start onto an image file";
        EXPECT_TRUE(d->FindWindow(1007)->IsEnabled());
        EXPECT_FALSE(d->FindWindow(1013)->IsEnabled()) << "nothing to erase";

        AddBurner(vmbtest::MakeScratchDir("burner") / "disc.img", burnhub::kMediaDvd, 2298496);
        auto* sheet = dynamic_cast<CPropertySheet*>(d);
        ASSERT_NE(sheet, nullptr);
        sheet->PostMessage(WM_DEVICECHANGE, 0x8000, 0);  // DBT_DEVICEARRIVAL
        vmbuitest::PumpUntil([&] { return list->GetCount() == 2; }, "the burner listed");
        EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "disc-wizard-finish-with-burner").empty());
        for (unsigned i = 0; i < list->GetCount(); ++i) entries.push_back(list->GetString(i).utf8_string());
        EXPECT_TRUE(d->FindWindow(ID_WIZNEXT)->IsEnabled());
      })
      .Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return Export<WizardFn>("WritdOridiVCD2")(nullptr, package.c_str()); }), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(before, "Image file (ISO, or BIN/CUE for a Video CD)");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_NE(entries[0].find("File burner"), std::string::npos) << entries[0];
  EXPECT_EQ(entries[1], before);
}

// The products of a run in the work folder: path and time of each file
// with this extension.
std::vector<std::pair<fs::path, fs::file_time_type>> Products(const fs::path& root, const char* extension) {
  std::vector<std::pair<fs::path, fs::file_time_type>> found;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.path().extension() == extension) found.emplace_back(e.path(), e.last_write_time());
  return found;
}

// Answers the image file question with the files of `names` in turn,
// inside `folder`; keeps what was asked.
struct ImageFileAnswers {
  ImageFileAnswers(const fs::path& folder, std::vector<std::string> names) : folder(folder), names(std::move(names)) {
    previous = vmbcomm::SetFileChooser([this](const vmbcomm::FileDialogRequest& r, std::string& path, int& index) {
      asked.push_back(r);
      if (next >= this->names.size()) return false;
      path = (this->folder / this->names[next++]).string();
      index = 0;
      return true;
    });
  }
  ~ImageFileAnswers() { vmbcomm::SetFileChooser(previous); }
  fs::path folder;
  std::vector<std::string> names;
  size_t next = 0;
  std::vector<vmbcomm::FileDialogRequest> asked;
  vmbcomm::FileChooser previous;
};

// A Video CD of stills with music, without a burner: Start asks for the
// image file and writes the BIN and its cue sheet, which vcd-info reads as
// a Video CD with the label. Then only the label changes, and the second
// Start makes the image again from the rendered slides and music, into the
// second file named.
TEST_F(DiscWizardTest, StartWritesAVideoCdImageAndASecondStartRedoesOnlyTheImage) {
  store_.WriteInt("Burn", "Media", 1);
  const fs::path work = vmbtest::MakeScratchDir("work");
  store_.WriteString("Burn", "Temp foler", work.c_str());
  const fs::path kept = vmbtest::MakeScratchDir("images");
  ImageFileAnswers answers(kept, {"first.bin", "second.bin"});
  std::vector<std::string> messages;
  auto previous = platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
    messages.push_back(r.text);
    return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
  });
  const std::string package = MakePackage(3, 2, true);
  // The disc as vcd-info sees it, through the sheet written beside the BIN.
  const auto readDisc = [&](const char* name) {
    const fs::path info = kept / "info.txt";
    const std::string command =
        "vcd-info --no-banner -c '" + (kept / name).string() + "' >'" + info.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return vmbtest::ReadFile(info);
  };
  const auto runEnds = [&](wxDialog* d, const fs::path& image, const char* shot) {
    const bool ended = vmbuitest::PumpUntil(
        [&] {
          return (!messages.empty() || !Label(d, kDoneText).empty()) && Label(d, ID_WIZNEXT) == "&Start" &&
                 d->FindWindow(ID_WIZNEXT)->IsEnabled() && d->FindWindow(IDCANCEL)->IsEnabled();
        },
        "the run's end");
    vmbuitest::SaveScreenshot(d, shot);
    EXPECT_TRUE(ended);
    // Grown for its last words, the sheet stays inside the screen.
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(area.Contains(d->GetScreenRect())) << d->GetScreenRect().y << "+" << d->GetScreenRect().height;
    EXPECT_TRUE(messages.empty()) << messages.front();
    // The last page says where the image and its cue sheet are, and what to
    // do with them.
    const std::string done = Unwrapped(d, kDoneText);
    EXPECT_NE(done.find(image.string()), std::string::npos) << done;
    EXPECT_NE(done.find(fs::path(image).replace_extension(".cue").string()), std::string::npos) << done;
    EXPECT_NE(done.find("Burn the cue sheet onto a blank CD"), std::string::npos) << done;
  };
  std::string firstInfo, secondInfo;
  std::vector<std::pair<fs::path, fs::file_time_type>> audio, images;
  DialogScript script;
  script.Do([](wxDialog* d) {
          auto* combo = dynamic_cast<wxOwnerDrawnComboBox*>(d->FindWindow(1025));
          ASSERT_NE(combo, nullptr);
          EXPECT_EQ(combo->GetValue().utf8_string(), "VCD");
        })
      .Set(1005, "first")
      .Press(ID_WIZNEXT)
      .Press(ID_WIZNEXT)  // Start
      .Do([&](wxDialog* d) {
        runEnds(d, kept / "first.bin", "disc-wizard-vcd-after-start");
        firstInfo = readDisc("first.cue");
        audio = Products(work, ".mpa");
        images = Products(work, ".ixa");
      })
      .Press(ID_WIZBACK)
      .Set(1005, "second")
      .Press(ID_WIZNEXT)
      .Press(ID_WIZNEXT)  // Start
      .Do([&](wxDialog* d) {
        runEnds(d, kept / "second.bin", "disc-wizard-vcd-after-second-start");
        secondInfo = readDisc("second.cue");
        EXPECT_EQ(Products(work, ".mpa"), audio) << "the music is not rendered again";
        const auto second = Products(work, ".ixa");
        ASSERT_EQ(second.size(), 1u);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_NE(second.front().first, images.front().first) << "a new image";
      })
      .Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return Export<WizardFn>("WritdOridiVCD2")(nullptr, package.c_str()); },
                       std::chrono::milliseconds(240000)),
            1);
  platform::ui::SetMessageBoxSink(previous);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  ASSERT_EQ(answers.asked.size(), 2u);
  EXPECT_TRUE(answers.asked[0].save);
  EXPECT_EQ(answers.asked[0].name, "FIRST.bin");
  EXPECT_NE(answers.asked[0].wildcard.find("*.bin"), std::string::npos) << answers.asked[0].wildcard;
  EXPECT_EQ(answers.asked[1].name, "SECOND.bin");
  EXPECT_EQ(audio.size(), 1u);
  for (const std::string* info : {&firstInfo, &secondInfo}) {
    EXPECT_NE(info->find("VCD 2.0 detected"), std::string::npos) << *info;
    EXPECT_EQ(info->find("WARN"), std::string::npos) << *info;
  }
  EXPECT_NE(firstInfo.find("volume id: `FIRST"), std::string::npos) << firstInfo;
  EXPECT_NE(secondInfo.find("volume id: `SECOND"), std::string::npos) << secondInfo;
}

TEST_F(DiscWizardTest, StartWritesAPCDiscThatHoldsTheShowAndItsPlayer) {
  store_.WriteInt("Installer", "Media", 0, nullptr, TRUE);
  store_.WriteString("Burn", "Temp foler", vmbtest::MakeScratchDir("work").c_str());
  const fs::path disc = vmbtest::MakeScratchDir("burner") / "disc.img";
  AddBurner(disc, burnhub::kMediaDvd, 2298496);
  std::vector<std::string> messages;
  auto previous = platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
    messages.push_back(r.text);
    return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
  });
  const std::string package = MakePackage(3);
  bool ended = false;
  DialogScript script;
  script.Press(ID_WIZNEXT)
      .Press(ID_WIZNEXT)  // Start
      .Do([&](wxDialog* d) {
        ended = vmbuitest::PumpUntil(
            [&] {
              return (!messages.empty() || fs::exists(disc)) && Label(d, ID_WIZNEXT) != "&Stop" &&
                     d->FindWindow(IDCANCEL)->IsEnabled();
            },
            "the run's end", std::chrono::milliseconds(120000));
        EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !messages.empty() || !Label(d, kDoneText).empty(); },
                                         "the run's last word"));
        vmbuitest::SaveScreenshot(d, "disc-wizard-pc-after-start");
        EXPECT_NE(Unwrapped(d, kDoneText).find("The PC disc is written"), std::string::npos) << Label(d, kDoneText);
      })
      .Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return Export<WizardFn>("WritePCDisc")(nullptr, package.c_str()); },
                       std::chrono::milliseconds(180000)),
            1);
  platform::ui::SetMessageBoxSink(previous);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_TRUE(ended);
  for (const std::string& m : messages) std::cout << "message: " << m << "\n";
  ASSERT_TRUE(fs::exists(disc)) << (messages.empty() ? "" : messages.front());
  // The disc as a computer reads it: the launcher, the autorun files, the
  // player and the show.
  const fs::path out = vmbtest::MakeScratchDir("mounted");
  const std::string command = "xorriso -osirrox on -indev '" + disc.string() + "' -extract / '" + out.string() +
                              "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name : {"autorun.inf", "autorun.sh"}) EXPECT_TRUE(fs::exists(out / name)) << name;
  fs::path player;
  bool show = false;
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (e.path().filename() == "Showplayer") player = e.path();
    if (e.path().extension() == ".kes") show = true;
  }
  ASSERT_FALSE(player.empty());
  EXPECT_TRUE(show);
  // What a file manager does with the disc's autorun file: the launcher
  // starts the player from the disc (it does not wait for it).
  const std::string autorun = "'" + (out / "autorun.sh").string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(autorun.c_str()), 0);
  pid_t pid = 0;
  for (const auto until = std::chrono::steady_clock::now() + vmbtest::kBusyMachineLimit;
       !(pid = PlayerOf(player)) && std::chrono::steady_clock::now() < until;)
    wxMilliSleep(50);
  ASSERT_NE(pid, 0) << "the disc's player did not start";
  ::kill(pid, SIGTERM);
}

// A PC disc without a burner: Start asks for the image file and writes an
// ISO. Its files, taken out of the image into a folder with blanks as a
// mounted disc would be, play: the autorun file starts the disc's player,
// which shows the first slide over the screen, comes back to its form at
// the show's end and goes when it is told to.
TEST_F(DiscWizardTest, APCDiscImagePlaysItsShowFromTheImageFiles) {
  store_.WriteInt("Installer", "Media", 0, nullptr, TRUE);
  store_.WriteString("Burn", "Temp foler", vmbtest::MakeScratchDir("work").c_str());
  const fs::path disc = vmbtest::MakeScratchDir("images") / "pc.iso";
  ImageFileAnswers answers(disc.parent_path(), {"pc.iso"});
  std::vector<std::string> messages;
  auto previous = platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
    messages.push_back(r.text);
    return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
  });
  // Eight seconds a slide: a loaded machine takes a second or more for each
  // look at the screen, and a shorter show was over between two looks.
  const std::string package = MakePackage(2, 8, true);
  bool ended = false;
  DialogScript script;
  script.Press(ID_WIZNEXT)
      .Press(ID_WIZNEXT)  // Start
      .Do([&](wxDialog* d) {
        ended = vmbuitest::PumpUntil(
            [&] {
              return (!messages.empty() || fs::exists(disc)) && Label(d, ID_WIZNEXT) != "&Stop" &&
                     d->FindWindow(IDCANCEL)->IsEnabled();
            },
            "the run's end", std::chrono::milliseconds(120000));
        EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !messages.empty() || !Label(d, kDoneText).empty(); },
                                         "the run's last word"));
        vmbuitest::SaveScreenshot(d, "disc-wizard-pc-image-after-start");
        const std::string done = Unwrapped(d, kDoneText);
        EXPECT_NE(done.find("saved as the disc image " + disc.string()), std::string::npos) << done;
        EXPECT_NE(done.find("blank CD or DVD"), std::string::npos) << done;
      })
      .Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return Export<WizardFn>("WritePCDisc")(nullptr, package.c_str()); },
                       std::chrono::milliseconds(180000)),
            1);
  platform::ui::SetMessageBoxSink(previous);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(messages.empty()) << messages.front();
  ASSERT_TRUE(fs::exists(disc));
  ASSERT_EQ(answers.asked.size(), 1u);
  EXPECT_NE(answers.asked[0].wildcard.find("*.iso"), std::string::npos) << answers.asked[0].wildcard;

  const fs::path mount = vmbtest::MakeScratchDir("media") / "My Slideshow Disc";
  ASSERT_EQ(std::system(("xorriso -osirrox on -indev '" + disc.string() + "' -extract / '" + mount.string() +
                         "' >/dev/null 2>&1")
                            .c_str()),
            0);
  const fs::path player = mount / "Kavlo" / "Showplayer";
  ASSERT_TRUE(fs::exists(player));
  ASSERT_TRUE(fs::exists(mount / "Media" / "AutoSlideShow.kes"));
  ASSERT_EQ(std::system(("'" + (mount / "autorun.sh").string() + "' >/dev/null 2>&1").c_str()), 0);
  pid_t pid = 0;
  for (const auto until = std::chrono::steady_clock::now() + vmbtest::kBusyMachineLimit;
       !(pid = PlayerOf(player)) && std::chrono::steady_clock::now() < until;)
    wxMilliSleep(50);
  ASSERT_NE(pid, 0) << "the disc's player did not start";
  // The screen, until it shows what is wanted (a sanitized player on a busy
  // machine takes its time to start); the last grab is kept under `name`.
  const auto look = [&](const std::function<bool(const wxImage&, int, int)>& wanted, const char* name) {
    const fs::path shot = vmbuitest::ScreenshotDir() / name;
    for (int i = 0; i < 600 && PlayerOf(player) == pid; ++i) {
      wxImage screen;
      if (vmbuitest::SaveRootWindow(shot) && screen.LoadFile(shot.string()) && screen.IsOk() &&
          wanted(screen, screen.GetWidth(), screen.GetHeight()))
        return true;
      wxMilliSleep(100);
    }
    return false;
  };
  const auto sum = [](const wxImage& s, int x, int y) { return s.GetRed(x, y) + s.GetGreen(x, y) + s.GetBlue(x, y); };
  // A slide covers the screen: picture at a quarter and at the middle, not
  // the light form.
  EXPECT_TRUE(look(
      [&](const wxImage& s, int w, int h) {
        return sum(s, w / 4, h / 4) > 60 && sum(s, w / 2, h / 2) > 60 && sum(s, w / 2, h / 2) < 600;
      },
      "disc-wizard-pc-image-playing.png"))
      << "no slide filled the screen";
  // At the show's end the form comes back on the dark screen.
  EXPECT_TRUE(look(
      [&](const wxImage& s, int w, int h) { return sum(s, w / 2, h / 2) >= 600 && sum(s, w / 10, h / 10) < 30; },
      "disc-wizard-pc-image-ended.png"))
      << "the form did not come back";
  ASSERT_EQ(PlayerOf(player), pid) << "the player ended on its own";
  ::kill(pid, SIGTERM);
  for (const auto until = std::chrono::steady_clock::now() + vmbtest::kBusyMachineLimit;
       PlayerOf(player) && std::chrono::steady_clock::now() < until;)
    wxMilliSleep(50);
  EXPECT_EQ(PlayerOf(player), 0) << "the player did not end";
  if (PlayerOf(player)) ::kill(pid, SIGKILL);
}

TEST_F(DiscWizardTest, StartWritesADvdOfStillsWithItsMusic) {
  // A PAL DVD of four two-second stills with music, on a fresh setup
  // without a burner: the disc is kept as an ISO image.
  store_.WriteInt("Burn", "TVSystem", 1);
  store_.WriteString("Burn", "Temp foler", vmbtest::MakeScratchDir("work").c_str());
  const fs::path disc = vmbtest::MakeScratchDir("images") / "show.iso";
  ImageFileAnswers answers(disc.parent_path(), {"show.iso"});
  std::vector<std::string> messages;
  auto previous = platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
    messages.push_back(r.text);
    return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
  });
  const std::string package = MakePackage(4, 2, true);
  bool ended = false;
  DialogScript script;
  script.Do([](wxDialog* d) {
          auto* combo = dynamic_cast<wxOwnerDrawnComboBox*>(d->FindWindow(1025));
          ASSERT_NE(combo, nullptr);
          EXPECT_EQ(combo->GetCount(), 3u) << "every kind on a fresh setup";
          EXPECT_EQ(combo->GetValue().utf8_string(), "DVD");
        })
      .Press(ID_WIZNEXT)
      .Press(ID_WIZNEXT)  // Start
      .Do([&](wxDialog* d) {
        ended = vmbuitest::PumpUntil(
            [&] {
              return (!messages.empty() || fs::exists(disc)) && Label(d, ID_WIZNEXT) != "&Stop" &&
                     d->FindWindow(IDCANCEL)->IsEnabled();
            },
            "the run's end", std::chrono::milliseconds(180000));
        EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !messages.empty() || !Label(d, kDoneText).empty(); },
                                         "the run's last word"));
        vmbuitest::SaveScreenshot(d, "disc-wizard-dvd-stills-after-start");
        const std::string done = Unwrapped(d, kDoneText);
        EXPECT_NE(done.find("saved as the disc image " + disc.string()), std::string::npos) << done;
        EXPECT_NE(done.find("blank DVD"), std::string::npos) << done;
      })
      .Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return Export<WizardFn>("WritdOridiVCD2")(nullptr, package.c_str()); },
                       std::chrono::milliseconds(240000)),
            1);
  platform::ui::SetMessageBoxSink(previous);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_TRUE(ended);
  for (const std::string& m : messages) std::cout << "message: " << m << "\n";
  ASSERT_TRUE(fs::exists(disc)) << (messages.empty() ? "" : messages.front());
  ASSERT_EQ(answers.asked.size(), 1u);
  EXPECT_EQ(answers.asked[0].name, "SLIDESHOW.iso");
  EXPECT_NE(answers.asked[0].wildcard.find("*.iso"), std::string::npos) << answers.asked[0].wildcard;
  // A player's view: one title of the show's eight seconds, PAL, with its sound.
  const std::string listing = Shell("lsdvd -a -v '" + disc.string() + "' 2>/dev/null");
  std::cout << listing;
  EXPECT_NE(listing.find("Title: 01, Length: 00:00:08"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Format: PAL"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Audio: 1"), std::string::npos) << listing;
  // The title's video and sound decode without a complaint.
  const fs::path out = vmbtest::MakeScratchDir("dvd-read");
  ASSERT_EQ(std::system(("xorriso -osirrox on -indev '" + disc.string() + "' -extract /VIDEO_TS '" + out.string() +
                         "' >/dev/null 2>&1")
                            .c_str()),
            0);
  const fs::path vob = out / "VTS_01_1.VOB";
  ASSERT_TRUE(fs::exists(vob));
  EXPECT_EQ(Shell("ffmpeg -v error -i '" + vob.string() + "' -f null - 2>&1"), "");
  const std::string streams =
      Shell("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + vob.string() + "' 2>&1");
  EXPECT_NE(streams.find("mpeg2video"), std::string::npos) << streams;
  EXPECT_NE(streams.find("mp2"), std::string::npos) << streams;
}

// The first page says how many pictures, videos and sounds the wizard was
// given, on both wizards; after Back from the last page its button is Next
// again.
TEST_F(DiscWizardTest, FirstPageCountsWhatItWasGivenAndBackGivesNextItsName) {
  const std::string package = ChosenFilesPackage("given", 2, 1, true);
  const std::string given = "Taken from your selection: pictures 2, videos 1, sounds 1.";
  std::vector<std::string> counts, nextAfterBack;
  for (const char* entry : {"WritdOridiVCD2", "WritePCDisc"}) {
    DialogScript script;
    script
        .Do([&](wxDialog* d) {
          counts.push_back(Label(d, kSlideCounts));
          EXPECT_FALSE(vmbuitest::SaveScreenshot(d, std::string("disc-wizard-given-") + entry).empty());
        })
        .Press(ID_WIZNEXT)
        .Press(ID_WIZBACK)
        .Do([&](wxDialog* d) { nextAfterBack.push_back(Label(d, ID_WIZNEXT)); })
        .Press(IDCANCEL);
    EXPECT_EQ(script.Run([&] { return Export<WizardFn>(entry)(nullptr, package.c_str()); }), 1);
    EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  }
  EXPECT_EQ(counts, (std::vector<std::string>{given, given}));
  EXPECT_EQ(nextAfterBack, (std::vector<std::string>{"&Next >", "&Next >"}));
}

// Pictures and a sound file chosen together, as the main window gathers
// them: on the DVD the sound's slide shows the sound picture while it
// plays, so no picture of the disc is bare black.
TEST_F(DiscWizardTest, ASoundFileOnADvdShowsTheSoundPictureWhileItPlays) {
  store_.WriteString("Burn", "Temp foler", vmbtest::MakeScratchDir("work").c_str());
  const std::string package = ChosenFilesPackage("chosen", 1, 2, false);
  const fs::path disc = vmbtest::MakeScratchDir("images") / "sound.iso";
  ImageFileAnswers answers(disc.parent_path(), {"sound.iso"});
  std::vector<std::string> messages;
  auto previous = platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
    messages.push_back(r.text);
    return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
  });
  DialogScript script;
  script
      .Do([](wxDialog* d) {
        EXPECT_EQ(Label(d, kSlideCounts), "Taken from your selection: pictures 1, videos 0, sounds 1.");
      })
      .Press(ID_WIZNEXT)
      .Press(ID_WIZNEXT)  // Start
      .Do([&](wxDialog* d) {
        EXPECT_TRUE(vmbuitest::PumpUntil([&] { return !messages.empty() || !Label(d, kDoneText).empty(); },
                                         "the run's last word", std::chrono::milliseconds(180000)));
      })
      .Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return Export<WizardFn>("WritdOridiVCD2")(nullptr, package.c_str()); },
                       std::chrono::milliseconds(240000)),
            1);
  platform::ui::SetMessageBoxSink(previous);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  ASSERT_TRUE(messages.empty()) << messages.front();
  ASSERT_TRUE(fs::exists(disc));
  const fs::path out = vmbtest::MakeScratchDir("sound-dvd");
  ASSERT_EQ(std::system(("xorriso -osirrox on -indev '" + disc.string() + "' -extract /VIDEO_TS '" + out.string() +
                         "' >/dev/null 2>&1")
                            .c_str()),
            0);
  // Every picture of the title, small and grey; the brightest point of each.
  const fs::path frames = out / "frames.gray";
  EXPECT_EQ(Shell("ffmpeg -nostdin -v error -y -i '" + (out / "VTS_01_1.VOB").string() +
                  "' -vf scale=90:72,format=gray -f rawvideo '" + frames.string() + "' 2>&1"),
            "");
  const std::string pixels = vmbtest::ReadFile(frames);
  const size_t size = 90 * 72;
  ASSERT_GE(pixels.size(), 2 * size);
  for (size_t at = 0; at + size <= pixels.size(); at += size) {
    const auto picture = std::string_view(pixels).substr(at, size);
    const auto brightest = static_cast<unsigned char>(*std::max_element(
        picture.begin(), picture.end(), [](char a, char b) { return (unsigned char)a < (unsigned char)b; }));
    EXPECT_GT(brightest, 150) << "picture " << at / size << " of the DVD is black";
  }
}

// Every kind of disc the wizards make, from photos named as cameras and
// people name them, kept as image files: the disc reads without a warning
// in the tools players and computers are measured by, its pictures have the
// shape the disc declares (4:3), and the copies of the photos are listed
// under their names (8.3 names on a Video CD without Joliet names). A show
// ending in a sound plays to the sound's end; a show with motion lasts, by
// the DVD's IFO, as long as its stream, and on a Video CD it is written in
// the disc's packs with nothing drawn beside the photos; a PC disc carries
// the program's own libraries and no more.
struct DiscKindCase {
  const char* name;
  const char* entry;  // the wizard's entry point
  int media;          // Burn/Media: 0 DVD, 1 Video CD, 2 Super Video CD
  int tvSystem;       // 0 NTSC, 1 PAL
  bool motion;        // a video among the slides: the show is rendered as video
  bool joliet;        // Joliet names asked for
  const char* image;  // the file the disc is kept in
  std::vector<std::string> listed;  // the photo copies' names on the disc
  double sound = 0;     // seconds of a sound slide at the end, 0 for none
  bool uniform = false;  // the photos are plain black, as the show's ground
};

void PrintTo(const DiscKindCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kCameraNames = {"Pentax ist D.jpg", "\xc3\x89t\xc3\xa9 \xc3\xa0 No\xc3\xabl.jpg",
                                               "IMG_0042.JPG"};

class DiscKindTest : public DiscWizardTest, public ::testing::WithParamInterface<DiscKindCase> {};

// The shape of the pictures of an MPEG file as ffprobe reads it, as a number.
double DisplayAspect(const fs::path& file) {
  const std::string text = Shell("ffprobe -v error -select_streams v:0 -show_entries stream=display_aspect_ratio "
                                 "-of csv=p=0 '" + file.string() + "' 2>&1");
  int w = 0, h = 0;
  return std::sscanf(text.c_str(), "%d:%d", &w, &h) == 2 && h > 0 ? double(w) / h : 0.0;
}

// How long an MPEG file plays, in seconds, as ffprobe reads it.
double PlayingSeconds(const fs::path& file) {
  return std::atof(Shell("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file.string() + "' 2>&1")
                       .c_str());
}

TEST_P(DiscKindTest, MakesADiscThatReadsCleanly) {
  const DiscKindCase& c = GetParam();
  const bool pc = std::strcmp(c.entry, "WritePCDisc") == 0;
  if (pc) store_.WriteInt("Installer", "Media", 0, nullptr, TRUE);
  store_.WriteInt("Burn", "Media", c.media);
  store_.WriteInt("Burn", "TVSystem", c.tvSystem);
  store_.WriteInt("Burn", "Joliet", c.joliet ? 1 : 0);
  const fs::path kept = vmbtest::MakeScratchDir("images");
  const fs::path disc = kept / c.image;
  ImageFileAnswers answers(kept, {c.image});
  std::vector<std::string> messages;
  auto previous = platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
    messages.push_back(r.text);
    return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
  });
  const fs::path work = vmbtest::MakeScratchDir("work");
  store_.WriteString("Burn", "Temp foler", work.c_str());
  const std::string package = MakeNamedPackage(kCameraNames, 1, false, c.motion ? "MVI 0043 F\xc3\xaate.mp4" : "",
                                               c.sound, c.uniform);
  bool ended = false;
  std::string imageTool;  // what the Video CD image tool says of the rendered show
  DialogScript script;
  script.Press(ID_WIZNEXT)
      .Press(ID_WIZNEXT)  // Start
      .Do([&](wxDialog* d) {
        ended = vmbuitest::PumpUntil(
            [&] {
              return (!messages.empty() || fs::exists(disc)) && Label(d, ID_WIZNEXT) != "&Stop" &&
                     d->FindWindow(IDCANCEL)->IsEnabled();
            },
            "the run's end", std::chrono::milliseconds(180000));
        vmbuitest::SaveScreenshot(d, std::string("disc-kind-") + c.name + "-after-start");
        // The rendered show lives in the work folder while the wizard is open.
        if (c.media != 1 || !c.motion) return;
        for (const auto& e : fs::recursive_directory_iterator(work)) {
          if (e.path().extension() != ".mpg") continue;
          const fs::path scratch = vmbtest::MakeScratchDir("vcdimager");
          imageTool += Shell("cd '" + scratch.string() + "' && vcdimager -t vcd2 '" + e.path().string() + "' 2>&1");
        }
        EXPECT_FALSE(imageTool.empty()) << "no rendered show in " << work;
      })
      .Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return Export<WizardFn>(c.entry)(nullptr, package.c_str()); },
                       std::chrono::milliseconds(240000)),
            1);
  platform::ui::SetMessageBoxSink(previous);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(messages.empty()) << messages.front();
  ASSERT_TRUE(fs::exists(disc));

  fs::path iso = disc;  // the disc's data as a computer reads it
  if (c.media == 0 && !pc) {
    // lsdvd without a warning of libdvdread's (only its notes on the machine
    // are not about the disc), and the title set's aspect in the stream.
    const std::string full = Shell("lsdvd -x '" + disc.string() + "' 2>&1");
    std::istringstream text(full);
    for (std::string line; std::getline(text, line);) {
      if (line.find("libdvdread:") != std::string::npos &&
          line.find("Encrypted DVD support unavailable") == std::string::npos &&
          line.find("Couldn't find device name") == std::string::npos) {
        ADD_FAILURE() << line;
      }
    }
    const size_t at = full.find("Aspect ratio: ");
    ASSERT_NE(at, std::string::npos) << full;
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(full.c_str() + at, "Aspect ratio: %d/%d", &w, &h), 2) << full;
    const fs::path out = vmbtest::MakeScratchDir("dvd-read");
    ASSERT_EQ(std::system(("xorriso -osirrox on -indev '" + disc.string() + "' -extract /VIDEO_TS '" +
                           out.string() + "' >/dev/null 2>&1")
                              .c_str()),
              0);
    EXPECT_NEAR(DisplayAspect(out / "VTS_01_1.VOB"), double(w) / h, 0.001) << "the IFO says " << w << "/" << h;
    // A title with motion lasts, by its IFO, as long as the pictures of its
    // stream (25 a second in PAL, where the IFO's time is exact).
    if (c.motion && c.tvSystem == 1) {
      const size_t length = full.find("Length: ");
      ASSERT_NE(length, std::string::npos) << full;
      int hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
      ASSERT_EQ(
          std::sscanf(full.c_str() + length, "Length: %d:%d:%d.%d", &hours, &minutes, &seconds, &milliseconds), 4);
      const std::string vob = (out / "VTS_01_1.VOB").string();
      const int pictures = std::atoi(Shell("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                           "stream=nb_read_frames -of csv=p=0 '" + vob + "'")
                                         .c_str());
      const int ifo = ((hours * 60 + minutes) * 60 + seconds) * 1000 + milliseconds;
      EXPECT_EQ(ifo, pictures * 40) << pictures << " pictures";
    }
  } else if (!pc) {
    // vcd-info without a warning; every MPEG stream of the disc 4:3 (a
    // Video CD's MPEG-1 gives the nearest of its sample shapes).
    const std::string info = Shell("vcd-info --no-banner -c '" + fs::path(disc).replace_extension(".cue").string() +
                                   "' 2>&1");
    EXPECT_NE(info.find(c.media == 1 ? "VCD 2.0 detected" : "SVCD detected"), std::string::npos) << info;
    EXPECT_EQ(info.find("WARN"), std::string::npos) << info;
    const fs::path rip = vmbtest::MakeScratchDir("rip");
    ASSERT_EQ(std::system(("cd '" + rip.string() + "' && vcdxrip -c '" +
                           fs::path(disc).replace_extension(".cue").string() + "' >rip.txt 2>&1")
                              .c_str()),
              0)
        << vmbtest::ReadFile(rip / "rip.txt");
    int streams = 0;
    double longest = 0;
    for (const auto& e : fs::directory_iterator(rip)) {
      if (e.path().extension() != ".mpg") continue;
      ++streams;
      EXPECT_NEAR(DisplayAspect(e.path()), 4.0 / 3.0, 0.02) << e.path();
      longest = std::max(longest, PlayingSeconds(e.path()));
    }
    EXPECT_GT(streams, 0) << vmbtest::ReadFile(rip / "rip.txt");
    // A show ending in a sound plays to the sound's end (a second a photo).
    if (c.sound > 0) EXPECT_NEAR(longest, double(kCameraNames.size()) + c.sound, 0.2);
    if (c.media == 1 && c.motion) {
      // Video CD packs the image tool takes as they are.
      EXPECT_EQ(imageTool.find("autopadding"), std::string::npos) << imageTool;
      // The middle slide, a black photo on the black ground: its row through
      // the middle is black from edge to edge.
      const fs::path frame = rip / "frame.gray";
      EXPECT_EQ(Shell("ffmpeg -nostdin -v error -y -ss 1.5 -i '" + (rip / "avseq01.mpg").string() +
                      "' -frames:v 1 -f rawvideo -pix_fmt gray '" + frame.string() + "' 2>&1"),
                "");
      const std::string pixels = vmbtest::ReadFile(frame);
      const int width = 352, height = c.tvSystem == 1 ? 288 : 240;
      ASSERT_EQ(pixels.size(), size_t(width) * height);
      const auto luma = [&](int x) { return int(static_cast<unsigned char>(pixels[size_t(height / 2) * width + x])); };
      std::string off;
      for (int x = 1; x < width; ++x)
        if (std::abs(luma(x) - luma(0)) > 8) off += " " + std::to_string(x) + ":" + std::to_string(luma(x));
      EXPECT_EQ(off, "") << "columns:luma unlike the ground's " << luma(0);
    }
    // The data sectors as a file system.
    iso = kept / "cooked.iso";
    std::ifstream raw(disc, std::ios::binary);
    std::ofstream cooked(iso, std::ios::binary);
    std::vector<char> sector(2352);
    while (raw.read(sector.data(), 2352)) cooked.write(sector.data() + 24, 2048);
  }
  // The copies of the photos, by name.
  const std::string files = Shell("xorriso -indev '" + iso.string() + "' -find / -type f 2>&1");
  for (const std::string& name : c.listed) EXPECT_NE(files.find("/" + name + "'"), std::string::npos) << name << "\n" << files;
  if (pc) {
    // Of the libraries, a PC disc carries the program's own and the
    // toolkit's (the desktop's are the computer's), and it takes no more
    // room than those files and the show's: a few megabytes for the file
    // system and the small files.
    const fs::path program = VMB_BIN_DIR;
    std::uintmax_t carried = fs::file_size(program / "Showplayer") + fs::file_size(program / "Discstart");
    std::vector<std::string> names;
    std::istringstream lines(files);
    for (std::string line; std::getline(lines, line);)
      if (const size_t at = line.find("/Kavlo/lib/"); at != std::string::npos)
        names.push_back(line.substr(at + 11, line.rfind('\'') - at - 11));
    // The toolkit's libraries where the loader finds them for the program's
    // files on the disc.
    std::string ldd = "ldd '" + (program / "Showplayer").string() + "'";
    for (const std::string& name : names)
      if (fs::is_regular_file(program / name)) ldd += " '" + (program / name).string() + "'";
    std::map<std::string, fs::path> toolkit;
    std::istringstream linked(Shell(ldd + " 2>&1"));
    for (std::string line; std::getline(linked, line);) {
      const size_t name = line.find("libwx_"), arrow = line.find(" => /");
      if (name == std::string::npos || arrow == std::string::npos || name > arrow) continue;
      toolkit[line.substr(name, line.find(' ', name) - name)] = line.substr(arrow + 4, line.find(" (", arrow) - arrow - 4);
    }
    int libraries = 0, toolkits = 0;
    for (const std::string& name : names) {
      std::error_code ec;
      if (toolkit.count(name)) {
        carried += fs::file_size(toolkit[name], ec);
        ++toolkits;
        continue;
      }
      EXPECT_TRUE(fs::is_regular_file(program / name, ec)) << name << " is neither the program's nor the toolkit's";
      carried += fs::file_size(program / name, ec);
      ++libraries;
    }
    EXPECT_GT(libraries, 10) << files;
    EXPECT_EQ(toolkits, int(toolkit.size())) << files;
    EXPECT_GE(toolkits, 2) << files;
    for (const auto& e : fs::directory_iterator(fs::path(package).parent_path()))
      if (e.is_regular_file()) carried += e.file_size();
    EXPECT_LE(fs::file_size(disc), carried + (4u << 20)) << "bytes; the program's files and the show take " << carried;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, DiscKindTest,
    ::testing::Values(
        DiscKindCase{"DvdOfStills", "WritdOridiVCD2", 0, 0, false, true, "disc.iso", kCameraNames},
        DiscKindCase{"DvdWithMotion", "WritdOridiVCD2", 0, 1, true, true, "disc.iso", kCameraNames, 1},
        DiscKindCase{"VideoCd", "WritdOridiVCD2", 1, 0, false, true, "disc.bin", kCameraNames},
        DiscKindCase{"VideoCdEndingInASound", "WritdOridiVCD2", 1, 1, false, true, "disc.bin", kCameraNames, 4},
        DiscKindCase{"VideoCdWithMotion", "WritdOridiVCD2", 1, 0, true, true, "disc.bin", kCameraNames, 0, true},
        DiscKindCase{"SuperVideoCd", "WritdOridiVCD2", 2, 1, false, false, "disc.bin",
                     {"PENTAX_1.JPG", "ETEANO_1.JPG", "IMG_0042.JPG"}},
        DiscKindCase{"PcDisc", "WritePCDisc", 0, 0, false, true, "disc.iso", kCameraNames}),
    [](const ::testing::TestParamInfo<DiscKindCase>& info) { return std::string(info.param.name); });

TEST_F(DiscWizardTest, AnyKindButZeroIsTheVideoDiscWizardAndTheSmallExports) {
  const std::string package = MakePackage(1);
  const WVCDREQUEST request{8, 2};
  DialogScript script;
  script.Do([](wxDialog* d) { EXPECT_NE(d->FindWindow(1025), nullptr) << "the video disc page"; }).Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return Export<ExFn>("WritdOridiVCDEx")(nullptr, package.c_str(), &request); }), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  auto available = Export<int (*)(int)>("IsCDRWAvailable");
  for (int arg : {0, 1, -1}) EXPECT_EQ(available(arg), 0);
  std::vector<std::string> names{"kept"};
  Export<void (*)(std::vector<std::string>&)>("GetCDRWNameArray")(names);
  EXPECT_EQ(names, std::vector<std::string>{"kept"});
}

// The wizards carry their own names as titles, and Escape in the open
// drop-down list closes only the list.
TEST_F(DiscWizardTest, TitlesAndEscapeInTheOpenList) {
  const std::string package = MakePackage(1);
  std::vector<std::string> titles;
  bool listOpened = false, listClosed = false, sheetKept = false;
  DialogScript video;
  video
      .Do([&](wxDialog* d) {
        titles.push_back(d->GetTitle().utf8_string());
        auto* combo = dynamic_cast<wxOwnerDrawnComboBox*>(d->FindWindow(1025));
        ASSERT_NE(combo, nullptr);
        combo->SetFocus();
        combo->Popup();
        listOpened = vmbuitest::PumpUntil([&] { return combo->IsPopupShown(); }, "the list open");
        wxUIActionSimulator keys;
        keys.Char(WXK_ESCAPE);
        listClosed = vmbuitest::PumpUntil([&] { return !combo->IsPopupShown(); }, "the list closed");
        vmbuitest::PumpPending();
        sheetKept = d->IsShown() && d->IsModal();
      })
      .Press(IDCANCEL);
  EXPECT_EQ(video.Run([&] { return Export<WizardFn>("WritdOridiVCD2")(nullptr, package.c_str()); }), 1);
  EXPECT_TRUE(video.Errors().empty()) << video.Errors().front();
  EXPECT_TRUE(listOpened);
  EXPECT_TRUE(listClosed);
  EXPECT_TRUE(sheetKept) << "Escape in the list left the wizard open";
  DialogScript pc;
  pc.Do([&](wxDialog* d) { titles.push_back(d->GetTitle().utf8_string()); }).Press(IDCANCEL);
  EXPECT_EQ(pc.Run([&] { return Export<WizardFn>("WritePCDisc")(nullptr, package.c_str()); }), 1);
  EXPECT_EQ(titles, (std::vector<std::string>{"Make a Slideshow Disc", "Make a Slideshow for a PC Disc"}));
}

}  // namespace
