// The calendar designer on the display, opened through the plug-in's action
// on a real photo as a host opens it: the fresh option block's defaults, the
// year check, the month and set handed back at Close, a direct drag on the
// page kept when the style is left and chosen again, Cancel of the text
// settings leaving the page as it was, and the page on the clipboard.
// Screenshots of the designer are kept beside the test program.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <optional>

#include <wx/spinbutt.h>

#include "testing/PrivateCups.h"
#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/tglbtn.h>
#include <wx/vlbox.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "calendar/CalEdit.h"
#include "calendar/CalOption.h"
#include "calendar/CalRender.h"
#include "k32Base/k32Base.h"
#include "k32File/k32File.h"
#include "vmbBuf/vmbBuf.h"
#include "kpibase/KpiHost.h"
#include "kpibase/KpiProtocol.h"
#include "testing/TestEnvironment.h"
#include "fontface/FontFaceCombo.h"
#include "platform/HelpFile.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"
#include "platform/KnownFolders.h"

namespace {

// Returns a decoded buffer that the caller owns and must release with buf32Free. The raw file
// bytes are only an intermediate: they are freed here whether or not decoding worked, so an early
// return added between the two calls would leak them.
HBUF32 ReadPhoto(const std::string& path, DWORD* type) {
  HGLOBAL data = kfFileGetFileData(path.c_str(), nullptr);
  if (!data) return nullptr;
  HBUF32 b = gfnReadFileToBuffer(data, nullptr, type, nullptr, nullptr, 0);
  k32FileFreeFileData(data);
  return b;
}

// Plays the host's side of the plug-in's callback. Only the source info request gets data, 180 dpi
// written into the caller's raw block at its two byte offsets; every code is answered with 1,
// filled or not.
int Answer(int code, INT_PTR, INT_PTR, void* out) {
  if (code == KPICB_SOURCE_INFO && out) {
    int32_t dpi = 180;
    std::memcpy(static_cast<uint8_t*>(out) + KPI_SOURCE_INFO_XDPI, &dpi, 4);
    std::memcpy(static_cast<uint8_t*>(out) + KPI_SOURCE_INFO_YDPI, &dpi, 4);
  }
  return 1;
}

// Each test queues steps in a DialogScript, then calls Run, which opens the designer on m_photo
// and returns once it has closed. Lambdas that capture locals by reference are therefore fine as
// long as Run is called in the same scope. Run leaves the action's own result in m_result, and a
// second Run overwrites it.
class CalendarDesignerTest : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    m_photo = ReadPhoto(CALENDAR_PHOTO, &m_type);
    // A fatal failure here leaves SetUp at once and the test body is not run, but TearDown still
    // is. That is why TearDown checks m_photo for null.
    ASSERT_NE(m_photo, nullptr);
    // A desktop with an A4 printer, as most have: printing and page set-up
    // are on. Where no print server can run, the designer works without.
    m_cups.emplace();
    // The result is not checked, so that tests which need no printer still run. A test that
    // depends on the queue has to check Ready() itself.
    if (m_cups->Ready()) m_cups->AddPdfQueue("calendar", "A4");
  }
  void TearDown() override {
    if (m_photo) buf32Free(m_photo);
    UiTest::TearDown();
  }
  // Runs the action with the script; the option block afterwards.
  CALENDAROPTION Run(vmbuitest::DialogScript& script, const CALENDAROPTION* start = nullptr) {
    KPIHOSTRUN run;
    run.src = m_photo;
    run.imageType = static_cast<int>(m_type);
    run.wantResult = false;
    run.onChosenPicture = true;
    run.callback = &Answer;
    // Without a start block savedOptions stays empty, which is how a test asks for the plug-in's
    // fresh defaults. With one, the struct is handed over as plain bytes, just as it comes back in
    // out.options.
    if (start) run.savedOptions.assign(reinterpret_cast<const uint8_t*>(start),
                                       reinterpret_cast<const uint8_t*>(start) + sizeof *start);
    KPIHOSTRESULT out;
    // The plug-in call blocks while the designer is open, so it runs inside the script, whose
    // queued steps operate the dialog until one of them closes it.
    script.Run([&] { return INT_PTR(KpiRunPlugin(CALENDAR_MODULE, run, out)); }, vmbuitest::kBusyMachineLimit);
    EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
    m_result = out.actionResult;
    EXPECT_EQ(out.error, 0) << out.why;
    CALENDAROPTION o{};
    // Bytes are copied only when the size matches exactly. Otherwise the caller gets an all-zero
    // block, whose empty szYear fails the year comparisons.
    if (out.options.size() == sizeof o) std::memcpy(&o, out.options.data(), sizeof o);
    return o;
  }
  static wxWindow* Preview(wxDialog* d) { return d->FindWindow("CalendarPreview"); }
  // The image is read back from the saved PNG, so the pixels compared are the same ones a person
  // sees in the kept screenshot. When nothing could be saved the returned image is not Ok, which
  // Difference recognises.
  static wxImage Grab(wxWindow* w, const std::string& name) {
    const std::filesystem::path file = vmbuitest::SaveScreenshot(w, name);
    wxImage image;
    if (!file.empty()) image.LoadFile(file.string(), wxBITMAP_TYPE_PNG);
    return image;
  }
  // Mean absolute difference per colour byte, from 0 for equal images to 255. If 1 pixel in 100
  // turns from black to white, the result is 2.55, so small limits such as 0.05 already notice
  // small changes. Missing images or different sizes give 255, which fails every "less than"
  // check.
  static double Difference(const wxImage& a, const wxImage& b) {
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return 255;
    const size_t n = static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += std::abs(int(a.GetData()[i]) - int(b.GetData()[i]));
    return sum / static_cast<double>(n);
  }
  // Hands the event straight to the window's handler; the real pointer does not move. ProcessEvent
  // returns after the handlers have run, so a following Grab sees their effect. The button state
  // must be passed separately because the event type alone does not set it: true for press and
  // motion, false for release.
  static void Mouse(wxWindow* w, wxEventType type, int x, int y, bool leftDown) {
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(x, y));
    e.m_leftDown = leftDown;
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
  }
  HBUF32 m_photo = nullptr;
  DWORD m_type = 0;
  int m_result = 0;
  // Optional so that a test can stop the print server and start another one while the fixture
  // lives.
  std::optional<vmbtest::PrivateCups> m_cups;
};

}  // namespace

