// The question about a file already in the destination: it shows the path
// and answers replace (6), replace all (1073) or keep (2, also on closing).

#include <gtest/gtest.h>

#include "cardwiz/CardwizTexts.h"
#include "cardwiz/TransferEngine.h"
#include "cardwizui/FileExistsDlg.h"
#include "platform/ui/Messages.h"
#include "vmbuitest/UiTest.h"

namespace {

class FileExistsGui : public vmbuitest::UiTest {};

TEST_F(FileExistsGui, ShowsThePathAndAnswersTheButtonPressed) {
  ASSERT_NE(cardwiz::ResourceInstance(), nullptr);
  for (int button : {cardwiz::kAnswerOverwrite, cardwiz::kAnswerOverwriteAll, cardwiz::kAnswerKeepExisting}) {
    CFileExistsDlg dlg(nullptr);
    dlg.text = "/pictures/04-03-05 Trip/DSC00001.JPG";
    std::string shown;
    dlg.CallAfter([&] {
      shown = dlg.GetDlgItemText(1097);
      if (button == cardwiz::kAnswerOverwrite) {
        EXPECT_FALSE(vmbuitest::SaveScreenshot(&dlg, "cardwiz-file-exists").empty());
      }
      SendMessage(dlg.GetSafeHwnd(), WM_COMMAND, static_cast<WPARAM>(button), 0);
    });
    EXPECT_EQ(dlg.DoModal(), button);
    EXPECT_EQ(shown, dlg.text);
  }
}

}  // namespace
