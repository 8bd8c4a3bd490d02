// The progress dialog: steps and percentages, its end, the input it drops
// while it pumps, and a folder count on a worker that stays cancellable.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <thread>

#include "AppDialogsFixture.h"
#include "appdialogs/ProgressDlg.h"
#include "platform/ui/Application.h"

namespace fs = std::filesystem;

namespace {

// Records what the bar and the text show at every pump.
class WatchedProgressDlg : public CProgressDlg {
 public:
  using CProgressDlg::CProgressDlg;
  // The base class pumps first, so the values recorded are those left after the pending events
  // ran. They are copies and can still be compared once DestroyWindow has taken the controls away.
  void PumpMessages() override {
    CProgressDlg::PumpMessages();
    if (auto* bar = dynamic_cast<wxGauge*>(GetDlgItem(752))) {
      barValue = bar->GetValue();
      barRange = bar->GetRange();
    }
    if (GetDlgItem(602)) percent = GetDlgItemText(602);
    ++pumps;
  }
  // -1 means that no pump has seen the bar yet.
  int barValue = -1, barRange = -1, pumps = 0;
  std::string percent;
};

// The click goes straight to the button's handler and takes effect before this returns, without
// passing through the queue whose mouse input the dialog drops. A failed ASSERT leaves only this
// helper, not the calling test.
void PressCancel(wxWindow* dialog) {
  auto* button = vmbuitest::FindControl<wxButton>(dialog, IDCANCEL);
  ASSERT_NE(button, nullptr);
  wxCommandEvent click(wxEVT_BUTTON, IDCANCEL);
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

// A tree of `folders` nested two deep, each with `files` files of 100 bytes.
int64_t MakeTree(const fs::path& root, int folders, int files) {
  int64_t total = 0;
  const std::string data(100, 'x');
  for (int f = 0; f < folders; ++f) {
    // Folder 25 becomes d5/e25: 20 parents share the folders, and the full number keeps each name
    // distinct.
    const fs::path dir = root / ("d" + std::to_string(f % 20)) / ("e" + std::to_string(f));
    fs::create_directories(dir);
    for (int i = 0; i < files; ++i) {
      // The temporary stream closes at the end of the statement, so the file has its full length
      // before anything counts it.
      std::ofstream(dir / ("f" + std::to_string(i) + ".jpg")) << data;
      total += 100;
    }
  }
  return total;
}

}  // namespace

using ProgressDlg = AppDialogsFixture;

TEST_F(ProgressDlg, StepsClampAndThePercentageStaysWithinItsRange) {
  WatchedProgressDlg dlg(468);
  ASSERT_TRUE(dlg.Create(468, nullptr, 752, 602));
  EXPECT_EQ(dlg.percent, "0 %");
  dlg.SetRange(7, 0, nullptr);  // no bound, no pattern: the text stays
  dlg.Step(5);
  EXPECT_EQ(dlg.percent, "0 %");
  EXPECT_EQ(dlg.GetTag(), 7);

  dlg.SetRange(0, 200, nullptr);
  dlg.SetItemText(601, "IMG_0001.JPG");
  dlg.Step(50);
  EXPECT_EQ(dlg.percent, "25 %");
  EXPECT_EQ(dlg.barValue, 50);
  EXPECT_EQ(dlg.GetDlgItemText(601), "IMG_0001.JPG");
  EXPECT_FALSE(vmbuitest::SaveScreenshot(&dlg, "progress").empty());
  // 50 + 500 would pass the bound, so the position stops at 200.
  dlg.Step(500);
  EXPECT_EQ(dlg.GetPos(), 200);
  EXPECT_EQ(dlg.percent, "100 %");
  EXPECT_EQ(dlg.barValue, dlg.barRange);

  // More than a 32-bit int holds, while each step of 2,000,000,000 still fits one. The gauge works
  // with int values, so below the bar is compared only with its own range.
  const int64_t sixGb = 6'000'000'000;
  dlg.SetRange(0, sixGb, nullptr);
  dlg.Step(2'000'000'000);
  // A third is 33.3 percent, and the fraction is cut off.
  EXPECT_EQ(dlg.percent, "33 %");
  // Four more steps would add up to 10,000,000,000; the position has to stay at the bound.
  for (int i = 0; i < 4; ++i) dlg.Step(2'000'000'000);
  EXPECT_EQ(dlg.GetPos(), sixGb);
  EXPECT_EQ(dlg.percent, "100 %");
  EXPECT_LE(dlg.barValue, dlg.barRange);
}

TEST_F(ProgressDlg, EndingWithoutCancelFillsTheBarAndCancelLeavesIt) {
  for (bool cancel : {false, true}) {
    WatchedProgressDlg dlg(468);
    ASSERT_TRUE(dlg.Create(468, nullptr, 752, 602));
    dlg.SetRange(0, 10, nullptr);
    dlg.Step(3);
    if (cancel) PressCancel(&dlg);
    EXPECT_EQ(dlg.IsCancelled(), cancel ? TRUE : FALSE);
    EXPECT_TRUE(dlg.IsShown());  // Cancel only sets the flag
    // Ending pumps once more, which is how the final text and bar value get recorded. It is called
    // here, not left to the base destructor, where the override would no longer run.
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.percent, cancel ? "30 %" : "100 %");
    EXPECT_EQ(dlg.barValue, cancel ? 3 : dlg.barRange);
  }
}

TEST_F(ProgressDlg, InputToOtherWindowsIsDroppedWhilePaintingGoesOn) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(300, 200));
  auto* panel = new wxPanel(frame);
  // Counters outlive the test body: the frame goes only at tear-down.
  auto clicksPtr = std::make_shared<int>(0), paintsPtr = std::make_shared<int>(0);
  int& clicks = *clicksPtr;
  int& paints = *paintsPtr;
  panel->Bind(wxEVT_LEFT_DOWN, [clicksPtr](wxMouseEvent&) { ++*clicksPtr; });
  panel->Bind(wxEVT_PAINT, [paintsPtr, panel](wxPaintEvent&) {
    // A paint handler must create a wxPaintDC even when it draws nothing, or the area stays
    // invalid and is painted again and again.
    wxPaintDC dc(panel);
    ++*paintsPtr;
  });
  frame->Show();
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return paints > 0; }, "first paint"));

  WatchedProgressDlg dlg(468, frame);
  ASSERT_TRUE(dlg.Create(468, frame, 752, 602));
  dlg.SetRange(0, 100, nullptr);
  bool privateMessage = false;
  // Queued before the step, so the flag can only be set if the pump inside Step runs posted calls
  // while it drops the click.
  platform::ui::PostToUiThread([&] { privateMessage = true; });
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetEventObject(panel);
  // wxPostEvent queues a copy, so the same event object can be posted again at the end.
  wxPostEvent(panel, down);
  dlg.Step(1);
  EXPECT_TRUE(privateMessage);
  // An ordinary pump after the step shows that the click was discarded and not just held back.
  vmbuitest::PumpPending();
  EXPECT_EQ(clicks, 0);

  // A question the operation asks meanwhile is answered with the mouse.
  int answer = 0;
  platform::ui::PostToUiThread([&] {
    wxDialog question(frame, wxID_ANY, "question");
    auto* yes = new wxPanel(&question, wxID_ANY, wxDefaultPosition, wxSize(80, 30));
    yes->Bind(wxEVT_LEFT_DOWN, [&question](wxMouseEvent&) { question.EndModal(wxID_YES); });
    wxTimer giveUp(&question);  // so that a dropped click cannot hang the test
    question.Bind(wxEVT_TIMER, [&question](wxTimerEvent&) { question.EndModal(wxID_CANCEL); });
    giveUp.StartOnce(static_cast<int>(vmbuitest::kBusyMachineLimit.count()));
    // Deferred so that the press arrives while ShowModal runs its loop; EndModal is only valid
    // then.
    question.CallAfter([yes] {
      wxMouseEvent press(wxEVT_LEFT_DOWN);
      press.SetEventObject(yes);
      wxPostEvent(yes, press);
    });
    answer = question.ShowModal();
  });
  // Step(0) pumps without moving the position. The question opens inside one of these steps, and
  // either way of closing it gives a nonzero answer, which ends the loop.
  for (int i = 0; i < 200 && answer == 0; ++i) dlg.Step(0);
  EXPECT_EQ(answer, wxID_YES);
  vmbuitest::PumpPending();
  EXPECT_EQ(clicks, 0);

  paints = 0;
  panel->Refresh();
  const auto until = std::chrono::steady_clock::now() + vmbuitest::kBusyMachineLimit;
  // Only the dialog's own pump runs here, so a repaint counted in this loop must have passed its
  // filter.
  while (paints == 0 && std::chrono::steady_clock::now() < until) {
    dlg.Step(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GT(paints, 0);
  dlg.DestroyWindow();
  // Once the dialog is gone, clicks reach the window again.
  wxPostEvent(panel, down);
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return clicks == 1; }, "click after the dialog"));
}

