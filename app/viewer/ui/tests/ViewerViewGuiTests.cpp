// The viewer window over the embedded viewer: paging, read-ahead pictures
// handed over, the question at the end of the list and closing.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "Inview/Inview.h"
#include "appcore/FileKinds.h"
#include "appcore/Preferences.h"
#include "kExifLib/kExifLib.h"
#include "platform/ResourceLibrary.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "viewerui/ViewerView.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using vmbuitest::PumpUntil;

namespace {

class ViewerViewGui : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_NE(lib_, nullptr);
    previous_ = AfxGetResourceHandle();
    AfxSetResourceHandle(lib_);
    ASSERT_EQ(appcore::BuildImageExtensionList(), 1);  // as at the program's start
    prefs_.ConfirmWhenEndOfFolder = 1;
    prefs_.Resize = 1;
    prefs_.ZoomRatio = 1;
    frame_ = new wxFrame(nullptr, wxID_ANY, "viewer", wxPoint(10, 10), wxSize(640, 480));
    viewer::CViewerView::Host host;
    host.close = [this] { ++closed_; };
    view_ = new viewer::CViewerView(frame_, prefs_, host);
    frame_->Show();
    ASSERT_TRUE(PumpUntil([&] { return frame_->IsShownOnScreen(); }, "frame shown"));
    const fs::path dir = vmbtest::MakeScratchDir("pictures");
    for (int i = 0; i < 4; ++i) {
      vmbtest::Picture p = vmbtest::MakeGradient(800, 600, 3, i * 60);
      paths_.push_back(vmbtest::WritePicture(dir / ("p" + std::to_string(i) + ".jpg"), p, vmbtest::PictureFormat::Jpeg).string());
    }
  }
  void TearDown() override {
    if (view_) view_->Prefetch().Stop(true);
    UiTest::TearDown();
    AfxSetResourceHandle(previous_);
    if (lib_) FreeResourceLibrary(lib_);
  }
  // Waits until the shown picture has been decoded and its neighbours read.
  bool Settled() {
    return PumpUntil([&] { return view_->PictureReady(); }, "picture shown", std::chrono::seconds(20)) &&
           PumpUntil(
               [&] {
                 view_->Prefetch().WaitIdle();
                 return true;
               },
               "read-ahead");
  }

  HINSTANCE lib_ = LoadResourceLibrary("Vmb_Res");
  HINSTANCE previous_ = nullptr;
  appcore::CPreferences prefs_;
  wxFrame* frame_ = nullptr;
  viewer::CViewerView* view_ = nullptr;
  std::vector<std::string> paths_;
  int closed_ = 0;
};

}  // namespace

TEST_F(ViewerViewGui, StepsThroughTheFolderWithReadAheadPicturesAndAsksAtTheEnd) {
  ASSERT_TRUE(view_->Open(paths_, 0));
  ASSERT_TRUE(Settled());
  EXPECT_FALSE(view_->LastFromPrefetch());
  EXPECT_EQ(view_->Prefetch().CachedNames(), (std::vector<std::string>{paths_[1], paths_[3]}));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "viewer-view-first").empty());

  for (int i = 1; i < 4; ++i) {
    view_->SendMessage(WM_COMMAND, viewer::kCmdNext, 0);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(view_->List().CurrentIndex(), i);
    EXPECT_TRUE(view_->LastFromPrefetch()) << i;
  }
  INVIEWSTATE s{};
  ASSERT_EQ(InviewCommand(view_->GetSafeHwnd(), INVIEW_CMD_STATE, reinterpret_cast<INT_PTR>(&s), 0), 1);
  EXPECT_EQ(s.nWidth, 800);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "viewer-view-last").empty());

  // Next on the last picture asks; "stay" keeps the picture.
  vmbuitest::DialogScript script;
  script.Do([](wxDialog* d) {
    wxCommandEvent click(wxEVT_BUTTON, viewer::kFirstChoiceButton + 3);
    d->FindWindow(viewer::kFirstChoiceButton + 3)->GetEventHandler()->ProcessEvent(click);
  });
  script.Run([&] { return static_cast<INT_PTR>(view_->GoNext(false)); });
  EXPECT_TRUE(script.Errors().empty());
  EXPECT_EQ(view_->List().CurrentIndex(), 3);
  EXPECT_EQ(prefs_.ActionWhenEndOfFolder, 3);

  // Next with wrap shows the first picture; a double click closes.
  view_->GoNext(true);
  EXPECT_EQ(view_->List().CurrentIndex(), 0);
  ASSERT_TRUE(Settled());
  view_->SendMessage(WM_LBUTTONDOWN, 0, 0);
  view_->SendMessage(WM_LBUTTONDBLCLK, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return closed_ == 1; }, "closed"));
  EXPECT_FALSE(view_->IsOpen());
  EXPECT_TRUE(view_->Prefetch().CachedNames().empty());
}

