/*
 * Drives the real dialog through the library's exports with scripted steps, while a recorder takes
 * the message boxes. The tests write small pictures into scratch directories, run the dialog over
 * a list of paths, and then compare the message texts, the list and the bytes on disk. Where
 * timing or a failure matters, GatedEnhancer stands between the dialog and the real enhancer and
 * holds the worker until the test lets it go. Script steps are queued before Run, which opens the
 * dialog and carries them out in that order.
 */
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "VMBAUTOENC/ImgAutoEnhancer.h"
#include "k32Cvt/DisplayBitmap.h"
#include "platform/ResourceLibrary.h"
#include "res/VmbAutoEnc_Res.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace {

namespace ids = res::VmbAutoEnc_Res::AutoEnhancerDialog;

// The smallest GIF: one pixel of a two-colour palette (an indexed picture).
const std::string kTinyGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                           "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                           35);

// Holds its own handle of the resource library, so that expected messages come from the same
// strings the dialog shows and not from copies in the tests.
class AutoEnhanceDlgTest : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    enhancer_ = CallCreateImgAutoEnhancer();
    ASSERT_NE(enhancer_, nullptr);
    res_ = LoadResourceLibrary("VmbAutoEnc_Res");
  }
  // Runs even when SetUp stopped at its assertion, hence the null checks.
  void TearDown() override {
    if (enhancer_) enhancer_->Release();
    if (res_) FreeResourceLibrary(res_);
    UiTest::TearDown();
  }
  // Builds the message expected for a file by putting the path in place of the first %s; a text
  // without one comes back as it is.
  std::string Text(UINT id, const std::string& path = {}) const {
    std::string t = platform::LoadResourceString(res_, id);
    const size_t at = t.find("%s");
    return at == std::string::npos ? t : t.replace(at, 2, path);
  }
  // Channel values from 0 to 255 end up between 80 and 143, since 255 / 4 is 63, which leaves a
  // correction something to stretch. Different seeds are passed where a test needs several
  // pictures.
  static std::string Photo(const fs::path& path, int w, int h, int seed) {
    vmbtest::Picture p = vmbtest::MakeGradient(w, h, 3, seed);
    // A dull picture: every channel squeezed into the middle of the range.
    for (uint8_t& v : p.pixels) v = static_cast<uint8_t>(80 + v / 4);
    return vmbtest::WritePicture(path, p, vmbtest::PictureFormat::Jpeg).string();
  }
  static wxGauge* Bar(wxDialog* d, int id) { return vmbuitest::FindControl<wxGauge>(d, id); }

  IImgAutoEnhancer* enhancer_ = nullptr;
  HINSTANCE res_ = nullptr;
};

