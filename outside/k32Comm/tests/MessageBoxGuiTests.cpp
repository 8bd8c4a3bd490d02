#include <gtest/gtest.h>
#include <string>

#include <wx/colordlg.h>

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

TEST_F(k32CommGui, ColorChooserStartsOnTheColourAndWritesOnlyAConfirmedOne) {
  COLORREF seen = 0;
  k32comm::SetColorDialogRunner([&seen](wxColourDialog& dialog) {
    const wxColour c = dialog.GetColourData().GetColour();
    seen = RGB(c.Red(), c.Green(), c.Blue());
    dialog.GetColourData().SetColour(wxColour(10, 20, 30));
    return static_cast<int>(wxID_OK);
  });
  COLORREF colour = RGB(200, 100, 50);
  EXPECT_TRUE(k32ChooseColor(nullptr, &colour));
  EXPECT_EQ(seen, RGB(200, 100, 50));
  EXPECT_EQ(colour, RGB(10, 20, 30));

  k32comm::SetColorDialogRunner([](wxColourDialog& dialog) {
    dialog.GetColourData().SetColour(wxColour(1, 2, 3));
    return static_cast<int>(wxID_CANCEL);
  });
  EXPECT_FALSE(k32ChooseColor(nullptr, &colour));
  EXPECT_EQ(colour, RGB(10, 20, 30)) << "a cancelled chooser changes nothing";
  EXPECT_FALSE(k32ChooseColor(nullptr, nullptr));
  k32comm::SetColorDialogRunner({});
}