TEST_F(CalendarDesignerTest, FreshBlockOpensOnTodayAndCloseHandsTheChoicesBack) {
  vmbuitest::DialogScript script;
  std::string year;
  // The year is read before any other step, as the later steps overwrite the field that shows the
  // default.
  script.Read(1001, &year)
      .Do([](wxDialog* d) {
        auto* portrait = dynamic_cast<wxToggleButton*>(d->FindWindow(1025));
        // An ASSERT inside a step leaves only that lambda. The script goes on with its next steps,
        // so the closing Press is still reached.
        ASSERT_NE(portrait, nullptr);
        EXPECT_TRUE(portrait->GetValue());
        vmbuitest::SaveScreenshot(d, "calendar-designer");
      })
      .Select(1008, 5)  // June
      .Set(1001, "2030")
      .Do([](wxDialog* d) {
        // The year arrow steps the year in its field.
        wxWindow* spin = d->FindWindow(1009);
        ASSERT_NE(spin, nullptr);
        wxSpinEvent up(wxEVT_SPIN_UP, 1009);
        up.SetEventObject(spin);
        spin->GetEventHandler()->ProcessEvent(up);
      })
      .Press(2);
  const CALENDAROPTION o = Run(script);
  EXPECT_EQ(m_result, 1);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900, so 125 stands for 2025.
  EXPECT_EQ(year, std::to_string(local.tm_year + 1900));
  // The field was set to 2030 and one step up makes 2031. The list index 5 likewise becomes month
  // 6, since the list counts from 0 and nMonth from 1.
  EXPECT_STREQ(o.szYear, "2031");
  EXPECT_EQ(o.nMonth, 6);
  EXPECT_STREQ(o.szMonth, "June");
  EXPECT_EQ(o.nStyle, 0);
  EXPECT_EQ(o.bPortrait, 1);
  EXPECT_EQ(o.bSundayFirst, 1);
  EXPECT_EQ(o.nWallOption1, 1);
}

