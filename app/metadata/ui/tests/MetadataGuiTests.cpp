// The metadata windows on a display, driven by control number: the EXIF
// report dialog and the rank dialog.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <sys/stat.h>

#include "ExifTestSupport.h"
#include "VmbExif/VmbExif.h"
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "metadataui/AudioNoteDlg.h"
#include "metadataui/DescriptionBar.h"
#include "metadataui/DescriptionDlg.h"
#include "metadataui/ExifEditDlg.h"
#include "metadataui/ExifReportDlg.h"
#include "metadataui/RankDlg.h"
#include "metadataui/RotatorWindows.h"
#include "metadataui/SmallFileDialogs.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "platform/uiframe/DialogControls.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "testing/TestEnvironment.h"
#include "vmbDesc/CvmbDescList.h"
#include "vmbDesc/vmbDesc.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using vmbuitest::DialogScript;

namespace {

// Gives each test the resources, an application name for the dialogs that use it as their title,
// and a recorder that answers message boxes from a queue. Without the recorder a box would wait
// for a user and the test would hang.
class MetadataGui : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
    platform::ui::SetApplicationName("Photo Studio");
    boxes_ = std::make_unique<vmbuitest::MessageBoxRecorder>();
  }
  void TearDown() override {
    // The recorder goes first, while the base class's set-up still stands.
    boxes_.reset();
    ResourceUiTest::TearDown();
  }
  std::unique_ptr<vmbuitest::MessageBoxRecorder> boxes_;
};

// Returns a script step that saves a screenshot and fails if none was written. The step runs later
// and keeps only the pointer, so the name must outlive the script; string literals do.
auto Shot(const char* name) {
  return [name](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, name).empty()); };
}

std::string FirstError(const DialogScript& s) { return s.Errors().empty() ? "" : s.Errors()[0]; }

}  // namespace

TEST_F(MetadataGui, ExifReportWritesChosenColumnsAndAsksBeforeReplacing) {
  const fs::path dir = vmbtest::MakeScratchDir("photos");
  const fs::path a = exiftest::CopyCameraFile("CanonEOS450D.jpg", dir);
  const fs::path b = exiftest::CopyCameraFile("NikonD70.jpg", dir);
  {
    CExifReportDlg dlg;
    dlg.m_paths = {a.string(), b.string()};
    dlg.m_folder = dir.string();
    DialogScript script;
    // 581 ticks all the columns and 582 clears them again, so only 521 and 530 reach the report.
    // They are the path and the dimensions.
    script.Press(581).Do(Shot("exif-report-all")).Press(582).Check(521, BST_CHECKED).Check(530, BST_CHECKED)
        .Do(Shot("exif-report")).Press(IDOK);
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
    EXPECT_TRUE(script.Errors().empty()) << FirstError(script);
    EXPECT_EQ(dlg.m_reportPath, (dir / "Report.csv").string());
  }
  // Every field is quoted, lines end in CR LF, and the pictures follow the order of m_paths.
  EXPECT_EQ(vmbtest::ReadFile(dir / "Report.csv"),
            "\"Path\",\"Dimensions\"\r\n\"" + a.string() + "\",\"64 x 48\"\r\n\"" + b.string() + "\",\"64 x 48\"\r\n");
  // The only box is the note that the report was written. Report.csv was new, so no question about
  // replacing it came first.
  ASSERT_EQ(boxes_->Count(), 1u);
  EXPECT_NE(boxes_->Texts()[0].find("Report.csv"), std::string::npos);

  // Again as text: the existing CSV is not touched; a TXT beside it is new.
  // Then CSV once more: the replace question answered No keeps the dialog
  // open and the old report.
  boxes_->Clear();
  // This answers the question about replacing Report.csv, which the first part of the test left in
  // the folder.
  boxes_->QueueAnswer(IDNO);
  CExifReportDlg again;
  again.m_paths = {a.string()};
  again.m_folder = dir.string();
  DialogScript script;
  script.Check(529, BST_CHECKED).Press(IDOK).Do([](wxDialog* d) { EXPECT_TRUE(d->IsShown()); }).Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return again.DoModal(); }), IDCANCEL);
  EXPECT_TRUE(script.Errors().empty()) << FirstError(script);
  ASSERT_EQ(boxes_->Count(), 1u);
  EXPECT_NE(boxes_->Texts()[0].find("already exists"), std::string::npos);
  // The second dialog had only column 529 ticked, so the dimensions would be gone if the file had
  // been replaced.
  EXPECT_NE(vmbtest::ReadFile(dir / "Report.csv").find("64 x 48"), std::string::npos);
}

