// Resizable dialogs on the display: control positions after a resize for
// every layout style, the stored size and maximised state, the size grip,
// registered areas, and the resizable sheet growing its pages.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/bookctrl.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>

#include "Flexpane/RelayoutControl.h"
#include "Flexpane/ResizablePropertySheet.h"
#include "Flexpane/ResizeDlg.h"
#include "platform/ResourceLibrary.h"
#include "vmbuitest/UiTest.h"

namespace {

constexpr UINT kStylesDialog = 3001;
constexpr UINT kListPage = 3101;
constexpr int kFirstButton = 1000;

class FlexpaneGui : public vmbuitest::ResourceUiTest {
 protected:
  FlexpaneGui() : ResourceUiTest("FlexpaneTestRes") {}
};

// One button per layout style, registered with its own style.
class StylesDlg : public CResizeDlg {
 public:
  StylesDlg() : CResizeDlg(kStylesDialog) {}

 protected:
  // The client size is set before the base call, which takes it as first size and minimum.
  // Registration comes after it, because RegisterChildCtrl does nothing until the base has created
  // the relayout object.
  BOOL OnInitDialog() override {
    SetClientSize(400, 300);
    CResizeDlg::OnInitDialog();
    for (UINT style = 0; style < 20; ++style) RegisterChildCtrl(kFirstButton + style, style);
    return TRUE;
  }
};

// A missing button gives an empty rectangle, so the comparison fails with a message instead of a
// crash on null.
wxRect ButtonRect(wxWindow* dlg, int style) {
  wxWindow* b = dlg->FindWindow(kFirstButton + style);
  return b ? b->GetRect() : wxRect();
}

::testing::AssertionResult ClientSizeBecomes(wxWindow* w, wxSize size) {
  // A size change may reach the window only after events are handled, so the size is waited for
  // rather than read at once.
  return vmbuitest::PumpUntil([&] { return w->GetClientSize() == size; },
                              "client size " + std::to_string(size.x) + "x" + std::to_string(size.y));
}

TEST_F(FlexpaneGui, EveryLayoutStyleFollowsTheGrownDialog) {
  auto* dlg = new StylesDlg;
  ASSERT_TRUE(dlg->Create(kStylesDialog));
  ASSERT_TRUE(ClientSizeBecomes(dlg, wxSize(400, 300)));
  vmbuitest::SaveScreenshot(dlg, "flexpane_styles_before");

  // Both growths are odd, so the rounding of halves shows: 101 splits into 50 and 51, and 51 into
  // 25 and 26. Button 16 starts at 85, 190 with 40 x 20; it moves by 50 and 25 and grows by 51 and
  // 26, to 135, 215 with 91 x 46.
  dlg->SetClientSize(501, 351);  // grown by 101 x 51
  ASSERT_TRUE(ClientSizeBecomes(dlg, wxSize(501, 351)));
  vmbuitest::PumpPending();
  // Where each button goes, from where it sat (10 + 75 x column, 10 + 60 x row).
  struct Row {
    // The column is style % 5 and the row style / 5: style 8 sits in column 3, row 1, at 235, 70.
    int style;
    wxRect rect;
  } const expected[] = {
      {0, {10, 10, 40, 20}},    {1, {85, 61, 40, 20}},    {2, {261, 10, 40, 20}},
      {3, {336, 61, 40, 20}},   {4, {310, 10, 141, 20}},  {5, {10, 121, 141, 20}},
      {6, {85, 70, 40, 71}},    {7, {261, 70, 40, 71}},   {8, {235, 70, 141, 71}},
      {9, {310, 70, 90, 71}},   {10, {60, 130, 91, 71}},  {11, {85, 130, 141, 45}},
      {12, {160, 155, 141, 46}}, {13, {235, 130, 90, 45}}, {14, {360, 130, 91, 45}},
      {15, {10, 215, 90, 46}},  {16, {135, 215, 91, 46}}, {17, {160, 215, 40, 20}},
      {18, {285, 190, 40, 20}}, {19, {360, 215, 40, 20}},
  };
  for (const Row& row : expected) {
    EXPECT_EQ(ButtonRect(dlg, row.style), row.rect) << "style " << row.style;
  }
  vmbuitest::SaveScreenshot(dlg, "flexpane_styles_after");
  dlg->Destroy();
}

TEST_F(FlexpaneGui, CannotBecomeSmallerThanItsFirstSize) {
  auto* dlg = new StylesDlg;
  ASSERT_TRUE(dlg->Create(kStylesDialog));
  ASSERT_TRUE(ClientSizeBecomes(dlg, wxSize(400, 300)));
  // The template has no sizing frame; the user may size the dialog all the same.
  using GetResizable = int (*)(void*);
  // Asks GTK itself, since the style flags alone would not show whether the window's frame can be
  // sized.
  const auto resizable = reinterpret_cast<GetResizable>(dlsym(RTLD_DEFAULT, "gtk_window_get_resizable"));
  ASSERT_NE(resizable, nullptr);
  EXPECT_EQ(resizable(dlg->GetHandle()), 1);
  const wxSize first = dlg->GetSize();
  EXPECT_EQ(dlg->GetMinSize(), first);
  // Asks for less than the minimum in both directions; the window must end up no smaller than its
  // first size.
  dlg->SetSize(first.x - 100, first.y - 80);
  vmbuitest::PumpPending();
  EXPECT_GE(dlg->GetSize().x, first.x);
  EXPECT_GE(dlg->GetSize().y, first.y);
  dlg->Destroy();
}

TEST_F(FlexpaneGui, SizeIsStoredOnClosingAndRestoredOnOpening) {
  {
    // The registry functions need only the template id, so a dialog that was never created can
    // read the key.
    StylesDlg probe;
    int value = 0;
    EXPECT_EQ(probe.getKeyInt("Size", value), 0);  // first run: nothing stored
  }
  auto* dlg = new StylesDlg;
  ASSERT_TRUE(dlg->Create(kStylesDialog));
  dlg->SetSize(640, 480);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return dlg->GetSize() == wxSize(640, 480); }, "640 x 480"));
  dlg->EndDialog(IDOK);
  // Read before Destroy, so the values must have been stored by closing the dialog, not by its
  // destructor.
  int size = 0, maximized = -1;
  EXPECT_EQ(dlg->getKeyInt("Size", size), 1);
  // The height is in the high word and the width in the low one.
  EXPECT_EQ(size, 480 * 65536 + 640);
  EXPECT_EQ(dlg->getKeyInt("Maximized", maximized), 1);
  EXPECT_EQ(maximized, 0);
  dlg->Destroy();
  vmbuitest::PumpPending();

  // A new dialog with the same template id reads the same key. Button 3 first spans 235 to 275 and
  // 10 to 30 in a 400 x 300 client, which leaves 125 pixels on its right and 270 below; these
  // distances must hold at the restored size.
  auto* again = new StylesDlg;
  ASSERT_TRUE(again->Create(kStylesDialog));
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return again->GetSize() == wxSize(640, 480); }, "restored"));
  // The restored controls follow the restored size.
  EXPECT_EQ(ButtonRect(again, 3).GetBottomRight() + wxPoint(1, 1),
            wxPoint(again->GetClientSize().x - 125, again->GetClientSize().y - 270));
  again->Destroy();
}

