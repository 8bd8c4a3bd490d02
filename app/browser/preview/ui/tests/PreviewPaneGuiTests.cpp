// The preview pane under a real display: a picture through the embedded
// viewer, a video and a sound played by the media control, and a folder and
// another file shown as their icon and texts.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Inview/Inview.h"
#include "appcore/FileKinds.h"
#include "platform/ResourceLibrary.h"
#include "preview/PanelRules.h"
#include "previewui/ImagePreviewPanel.h"
#include "previewui/MediaPreviewPanel.h"
#include "previewui/OtherPreviewPanels.h"
#include "previewui/PreviewPane.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "k32videotest/VideoMaker.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using vmbuitest::PumpUntil;

namespace {

// A mono 16-bit WAV of `seconds` of a 440 Hz tone.
void WriteWav(const fs::path& path, double seconds, uint32_t rate = 8000) {
  // Half a second at the default rate makes 4000 samples, which is 8000 data bytes.
  const uint32_t samples = static_cast<uint32_t>(seconds * rate);
  std::vector<uint8_t> out;
  // Both writers put the low byte first, as WAV requires, whatever the byte order of the machine.
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  tag("RIFF");
  // The RIFF size leaves out its own tag and size field: the 44 header bytes less 8, plus the
  // samples. For 4000 samples that is 8036.
  u32(36 + samples * 2);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  // Format 1 is plain PCM, and the next 1 is the channel count. With 2 bytes a sample, the byte
  // rate below is twice the sample rate.
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  tag("data");
  u32(samples * 2);
  // The sine is cut to a signed sample first and then reinterpreted as unsigned, so negative
  // values keep their bit pattern. A peak of 8000 stays well inside the 16-bit range.
  for (uint32_t i = 0; i < samples; ++i)
    u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate))));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                               static_cast<std::streamsize>(out.size()));
}

// Each test gets a fresh frame, pane and scratch folder. The pane reaches its surroundings through
// the global preview services, which are pointed at members here, so a test can count the calls or
// replace a service before showing an item.
class PreviewPaneGui : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
    ASSERT_EQ(appcore::BuildImageExtensionList(), 1);
    ASSERT_EQ(appcore::LoadMediaExtensionLists(1), 1);  // as at the program's start
    PreviewServices& s = PreviewPaneServices();
    // The services are global, so they are reset before this fixture's own are set, and all are in
    // place before the pane is created.
    s = PreviewServices{};
    s.barShown = [this] { return bar_; };
    s.setBarShown = [this](bool on) { bar_ = on; };
    s.pauseLoader = [this] { ++paused_; };
    s.wakeLoader = [this] { ++woken_; };
    // The item is built from shown_, so that path must be set before the pane asks for its focus
    // item.
    s.focusItem = [this](BROWSERITEM* item) { return preview::MakePreviewItem(shown_, item); };
    s.folderReadOnly = [] { return false; };
    frame_ = new wxFrame(nullptr, wxID_ANY, "preview", wxPoint(10, 10), wxSize(420, 380));
    pane_ = new CPreviewPane(frame_, wxID_ANY);
    frame_->Show();
    ASSERT_TRUE(PumpUntil([&] { return frame_->IsShownOnScreen(); }, "frame shown"));
    dir_ = vmbtest::MakeScratchDir("preview");
  }
  void TearDown() override {
    // An assertion that fails early in SetUp leaves no frame, hence the check.
    if (frame_) frame_->Destroy();
    frame_ = nullptr;
    ResourceUiTest::TearDown();
    // The callbacks capture this fixture and must not outlive it. They are cleared last, so they
    // still work while the base class tears down.
    PreviewPaneServices() = PreviewServices{};
  }
  // shown_ is stored before ShowItem because the focusItem service reads it.
  void Show(const fs::path& path) {
    shown_ = path.string();
    pane_->ShowItem(shown_);
  }
  // The casts are unchecked: call these once the matching panel kind has been shown. Video and
  // sound use the same panel class under two kinds.
  CImagePreviewPanel* Image() { return static_cast<CImagePreviewPanel*>(pane_->Panel(kPanelImage)); }
  CVideoPreviewPanel* Media(int kind) { return static_cast<CVideoPreviewPanel*>(pane_->Panel(kind)); }
  // Decoding finishes through the event loop, so the test has to pump it. Both the image panel's
  // pending count and the pane's state must return to 0.
  bool Decoded() {
    return PumpUntil([&] { return Image()->Pending() == 0 && pane_->GetPanelState() == 0; }, "picture decoded");
  }

  wxFrame* frame_ = nullptr;
  CPreviewPane* pane_ = nullptr;
  fs::path dir_;
  std::string shown_;
  bool bar_ = true;
  int paused_ = 0;
  int woken_ = 0;
};

}  // namespace

