// The view commands driven through the main window's command routing on the
// sample folder, with the focus in the folder tree as often as in the list:
// selecting all, inverting and selecting by rank, sorting and its direction
// (also the sort message the frame posts to itself), the kinds of files
// shown, the thumbnail and report views, the frame style, the on/off state,
// the left pane's tabs, adding to the favourites and the speakers' volume;
// a thumbnail's tip goes with the thumbnail view.
#include <gtest/gtest.h>

#include "FrameGuiFixture.h"

#include <algorithm>
#include <filesystem>

#include <wx/menu.h>
#include <wx/uiaction.h>

#include "appcommon/MasterVolume.h"
#include "browser/FolderModel.h"
#include "browserui/BrowserList.h"
#include "filesui/PropertyDlgs.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframeui/MainFrame.h"
#include "mainframe/MetadataCommandLogic.h"
#include "mainframeui/ViewCommands.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace view_commands_gui {

// One mixer with a master mute and a 0 to 65535 volume.
class FakeMixer : public CMixerBackend {
 public:
  bool muted = false;
  long volume = 30000;
  int GetDeviceCount() override { return 1; }
  bool GetMute(int, bool& m) override {
    m = muted;
    return true;
  }
  bool SetMute(int, bool m) override {
    muted = m;
    return true;
  }
  bool GetVolumeRange(int, long& lo, long& hi) override {
    lo = 0;
    hi = 65535;
    return true;
  }
  bool GetVolume(int, std::vector<long>& c) override {
    c = {volume};
    return true;
  }
  bool SetVolume(int, const std::vector<long>& c) override {
    volume = c.at(0);
    return true;
  }
};

class ViewCommandsTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    if (!HasFatalFailure()) MakeSamples();
  }
  // The speakers' mixer goes back to the sound system's.
  void RestoreHooks() override { SetMixerBackend(nullptr); }
  // The chosen names as stored (the frame's SelectedNames gives display
  // texts, empty for a name that is not UTF-8).
  static std::vector<std::string> Selected(CMainFrame* f) {
    CBrowserList* list = f->GetFileView()->GetList();
    std::vector<std::string> names;
    for (int32_t i : list->GetSelectedIndexes()) names.push_back(list->NameAt(i));
    std::sort(names.begin(), names.end());
    return names;
  }
  // The listed names in list order.
  static std::vector<std::string> Listed(CMainFrame* f) {
    CBrowserList* list = f->GetFileView()->GetList();
    std::vector<std::string> names;
    for (int32_t i = 0; i < list->GetItemCount(); ++i) names.push_back(list->NameAt(i));
    return names;
  }
  static std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }
  static void FocusList(CMainFrame* f) {
    f->GetFileView()->GetList()->SetFocus();
    vmbuitest::PumpPending();
  }
  static void FocusTree(CMainFrame* f) {
    f->GetTabContainer()->GetTree()->SetFocus();
    vmbuitest::PumpPending();
  }
  // Selects the named items alone and lets the frame hear of it.
  static void Select(CMainFrame* f, const std::vector<std::string>& names) {
    CBrowserList* list = f->GetFileView()->GetList();
    list->DeselectAll();
    list->RestoreSelection(names, names.empty() ? std::string() : names.front());
    f->SendMessage(WM_VMB_SELCHANGED, 0, 0);
  }
};

}  // namespace view_commands_gui

using view_commands_gui::ViewCommandsTest;

