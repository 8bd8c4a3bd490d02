// The stamp dialog over two camera photos: a stamp placed on each, Next and
// Previous writing each picture, which keeps its EXIF data; a picture that
// was not changed is not written.

#include <gtest/gtest.h>
#include <wx/dialog.h>

#include <filesystem>

#include "VmbComm/FileDialogs.h"
#include "VmbExif/VmbExif.h"
#include "platform/HelpFile.h"
#include "platform/Modules.h"
#include "platform/ui/MessageBox.h"
#include "fontface/FontFaceCombo.h"
#include "stamper/StampCursors.h"
#include "stamper/StampDlg.h"
#include "stamper/StampPicture.h"
#include "stamper/StamperApi.h"
#include "testing/TestEnvironment.h"
#include "platform/ui/Dib.h"
#include "vmbuitest/DialogScript.h"
#include "colorwell/ColorWnd.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using namespace stamper;

namespace {

// Gives each test its own folder with copies of two photos, so that writing them cannot disturb
// the originals or another test. Message boxes go to a sink that records the text and answers at
// once, as a real box would stop the script.
struct StampDialog : ::testing::Test {
  void SetUp() override {
    dir = vmbtest::MakeScratchDir("stamps");
    for (const char* n : {"CanonEOS450D.jpg", "NikonD70.jpg"}) {
      fs::copy_file(fs::path(VMB_CAMERA_EXIF_DIR) / n, dir / n);
      // The copy takes over the source's permissions, which may be read-only; the dialog has to
      // write these files.
      fs::permissions(dir / n, fs::perms(0644));
      files.push_back((dir / n).string());
    }
    // The sink captures this, so it must be taken out again before the fixture is destroyed;
    // TearDown does that with the sink saved here.
    previous = platform::ui::SetMessageBoxSink([this](const platform::ui::MessageBoxRequest& r) {
      boxes.push_back(r.text);
      return IDYES;
    });
  }
  void TearDown() override { platform::ui::SetMessageBoxSink(previous); }

  // The colour of picture pixel (x, y) of the file as written.
  static Rgb PixelOf(const std::string& path, int x, int y) {
    // Reads the file back through the same Load the dialog's pictures use, so the colours have
    // been through JPEG coding and are compared with some slack.
    CStampPicture p;
    EXPECT_EQ(p.Load(path), PictureError::kNone);
    platform::ui::DibPixels px;
    EXPECT_TRUE(platform::ui::DecodePackedDib(p.Dib(), px));
    // Four bytes a pixel, rows from the top: in a picture 64 wide, (11, 11) starts at (11 * 64 +
    // 11) * 4 = 2860.
    const size_t i = (size_t(y) * size_t(px.width) + size_t(x)) * 4;
    return {px.rgba[i], px.rgba[i + 1], px.rgba[i + 2]};
  }
  static std::string Make(const std::string& path) {
    CVmbExifObj exif;
    std::string make;
    // The name stays empty when the file has no EXIF data, so a caller comparing two names should
    // first make sure that one is not empty.
    if (exif.fnIsExifExist(path.c_str(), 1)) exif.fnGetInfo_ManufacturerName(make);
    return make;
  }