TEST_F(CalendarDesignerTest, AYearOutsideTheRangeStopsEveryOutput) {
  vmbuitest::MessageBoxRecorder boxes;
  vmbuitest::DialogScript script;
  wxImage before, after;
  // While the year is "15", button 1 (print) and button 1049 (copy) must each answer with a
  // message, which makes the two boxes counted below. The valid year has to be typed before
  // Press(2), so that Close hands back "2026".
  script.Do([&](wxDialog* d) { before = Grab(Preview(d), "calendar-year-before"); })
      .Set(1001, "15")
      .Do([&](wxDialog* d) { after = Grab(Preview(d), "calendar-year-15"); })
      .Press(1)
      .Press(1049)
      .Set(1001, "2026")
      .Press(2);
  // bPortrait stays 0 from the zeroed block. Together with style 14 it differs from the fresh
  // defaults, so the checks at the end show that the saved choices were used and returned.
  CALENDAROPTION start{};
  std::strcpy(start.szYear, "2025");
  start.nMonth = 3;
  start.nStyle = 14;
  start.bSundayFirst = 1;
  const CALENDAROPTION o = Run(script, &start);
  // "15" is not a year yet: the page stays as it was.
  EXPECT_LT(Difference(before, after), 0.5);
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_NE(boxes.Texts()[0].find("1600"), std::string::npos) << boxes.Texts()[0];
  EXPECT_STREQ(o.szYear, "2026");
  EXPECT_EQ(o.nStyle, 14);
  EXPECT_EQ(o.bPortrait, 0);
}

TEST_F(CalendarDesignerTest, ADraggedGridIsKeptWhenTheStyleIsLeftAndChosenAgain) {
  CALENDAROPTION start{};
  std::strcpy(start.szYear, "2025");
  start.nMonth = 3;
  start.nStyle = 3;
  start.bPortrait = 1;
  start.bSundayFirst = 1;
  wxImage original, dragged, back, other;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) { original = Grab(Preview(d), "calendar-drag-before"); })
      .Do([&](wxDialog* d) {
        // The day grid lies in the lower part of a portrait style; press in
        // its middle and drag it up by 60 pixels.
        wxWindow* p = Preview(d);
        const wxSize s = p->GetClientSize();
        const int x = s.x / 2, y = s.y * 80 / 100;
        // A full drag: press, two motions of 30 pixels, release. In a preview of 400 by 600 it
        // starts at (200, 480) and ends at (200, 420).
        Mouse(p, wxEVT_LEFT_DOWN, x, y, true);
        Mouse(p, wxEVT_MOTION, x, y - 30, true);
        Mouse(p, wxEVT_MOTION, x, y - 60, true);
        Mouse(p, wxEVT_LEFT_UP, x, y - 60, false);
        dragged = Grab(p, "calendar-drag-after");
      })
      .Do([&](wxDialog* d) {
        auto* list = dynamic_cast<wxVListBox*>(d->FindWindow(1006));
        ASSERT_NE(list, nullptr);
        list->SetSelection(5);
        // Setting a selection from code sends no list event, so the designer would not notice it.
        // The event is built by hand and used again below with the other index.
        wxCommandEvent e(wxEVT_LISTBOX, 1006);
        e.SetInt(5);
        e.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(e);
        other = Grab(Preview(d), "calendar-style5");
        list->SetSelection(3);
        e.SetInt(3);
        list->GetEventHandler()->ProcessEvent(e);
        back = Grab(Preview(d), "calendar-drag-back");
      })
      .Press(2);
  Run(script, &start);
  EXPECT_GT(Difference(original, dragged), 1.0) << "the grid did not move";
  // Shows that style 5 really replaced the page. Without this, a designer that ignored the list
  // would pass the last check too, as the dragged page would simply have stayed.
  EXPECT_GT(Difference(back, other), 1.0);
  // Coming back shows the moved grid (snapped to whole percentages), not the original.
  EXPECT_LT(Difference(back, dragged), Difference(back, original));
}