TEST_F(FlexpaneGui, StoredSizesAreCutToTheScreenAndRaisedToTheMinimum) {
  const wxRect screen = wxDisplay(0u).GetGeometry();
  {
    StylesDlg writer;
    // 30000 still fits a signed 16-bit word, so it is read back as a positive size and it is the
    // cut to the screen that is tested.
    ASSERT_EQ(writer.writeKeyInt("Size", static_cast<int>(MAKELONG(30000, 30000))), 1);
    ASSERT_EQ(writer.writeKeyInt("Maximized", 0), 1);
  }
  auto* big = new StylesDlg;
  ASSERT_TRUE(big->Create(kStylesDialog));
  vmbuitest::PumpPending();
  EXPECT_LE(big->GetSize().x, screen.width);
  EXPECT_LE(big->GetSize().y, screen.height);
  big->Destroy();
  // Top-level windows are deleted while events are handled, and a dialog still shown stores its
  // size as it goes. This must be over before the next size is written, or it could replace it.
  vmbuitest::PumpPending();

  {
    StylesDlg writer;
    // "Maximized" is still present from before; without it RestoreSize would ignore this size.
    ASSERT_EQ(writer.writeKeyInt("Size", static_cast<int>(MAKELONG(50, 40))), 1);
  }
  auto* small = new StylesDlg;
  ASSERT_TRUE(small->Create(kStylesDialog));
  vmbuitest::PumpPending();
  // 50 x 40 is raised to the first size, whose client area is 400 x 300, so button 0 stays where
  // it was.
  EXPECT_GE(small->GetClientSize().x, 400);
  EXPECT_GE(small->GetClientSize().y, 300);
  EXPECT_EQ(ButtonRect(small, 0), wxRect(10, 10, 40, 20));
  small->Destroy();
}

