// The file management windows on a display: the question box, the replace
// dialog with its previews and answers, and a copy on a worker that asks
// through them.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <filesystem>

#include "filesui/FileOpRunner.h"
#include "files/FileOperation.h"
#include "filesui/FileReplaceDlg.h"
#include "files/FileUndoHistory.h"
#include "filesui/KeyQueue.h"
#include "filesui/PictureFileReports.h"
#include "filesui/PropertyDlgs.h"
#include "platform/Files.h"
#include "filesui/QuestionBox.h"
#include "platform/ResourceLibrary.h"
#include "platform/uiframe/DialogControls.h"
#include "platform/ui/Application.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vfs/VfsManager.h"
#include "vmbDesc/vmbDesc.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using vmbuitest::DialogScript;

namespace {

class FilesGui : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
    platform::ui::SetApplicationName("Photo Studio");
  }
  void TearDown() override {
    ResourceUiTest::TearDown();
  }
};

auto Shot(const char* name) {
  return [name](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, name).empty()); };
}

// A picture with its own look, so that the two previews differ.
fs::path Picture(const fs::path& path, int width, int height, int seed) {
  return vmbtest::WritePicture(path, vmbtest::MakeGradient(width, height, 3, seed), vmbtest::PictureFormat::Jpeg);
}

// Answers the modal dialogs that open above `outer`, one answer each, in
// order: a text for edit 541 (none: left as it is) and the button.
class NestedAnswers : public wxEvtHandler {
 public:
  struct Answer {
    const char* text;
    int button;
    const char* shot;  // a screenshot's name, or null
  };
  explicit NestedAnswers(std::vector<Answer> answers) : answers_(std::move(answers)), timer_(this) {
    Bind(wxEVT_TIMER, &NestedAnswers::OnTick, this);
    timer_.Start(20);
  }
  void Watch(wxDialog* outer) { outer_ = outer; }
  size_t Given() const { return next_; }
  std::vector<std::string> errors;
  std::vector<std::string> seen;  // the edit's text as each box opened

 private:
  void OnTick(wxTimerEvent&) {
    if (!outer_ || busy_ || next_ >= answers_.size()) return;
    wxDialog* top = nullptr;
    for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend() && !top; ++it) {
      auto* d = dynamic_cast<wxDialog*>(*it);
      if (d && d->IsModal() && d->IsShown() && !d->IsBeingDeleted()) top = d;
    }
    if (!top || top == outer_ || top == last_) return;
    last_ = top;
    const Answer a = answers_[next_++];
    busy_ = true;
    CallAfter([this, top, a] {
      seen.push_back(platform::GetControlText(platform::FindDlgItem(top, 541)));
      std::string why;
      if (a.text && !vmbuitest::DialogScript::SetControl(top, 541, a.text, &why)) errors.push_back(why);
      if (a.shot) {
        vmbuitest::PumpPending();
        EXPECT_FALSE(vmbuitest::SaveScreenshot(top, a.shot).empty());
      }
      if (auto* button = dynamic_cast<wxButton*>(platform::FindDlgItem(top, a.button)))
        platform::NotifyControlChanged(button);
      else
        errors.push_back("button " + std::to_string(a.button) + " not found");
      busy_ = false;
    });
  }

  std::vector<Answer> answers_;
  wxTimer timer_;
  wxDialog* outer_ = nullptr;
  wxWeakRef<wxDialog> last_;
  size_t next_ = 0;
  bool busy_ = false;
};

}  // namespace

