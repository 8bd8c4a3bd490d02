// The Custom Filter dialog on a picture: the symmetry aid, the divisor
// kept at the kernel's sum, the checks on OK and the block handed back.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kpibase/KpViewServer.h"
#include "PreviewServer.h"
#include "RealPhoto.h"
#include "VmbComm/FileDialogs.h"
#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Fe/k32Fe.h"
#include "k32FeUI_s/CustomFilterModel.h"
#include "k32FeUI_s/k32FeUI.h"
#include "platform/Com.h"
#include "platform/Modules.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace {

using namespace k32feui;

// Makes a 24-bit picture with a 40-pixel checker in the first and third bytes and a vertical ramp
// in the second: pixel (0, 0) is 200, 90, 60 and (40, 0) is 53, 90, 180. The ramps fit a byte up
// to about 640 x 330. The caller frees the buffer; null means the allocation failed.
HBUF32 Photo(int w, int h) {
  HBUF32 b = nullptr;
  if (!buf32Alloc(&b, 24, w, h, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  std::vector<BYTE> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool edge = (x / 40 + y / 40) % 2 == 0;
      row[size_t(x) * 3] = static_cast<BYTE>(edge ? 200 : 40 + x / 3);
      row[size_t(x) * 3 + 1] = static_cast<BYTE>(90 + y / 2);
      row[size_t(x) * 3 + 2] = static_cast<BYTE>(edge ? 60 : 180);
    }
    buf32Line(b, y, BUF32_LINE_WRITE, row.data());
  }
  return b;
}

// Runs the dialog on a picture the fixture owns. TearDown frees whatever source_ and result_ hold
// then, so a test that swaps the picture must free the old one first.
class CustomFilterDialog : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(k32feui::testing::RegisterPreviewServer());
    source_ = Photo(320, 240);
    // Clears the error record so that the cancel test sees only an error from its own run.
    c32ResetDLLErrInfo();
  }
  void TearDown() override {
    if (result_) buf32Free(result_);
    if (source_) buf32Free(source_);
    UiTest::TearDown();
  }
  // Calls k32FeDoAction from within the script's run, so the scripted steps act on the dialog it
  // opens. The tests expect 1 after OK and 0 after Cancel.
  INT_PTR Run(vmbuitest::DialogScript& script, void* options) {
    return script.Run([&] {
      return static_cast<INT_PTR>(k32FeDoAction("Custom Filter", nullptr, FE_ACTION_PREVIEW, 0, options, 2, source_,
                                                nullptr, reinterpret_cast<void**>(&result_), nullptr));
    });
  }
  HBUF32 source_ = nullptr;
  HBUF32 result_ = nullptr;
};

// Cells are numbered row by row with consecutive control ids, in the same order as nKernel: row 2,
// column 2 is 12.
int Cell(int r, int c) { return IDC_CF_CELL0 + 5 * r + c; }

