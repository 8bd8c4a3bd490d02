// The downloader's settings wizard through the library's entry point: its
// own button row (Help rightmost, then Cancel, Finish, Next and Back) and
// the help topic of the page shown.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "download/DownloadApi.h"
#include "platform/HelpFile.h"
#include "platform/Modules.h"
#include "platform/uiframe/PropertySheet.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace {

// Loads the library as a program would, runs the wizard under a script, measures the buttons while
// it is open and compares the recorded help request once it has closed.
TEST(DownloadWizard, ButtonsStandInTheirOwnRowAndHelpShowsThePagesTopic) {
  HMODULE module = LoadLibrary(DOWNLOAD_MODULE);
  ASSERT_NE(module, nullptr) << platform::LastModuleErrorText();
  auto start = reinterpret_cast<StartDownloadFn>(GetProcAddress(module, "StartDownload"));
  ASSERT_NE(start, nullptr);
  std::vector<platform::HelpRequest> asked;
  // Keeps the request itself, so file and topic can be compared after the dialog has ended.
  const platform::ScopedHelpOpener helpOpener([&](const platform::HelpRequest& r) {
    asked.push_back(r);
    return true;
  });

  vmbuitest::DialogScript script;
  script.Do([](wxDialog* d) {
    vmbuitest::SaveScreenshot(d, "download-wizard-buttons");
    // Listed from right to left, starting with Help (id 9), so r[i - 1] below is always the
    // right-hand neighbour of r[i].
    const int order[] = {9, IDCANCEL, ID_WIZFINISH, ID_WIZNEXT, ID_WIZBACK};
    std::vector<wxRect> r;
    for (int id : order) {
      wxWindow* b = vmbuitest::FindChildById(d, id);
      // A failed ASSERT returns from this lambda only, not from the test body.
      ASSERT_NE(b, nullptr) << id;
      r.push_back(b->GetRect());
    }
    // Whole-number division drops the remainder: a dialog 548 pixels wide expects (548 - 48) / 5 =
    // 100, and so does one of 552.
    const int fifth = (d->GetSize().x - 48) / 5;
    EXPECT_EQ(r[0].width, fifth);
    EXPECT_EQ(r[1].width, fifth);
    for (size_t i = 1; i < r.size(); ++i) {
      // GetRight() is the last pixel inside the rectangle, hence the + 1: a button at x 100 and 50
      // wide ends at 149, so its neighbour must start at 156.
      EXPECT_EQ(r[i].GetRight() + 1 + 6, r[i - 1].x) << i;  // right to left, 6 pixels apart
      EXPECT_EQ(r[i].y, r[0].y) << i;
    }
    // Finish, Next and Back as wide as their captions.
    for (int id : {ID_WIZFINISH, ID_WIZNEXT, ID_WIZBACK}) {
      wxWindow* b = vmbuitest::FindChildById(d, id);
      EXPECT_EQ(b->GetSize().x, b->GetBestSize().x) << id;
    }
    EXPECT_EQ(d->GetDefaultItem(), vmbuitest::FindChildById(d, ID_WIZFINISH));
    EXPECT_LE(r[0].GetRight(), d->GetClientSize().x);
    EXPECT_LE(r[0].GetBottom(), d->GetClientSize().y);
  });
  // Help comes first because Cancel ends the dialog, and with it the chance to ask for a topic.
  script.Press(9).Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return static_cast<INT_PTR>(start(nullptr, nullptr)); }), 0);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].file, fs::path(DOWNLOAD_MODULE).parent_path() / "download.hlp");
  EXPECT_EQ(asked[0].topic, 104u);
  FreeLibrary(module);
}

// An address typed into the first page joins the recent list at its top as
// soon as the field is left, before the page is.
TEST(DownloadWizard, TypedAddressJoinsTheRecentListWhenTheFieldIsLeft) {
  HMODULE module = LoadLibrary(DOWNLOAD_MODULE);
  ASSERT_NE(module, nullptr) << platform::LastModuleErrorText();
  auto start = reinterpret_cast<StartDownloadFn>(GetProcAddress(module, "StartDownload"));
  ASSERT_NE(start, nullptr);
  constexpr int kAddress = 1000, kDepth = 1001;
  const std::string typed = "http://typed.example/";
  // Filled inside the script and checked after the run, when the combo box can no longer be asked.
  std::vector<std::string> listed;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
    auto* combo = dynamic_cast<wxComboBox*>(vmbuitest::FindChildById(d, kAddress));
    wxWindow* depth = vmbuitest::FindChildById(d, kDepth);
    ASSERT_TRUE(combo && depth);
    ASSERT_TRUE(vmbuitest::BringToFront(d, "the wizard active"));
    // The address field must really hold the focus first; otherwise moving to the depth field
    // would not count as leaving it.
    combo->SetFocus();
    ASSERT_TRUE(vmbuitest::PumpUntil([&] { return wxWindow::FindFocus() == combo || combo->HasFocus(); }, "the address field's focus"));
    // ChangeValue sets the text without sending a text event, so the list can't change on account
    // of one.
    combo->ChangeValue(wxString::FromUTF8(typed));
    depth->SetFocus();
    // The list is polled while events are pumped, since the focus change may be handled later than
    // the SetFocus call.
    ASSERT_TRUE(vmbuitest::PumpUntil([&] { return combo->GetCount() > 0 && combo->GetString(0).utf8_string() == typed; },
                                     "the typed address at the top of the list"));
    for (unsigned i = 0; i < combo->GetCount(); ++i) listed.push_back(combo->GetString(i).utf8_string());
  });
  script.Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return static_cast<INT_PTR>(start(nullptr, nullptr)); }), 0);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.front(), typed);
  // Being first is not enough: a second copy further down would fail here.
  EXPECT_EQ(std::count(listed.begin(), listed.end(), typed), 1);
  FreeLibrary(module);
}

}  // namespace