TEST_F(FilesGui, QuestionBoxAnswersAndRemembers) {
  CQuestionBox box;
  box.Init(kQuestionYesNo, IDNO, 32514, nullptr);
  // Yes and No only: Escape does not end it.
  std::string text;
  DialogScript script;
  script.Read(601, &text)
      .Do(Shot("question-box"))
      .Do([](wxDialog* d) { d->Close(); })  // the Close button and Escape
      .Do([](wxDialog* d) { EXPECT_TRUE(d->IsShown()); })
      .Press(IDYES);
  EXPECT_EQ(script.Run([&] { return box.Ask(25090, {"/photos/a.jpg"}); }), IDYES);
  EXPECT_EQ(text, "Delete \"/photos/a.jpg\"?");
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors()[0]);

  // The check box cleared and No: later questions answer No at once.
  DialogScript clear;
  clear.Check(521, BST_UNCHECKED).Press(IDNO);
  EXPECT_EQ(clear.Run([&] { return box.Ask(25090, {"/photos/b.jpg"}); }), IDNO);
  EXPECT_EQ(box.m_nAsk, 0);
  EXPECT_EQ(box.Ask(25090, {"/photos/c.jpg"}), IDNO);
  // The caller switches the questions on again.
  box.m_nAsk = 1;
  DialogScript again;
  again.Press(IDYES);
  EXPECT_EQ(again.Run([&] { return box.Ask(25090, {"/photos/d.jpg"}); }), IDYES);
  // A text the library lacks: no question, 0.
  EXPECT_EQ(box.Ask(64999), 0);

  CQuestionBox three;
  three.Init(kQuestionYesNoCancel, IDYES, 32514, nullptr);
  DialogScript cancel;
  cancel.Press(IDCANCEL);
  EXPECT_EQ(cancel.Run([&] { return three.Ask(25091, {"/photos/e.jpg"}); }), IDCANCEL);
}

// A question that names a long path shows it whole: the text is wrapped
// to the box's width, a path without blanks after its folders.
TEST_F(FilesGui, QuestionNamingALongPathShowsItWhole) {
  const std::string taken = "/home/someone/Pictures/Holidays/2024 Summer by the sea/Second week/IMG_20240817_1835.jpg";
  const std::string proposed = "IMG_20240817_1835 (2).jpg";
  CQuestionBox box;
  box.Init(kQuestionYesNo, IDYES, 32514, nullptr);
  std::vector<std::string> cut;
  std::string shown;
  DialogScript script;
  script
      .Do([&](wxDialog* d) {
        auto* text = dynamic_cast<wxStaticText*>(d->FindWindow(601));
        ASSERT_NE(text, nullptr);
        shown = text->GetLabel().utf8_string();
        const int width = text->GetSize().x;
        wxStringTokenizer lines(text->GetLabel(), "\n");
        while (lines.HasMoreTokens()) {
          const wxString line = lines.GetNextToken();
          if (text->GetTextExtent(line).x > width) cut.push_back(line.utf8_string());
        }
        EXPECT_LE(d->GetSize().x, wxGetDisplaySize().x);
      })
      .Do(Shot("question-box-long-path"))
      .Press(IDYES);
  EXPECT_EQ(script.Run([&] { return box.Ask(25102, {taken, proposed}); }), IDYES);
  EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
  // Every character of both names is there, in order, the lines joined.
  auto squeezed = [](std::string t) {
    std::erase_if(t, [](char c) { return c == '\n' || c == ' '; });
    return t;
  };
  EXPECT_NE(squeezed(shown).find(squeezed(taken)), std::string::npos) << shown;
  EXPECT_NE(squeezed(shown).find(squeezed(proposed)), std::string::npos) << shown;
}