// Each of the three bad files meets a different obstacle: one does not exist, one is no picture,
// and one is an indexed picture that entry 1 does not take. Good files at both ends show that the
// run gets past them.
TEST_F(AutoEnhanceDlgTest, RunsOverFiveFilesPassingOverTheMissingAndTheUnsupported) {
  const fs::path dir = vmbtest::MakeScratchDir("five");
  const std::string a = Photo(dir / "a.jpg", 320, 240, 1);
  const std::string missing = (dir / "missing.jpg").string();
  const std::string notes = (dir / "notes.txt").string();
  // The file has to exist, or it would be dropped as missing and not reported as unreadable.
  vmbtest::WriteFile(notes, "no picture here");
  const std::string gif = (dir / "c.gif").string();
  vmbtest::WriteFile(gif, kTinyGif);
  const std::string d = Photo(dir / "d.jpg", 240, 320, 2);
  const std::string aBefore = vmbtest::ReadFile(a), dBefore = vmbtest::ReadFile(d);
  std::vector<std::string> files{a, missing, notes, gif, d};

  vmbuitest::MessageBoxRecorder boxes;
  vmbuitest::DialogScript script;
  std::string closeLabel;
  // The label is the sign of the end: the button that cancels during the run reads "Close" once
  // nothing is left to do.
  script.Do([&](wxDialog* dialog) {
    // Saving under new names runs by itself to the end.
    ASSERT_TRUE(vmbuitest::PumpUntil(
        [&] { return vmbuitest::FindControl<wxButton>(dialog, IDCANCEL)->GetLabelText().utf8_string() == "Close"; },
        "the run's end"));
    EXPECT_EQ(Bar(dialog, ids::FileBar)->GetValue(), 100);
    EXPECT_EQ(Bar(dialog, ids::TotalBar)->GetValue(), Bar(dialog, ids::TotalBar)->GetRange());
    EXPECT_EQ(Bar(dialog, ids::TotalBar)->GetRange(), 400);  // four files were left after the missing one
    EXPECT_FALSE(vmbuitest::FindChildById(dialog, ids::ApplyButton)->IsShown());
    EXPECT_FALSE(vmbuitest::FindChildById(dialog, ids::SkipButton)->IsShown());
    // Keeps handling events for one more second before the screenshot. The limit of two seconds
    // lies above that, so the wait ends by its condition and not by its timeout.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    (void)vmbuitest::PumpUntil([&] { return std::chrono::steady_clock::now() > until; }, "a second", std::chrono::seconds(2));
    EXPECT_FALSE(vmbuitest::SaveScreenshot(dialog, "autoenhance-five-files-done").empty());
  });
  // Queued after the checks, because this press closes the dialog and lets Run return.
  script.Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return OpenAutoEnhancerDB(0, nullptr, enhancer_, 1, &files, AUTOENH_MODE_NEW_NAME); },
                       std::chrono::seconds(90)),
            1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();

  // Only the missing path has left the caller's list; files that were refused stay in it.
  EXPECT_EQ(files, (std::vector<std::string>{a, notes, gif, d}));
  // One box for each bad file, in list order, and none for the two that were saved.
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{Text(540, missing), Text(541, notes), Text(542, gif)}));
  // The results lie beside the sources, which stay as they were.
  EXPECT_TRUE(fs::exists(dir / "a_n.jpg"));
  EXPECT_TRUE(fs::exists(dir / "d_n.jpg"));
  EXPECT_FALSE(fs::exists(dir / "c_n.gif"));
  EXPECT_EQ(vmbtest::ReadFile(a), aBefore);
  EXPECT_EQ(vmbtest::ReadFile(d), dBefore);
  // No temporary file may be left beside the pictures, neither from the saved files nor from the
  // refused ones.
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".vmbtmp"), std::string::npos) << entry.path();
}