TEST_F(CustomFilterDialog, FourWaySymmetryMirrorsAndSumsThenOkChecksTheDivisor) {
  vmbuitest::MessageBoxRecorder boxes;
  CustomFilterOptions block = CustomFilterSample(0);  // all ones, 4-way, divisor 25
  std::string corner, cross, divisor;
  vmbuitest::DialogScript script;
  // Changing a weight under symmetry sets the divisor to the new sum, so -3 is entered again after
  // the centre becomes 7. Symmetry goes off before cell (0, 1) changes, which leaves the divisor
  // and the mirrored cells alone.
  script.Set(Cell(0, 0), "3")
      .Read(Cell(4, 4), &corner)
      .Set(Cell(1, 2), "5")
      .Read(Cell(3, 2), &cross)
      .Read(IDC_CF_DIVISOR, &divisor)
      .Do([](wxDialog* dialog) { vmbuitest::SaveScreenshot(dialog, "effect-custom-filter"); })
      .Set(IDC_CF_DIVISOR, "0")
      .Press(IDOK)  // refused: the divisor is not 0
      .Set(Cell(2, 2), "1000")
      .Set(IDC_CF_DIVISOR, "-3")
      .Press(IDOK)  // refused: a weight out of range
      .Set(Cell(2, 2), "7")
      .Set(IDC_CF_DIVISOR, "-3")
      .Set(IDC_CF_SYMMETRY, "#0")
      .Set(Cell(0, 1), "-2")  // no symmetry: only this cell, the divisor stays
      .Press(IDOK);
  EXPECT_EQ(Run(script, &block), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(corner, "3");
  EXPECT_EQ(cross, "5");
  // Four corners of 3, four cross cells of 5, the other 17 cells 1.
  EXPECT_EQ(divisor, std::to_string(4 * 3 + 4 * 5 + 17));
  ASSERT_EQ(boxes.Texts().size(), 2u);
  EXPECT_NE(boxes.Texts()[0].find("greater than 0"), std::string::npos);
  EXPECT_NE(boxes.Texts()[1].find("The value must be from -999 to 999."), std::string::npos);
  EXPECT_EQ(block.nDivisor, -3);
  EXPECT_EQ(block.nSymmetry, 0);
  EXPECT_EQ(block.nKernel[0], 3);
  EXPECT_EQ(block.nKernel[1], -2);
  // Cell 3 mirrors cell 1 across the middle column and still holds 1, which shows that symmetry
  // was off for the last edit.
  EXPECT_EQ(block.nKernel[3], 1);
  EXPECT_EQ(block.nKernel[12], 7);
  EXPECT_EQ(block.nKernel[11], 5);
  EXPECT_NE(result_, nullptr);
}

// On a camera photo: a kernel saved through Save and the file chooser (its
// name given the filter extension), the grid reset, then the file opened
// through Load brings back every weight, the divisor, offset and invert.
TEST_F(CustomFilterDialog, SavedKernelComesBackThroughLoad) {
  buf32Free(source_);
  source_ = k32feui::testing::RealPhoto("NikonD70.jpg");
  ASSERT_NE(source_, nullptr);
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "cfl-dialog";
  // A Kernel.cfl left by an earlier run could let the file checks pass without a save.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::vector<vmbcomm::FileDialogRequest> asked;
  vmbcomm::SetFileChooser([&](const vmbcomm::FileDialogRequest& r, std::string& path, int& index) {
    asked.push_back(r);
    // Save is answered with Kernel.txt to make the dialog replace the extension; Load is then
    // given the name the file should have on disk.
    path = (folder / (r.save ? "Kernel.txt" : "Kernel.cfl")).string();
    index = 0;
    return true;
  });
  CustomFilterOptions block = CustomFilterSample(0);
  std::string afterReset, loadedCentre, loadedDivisor, loadedOffset;
  vmbuitest::DialogScript script;
  // Symmetry goes off first so that each weight stays single. The weights then sum to -4 + 9 + 2 +
  // 22 = 29, so a divisor of -7 after Load can't come from a recount.
  script.Set(IDC_CF_SYMMETRY, "#0")
      .Set(Cell(0, 0), "-4")
      .Set(Cell(2, 2), "9")
      .Set(Cell(4, 3), "2")
      .Set(IDC_CF_DIVISOR, "-7")
      .Set(IDC_CF_OFFSET, "12")
      .Set(IDC_CF_INVERT, "1")
      .Press(IDC_CF_SAVE)
      .Press(IDC_CF_RESET)
      .Read(Cell(2, 2), &afterReset)
      .Press(IDC_CF_LOAD)
      .Read(Cell(2, 2), &loadedCentre)
      .Read(IDC_CF_DIVISOR, &loadedDivisor)
      .Read(IDC_CF_OFFSET, &loadedOffset)
      .Do([](wxDialog* dialog) { vmbuitest::SaveScreenshot(dialog, "effect-custom-filter-loaded"); })
      .Press(IDOK);
  EXPECT_EQ(Run(script, &block), 1);
  // The chooser refers to locals of this test, so it is taken out before they go.
  vmbcomm::SetFileChooser({});
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_TRUE(asked[0].save);
  EXPECT_EQ(asked[0].title, "Save Custom Filter");
  EXPECT_EQ(asked[0].wildcard.rfind("CFL (Custom Filter Files)|*.CFL;*.cfl", 0), 0u) << asked[0].wildcard;
  EXPECT_FALSE(asked[1].save);
  EXPECT_TRUE(asked[1].mustExist);
  EXPECT_FALSE(std::filesystem::exists(folder / "Kernel.txt"));
  EXPECT_EQ(std::filesystem::file_size(folder / "Kernel.cfl"), 120u);
  // Shows that Reset cleared the 9, so the one read after Load is not left over from typing.
  EXPECT_NE(afterReset, "9");
  EXPECT_EQ(loadedCentre, "9");
  EXPECT_EQ(loadedDivisor, "-7");
  EXPECT_EQ(loadedOffset, "12");
  EXPECT_EQ(block.nSymmetry, 0);
  EXPECT_EQ(block.nDivisor, -7);
  EXPECT_EQ(block.nOffset, 12);
  EXPECT_EQ(block.bInvert, 1);
  for (int i = 0; i < 25; ++i) {
    const int expected = i == 0 ? -4 : i == 12 ? 9 : i == 23 ? 2 : 1;
    EXPECT_EQ(block.nKernel[i], expected) << "cell " << i;
  }
  EXPECT_NE(result_, nullptr);
}

TEST_F(CustomFilterDialog, CancelKeepsTheCallersBlock) {
  CustomFilterOptions block = CustomFilterSample(11);
  vmbuitest::DialogScript script;
  script.Set(Cell(2, 2), "9").Press(IDC_CF_TEST).Press(IDCANCEL);
  EXPECT_EQ(Run(script, &block), 0);
  // Sample 11 has 2 at the centre; the 9 that was typed and tried with Test must not reach the
  // caller's block.
  EXPECT_EQ(block.nKernel[12], 2);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), FE_ERR_CANCELLED);
}

}  // namespace
