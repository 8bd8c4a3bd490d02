#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/validate.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "ButtonEx.h"
#include "ClipListPanel.h"
#include "CutDialog.h"
#include "OptionPanel.h"
#include "PageDlgBase.h"
#include "PreviewWnd.h"
#include "ScrollBarEx.h"
#include "EditEx.h"
#include "SpinButtonEx.h"
#include "StaticEx.h"
#include "StripLayout.h"
#include "Skin.h"
#include "Bufwrap/CBuf.h"
#include "DrawnButtons.h"
#include "TestVideos.h"
#include "TrimTexts.h"
#include "klcutcf/CutDocument.h"
#include "platform/MessageBoxCodes.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

using namespace std::chrono_literals;
using namespace klcutcf;
using namespace klcutcf::ui;
using vmbuitest::DialogScript;
using klcutcftest::ClickDrawn;
using klcutcftest::PressDrawn;

namespace {

void Mouse(wxWindow* w, wxEventType type, int x, int y, bool left = false) {
  wxMouseEvent e(type);
  e.SetPosition(wxPoint(x, y));
  e.SetLeftDown(left);
  e.SetEventObject(w);
  w->GetEventHandler()->ProcessEvent(e);
}

void Key(wxWindow* w, int code) {
  wxKeyEvent e(wxEVT_KEY_DOWN);
  e.m_keyCode = code;
  e.SetEventObject(w);
  w->GetEventHandler()->ProcessEvent(e);
}

struct Sent {
  wxEventType type;
  int position;
};

// A skinned panel with a 300 x 14 bar over 0..9, 4 a page, recording what
// the bar tells its parent.
struct BarFrame {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "bar", wxDefaultPosition, wxSize(340, 80));
  wxPanel* panel = new wxPanel(frame, wxID_ANY);
  CuScrollBarEx* bar = nullptr;
  std::vector<Sent> sent;

  BarFrame() {
    panel->SetBackgroundColour(wxColour(32, 32, 40));
    UsePanelSkin(panel);
    bar = new CuScrollBarEx(false, wxRect(10, 20, 300, 14), panel, wxID_ANY);
    bar->SetSkin(StripScrollBarSkin());
    bar->SetPage(4);
    bar->SetRange(0, 9, 0);
    for (wxEventType type : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN,
                             wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_TOP,
                             wxEVT_SCROLL_BOTTOM})
      panel->Bind(wxEventTypeTag<wxScrollEvent>(type),
                  [this](wxScrollEvent& e) { sent.push_back({e.GetEventType(), e.GetPosition()}); });
    frame->Show();
    bar->Render();  // loads the skin and lays the parts out by it
  }
  ~BarFrame() { frame->Destroy(); }
  wxPoint Middle(const SbRect& r) const { return {r.x + r.width / 2, r.y + r.height / 2}; }
};

// Whether a picture drawn off screen matches its committed reference: the
// same size, and at most 1 % of the pixels off by more than 12 in a
// channel. VMB_UPDATE_REFERENCES=1 writes the references instead.
::testing::AssertionResult MatchesReference(const wxImage& image, const std::string& name) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  const std::string path = std::string(KLCUTCF_TEST_DATA) + "/" + name + ".png";
  if (std::getenv("VMB_UPDATE_REFERENCES")) {
    image.SaveFile(path, wxBITMAP_TYPE_PNG);
    return ::testing::AssertionSuccess() << "written";
  }
  wxImage reference;
  if (!reference.LoadFile(path, wxBITMAP_TYPE_PNG)) return ::testing::AssertionFailure() << "no reference " << path;
  if (reference.GetSize() != image.GetSize()) return ::testing::AssertionFailure() << name << ": sizes differ";
  const int pixels = image.GetWidth() * image.GetHeight();
  int off = 0;
  for (int i = 0; i < pixels * 3; i += 3) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(image.GetData()[i + c] - reference.GetData()[i + c]));
    off += worst > 12;
  }
  if (off * 100 > pixels) return ::testing::AssertionFailure() << name << ": " << off << " of " << pixels << " pixels differ";
  return ::testing::AssertionSuccess();
}

// The colour at the middle of an arrow as drawn now.
wxColour ArrowColour(CuScrollBarEx& bar, int arrow) {
  const SbRect& r = arrow == 0 ? bar.Model().FirstArrow() : bar.Model().SecondArrow();
  const wxImage image = bar.Render();
  const int x = r.x + r.width / 2 + (arrow == 0 ? 3 : -3);  // on the face, beside the glyph
  const int y = r.y + 2;
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

}  // namespace