TEST_F(FilesGui, ReplaceDialogShowsBothFilesAndReturnsEachAnswer) {
  const fs::path dir = vmbtest::MakeScratchDir("replace");
  const std::string source = Picture(dir / "new/beach.jpg", 1200, 800, 3).string();
  const std::string target = Picture(dir / "old/beach.jpg", 640, 480, 9).string();
  CVfsManager vfs;

  // With previews: both pictures are shown, the zoom buttons come alive.
  CFileReplaceDlg::ShowPreviews(true);
  {
    CFileReplaceDlg dlg(nullptr, vfs);
    std::string name = "beach.jpg";
    std::string pixels, otherPixels, compare, size;
    int height = 0;
    DialogScript script;
    script
        .Do([&](wxDialog* d) {
          EXPECT_TRUE(vmbuitest::PumpUntil([&] { return d->FindWindow(581) && d->FindWindow(581)->IsEnabled(); },
                                           "both previews decoded", std::chrono::seconds(20)));
          height = d->GetSize().GetHeight();
        })
        .Do(Shot("replace-previews"))
        .Read(608, &pixels)
        .Read(619, &otherPixels)
        .Read(613, &compare)
        .Read(610, &size)
        .Press(581)
        .Press(587);
    EXPECT_EQ(script.Run([&] { return dlg.Run(source, target, name); },
                                              vmbuitest::kBusyMachineLimit), kAnswerReplaceAll);
    EXPECT_TRUE(script.Errors().empty());
    EXPECT_EQ(pixels, "1200 x 800 pixels, 24 bits");
    EXPECT_EQ(otherPixels, "640 x 480 pixels, 24 bits");
    EXPECT_EQ(compare, "more pixels");
    EXPECT_FALSE(size.empty());
    EXPECT_EQ(dlg.GetZoomLevel(), 16);

    // Without previews the dialog is shorter and nothing is decoded.
    CFileReplaceDlg::ShowPreviews(false);
    CFileReplaceDlg small(nullptr, vfs);
    int smallHeight = 0;
    bool questionInside = false;
    std::string question;
    DialogScript noPreview;
    noPreview
        .Do([&](wxDialog* d) {
          smallHeight = d->GetSize().GetHeight();
          const wxWindow* text = d->FindWindow(601);
          questionInside = text && text->GetPosition().x + text->GetBestSize().GetWidth() <= d->GetClientSize().GetWidth();
        })
        .Read(601, &question)
        .Do(Shot("replace-no-previews"))
        .Press(589);
    EXPECT_EQ(noPreview.Run([&] { return small.Run(source, target, name); }), kAnswerSkip);
    EXPECT_LT(smallHeight, height - 100);
    // The whole question, wrapped within the dialog.
    EXPECT_TRUE(questionInside);
    EXPECT_NE(question.find("\"beach.jpg\""), std::string::npos) << question;
    EXPECT_TRUE(question.ends_with("with the one being copied?")) << question;

    // Files of 200-character names: the question cuts the name and the
    // paths are shortened in their boxes, so the dialog stays narrower
    // than the screen.
    CFileReplaceDlg longName(nullptr, vfs);
    std::string tooLong = std::string(196, 'n') + ".jpg";
    fs::copy_file(source, dir / "new" / tooLong);
    fs::copy_file(target, dir / "old" / tooLong);
    int longWidth = 0;
    bool longInside = false;
    DialogScript wide;
    wide.Do([&](wxDialog* d) {
          longWidth = d->GetSize().GetWidth();
          const wxWindow* text = d->FindWindow(601);
          longInside = text && text->GetPosition().x + text->GetBestSize().GetWidth() <= d->GetClientSize().GetWidth();
        })
        .Press(589);
    EXPECT_EQ(wide.Run([&] { return longName.Run((dir / "new" / tooLong).string(), (dir / "old" / tooLong).string(), tooLong); }),
              kAnswerSkip);
    EXPECT_TRUE(longInside);
    EXPECT_LT(longWidth, wxGetDisplaySize().GetWidth() * 3 / 4);
  }

  // Every other answer ends the dialog with its own number.
  for (int button : {kAnswerReplace, kAnswerSkipAll, kAnswerSkip, kAnswerCancel}) {
    CFileReplaceDlg dlg(nullptr, vfs);
    std::string name = "beach.jpg";
    DialogScript script;
    script.Press(button);
    EXPECT_EQ(script.Run([&] { return dlg.Run(source, target, name); }), button);
  }

  std::string name = "beach.jpg";
  // A file that cannot be had: cancel without a dialog.
  CFileReplaceDlg missing(nullptr, vfs);
  EXPECT_EQ(missing.Run((dir / "none.jpg").string(), target, name), kAnswerCancel);
}

TEST_F(FilesGui, ReplaceDialogRenameAsksForTheNewName) {
  const fs::path dir = vmbtest::MakeScratchDir("rename");
  const std::string source = Picture(dir / "new/beach.jpg", 320, 240, 3).string();
  const std::string target = Picture(dir / "old/beach.jpg", 320, 240, 9).string();
  CVfsManager vfs;
  CFileReplaceDlg::ShowPreviews(true);
  CFileReplaceDlg dlg(nullptr, vfs);
  std::string name = "beach.jpg";
  std::string offered;
  // The name box: cancelled first (back to the choice), then an empty name
  // (asked again), then the new name.
  NestedAnswers nested({{nullptr, IDCANCEL, nullptr},
                        {"", IDOK, nullptr},
                        {"beach (2).jpg", IDOK, "replace-rename"}});
  DialogScript script;
  script
      .Do([&](wxDialog* d) {
        nested.Watch(d);
        EXPECT_TRUE(vmbuitest::PumpUntil([&] { return d->FindWindow(581) && d->FindWindow(581)->IsEnabled(); },
                                         "both previews decoded", std::chrono::seconds(20)));
      })
      .Press(kAnswerRename)
      .Do([&](wxDialog*) { EXPECT_EQ(nested.Given(), 1u); })
      .Press(kAnswerRename);
  EXPECT_EQ(script.Run([&] { return dlg.Run(source, target, name); }, vmbuitest::kBusyMachineLimit), kAnswerRename);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors()[0]);
  EXPECT_TRUE(nested.errors.empty()) << (nested.errors.empty() ? "" : nested.errors[0]);
  EXPECT_EQ(nested.Given(), 3u);
  // Each box opens with the current name, also after an empty answer.
  EXPECT_EQ(nested.seen, (std::vector<std::string>{"beach.jpg", "beach.jpg", "beach.jpg"}));
  EXPECT_EQ(name, "beach (2).jpg");
}

