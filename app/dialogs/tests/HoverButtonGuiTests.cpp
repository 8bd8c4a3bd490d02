// Hover, check-box and themed buttons: what they draw in each state, the
// clicks they send, their images, and the visual-styles fallbacks.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <memory>

#include "appdialogs/HoverButton.h"
#include "appdialogs/ThemedButton.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/Colors.h"
#include "vmbuitest/UiTest.h"

namespace {

// Serves as the background in each state, so a pixel of another colour shows that something was
// drawn over it.
constexpr COLORREF kRed = RGB(200, 0, 0);

// Makes the TestRes library the process's resources while a test runs, so that the icon and bitmap
// numbers are looked up there.
class HoverButtons : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_NE(testRes_, nullptr);
    previous_ = AfxGetResourceHandle();
    AfxSetResourceHandle(testRes_);
    frame_ = new wxFrame(nullptr, wxID_ANY, "buttons", wxDefaultPosition, wxSize(420, 200));
    panel_ = new wxPanel(frame_);
    sizer_ = new wxBoxSizer(wxHORIZONTAL);
    panel_->SetSizer(sizer_);
  }
  void TearDown() override {
    // The order matters: the base class finishes first, then the old handle returns, and only then
    // is the library freed, so the current handle never refers to a freed library.
    UiTest::TearDown();
    AfxSetResourceHandle(previous_);
    FreeResourceLibrary(testRes_);
  }
  template <class T>
  T* Add(const char* caption, bool checkBox = false) {
    auto* b = new T;
    b->Create(panel_, wxID_ANY, caption, wxDefaultPosition, wxSize(90, 40), checkBox);
    b->m_crNormalBack = b->m_crHoverBack = b->m_crFocusBack = kRed;
    sizer_->Add(b, 0, wxALL, 4);
    return b;
  }
  // The colour of pixel (x, y) of what the button draws.
  static COLORREF Pixel(CHoverButton* b, int x, int y) {
    wxBitmap bmp(b->GetClientSize());
    {
      // The inner block ends the memory DC before the bitmap is converted, because a bitmap should
      // not be read while it is still selected into a DC.
      wxMemoryDC dc(bmp);
      b->DrawItem(dc);
    }
    wxImage img = bmp.ConvertToImage();
    return RGB(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
  }
  // Sends a made-up mouse event straight to the window's handler, so the test does not depend on
  // the real pointer.
  static void Mouse(wxWindow* w, wxEventType type, int x = 5, int y = 5, bool leftDown = false) {
    wxMouseEvent e(type);
    e.SetPosition(wxPoint(x, y));
    e.SetLeftDown(leftDown);
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
  }

  // Loaded when the fixture is constructed, so SetUp can check it before it switches the resource
  // handle.
  HINSTANCE testRes_ = LoadResourceLibrary("TestRes");
  HINSTANCE previous_ = nullptr;
  wxFrame* frame_ = nullptr;
  wxPanel* panel_ = nullptr;
  wxBoxSizer* sizer_ = nullptr;
};

}  // namespace

// Pixel (0, 20) lies on the left edge and shows whether a border is drawn, while (45, 2) lies just
// inside the top edge. The hover has to end both when the pointer leaves and when the frame is
// deactivated.
TEST_F(HoverButtons, AFlatButtonShowsItsBorderOnlyWhileHovered) {
  auto* b = Add<CHoverButton>("Find");
  frame_->Show();
  vmbuitest::PumpPending();
  EXPECT_EQ(Pixel(b, 0, 20), kRed);  // no border at rest
  Mouse(b, wxEVT_MOTION);
  EXPECT_TRUE(b->IsHovered());
  EXPECT_NE(Pixel(b, 0, 20), kRed);
  EXPECT_EQ(Pixel(b, 45, 2), kRed);  // inside the border stays the background
  Mouse(b, wxEVT_LEAVE_WINDOW);
  EXPECT_FALSE(b->IsHovered());
  EXPECT_EQ(Pixel(b, 0, 20), kRed);
  Mouse(b, wxEVT_MOTION);
  wxActivateEvent off(wxEVT_ACTIVATE, false);
  frame_->GetEventHandler()->ProcessEvent(off);  // the program lost activation
  EXPECT_FALSE(b->IsHovered());
  b->SetFlat(FALSE);
  Mouse(b, wxEVT_MOTION);
  EXPECT_FALSE(b->IsHovered());                // only flat buttons hover
  EXPECT_NE(Pixel(b, 0, 20), kRed);            // the raised edge
}