// Selecting works the same with the focus in the tree, and each command
// does its work once (1128 from the list, the frame's status after it).
TEST_F(ViewCommandsTest, SelectingFromTheTreeAndTheList) {
  using namespace browsecmd;
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  const std::vector<std::string> all = Sorted(Listed(f));
  ASSERT_GE(all.size(), 10u);

  FocusTree(f);
  EXPECT_TRUE(Enabled(f, kSelectAll));
  EXPECT_TRUE(Enabled(f, kInvertSelection));
  f->RouteCommand(kSelectAll);
  EXPECT_EQ(Selected(f), all);
  f->RouteCommand(kInvertSelection);
  EXPECT_TRUE(Selected(f).empty());
  Select(f, {"IMG_0001.JPG", "Holiday"});
  FocusList(f);
  f->RouteCommand(kInvertSelection);
  std::vector<std::string> rest = all;
  std::erase_if(rest, [](const std::string& n) { return n == "IMG_0001.JPG" || n == "Holiday"; });
  EXPECT_EQ(Selected(f), rest);

  // Ranks: two pictures get rank 2, one rank 1.
  Select(f, {"IMG_0001.JPG", "alpha.png"});
  f->RouteCommand(metacmd::kCmdRank2);
  Select(f, {"progressive.jpg"});
  f->RouteCommand(metacmd::kCmdRank1);
  FocusTree(f);
  f->RouteCommand(10151);
  EXPECT_EQ(Selected(f), (std::vector<std::string>{"IMG_0001.JPG", "alpha.png"}));
  f->RouteCommand(10153);
  EXPECT_EQ(Selected(f), (std::vector<std::string>{"IMG_0001.JPG", "alpha.png", "progressive.jpg"}));
  f->RouteCommand(10152);
  EXPECT_TRUE(Selected(f).empty());
  f->RouteCommand(10155);
  rest = all;
  std::erase_if(rest, [](const std::string& n) { return n == "IMG_0001.JPG" || n == "alpha.png" || n == "progressive.jpg"; });
  EXPECT_EQ(Selected(f), rest);

  // With the way up listed: select all leaves ".." out, the unranked take it in.
  CFolderModel* model = f->GetFileView()->GetModel();
  FolderModelSettings settings = model->GetSettings();
  settings.displayGoUpALevel = true;
  model->SetSettings(settings);
  ASSERT_TRUE(f->BrowseFolder((samples_ / "Holiday").string()));
  ASSERT_EQ(Sorted(Listed(f)), (std::vector<std::string>{"..", "DSC_0100.jpg"}));
  f->RouteCommand(kSelectAll);
  EXPECT_EQ(Selected(f), (std::vector<std::string>{"DSC_0100.jpg"}));
  f->RouteCommand(10155);
  EXPECT_EQ(Selected(f), (std::vector<std::string>{"..", "DSC_0100.jpg"}));
  settings.displayGoUpALevel = false;
  model->SetSettings(settings);

  // Nothing listed: nothing to select.
  ASSERT_TRUE(f->BrowseFolder(vmbtest::MakeScratchDir("empty").string()));
  EXPECT_FALSE(Enabled(f, kSelectAll));
  EXPECT_FALSE(Enabled(f, kInvertSelection));
  f->RouteCommand(kSelectAll);  // does no harm
  EXPECT_TRUE(Selected(f).empty());

  // The commands are in the menus.
  for (UINT id : {10108u, 10109u, 10150u, 10155u, 10110u, 10261u, 10301u, 10204u, 10205u, 10212u, 10222u, 10226u,
                  10230u, 10234u, 10262u, 10263u, 10264u})
    EXPECT_NE(f->GetMenuBar()->FindItem(static_cast<int>(id)), nullptr) << id;
  CloseFrame(f);
}

TEST_F(ViewCommandsTest, SortingAndTheSortMessage) {
  using namespace browsecmd;
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  CFolderModel* model = f->GetFileView()->GetModel();
  const auto sizeOf = [&](const std::string& name) {
    const BROWSERITEM* item = model->GetItemAt(model->FindItem(name.c_str()));
    return (static_cast<uint64_t>(item->nSizeHigh) << 32) | item->nSizeLow;
  };
  const auto files = [&] {
    std::vector<std::string> names = Listed(f);
    std::erase_if(names, [](const std::string& n) { return n == "Holiday" || n == "pictures.zip"; });
    return names;
  };

  FocusTree(f);
  f->RouteCommand(10207);  // by size
  EXPECT_EQ(model->GetSortType(), SORT_SIZE);
  EXPECT_EQ(Update(f, 10207).m_nCheck, 1);
  EXPECT_EQ(Update(f, 10205).m_nCheck, 0);
  std::vector<std::string> bySize = files();
  EXPECT_TRUE(std::is_sorted(bySize.begin(), bySize.end(),
                             [&](const std::string& a, const std::string& b) { return sizeOf(a) < sizeOf(b); }));
  EXPECT_TRUE(f->Busy().IsIdle());

  // The direction turns the order round and keeps what was chosen.
  EXPECT_EQ(Update(f, kSortDirection).m_nCheck, 1);
  Select(f, {"alpha.png", "tone.wav"});
  f->RouteCommand(kSortDirection);
  EXPECT_EQ(Update(f, kSortDirection).m_nCheck, 0);
  EXPECT_FALSE(model->GetAscending());
  EXPECT_EQ(Selected(f), (std::vector<std::string>{"alpha.png", "tone.wav"}));
  std::vector<std::string> descending = files();
  EXPECT_TRUE(std::is_sorted(descending.begin(), descending.end(),
                             [&](const std::string& a, const std::string& b) { return sizeOf(a) > sizeOf(b); }));

  // The frame's own message sorts by the key it carries (1225 + key).
  f->PostMessage(WM_COMMAND, kSortByFirst + SORT_NAME, 0);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return model->GetSortType() == SORT_NAME; }, "sorted by name"));
  EXPECT_EQ(Update(f, 10205).m_nCheck, 1);
  EXPECT_EQ(Update(f, 10207).m_nCheck, 0);
  // A new key keeps the chosen items chosen, and the focus, in their new
  // places.
  EXPECT_EQ(Selected(f), (std::vector<std::string>{"alpha.png", "tone.wav"}));
  f->RouteCommand(10212);  // rank
  EXPECT_EQ(model->GetSortType(), SORT_RANK);
  EXPECT_EQ(Selected(f), (std::vector<std::string>{"alpha.png", "tone.wav"}));
  CBrowserList* list = f->GetFileView()->GetList();
  EXPECT_EQ(list->NameAt(list->GetFocusIndex()), "alpha.png");
  f->RouteCommand(10210);
  EXPECT_EQ(model->GetSortType(), SORT_SECONDS);
  EXPECT_EQ(Update(f, 10210).m_nCheck, 1);
  CloseFrame(f);
}