TEST_F(MetadataGui, RankDialogShowsAndTakesTheRank) {
  CRankDlg dlg;
  // The rank is preset by control number, and the same kind of number comes back after OK.
  dlg.m_nSelected = 502;
  DialogScript script;
  script.Do([](wxDialog* d) { EXPECT_EQ(static_cast<CRankDlg*>(d)->IsDlgButtonChecked(502), BST_CHECKED); })
      .Do(Shot("rank"))
      .Set(503, "1")
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
  EXPECT_TRUE(script.Errors().empty()) << FirstError(script);
  EXPECT_EQ(dlg.m_nSelected, 503);
}

TEST_F(MetadataGui, ReadOnlyQuestionAnswersForSeveralFiles) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path a = exiftest::CopyCameraFile("CanonEOS450D.jpg", dir);
  const fs::path b = exiftest::CopyCameraFile("NikonD70.jpg", dir);
  ::chmod(a.c_str(), 0444);
  ::chmod(b.c_str(), 0444);
  // There is no owner window here, so the question and the messages appear without a parent.
  CRotatorWndPrompts prompts(nullptr);
  metadata::CImageRotator rotator(prompts);
  rotator.multiFile = TRUE;
  std::string text;
  DialogScript yesToAll;
  yesToAll.Read(602, &text).Do(Shot("read-only-question")).Press(582);
  // RotateFile opens the question itself and waits for the answer, so the whole call runs inside
  // the script.
  EXPECT_EQ(yesToAll.Run([&] { return rotator.RotateFile(a.c_str(), metadata::kRotate90, nullptr); }), 0);
  EXPECT_TRUE(yesToAll.Errors().empty()) << FirstError(yesToAll);
  EXPECT_NE(text.find("read-only"), std::string::npos);
  EXPECT_NE(text.find(a.string()), std::string::npos);
  EXPECT_EQ(rotator.lastAnswer, metadata::kAnswerYesToAll);
  // A quarter turn swaps the sides, so 64x48 becomes 48x64. ExifTool reads the size from the file
  // on disk, independently of the rotator.
  EXPECT_EQ(exiftest::ExifTool(a, "ImageSize"), "48x64");

  // Cancel all stops the loop; a refused file shows its message.
  CRotatorWndPrompts cancelPrompts(nullptr);
  // The first rotator has a "yes to all" behind it in lastAnswer. A new object starts without it,
  // so the question appears again.
  metadata::CImageRotator second(cancelPrompts);
  second.multiFile = TRUE;
  DialogScript cancel;
  cancel.Press(IDCANCEL);
  cancel.Run([&] { return second.RotateFile(b.c_str(), metadata::kRotate90, nullptr); });
  EXPECT_EQ(second.lastAnswer, metadata::kAnswerCancelAll);
  // The cancelled picture keeps its original size.
  EXPECT_EQ(exiftest::ExifTool(b, "ImageSize"), "64x48");
  boxes_->Clear();
  metadata::CImageRotator third(cancelPrompts);
  // No x.kfo was put into the folder. The call has to end in a single message that names the file.
  third.RotateFile((dir / "x.kfo").c_str(), metadata::kRotate90, nullptr);
  ASSERT_EQ(boxes_->Count(), 1u);
  EXPECT_NE(boxes_->Texts()[0].find("x.kfo"), std::string::npos);
}