TEST_F(CalendarDesignerTest, ResizingStopsAtThePageEdgeAndAtTheSmallestGrid) {
  CALENDAROPTION start{};
  std::strcpy(start.szYear, "2025");
  start.nMonth = 3;
  start.nStyle = 0;
  start.bPortrait = 1;
  start.bSundayFirst = 1;
  CalStyleArray styles{};
  // The test loads the styles itself to work out where the grid must lie. A failed load ends the
  // test here, before styles[0] is used.
  ASSERT_EQ(LoadCalendarStyles(CALENDAR_STYLE_FILE, styles, 2), 24);
  wxImage selected, outside, tiny, smaller;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
          wxWindow* p = Preview(d);
          // Where the day grid lies on the preview: A4 fitted into the
          // preview, the style's percentages on its printable part.
          const wxSize s = p->GetClientSize();
          const RECT paper = FitAspect(RECT{0, 0, s.x, s.y}, 2976, 4209);
          const int pw = paper.right - paper.left, ph = paper.bottom - paper.top;
          // The numbers are paper units scaled to preview pixels. With a paper 992 pixels wide, a
          // third of 2976, the printable part runs from 42 / 3 = 14 to 2931 / 3 = 977.
          const RECT printable{paper.left + CalMulDiv(pw, 42, 2976), paper.top + CalMulDiv(ph, 42, 4209),
                               paper.left + CalMulDiv(pw, 42 + 2889, 2976), paper.top + CalMulDiv(ph, 42 + 3959, 4209)};
          // Works on a copy, because MapStyleToPage turns the style's percentages into pixel
          // positions in place.
          CALSTYLE style = styles[0];
          MapStyleToPage(printable, style);
          const RECT grid = ToRect(style.days.rc);
          const int cx = (grid.left + grid.right) / 2, cy = (grid.top + grid.bottom) / 2 + 20;
          // A click without motion selects the grid. The picture taken next is the baseline for
          // the comparisons, so it must already contain the selection marks, or these alone would
          // count as a difference.
          Mouse(p, wxEVT_LEFT_DOWN, cx, cy, true);
          Mouse(p, wxEVT_LEFT_UP, cx, cy, false);
          selected = Grab(p, "calendar-grid-selected");
          // The bottom right handle, dragged past the page: refused.
          const RECT h = HandleRect(grid, 4);
          // Two pixels inside the handle's corner, so that the press takes the handle. The refused
          // drags leave the grid where it is, so this point stays valid for all three; the drag
          // that succeeds has to come last.
          const int hx = h.left + 2, hy = h.top + 2;
          Mouse(p, wxEVT_LEFT_DOWN, hx, hy, true);
          Mouse(p, wxEVT_MOTION, hx + 400, hy + 400, true);
          Mouse(p, wxEVT_LEFT_UP, hx + 400, hy + 400, false);
          outside = Grab(p, "calendar-grid-past-the-edge");
          // Down to less than 20 pixels: refused as well.
          const int w = grid.right - grid.left, hgt = grid.bottom - grid.top;
          Mouse(p, wxEVT_LEFT_DOWN, hx, hy, true);
          // Leaves 10 pixels on each side: a grid 300 wide is dragged by 290. That is below the
          // limit of 20 but still inside the page, so only the size rule can refuse it.
          Mouse(p, wxEVT_MOTION, hx - (w - 10), hy - (hgt - 10), true);
          Mouse(p, wxEVT_LEFT_UP, hx - (w - 10), hy - (hgt - 10), false);
          tiny = Grab(p, "calendar-grid-too-small");
          // Smaller within the limits: taken.
          Mouse(p, wxEVT_LEFT_DOWN, hx, hy, true);
          Mouse(p, wxEVT_MOTION, hx - w / 3, hy - hgt / 3, true);
          Mouse(p, wxEVT_LEFT_UP, hx - w / 3, hy - hgt / 3, false);
          smaller = Grab(p, "calendar-grid-smaller");
        })
      .Press(2);
  Run(script, &start);
  EXPECT_LT(Difference(selected, outside), 0.05);
  EXPECT_LT(Difference(selected, tiny), 0.05);
  EXPECT_GT(Difference(selected, smaller), 1.0);
}

