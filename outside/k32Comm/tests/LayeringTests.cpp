#include <gtest/gtest.h>

#include "ToolkitProbe.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/Modules.h"

// Modules that only record errors, split paths or read texts link this
// library; it must not bring the toolkit along. Its dialog part does.
TEST(k32CommLayering, LibraryLoadsNoToolkitItsDialogPartDoes) {
  const auto library = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&c32ResetDLLErrInfo));
  ASSERT_FALSE(library.empty());
  EXPECT_EQ(vmbtest::ProbeToolkit(library), 0);
  EXPECT_EQ(vmbtest::ProbeToolkit(library.parent_path() / "libk32CommUi.so"), 1)
      << "the probe must see the toolkit where there is one";
}