  fs::path dir;
  std::vector<std::string> files;
  std::vector<std::string> boxes;
  platform::ui::MessageBoxSink previous;
};

// Null for any other kind of dialog.
CStampDlg* Dlg(wxDialog* d) { return dynamic_cast<CStampDlg*>(d); }

// A mouse event with the left button held (but for the release) sent to the
// preview.
void SendMouse(CStampDlg* d, wxEventType type, wxPoint p) {
  // The event goes straight to the preview's handler, so the tests do not depend on where the real
  // pointer is.
  wxMouseEvent e(type);
  e.SetPosition(p);
  e.SetLeftDown(type != wxEVT_LEFT_UP);
  d->PreviewWindow()->GetEventHandler()->ProcessEvent(e);
}
void Drag(CStampDlg* d, wxPoint from, wxPoint to) {
  SendMouse(d, wxEVT_LEFT_DOWN, from);
  // The stop halfway makes the drag arrive in two moves: from (0, 0) to (100, 50) it passes (50,
  // 25).
  SendMouse(d, wxEVT_MOTION, from + (to - from) / 2);
  SendMouse(d, wxEVT_MOTION, to);
  SendMouse(d, wxEVT_LEFT_UP, to);
}
bool ShowsCursor(CStampDlg* d, StampCursor which) {
  return d->PreviewWindow()->GetCursor().IsSameAs(GetStampCursor(which));
}

TEST_F(StampDialog, PreviousAndNextWriteTheStampedPictures) {
  const std::string make0 = Make(files[0]), make1 = Make(files[1]);
  // Without a name here, the comparisons at the end would hold even if the EXIF data were lost.
  ASSERT_FALSE(make0.empty());
  const auto before0 = fs::last_write_time(files[0]);
  vmbuitest::DialogScript script;
  // No picture has this index, so a step that never ran shows up in the check below.
  int index = -1;
  std::string shrunk;
  script.Set(1031, "Summer 2024")
      .Set(8011, "40")  // too wide for the picture: the size comes down until it fits
      .Do([](wxDialog*) { vmbuitest::PumpPending(); })
      .Read(8011, &shrunk)
      .Set(1031, "Hi")
      .Check(8006, BST_CHECKED)  // a white box behind the text
      .Set(8011, "20")
      .Do([](wxDialog* d) {
        // ASSERT inside a lambda leaves only that lambda; the script's later steps still run.
        ASSERT_TRUE(Dlg(d)->PlaceStamp(10, 10));
        vmbuitest::SaveScreenshot(d, "stamp-dialog-first");
      })
      .Press(1030)  // Next: the first picture is written
      .Do([&](wxDialog* d) {
        index = Dlg(d)->CurrentIndex();
        ASSERT_TRUE(Dlg(d)->PlaceStamp(100000, 100000));  // kept inside: the bottom-right corner
        vmbuitest::SaveScreenshot(d, "stamp-dialog-second");
      })
      .Press(1029)  // Previous: the second picture is written
      .Press(1030)  // Next again: nothing changed, nothing written
      .Press(IDCANCEL);
  // The dialog is modal, so this call returns only after the script's last IDCANCEL has closed it.
  // The script must therefore be complete before Run.
  EXPECT_EQ(script.Run([&] { return INT_PTR(ksStampers(nullptr, &files, 0, nullptr)); }), 0);
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(index, 1);
  EXPECT_LT(std::stoi(shrunk.empty() ? "0" : shrunk), 40);
  // An unread size becomes "0", which keeps stoi from throwing and passes the check above, but
  // fails this one.
  EXPECT_GE(std::stoi(shrunk.empty() ? "0" : shrunk), 6);
  // Three moves between pictures but two questions: the last Next finds nothing changed.
  EXPECT_EQ(boxes.size(), 2u);  // one question before each write
  EXPECT_NE(fs::last_write_time(files[0]), before0);
  // The box's background is white at its top-left corner.
  const Rgb corner = PixelOf(files[0], 11, 11);
  EXPECT_GT(corner.r, 230);
  EXPECT_GT(corner.b, 230);
  // The writer starts from bare pixels, so the maker's name survives only if the metadata is
  // carried over.
  EXPECT_EQ(Make(files[0]), make0);
  EXPECT_EQ(Make(files[1]), make1);
  // Nothing but the two pictures is in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// A stamp that burns in nothing (blank text on no box) leaves the picture
// unchanged: Next neither asks nor writes it.
TEST_F(StampDialog, NextLeavesAPictureTheStampDidNotChange) {
  // The whole content is kept, not the time, so any change of bytes is noticed.
  const std::string before = vmbtest::ReadFile(files[0]);
  int index = -1;
  vmbuitest::DialogScript script;
  script.Set(1031, "   ")
      .Check(8006, BST_UNCHECKED)
      .Set(8011, "20")
      .Do([](wxDialog* d) { ASSERT_TRUE(Dlg(d)->PlaceStamp(10, 10)); })
      .Press(1030)
      .Do([&](wxDialog* d) { index = Dlg(d)->CurrentIndex(); })
      .Press(IDCANCEL);
  // Three spaces are not an empty text, so a block is still rendered, but it has no pixels in the
  // text's colour to copy.
  EXPECT_EQ(script.Run([&] { return INT_PTR(ksStampers(nullptr, &files, 0, nullptr)); }), 0);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  // Next must still move on, even though it wrote nothing.
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_TRUE(vmbtest::ReadFile(files[0]) == before) << "the picture was written again";
}

// Closing with a stamp placed but not saved asks first: Cancel keeps the
// dialog, No closes without writing the picture.
TEST_F(StampDialog, ClosingWithAnUnsavedStampAsksFirst) {
  const auto before = fs::last_write_time(files[0]);
  // Used up from the front, one for each box: the first attempt to close is cancelled, the second
  // goes through without saving.
  std::vector<int> answers = {IDCANCEL, IDNO};
  // The sink returned here is the fixture's own and can be dropped: TearDown puts back the one
  // from before SetUp.
  platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
    boxes.push_back(r.text);
    // A third box would be answered too, so that the script does not hang; the count below then
    // fails.
    const int answer = answers.empty() ? IDYES : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return answer;
  });
  bool stayed = false;
  vmbuitest::DialogScript script;
  script.Set(1031, "Hi")
      .Do([](wxDialog* d) { ASSERT_TRUE(Dlg(d)->PlaceStamp(10, 10)); })
      .Press(IDCANCEL)
      .Do([&](wxDialog* d) { stayed = d->IsShown() && Dlg(d)->PreviewWindow() != nullptr; })
      .Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return INT_PTR(ksStampers(nullptr, &files, 0, nullptr)); }), 0);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_TRUE(stayed);
  // ASSERT, because the next check indexes boxes and must not run on an empty list.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find(files[0]), std::string::npos) << boxes[0];
  EXPECT_EQ(fs::last_write_time(files[0]), before);
}

