// The toolbars' pictures and texts on a display: every named icon comes
// from the installed desktop theme, every button has its picture, hot and
// disabled pictures, label and tooltip, and the resource library holds the
// texts and bitmaps that the bars and popups ask for.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include <wx/artprov.h>
#include <wx/menu.h>

#include "FrameGuiFixture.h"
#include "appcore/AppResources.h"
#include "mainframeui/CustomToolBar.h"
#include "mainframeui/MainFrame.h"
#include "mainframe/ToolbarIcons.h"
#include "mainframe/ToolbarLayout.h"
#include "platform/ResourceUi.h"

namespace {

using ToolbarIconsTest = mainframetest::FrameGuiTest;

bool ReadsCommandNumber(const std::string& label) {
  static const std::regex pattern("^Command [0-9]+$");
  return std::regex_match(label, pattern);
}

void ExpectNoCommandNumbers(wxMenu* menu) {
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator()) continue;
    EXPECT_FALSE(ReadsCommandNumber(item->GetItemLabelText().utf8_string())) << item->GetId();
    if (item->IsSubMenu()) ExpectNoCommandNumbers(item->GetSubMenu());
  }
}

}  // namespace

TEST_F(ToolbarIconsTest, NamedIconsComeFromTheThemeAndTheRestAreLabelled) {
  // The theme answers only for the names it has.
  EXPECT_FALSE(wxArtProvider::GetBitmap("vmb-no-such-icon", wxART_TOOLBAR, wxSize(16, 16)).IsOk());
  for (const ToolbarIconRow& row : ToolbarIconTable()) {
    for (int side : {16, 32}) {
      if (!row.icon.empty()) {
        // A misspelt name, or a theme without it, fails here rather than
        // quietly showing the label.
        const wxBitmap themed = wxArtProvider::GetBitmap(wxString::FromUTF8(row.icon.data(), row.icon.size()),
                                                         wxART_TOOLBAR, wxSize(side, side));
        EXPECT_TRUE(themed.IsOk()) << row.command << " " << row.icon;
      }
      const wxBitmap bmp = CCustomToolBar::CommandImage(row.command, side);
      ASSERT_TRUE(bmp.IsOk()) << row.command;
      EXPECT_EQ(bmp.GetSize(), wxSize(side, side)) << row.command;
    }
  }
  // A labelled picture is not empty: its face covers the middle.
  const wxImage labelled = CCustomToolBar::CommandImage(10403, 32).ConvertToImage();
  ASSERT_TRUE(labelled.HasAlpha());
  EXPECT_GT(labelled.GetAlpha(16, 4), 0);
  EXPECT_EQ(labelled.GetAlpha(0, 0), 0);
  EXPECT_FALSE(CCustomToolBar::CommandImage(99999, 16).IsOk());
}

TEST_F(ToolbarIconsTest, EveryButtonHasItsPicturesLabelAndTip) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  for (CCustomToolBar* bar : {f->GetBrowserToolBar(), f->GetViewerToolBar()}) {
    // Every label of the table is the resource library's own text, and no
    // two buttons of a bar are called alike (the customising lists them by
    // name).
    const CToolbarLayout& layout = bar->GetLayout();
    std::set<std::string> names;
    for (size_t p = 0; p < layout.m_buttons.size(); ++p) {
      const std::string label = CCustomToolBar::ButtonLabel(layout, static_cast<int>(p));
      EXPECT_EQ(label, appcore::LoadAppString(layout.m_labels[p])) << layout.m_buttons[p];
      EXPECT_FALSE(label.empty()) << layout.m_buttons[p];
      EXPECT_FALSE(ReadsCommandNumber(label)) << label;
      EXPECT_TRUE(names.insert(label).second) << "two buttons named " << label;
    }
    EXPECT_FALSE(layout.m_title.empty());
    int buttons = 0;
    for (int i = 0; i < bar->GetCount(); ++i) {
      wxAuiToolBarItem* item = bar->FindToolByIndex(i);
      if (!item || item->GetKind() == wxITEM_SEPARATOR) continue;
      ++buttons;
      EXPECT_EQ(item->GetBitmapBundle().GetDefaultSize(), wxSize(32, 32)) << item->GetId();
      EXPECT_TRUE(item->GetHoverBitmapBundle().IsOk()) << item->GetId();
      EXPECT_TRUE(item->GetDisabledBitmapBundle().IsOk()) << item->GetId();
      EXPECT_FALSE(item->GetShortHelp().empty()) << item->GetId();
    }
    EXPECT_GT(buttons, 15);
  }
  wxMenuBar* menus = f->GetMenuBar();
  ASSERT_NE(menus, nullptr);
  for (size_t i = 0; i < menus->GetMenuCount(); ++i) ExpectNoCommandNumbers(menus->GetMenu(i));
  CloseFrame(f);
}

TEST_F(ToolbarIconsTest, TextsAndBitmapsOfTheBarsAndPopupsAreInTheLibrary) {
  std::vector<UINT> ids{23001, 23002, 23003, 23004, 23005, 24736, 25131, 22026, 28253};
  for (UINT id = 24700; id <= 24711; ++id) ids.push_back(id);  // the months
  for (UINT id = 24726; id <= 24730; ++id) ids.push_back(id);  // the media menu
  for (UINT id : ids) EXPECT_FALSE(appcore::LoadAppString(id).empty()) << id;
  EXPECT_EQ(appcore::LoadAppString(24700), "January");
  // The large strips hold the same cells as the small ones, twice the size.
  for (auto [small, large] : {std::pair<UINT, UINT>{53, 55}, {57, 59}}) {
    const wxBitmap s = platform::LoadResourceBitmap(ResourceHandle(), small);
    const wxBitmap l = platform::LoadResourceBitmap(ResourceHandle(), large);
    ASSERT_TRUE(s.IsOk() && l.IsOk()) << large;
    EXPECT_EQ(l.GetSize(), s.GetSize() * 2) << large;
  }
  const wxBitmap title = platform::LoadResourceBitmap(ResourceHandle(), 111);
  ASSERT_TRUE(title.IsOk());
  EXPECT_EQ(title.GetHeight(), 48);
}
