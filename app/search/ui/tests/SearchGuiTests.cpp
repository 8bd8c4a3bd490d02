// The find pane and the calendar pane on a display of their own: a search
// started from the pane fills a results list while the pane waits disabled,
// and the calendar pane narrows an album to the chosen month and day.
#include <atomic>
#include <filesystem>
#include <map>
#include <tuple>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include "platform/ResourceLibrary.h"
#include "searchui/CalendarPane.h"
#include "searchui/FindDialog.h"
#include "search/VfsSearchSource.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vfs/VfsFolderEntries.h"
#include "vfs/VfsManager.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using vmbuitest::PumpUntil;

namespace {

constexpr const char* kRoot = "Search Results";

// The main window's part in a search: the pane is disabled between the
// start and end reports, and the list shows the search folder.
struct SearchWindow {
  CFindDialog* pane = nullptr;
  wxListBox* list = nullptr;
  // Armed by the test and used up by the first result report, so only one report is held.
  std::atomic<bool> holdFirst{false};
  // True while the callback is blocked on that report; the test clears it to let the search go on.
  std::atomic<bool> held{false};
  // Counts finished searches and is never reset, so the second search is awaited as 2.
  std::atomic<int> ended{0};
};
// The notify callback is a plain function and can't capture, so it reaches the window through this
// pointer. Null makes it do nothing.
SearchWindow* g_window = nullptr;

// Rebuilds the list from the search folder as the manager enumerates it, so the test checks the
// results through the virtual file system and not through the callback.
void FillResults() {
  g_window->list->Clear();
  for (const WIN32_FIND_DATAA& data : VfsFolderEntries(CVfsManager::Instance(), std::string(kRoot) + "/*", platform::FindDots::kWithDots))
    g_window->list->Append(wxString::FromUTF8(data.cFileName));
}

// Start and end reports are passed on to the main thread with CallAfter, because controls may be
// touched only there. A result report can block here, which works only because the test goes on
// pumping events on its own thread.
int OnSearchNotify(int, int code, int value, CVfsSource*) {
  SearchWindow* w = g_window;
  if (!w) return 0;
  if (code == kSearchNotifyState && (value == kSearchStateStarted || value == kSearchStateEnded)) {
    const bool ended = value == kSearchStateEnded;
    wxTheApp->CallAfter([ended] {
      if (!g_window) return;
      g_window->pane->EnableControls(ended);
      if (ended) {
        FillResults();
        // Raised after the list is filled, so a test that sees the new count can read the list at
        // once.
        ++g_window->ended;
      }
    });
  }
  // The exchange reads and clears the flag in one step, so later results pass straight through.
  if (code == kSearchNotifyResult && w->holdFirst.exchange(false)) {
    w->held = true;
    while (w->held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}

class SearchGuiTest : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
  }
  void TearDown() override {
    // Destroy only schedules the deletion of a top-level window, so events are pumped before the
    // base class tears down.
    if (frame_) frame_->Destroy();
    vmbuitest::PumpPending();
    g_window = nullptr;
    ResourceUiTest::TearDown();
  }
  wxFrame* frame_ = nullptr;
};

// An album in memory: photos by date, the listing narrowed by the filter.
class Album : public IAlbumCalendarSource {
 public:
  using Date = std::tuple<int, int, int>;
  // Tuples compare by year, then month, then day, so the map runs in date order and range checks
  // need no date arithmetic.
  std::map<Date, std::vector<std::string>> photos;
  // Both ends are inclusive; a zero year in the first means no filter.
  Date from{0, 0, 0}, to{0, 0, 0};

  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    for (const auto& [date, names] : photos)
      if (std::get<0>(from) == 0 || (date >= from && date <= to)) out.insert(out.end(), names.begin(), names.end());
    return out;
  }
  // Returns the number of photos in the month, not of days: 2, 1 and 3 photos on three August days
  // give 6. Day d is stored at index d - 1. Days without photos are not written, so the caller
  // must clear the array first; a null array asks for the total alone.
  int GetDayCounts(int year, int month, int* counts, int size) override {
    int total = 0;
    for (const auto& [date, names] : photos) {
      if (std::get<0>(date) != year || std::get<1>(date) != month) continue;
      total += static_cast<int>(names.size());
      if (counts && std::get<2>(date) <= size) counts[std::get<2>(date) - 1] = static_cast<int>(names.size());
    }
    return total;
  }
  void SetDateFilter(int y1, int m1, int d1, int y2, int m2, int d2) override {
    from = {y1, m1, d1};
    to = {y2, m2, d2};
  }
  // Takes its own range and ignores the filter that narrows Listed.
  std::vector<std::string> GetFilesByDateRange(int y1, int m1, int d1, int y2, int m2, int d2) override {
    std::vector<std::string> out;
    for (const auto& [date, names] : photos)
      if (date >= Date{y1, m1, d1} && date <= Date{y2, m2, d2}) out.insert(out.end(), names.begin(), names.end());
    return out;
  }
  // Walks from the newest date back and stops at the first one strictly earlier: from 28 August
  // 2004 it gives the 17th. The outputs are left untouched when it returns false.
  bool FindPreviousDate(int year, int month, int day, int& y, int& m, int& d) override {
    for (auto it = photos.rbegin(); it != photos.rend(); ++it)
      if (it->first < Date{year, month, day}) {
        std::tie(y, m, d) = it->first;
        return true;
      }
    return false;
  }
  // The same search in rising order, so the first later date is also the nearest.
  bool FindNextDate(int year, int month, int day, int& y, int& m, int& d) override {
    for (const auto& [date, names] : photos)
      if (date > Date{year, month, day}) {
        std::tie(y, m, d) = date;
        return true;
      }
    return false;
  }
  std::string GetRoot() override { return "Album"; }
};

}  // namespace

