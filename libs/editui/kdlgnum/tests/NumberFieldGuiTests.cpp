// Number fields of a real dialog: reading (empty, malformed, integer
// fields with and without refocus), writing whole and decimal values,
// up-down steps within limits, slider set-up.

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <memory>

#include "kdlgnum/DialogNumbers.h"
#include "platform/uiframe/DialogControls.h"
#include "vmbuitest/UiTest.h"

namespace {

constexpr int kEdit = 150;
constexpr int kSlider = 149;

struct Fields {
  Fields() {
    dialog = std::make_unique<wxDialog>(nullptr, wxID_ANY, "numbers");
    edit = new wxTextCtrl(dialog.get(), kEdit, "");
    slider = new wxSlider(dialog.get(), kSlider, 0, 0, 1, wxPoint(0, 40));
  }
  std::unique_ptr<wxDialog> dialog;
  wxTextCtrl* edit;
  wxSlider* slider;
};

TEST(DialogNumberFields, ReadsWritesAndSteps) {
  Fields f;
  CDialogNumbers numbers;
  wxWindow* dlg = f.dialog.get();
  double value = 42;

  f.edit->ChangeValue("");
  EXPECT_FALSE(numbers.ReadDialogNumber(dlg, kEdit, &value, TRUE, FALSE));
  f.edit->ChangeValue("-");
  EXPECT_FALSE(numbers.ReadDialogNumber(dlg, kEdit, &value, FALSE, FALSE));
  EXPECT_EQ(value, 42);

  // An integer field holding 2.5: read as 3 without refocus, refused with it.
  f.edit->ChangeValue("2.5");
  EXPECT_TRUE(numbers.ReadDialogNumber(dlg, kEdit, &value, FALSE, TRUE));
  EXPECT_EQ(value, 3);
  EXPECT_FALSE(numbers.ReadDialogNumber(dlg, kEdit, &value, TRUE, TRUE));
  EXPECT_EQ(value, 3);
  f.edit->ChangeValue("-2.5");
  EXPECT_TRUE(numbers.ReadDialogNumber(dlg, kEdit, &value, FALSE, TRUE));
  EXPECT_EQ(value, -3);
  EXPECT_TRUE(numbers.ReadDialogNumber(dlg, kEdit, &value, FALSE, FALSE));
  EXPECT_EQ(value, -2.5);

  numbers.WriteDialogNumberTenths(dlg, kEdit, 3.0, FALSE);
  EXPECT_EQ(f.edit->GetValue(), "3");
  numbers.WriteDialogNumberTenths(dlg, kEdit, 2.57, FALSE);
  EXPECT_EQ(f.edit->GetValue(), "2.6");
  numbers.WriteDialogNumber(dlg, kEdit, -2.5, TRUE, 1);
  EXPECT_EQ(f.edit->GetValue(), "-3");

  // Up-down steps in tenths, read first, held at the limit.
  f.edit->ChangeValue("9.9");
  DLGNUMSPIN spin{0, 1};
  numbers.SpinDialogNumber(dlg, &spin, kEdit, &value, -10, 10, FALSE, TRUE);
  EXPECT_EQ(value, 10);
  EXPECT_EQ(f.edit->GetValue(), "10");
  spin = {0, 1};
  numbers.SpinDialogNumber(dlg, &spin, kEdit, &value, -10, 10, FALSE, TRUE);
  EXPECT_EQ(f.edit->GetValue(), "10");
  spin = {0, -1};
  numbers.SpinDialogNumber(dlg, &spin, kEdit, &value, -10, 10, FALSE, TRUE);
  EXPECT_EQ(f.edit->GetValue(), "9.9");
  // A field that does not read leaves everything alone.
  f.edit->ChangeValue("x");
  value = 5;
  spin = {0, 1};
  numbers.SpinDialogNumber(dlg, &spin, kEdit, &value, -10, 10, FALSE, TRUE);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(f.edit->GetValue(), "x");

  // With a comma as the separator the field shows and reads commas.
  numbers.SetSeparator(',');
  numbers.WriteDialogNumberTenths(dlg, kEdit, -1.25, FALSE);
  EXPECT_EQ(f.edit->GetValue(), "-1,2");
  EXPECT_TRUE(numbers.ReadDialogNumber(dlg, kEdit, &value, FALSE, FALSE));
  EXPECT_DOUBLE_EQ(value, -1.2);

  SetupTrackbar(dlg, kSlider, -100, 100, 1, 25, 37);
  EXPECT_EQ(f.slider->GetMin(), -100);
  EXPECT_EQ(f.slider->GetMax(), 100);
  EXPECT_EQ(f.slider->GetPageSize(), 1);
  EXPECT_EQ(f.slider->GetValue(), 37);
}

}  // namespace