// A missing normal image or a pressed button rules the normal image out, even in check-box mode.
// Otherwise check-box mode always uses it, and a plain button uses it only while not hovered.
TEST_F(HoverButtons, ImagesByStateAndTheirSetUp) {
  struct Case {
    bool pressed, checkBox, hovered, hasNormal, normal;
  } cases[] = {
      {false, false, false, true, true},  {false, false, true, true, false},
      {true, false, false, true, false},  {false, true, true, true, true},  // check-box mode keeps the normal image while hovered
      {true, true, true, true, false},    {false, false, false, false, false},  // only a hover image: always that
  };
  for (const auto& c : cases)
    EXPECT_EQ(CHoverButton::UsesNormalImage(c.pressed, c.checkBox, c.hovered, c.hasNormal), c.normal);

  auto* b = Add<CHoverButton>("");
  EXPECT_EQ(b->SetIcon(131), 0);
  // Both set-up calls answer 0 on success and 1 when the resource number is not found.
  EXPECT_EQ(b->SetIcon(131, 9999), 1);  // a missing normal icon: no icons at all
  EXPECT_EQ(b->SetBitmaps(130, RGB(255, 0, 255)), 0);
  EXPECT_EQ(b->SetBitmaps(9999, 0), 1);
  EXPECT_EQ(b->SetBitmaps(130, RGB(255, 0, 255), 130, RGB(0, 0, 0)), 0);
  frame_->Show();
  vmbuitest::PumpPending();
  Pixel(b, 1, 1);  // draws without images or with them
}

// SubclassDlgItem puts a hover button in the place of an existing control and under its number.
// The former wxCheckBox brings check-box mode with it, and the former default button keeps that
// role without becoming a check box.
TEST_F(HoverButtons, CheckBoxModeTogglesOnEachClickAndSendsTheClick) {
  auto* original = new wxCheckBox(panel_, 521, "Grid");
  sizer_->Add(original);
  auto* def = new wxButton(panel_, 522, "Go");
  sizer_->Add(def);
  frame_->SetDefaultItem(def);
  CHoverButton* b = new CHoverButton;
  ASSERT_TRUE(b->SubclassDlgItem(521, panel_));
  CHoverButton* d = new CHoverButton;
  ASSERT_TRUE(d->SubclassDlgItem(522, panel_));
  EXPECT_EQ(panel_->FindWindow(521), b);
  EXPECT_TRUE(b->IsCheckBoxMode());
  EXPECT_TRUE(d->IsDefaultButton());
  EXPECT_FALSE(d->IsCheckBoxMode());
  auto clicksPtr = std::make_shared<int>(0);  // outlives the body, as the panel does
  int& clicks = *clicksPtr;
  panel_->Bind(wxEVT_BUTTON, [clicksPtr](wxCommandEvent& e) {
    if (e.GetId() == 521) ++*clicksPtr;
  });
  frame_->Show();
  vmbuitest::PumpPending();
  Mouse(b, wxEVT_LEFT_DOWN, 5, 5, true);
  Mouse(b, wxEVT_LEFT_UP);
  EXPECT_EQ(b->GetCheck(), 1);
  EXPECT_EQ(clicks, 1);
  Mouse(b, wxEVT_LEFT_DCLICK, 5, 5, true);  // a double click counts as one press
  Mouse(b, wxEVT_LEFT_UP);
  EXPECT_EQ(b->GetCheck(), 0);
  EXPECT_EQ(clicks, 2);
  Mouse(b, wxEVT_LEFT_DOWN, 5, 5, true);
  Mouse(b, wxEVT_LEFT_UP, 500, 5);  // released outside: no click
  EXPECT_EQ(clicks, 2);
  // Any such value is stored as plain 1, so GetCheck can be compared with 0 and 1.
  b->SetCheck(7);
  EXPECT_EQ(b->GetCheck(), 1);
  d->SetCheck(1);  // not a check box: nothing
  EXPECT_EQ(d->GetCheck(), 0);
  panel_->Layout();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "hover-buttons").empty());
}

