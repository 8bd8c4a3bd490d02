// The transfer progress window: the bar within its total, the file line,
// the parent disabled while it runs, Cancel seen at the next report, and a
// second start for the next folder.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "cardwiz/CardwizTexts.h"
#include "cardwizui/TransferProgressDlg.h"
#include "vmbuitest/UiTest.h"

namespace {

class TransferProgressGui : public vmbuitest::UiTest {};

void ClickCancel(wxWindow* dialog) {
  auto* button = vmbuitest::FindControl<wxButton>(dialog, 1001);
  ASSERT_NE(button, nullptr);
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

TEST_F(TransferProgressGui, RunsAFolderShowsTheFileAndTakesCancelAtTheNextReport) {
  ASSERT_NE(cardwiz::ResourceInstance(), nullptr);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Host", wxDefaultPosition, wxSize(500, 300));
  frame->Show();
  CTransferProgressDlg dlg(frame, cardwiz::kTextTransferCaption);
  ASSERT_TRUE(dlg.Start(nullptr, 4, 0));
  EXPECT_FALSE(frame->IsEnabled());
  EXPECT_EQ(dlg.GetTitle().utf8_string(), cardwiz::LoadText(cardwiz::kTextTransferCaption));
  auto* bar = vmbuitest::FindControl<wxGauge>(&dlg, 1072);
  auto* line = vmbuitest::FindControl<wxStaticText>(&dlg, 1061);
  ASSERT_TRUE(bar && line);
  EXPECT_EQ(bar->GetRange(), 4);

  EXPECT_FALSE(dlg.SetText("DSC00001.JPG"));
  EXPECT_FALSE(dlg.Step(1));
  EXPECT_FALSE(dlg.Step(1));
  EXPECT_EQ(line->GetLabel().utf8_string(), "DSC00001.JPG");
  EXPECT_EQ(bar->GetValue(), 2);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(&dlg, "cardwiz-transfer-progress").empty());
  EXPECT_FALSE(dlg.SetPos(99));  // beyond the total: the total
  EXPECT_EQ(bar->GetValue(), 4);

  ClickCancel(&dlg);
  EXPECT_TRUE(dlg.IsShown());  // the window waits for the loop
  EXPECT_TRUE(dlg.SetText("DSC00002.JPG"));
  dlg.Finish();
  EXPECT_TRUE(frame->IsEnabled());
  EXPECT_FALSE(dlg.IsShown());

  // The next folder starts the same window again; a total of 0 shows an empty bar.
  ASSERT_TRUE(dlg.Start(nullptr, 0, 0));
  EXPECT_FALSE(dlg.IsCancelled());
  EXPECT_EQ(bar->GetValue(), 0);
  EXPECT_FALSE(dlg.Step(1));
  dlg.Finish();
  EXPECT_TRUE(frame->IsEnabled());
  frame->Destroy();
}

}  // namespace