TEST_F(FlexpaneGui, GripIsTheBottomRightSquareWhileRelayoutIsOn) {
  auto* dlg = new StylesDlg;
  ASSERT_TRUE(dlg->Create(kStylesDialog));
  dlg->SetClientSize(450, 320);
  ASSERT_TRUE(ClientSizeBecomes(dlg, wxSize(450, 320)));
  vmbuitest::PumpPending();
  const CRect grip = dlg->GetGripRect();
  ASSERT_FALSE(grip.IsRectEmpty());
  EXPECT_EQ(grip.right, 450);
  EXPECT_EQ(grip.bottom, 320);
  // The last pixel inside the grip, as 450 and 320 are already outside.
  EXPECT_EQ(dlg->HitTestGrip(POINT{449, 319}), HTBOTTOMRIGHT);
  EXPECT_EQ(dlg->HitTestGrip(POINT{200, 100}), 0);
  dlg->EnableRelayout(0);
  // The stored square is unchanged, but with relayout off the same point no longer hits.
  EXPECT_EQ(dlg->HitTestGrip(POINT{449, 319}), 0);
  dlg->Destroy();
}

TEST_F(FlexpaneGui, RelayoutObjectKeepsAreasAndDropsDestroyedControls) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "owner");
  auto* owner = new wxPanel(frame);
  frame->SetClientSize(300, 200);
  frame->Show();
  ASSERT_TRUE(ClientSizeBecomes(owner, wxSize(300, 200)));
  auto* first = new wxPanel(owner, 11, wxPoint(10, 10), wxSize(30, 30));
  auto* second = new wxPanel(owner, 12, wxPoint(50, 10), wxSize(30, 30));
  CRelayoutControl* layout = nullptr;
  ASSERT_EQ(CRelayoutControl::CreateRelayoutControl(owner, layout, 0), 1);
  // Registering a control twice adds a second record. ModifyRegisteredCtrl then changes only the
  // first one, as the styles of records 0 and 1 show.
  layout->RegisterCtrl(first, CRelayoutControl::LS_FixWHAlignRB);
  layout->RegisterCtrl(first, CRelayoutControl::LS_FixWHAlignLT);  // a duplicate
  layout->RegisterCtrl(second, CRelayoutControl::LS_FixWHAlignRB);
  EXPECT_EQ(layout->ModifyRegisteredCtrl(first, CRelayoutControl::LS_FixWHAlignLB), 1);
  EXPECT_EQ(layout->Records()[0].style, CRelayoutControl::LS_FixWHAlignLB);
  EXPECT_EQ(layout->Records()[1].style, CRelayoutControl::LS_FixWHAlignLT);

  RECT area{100, 100, 200, 150};
  // The layout object keeps the pointer and writes later rectangles through it, so `area` must
  // live as long as the object uses it.
  layout->RegisterCtrl(&area, CRelayoutControl::LS_FullResizable);
  EXPECT_EQ(area.right, 200);  // laid out at once, at the same size

  first->Destroy();
  // The owner grows by 50 x 60: the second panel moves from 50, 10 to 100, 70, and the area's far
  // corner from 200, 150 to 250, 210.
  owner->SetSize(350, 260);
  layout->RelayoutAllCtrl();
  // Both records of the destroyed control are gone; the control after them
  // and the area were still laid out in that pass.
  ASSERT_EQ(layout->Records().size(), 2u);
  EXPECT_EQ(second->GetRect(), wxRect(100, 70, 30, 30));
  EXPECT_EQ(area.right, 250);
  EXPECT_EQ(area.bottom, 210);
  CRect margins;
  // The margins are still those of the first 300 x 200 area: 300 - 80 = 220 on the right and 200 -
  // 40 = 160 below.
  EXPECT_EQ(layout->get_RegCtrlOffsetRect(second, margins), 1);
  EXPECT_EQ(margins, CRect(50, 10, 220, 160));
  EXPECT_EQ(layout->get_RegCtrlOffsetRect(static_cast<UINT>(99), margins), 0);

  second->Destroy();
  layout->RelayoutAllCtrl();  // the last control record goes too
  // Only the area's record is left, as it belongs to no window that could be destroyed.
  EXPECT_EQ(layout->Records().size(), 1u);
  layout->DestroyRelayoutControl(nullptr);
  frame->Destroy();
}