TEST_F(MetadataGui, ExifEditKeepsEachFileAndWritesAllOnOk) {
  const fs::path dir = vmbtest::MakeScratchDir("photos");
  const fs::path a = exiftest::CopyCameraFile("CanonEOS450D.jpg", dir);
  const fs::path b = exiftest::CopyCameraFile("NikonD70.jpg", dir);
  CExifEditDlg dlg;
  // The files are added before DoModal, and the dialog then steps through them in this order.
  ASSERT_TRUE(dlg.AddFile(a.c_str()));
  ASSERT_TRUE(dlg.AddFile(b.c_str()));
  std::string exposure, bias, line, nextFNumber;
  DialogScript script;
  script.Read(541, &exposure)
      .Read(543, &bias)
      .Read(601, &line)
      .Do([](wxDialog* d) {
        auto* c = static_cast<CDialog*>(d);
        // At the first of two files 722 is off, while 724 is on because another file follows.
        EXPECT_FALSE(c->GetDlgItem(722)->IsEnabled());
        EXPECT_TRUE(c->GetDlgItem(724)->IsEnabled());
      })
      .Do(Shot("exif-edit"))
      .Set(541, "1/125")
      .Set(742, "#1")
      .Do(Shot("exif-edit-thumbnail"))
      .Set(742, "#0")
      .Set(541, "1/0")
      .Press(724)  // refused: the exposure time is no number
      .Do([](wxDialog* d) { EXPECT_TRUE(static_cast<CDialog*>(d)->GetDlgItem(724)->IsEnabled()); })
      .Set(541, "1/125")
      .Press(724)
      .Read(542, &nextFNumber)
      .Do([](wxDialog* d) { EXPECT_FALSE(static_cast<CDialog*>(d)->GetDlgItem(724)->IsEnabled()); })
      .Set(542, "5.6")
      .Press(IDOK);
  // The script enters 1/0 on the way, which has no value. Pressing 724 then must not move on, and
  // 724 still being enabled shows that the first file is still current. With 1/125 restored the
  // same button goes to the second file, where 724 is off.
  EXPECT_EQ(script.Run([&] { return dlg.DoModal(0); }), IDOK);
  EXPECT_TRUE(script.Errors().empty()) << FirstError(script);
  EXPECT_EQ(exposure, "1/1000");
  EXPECT_EQ(bias, "-0.7");
  EXPECT_NE(line.find("CanonEOS450D.jpg"), std::string::npos);
  // This is the second picture's own value, read right after moving to it, so nothing was carried
  // over from the first.
  EXPECT_EQ(nextFNumber, "4.5");
  // The first file was edited and left before OK, the second was still on show when OK was
  // pressed. Both edits have to reach the disk.
  EXPECT_EQ(exiftest::ExifTool(a, "EXIF:ExposureTime"), "1/125");
  EXPECT_EQ(exiftest::ExifTool(b, "EXIF:FNumber"), "5.6");

  // Cancel asks first; No keeps the dialog, Yes closes it without writing.
  boxes_->QueueAnswer(IDNO);
  // Answers are used in the order they were queued: No for the first press of Cancel, Yes for the
  // second.
  boxes_->QueueAnswer(IDYES);
  CExifEditDlg cancel;
  cancel.AddFile(a.c_str());
  DialogScript c;
  c.Set(541, "1/30").Press(IDCANCEL).Do([](wxDialog* d) { EXPECT_TRUE(d->IsShown()); }).Press(IDCANCEL);
  EXPECT_EQ(c.Run([&] { return cancel.DoModal(0); }), IDCANCEL);
  // 1/125 was written by the first dialog. 1/30 here would mean that Cancel had saved.
  EXPECT_EQ(exiftest::ExifTool(a, "EXIF:ExposureTime"), "1/125");
}

