// Dialogs, menus, accelerators and bitmaps made from the test-only resource
// library TestRes.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "platform/LastError.h"
#include "platform/ResourceUi.h"

namespace {

// Loads the library anew for each test, since GoogleTest builds a fixture object per test and h is
// set while that object is built. A failed ASSERT in SetUp skips the test body but not TearDown,
// hence the null check there. Windows held as locals in a test body are gone before the library is
// freed.
class ResourceUi : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(h, nullptr); }
  void TearDown() override {
    if (h) FreeResourceLibrary(h);
  }
  HINSTANCE h = LoadResourceLibrary("TestRes");
};

}  // namespace

TEST_F(ResourceUi, DialogTemplateByNumberHasControlsByNumber) {
  EXPECT_EQ(platform::ResourceTemplateClass(h, 100), "wxDialog");
  // Made without a window; loading the template creates it.
  wxDialog dlg;
  ASSERT_TRUE(platform::LoadDialogTemplate(h, 100, &dlg, nullptr));
  // The cast checks the kind of control as well as its number, and gives null if either is wrong.
  auto* edit = dynamic_cast<wxTextCtrl*>(dlg.FindWindow(542));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetValue(), "start");
  EXPECT_NE(dynamic_cast<wxButton*>(dlg.FindWindow(1)), nullptr);
  EXPECT_NE(dynamic_cast<wxButton*>(dlg.FindWindow(581)), nullptr);
}

TEST_F(ResourceUi, MissingTemplatesFailQuietly) {
  wxDialog dlg;
  SetLastError(0);
  EXPECT_FALSE(platform::LoadDialogTemplate(h, 999, &dlg, nullptr));
  EXPECT_EQ(GetLastError(), platform::ERROR_RESOURCE_NAME_NOT_FOUND);
  // A page template is not a dialog.
  EXPECT_FALSE(platform::LoadDialogTemplate(h, 200, &dlg, nullptr));
  EXPECT_FALSE(platform::LoadDialogTemplate(nullptr, 100, &dlg, nullptr));
  EXPECT_EQ(platform::LoadMenuBar(h, 999), nullptr);
  // Menu 17 exists, as the menu test shows, so it is the last argument that makes this fail.
  EXPECT_EQ(platform::LoadPopupMenu(h, 17, 5), nullptr);
  EXPECT_FALSE(platform::LoadResourceBitmap(h, 999).IsOk());
  EXPECT_FALSE(platform::LoadAcceleratorTable(h, 999).IsOk());
  EXPECT_EQ(platform::ResourceTemplateClass(h, 999), "");
}

TEST_F(ResourceUi, DialogTemplateServesAsPage) {
  wxFrame frame(nullptr, wxID_ANY, "host");
  auto* page = new wxPanel;
  ASSERT_TRUE(platform::LoadPanelTemplate(h, 301, page, &frame));
  auto* edit = dynamic_cast<wxTextCtrl*>(page->FindWindow(543));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetValue(), "7");
  auto* plain = new wxPanel;
  EXPECT_TRUE(platform::LoadPanelTemplate(h, 200, plain, &frame));
  // Made as a child at once: this load is meant to fail, and the frame then still owns and deletes
  // the panel.
  auto* none = new wxPanel(&frame);
  EXPECT_FALSE(platform::LoadPanelTemplate(h, 128, none, &frame));
}

TEST_F(ResourceUi, MenusKeepCommandNumbers) {
  // The bar is never attached to a frame, so the test must delete it.
  std::unique_ptr<wxMenuBar> bar(platform::LoadMenuBar(h, 128));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetMenuCount(), 2u);
  ASSERT_NE(bar->FindItem(10251), nullptr);
  EXPECT_EQ(bar->FindItem(10251)->GetItemLabelText(), "Open");
  EXPECT_TRUE(bar->FindItem(10260)->IsCheckable());
  auto popup = platform::LoadPopupMenu(h, 17);
  ASSERT_NE(popup, nullptr);
  EXPECT_NE(popup->FindItem(20142), nullptr);
}

TEST_F(ResourceUi, AcceleratorsBitmapsAndIcons) {
  EXPECT_TRUE(platform::LoadAcceleratorTable(h, 128).IsOk());
  wxAcceleratorEntry e;
  ASSERT_TRUE(platform::AccelToEntry(ACCEL{FVIRTKEY | FCONTROL | FSHIFT, 0x74, 10260}, e));
  // FVIRTKEY has no flag on the wxWidgets side; the key code is translated instead, from 0x74 to
  // WXK_F5.
  EXPECT_EQ(e.GetFlags(), wxACCEL_CTRL | wxACCEL_SHIFT);
  EXPECT_EQ(e.GetKeyCode(), WXK_F5);
  EXPECT_EQ(e.GetCommand(), 10260);

  wxBitmap strip = platform::LoadResourceBitmap(h, 130);
  ASSERT_TRUE(strip.IsOk());
  EXPECT_EQ(strip.GetWidth(), 48);
  EXPECT_EQ(strip.GetHeight(), 16);
  wxImage image = platform::LoadResourceImage(h, platform::res::kTypeBitmap, 130);
  // Reading a pixel shows that the picture was decoded, which the size alone would not.
  EXPECT_EQ(image.GetRed(20, 3), 0);
  EXPECT_EQ(image.GetGreen(20, 3), 255);
  wxIcon icon = platform::LoadResourceIcon(h, 131);
  ASSERT_TRUE(icon.IsOk());
  EXPECT_EQ(icon.GetWidth(), 16);
}