TEST_F(CalendarDesignerTest, CancelledTextSettingsLeaveThePageAndOkChangesIt) {
  wxImage before, cancelled, bold;
  vmbuitest::MessageBoxRecorder boxes;
  // The text settings dialog, opened by the designer's button 1007.
  auto texts = [](wxDialog* designer, vmbuitest::DialogScript& inner) {
    // The click opens a modal dialog and returns only when that closes. The inner script must
    // therefore already be running around the click, or nothing would operate the dialog. The
    // designer's own script waits in its current step meanwhile.
    inner.Run([&] {
      wxCommandEvent click(wxEVT_BUTTON, 1007);
      click.SetEventObject(designer->FindWindow(1007));
      designer->FindWindow(1007)->GetEventHandler()->ProcessEvent(click);
      return INT_PTR(1);
    });
    EXPECT_TRUE(inner.Errors().empty()) << (inner.Errors().empty() ? "" : inner.Errors().front());
  };
  std::vector<platform::HelpRequest> asked;
  // Catches help requests in place of a help viewer for as long as this object lives. Returning
  // true reports the request as handled.
  const platform::ScopedHelpOpener helpOpener([&](const platform::HelpRequest& r) {
    asked.push_back(r);
    return true;
  });
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) { before = Grab(Preview(d), "calendar-texts-before"); })
      .Do([&](wxDialog* d) {
        vmbuitest::DialogScript cancel;
        cancel.Select(1021, 3)
            .Do([&](wxDialog* t) {
              // The face list draws every face with the chosen row's text, the day numbers.
              auto* faces = dynamic_cast<fontface::CFontFaceCombo*>(t->FindWindow(1011));
              ASSERT_NE(faces, nullptr);
              EXPECT_GT(faces->GetCount(), 0u);
              EXPECT_EQ(faces->GetSampleText(), "1234567890");
              // The list is opened in this step and photographed and dismissed in the next, before
              // the script goes on to the other controls.
              faces->Popup();
            })
            .Do([](wxDialog* t) {
              vmbuitest::SaveScreenshot(t, "calendar-text-settings-faces");
              dynamic_cast<fontface::CFontFaceCombo*>(t->FindWindow(1011))->Dismiss();
            })
            .Check(1015, 1)
            .Check(1017, 1)
            .Do([](wxDialog* t) { vmbuitest::SaveScreenshot(t, "calendar-text-settings"); })
            .Press(9)
            .Press(2);
        texts(d, cancel);
        cancelled = Grab(Preview(d), "calendar-texts-cancelled");
      })
      .Do([&](wxDialog* d) {
        vmbuitest::DialogScript ok;
        // The same row and check boxes as in the cancelled run, so the closing button makes the
        // difference. Cancel has to be tried first, because OK changes the page for the rest of
        // the session.
        ok.Select(1021, 3).Check(1015, 1).Check(1017, 1).Press(1);
        texts(d, ok);
        bold = Grab(Preview(d), "calendar-texts-bold");
      })
      .Press(2);
  Run(script);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].file.filename(), "kpi.hlp");
  EXPECT_EQ(asked[0].file.parent_path().filename(), "plugin");
  EXPECT_EQ(asked[0].topic, 102u);
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_LT(Difference(before, cancelled), 0.2);
  EXPECT_GT(Difference(before, bold), 0.2);
}