TEST_F(MetadataGui, SmallFileQuestions) {
  // Replace all: the later files are answered without a question.
  CApplyToAllDlg all;
  DialogScript first;
  std::string text;
  // 582 is the button that answers for all files.
  first.Read(541, &text).Do(Shot("apply-to-all")).Press(582);
  EXPECT_EQ(first.Run([&] { return all.Ask("/photos/IMG1.WAV", ""); }), kApplyThis);
  EXPECT_TRUE(first.Errors().empty()) << FirstError(first);
  EXPECT_EQ(text, "/photos/IMG1.WAV");
  // No script is running here, so the call must return from the remembered answer without opening
  // a dialog.
  EXPECT_EQ(all.Ask("/photos/IMG2.WAV", ""), kApplyThis);

  // Skip asks again; Cancel stops.
  CApplyToAllDlg some;
  // Skip isn't remembered, so each of the two questions needs a script of its own.
  DialogScript skip, stop;
  skip.Press(583);
  stop.Press(IDCANCEL);
  EXPECT_EQ(skip.Run([&] { return some.Ask("/photos/IMG1.WAV", "Voice notes"); }), kApplySkip);
  // A null title is taken like an empty one and leaves the dialog's own title in place.
  EXPECT_EQ(stop.Run([&] { return some.Ask("/photos/IMG2.WAV", nullptr); }), kApplyStop);

  CPathMessageDlg exists;
  std::string shown;
  DialogScript other;
  other.Read(601, &shown).Do(Shot("path-message")).Press(582);
  // The path is longer than the 30 characters that are shown. The middle gives way to "..." while
  // the file name stays readable at the end.
  EXPECT_EQ(other.Run([&] { return exists.DoModal("/home/someone/R&D pictures/2024/summer/a very long name.jpg"); }), IDNO);
  EXPECT_TRUE(other.Errors().empty()) << FirstError(other);
  EXPECT_NE(shown.find("..."), std::string::npos);
  EXPECT_NE(shown.find("name.jpg"), std::string::npos);

  CDestinationDlg dest;
  DialogScript choose;
  // The third choice is preset before any was made.
  choose.Do([](wxDialog* d) { EXPECT_EQ(static_cast<CDialog*>(d)->IsDlgButtonChecked(503), UINT(BST_CHECKED)); });
  choose.Do(Shot("destination")).Set(502, "1").Press(IDOK);
  EXPECT_EQ(choose.Run([&] { return dest.DoModal(); }), IDOK);
  // The choice counts from zero: button 502 is one past the first button 501, so it is stored as
  // 1.
  EXPECT_EQ(dest.m_nChoice, 1);
  CPathMessageDlg amp;
  DialogScript ampScript;
  // How the ampersand looks in the label is left to the screenshot. The assertion covers only the
  // answer.
  ampScript.Do(Shot("path-message-amp")).Press(IDOK);
  EXPECT_EQ(ampScript.Run([&] { return amp.DoModal("/photos/R&D/a.jpg"); }), IDOK);
}