// Follows a size change made with the mouse back into the size field, the reverse of typing a size
// and seeing the box change.
TEST_F(StampDialog, DraggingTheCornerHandleEnlargesTheText) {
  std::vector<std::string> one = {files[0]};
  vmbuitest::DialogScript script;
  std::string size;
  wxRect before, after;
  script.Set(1031, "A")
      .Set(8011, "10")
      .Press(6000)
      .Press(6000)
      .Press(6000)
      .Do([&](wxDialog* d) {
        ASSERT_TRUE(Dlg(d)->PlaceStamp(2, 2));
        // Taken after the zoom presses, since the box is measured in the preview's coordinates and
        // grows with the zoom.
        before = Dlg(d)->StampBoxOnScreen();
        wxWindow* preview = Dlg(d)->PreviewWindow();
        auto send = [&](wxEventType type, wxPoint p) {
          wxMouseEvent e(type);
          e.SetPosition(p);
          e.SetLeftDown(type != wxEVT_LEFT_UP);
          preview->GetEventHandler()->ProcessEvent(e);
        };
        // GetBottomRight is the last pixel inside the rectangle, so 3 more each way lies just
        // outside the box.
        const wxPoint handle = before.GetBottomRight() + wxPoint(3, 3);  // the bottom-right handle
        send(wxEVT_LEFT_DOWN, handle);
        // Moving by the box's own width and height asks for a box of about twice the size, with
        // the ratio kept.
        send(wxEVT_MOTION, handle + wxPoint(before.width, before.height));
        send(wxEVT_LEFT_UP, handle + wxPoint(before.width, before.height));
      })
      .Do([](wxDialog*) { vmbuitest::PumpPending(); })
      .Read(8011, &size)
      .Do([&](wxDialog* d) {
        after = Dlg(d)->StampBoxOnScreen();
        vmbuitest::SaveScreenshot(d, "stamp-dialog-resized");
      })
      .Press(IDCANCEL);
  script.Run([&] { return INT_PTR(ksStampers(nullptr, &one, 0, nullptr)); });
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_GT(std::stoi(size.empty() ? "0" : size), 10);
  EXPECT_GT(after.height, before.height);
  // The corner opposite the dragged handle must stay where it was.
  EXPECT_EQ(after.GetTopLeft(), before.GetTopLeft());
}

