// The choice between several cards or cameras: the remembered one (else the
// last) chosen at the start, and the user's choice taken on OK only.

#include <gtest/gtest.h>

#include <wx/choice.h>

#include "cardwiz/CardwizTexts.h"
#include "cardwizui/DriveChoiceDlg.h"
#include "platform/ui/Messages.h"
#include "vmbuitest/UiTest.h"

namespace {

class DriveChoiceGui : public vmbuitest::UiTest {};

TEST_F(DriveChoiceGui, StartsOnTheRememberedSourceAndTakesTheChoiceOnOk) {
  ASSERT_NE(cardwiz::ResourceInstance(), nullptr);
  struct Case {
    int given;
    int shown;
    int pick;  // -1: Cancel
    // Given 1 is a valid index and is shown as it is. Given -1 and 7 lie outside the three texts,
    // so the last, index 2, is shown. The final case cancels and still expects 2, not 7: the
    // corrected start remains in chosen.
    int result;
  } cases[] = {{1, 1, 2, 2}, {-1, 2, 0, 0}, {7, 2, -1, 2}};
  for (const Case& c : cases) {
    CDriveChoiceDlg dlg(nullptr);
    dlg.texts = {"/media/card a", "/media/card b", "Directory Browse"};
    dlg.chosen = c.given;
    bool seen = false;
    // Queued before DoModal blocks, this runs inside the dialog's own event loop.
    dlg.CallAfter([&] {
      seen = true;
      auto* list = vmbuitest::FindControl<wxChoice>(&dlg, 1041);
      if (!list) {
        ADD_FAILURE() << "no list";
        // Ends the modal loop, as DoModal would otherwise never return and the test would hang.
        dlg.EndDialog(IDCANCEL);
        return;
      }
      EXPECT_EQ(list->GetCount(), 3u);
      EXPECT_EQ(list->GetSelection(), c.shown);
      EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsEnabled());
      if (c.given == 1) {
        EXPECT_FALSE(vmbuitest::SaveScreenshot(&dlg, "cardwiz-drive-choice").empty());
      }
      // SetSelection sends no event, so the dialog has to read the list when OK arrives.
      if (c.pick >= 0) list->SetSelection(c.pick);
      SendMessage(dlg.GetSafeHwnd(), WM_COMMAND, c.pick >= 0 ? IDOK : IDCANCEL, 0);
    });
    const INT_PTR answer = dlg.DoModal();
    ASSERT_TRUE(seen);
    EXPECT_EQ(answer, c.pick >= 0 ? IDOK : IDCANCEL);
    EXPECT_EQ(dlg.chosen, c.result);
  }
}

}  // namespace