// Arrows, track and thumb of the skinned bar: each sends its code with the
// new position, a held arrow repeats after its delay, a thumb drag tracks
// and settles on release, keys and the wheel move it, and a range that fits
// its page leaves the bar disabled with its arrows greyed.
TEST(SkinnedControlsGui, ScrollBarClicksDragsKeysAndHeldArrows) {
  BarFrame f;
  CuScrollBarEx& bar = *f.bar;
  ASSERT_TRUE(bar.SkinReady());
  const CScrollBarModel& m = bar.Model();
  EXPECT_TRUE(MatchesReference(bar.Render(), "scrollbar-start"));
  EXPECT_EQ(m.FirstArrow().width, 14);
  EXPECT_EQ(m.Thumb().height, 10);
  EXPECT_EQ(m.MaxPosition(), 6);

  // A click on the track after the thumb pages; the next stops at the last page.
  const wxPoint after(m.SecondArrow().x - 2, 7);
  Mouse(&bar, wxEVT_LEFT_DOWN, after.x, after.y);
  Mouse(&bar, wxEVT_LEFT_UP, after.x, after.y);
  Mouse(&bar, wxEVT_LEFT_DOWN, after.x, after.y);
  Mouse(&bar, wxEVT_LEFT_UP, after.x, after.y);
  ASSERT_EQ(f.sent.size(), 2u);
  EXPECT_EQ(f.sent[0].type, wxEVT_SCROLL_PAGEDOWN);
  EXPECT_EQ(f.sent[0].position, 4);
  EXPECT_EQ(f.sent[1].position, 6);
  // At the end a further page sends nothing.
  Mouse(&bar, wxEVT_LEFT_DOWN, after.x, after.y);
  Mouse(&bar, wxEVT_LEFT_UP, after.x, after.y);
  EXPECT_EQ(f.sent.size(), 2u);

  // Keys: Home, Right, End, Page Up.
  f.sent.clear();
  for (int key : {WXK_HOME, WXK_RIGHT, WXK_END, WXK_PAGEUP}) Key(&bar, key);
  ASSERT_EQ(f.sent.size(), 4u);
  EXPECT_EQ(f.sent[0].type, wxEVT_SCROLL_TOP);
  EXPECT_EQ(f.sent[1].type, wxEVT_SCROLL_LINEDOWN);
  EXPECT_EQ(f.sent[1].position, 1);
  EXPECT_EQ(f.sent[2].type, wxEVT_SCROLL_BOTTOM);
  EXPECT_EQ(f.sent[2].position, 6);
  EXPECT_EQ(f.sent[3].position, 2);

  // One wheel notch towards the user is one line on.
  f.sent.clear();
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.m_wheelRotation = -120;
  wheel.m_wheelDelta = 120;
  bar.GetEventHandler()->ProcessEvent(wheel);
  ASSERT_EQ(f.sent.size(), 1u);
  EXPECT_EQ(f.sent[0].position, 3);

  // Thumb: a press and release in place sends nothing; a drag tracks and settles.
  f.sent.clear();
  const wxPoint thumb = f.Middle(m.Thumb());
  Mouse(&bar, wxEVT_LEFT_DOWN, thumb.x, thumb.y);
  Mouse(&bar, wxEVT_LEFT_UP, thumb.x, thumb.y);
  EXPECT_TRUE(f.sent.empty());
  Mouse(&bar, wxEVT_LEFT_DOWN, thumb.x, thumb.y);
  Mouse(&bar, wxEVT_MOTION, thumb.x - 1000, thumb.y, true);
  Mouse(&bar, wxEVT_LEFT_UP, thumb.x - 1000, thumb.y);
  ASSERT_EQ(f.sent.size(), 2u);
  EXPECT_EQ(f.sent[0].type, wxEVT_SCROLL_THUMBTRACK);
  EXPECT_EQ(f.sent[0].position, 0);
  EXPECT_EQ(f.sent[1].type, wxEVT_SCROLL_THUMBRELEASE);
  EXPECT_EQ(m.Position(), 0);
  EXPECT_EQ(m.Thumb().x, m.Track().x);

  // A held arrow: once at the press, then only after the first delay (timed
  // from before the press, which a busy machine can only lengthen).
  f.sent.clear();
  const wxPoint second = f.Middle(m.SecondArrow());
  const wxColour normal = ArrowColour(bar, 1);
  const auto pressed = std::chrono::steady_clock::now();
  Mouse(&bar, wxEVT_LEFT_DOWN, second.x, second.y);
  EXPECT_EQ(f.sent.size(), 1u);
  EXPECT_NE(ArrowColour(bar, 1), normal);  // drawn pressed
  EXPECT_TRUE(MatchesReference(bar.Render(), "scrollbar-pressed"));
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return f.sent.size() >= 3; }, "two repeats"));
  EXPECT_GE(std::chrono::steady_clock::now() - pressed, 550ms);
  Mouse(&bar, wxEVT_LEFT_UP, second.x, second.y);
  const size_t held = f.sent.size();
  const auto until = std::chrono::steady_clock::now() + 250ms;
  vmbuitest::PumpUntil([&] { return std::chrono::steady_clock::now() > until; }, "a moment", 1000ms);
  EXPECT_EQ(f.sent.size(), held);
  EXPECT_EQ(ArrowColour(bar, 1), normal);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f.frame, "klcutcf-skinned-scrollbar").empty());

  // Resting over an arrow lights it and gives the bar the keys; leaving
  // gives them back.
  f.frame->Raise();
  bar.WarpPointer(second.x, second.y);
  Mouse(&bar, wxEVT_MOTION, second.x, second.y);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return bar.Hovering(); }, "hovering"));
  EXPECT_EQ(bar.HoverPart(), CScrollBarModel::kSecondArrow);
  EXPECT_NE(ArrowColour(bar, 1), normal);
  Mouse(&bar, wxEVT_LEAVE_WINDOW, 400, 400);
  EXPECT_FALSE(bar.Hovering());
  EXPECT_EQ(bar.HoverPart(), -1);
  EXPECT_EQ(ArrowColour(bar, 1), normal);

  // Everything fits: disabled, no thumb, greyed arrows, clicks do nothing.
  bar.SetPage(10);
  bar.SetNothingToScroll(bar.Model().NothingToScroll());
  EXPECT_FALSE(bar.IsEnabled());
  EXPECT_NE(ArrowColour(bar, 1), normal);
  EXPECT_TRUE(MatchesReference(bar.Render(), "scrollbar-disabled"));
  f.sent.clear();
  Mouse(&bar, wxEVT_LEFT_DOWN, second.x, second.y);
  Mouse(&bar, wxEVT_LEFT_UP, second.x, second.y);
  Key(&bar, WXK_END);
  EXPECT_TRUE(f.sent.empty());
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f.frame, "klcutcf-skinned-scrollbar-disabled").empty());

  // Moving the bar builds its skin again over the new background.
  bar.Move(12, 22);
  EXPECT_FALSE(bar.SkinReady());
  bar.Render();
  EXPECT_TRUE(bar.SkinReady());
}