class ListPage : public CResizablePropertyPage {
 public:
  ListPage() : CResizablePropertyPage(kListPage) {}
  // Counts the calls of the registration hook, to show that it runs once per page.
  int registrations = 0;

 protected:
  void RegisterLayoutCtrl() override {
    ++registrations;
    GetRelayoutControl()->RegisterCtrl(static_cast<UINT>(1101), CRelayoutControl::LS_FixHAlignT);
    GetRelayoutControl()->RegisterCtrl(static_cast<UINT>(1102), CRelayoutControl::LS_FullResizable);
  }
};

class Sheet : public CResizablePropertySheet {
 public:
  Sheet() : CResizablePropertySheet(static_cast<UINT>(3201)) {}

 protected:
  void RegisterLayoutCtrl() override {
    CRelayoutControl* layout = GetRelayoutControl();
    // The book takes up the whole growth, while the buttons keep their size and their distance to
    // the bottom-right corner.
    layout->RegisterCtrl(GetBook(), CRelayoutControl::LS_FullResizable);
    for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW})
      layout->RegisterCtrl(static_cast<UINT>(id), CRelayoutControl::LS_FixWHAlignRB);
  }
};

TEST_F(FlexpaneGui, SheetGrowsItsPagesWithIt) {
  ListPage one, two;
  Sheet sheet;
  sheet.AddPage(&one);
  sheet.AddPage(&two);
  // DoModal does not return until the sheet is closed, so the checks are queued to run inside its
  // loop. The captured locals outlive them for the same reason, and EndDialog at the end lets
  // DoModal return.
  sheet.CallAfter([&] {
    ASSERT_TRUE(vmbuitest::PumpUntil([&] { return sheet.IsShown(); }, "sheet shown"));
    ASSERT_TRUE(vmbuitest::PumpUntil([&] { return !sheet.GetInitialPageRect().IsRectEmpty(); },
                                      "initial page rectangle"));
    const CRect initialPage = sheet.GetInitialPageRect();
    EXPECT_EQ(one.GetPageWindow()->GetSize(), wxSize(initialPage.Width(), initialPage.Height()));
    vmbuitest::SaveScreenshot(&sheet, "flexpane_sheet_before");
    const wxSize client = sheet.GetClientSize();
    sheet.SetClientSize(client.x + 100, client.y + 50);
    EXPECT_TRUE(ClientSizeBecomes(&sheet, wxSize(client.x + 100, client.y + 50)));
    vmbuitest::PumpPending();
    // Both pages are checked, because a page that is not in front must grow as well.
    for (ListPage* page : {&one, &two}) {
      EXPECT_EQ(page->GetPageWindow()->GetSize(),
                wxSize(initialPage.Width() + 100, initialPage.Height() + 50));
    }
    wxWindow* list = one.GetPageWindow()->FindWindow(1102);
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->GetSize().x, 200 + 100);
    vmbuitest::SaveScreenshot(&sheet, "flexpane_sheet_after");
    // Smaller than the first size is refused.
    EXPECT_EQ(sheet.GetMinSize().x, sheet.GetSize().x - 100);
    sheet.EndDialog(IDOK);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(one.registrations, 1);
  one.OnInitDialog();  // a second call makes no second relayout object
  EXPECT_EQ(one.registrations, 1);
}

}  // namespace
