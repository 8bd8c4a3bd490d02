/*
 * Scripts the source chooser with three made-up sources and checks both directions: the current
 * name becomes the preselected row, and the chosen row comes back as its index, or -1 on Cancel.
 */
#include <gtest/gtest.h>

#include <wx/choicdlg.h>
#include <wx/listbox.h>

#include <cstring>

#include "scanui/ScanSourceChooser.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace {

using ScanSourceChooser = vmbuitest::UiTest;

K32SCANSOURCE Source(const char* name) {
  K32SCANSOURCE s{};
  // The copy stops one short of K32SCAN_NAME_CHARS, so a cut name still ends with a zero from the
  // initialisation above.
  std::strncpy(s.name, name, K32SCAN_NAME_CHARS - 1);
  s.type = K32SCAN_TYPE_SCANNER;
  return s;
}

TEST_F(ScanSourceChooser, ListsTheSourcesWithTheCurrentOneSelected) {
  const K32SCANSOURCE list[] = {Source("test:0"), Source("test:1"), Source("flatbed:usb:001")};
  int shown = -1;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
    // Read before the selection is moved: "test:1" is row 1, then row 2 is picked and returned.
    if (auto* choice = dynamic_cast<wxSingleChoiceDialog*>(d)) shown = choice->GetSelection();
    EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "scan-source-choice").empty());
    if (auto* choice = dynamic_cast<wxSingleChoiceDialog*>(d)) choice->SetSelection(2);
  });
  script.Press(wxID_OK);
  EXPECT_EQ(script.Run([&] { return static_cast<INT_PTR>(scanui::ChooseScanSource(list, 3, "test:1")); }), 2);
  EXPECT_EQ(shown, 1);
  vmbuitest::DialogScript cancel;
  cancel.Press(wxID_CANCEL);
  EXPECT_EQ(cancel.Run([&] { return static_cast<INT_PTR>(scanui::ChooseScanSource(list, 3, "")); }), -1);
}

}  // namespace