// The clip strip scrolls through its drawn bar, and the bar follows the
// strip when a clip is brought into view.
TEST(SkinnedControlsGui, ClipStripScrollsThroughItsBar) {
  const auto path = klcutcftest::MakeSegments(vmbtest::TempDir() / "trim-bar.avi", {{"white", 45}, {"black", 45}});
  CCutDocument doc;
  ASSERT_EQ(doc.Open(path.string(), 0, 89, 0, ""), 1);
  DialogScript script;
  script.Do([&](wxDialog* d) {
    CCutDialog& dlg = *dynamic_cast<CCutDialog*>(d);
    CuContentPanel& list = *dlg.ClipList();
    CuScrollBarEx& bar = *list.ScrollBar();
    EXPECT_FALSE(bar.IsEnabled());  // no clips yet
    for (int k = 0; k < 8; ++k) {
      dlg.Preview()->SetPosition(10 * k);
      ClickDrawn(&dlg, kIdMarkInButton);
      dlg.Preview()->SetPosition(10 * k + 4);
      ClickDrawn(&dlg, kIdMarkOutButton);
    }
    CClipListWnd& strip = *list.Strip();
    ASSERT_EQ(strip.GetItemCount(), 8);
    EXPECT_TRUE(bar.IsEnabled());
    EXPECT_EQ(bar.Model().Page(), strip.VisibleCount());
    EXPECT_EQ(bar.Model().MaxPosition(), 8 - strip.VisibleCount());
    Key(&bar, WXK_HOME);
    EXPECT_EQ(strip.FirstVisible(), 0);
    bar.Render();
    const SbRect& arrow = bar.Model().SecondArrow();
    Mouse(&bar, wxEVT_LEFT_DOWN, arrow.x + 7, arrow.y + 7);
    Mouse(&bar, wxEVT_LEFT_UP, arrow.x + 7, arrow.y + 7);
    EXPECT_EQ(strip.FirstVisible(), 1);
    Key(&bar, WXK_END);
    EXPECT_EQ(strip.FirstVisible(), 8 - strip.VisibleCount());
    strip.EnsureVisible(0);
    EXPECT_EQ(bar.Model().Position(), 0);
    EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "klcutcf-trim-strip-bar").empty());
  });
  script.Do(PressDrawn(IDCANCEL));
  EXPECT_EQ(script.Run([&] { return RunCutDialog(nullptr, doc); }, vmbuitest::kBusyMachineLimit), IDCANCEL);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
}