TEST_F(FilesGui, EscapeWaitingInTheKeyQueueIsFoundAndTheKeysRemoved) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "keys");
  auto* edit = new wxTextCtrl(frame, wxID_ANY);
  frame->Show();
  ASSERT_TRUE(vmbuitest::BringToFront(frame, "the frame active"));
  edit->SetFocus();
  vmbuitest::PumpPending();
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return wxWindow::FindFocus() == edit; }, "the edit has the focus"));
  EXPECT_FALSE(files::IsEscapePending());

  // Keys typed while the thread is busy (nothing pumps the events).
  wxUIActionSimulator keys;
  keys.Char('a');
  keys.Char(WXK_ESCAPE);
  keys.Char('b');
  // A loaded display server hands them over late: look until the limit.
  bool found = false;
  const auto until = std::chrono::steady_clock::now() + vmbuitest::kBusyMachineLimit;
  while (!found && std::chrono::steady_clock::now() < until) {
    found = files::IsEscapePending();
    if (!found) wxMilliSleep(20);
  }
  EXPECT_TRUE(found);
  wxMilliSleep(100);
  EXPECT_FALSE(files::IsEscapePending());
  // The keys were taken from the queue: none reaches the edit.
  vmbuitest::PumpPending();
  EXPECT_EQ(edit->GetValue(), "");
  frame->Destroy();
  vmbuitest::PumpPending();
}

TEST_F(FilesGui, PictureDataFailuresAreShownUnlessQuiet) {
  const fs::path dir = vmbtest::MakeScratchDir("report");
  vmbtest::WriteFile(dir / "notes.xyz", "text");
  const files::ImageDataReport report = files::MakeImageDataReport(nullptr);
  EXPECT_GT(report.screenDpi, 0);
  vmbuitest::MessageBoxRecorder sink;
  int format = 0;
  EXPECT_FALSE(files::OpenImageFileData((dir / "gone.jpg").string(), &format, nullptr, 0, report));
  EXPECT_EQ(sink.Count(), 0u);
  EXPECT_FALSE(files::OpenImageFileData((dir / "gone.jpg").string(), &format, nullptr,
                                        files::kOpenDataShowErrors, report));
  EXPECT_FALSE(files::OpenImageFileData((dir / "notes.xyz").string(), &format, nullptr,
                                        files::kOpenDataShowErrors, report));
  ASSERT_EQ(sink.Count(), 2u);
  EXPECT_NE(sink.Boxes()[0].text.find("gone.jpg"), std::string::npos) << sink.Boxes()[0].text;
  EXPECT_EQ(sink.Boxes()[1].text, platform::LoadResourceString(ResourceHandle(), 20409));
}