TEST_F(ViewerViewGui, DroppedPicturesGoBeforeTheCurrentOneAndTheSlideShowMovesOn) {
  ASSERT_TRUE(view_->Open({paths_[0], paths_[1]}, 1));
  ASSERT_TRUE(Settled());
  const fs::path notes = fs::path(paths_[0]).parent_path() / "notes.txt";
  std::ofstream(notes) << "text";
  EXPECT_FALSE(view_->DropFiles({notes.string()}));
  EXPECT_TRUE(view_->DropFiles({notes.string(), paths_[3], notes.string()}));
  ASSERT_TRUE(PumpUntil([&] { return view_->PictureReady(); }, "dropped picture shown"));
  ASSERT_EQ(view_->List().Count(), 3);
  EXPECT_EQ(view_->List().CurrentIndex(), 1);
  EXPECT_EQ(*view_->List().Current(), paths_[3]);

  // No delay: the slide show moves on every half second.
  prefs_.AutoAdvDelay = 0;
  view_->SendMessage(WM_COMMAND, viewer::kCmdAutoAdvance, 0);
  EXPECT_TRUE(view_->AutoAdvance());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(PumpUntil([&] { return view_->List().CurrentIndex() == 2; }, "slide show moved", std::chrono::seconds(5)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
  view_->SendMessage(WM_COMMAND, viewer::kCmdAutoAdvance, 0);
  EXPECT_FALSE(view_->AutoAdvance());
}

namespace {

// A mono 16-bit tone of the given length.
void WriteTone(const fs::path& path, double seconds, uint32_t rate = 8000) {
  const auto samples = static_cast<uint32_t>(seconds * rate);
  std::string out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
  };
  out += "RIFF";
  u32(36 + samples * 2);
  out += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out += "data";
  u32(samples * 2);
  for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i % 40) * 400));
  std::ofstream(path, std::ios::binary) << out;
}

}  // namespace

TEST_F(ViewerViewGui, AVoiceNoteStoredInThePicturePlaysWithItAndItsLengthIsKept) {
  const fs::path wav = fs::path(paths_[1]).parent_path() / "note-source.wav";
  WriteTone(wav, 2.2);
  EXIFHANDLE h = kExifLoadFile(paths_[1].c_str());
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(kExifSetAudioFile(h, wav.string().c_str()), 0);
  ASSERT_EQ(kExifSaveFile(h, paths_[1].c_str()), 0);
  kExifDestroy(h);
  fs::remove(wav);

  prefs_.PlaySound = 1;
  ASSERT_TRUE(view_->Open(paths_, 0));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(view_->AudioSeconds(), 0u);
  view_->SendMessage(WM_COMMAND, viewer::kCmdNext, 0);
  ASSERT_TRUE(PumpUntil([&] { return view_->PictureReady() && view_->List().CurrentIndex() == 1; }, "second picture"));
  EXPECT_EQ(view_->AudioSeconds(), 3u);  // 2.2 seconds, rounded up
  EXPECT_TRUE(view_->AudioPlaying());
  view_->SendMessage(WM_COMMAND, viewer::kCmdNext, 0);
  ASSERT_TRUE(PumpUntil([&] { return view_->List().CurrentIndex() == 2; }, "third picture"));
  EXPECT_EQ(view_->AudioSeconds(), 0u);
  EXPECT_FALSE(view_->AudioPlaying());  // the note stops with its picture

  // Without the preference the note stays silent.
  prefs_.PlaySound = 0;
  view_->SendMessage(WM_COMMAND, viewer::kCmdPrevious, 0);
  ASSERT_TRUE(PumpUntil([&] { return view_->PictureReady() && view_->List().CurrentIndex() == 1; }, "back"));
  EXPECT_EQ(view_->AudioSeconds(), 0u);
  EXPECT_FALSE(view_->AudioPlaying());
}