TEST_F(StampDialog, APictureLargerThanTheWindowIsDraggedWithItsStamp) {
  std::vector<std::string> one = {files[0]};  // 64 by 48 pixels
  vmbuitest::DialogScript script;
  wxRect placed, left, back, backAgain, fitted, fittedAfter;
  bool placingCursor = false, grabCursor = false;
  script.Set(1031, "A").Set(8011, "10").Do([&](wxDialog* d) {
    // Waiting for a click: the placing pointer over the picture.
    const wxSize client = Dlg(d)->PreviewWindow()->GetClientSize();
    // Only a move, with no press: no stamp is placed yet, and the pointer alone is under test.
    SendMouse(Dlg(d), wxEVT_MOTION, wxPoint(client.x / 2, client.y / 2));
    placingCursor = ShowsCursor(Dlg(d), StampCursor::Place);
  });
  // Enough zoom steps for the 64 by 48 picture to outgrow the window; otherwise it could not be
  // dragged.
  for (int i = 0; i < 12; ++i) script.Press(6000);
  script
      .Do([&](wxDialog* d) {
        ASSERT_TRUE(Dlg(d)->PlaceStamp(5, 5));
        placed = Dlg(d)->StampBoxOnScreen();
        // Well clear of the box and its handles, so that the press takes hold of the picture and
        // not of the stamp.
        const wxPoint away = placed.GetBottomRight() + wxPoint(60, 60);
        SendMouse(Dlg(d), wxEVT_LEFT_DOWN, away);
        SendMouse(Dlg(d), wxEVT_MOTION, away - wxPoint(100, 50));
        // Looked at between press and release, while the drag is still going on.
        grabCursor = ShowsCursor(Dlg(d), StampCursor::Grab);
        SendMouse(Dlg(d), wxEVT_LEFT_UP, away - wxPoint(100, 50));
        left = Dlg(d)->StampBoxOnScreen();
        vmbuitest::SaveScreenshot(d, "stamp-dialog-dragged");
        // Far to the right and down: the picture's corner stops at the
        // window's corner, so a second such drag moves nothing.
        Drag(Dlg(d), away - wxPoint(100, 50), away + wxPoint(400, 400));
        back = Dlg(d)->StampBoxOnScreen();
        Drag(Dlg(d), away, away + wxPoint(400, 400));
        backAgain = Dlg(d)->StampBoxOnScreen();
      })
      .Press(6003)  // fit: the whole picture shows and cannot be dragged
      .Do([&](wxDialog* d) {
        fitted = Dlg(d)->StampBoxOnScreen();
        Drag(Dlg(d), fitted.GetBottomRight() + wxPoint(4, 4), fitted.GetBottomRight() + wxPoint(40, 20));
        fittedAfter = Dlg(d)->StampBoxOnScreen();
      })
      .Press(IDCANCEL);
  script.Run([&] { return INT_PTR(ksStampers(nullptr, &one, 0, nullptr)); });
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_TRUE(placingCursor);
  EXPECT_TRUE(grabCursor);
  // The stamp belongs to the picture, so it moves by exactly the drag: 100 left and 50 up. Its
  // size must not change, as this is no resize.
  EXPECT_EQ(left.GetTopLeft(), placed.GetTopLeft() - wxPoint(100, 50));
  EXPECT_EQ(left.GetSize(), placed.GetSize());
  // Zoomed in, the picture was centred: the corner lies beyond where it started.
  EXPECT_GT(back.x, placed.x);
  EXPECT_GT(back.y, placed.y);
  EXPECT_EQ(back.GetSize(), placed.GetSize());
  EXPECT_EQ(backAgain, back);
  // Two empty rectangles would also be equal, so the box has to be there for the next check to
  // mean anything.
  EXPECT_FALSE(fitted.IsEmpty());
  EXPECT_EQ(fittedAfter, fitted);
}