TEST_F(MetadataGui, DescriptionDialogEditsAndSavesEveryFile) {
  const fs::path dir = vmbtest::MakeScratchDir("photos");
  const fs::path a = exiftest::CopyCameraFile("CanonEOS450D.jpg", dir);
  const fs::path b = exiftest::CopyCameraFile("OlympusC720UZ.jpg", dir);
  CvmbDescList list;
  CDescriptionDlg dlg;
  std::string second, tooLong;
  // "Café du port" in UTF-8, with two bytes for the accented letter. The space after \xA9 also
  // ends the hex escape, which would otherwise swallow any hex digit that followed.
  const std::string accented = "Caf\xC3\xA9 du port";
  // The script first types 1001 characters, one more than the box takes, and reads back what was
  // kept. It then describes the first picture, presses 723 to reach the second, and reads that
  // one's text before replacing it.
  DialogScript script;
  script.Do([](wxDialog* d) {
          auto* c = static_cast<CDialog*>(d);
          EXPECT_FALSE(c->GetDlgItem(721)->IsEnabled());
          EXPECT_TRUE(c->GetDlgItem(583)->IsEnabled());
        })
      .Set(541, std::string(1001, 'x'))
      .Read(541, &tooLong)
      .Set(541, "Red car")
      .Press(723)
      .Read(541, &second)
      .Set(541, accented)
      .Do(Shot("description"))
      .Press(581);
  EXPECT_EQ(script.Run([&] { return dlg.DoModalForFiles({a.string(), b.string()}, &list, 0); }), IDOK);
  EXPECT_TRUE(script.Errors().empty()) << FirstError(script);
  EXPECT_EQ(tooLong, std::string(1000, 'x'));  // the multi-line box keeps its limit
  // The text the camera had stored in the second picture shows as its description.
  EXPECT_EQ(second, "OLYMPUS DIGITAL CAMERA");
  // Plain ASCII text goes into both tags.
  EXPECT_EQ(exiftest::ExifTool(a, "EXIF:UserComment"), "Red car");
  EXPECT_EQ(exiftest::ExifTool(a, "EXIF:ImageDescription"), "Red car");
  EXPECT_EQ(exiftest::ExifTool(b, "EXIF:UserComment"), accented);
  // ImageDescription is an ASCII tag in EXIF, so the accented text goes to UserComment alone. The
  // camera's old text must be gone as well, or the two tags would disagree.
  EXPECT_EQ(exiftest::ExifTool(b, "EXIF:ImageDescription"), "");
  std::string stored;
  // The description library must return the same text that was written into the picture.
  vmbDesc_LoadDesc(nullptr, b.c_str(), stored);
  EXPECT_EQ(stored, accented);
}

TEST_F(MetadataGui, DescriptionBarShowsSavesAndNarrows) {
  const fs::path dir = vmbtest::MakeScratchDir("photos");
  const fs::path a = exiftest::CopyCameraFile("CanonEOS450D.jpg", dir);
  // The description is stored before the bar exists, so the bar has to read it from there.
  ASSERT_TRUE(vmbDesc_SaveDesc(nullptr, a.c_str(), "Harbour"));
  auto* frame = new wxFrame(nullptr, wxID_ANY, "bar", wxDefaultPosition, wxSize(520, 60));
  auto* bar = new CDescriptionBar(frame);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(bar, 0, wxEXPAND);
  frame->SetSizer(sizer);
  frame->Show();
  frame->Layout();
  std::vector<std::pair<std::string, std::string>> saved;
  // Collects what the bar reports after a save, so the test can count the calls as well as check
  // the text.
  bar->m_onSaved = [&](const std::string& p, const std::string& t) { saved.emplace_back(p, t); };
  ASSERT_NE(bar->GetEditWnd(), nullptr) << "template 15701 missing";

  EXPECT_TRUE(bar->ShowFile(a.string()));
  EXPECT_EQ(bar->GetEditWnd()->GetValue().utf8_string(), "Harbour");
  // A missing file returns false and empties the edit, so the previous picture's text can't be
  // taken for its own.
  EXPECT_FALSE(bar->ShowFile((dir / "missing.jpg").string()));
  EXPECT_EQ(bar->GetEditWnd()->GetValue().utf8_string(), "");
  ASSERT_TRUE(bar->ShowFile(a.string()));
  bar->GetEditWnd()->SetValue("Harbour at night");
  EXPECT_TRUE(bar->ShowFile(a.string()));  // the same file keeps the edit
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame, "description-bar").empty());
  // Acts as a click on the save button. The text saved is the edit that survived the repeated
  // ShowFile.
  platform::NotifyControlChanged(bar->FindWindow(CDescriptionBar::kIdSave));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].second, "Harbour at night");
  EXPECT_EQ(exiftest::ExifTool(a, "EXIF:UserComment"), "Harbour at night");
  std::string stored;
  vmbDesc_LoadDesc(nullptr, a.c_str(), stored);
  EXPECT_EQ(stored, "Harbour at night");

  // A read-only picture whose owner says No keeps the stored text in the edit.
  ASSERT_EQ(::chmod(a.c_str(), 0444), 0);
  bar->GetEditWnd()->SetValue("Changed");
  boxes_->QueueAnswer(IDNO);
  // The question about the read-only file is answered with No, so nothing is written and the edit
  // returns to the stored text.
  platform::NotifyControlChanged(bar->FindWindow(CDescriptionBar::kIdSave));
  // The recorder has not been cleared in this test, so a count of one also shows that the earlier
  // save asked nothing.
  EXPECT_EQ(boxes_->Count(), 1u);
  EXPECT_EQ(bar->GetEditWnd()->GetValue().utf8_string(), "Harbour at night");
  // A refused save must not reach the callback, so the count stays at the one from before.
  EXPECT_EQ(saved.size(), 1u);

  bar->SetEditable(FALSE);
  EXPECT_FALSE(bar->GetEditWnd()->IsEnabled());
  EXPECT_FALSE(bar->FindWindow(CDescriptionBar::kIdSave)->IsEnabled());
  bar->SetEditable(TRUE);

  // Narrowing hides the save button first, then the dialog button.
  wxWindow* save = bar->FindWindow(CDescriptionBar::kIdSave);
  wxWindow* dialog = bar->FindWindow(CDescriptionBar::kIdDialog);
  // The widths are derived from the controls' best sizes, so the test holds with any font or
  // theme.
  const int label = bar->FindWindow(CDescriptionBar::kIdLabel)->GetBestSize().x;
  // With a label of 60, a save button of 40 and a dialog button of 30 this comes to 194, which
  // leaves 64 for the edit. The next width is 130, with nothing left over, so the save button
  // gives way. The last one is 70, where neither button fits beside the label.
  bar->SetSize(label + save->GetBestSize().x + dialog->GetBestSize().x + 4 + save->GetBestSize().x + 20, 40);
  EXPECT_TRUE(save->IsShown());
  bar->SetSize(label + dialog->GetBestSize().x + save->GetBestSize().x, 40);
  EXPECT_FALSE(save->IsShown());
  EXPECT_TRUE(dialog->IsShown());
  bar->SetSize(label + 10, 40);
  EXPECT_FALSE(save->IsShown());
  EXPECT_FALSE(dialog->IsShown());

  // The edit's menu holds every command of the description edits.
  auto menu = platform::LoadPopupMenu(AfxGetResourceHandle(), 32, 0);
  ASSERT_TRUE(menu);
  for (int id = 11630; id <= 11637; ++id) EXPECT_NE(menu->FindItem(id), nullptr) << id;
}