TEST_F(CalendarDesignerTest, CopiesOutsideOneToNinetyNineAreRefused) {
  if (!m_cups->Ready()) GTEST_SKIP() << "no private print server: " << m_cups->Problem();
  vmbuitest::MessageBoxRecorder boxes;
  std::string reset;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
          vmbuitest::DialogScript copies;
          // The refused "0" must leave the copies dialog open: the next step still reads the field
          // there, and Press(2) then cancels it.
          copies.Set(1029, "0")
              .Press(1)
              .Read(1029, &reset)
              .Do([](wxDialog* c) { vmbuitest::SaveScreenshot(c, "calendar-copies"); })
              .Press(2);
          copies.Run([&] {
            wxCommandEvent click(wxEVT_BUTTON, 1);
            click.SetEventObject(d->FindWindow(1));
            d->FindWindow(1)->GetEventHandler()->ProcessEvent(click);
            return INT_PTR(1);
          });
          EXPECT_TRUE(copies.Errors().empty()) << (copies.Errors().empty() ? "" : copies.Errors().front());
        })
      .Press(2);
  Run(script);
  // The number is refused with its message and put back to 1; Cancel prints nothing.
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("99"), std::string::npos) << boxes.Texts()[0];
  EXPECT_EQ(reset, "1");
}

// The page goes to the desktop's printer as one page of A4, the copies asked
// for in one job; without a printer, printing and page set-up are off.
TEST_F(CalendarDesignerTest, PrintingGoesToTheDesktopsPrinter) {
  // Stops the server started by SetUp, so that the first run finds no printer. Both flags start as
  // false, so the checks also fail if the step never ran.
  m_cups.reset();
  bool printOffWithoutPrinter = false, setupOffWithoutPrinter = false;
  {
    vmbuitest::DialogScript script;
    script.Do([&](wxDialog* d) {
            printOffWithoutPrinter = !d->FindWindow(1)->IsEnabled();
            setupOffWithoutPrinter = !d->FindWindow(1023)->IsEnabled();
          })
        .Press(2);
    Run(script);
  }
  EXPECT_TRUE(printOffWithoutPrinter);
  EXPECT_TRUE(setupOffWithoutPrinter);

  vmbtest::PrivateCups& cups = m_cups.emplace();
  if (!cups.Ready()) GTEST_SKIP() << "no private print server: " << cups.Problem();
  // Unlike in SetUp the queue is required here, since the rest of the test reads the file it
  // produces.
  ASSERT_TRUE(cups.AddPdfQueue("calendar", "A4")) << cups.Problem();
  vmbuitest::MessageBoxRecorder boxes;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
          ASSERT_TRUE(d->FindWindow(1)->IsEnabled());
          vmbuitest::DialogScript copies;
          copies.Set(1029, "2").Press(1);
          copies.Run([&] {
            wxCommandEvent click(wxEVT_BUTTON, 1);
            click.SetEventObject(d->FindWindow(1));
            d->FindWindow(1)->GetEventHandler()->ProcessEvent(click);
            return INT_PTR(1);
          });
          EXPECT_TRUE(copies.Errors().empty()) << (copies.Errors().empty() ? "" : copies.Errors().front());
        })
      .Press(2);
  Run(script);
  EXPECT_EQ(boxes.Count(), 0u);
  const std::filesystem::path pdf = cups.TakeOutput("calendar");
  ASSERT_FALSE(pdf.empty()) << cups.Problem() << cups.LogTail();
  vmbtest::PdfInfo info;
  ASSERT_TRUE(vmbtest::ReadPdfInfo(pdf, info));
  ASSERT_GE(info.pages, 1);
  EXPECT_LE(info.pages, 2);  // two copies: made by the print system, or by the printer
  // A4 in points of 1/72 inch: 210 / 25.4 * 72 = 595.28 and 297 / 25.4 * 72 = 841.89.
  EXPECT_NEAR(info.sizes[0].width, 595.28, 1.0);
  EXPECT_NEAR(info.sizes[0].height, 841.89, 1.0);
}