// Focus is expected to pass from the disabled button to the next one. A display may refuse
// keyboard focus altogether, so the test waits up to a second and then skips instead of failing.
TEST_F(HoverButtons, DisablingTheFocusedButtonMovesTheFocusOn) {
  auto* a = Add<CHoverButton>("One");
  auto* b = Add<CHoverButton>("Two");
  frame_->Show();
  frame_->Raise();
  vmbuitest::PumpPending();
  a->SetFocus();
  vmbuitest::PumpUntil([&] { return a->HasFocus(); }, "focus", std::chrono::milliseconds(1000));
  if (!a->HasFocus()) GTEST_SKIP() << "the display gives no keyboard focus";
  a->Enable(false);
  vmbuitest::PumpPending();
  EXPECT_FALSE(a->HasFocus());
  EXPECT_TRUE(b->HasFocus());
}

// A theme built on a null renderer refuses each call, while the default one opens a handle for the
// class "TOOLBAR" but not for "BUTTON". The buttons then show both ways of drawing.
TEST_F(HoverButtons, ThemedButtonsFallBackWithoutVisualStyles) {
  CUxTheme none(nullptr);
  EXPECT_EQ(none.IsAppThemed(), 0);
  EXPECT_EQ(none.OpenThemeData(panel_, "TOOLBAR"), 0u);
  wxBitmap bmp(10, 10);
  wxMemoryDC dc(bmp);
  // The handle 1 is the one OpenThemeData gives out when it succeeds, so the failure here comes
  // from the missing renderer and not from a wrong handle.
  EXPECT_EQ(none.DrawThemeBackground(1, panel_, dc, TP_BUTTON, TS_HOT, wxRect(0, 0, 10, 10)), E_FAIL);
  EXPECT_EQ(none.CloseThemeData(1), E_FAIL);
  EXPECT_EQ(none.DrawThemeParentBackground(panel_, dc, wxRect(0, 0, 10, 10)), E_FAIL);

  CUxTheme native;
  EXPECT_EQ(native.IsAppThemed(), 1);
  EXPECT_EQ(native.OpenThemeData(panel_, "BUTTON"), 0u);
  const HTHEME t = native.OpenThemeData(panel_, "TOOLBAR");
  EXPECT_NE(t, 0u);
  EXPECT_EQ(native.CloseThemeData(t), S_OK);

  // Without styles a themed button draws the flat colours and, hovered, the border.
  auto* plain = Add<CThemedButton>("Plain");
  plain->SetTheme(&none);
  auto* themed = Add<CThemedButton>("Themed");
  themed->SetTheme(&native);
  frame_->Show();
  vmbuitest::PumpPending();
  EXPECT_EQ(Pixel(plain, 0, 20), kRed);
  Mouse(plain, wxEVT_MOTION);
  EXPECT_NE(Pixel(plain, 0, 20), kRed);
  // At rest the theme draws no button face, so the hover is needed to reach the native renderer's
  // push button.
  Mouse(themed, wxEVT_MOTION);
  EXPECT_TRUE(themed->IsHovered());
  Pixel(themed, 0, 20);  // drawn by the native renderer
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "themed-buttons").empty());
  plain->SetTheme(nullptr);  // the bindings end with this body
  themed->SetTheme(nullptr);
}