namespace {
// How often a SilentDevice was asked for sound: at the second time the first
// block is recorded.
std::atomic<int> g_silentReads{0};

// Stands in for the sound card: captures a rising pattern, swallows what is played.
class SilentDevice : public metadata::INoteAudioDevice {
 public:
  bool OpenCapture(const metadata::WavFormat&) override { return true; }
  bool OpenPlayback(const metadata::WavFormat&) override { return true; }
  long Read(uint8_t* buffer, size_t bytes) override {
    ++g_silentReads;
    // The pause paces the capture roughly like a real device, so the reading loop doesn't spin.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The pattern wraps after 256 bytes: byte 255 holds 255 and byte 256 holds 0 again.
    for (size_t i = 0; i < bytes; ++i) buffer[i] = static_cast<uint8_t>(i);
    return static_cast<long>(bytes);
  }
  long Write(const uint8_t*, size_t bytes) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Reporting all bytes as taken lets playback run through to its end.
    return static_cast<long>(bytes);
  }
  void Close() override {}
};
// Each call of the factory makes a new device, which belongs to the caller.
metadata::NoteAudioDeviceFactory Silent() {
  return [] { return std::make_unique<SilentDevice>(); };
}
bool HasNote(const fs::path& jpg) {
  CVmbExifObj exif;
  return exif.fnIsAudioExist(jpg.c_str(), 0) != FALSE;
}
}  // namespace