TEST_F(CalendarDesignerTest, TheGradientDialogChangesTheBackgroundOnlyWithOk) {
  CALENDAROPTION start{};
  std::strcpy(start.szYear, "2025");
  start.nMonth = 3;
  start.nStyle = 0;  // a plain white background
  start.bPortrait = 1;
  start.bSundayFirst = 1;
  wxImage before, cancelled, changed;
  // The page's menu command "Background Gradient...".
  auto gradient = [](wxDialog* designer, vmbuitest::DialogScript& inner) {
    // Sends the menu command directly to the preview, so no popup menu has to be opened. The
    // gradient dialog is modal, hence the inner script around the command.
    inner.Run([&] {
      wxCommandEvent command(wxEVT_MENU, 1191);
      Preview(designer)->GetEventHandler()->ProcessEvent(command);
      return INT_PTR(1);
    });
    EXPECT_TRUE(inner.Errors().empty()) << (inner.Errors().empty() ? "" : inner.Errors().front());
  };
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) { before = Grab(Preview(d), "calendar-gradient-before"); })
      .Do([&](wxDialog* d) {
        vmbuitest::DialogScript cancel;
        cancel.Select(1043, 1)
            .Press(1040)
            .Set(1001, "30")
            .Do([](wxDialog* g) { vmbuitest::SaveScreenshot(g, "calendar-gradient-dialog"); })
            .Press(2);
        gradient(d, cancel);
        cancelled = Grab(Preview(d), "calendar-gradient-cancelled");
      })
      .Do([&](wxDialog* d) {
        vmbuitest::DialogScript ok;
        ok.Set(1034, "1").Press(1);
        gradient(d, ok);
        changed = Grab(Preview(d), "calendar-gradient-left-to-right");
      })
      .Press(2);
  Run(script, &start);
  EXPECT_LT(Difference(before, cancelled), 0.05);
  EXPECT_GT(Difference(before, changed), 5.0);
  // Left to right: the page's left edge is blue, its right edge light.
  ASSERT_TRUE(changed.IsOk());
  const int y = changed.GetHeight() * 95 / 100;
  // -1 means not found. The first scan goes inwards from the left edge and the second from the
  // right, each stopping at its first match. If no light pixel is found, right stays -1 and the
  // last check fails.
  int left = -1, right = -1;
  for (int x = 0; x < changed.GetWidth() && left < 0; ++x)
    if (changed.GetBlue(x, y) > 200 && changed.GetRed(x, y) < 60) left = x;
  for (int x = changed.GetWidth() - 1; x > 0 && right < 0; --x)
    if (changed.GetRed(x, y) > 200 && changed.GetBlue(x, y) > 200 && changed.GetGreen(x, y) > 200) right = x;
  EXPECT_GE(left, 0) << "no blue at the page's left";
  EXPECT_GT(right, left);
}

TEST_F(CalendarDesignerTest, WithoutItsStyleFileTheDesignerDoesNotOpen) {
  // The plug-in alone in a folder of its own, without "Calendar.dat".
  const std::filesystem::path folder = vmbtest::MakeScratchDir("lonely");
  const std::filesystem::path module = folder / "calendar.kpi";
  std::filesystem::copy_file(CALENDAR_MODULE, module);
  vmbuitest::MessageBoxRecorder boxes;
  KPIHOSTRUN run;
  run.src = m_photo;
  run.imageType = static_cast<int>(m_type);
  run.wantResult = false;
  run.onChosenPicture = true;
  KPIHOSTRESULT out;
  // Called directly instead of through Run, as no designer is expected for a script to operate.
  // The host call itself succeeds and the action does run; it is the action's own result, 0, that
  // reports the refusal.
  EXPECT_EQ(KpiRunPlugin(module, run, out), 0);
  EXPECT_TRUE(out.actionRan);
  EXPECT_EQ(out.actionResult, 0);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("Calendar.dat"), std::string::npos) << boxes.Texts()[0];
}

