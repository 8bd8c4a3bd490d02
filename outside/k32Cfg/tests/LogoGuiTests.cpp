#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/toplevel.h>

#include "k32Cfg/Logo.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WinMessages.h"
#include "vmbuitest/UiTest.h"

using k32CfgGui = vmbuitest::UiTest;

TEST_F(k32CfgGui, LogoShowsUntilItIsSentClose) {
  const RECT screen{0, 0, 1000, 800};
  HWND logo = klcDispLogo(nullptr, &screen);
  ASSERT_NE(logo, nullptr);
  EXPECT_TRUE(IsWindow(logo));
  EXPECT_TRUE(IsWindowVisible(logo));
  EXPECT_EQ(platform::ui::GetWindowClassName(logo), "KLC_LOGO");
  wxWindow* window = wxTopLevelWindows.GetLast()->GetData();
  const wxRect rect = window->GetScreenRect();
  EXPECT_NEAR(rect.x + rect.width / 2, 500, 2) << "centred in the area";
  EXPECT_NEAR(rect.y + rect.height / 2, 400, 2);
  vmbuitest::SaveScreenshot(window, "k32Cfg_logo");

  SendMessage(logo, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(logo));
  // Off the screen before any idle time: a busy program's first window is
  // not covered by it.
  EXPECT_FALSE(window->IsShown());
  // The window is deleted at the next idle time.
  EXPECT_TRUE(!wxTopLevelWindows.Find(window) || wxPendingDelete.Member(window));
}
