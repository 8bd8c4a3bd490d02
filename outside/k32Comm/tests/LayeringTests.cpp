#include <gtest/gtest.h>

#include "ToolkitProbe.h"
#include "k32Comm/ColorChooser.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/Modules.h"

namespace {

std::filesystem::path Library() {
  return platform::ModulePathOfAddress(reinterpret_cast<const void*>(&c32ResetDLLErrInfo));
}

}  // namespace

// Modules that only record errors, split paths or read texts link this
// library; it must not bring the toolkit along. Its dialog part does.
TEST(k32CommLayering, LibraryLoadsNoToolkitItsDialogPartDoes) {
  const auto library = Library();
  ASSERT_FALSE(library.empty());
  EXPECT_EQ(vmbtest::ProbeToolkit(library), 0);
  EXPECT_EQ(vmbtest::ProbeToolkit(library.parent_path() / "libk32CommUi.so"), 1)
      << "the probe must see the toolkit where there is one";
}

// The dialog part comes in with the first box or chooser asked for, found
// beside the library wherever the program runs from.
TEST(k32CommLayering, DialogPartLoadsOnFirstUse) {
  const std::string dialogPart = (Library().parent_path() / "libk32CommUi.so").string();
  c32SetDLLErrInfo(nullptr, 1001, 0, 0, 0, 0);
  c32ResetDLLErrInfo();
  EXPECT_EQ(GetModuleHandle(dialogPart.c_str()), nullptr);
  COLORREF colour = RGB(1, 2, 3);
  EXPECT_FALSE(k32ChooseColor(nullptr, &colour)) << "no application, no dialog";
  EXPECT_EQ(colour, RGB(1, 2, 3));
  EXPECT_NE(GetModuleHandle(dialogPart.c_str()), nullptr);
}