TEST_F(PreviewPaneGui, ShowsAPictureWithItsZoomAndGivesTheLoaderBack) {
  const fs::path a = vmbtest::WritePicture(dir_ / "a.jpg", vmbtest::MakeGradient(800, 600, 3, 1),
                                           vmbtest::PictureFormat::Jpeg);
  const fs::path b = vmbtest::WritePicture(dir_ / "b.png", vmbtest::MakeGradient(300, 500, 3, 7),
                                           vmbtest::PictureFormat::Png);
  Show(a);
  EXPECT_EQ(pane_->GetPanelKind(), kPanelImage);
  ASSERT_TRUE(Decoded());
  // One picture shown means one pause and one wake: the loader is handed back after the decode.
  EXPECT_EQ(paused_, 1);
  EXPECT_EQ(woken_, 1);
  CImagePreviewPanel* panel = Image();
  EXPECT_TRUE(panel->IsShown());
  EXPECT_TRUE(panel->Bar()->Slider()->IsEnabled());
  EXPECT_TRUE(panel->Bar()->ToolBar()->GetToolEnabled(preview::cmd::kZoomIn));
  EXPECT_EQ(panel->Bar()->ToolBar()->FindById(preview::cmd::kSoundNote), nullptr);  // no note, no button
  EXPECT_TRUE(panel->Bar()->Text()->GetLabel().EndsWith("%"));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "preview-picture").empty());

  // Actual size by the bar's button reads 100% at slider position 15.
  panel->SendMessage(WM_COMMAND, preview::cmd::kActualSize, 0);
  EXPECT_EQ(panel->Bar()->Text()->GetLabel(), "100%");
  EXPECT_EQ(panel->Bar()->Slider()->GetValue(), 15);

  // Two pictures at once: the loader waits for the second decode.
  Show(b);
  Show(a);
  ASSERT_TRUE(Decoded());
  // The counters run on from the first picture. The two quick shows add one pause and one wake
  // together, giving 2; a pair for each picture would give 3.
  EXPECT_EQ(woken_, 2);
  EXPECT_EQ(paused_, 2);

  // Hiding the bar gives the information window the whole panel.
  panel->ShowBar(1);
  // ShowBar(1) hides the bar and ShowBar(0) brings it back. The change is seen here because the
  // panel stores it through the setBarShown service, which writes bar_.
  EXPECT_FALSE(bar_);
  EXPECT_EQ(panel->Info()->GetSize().y, panel->GetClientSize().y);
  panel->ShowBar(0);
  // The information window changes size again with the bar's return, so the picture must settle
  // before the height is compared. The bar takes 60 pixels of it.
  ASSERT_TRUE(Decoded());
  EXPECT_EQ(panel->Info()->GetSize().y, panel->GetClientSize().y - 60);

  // An empty path means that nothing is selected: no panel kind remains and the old panel is
  // hidden.
  pane_->ShowItem(std::string());
  EXPECT_EQ(pane_->GetPanelKind(), kPanelNone);
  EXPECT_FALSE(panel->IsShown());
}

