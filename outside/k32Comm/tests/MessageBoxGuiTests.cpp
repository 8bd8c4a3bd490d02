#include <gtest/gtest.h>
#include <string>

#include <wx/colordlg.h>
#include <wx/modalhook.h>

#include "k32Comm/ColorChooser.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/MessageBox.h"
#include "k32Comm/Strings.h"
#include "vmbuitest/UiTest.h"

using k32CommGui = vmbuitest::UiTest;

TEST_F(k32CommGui, MessageBoxShowsThroughTheBoxLayerAndAnswersItsButton) {
  vmbuitest::MessageBoxRecorder sink;
  sink.QueueAnswer(IDYES);
  sink.QueueAnswer(IDYES);
  c32SetDLLErrInfo(nullptr, 4007, 0, 16313, 1, 1);
  SHOWMBPARAM p{};
  p.caption = "Vimbra";
  p.text = "Delete the file?";
  p.fixed = 1;
  p.showPendingError = 1;
  p.style = MB_YESNO | MB_ICONQUESTION;
  EXPECT_EQ(c32ShowMb(&p), IDYES);
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_EQ(sink.Boxes()[0].caption, "Vimbra");
  EXPECT_EQ(sink.Boxes()[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(sink.Boxes()[0].text, "Delete the file?\n\n" + k32comm::LoadOwnString(4007));
  // The box leaves the pending error to its caller.
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), 4007);
  c32ResetDLLErrInfo();

  // Without a caption the title set for the library's boxes is used.
  c32SetMbTitle("Kavlo Vimbra 8.5");
  SHOWMBPARAM untitled{};
  untitled.text = "Done.";
  untitled.caption = nullptr;
  EXPECT_EQ(c32ShowMb(&untitled), IDYES);
  ASSERT_EQ(sink.Count(), 2u);
  EXPECT_EQ(sink.Boxes()[1].caption, "Kavlo Vimbra 8.5");
  c32SetMbTitle(nullptr);

  // Nothing to show: no box at all.
  SHOWMBPARAM empty{};
  empty.showPendingError = 1;
  EXPECT_EQ(c32ShowMb(&empty), 0);
  EXPECT_EQ(c32ShowMb(nullptr), 0);
  EXPECT_EQ(sink.Count(), 2u);
}

namespace {

// Answers the colour dialog where its modal loop would run (confirmed or
// cancelled) and keeps the colour it was started on. The desktop's chooser
// itself is read back when the dialog ends, so a confirmed dialog answers
// the colour the chooser holds.
class ColourDialogAnswer : public wxModalDialogHook {
 public:
  explicit ColourDialogAnswer(int answer) : answer_(answer) { Register(); }
  int Enter(wxDialog* dialog) override {
    auto* colourDialog = dynamic_cast<wxColourDialog*>(dialog);
    if (!colourDialog) return wxID_NONE;
    started = colourDialog->GetColourData().GetColour();
    return answer_;
  }
  wxColour started;

 private:
  int answer_;
};

}  // namespace

TEST_F(k32CommGui, ColorChooserStartsOnTheColourAndCancelChangesNothing) {
  COLORREF colour = RGB(200, 100, 50);
  {
    ColourDialogAnswer answer(wxID_OK);
    EXPECT_TRUE(k32ChooseColor(nullptr, &colour));
    EXPECT_EQ(answer.started, wxColour(200, 100, 50));
  }
  EXPECT_EQ(colour, RGB(200, 100, 50));
  {
    ColourDialogAnswer answer(wxID_CANCEL);
    colour = RGB(1, 2, 3);
    EXPECT_FALSE(k32ChooseColor(nullptr, &colour));
    EXPECT_EQ(answer.started, wxColour(1, 2, 3));
  }
  EXPECT_EQ(colour, RGB(1, 2, 3)) << "a cancelled chooser changes nothing";
  EXPECT_FALSE(k32ChooseColor(nullptr, nullptr));
}