// The real enhancer, whose worker runs are held at a gate the test opens:
// the worker reports its start, waits, asks the progress function once and
// then either stops as the dialog asked, or reports what the test chose.
class GatedEnhancer final : public IImgAutoEnhancer {
 public:
  explicit GatedEnhancer(IImgAutoEnhancer* real) : real_(real) {}
  // The gate opens before the join, since a worker still waiting at it would keep the join from
  // returning.
  ~GatedEnhancer() {
    Open();
    if (worker_.joinable()) worker_.join();
  }
  // Deletes nothing: this object lives on the test's stack, and the real enhancer is released by
  // the fixture.
  int Release() override { return 0; }
  int GetCount() override { return real_->GetCount(); }
  int GetID(int i) override { return real_->GetID(i); }
  int GetName(int id, char* b, int* n) override { return real_->GetName(id, b, n); }
  int GetMenuText(int id, char* b, int* n) override { return real_->GetMenuText(id, b, n); }
  int GetExtraText(int id, char* b, int* n) override { return real_->GetExtraText(id, b, n); }
  int GetTitle(int id, char* b, int* n) override { return real_->GetTitle(id, b, n); }
  int GetSmallIcon(int id, HBITMAP* b) override { return real_->GetSmallIcon(id, b); }
  int GetBitmap(int id, HBITMAP* b) override { return real_->GetBitmap(id, b); }
  int GetShortcut(int id, AUTOENHANCESHORTCUT* k) override { return real_->GetShortcut(id, k); }
  int GetTypeMask(int id, DWORD* m) override { return real_->GetTypeMask(id, m); }
  int Apply(int id, HBUF32 src, HPALETTE pal, HBUF32 mask, DWORD type, HBUF32* dst, HPALETTE* dstPal,
            DSAIK32PCB* progress, BOOL worker, AUTOENHANCEREPORT* report) override {
    // Direct calls bypass the gate and are not counted in runs_.
    if (!worker) return real_->Apply(id, src, pal, mask, type, dst, dstPal, progress, FALSE, nullptr);
    // Assigning to a thread that is still joinable would end the program.
    if (worker_.joinable()) worker_.join();
    // Copied because the thread goes on after Apply has returned. The pictures and the progress
    // block are captured as pointers and must live until the last report.
    const AUTOENHANCEREPORT r = *report;
    ++runs_;
    worker_ = std::thread([=, this] {
      *r.pBusy = 1;
      r.pfnReport(id, AUTOENH_STATUS_STARTED, r.pData);
      Wait();
      // Asked after the gate, so a cancel made while the worker was held is seen here. It also
      // comes before failWith_, so a real cancel wins over a planned failure.
      if (!progress->pProcessCBFct(2, 50, 0, progress->pData)) {
        r.pfnReport(id, AUTOENH_STATUS_CANCELLED, r.pData);
        return;
      }
      if (failWith_ != 0) {
        r.pfnReport(id, failWith_, r.pData);
        // One planned failure serves one run. The next Apply joins this thread before it starts
        // another, so the reset is done by the time a following run looks at the value.
        failWith_ = 0;
        return;
      }
      // Carries no callback, so the real correction does not ask the dialog again and runs through
      // to its end.
      DSAIK32PCB quiet{0, nullptr, nullptr, 0, 100};
      // Already on a worker thread, so the real enhancer is called directly and its answer is
      // turned into the closing report.
      const int ok = real_->Apply(id, src, pal, mask, type, dst, dstPal, &quiet, FALSE, nullptr);
      r.pfnReport(id, ok == 1 ? AUTOENH_STATUS_FINISHED : AUTOENH_STATUS_FAILED, r.pData);
    });
    return 1;
  }
  // The gate stays open from here on, so later runs pass without waiting. It may be called again,
  // as the destructor does.
  void Open() {
    std::lock_guard<std::mutex> hold(lock_);
    open_ = true;
    changed_.notify_all();
  }
  // Set by the test but read and cleared on the worker thread, hence atomic.
  std::atomic<int> failWith_{0};
  std::atomic<int> runs_{0};

 private:
  void Wait() {
    // The condition is checked before sleeping, so an Open that came first is not missed.
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return open_; });
  }
  IImgAutoEnhancer* real_;
  std::thread worker_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Cancelling during a run must not close the dialog while the worker still uses its pictures. With
// the gate closed the dialog has to stay open; once it opens, the worker learns of the cancel, and
// the dialog closes without a message.
TEST_F(AutoEnhanceDlgTest, CancelWaitsForTheWorkerAndLeavesTheFile) {
  const fs::path dir = vmbtest::MakeScratchDir("cancel");
  const std::string photo = Photo(dir / "photo.jpg", 640, 480, 3);
  const std::string before = vmbtest::ReadFile(photo);
  std::vector<std::string> files{photo};
  GatedEnhancer gated(enhancer_);

  vmbuitest::MessageBoxRecorder boxes;
  vmbuitest::DialogScript script;
  bool stayedOpen = false;
  script.Do([&](wxDialog* dialog) {
    // The count alone is not enough, as it rises before the thread starts; the disabled Apply
    // button shows that the dialog knows of the run.
    ASSERT_TRUE(vmbuitest::PumpUntil(
        [&] { return gated.runs_ == 1 && !vmbuitest::FindChildById(dialog, ids::ApplyButton)->IsEnabled(); },
        "the worker's start"));
    EXPECT_FALSE(vmbuitest::SaveScreenshot(dialog, "autoenhance-worker-running").empty());
    // Sent by hand within this step, because the dialog must be looked at between the click and
    // the opening of the gate.
    wxCommandEvent click(wxEVT_BUTTON, IDCANCEL);
    click.SetEventObject(vmbuitest::FindChildById(dialog, IDCANCEL));
    vmbuitest::FindChildById(dialog, IDCANCEL)->GetEventHandler()->ProcessEvent(click);
    // Handles what the click has queued, so that a dialog closing too early would be noticed on
    // the next line.
    vmbuitest::PumpPending();
    stayedOpen = dialog->IsModal();
    gated.Open();
  });
  EXPECT_EQ(script.Run([&] { return OpenAutoEnhancerDB(0, nullptr, &gated, 0, &files, AUTOENH_MODE_OVERWRITE); }), 1);
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_TRUE(vmbtest::ReadFile(photo) == before) << "the picture was changed";
  // The picture is the one entry allowed in the directory: no result and no temporary file.
  for (const auto& entry : fs::directory_iterator(dir)) EXPECT_EQ(entry.path(), fs::path(photo));
}

