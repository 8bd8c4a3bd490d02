// The zip packing's progress window says what it does from the moment it
// shows: its caption and the item being packed, not a bare bar and Cancel
// until the first batch is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <wx/gauge.h>
#include <wx/stattext.h>

#include "FrameGuiFixture.h"
#include "browserui/BrowserList.h"
#include "mainframeui/MainFrame.h"
#include "mainframeui/PictureCommandSupport.h"
#include "mainframe/ZipPacking.h"
#include "testing/TestEnvironment.h"
#include "VmbComm/FileDialogs.h"
#include "vmbuitest/UiTest.h"

namespace packprogress_test {

namespace fs = std::filesystem;

class PackProgressTest : public mainframetest::FrameGuiTest {
 protected:
  void SetUp() override {
    FrameGuiTest::SetUp();
    MakeSamples();
  }
  void RestoreHooks() override { vmbcomm::SetFileChooser({}); }
};

TEST_F(PackProgressTest, CaptionAndFirstItemAtTheFirstShow) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(samples_.string()));
  const fs::path out = vmbtest::MakeScratchDir("out");
  vmbcomm::SetFileChooser([&](const vmbcomm::FileDialogRequest&, std::string& path, int& index) {
    path = (out / "Holiday.zip").string();
    index = 0;
    return true;
  });
  CBrowserList* list = f->GetFileView()->GetList();
  list->SetFocus();
  list->RestoreSelectionByNames({"Holiday", "IMG_0001.JPG"});
  vmbuitest::PumpPending();

  bool seen = false;
  std::string title, item;
  f->CallAfter([&] {  // runs in the window's first pump, before anything is packed
    for (wxWindow* w : wxTopLevelWindows) {
      if (w == f || !w->IsShown() || !vmbuitest::FindControl<wxGauge>(w, zippack::kProgressBar)) continue;
      seen = true;
      title = w->GetLabel().utf8_string();
      if (auto* text = vmbuitest::FindControl<wxStaticText>(w, zippack::kItemText)) item = text->GetLabel().utf8_string();
      EXPECT_FALSE(vmbuitest::SaveScreenshot(w, "zip_packing_progress_start").empty());
    }
  });
  f->RouteCommand(zippack::kCmdPackZip);
  ASSERT_TRUE(seen);
  EXPECT_EQ(title, piccmd::AppText(zippack::kTextPackCaption, "Pack into Zip Archive"));
  while (item.size() > 1 && item.back() == '/') item.pop_back();
  EXPECT_EQ(item, (samples_ / "Holiday").string());
  EXPECT_TRUE(fs::exists(out / "Holiday.zip"));
  CloseFrame(f);
}

}  // namespace packprogress_test