TEST_F(MetadataGui, VoiceNoteFromTheWavBesideThePictureAndARecording) {
  const fs::path dir = vmbtest::MakeScratchDir("photos");
  const fs::path a = exiftest::CopyCameraFile("CanonEOS450D.jpg", dir);
  const fs::path b = exiftest::CopyCameraFile("NikonD70.jpg", dir);
  // The WAV has the picture's name with another extension, and that is how the dialog finds it as
  // the companion.
  const fs::path wav = dir / "CanonEOS450D.WAV";
  ASSERT_TRUE(metadata::WriteWavFile(wav.string(), {}, std::vector<uint8_t>(4410, 1)));
  // Another sound file in the same folder, which must not be mistaken for the companion.
  vmbtest::WriteFile(dir / "song.mp3", "ID3\x03 not a wave");
  std::vector<AudioNoteItem> items(2);
  items[0].path = items[0].displayPath = a.string();
  items[1].path = items[1].displayPath = b.string();

  CAudioNoteDlg dlg(nullptr, Silent());
  dlg.SetItems(items, 0, false, 0);
  std::string companion, position;
  // The script stores a note in each picture by a different route. For the first it picks 507,
  // which brings up the WAV beside the picture, and 583 stores it and moves on. For the second it
  // picks 508, starts recording with 586, stops with 587 and lets OK store the result.
  DialogScript script;
  script.Do([](wxDialog* d) {
          auto* c = static_cast<CDialog*>(d);
          EXPECT_FALSE(c->GetDlgItem(506)->IsEnabled());  // no companion looked for yet
          EXPECT_FALSE(c->GetDlgItem(586)->IsEnabled());
          EXPECT_FALSE(c->GetDlgItem(591)->IsEnabled());
        })
      .Set(507, "1")
      .Read(543, &companion)
      .Do([](wxDialog* d) { EXPECT_TRUE(static_cast<CDialog*>(d)->GetDlgItem(506)->IsEnabled()); })
      .Press(583)  // stores the companion after the question (Yes)
      .Set(508, "1")
      .Do([](wxDialog*) { g_silentReads = 0; })
      .Press(586)
      .Do([](wxDialog*) {
        // The wait keeps handling events, so the dialog goes on working while it records. The
        // count was set to zero just before recording started, so earlier reads can't satisfy it.
        EXPECT_TRUE(vmbuitest::PumpUntil([] { return g_silentReads >= 2; }, "a block recorded"));
      })
      .Do([](wxDialog* d) { EXPECT_TRUE(static_cast<CDialog*>(d)->GetDlgItem(587)->IsEnabled()); })
      .Press(587)
      .Read(606, &position)
      .Do(Shot("voice-note"))
      .Press(IDOK);  // stores the recording (Yes)
  // Two answers for two stores: the companion on leaving the first picture, the recording on OK.
  boxes_->QueueAnswer(IDYES);
  boxes_->QueueAnswer(IDYES);
  EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
  EXPECT_TRUE(script.Errors().empty()) << FirstError(script);
  EXPECT_EQ(companion, wav.string());
  // Only the start is compared, because the length after the slash depends on how long the
  // recording ran.
  EXPECT_EQ(position.substr(0, 6), "00:00/");
  EXPECT_TRUE(HasNote(a));
  EXPECT_TRUE(HasNote(b));
  // The note read back from the picture is the WAV beside it.
  CVmbExifObj exif;
  const fs::path out = dir / "back.wav";
  // The same object first looks for the note and then writes it out, so both calls concern this
  // picture.
  ASSERT_TRUE(exif.fnIsAudioExist(a.c_str(), 1));
  ASSERT_TRUE(exif.fnGetAudioToFile(out.c_str()));
  // The comparison is byte for byte, so the note must come back with its header and samples
  // unchanged.
  EXPECT_EQ(vmbtest::ReadFile(out), vmbtest::ReadFile(wav));
}