namespace {

// The strip's layout drawn off screen at the strip's size.
wxImage DrawStrip(CClipListWnd& strip) {
  const wxSize size = strip.GetClientSize();
  wxBitmap bitmap(size.x, size.y + kStripScrollBarHeight, 24);
  {
    wxMemoryDC dc(bitmap);
    strip.StripLayout().OnDraw(dc);
  }
  return bitmap.ConvertToImage();
}

wxColour At(const wxImage& image, int x, int y) {
  return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

wxPoint ThumbCentre(CClipListWnd& strip, int k) {
  RECT r;
  strip.StripLayout().GetThumbnailClientRect(k, &r);
  return wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace

TEST(SkinnedControlsGui, ClipStripDrawsSelectsAndDrags) {
  // White, black, white, black: clip k shows its segment's colour.
  const auto path = klcutcftest::MakeSegments(vmbtest::TempDir() / "trim-strip.avi",
                                              {{"white", 20}, {"black", 20}, {"white", 20}, {"black", 20}});
  CCutDocument doc;
  ASSERT_EQ(doc.Open(path.string(), 0, 79, 0, ""), 1);
  DialogScript script;
  script.Do([&](wxDialog* d) {
    CCutDialog& dlg = *dynamic_cast<CCutDialog*>(d);
    for (int k = 0; k < 4; ++k) {
      dlg.Preview()->SetPosition(20 * k + 5);
      ClickDrawn(&dlg, kIdMarkInButton);
      dlg.Preview()->SetPosition(20 * k + 10);
      ClickDrawn(&dlg, kIdMarkOutButton);
    }
    CClipListWnd& strip = *dlg.ClipList()->Strip();
    ASSERT_EQ(strip.GetItemCount(), 4);
    strip.ClickItem(1, false, false);
    EXPECT_EQ(dlg.Preview()->Position(), 25);

    // Pictures come from the clips, the selected one is framed in blue,
    // the label is written under its picture, the bed from the skin.
    wxImage image = DrawStrip(strip);
    const wxPoint c0 = ThumbCentre(strip, 0), c1 = ThumbCentre(strip, 1);
    EXPECT_GT(At(image, c0.x, c0.y).Red(), 200);
    EXPECT_LT(At(image, c1.x, c1.y).Red(), 60);
    RECT r1;
    strip.StripLayout().GetThumbnailClientRect(1, &r1);
    EXPECT_EQ(At(image, r1.left + 1, c1.y), wxColour(0, 0, 255));
    int ink = 0;
    RECT label;
    strip.StripLayout().GetLabelClientRect(0, &label);
    const wxColour bed = At(image, label.left - 2, label.top + 4);
    for (int x = label.left; x < label.right; ++x)
      for (int y = label.top; y < label.top + 10 && y < image.GetHeight(); ++y) ink += At(image, x, y) != bed;
    EXPECT_GT(ink, 20);
    RECT r0;
    strip.StripLayout().GetThumbnailClientRect(0, &r0);
    EXPECT_NE(At(image, r0.left + 1, c0.y), wxColour(0, 0, 255));  // no frame on clip 0
    const int gapX = (r0.right + r1.left) / 2;
    const wxImage middle = SkinBitmap(13104).ConvertToImage();
    ASSERT_TRUE(middle.IsOk());
    EXPECT_EQ(At(image, gapX, c1.y), At(middle, (gapX - 32) % middle.GetWidth(), c1.y));

    // Several selected, a press on one of them keeps them until the
    // release, which keeps that one alone.
    strip.ClickItem(3, false, true);
    EXPECT_EQ(strip.GetSelectedCount(), 3);
    Mouse(&strip, wxEVT_LEFT_DOWN, c1.x, c1.y, true);
    EXPECT_EQ(strip.GetSelectedCount(), 3);
    Mouse(&strip, wxEVT_LEFT_UP, c1.x, c1.y);
    EXPECT_EQ(strip.GetSelectedCount(), 1);
    EXPECT_TRUE(strip.IsSelected(1));
    strip.ClickItem(2, true, false);  // Ctrl adds
    strip.ClickItem(1, true, false);  // and takes away
    EXPECT_EQ(strip.GetSelectedCount(), 1);
    EXPECT_TRUE(strip.IsSelected(2));

    // Ctrl+C puts the selected clips on the clipboard by index; with
    // nothing selected it leaves the clipboard alone.
    auto clipboardClips = [] {
      std::vector<uint32_t> words;
      wxClipboardLocker locker;
      wxCustomDataObject data{wxDataFormat(kThumbListFormat)};
      if (!locker || !wxTheClipboard->IsSupported(data.GetFormat()) || !wxTheClipboard->GetData(data)) return words;
      const auto* p = static_cast<const uint8_t*>(data.GetData());
      for (size_t i = 0; i + 4 <= data.GetSize(); i += 4)
        words.push_back(p[i] | p[i + 1] << 8 | p[i + 2] << 16 | static_cast<uint32_t>(p[i + 3]) << 24);
      return words;
    };
    {
      wxClipboardLocker locker;
      wxTheClipboard->Clear();
    }
    strip.ClickItem(-1, false, false);
    EXPECT_FALSE(strip.CopySelection());
    EXPECT_TRUE(clipboardClips().empty());
    strip.ClickItem(1, false, false);
    strip.ClickItem(3, true, false);
    wxKeyEvent ctrlC(wxEVT_KEY_DOWN);
    ctrlC.m_keyCode = 'C';
    ctrlC.SetControlDown(true);
    strip.GetEventHandler()->ProcessEvent(ctrlC);
    const std::vector<uint32_t> words = clipboardClips();
    ASSERT_EQ(words.size(), 6u);
    EXPECT_EQ(words[0], kThumbBlockMagic);
    EXPECT_EQ(words[1], static_cast<uint32_t>(wxGetProcessId()));
    EXPECT_EQ(std::vector<uint32_t>(words.begin() + 3, words.end()), (std::vector<uint32_t>{2, 1, 3}));
    strip.ClickItem(2, false, false);

    // A drag: 5 pixels is still a click, more drags; the gap shows where
    // the clips would go. Clips are cut in the video's order, so the drop
    // leaves them there, the dragged clip still selected.
    const wxPoint c2 = ThumbCentre(strip, 2);
    Mouse(&strip, wxEVT_LEFT_DOWN, c2.x, c2.y, true);
    Mouse(&strip, wxEVT_MOTION, c2.x - 5, c2.y, true);
    EXPECT_FALSE(strip.IsDragging());
    const int between = gapX;
    Mouse(&strip, wxEVT_MOTION, between, c1.y, true);
    EXPECT_TRUE(strip.IsDragging());
    EXPECT_EQ(strip.StripLayout().GetGapIndex(), 1);
    image = DrawStrip(strip);
    EXPECT_EQ(At(image, gapX, c1.y), wxColour(255, 255, 0));
    EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "klcutcf-trim-strip-drag").empty());
    Mouse(&strip, wxEVT_LEFT_UP, between, c1.y);
    EXPECT_FALSE(strip.IsDragging());
    EXPECT_FALSE(strip.StripLayout().IsShowGapIndex());
    EXPECT_EQ(doc.Marks().Marks(), (std::vector<int>{5, 10, 25, 30, 45, 50, 65, 70}));
    EXPECT_EQ(strip.GetSelectedCount(), 1);
    EXPECT_TRUE(strip.IsSelected(2));
    EXPECT_EQ(dlg.Preview()->Position(), 45);

    // The drawn delete button takes them; the labels are renumbered.
    CuButtonEx& remove = *dlg.ClipList()->DeleteButton();
    EXPECT_TRUE(remove.HasFace());
    ASSERT_TRUE(remove.IsEnabled());
    Mouse(&remove, wxEVT_LEFT_DOWN, 1, 1, true);  // outside its ellipse
    Mouse(&remove, wxEVT_LEFT_UP, 1, 1);
    EXPECT_EQ(strip.GetItemCount(), 4);
    Mouse(&remove, wxEVT_LEFT_DOWN, 18, 18, true);
    Mouse(&remove, wxEVT_LEFT_UP, 18, 18);
    EXPECT_EQ(strip.GetItemCount(), 3);
    EXPECT_EQ(ClipLabel(doc, 2), "Clip3 : [0:00:02:05] - [0:00:02:10]");

    // Ctrl+D in the strip deletes the selection too; with Shift it does not.
    strip.ClickItem(0, false, false);
    auto key = [&](bool shift) {
      wxKeyEvent ctrlD(wxEVT_KEY_DOWN);
      ctrlD.m_keyCode = 'D';
      ctrlD.SetControlDown(true);
      ctrlD.SetShiftDown(shift);
      strip.GetEventHandler()->ProcessEvent(ctrlD);
    };
    key(true);
    EXPECT_EQ(strip.GetItemCount(), 3);
    key(false);
    EXPECT_EQ(strip.GetItemCount(), 2);
    EXPECT_EQ(doc.Marks().Marks(), (std::vector<int>{25, 30, 65, 70}));
    EXPECT_EQ(ClipLabel(doc, 1), "Clip2 : [0:00:02:05] - [0:00:02:10]");
    vmbuitest::PumpPending();
    EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "klcutcf-trim-strip").empty());
  });
  script.Do(PressDrawn(IDCANCEL));
  EXPECT_EQ(script.Run([&] { return RunCutDialog(nullptr, doc); }, vmbuitest::kBusyMachineLimit), IDCANCEL);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
}