TEST_F(ViewCommandsTest, ShownKindsViewsAndMarks) {
  using namespace browsecmd;
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  CFolderModel* model = f->GetFileView()->GetModel();
  CBrowserList* list = f->GetFileView()->GetList();
  const auto listed = [&](const std::string& name) {
    const std::vector<std::string> names = Listed(f);
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  ASSERT_TRUE(listed("IMG_0001.JPG") && listed("Holiday") && listed("tone.wav") && listed("clip.mp4"));

  // Images off: the pictures leave the list, the chosen folder stays chosen.
  FocusTree(f);
  Select(f, {"Holiday"});
  EXPECT_EQ(Update(f, 10223).m_nCheck, 1);
  f->RouteCommand(10223);
  EXPECT_EQ(Update(f, 10223).m_nCheck, 0);
  EXPECT_FALSE(listed("IMG_0001.JPG"));
  EXPECT_TRUE(listed("Holiday") && listed("tone.wav") && listed("clip.mp4"));
  EXPECT_EQ(Selected(f), (std::vector<std::string>{"Holiday"}));
  f->RouteCommand(10222);  // folders off
  EXPECT_FALSE(listed("Holiday"));
  f->RouteCommand(10224);  // audio off
  EXPECT_FALSE(listed("tone.wav"));
  EXPECT_TRUE(listed("clip.mp4"));
  EXPECT_EQ(Update(f, 10225).m_nCheck, 1);
  for (UINT id : {10222u, 10223u, 10224u}) f->RouteCommand(id);
  EXPECT_TRUE(listed("IMG_0001.JPG") && listed("Holiday") && listed("tone.wav"));
  EXPECT_EQ(model->GetDisplayTypes() & 31u, 31u);
  EXPECT_TRUE(f->Busy().IsIdle());

  // Report view and back, the choice kept.
  Select(f, {"alpha.png", "clip.mp4"});
  ASSERT_TRUE(list->IsIconView());
  f->RouteCommand(kSwitchListView);
  EXPECT_FALSE(list->IsIconView());
  EXPECT_EQ(Selected(f), (std::vector<std::string>{"alpha.png", "clip.mp4"}));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "view_commands_report").empty());
  f->RouteCommand(kSwitchListView);
  EXPECT_TRUE(list->IsIconView());
  EXPECT_EQ(Selected(f), (std::vector<std::string>{"alpha.png", "clip.mp4"}));

  // Frame style and the on/off state: marks follow.
  const int style = list->GetFrameStyle();
  EXPECT_EQ(Update(f, kFrameStyle).m_nCheck, style ? 1 : 0);
  f->RouteCommand(kFrameStyle);
  EXPECT_NE(list->GetFrameStyle() != 0, style != 0);
  EXPECT_EQ(Update(f, kFrameStyle).m_nCheck, style ? 0 : 1);
  EXPECT_EQ(Update(f, kOnOffState).m_nCheck, 0);
  f->RouteCommand(kOnOffState);
  EXPECT_EQ(Update(f, kOnOffState).m_nCheck, 1);
  f->RouteCommand(kOnOffState);
  EXPECT_EQ(Update(f, kOnOffState).m_nCheck, 0);
  CloseFrame(f);
}