TEST_F(MetadataGui, VoiceNoteRefusesAnMp3AndRemovesANote) {
  const fs::path dir = vmbtest::MakeScratchDir("photos");
  const fs::path a = exiftest::CopyCameraFile("CanonEOS450D.jpg", dir);
  const fs::path wav = dir / "note.wav";
  ASSERT_TRUE(metadata::WriteWavFile(wav.string(), {}, std::vector<uint8_t>(2000, 3)));
  {
    // Puts a note into the picture without the dialog. The inner block ends the object's life
    // before the dialog opens the same file.
    CVmbExifObj exif;
    ASSERT_TRUE(exif.fnLoadFile(a.c_str(), 0));
    // Zero means success for this call, unlike the load and save around it, which return true.
    ASSERT_EQ(exif.fnSetAudioFromFile(wav.c_str()), 0);
    ASSERT_TRUE(exif.fnSaveFile());
  }
  const fs::path mp3 = dir / "song.mp3";
  vmbtest::WriteFile(mp3, "ID3\x03 not a wave");
  std::vector<AudioNoteItem> items(1);
  items[0].path = items[0].displayPath = a.string();
  CAudioNoteDlg dlg(nullptr, Silent());
  dlg.SetItems(items, 0, false, 0);
  // OK with the MP3 is refused and leaves the dialog open. The script can therefore go on to
  // remove the picture's own note with 591, which then switches itself off.
  DialogScript script;
  script.Do([](wxDialog* d) {
          auto* c = static_cast<CDialog*>(d);
          EXPECT_TRUE(c->GetDlgItem(588)->IsEnabled());  // the picture's own note plays
          EXPECT_TRUE(c->GetDlgItem(591)->IsEnabled());
        })
      .Set(507, "1")
      .Set(543, mp3.string())
      .Press(IDOK)  // refused: the dialog stays
      .Press(591)   // Yes: the picture's note goes
      .Do([](wxDialog* d) { EXPECT_FALSE(static_cast<CDialog*>(d)->GetDlgItem(591)->IsEnabled()); })
      .Press(IDCANCEL);
  // The first answer only acknowledges the refusal, the second agrees to remove the note.
  boxes_->QueueAnswer(IDOK);
  boxes_->QueueAnswer(IDYES);
  EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDCANCEL);
  EXPECT_TRUE(script.Errors().empty()) << FirstError(script);
  // The count is taken after the dialog closed, so Cancel itself asked nothing.
  ASSERT_EQ(boxes_->Count(), 2u);
  EXPECT_NE(boxes_->Texts()[0].find("WAV"), std::string::npos) << boxes_->Texts()[0];
  // The removal takes effect at once. Ending the dialog with Cancel does not bring the note back.
  EXPECT_FALSE(HasNote(a));
}

TEST_F(MetadataGui, FileFormatDialogChoosesFormatAndDestination) {
  const fs::path dir = vmbtest::MakeScratchDir("photos");
  {
    CFileFormatDlg dlg(nullptr, dir.string());
    DialogScript script;
    std::string first;
    // The list starts on the entry that keeps the format. It has no options to show, so button 582
    // is off until a real format is selected.
    script.Read(671, &first)
        .Do([](wxDialog* d) { EXPECT_FALSE(static_cast<CDialog*>(d)->GetDlgItem(582)->IsEnabled()); })
        .Select(671, 3)
        .Do(Shot("file-format"))
        .Press(IDOK);
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
    EXPECT_TRUE(script.Errors().empty()) << FirstError(script);
    EXPECT_EQ(first, "Keep the original format");
    // Entry 0 keeps the original format, so entry 3 is the third format in the list.
    EXPECT_EQ(dlg.GetFormatId(), 3);  // PNG: the third writable format
    DESTOPTIONS options;
    dlg.GetOptions(options);
    EXPECT_EQ(options.nMode, 1);
    // The dialog was given the folder without a trailing slash and adds one itself.
    EXPECT_EQ(options.strFolder, dir.string() + "/");
  }
  {
    // Kept format by default.
    CFileFormatDlg dlg(nullptr, dir.string());
    DialogScript script;
    script.Press(IDOK);
    EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
    // Keeping the format is reported as -1, a number that no list entry with a real format
    // carries.
    EXPECT_EQ(dlg.GetFormatId(), -1);
  }
}