TEST_F(PreviewPaneGui, PlaysAVideoAndStopsOnSelectionChange) {
  const fs::path clip = dir_ / "clip.avi";
  // 250 frames at 25 a second make a ten-second clip, and the player's range below counts those
  // frames.
  k32videotest::MakeVideo(clip, 160, 120, 250, 25);
  Show(clip);
  ASSERT_EQ(pane_->GetPanelKind(), kPanelVideo);
  CVideoPreviewPanel* panel = Media(kPanelVideo);
  ASSERT_TRUE(panel->Player().IsOpen());
  EXPECT_TRUE(panel->Player().HasVideo());
  EXPECT_EQ(panel->Player().Range(), 250);
  EXPECT_TRUE(panel->Bar()->ToolBar()->GetToolEnabled(preview::cmd::kPlay));
  EXPECT_TRUE(panel->Bar()->ToolBar()->GetToolState(preview::cmd::kStop));
  // The output keeps the clip's 4:3 shape inside the panel.
  const wxSize out = panel->Info()->GetSize();
  // A width of 400 should come with a height of 300; two pixels are allowed for rounding.
  EXPECT_NEAR(out.x * 3.0 / 4.0, out.y, 2.0);

  pane_->PlayMedia();
  // Ten seconds of clip: far longer than any pass of the event loop.
  ASSERT_TRUE(PumpUntil([&] { return panel->Player().IsPlaying() && panel->Player().Poll() > 10; }, "video playing"));
  EXPECT_TRUE(panel->TimerRunning());
  EXPECT_TRUE(panel->Bar()->ToolBar()->GetToolState(preview::cmd::kPlay));
  EXPECT_GT(panel->Bar()->Slider()->GetValue(), 0);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "preview-video").empty());

  // Pause keeps the place; from near the end the clip plays to its end
  // and stops there.
  panel->SendMessage(WM_COMMAND, preview::cmd::kPause, 0);
  EXPECT_TRUE(panel->Bar()->ToolBar()->GetToolState(preview::cmd::kPause));
  EXPECT_FALSE(panel->TimerRunning());
  // Ten frames remain after this seek, 0.4 seconds at 25 a second, so the wait for the end is
  // short.
  panel->Player().Seek(240);
  panel->SendMessage(WM_COMMAND, preview::cmd::kPlay, 0);
  ASSERT_TRUE(PumpUntil([&] { return panel->Player().IsStopped(); }, "clip ended"));

  // Another item: the video panel hides and its file is closed.
  const fs::path pic = vmbtest::WritePicture(dir_ / "p.jpg", vmbtest::MakeGradient(200, 150), vmbtest::PictureFormat::Jpeg);
  // The clip is started again so that the selection changes during playback. After a clip that had
  // already ended, the timer check below would prove nothing.
  pane_->PlayMedia();
  Show(pic);
  EXPECT_EQ(pane_->GetPanelKind(), kPanelImage);
  EXPECT_FALSE(panel->IsShown());
  EXPECT_FALSE(panel->Player().IsOpen());
  EXPECT_FALSE(panel->TimerRunning());
  ASSERT_TRUE(Decoded());
}

TEST_F(PreviewPaneGui, PlaysASoundAndShowsItsTexts) {
  const fs::path wav = dir_ / "tone.wav";
  // Two seconds at 8000 samples a second, which the panel must show as 0:00:02.
  WriteWav(wav, 2.0);
  Show(wav);
  ASSERT_EQ(pane_->GetPanelKind(), kPanelAudio);
  CVideoPreviewPanel* panel = Media(kPanelAudio);
  ASSERT_TRUE(panel->Player().IsOpen());
  EXPECT_FALSE(panel->Player().IsLooping());
  const std::vector<std::string> lines = panel->Info()->Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FALSE(lines[0].empty());
  EXPECT_EQ(lines[1], "0:00:02");
  // The sound lasts two seconds, and on a loaded machine one pass of the
  // event loop can outlast the rest of it after the first quarter second:
  // the wait for it playing also ends when it has played and stopped, or it
  // would wait for a moment already gone.
  pane_->PlayMedia();
  // started remembers that playback was seen at least once. Without it, the stopped state before
  // the start would pass for the end.
  bool started = false;
  // The end needs both the stopped player and the stopped timer, as the panel may still be polling
  // when the player has finished.
  const auto ended = [&] { return panel->Player().IsStopped() && !panel->TimerRunning(); };
  ASSERT_TRUE(PumpUntil(
      [&] {
        started = started || panel->Player().IsPlaying();
        return (panel->Player().IsPlaying() && panel->Player().Poll() > 2000) || (started && ended());
      },
      "sound playing"));
  // The wait above may also have ended because the sound was over, so the picture is taken only
  // while it still plays.
  if (panel->Player().IsPlaying()) EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "preview-audio").empty());
  ASSERT_TRUE(PumpUntil(ended, "sound ended"));
  EXPECT_TRUE(panel->Bar()->ToolBar()->GetToolState(preview::cmd::kStop));
}