TEST_F(ViewCommandsTest, TabsPropertiesFavoritesAndVolume) {
  using namespace browsecmd;
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  CTabContainer* tab = f->GetTabContainer();

  f->RouteCommand(kFindTab);
  EXPECT_EQ(tab->GetCurrentTab(), CTabContainer::kFind);
  f->RouteCommand(kCalendarTab);
  EXPECT_EQ(tab->GetCurrentTab(), CTabContainer::kCalendar);
  tab->SelectTab(CTabContainer::kTree);
  vmbuitest::PumpPending();

  // Properties of the tree's folder: the folder dialog of the shown folder.
  FocusTree(f);
  std::string shown;
  vmbuitest::DialogScript props;
  props.Do([&](wxDialog* d) { shown = d->GetTitle().utf8_string(); }).Press(IDCANCEL);
  props.Run([&] {
    f->RouteCommand(kTreeProperties);
    return INT_PTR{IDCANCEL};
  });
  EXPECT_TRUE(props.Errors().empty()) << (props.Errors().empty() ? "" : props.Errors().front());
  EXPECT_NE(shown.find("VMB Samples"), std::string::npos) << shown;

  // Adding to the favourites: the shown folder from the tree; from the list
  // a chosen folder, not a picture and not "..".
  EXPECT_TRUE(Enabled(f, kAddToFavorites));
  FocusList(f);
  Select(f, {"Holiday", "IMG_0001.JPG"});
  EXPECT_TRUE(Enabled(f, kAddToFavorites));
  Select(f, {"IMG_0001.JPG"});
  EXPECT_FALSE(Enabled(f, kAddToFavorites));
  EXPECT_FALSE(Enabled(f, kAddToFavorites));  // from the cache, the same answer
  Select(f, {"Holiday"});
  EXPECT_TRUE(Enabled(f, kAddToFavorites));

  // The speakers: mute toggles, a step is a twentieth of the range.
  auto mixer = std::make_unique<view_commands_gui::FakeMixer>();
  view_commands_gui::FakeMixer* m = mixer.get();
  SetMixerBackend(std::move(mixer));
  f->RouteCommand(kMute);
  EXPECT_TRUE(m->muted);
  f->RouteCommand(kMute);
  EXPECT_FALSE(m->muted);
  f->RouteCommand(kVolumeUp);
  EXPECT_EQ(m->volume, 30000 + 3276);
  f->RouteCommand(kVolumeDown);
  f->RouteCommand(kVolumeDown);
  EXPECT_EQ(m->volume, 30000 - 3276);
  CloseFrame(f);
}

// A thumbnail's tip belongs to the thumbnail view: switching to the report
// view takes it away, so that no tip covers the report's rows.
TEST_F(ViewCommandsTest, ThumbnailTipGoesWithTheThumbnailView) {
  using namespace browsecmd;
  using namespace std::chrono_literals;
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  f->SetSize(1000, 700);  // larger than half the screen (ScreenPoint on Wayland)
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  CBrowserList* list = f->GetFileView()->GetList();
  ASSERT_TRUE(list->IsIconView());
  wxWindow* thumbs = wxWindow::FindWindowByName("CThumbView", list);
  ASSERT_NE(thumbs, nullptr);
  vmbuitest::PumpPending();
  ASSERT_TRUE(vmbuitest::MappedPopups().empty());

  // The mouse rests on the first thumbnail: its tip shows.
  wxUIActionSimulator mouse;
  const auto hover = [&](wxPoint at) {
    mouse.MouseMove(vmbuitest::ScreenPoint(thumbs, at));
    vmbuitest::PumpPending();
    mouse.MouseMove(vmbuitest::ScreenPoint(thumbs, at + wxPoint(2, 2)));
    vmbuitest::PumpPending();
  };
  hover(wxPoint(30, 30));
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return list->GetShownTip() >= 0; }, "the tip shown"));
  EXPECT_EQ(vmbuitest::MappedPopups().size(), 1u);
  EXPECT_FALSE(vmbuitest::SaveWholeScreen("thumbnail_tip_before_report").empty());

  f->RouteCommand(kSwitchListView);
  vmbuitest::PumpPending();
  ASSERT_FALSE(list->IsIconView());
  EXPECT_EQ(list->GetShownTip(), -1);
  EXPECT_TRUE(vmbuitest::PumpUntil([] { return vmbuitest::MappedPopups().empty(); }, "the tip gone"));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "thumbnail_tip_report_view").empty());
  EXPECT_FALSE(vmbuitest::SaveWholeScreen("thumbnail_tip_after_report").empty());
  CloseFrame(f);
}