TEST_F(FilesGui, ACopyOnAWorkerAsksOnceForReplaceAll) {
  const fs::path dir = vmbtest::MakeScratchDir("worker");
  for (int i = 0; i < 3; ++i) {
    Picture(dir / "s" / ("p" + std::to_string(i) + ".jpg"), 320, 240, i);
    vmbtest::WriteFile(dir / "t" / ("p" + std::to_string(i) + ".jpg"), "old");
  }
  ASSERT_TRUE(vmbDesc_SaveDesc(nullptr, (dir / "s/p1.jpg").c_str(), "the middle one"));
  CVfsManager vfs;
  CFileUndoHistory undo;
  CFileReplaceDlg::ShowPreviews(false);
  const std::string from = MakeFileOpList({(dir / "s/p0.jpg").string(), (dir / "s/p1.jpg").string(),
                                           (dir / "s/p2.jpg").string()});
  const std::string to = MakeFileOpList({(dir / "t").string()});
  SHFILEOPSTRUCTA op;
  op.wFunc = FO_COPY;
  op.pFrom = from.c_str();
  op.pTo = to.c_str();
  DialogScript script;
  script.Do(Shot("replace-from-worker")).Press(587);
  EXPECT_EQ(script.Run([&] { return RunFileOperation(nullptr, vfs, &undo, op, FALSE, TRUE); },
                       vmbuitest::kBusyMachineLimit),
            0);
  EXPECT_TRUE(script.Errors().empty());
  for (int i = 0; i < 3; ++i) EXPECT_NE(vmbtest::ReadFile(dir / "t" / ("p" + std::to_string(i) + ".jpg")), "old");
  std::string text;
  vmbDesc_LoadDesc(nullptr, (dir / "t/p1.jpg").c_str(), text);
  EXPECT_EQ(text, "the middle one");
}