// Runs a name search, a search of every file and the catalog chooser over one folder tree.
// StartSearch returns while the search is still running, so each step waits on the window's flags
// before it checks the controls or the list.
TEST_F(SearchGuiTest, SearchFromTheFindPaneFillsTheList) {
  const fs::path tree = vmbtest::MakeScratchDir("photos");
  // Four folders with three pictures and one note each: 16 files, of which four are called
  // IMG_1.jpg.
  for (int day = 1; day <= 4; ++day) {
    const fs::path folder = tree / ("day" + std::to_string(day));
    fs::create_directories(folder);
    for (int i = 0; i < 3; ++i)
      vmbtest::WritePicture(folder / ("IMG_" + std::to_string(i) + ".jpg"), vmbtest::MakeGradient(32, 24, 3, i),
                            vmbtest::PictureFormat::Jpeg);
    vmbtest::WriteFile(folder / "notes.txt", "not a picture");
  }
  CVfsManager& vfs = CVfsManager::Instance();
  auto* search = dynamic_cast<CVfsSearchSource*>(vfs.GetSource(VFS_SOURCE_SEARCH));
  ASSERT_NE(search, nullptr);
  std::vector<std::string> roots;
  search->GetRoots(roots);
  ASSERT_EQ(roots, std::vector<std::string>{kRoot});
  search->SetNotifyCallback(&OnSearchNotify);
  search->SetWaitPump([] { vmbuitest::PumpPending(); });

  SearchWindow window;
  g_window = &window;
  frame_ = new wxFrame(nullptr, wxID_ANY, "Find", wxDefaultPosition, wxSize(620, 560));
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  FindPaneHost host;
  host.search = [search] { return search; };
  host.currentFolder = [&] { return tree.string(); };
  std::string catalogRoot;
  // Captured by reference, so the path assigned before the catalog mode is the one the pane gets,
  // though the host was built with an empty one.
  host.catalogRoot = [&] { return catalogRoot; };
  window.pane = new CFindDialog(frame_, host);
  window.list = new wxListBox(frame_, wxID_ANY);
  sizer->Add(window.pane, 0, wxEXPAND);
  sizer->Add(window.list, 1, wxEXPAND);
  frame_->SetSizer(sizer);
  frame_->Show();
  vmbuitest::PumpPending();

  CFindDialog& pane = *window.pane;
  EXPECT_EQ(pane.LookInCombo()->GetValue().utf8_string(), tree.string()) << "the shown folder when none was given";
  pane.FileNameCombo()->SetValue("IMG_1");
  auto* find = vmbuitest::FindControl<wxButton>(&pane, CFindDialog::kFind);
  auto* stop = vmbuitest::FindControl<wxButton>(&pane, CFindDialog::kStop);
  ASSERT_TRUE(find && stop);
  EXPECT_TRUE(find->IsEnabled());
  EXPECT_FALSE(stop->IsEnabled());

  // While the worker runs only Stop is enabled.
  window.holdFirst = true;
  // The hold is armed before the start so that the first result can't slip past. It keeps the
  // search running for as long as the checks need, however fast the machine is.
  pane.StartSearch();
  // Both conditions are needed: the held flag is set inside the callback, while the buttons change
  // later through a queued call.
  ASSERT_TRUE(PumpUntil([&] { return window.held.load() && !find->IsEnabled(); }, "the running search"));
  EXPECT_TRUE(stop->IsEnabled());
  EXPECT_FALSE(pane.LookInCombo()->IsEnabled());
  // Must come before the wait for the end, since the search can't finish while its callback is
  // blocked.
  window.held = false;
  ASSERT_TRUE(PumpUntil([&] { return window.ended.load() == 1; }, "the end of the search"));
  EXPECT_TRUE(find->IsEnabled());
  EXPECT_FALSE(stop->IsEnabled());
  ASSERT_EQ(window.list->GetCount(), 4u);
  EXPECT_EQ(window.list->GetString(0), "IMG_1.jpg");
  // All four hits have the same file name, so the later ones get a number to stay distinct within
  // the one result folder.
  EXPECT_EQ(window.list->GetString(1), "IMG_1 (#1).jpg");
  // The name went into its history.
  ASSERT_GE(pane.FileNameCombo()->GetCount(), 1u);
  EXPECT_EQ(pane.FileNameCombo()->GetString(0), "IMG_1");

  // A search of every file on the file date page.
  pane.FileNameCombo()->SetValue("");
  pane.SelectPage(2);
  pane.DateBasisChoice()->SetSelection(2);
  pane.ReadControls();
  pane.WriteControls();
  pane.StartSearch();
  ASSERT_TRUE(PumpUntil([&] { return window.ended.load() == 2; }, "the second search"));
  // Four folders times three pictures and one note; the empty name no longer limits the search to
  // pictures called IMG_1.
  EXPECT_EQ(window.list->GetCount(), 16u) << "pictures and notes made today";
  vmbuitest::PumpPending();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "find_pane_results").empty());
  pane.SelectPage(0);
  vmbuitest::PumpPending();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "find_pane_name_page").empty());

  // The catalog mode chooses among the catalog's folders (here a disk
  // folder's through the same manager calls).
  catalogRoot = tree.string();
  pane.SetSearchMode(FIND_CATALOG);
  EXPECT_EQ(pane.LookInCombo()->GetValue().utf8_string(), tree.string());
  EXPECT_FALSE(pane.LookInCombo()->IsEnabled());
  // ChooseLookIn doesn't return until its dialog closes, so the choice is queued beforehand and
  // carried out by the dialog's own event loop.
  wxTheApp->CallAfter([] {
    for (wxWindow* top : wxTopLevelWindows) {
      auto* tree = vmbuitest::FindControl<wxTreeCtrl>(top, 741);
      // The loop visits the test's own frame too, which has no such tree and is skipped.
      if (!tree) continue;
      wxTreeItemIdValue cookie;
      const wxTreeItemId root = tree->GetFirstChild(tree->GetRootItem(), cookie);
      // The inner enumeration has its own cookie, because a cookie holds the position within one
      // parent's children.
      wxTreeItemIdValue inner;
      wxTreeItemId child = tree->GetFirstChild(root, inner);
      while (child.IsOk() && tree->GetItemText(child) != "day2") child = tree->GetNextChild(root, inner);
      // If day2 isn't found the dialog is still closed, so the test fails on the path check below
      // and doesn't hang in the modal loop.
      if (child.IsOk()) tree->SelectItem(child);
      EXPECT_FALSE(vmbuitest::SaveScreenshot(top, "find_pane_catalog_chooser").empty());
      static_cast<wxDialog*>(top)->EndModal(wxID_OK);
    }
  });
  pane.ChooseLookIn();
  EXPECT_EQ(pane.LookInCombo()->GetValue().utf8_string(), (tree / "day2").string());
  pane.SetSearchMode(FIND_FOLDERS);
  EXPECT_EQ(pane.LookInCombo()->GetValue().utf8_string(), tree.string()) << "the folders mode's look-in comes back";
  // The source belongs to the shared manager and outlives this test, so the callbacks are taken
  // off before the local window they work on is gone.
  search->SetNotifyCallback(nullptr);
  search->SetWaitPump({});
}