namespace {

// A page with a button and a field whose data transfer can be refused.
class TestPage : public CuPageDlgBase {
 public:
  using CuPageDlgBase::CuPageDlgBase;
  int disabled = 0;
  bool refuse = false;
  wxButton* button = nullptr;
  wxTextCtrl* field = nullptr;
  void OnDisabled() override { ++disabled; }
  bool TransferDataFromWindow() override { return !refuse && CuPageDlgBase::TransferDataFromWindow(); }

 protected:
  bool BuildPage() override {
    button = new wxButton(this, 6019, "Mark In", wxPoint(10, 10), wxSize(80, 26));
    field = new wxTextCtrl(this, 6007, "25", wxPoint(10, 50), wxSize(60, -1));
    return true;
  }
};

}  // namespace

// The page base: created hidden, shown and hidden with its data, a refused
// transfer keeping it shown, enabling passed to every child, the parent
// told of showing and hiding, and context help by control or by page.
TEST(SkinnedControlsGui, PageBaseShowsEnablesAndAnswersHelp) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "page", wxDefaultPosition, wxSize(260, 260));
  auto* holder = new wxPanel(frame, wxID_ANY);
  frame->Show();
  auto* page = new TestPage(kIdEditPage, "Edit Page", holder, kPanelTile);
  EXPECT_FALSE(page->ShowPage());  // no window yet
  const wxRect rect(5, 5, 230, 220);
  ASSERT_TRUE(page->CreatePage(&rect));
  EXPECT_FALSE(page->IsShown());
  EXPECT_EQ(page->GetRect(), rect);
  EXPECT_EQ(page->GetId(), kIdEditPage);
  EXPECT_TRUE(page->InitPage());
  EXPECT_EQ(page->button->GetFont().GetPixelSize().y, CuPageDlgBase::kFontPixels);

  std::vector<int> told;
  holder->Bind(EVT_PAGE_NOTIFY, [&](wxCommandEvent& e) { told.push_back(e.GetInt()); });
  EXPECT_TRUE(page->ShowPage());
  EXPECT_TRUE(page->IsShown());
  page->NotifyParent(true);
  page->NotifyParent(false);
  EXPECT_EQ(told, (std::vector<int>{CuPageDlgBase::kPageShown, CuPageDlgBase::kPageHidden}));

  page->refuse = true;
  EXPECT_FALSE(page->HidePage());
  EXPECT_TRUE(page->IsShown());
  page->refuse = false;

  // Disabling reaches every child, enabling brings each back, even one
  // disabled on its own.
  page->field->Disable();
  page->Enable(false);
  EXPECT_EQ(page->disabled, 1);
  EXPECT_FALSE(page->button->IsThisEnabled());
  EXPECT_FALSE(page->field->IsThisEnabled());
  page->Enable(true);
  EXPECT_EQ(page->disabled, 1);
  EXPECT_TRUE(page->button->IsThisEnabled());
  EXPECT_TRUE(page->field->IsThisEnabled());

  EXPECT_EQ(page->HelpHitTest(wxPoint(20, 20)), 6019 + CuPageDlgBase::kHelpControl);
  EXPECT_EQ(page->HelpHitTest(wxPoint(200, 200)), kIdEditPage + CuPageDlgBase::kHelpPage);
  vmbuitest::PumpUntil([] { return false; }, "", 100ms);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame, "klcutcf-skinned-page").empty());

  EXPECT_TRUE(page->HidePage());
  EXPECT_FALSE(page->IsShown());
  frame->Destroy();
}

// A drawn static: geometry and caption from its state string (a caption
// keeps its ';' and '&'), a press on the text tells the parent, a press
// beside it reaches the parent as its own, grey when disabled, the link
// colour for a link, and a new caption at the same place.
namespace {

// An owner of a strip layout: one picture for every item, counting the
// backgrounds it is asked to draw.
struct StripOwner {
  void* picture = nullptr;
  int backgrounds = 0;
  static int Answer(int code, INT_PTR first, INT_PTR second, void* data) {
    auto* self = static_cast<StripOwner*>(data);
    if (code == 2) *reinterpret_cast<void**>(second) = self->picture;
    if (code == 4) *reinterpret_cast<SIZE*>(first) = SIZE{40, 30};
    if (code == 5) std::snprintf(reinterpret_cast<char*>(second), VI_NAME_SIZE, "item %d", static_cast<int>(first));
    if (code == 6) {
      ++self->backgrounds;
      auto& dc = *reinterpret_cast<wxDC*>(first);
      dc.SetBackground(*wxBLACK_BRUSH);
      dc.Clear();
    }
    return 1;
  }
};

}  // namespace