TEST_F(StampDialog, AStampTooTallForThePictureZoomsInAndTellsWhy) {
  std::vector<std::string> one = {files[0]};  // 48 pixels high
  vmbuitest::DialogScript script;
  double before = 0, after = 0;
  wxRect box;
  script.Set(1031, "I")
      .Set(8011, "60")
      .Do([&](wxDialog* d) {
        before = Dlg(d)->PreviewZoom();
        const wxSize client = Dlg(d)->PreviewWindow()->GetClientSize();
        // A real click instead of PlaceStamp, so that the zoom and the message come from the mouse
        // path.
        SendMouse(Dlg(d), wxEVT_LEFT_DOWN, wxPoint(client.x / 2, client.y / 2));
        SendMouse(Dlg(d), wxEVT_LEFT_UP, wxPoint(client.x / 2, client.y / 2));
        after = Dlg(d)->PreviewZoom();
        box = Dlg(d)->StampBoxOnScreen();
      })
      .Press(IDCANCEL);
  script.Run([&] { return INT_PTR(ksStampers(nullptr, &one, 0, nullptr)); });
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_GT(after, before);
  // The click is spent on zooming in; no stamp has been placed.
  EXPECT_TRUE(box.IsEmpty());
  // Also shows that closing asked nothing, since there was no stamp to save.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], StamperText(26416));
}

TEST_F(StampDialog, FontListColourWellsAndZoomButtonsChangeTheStamp) {
  std::vector<std::string> one = {files[0]};
  // Stands in for the system's colour dialog and picks blue at once. The hook is static, so it
  // outlives the test unless the old one is put back after the run.
  const auto previousDialog = CColorWnd::SetDesktopDialog([](wxWindow*, COLORREF* c) {
    *c = RGB(0, 0, 255);
    return true;
  });
  vmbuitest::DialogScript script;
  std::string face, chosen, tip;
  // Both start at zero, so a blue of 255 can only come from the wells.
  Rgb text{}, back{};
  bool sorted = false;
  double zoom = 0;
  script.Check(8006, BST_CHECKED)
      .Do([&](wxDialog* d) {
        auto* faces = dynamic_cast<CFontFaceCombo*>(d->FindWindow(8010));
        ASSERT_NE(faces, nullptr);
        ASSERT_GT(faces->GetCount(), 0u);
        sorted = true;
        // A pair counts as unsorted only if it is wrong both with and without regard to case. "b"
        // before "A" fails; "arial" before "Arial" passes, as the two are equal without case.
        for (unsigned i = 1; i < faces->GetCount(); ++i)
          if (faces->GetString(i - 1).CmpNoCase(faces->GetString(i)) > 0 &&
              faces->GetString(i - 1).Cmp(faces->GetString(i)) > 0)
            sorted = false;
        faces->SetSelection(int(faces->GetCount()) - 1);
        chosen = faces->GetValue().utf8_string();
        // SetSelection sends no event of its own, so the user's pick is imitated by hand.
        wxCommandEvent picked(wxEVT_COMBOBOX, 8010);
        picked.SetEventObject(faces);
        faces->GetEventHandler()->ProcessEvent(picked);
        face = Dlg(d)->Style().face;
        for (int id : {8015, 8016}) {
          auto* well = dynamic_cast<CColorWnd*>(d->FindWindow(id));
          ASSERT_NE(well, nullptr);
          well->PickColor();
        }
        vmbuitest::PumpPending();
        text = Dlg(d)->Style().textColor;
        back = Dlg(d)->Style().backColor;
        tip = d->FindWindow(6000)->GetToolTipText().utf8_string();
      })
      .Press(6000)
      .Do([&](wxDialog* d) { zoom = Dlg(d)->PreviewZoom(); })
      .Press(IDCANCEL);
  script.Run([&] { return INT_PTR(ksStampers(nullptr, &one, 0, nullptr)); });
  CColorWnd::SetDesktopDialog(previousDialog);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_TRUE(sorted);
  EXPECT_FALSE(chosen.empty());
  EXPECT_EQ(face, chosen);
  EXPECT_EQ(text.b, 255);
  EXPECT_EQ(text.r, 0);
  EXPECT_EQ(back.b, 255);
  EXPECT_EQ(back.r, 0);
  EXPECT_EQ(tip, StamperText(26428));
  EXPECT_GT(zoom, 1.0);
}