// The worker reports a cancel although the dialog did not ask for one. That has to count as a
// failure of the first file, with its message, and the second file must still be corrected.
TEST_F(AutoEnhanceDlgTest, AStopNobodyAskedForIsAFailureAndTheRunGoesOn) {
  const fs::path dir = vmbtest::MakeScratchDir("stopped");
  const std::string a = Photo(dir / "a.jpg", 160, 120, 5);
  const std::string b = Photo(dir / "b.jpg", 160, 120, 6);
  const std::string aBefore = vmbtest::ReadFile(a), bBefore = vmbtest::ReadFile(b);
  std::vector<std::string> files{a, b};
  GatedEnhancer gated(enhancer_);
  // Used up by the first run, so a.jpg fails and b.jpg goes through.
  gated.failWith_ = AUTOENH_STATUS_CANCELLED;
  // Nothing has to be held here, so the gate is open from the start.
  gated.Open();

  vmbuitest::MessageBoxRecorder boxes;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* dialog) {
    ASSERT_TRUE(vmbuitest::PumpUntil(
        [&] { return vmbuitest::FindControl<wxButton>(dialog, IDCANCEL)->GetLabelText().utf8_string() == "Close"; },
        "the run's end", std::chrono::seconds(30)));
  });
  script.Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return OpenAutoEnhancerDB(0, nullptr, &gated, 3, &files, AUTOENH_MODE_OVERWRITE); }), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{Text(543, a)});
  // One run for each file: the failed one is not tried again.
  EXPECT_EQ(gated.runs_, 2);
  EXPECT_TRUE(vmbtest::ReadFile(a) == aBefore);
  EXPECT_FALSE(vmbtest::ReadFile(b) == bBefore);  // written over in place
}

// In the asking mode nothing starts by itself. Skipping the only file ends the run, yet the dialog
// waits for a further press to close.
TEST_F(AutoEnhanceDlgTest, AskingModeWaitsAndSkipOnTheLastFileLeavesTheDialogOpen) {
  const fs::path dir = vmbtest::MakeScratchDir("ask");
  const std::string a = Photo(dir / "a.jpg", 200, 150, 4);
  const std::string before = vmbtest::ReadFile(a);
  std::vector<std::string> files{a};

  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* dialog) {
    EXPECT_TRUE(vmbuitest::FindChildById(dialog, ids::ApplyButton)->IsEnabled());
    EXPECT_TRUE(vmbuitest::FindChildById(dialog, ids::SkipButton)->IsShown());
    EXPECT_FALSE(vmbuitest::SaveScreenshot(dialog, "autoenhance-ask").empty());
  });
  script.Press(ids::SkipButton);
  script.Do([&](wxDialog* dialog) {
    EXPECT_TRUE(dialog->IsModal());
    EXPECT_EQ(vmbuitest::FindControl<wxButton>(dialog, IDCANCEL)->GetLabelText().utf8_string(), "Close");
    // A skipped file counts as done: 100 for the file, and 100 in total for a list of one.
    EXPECT_EQ(Bar(dialog, ids::FileBar)->GetValue(), 100);
    EXPECT_EQ(Bar(dialog, ids::TotalBar)->GetValue(), 100);
  });
  script.Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return OpenAutoEnhancerDB(0, nullptr, enhancer_, 2, &files, AUTOENH_MODE_ASK); }), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(vmbtest::ReadFile(a), before);
}