TEST(SkinnedControlsGui, StripLayoutPicturesAndBackgroundCache) {
  LAYOUTINFO info = ClipStripLayoutInfo();
  info.nThumbWidth = 40;
  info.nThumbHeight = 30;
  CStripLayout layout(info);
  for (int i = 0; i < 3; ++i) {
    vitag_ tag{};
    tag.dwBufferType = VI_ASK_BUFFER | VI_ASK_NAME;
    layout.AddViewItemTail(layout.NewViewItem(tag, SIZE{40, 30}));
  }
  layout.SetViewport(RECT{0, 0, 200, 70});
  auto draw = [&] {
    wxBitmap bitmap(200, 70 + info.nScrollBarSize, 24);
    {
      wxMemoryDC dc(bitmap);
      layout.OnDraw(dc);
    }
    return bitmap.ConvertToImage();
  };
  RECT r;
  layout.GetThumbnailClientRect(1, &r);
  // Without an owner: no pictures and no labels, only the background.
  wxImage image = draw();
  const wxColour empty = At(image, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  EXPECT_EQ(At(image, r.left + 2, r.bottom + 5), At(image, r.right + 2, r.bottom + 5));

  // A picture larger both ways is stretched to the display size, centred.
  CBuf picture;
  ASSERT_TRUE(picture.AllocOneColor(24, 64, 48, RGB(255, 0, 0)));
  StripOwner owner{picture.GetBuffer()};
  layout.SetCB(&StripOwner::Answer, &owner);
  layout.ClearBackgroundDrawingCache();
  image = draw();
  EXPECT_EQ(owner.backgrounds, 1);
  EXPECT_EQ(At(image, r.left, r.top), wxColour(255, 0, 0));
  EXPECT_EQ(At(image, r.right - 1, r.bottom - 1), wxColour(255, 0, 0));
  EXPECT_NE(At(image, r.right + 1, (r.top + r.bottom) / 2), wxColour(255, 0, 0));
  EXPECT_NE(empty, wxColour(255, 0, 0));
  int ink = 0;
  for (int x = r.left; x < r.right; ++x)
    for (int y = r.bottom; y < r.bottom + info.nLabelHeight; ++y) ink += At(image, x, y) != wxColour(0, 0, 0);
  EXPECT_GT(ink, 5);  // the owner's label

  // Scrolling keeps the cached background; a new viewport size remakes it.
  layout.OnHScroll(SB_LINEDOWN, 0, nullptr);
  draw();
  EXPECT_EQ(owner.backgrounds, 1);
  layout.SetViewport(RECT{0, 0, 150, 70});
  draw();
  EXPECT_EQ(owner.backgrounds, 2);
}

TEST(SkinnedControlsGui, EditPageTextsAndStepBox) {
  const auto path = klcutcftest::MakeSegments(vmbtest::TempDir() / "trim-page.avi", {{"white", 30}});
  CCutDocument doc;
  ASSERT_EQ(doc.Open(path.string(), 0, 29, 0, ""), 1);
  DialogScript script;
  script.Do([&](wxDialog* d) {
    CCutDialog& dlg = *dynamic_cast<CCutDialog*>(d);
    CuPageDlgBase* page = dlg.Options()->EditPage();
    // The texts straight on the page are drawn statics, white.
    std::vector<wxString> captions;
    for (wxWindow* child : page->GetChildren())
      if (auto* text = dynamic_cast<CuStaticEx*>(child)) {
        captions.push_back(text->Caption());
        EXPECT_EQ(text->CaptionColour(), *wxWHITE);
      }
    EXPECT_NE(std::find(captions.begin(), captions.end(), wxString(TrimText(511))), captions.end());
    EXPECT_NE(std::find(captions.begin(), captions.end(), wxString(TrimText(512))), captions.end());
    // A white box one pixel larger than the step field and its arrows.
    const wxRect field = page->FindWindow(kIdStepEdit)->GetParent()->GetRect();
    const wxRect spin = page->FindWindow(kIdStepSpin)->GetRect();
    const auto shot = vmbuitest::SaveScreenshot(page, "klcutcf-edit-page");
    ASSERT_FALSE(shot.empty());
    wxImage image(shot.string());
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(At(image, field.x - 1, field.y - 1), *wxWHITE);
    EXPECT_EQ(At(image, field.x - 1, spin.GetBottom() + 1), *wxWHITE);
    EXPECT_NE(At(image, field.x - 3, field.y - 3), *wxWHITE);
  });
  script.Do(PressDrawn(IDCANCEL));
  EXPECT_EQ(script.Run([&] { return RunCutDialog(nullptr, doc); }, vmbuitest::kBusyMachineLimit), IDCANCEL);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
}

TEST(SkinnedControlsGui, ButtonFaceCellsMergeOverThePanel) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "faces", wxDefaultPosition, wxSize(200, 100));
  auto* panel = new wxPanel(frame, wxID_ANY);
  UsePanelSkin(panel);
  // The "next frame" column of the small strip, elliptic.
  auto* button = new CuButtonEx(panel, 5998, ">", wxPoint(13, 17), wxSize(30, 28), true);
  button->SetFace(ButtonFace{11201, 3 * 30, 11202});
  frame->Show();
  ASSERT_TRUE(button->HasFace());
  const wxImage under = ParentBackgroundUnder(button);
  const wxImage strip = SkinBitmap(11201).ConvertToImage();
  auto cellImage = [&] { return button->FaceCell().ConvertToImage(); };
  wxImage normal = cellImage();
  ASSERT_EQ(normal.GetSize(), wxSize(30, 28));
  // Outside the ellipse the panel shows through, at its own tile phase;
  // the middle is the face's own pixel.
  EXPECT_EQ(At(normal, 0, 0), At(under, 0, 0));
  EXPECT_EQ(At(normal, 29, 27), At(under, 29, 27));
  EXPECT_EQ(At(normal, 15, 14), At(strip, 90 + 15, 14));
  // Each state shows its own row.
  button->Enable(false);
  EXPECT_EQ(At(cellImage(), 15, 14), At(strip, 90 + 15, 2 * 28 + 14));
  button->Enable(true);
  button->SetValue(true);
  EXPECT_EQ(At(cellImage(), 15, 14), At(strip, 90 + 15, 28 + 14));
  // Moved, it is merged again over what lies under its new place.
  button->SetValue(false);
  button->Move(40, 30);
  const wxImage moved = ParentBackgroundUnder(button);
  EXPECT_EQ(At(cellImage(), 0, 0), At(moved, 0, 0));
  // A face that is not in the library leaves the drawn look.
  auto* plain = new CuButtonEx(panel, 5992, "<<", wxPoint(80, 17), wxSize(30, 28), false);
  plain->SetFace(ButtonFace{11999, 0, 0});
  EXPECT_FALSE(plain->HasFace());
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame, "klcutcf-skinned-button-faces").empty());
  frame->Destroy();
}