TEST_F(StampDialog, SaveAsWritesANewFileWithTheExtension) {
  std::vector<std::string> one = {files[0]};
  const fs::path chosen = dir / "copy";
  // The chooser returns a path without an extension, as if the user had typed just "copy"; the
  // dialog has to add ".jpg".
  vmbcomm::SetFileChooser([&](const vmbcomm::FileDialogRequest&, std::string& path, int& index) {
    path = chosen.string();
    index = 0;
    return true;
  });
  const auto before = fs::last_write_time(files[0]);
  vmbuitest::DialogScript script;
  script.Set(1031, "B").Do([](wxDialog* d) { ASSERT_TRUE(Dlg(d)->PlaceStamp(1, 1)); }).Press(1018).Press(IDCANCEL);
  script.Run([&] { return INT_PTR(ksStampers(nullptr, &one, 0, nullptr)); });
  // An empty function takes the hook out, as the lambda refers to locals of this test.
  vmbcomm::SetFileChooser({});
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_TRUE(fs::exists(dir / "copy.jpg"));
  // The fixture answers yes to any question, so a save into the original on closing would show
  // here.
  EXPECT_EQ(fs::last_write_time(files[0]), before);
  EXPECT_EQ(Make((dir / "copy.jpg").string()), Make(files[0]));
}

// Help asks for the stamp help beside the library, at its topic.
TEST_F(StampDialog, HelpOpensTheStampHelpBesideTheLibrary) {
  std::vector<platform::HelpRequest> asked;
  // The opener is replaced for the life of this object, so no help viewer starts; returning true
  // reports the request as handled.
  const platform::ScopedHelpOpener helpOpener([&](const platform::HelpRequest& r) {
    asked.push_back(r);
    return true;
  });
  vmbuitest::DialogScript script;
  script.Press(8013).Press(IDCANCEL);
  script.Run([&] { return INT_PTR(ksStampers(nullptr, &files, 0, nullptr)); });
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  ASSERT_EQ(asked.size(), 1u);
  // Found from the address of the entry point, so the expected folder is right whichever module
  // the function is linked into.
  const fs::path library = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&ksStampers));
  EXPECT_EQ(asked[0].file, library.parent_path() / "Stamper.hlp");
  EXPECT_EQ(asked[0].topic, 8000u);
}

TEST_F(StampDialog, AReadyMadeStampAndAnEmptyPath) {
  std::vector<std::string> one = {files[0]};
  vmbuitest::DialogScript script;
  std::string text;
  script.Read(1031, &text).Press(IDCANCEL);
  // Mode 1 puts a ready-made text in the field; the other tests pass 0 and type their own.
  script.Run([&] { return INT_PTR(ksStampers(nullptr, &one, 1, nullptr)); });
  EXPECT_EQ(text, "Happy Birthday!");
  std::vector<std::string> empty = {""};
  // No script runs for this call or the next, so the dialog has to end by itself. The results
  // differ: 1 for an empty path, 2 for a file that does not exist.
  EXPECT_EQ(ksStampers(nullptr, &empty, 0, nullptr), 1);
  std::vector<std::string> missing = {(dir / "gone.jpg").string()};
  EXPECT_EQ(ksStampers(nullptr, &missing, 0, nullptr), 2);
}

}  // namespace
