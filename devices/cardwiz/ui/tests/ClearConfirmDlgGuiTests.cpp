// The question before clearing names the source: a camera by its name, a
// card by its root (shortened to its last folder when long); Cancel is the answer unless OK is chosen.

#include <gtest/gtest.h>

#include <wx/stattext.h>

#include "cardwiz/CardwizTexts.h"
#include "cardwizui/ClearConfirmDlg.h"
#include "platform/ui/Messages.h"
#include "vmbuitest/UiTest.h"

namespace {

class ClearConfirmGui : public vmbuitest::UiTest {};

TEST_F(ClearConfirmGui, NamesTheCameraOrTheShortenedCardRoot) {
  ASSERT_NE(cardwiz::ResourceInstance(), nullptr);
  struct Case {
    const char* cameraType;
    int drive;
    const char* named;     // in the line
    const char* notNamed;  // not in the line
    UINT answer;
  } cases[] = {
      {"WIA_Directory Browse", 0, "Directory Browse", "WIA_", IDCANCEL},
      {"Generic", 1, "/a-card-reader-with-a-long-name/", "/media/user", IDOK},
  };
  for (const Case& c : cases) {
    CClearConfirmDlg dlg(nullptr, [](int drive) {
      return drive == 1 ? std::string("/media/user/a-card-reader-with-a-long-name/") : std::string("/media/x/");
    });
    dlg.settings.cameraType = c.cameraType;
    dlg.settings.drive = c.drive;
    std::string line;
    dlg.CallAfter([&] {
      if (auto* text = vmbuitest::FindControl<wxStaticText>(&dlg, 1061)) line = text->GetLabel().utf8_string();
      if (c.answer == IDOK) {
        EXPECT_FALSE(vmbuitest::SaveScreenshot(&dlg, "cardwiz-clear-confirm").empty());
      }
      SendMessage(dlg.GetSafeHwnd(), WM_COMMAND, c.answer, 0);
    });
    EXPECT_EQ(dlg.DoModal(), static_cast<INT_PTR>(c.answer));
    EXPECT_NE(line.find(c.named), std::string::npos) << line;
    EXPECT_EQ(line.find(c.notNamed), std::string::npos) << line;
    EXPECT_EQ(line.find("%s"), std::string::npos) << line;
  }
}

}  // namespace