// OK and Cancel: a 24 x 24 face cell stretched from its nine pieces over
// the panel, the caption on it; and a panel's frame bands where they go.
TEST(SkinnedControlsGui, NineSliceFaceAndFrameBands) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "bands", wxDefaultPosition, wxDefaultSize);
  frame->SetClientSize(240, 120);
  auto* panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(240, 120));
  UsePanelSkin(panel, {{kBandLeft, BandPlace::kLeft},
                       {kBandRight, BandPlace::kRight},
                       {kBandBottom, BandPlace::kBottom},
                       {kBandBottomLeft, BandPlace::kBottomLeft},
                       {kBandBottomRight, BandPlace::kBottomRight}});
  auto* ok = new CuButtonEx(panel, IDOK, "OK", wxPoint(20, 30), wxSize(kOkCancelWidth, kOkCancelHeight), true);
  ok->SetFace(ButtonFace{kOkCancelFace, 0, kOkCancelFaceMask, kOkCancelCell, kOkCancelCell});
  frame->Show();
  vmbuitest::PumpPending();
  ASSERT_TRUE(ok->HasFace());
  const wxImage strip = SkinBitmap(kOkCancelFace).ConvertToImage();
  const wxImage under = ParentBackgroundUnder(ok);
  auto cell = [&] { return ok->FaceCell().ConvertToImage(); };
  const wxImage normal = cell();
  ASSERT_EQ(normal.GetSize(), wxSize(kOkCancelWidth, kOkCancelHeight));
  // The rounded corners let the panel through; the centre piece is tiled
  // over the middle and the bottom-right corner lands in its corner.
  EXPECT_EQ(At(normal, 0, 0), At(under, 0, 0));
  EXPECT_EQ(At(normal, kOkCancelWidth - 1, 0), At(under, kOkCancelWidth - 1, 0));
  EXPECT_EQ(At(normal, 10, 13), At(strip, 10, 13));
  EXPECT_EQ(At(normal, 42, 13), At(strip, 8 + 42 % 8, 13));
  EXPECT_EQ(At(normal, kOkCancelWidth - 4, kOkCancelHeight - 6), At(strip, 20, 18));
  ok->Enable(false);
  EXPECT_EQ(At(cell(), 10, 13), At(strip, 10, 2 * kOkCancelCell + 13));
  ok->Enable(true);
  const auto shot = vmbuitest::SaveScreenshot(frame, "klcutcf-skinned-ok-bands");
  ASSERT_FALSE(shot.empty());
  const wxImage image(shot.string());
  ASSERT_TRUE(image.IsOk());
  // The caption is drawn in black on the face.
  int ink = 0;
  for (int y = 30; y < 30 + kOkCancelHeight; ++y)
    for (int x = 20; x < 20 + kOkCancelWidth; ++x)
      if (image.GetRed(x, y) < 60 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60) ++ink;
  EXPECT_GT(ink, 10);
  // Bands: left and right down the sides, the bottom between the corners.
  const wxImage left = SkinBitmap(kBandLeft).ConvertToImage();
  const wxImage right = SkinBitmap(kBandRight).ConvertToImage();
  const wxImage bottom = SkinBitmap(kBandBottom).ConvertToImage();
  const wxImage corner = SkinBitmap(kBandBottomRight).ConvertToImage();
  EXPECT_EQ(At(image, 1, 40), At(left, 1, 40 % left.GetHeight()));
  EXPECT_EQ(At(image, 240 - 2, 40), At(right, right.GetWidth() - 2, 40 % right.GetHeight()));
  EXPECT_EQ(At(image, 120, 120 - 2), At(bottom, (120 - SkinBitmap(kBandBottomLeft).GetWidth()) % bottom.GetWidth(), bottom.GetHeight() - 2));
  EXPECT_EQ(At(image, 240 - 1, 120 - 1), At(corner, corner.GetWidth() - 1, corner.GetHeight() - 1));
  frame->Destroy();
}