// Goes through the same run with both answers, each on a file of its own, so the first round
// cannot affect the second.
TEST_F(AutoEnhanceDlgTest, AReadOnlyFileIsReplacedOnlyWhenTheUserSaysSo) {
  const fs::path dir = vmbtest::MakeScratchDir("readonly");
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    const std::string a = Photo(dir / (answer == IDNO ? "no.jpg" : "yes.jpg"), 160, 120, 7);
    // Done after the picture is written, since Photo needs to write to it; reading stays allowed
    // for the comparison.
    fs::permissions(a, fs::perms::owner_read | fs::perms::group_read);
    const std::string before = vmbtest::ReadFile(a);
    std::vector<std::string> files{a};
    vmbuitest::MessageBoxRecorder boxes;
    // Queued before the dialog runs, because the question comes up without any step of the script.
    boxes.QueueAnswer(answer);
    vmbuitest::DialogScript script;
    script.Do([&](wxDialog* dialog) {
      ASSERT_TRUE(vmbuitest::PumpUntil(
          [&] { return vmbuitest::FindControl<wxButton>(dialog, IDCANCEL)->GetLabelText().utf8_string() == "Close"; },
          "the run's end", std::chrono::seconds(30)));
    });
    script.Press(IDCANCEL);
    EXPECT_EQ(script.Run([&] { return OpenAutoEnhancerDB(0, nullptr, enhancer_, 2, &files, AUTOENH_MODE_OVERWRITE); }),
              1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{Text(535)});
    // Covers both rounds in one line: after No the bytes must be equal, after Yes they must
    // differ.
    EXPECT_EQ(vmbtest::ReadFile(a) == before, answer == IDNO);
  }
}

TEST_F(AutoEnhanceDlgTest, EntriesHaveTheirIconsAndPictures) {
  for (int id = 0; id < 4; ++id) {
    SCOPED_TRACE(id);
    // Must be null for each round, as both getters refuse a handle that is already set.
    HBITMAP icon = nullptr, picture = nullptr;
    ASSERT_EQ(enhancer_->GetSmallIcon(id, &icon), 1);
    int w = 0, h = 0;
    EXPECT_TRUE(ddb32GetSize(icon, &w, &h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    ASSERT_EQ(enhancer_->GetBitmap(id, &picture), 1);
    EXPECT_TRUE(ddb32GetSize(picture, &w, &h));
    // The picture comes as a whole bitmap and not as a cell of the icon strip, so it has to be
    // wider than an icon.
    EXPECT_GT(w, 16);
    // The bitmaps belong to the caller, who deletes them.
    ddb32Delete(icon);
    ddb32Delete(picture);
  }
  // An id outside the table answers 0 and leaves the handle null.
  HBITMAP none = nullptr;
  EXPECT_EQ(enhancer_->GetSmallIcon(7, &none), 0);
  EXPECT_EQ(none, nullptr);
}

// The script has no steps, so Run can return only if the dialog closes by itself. The one missing
// file gives one message and leaves the caller's list empty.
TEST_F(AutoEnhanceDlgTest, MissingFilesOnlyCloseAtOnce) {
  std::vector<std::string> files{(vmbtest::TempDir() / "gone.jpg").string()};
  vmbuitest::MessageBoxRecorder boxes;
  vmbuitest::DialogScript script;
  EXPECT_EQ(script.Run([&] { return OpenAutoEnhancerDB(0, nullptr, enhancer_, 0, &files, AUTOENH_MODE_OVERWRITE); }),
            1);
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(boxes.Count(), 1u);
}

}  // namespace