TEST_F(FilesGui, PropertiesShowAndApplyAttributes) {
  const fs::path dir = vmbtest::MakeScratchDir("props");
  const fs::path file = Picture(dir / "album/harbour.jpg", 320, 240, 5);
  for (int i = 0; i < 30; ++i) vmbtest::WriteFile(dir / "album" / ("sub" + std::to_string(i % 3)) / (std::to_string(i) + ".jpg"), "x");
  CVfsManager vfs;

  std::string name, location, size;
  DialogScript fileScript;
  fileScript.Read(601, &name).Read(603, &location).Read(604, &size).Check(521, BST_CHECKED).Do(Shot("file-properties")).Press(IDOK);
  EXPECT_EQ(fileScript.Run([&] { return ShowFileProperties(nullptr, vfs, file.string()); }), IDOK);
  EXPECT_TRUE(fileScript.Errors().empty());
  EXPECT_EQ(name, "harbour.jpg");
  EXPECT_EQ(location, (dir / "album").string());
  EXPECT_NE(size.find(" bytes)"), std::string::npos);
  EXPECT_TRUE(GetFileAttributesA(file.c_str()) & FILE_ATTRIBUTE_READONLY);

  // The folder's counts arrive from the worker; Cancel changes nothing.
  std::string counts;
  DialogScript folderScript;
  folderScript
      .Do([](wxDialog* d) {
        EXPECT_TRUE(vmbuitest::PumpUntil(
            [&] { return static_cast<CFolderPropertyDlg*>(d)->ShownCounts().files == 31; }, "counted"));
      })
      .Read(604, &counts)
      .Do(Shot("folder-properties"))
      .Press(IDCANCEL);
  EXPECT_EQ(folderScript.Run([&] { return ShowFileProperties(nullptr, vfs, (dir / "album").string()); }), IDCANCEL);
  EXPECT_EQ(counts, "31 Files, 3 Folders");
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A long path and name are shortened in the middle: the dialogs keep their
// width, well inside a small screen, and the tips hold the whole texts.
TEST_F(FilesGui, PropertiesOfALongPathStayNarrow) {
  fs::path deep = vmbtest::MakeScratchDir("longprops");
  for (int i = 0; i < 6; ++i) deep /= std::string(40, char('a' + i));
  const fs::path file = Picture(deep / (std::string(120, 'n') + ".jpg"), 32, 24, 1);
  CVfsManager vfs;
  struct Seen {
    int width = 0;
    std::string name, location, tip;
  };
  auto look = [](Seen& seen, int nameId, int locationId) {
    return [&seen, nameId, locationId](wxDialog* d) {
      seen.width = d->GetSize().GetWidth();
      seen.name = d->FindWindow(nameId)->GetLabel().utf8_string();
      seen.location = d->FindWindow(locationId)->GetLabel().utf8_string();
      seen.tip = d->FindWindow(locationId)->GetToolTipText().utf8_string();
    };
  };
  Seen ofFile, ofFolder;
  DialogScript fileScript;
  fileScript.Do(look(ofFile, 601, 603)).Do(Shot("file-properties-long")).Press(IDCANCEL);
  EXPECT_EQ(fileScript.Run([&] { return ShowFileProperties(nullptr, vfs, file.string()); }), IDCANCEL);
  DialogScript folderScript;
  folderScript.Do(look(ofFolder, 541, 542)).Do(Shot("folder-properties-long")).Press(IDCANCEL);
  EXPECT_EQ(folderScript.Run([&] { return ShowFileProperties(nullptr, vfs, deep.string()); }), IDCANCEL);
  for (const Seen* seen : {&ofFile, &ofFolder}) {
    EXPECT_GT(seen->width, 0);
    EXPECT_LT(seen->width, 700);
    EXPECT_NE(seen->location.find("..."), std::string::npos) << seen->location;
  }
  EXPECT_EQ(ofFile.tip, deep.string());
  EXPECT_EQ(ofFolder.name, std::string(40, 'f'));
  EXPECT_NE(ofFile.name.find("..."), std::string::npos) << ofFile.name;
}

// Several items: the counts by kind grow while the worker counts, a box is
// mixed when only some files have the attribute, and a mixed box left alone
// keeps each item's own setting while a touched one changes them all.
TEST_F(FilesGui, SeveralItemsShowKindsAndMixedAttributes) {
  const fs::path dir = vmbtest::MakeScratchDir("multi");
  const fs::path a = Picture(dir / "a.jpg", 64, 48, 1);
  const fs::path b = Picture(dir / "b.jpg", 64, 48, 2);
  vmbtest::WriteFile(dir / "trip/clip.mp4", "video");
  vmbtest::WriteFile(dir / "trip/note.wav", "sound");
  vmbtest::WriteFile(dir / "trip/c.jpg", "x");
  vmbtest::WriteFile(dir / "trip/readme.txt", "text");
  SetFileAttributesA(a.c_str(), FILE_ATTRIBUTE_READONLY);
  CVfsManager vfs;
  const auto kindOf = [](const std::string& path) {
    const std::string ext = fs::path(path).extension().string();
    if (fs::is_directory(path)) return 8;
    if (ext == ".jpg") return 1;
    if (ext == ".mp4") return 2;
    if (ext == ".wav") return 4;
    return 0;
  };
  std::string counts, pictures, videos, sounds, others;
  int readOnly = -1, hidden = -1;
  DialogScript script;
  script
      .Do([&](wxDialog* d) {
        EXPECT_TRUE(vmbuitest::PumpUntil([&] { return static_cast<CMultiPropertyDlg*>(d)->ShownCounts().files == 6; },
                                         "counted"));
        vmbuitest::PumpPending();
        readOnly = static_cast<int>(static_cast<CDialog*>(d)->IsDlgButtonChecked(521));
        hidden = static_cast<int>(static_cast<CDialog*>(d)->IsDlgButtonChecked(522));
      })
      .Read(541, &counts)
      .Read(542, &pictures)
      .Read(543, &videos)
      .Read(544, &sounds)
      .Read(545, &others)
      .Do(Shot("several-items-properties"))
      .Press(IDOK);
  const auto run = [&] {
    CMultiPropertyDlg dlg(nullptr, vfs, {a.string(), b.string(), (dir / "trip").string()}, "3 items", kindOf);
    return dlg.DoModal();
  };
  EXPECT_EQ(script.Run(run), IDOK);
  EXPECT_TRUE(script.Errors().empty());
  EXPECT_EQ(counts, "6 Files, 1 Folders");
  EXPECT_EQ(pictures, "3");  // two chosen, one inside the folder
  EXPECT_EQ(videos, "1");
  EXPECT_EQ(sounds, "1");
  EXPECT_EQ(others, "1");
  EXPECT_EQ(readOnly, static_cast<int>(BST_INDETERMINATE));
  EXPECT_EQ(hidden, static_cast<int>(BST_UNCHECKED));
  // Read-only was left mixed: each item keeps its own.
  EXPECT_TRUE(GetFileAttributesA(a.c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(GetFileAttributesA(b.c_str()) & FILE_ATTRIBUTE_READONLY);
  // A click clears it on every chosen item.
  DialogScript clear;
  clear.Check(521, BST_UNCHECKED).Press(IDOK);
  EXPECT_EQ(clear.Run(run), IDOK);
  EXPECT_TRUE(clear.Errors().empty());
  EXPECT_FALSE(GetFileAttributesA(a.c_str()) & FILE_ATTRIBUTE_READONLY);
}