TEST_F(ProgressDlg, CountsAFolderTreeOnAWorkerAndStaysCancellable) {
  const fs::path root = fs::path(std::getenv("TMPDIR")) / "tree";
  // 400 folders of 10 files of 100 bytes make 400,000 bytes, so the half step below is 200,000.
  const int64_t total = MakeTree(root, 400, 10);
  const std::string pattern = (root / "*.*").string();

  {
    WatchedProgressDlg dlg(468);
    ASSERT_TRUE(dlg.Create(468, nullptr, 752, 602));
    // With an upper bound of 0 and a pattern, the bound becomes the total size of the files found
    // below the folder.
    dlg.SetRange(0, 0, pattern.c_str());
    EXPECT_EQ(dlg.GetUpper(), total);
    EXPECT_FALSE(dlg.IsCancelled());
    dlg.Step(static_cast<int>(total / 2));
    EXPECT_EQ(dlg.percent, "50 %");
  }
  {
    WatchedProgressDlg dlg(468);
    ASSERT_TRUE(dlg.Create(468, nullptr, 752, 602));
    // The user presses Cancel while the worker counts: the dialog answers
    // at once and the count stops.
    platform::ui::PostToUiThread([&] { PressCancel(&dlg); });
    dlg.SetRange(0, 0, pattern.c_str());
    EXPECT_TRUE(dlg.IsCancelled());
    EXPECT_GT(dlg.pumps, 0);
    // How far the worker got before the cancel depends on timing, so only the full total can serve
    // as a limit.
    EXPECT_LE(dlg.GetUpper(), total);
  }
  {
    WatchedProgressDlg dlg(468);
    ASSERT_TRUE(dlg.Create(468, nullptr, 752, 602));
    const std::string missing = (root / "missing" / "*.*").string();
    dlg.SetRange(0, 0, missing.c_str());  // unknown to the file system: nothing
    EXPECT_EQ(dlg.GetUpper(), 0);
  }
}
