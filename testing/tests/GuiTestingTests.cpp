#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/thread.h>

TEST(GuiTestMain, RunsOnTheUserInterfaceThreadWithADisplay) {
  ASSERT_NE(wxTheApp, nullptr);
  EXPECT_TRUE(wxIsMainThread());
  auto* frame = new wxFrame(nullptr, wxID_ANY, "probe");
  frame->Show();
  EXPECT_TRUE(frame->IsShown());
  frame->Destroy();
}