// Follows one album from the latest month through a month, a single day and the neighbouring dates
// to the hidden pane. The list box is refilled only through the host's messages, so its count
// shows that the pane set the filter and also announced it.
TEST_F(SearchGuiTest, CalendarPaneChoosesMonthAndDayAndTheListFollows) {
  Album album;
  album.photos[{2004, 8, 3}] = {"beach 1.jpg", "beach 2.jpg"};
  album.photos[{2004, 8, 17}] = {"city.jpg"};
  album.photos[{2004, 8, 28}] = {"party 1.jpg", "party 2.jpg", "party 3.jpg"};
  album.photos[{2004, 11, 2}] = {"autumn.jpg"};
  // Twenty more photos in another month; they should appear only when no filter is set.
  for (int d = 1; d <= 20; ++d) album.photos[{2004, 5, d}] = {"may" + std::to_string(d) + ".jpg"};

  frame_ = new wxFrame(nullptr, wxID_ANY, "Calendar", wxDefaultPosition, wxSize(560, 520));
  auto* list = new wxListBox(frame_, wxID_ANY);
  auto refill = [&album, list] {
    list->Clear();
    for (const std::string& name : album.Listed()) list->Append(wxString::FromUTF8(name));
  };
  CalendarPaneHost host;
  host.album = [&album]() -> IAlbumCalendarSource* { return &album; };
  // Posting refills the list later from the event loop, while sending refills it before the call
  // returns, as the two Windows calls of these names do. Hence the waits on the list's count
  // below.
  host.postMessage = [&](unsigned msg, unsigned long) {
    if (msg == appcore::kMsgFolderChanged) wxTheApp->CallAfter(refill);
  };
  host.sendMessage = [&](unsigned msg, unsigned long) {
    if (msg == appcore::kMsgFolderChanged) refill();
  };
  // A fixed date later than every photo, so the pane has to go back to find a month to open with.
  host.today = [](int& y, int& m) {
    y = 2005;
    m = 1;
  };
  int beeps = 0;
  host.beep = [&] { ++beeps; };
  // Makes a picture without reading a file, since the album's names have none behind them. The
  // blue part comes from the path's length.
  auto thumbnail = [](const std::string& path) {
    wxImage picture(48, 36);
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 48; ++x)
        picture.SetRGB(x, y, static_cast<unsigned char>(x * 5), static_cast<unsigned char>(y * 6),
                       static_cast<unsigned char>(path.size() * 20 % 256));
    return picture;
  };
  auto* pane = new CCalendarPane(frame_, host, thumbnail);
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(pane, 0, wxEXPAND);
  sizer->Add(list, 1, wxEXPAND);
  frame_->SetSizer(sizer);
  frame_->Show();
  vmbuitest::PumpPending();

  pane->OnShowPane(false);
  vmbuitest::PumpPending();
  EXPECT_EQ(pane->Model().GetAlbumYear(), 2004) << "the latest month with photos";
  EXPECT_EQ(pane->Model().GetAlbumMonth(), 11);
  ASSERT_TRUE(PumpUntil([&] { return list->GetCount() == 1; }, "November's photo"));

  // A month of the chart.
  CMonthChartWnd* chart = pane->Chart();
  const MonthChartLayout& layout = chart->ChartLayout();
  // The middle of the eighth bar, as bars count from 0. With a margin of 10 and bars 20 wide, x is
  // 10 + 140 + 10 = 160.
  chart->ClickAt(layout.leftMargin + 7 * layout.barWidth + layout.barWidth / 2, 20);
  ASSERT_TRUE(PumpUntil([&] { return pane->Model().GetAlbumMonth() == 8; }, "August from the chart"));
  // The combo counts months from 0 and the album from 1, so 7 and 8 are both August.
  EXPECT_EQ(pane->MonthCombo()->GetSelection(), 7);
  // The three August days hold 2, 1 and 3 photos.
  ASSERT_TRUE(PumpUntil([&] { return list->GetCount() == 6; }, "August's photos"));
  EXPECT_EQ(chart->TipOf(7), "6 photos");

  // A day of the calendar: the list shows that day alone.
  CAlbumCalendarCtrl* calendar = pane->Calendar();
  const CCalendarGrid& grid = calendar->Grid();
  // The cell is looked up from the grid, so the click hits the 28th whatever size the control was
  // laid out at.
  const CalendarRect cell = grid.CellRect(grid.CellOfDay(28));
  calendar->ClickAt((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  ASSERT_TRUE(PumpUntil([&] { return list->GetCount() == 3; }, "the 28th's photos"));
  EXPECT_EQ(calendar->GetSelectedDay(), 28);
  EXPECT_TRUE(calendar->HasDayPicture(28));
  EXPECT_FALSE(calendar->HasDayPicture(4));
  // A day without photos selects nothing.
  const CalendarRect empty = grid.CellRect(grid.CellOfDay(4));
  calendar->ClickAt((empty.left + empty.right) / 2, (empty.top + empty.bottom) / 2);
  vmbuitest::PumpPending();
  EXPECT_EQ(calendar->GetSelectedDay(), 28);
  // Left goes to the earlier day with photos.
  calendar->PressKey(CalendarKey::Left);
  ASSERT_TRUE(PumpUntil([&] { return list->GetCount() == 1; }, "the 17th's photo"));
  // Puts the pointer over the 28th while the 17th stays selected, so the screenshot shows both
  // states.
  calendar->MoveTo((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  vmbuitest::PumpPending();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "calendar_pane_day").empty());

  // The next date with photos, then none: the sound and no change.
  pane->NextDate();
  vmbuitest::PumpPending();
  EXPECT_EQ(pane->Model().GetAlbumMonth(), 11);
  pane->NextDate();
  EXPECT_EQ(beeps, 1);
  pane->OnHidePane();
  // Asks the album itself and not the list box: 6 photos in August, 1 in November and 20 in May
  // make 27.
  EXPECT_EQ(album.Listed().size(), 27u) << "hidden: no filter";
}

// Drives the calendar control without a pane, recording the messages it posts, then times how long
// the highlight lasts.
TEST_F(SearchGuiTest, CalendarControlHighlightKeysAndMessages) {
  frame_ = new wxFrame(nullptr, wxID_ANY, "Month", wxDefaultPosition, wxSize(300, 260));
  auto* calendar = new CCalendarCtrl(frame_, 1000);
  std::vector<int> posted;
  calendar->SetNotify([&](int message) { posted.push_back(message); });
  // A zero leaves that event without a message. The checks below see 1025 for each selection and
  // 1027 when Right finds no later day.
  calendar->SetNotifyMessages(1025, 1026, 0, 1027, 0, 1030);
  calendar->SetDate(2004, 2, 30);
  EXPECT_EQ(calendar->Grid().GetDay(), 29) << "February 2004 has 29 days";
  // Only the 10th and 20th have photos, so the arrow keys should jump between these two days.
  calendar->SetDayCount(10, 1);
  calendar->SetDayCount(20, 1);
  frame_->Show();
  vmbuitest::PumpPending();

  // Right from no selection: the first day with photos; on the last one,
  // the next month.
  calendar->PressKey(CalendarKey::Right);
  calendar->PressKey(CalendarKey::Right);
  calendar->PressKey(CalendarKey::Right);
  vmbuitest::PumpPending();
  EXPECT_EQ(calendar->GetSelectedDay(), 20);
  // The first two presses select the 10th and the 20th. The third posts the next-month message and
  // leaves the 20th selected, since changing the month is left to the receiver.
  EXPECT_EQ(posted, (std::vector<int>{1025, 1025, 1027}));
  // Emptied so that the next comparison sees only what Up posts.
  posted.clear();
  calendar->PressKey(CalendarKey::Up);  // no up message: as Left
  vmbuitest::PumpPending();
  EXPECT_EQ(calendar->GetSelectedDay(), 10);
  EXPECT_EQ(posted, std::vector<int>{1025});

  // Without the no-fade flag the highlight ends two seconds after a selection,
  // not before: timed from before the selection, which a busy machine can
  // only lengthen.
  calendar->SetNoFade(false);
  const auto selected = std::chrono::steady_clock::now();
  calendar->SelectDay(20, false);
  EXPECT_FALSE(calendar->IsHighlightEnded());
  ASSERT_TRUE(PumpUntil([&] { return calendar->IsHighlightEnded(); }, "the end of the highlight"));
  // The limit is a tenth of a second under the two seconds, which leaves room for timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - selected, std::chrono::milliseconds(1900));
  EXPECT_EQ(calendar->GetSelectedDay(), 20) << "the selection stays";
  EXPECT_FALSE(vmbuitest::SaveScreenshot(frame_, "calendar_control_faded").empty());
}