TEST_F(PreviewPaneGui, ShowsAFolderAndAnOtherFileWithTheirTexts) {
  fs::create_directories(dir_ / "Holiday");
  Show(dir_ / "Holiday");
  ASSERT_EQ(pane_->GetPanelKind(), kPanelOtherFile);
  auto* panel = static_cast<CFilePreviewPanel*>(pane_->Panel(kPanelOtherFile));
  std::vector<std::string> lines = panel->Info()->Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "File Folder");
  // A folder has no size to show, yet its line is kept empty, so the third text stays in the same
  // place for folders and files.
  EXPECT_TRUE(lines[1].empty());
  EXPECT_FALSE(lines[2].empty());
  EXPECT_TRUE(panel->FileBarWnd()->OpenAllowed());
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "preview-folder").empty());

  const fs::path notes = dir_ / "notes.txt";
  // The temporary stream closes at the end of the statement, so all 3000 bytes are on disk before
  // the pane looks. That is enough for the size to read in KB.
  std::ofstream(notes) << std::string(3000, 'x');
  Show(notes);
  lines = panel->Info()->Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_FALSE(lines[0].empty());
  EXPECT_NE(lines[1].find("KB"), std::string::npos) << lines[1];
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "preview-other-file").empty());

  // An object file of the photo editor opens only when the editor exists.
  const fs::path kfo = dir_ / "work.kfo";
  std::ofstream(kfo) << "x";
  Show(kfo);
  EXPECT_EQ(pane_->GetPanelKind(), kPanelOtherFile);
  EXPECT_TRUE(panel->EditorMode());
  // The expected value follows the editor path that the panel found, so the test holds on machines
  // with and without the editor.
  EXPECT_EQ(panel->FileBarWnd()->OpenAllowed(), !panel->EditorPath().empty());
}

TEST_F(PreviewPaneGui, PictureWithASoundOfItsNamePlaysIt) {
  // The service captures this flag by reference, so changing it later changes the answer without
  // installing the service again.
  bool associate = false;
  PreviewPaneServices().associateSound = [&] { return associate; };
  const fs::path pic = vmbtest::WritePicture(dir_ / "IMG1.jpg", vmbtest::MakeGradient(320, 240, 3, 5),
                                             vmbtest::PictureFormat::Jpeg);
  // The extension is in capitals while the picture's is not, and the note's path is later expected
  // with the same spelling as on disk.
  WriteWav(dir_ / "IMG1.WAV", 0.5);
  Show(pic);
  ASSERT_TRUE(Decoded());
  CImagePreviewPanel* panel = Image();
  EXPECT_TRUE(panel->SoundNote().empty());  // only by the preference
  EXPECT_EQ(panel->Bar()->ToolBar()->FindById(preview::cmd::kSoundNote), nullptr);

  associate = true;
  // The path is the same as before, so this also checks that showing an item again looks for its
  // sound anew.
  pane_->ShowItem(shown_, 0);
  ASSERT_TRUE(Decoded());
  EXPECT_EQ(panel->SoundNote(), (dir_ / "IMG1.WAV").string());
  // The button must exist before its state is asked for, so these two checks stop the test when
  // they fail.
  ASSERT_NE(panel->Bar()->ToolBar()->FindById(preview::cmd::kSoundNote), nullptr);
  ASSERT_TRUE(panel->Bar()->ToolBar()->GetToolEnabled(preview::cmd::kSoundNote));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "preview-picture-with-sound").empty());
  panel->SendMessage(WM_COMMAND, preview::cmd::kSoundNote, 0);
  EXPECT_TRUE(panel->SoundPlayer().IsPlaying());
  EXPECT_TRUE(panel->Bar()->ToolBar()->GetToolState(preview::cmd::kSoundNote));
  // The button springing back is the visible sign that the half-second note has ended; the player
  // must then agree that it has stopped.
  ASSERT_TRUE(PumpUntil([&] { return !panel->Bar()->ToolBar()->GetToolState(preview::cmd::kSoundNote); },
                        "sound note played"));
  EXPECT_TRUE(panel->SoundPlayer().IsStopped());

  // Playing again and leaving the picture closes the note.
  panel->SendMessage(WM_COMMAND, preview::cmd::kSoundNote, 0);
  // A note that has played to its end can be started again, and leaving the picture during
  // playback must close the file, not just stop it.
  EXPECT_TRUE(panel->SoundPlayer().IsPlaying());
  pane_->ShowItem(std::string());
  EXPECT_FALSE(panel->SoundPlayer().IsOpen());
}