TEST_F(CalendarDesignerTest, TheClipboardHoldsThePage) {
  vmbuitest::DialogScript script;
  script.Press(1049).Press(2);
  Run(script);
  // Read after the designer has closed, so the page must outlast the dialog that copied it. The
  // clipboard is closed again before the result is asserted, or a failure would leave it open.
  ASSERT_TRUE(wxTheClipboard->Open());
  wxBitmapDataObject data;
  const bool got = wxTheClipboard->IsSupported(wxDF_BITMAP) && wxTheClipboard->GetData(data);
  wxTheClipboard->Close();
  ASSERT_TRUE(got);
  const wxBitmap page = data.GetBitmap();
  ASSERT_TRUE(page.IsOk());
  // The portrait paper's shape fitted to the screen, less a tenth.
  const wxSize screen = wxGetDisplaySize();
  EXPECT_LT(page.GetHeight(), screen.y);
  EXPECT_NEAR(double(page.GetWidth()) / page.GetHeight(), 2889.0 / 3959.0, 0.03);
}

TEST_F(CalendarDesignerTest, TheWallpaperIsThePageOnTheDesktop) {
  // A private settings store in memory: nothing of the real desktop changes.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  // g_settings_new ends the whole program when a schema is not installed, so its presence is
  // checked first and the test is skipped without it. The lookup returns a reference that must be
  // released.
  GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.background", TRUE) : nullptr;
  if (!schema) GTEST_SKIP() << "no desktop background settings here";
  g_settings_schema_unref(schema);
  // The kept page is a link to a file elsewhere: that file takes the page
  // and keeps its mode, and the link stays.
  std::error_code ec;
  ASSERT_TRUE(platform::MakeProgramSettingsFolder(ec)) << ec.message();
  const std::filesystem::path kept = platform::ProgramSettingsFolder() / "Kavlo Vimbra.bmp";
  const std::filesystem::path real = vmbtest::MakeScratchDir("wallpaper") / "page.bmp";
  // Clears a page left from an earlier run, since create_symlink fails on an existing name.
  // Removing a link deletes the link itself, not its target, and a missing file is no error.
  std::filesystem::remove(kept, ec);
  // "old" is no bitmap, so loading this file as BMP afterwards succeeds only if the page was
  // written through the link. Mode 0640 is set explicitly so that a replaced file with default
  // permissions would show.
  vmbtest::WriteFile(real, "old");
  std::filesystem::permissions(real, std::filesystem::perms(0640));
  std::filesystem::create_symlink(real, kept);
  vmbuitest::MessageBoxRecorder boxes;
  vmbuitest::DialogScript script;
  script.Press(1032).Press(2);
  Run(script);
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_TRUE(std::filesystem::is_symlink(kept));
  EXPECT_EQ(std::filesystem::status(real).permissions(), std::filesystem::perms(0640));
  wxImage written;
  EXPECT_TRUE(written.LoadFile(real.string(), wxBITMAP_TYPE_BMP));
  GSettings* settings = g_settings_new("org.gnome.desktop.background");
  gchar* uri = g_settings_get_string(settings, "picture-uri");
  const std::string set = uri ? uri : "";
  g_free(uri);
  g_object_unref(settings);
  // The setting holds a URI, in which the space of the file name appears as %20. It names the link
  // in the settings folder, not the file behind it; g_filename_from_uri turns it back into a path.
  ASSERT_NE(set.find("Kavlo%20Vimbra.bmp"), std::string::npos) << set;
  gchar* path = g_filename_from_uri(set.c_str(), nullptr, nullptr);
  wxImage page;
  ASSERT_TRUE(path && page.LoadFile(path, wxBITMAP_TYPE_BMP)) << set;
  g_free(path);
  EXPECT_NEAR(double(page.GetWidth()) / page.GetHeight(), 2889.0 / 3959.0, 0.03);
}