TEST(SkinnedControlsGui, StaticCaptionClicksAndColours) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "static", wxDefaultPosition, wxSize(260, 120));
  auto* panel = new wxPanel(frame, wxID_ANY);
  panel->SetBackgroundColour(wxColour(32, 32, 40));
  UsePanelSkin(panel);
  auto* text = new CuStaticEx(panel, 6028, "0;0;200;18;10;20;Cut & keep; 3 clips");
  text->SetForegroundColour(*wxWHITE);
  auto* link = new CuStaticEx(panel, 6029, "0;0;200;18;10;50;Options");
  link->InitStatic(0, true, wxColour(120, 180, 255), true);
  frame->Show();
  EXPECT_EQ(text->GetRect(), wxRect(10, 20, 200, 18));
  EXPECT_EQ(text->Caption(), "Cut & keep; 3 clips");

  int clicks = 0;
  int beside = 0;
  panel->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) { clicks += e.GetId() == 6028; });
  panel->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& e) {
    if (wxRect(10, 20, 200, 18).Contains(e.GetPosition())) ++beside;
  });
  const wxRect caption = text->CaptionRect();
  ASSERT_GT(caption.width, 20);
  ASSERT_LT(caption.width, 195);
  Mouse(text, wxEVT_LEFT_DOWN, 3, caption.height / 2);
  EXPECT_EQ(clicks, 1);
  Mouse(text, wxEVT_LEFT_DOWN, 198, caption.height / 2);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(beside, 1);

  EXPECT_EQ(link->CaptionColour(), wxColour(120, 180, 255));
  EXPECT_EQ(text->CaptionColour(), *wxWHITE);
  text->Disable();
  EXPECT_EQ(text->CaptionColour(), wxColour(0x7F, 0x7F, 0x7F));
  text->Enable();

  text->SetCaption("Total length: 0:00:01:10");
  EXPECT_EQ(text->StateString(), "0;0;200;18;10;20;Total length: 0:00:01:10");
  EXPECT_EQ(text->GetRect(), wxRect(10, 20, 200, 18));
  vmbuitest::PumpUntil([] { return false; }, "", 100ms);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame, "klcutcf-skinned-static").empty());
  frame->Destroy();
}

// The drawn spin button: sized by its face, the top half steps up and the
// bottom half down, the range's ends hold, a held arrow repeats, and in the
// dialog it moves the step length.
TEST(SkinnedControlsGui, SpinButtonStepsHoldsAndRepeats) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "spin", wxDefaultPosition, wxSize(120, 80));
  auto* panel = new wxPanel(frame, wxID_ANY);
  auto* spin = new CuSpinButtonEx(panel, kIdStepSpin, true);
  ASSERT_TRUE(spin->SetUp(10, 10));
  EXPECT_EQ(spin->GetSize(), wxSize(16, 20));
  spin->SetRange(0, 100);
  spin->SetValue(99);
  frame->Show();
  std::vector<int> ups;
  std::vector<int> values;
  spin->Bind(wxEVT_SPIN_UP, [&](wxSpinEvent& e) { ups.push_back(e.GetPosition()); });
  spin->Bind(wxEVT_SPIN, [&](wxSpinEvent& e) { values.push_back(e.GetPosition()); });
  Mouse(spin, wxEVT_LEFT_DOWN, 8, 3);
  EXPECT_EQ(spin->Pressed(), 0);
  Mouse(spin, wxEVT_LEFT_UP, 8, 3);
  Mouse(spin, wxEVT_LEFT_DOWN, 8, 3);  // at the top: nothing more
  Mouse(spin, wxEVT_LEFT_UP, 8, 3);
  EXPECT_EQ(ups, (std::vector<int>{100}));
  EXPECT_EQ(spin->GetValue(), 100);
  Mouse(spin, wxEVT_LEFT_DOWN, 8, 16);
  EXPECT_EQ(spin->Pressed(), 1);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return values.size() >= 4; }, "two repeats"));
  Mouse(spin, wxEVT_LEFT_UP, 8, 16);
  EXPECT_EQ(spin->Pressed(), -1);
  EXPECT_EQ(values[1], 99);
  EXPECT_EQ(spin->GetValue(), values.back());
  EXPECT_LE(spin->GetValue(), 97);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame, "klcutcf-skinned-spin").empty());
  frame->Destroy();

  const auto path = klcutcftest::MakeSegments(vmbtest::TempDir() / "trim-spin.avi", {{"white", 30}});
  CCutDocument doc;
  ASSERT_EQ(doc.Open(path.string(), 0, 29, 0, ""), 1);
  DialogScript script;
  script.Do([&](wxDialog* d) {
    CCutDialog& dlg = *dynamic_cast<CCutDialog*>(d);
    auto* step = dynamic_cast<CuSpinButtonEx*>(dlg.FindWindow(kIdStepSpin));
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->GetValue(), kDefaultStep);
    Mouse(step, wxEVT_LEFT_DOWN, 8, 3);
    Mouse(step, wxEVT_LEFT_UP, 8, 3);
    EXPECT_EQ(dlg.Options()->GetStep(), kDefaultStep + 1);
  });
  script.Do(PressDrawn(IDCANCEL));
  EXPECT_EQ(script.Run([&] { return RunCutDialog(nullptr, doc); }, vmbuitest::kBusyMachineLimit), IDCANCEL);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
}

// The framed field: the field carries the id and sits inside the 3-pixel
// frame, following the frame's size.
TEST(SkinnedControlsGui, EditFrameHoldsItsField) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "edit", wxDefaultPosition, wxSize(140, 70));
  auto* panel = new wxPanel(frame, wxID_ANY);
  auto* edit = new CuEditEx(panel, kIdStepEdit, "25", wxPoint(10, 10), wxSize(48, 24));
  frame->Show();
  EXPECT_TRUE(edit->HasFrame());
  EXPECT_EQ(panel->FindWindow(kIdStepEdit), edit->Text());
  EXPECT_EQ(edit->Text()->GetRect(), wxRect(3, 3, 42, 18));
  EXPECT_EQ(edit->Text()->GetValue(), "25");
  edit->SetSize(80, 30);
  EXPECT_EQ(edit->Text()->GetRect(), wxRect(3, 3, 74, 24));
  vmbuitest::PumpUntil([] { return false; }, "", 100ms);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame, "klcutcf-skinned-edit").empty());
  frame->Destroy();
}