TEST_F(PreviewPaneGui, SlideshowPackagePagesThroughItsSlides) {
  std::vector<std::string> pictures;
  for (int i = 0; i < 3; ++i)
    pictures.push_back(vmbtest::WritePicture(dir_ / ("s" + std::to_string(i) + ".jpg"),
                                             vmbtest::MakeGradient(400, 300, 3, 10 + i), vmbtest::PictureFormat::Jpeg)
                           .string());
  const fs::path show = dir_ / "trip.kes";
  const fs::path single = dir_ / "one.kes";
  const fs::path broken = dir_ / "broken.kes";
  // The content does not matter, because the loadSlideshow service below answers by path alone.
  for (const fs::path& p : {show, single, broken}) std::ofstream(p) << "package";
  PreviewServices& s = PreviewPaneServices();
  // The three packages give three cases: broken fails and adds no slides, show has three, and
  // single has one.
  s.loadSlideshow = [&](const std::string& package, std::vector<PreviewServices::Slide>* slides) {
    if (package == broken.string()) return false;
    const size_t n = package == show.string() ? 3 : 1;
    for (size_t i = 0; i < n; ++i) slides->push_back({0, pictures[i], "Slide " + std::to_string(i + 1)});
    return true;
  };
  s.thumbSize = [](int* w, int* h) {
    *w = 4;
    *h = 3;
  };
  int thumbnails = 0;
  // Counting the calls lets the test tell a picture made anew from one that was merely stretched.
  s.makeThumbnail = [&](const std::string& path, bool, int w, int h) {
    ++thumbnails;
    vmbtest::Picture p = vmbtest::MakeGradient(w, h, 3, static_cast<int>(path.size()));
    const std::string bmp = vmbtest::EncodeBmp(p);  // a packed DIB after the 14-byte file header
    return std::vector<uint8_t>(bmp.begin() + 14, bmp.end());
  };

  Show(show);
  ASSERT_EQ(pane_->GetPanelKind(), kPanelSlideshow);
  auto* panel = static_cast<CSlideshowPreviewPanel*>(pane_->Panel(kPanelSlideshow));
  CSlideshowBar* bar = panel->SlideBar();
  EXPECT_EQ(panel->Count(), 3);
  EXPECT_TRUE(panel->Picture().IsOk());
  EXPECT_FALSE(bar->IsControlEnabled(preview::cmd::kSlidePrevious));
  EXPECT_TRUE(bar->IsControlEnabled(preview::cmd::kSlideNext));
  // The caption counts from 1 while Current counts from 0, and it ends with the picture's path,
  // not the title that the loader gave.
  EXPECT_EQ(bar->Caption()->GetLabel().utf8_string(), "Slide 1 of 3: " + pictures[0]);
  pane_->OnPanelCommand(preview::cmd::kSlideNext);
  EXPECT_EQ(panel->Current(), 1);
  EXPECT_TRUE(bar->IsControlEnabled(preview::cmd::kSlidePrevious));
  EXPECT_TRUE(bar->IsControlEnabled(preview::cmd::kSlideNext));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "preview-slideshow").empty());
  pane_->OnPanelCommand(preview::cmd::kSlideNext);
  // Current stays at 2, the last index of three slides.
  pane_->OnPanelCommand(preview::cmd::kSlideNext);  // past the last: nothing
  EXPECT_EQ(panel->Current(), 2);
  EXPECT_FALSE(bar->IsControlEnabled(preview::cmd::kSlideNext));
  CCmdUI ui(preview::cmd::kSlideNext);
  // The command's update handler must give the same answer as the bar's button: handled, but
  // disabled on the last slide.
  EXPECT_EQ(pane_->OnUpdatePanelCommand(&ui), 1);
  EXPECT_FALSE(ui.m_bEnabled);

  // A bigger pane makes the slide's picture again at the new size.
  const wxSize before = panel->Picture().GetSize();
  // The count is taken before the resize, so a higher one afterwards shows that the thumbnail
  // service was asked again.
  const int made = thumbnails;
  frame_->SetSize(wxSize(600, 520));
  ASSERT_TRUE(PumpUntil([&] { return panel->Picture().IsOk() && panel->Picture().GetSize() != before; },
                        "slide made again"));
  EXPECT_GT(thumbnails, made);
  EXPECT_GT(panel->Picture().GetWidth(), before.GetWidth());

  // The pane keeps one slideshow panel and loads the new package into it, so the panel and bar
  // pointers from above stay in use. A single slide leaves nowhere to go in either direction.
  Show(single);
  EXPECT_EQ(panel->Count(), 1);
  EXPECT_FALSE(bar->IsControlEnabled(preview::cmd::kSlidePrevious));
  EXPECT_FALSE(bar->IsControlEnabled(preview::cmd::kSlideNext));
  // A failed load must also clear what the previous package left: no slides, no caption and
  // nothing to play.
  Show(broken);
  EXPECT_EQ(panel->Count(), 0);
  EXPECT_FALSE(bar->IsControlEnabled(preview::cmd::kSlidePlay));
  EXPECT_TRUE(bar->Caption()->GetLabel().empty());
}

TEST_F(PreviewPaneGui, DocumentShowsItsFirstPageAsAPicture) {
  const fs::path doc = dir_ / "letter.pdf";
  // The file need not be a real PDF, since the page picture comes from the documentPage service.
  std::ofstream(doc) << "%PDF-1.4 not really";
  const fs::path page = vmbtest::WritePicture(dir_ / "page.jpg", vmbtest::MakeGradient(123, 77), vmbtest::PictureFormat::Jpeg);
  BROWSERITEM item{};
  // The item starts zeroed and at most size minus one bytes are copied, so the name stays
  // terminated.
  std::strncpy(item.szName, "letter.pdf", sizeof item.szName - 1);
  item.nKind = BI_KIND_IMAGE;
  // The image kind together with the document flag makes the pane ask for a page and show it in
  // the image panel.
  item.dwFlags = BI_FLAG_DOCUMENT;
  PreviewServices& s = PreviewPaneServices();
  // This replaces the fixture's version, which builds its item from shown_; this test never sets
  // that path and needs the document flag.
  s.focusItem = [&](BROWSERITEM* out) {
    *out = item;
    return true;
  };
  std::string asked;
  s.documentPage = [&](const std::string& document, std::string* jpeg) {
    asked = document;
    *jpeg = page.string();
    return true;
  };
  pane_->ShowItem(&item, dir_.string(), 1, 1);
  ASSERT_EQ(pane_->GetPanelKind(), kPanelImage);
  ASSERT_TRUE(Decoded());
  // The service must receive the full path, joined from the folder and the item's name.
  EXPECT_EQ(asked, doc.string());
  INVIEWSTATE state{};
  ASSERT_EQ(InviewCommand(Image()->Info()->GetSafeHwnd(), INVIEW_CMD_STATE, reinterpret_cast<INT_PTR>(&state), 0), 1);
  // The viewer reports the size of page.jpg, 123 by 77, which shows that it opened the page
  // picture and not the document itself.
  EXPECT_EQ(state.nWidth, 123);
  EXPECT_EQ(state.nHeight, 77);
}
