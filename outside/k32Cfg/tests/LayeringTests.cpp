#include <gtest/gtest.h>

#include "ToolkitProbe.h"
#include "k32Cfg/Logo.h"
#include "k32Cfg/ProductInfo.h"
#include "platform/Modules.h"

namespace {

std::filesystem::path Folder() {
  return platform::ModulePathOfAddress(reinterpret_cast<const void*>(&klcGetInfo)).parent_path();
}

}  // namespace

// Modules without windows read the product information through this library
// (the descriptions library among them); it must not bring the toolkit
// along. Its logo part does.
TEST(k32CfgLayering, LibraryAndItsReadersLoadNoToolkitTheLogoPartDoes) {
  const auto folder = Folder();
  ASSERT_FALSE(folder.empty());
  for (const char* library : {"libk32Cfg.so", "libvmbDesc.so"})
    EXPECT_EQ(vmbtest::ProbeToolkit(folder / library), 0) << library;
  EXPECT_EQ(vmbtest::ProbeToolkit(folder / "libk32CfgUi.so"), 1)
      << "the probe must see the toolkit where there is one";
}

// The logo part comes in with the first logo asked for, found beside the
// library wherever the program runs from; reading the product information
// leaves it out.
TEST(k32CfgLayering, LogoPartLoadsOnFirstLogo) {
  const std::string logoPart = (Folder() / "libk32CfgUi.so").string();
  PRODUCTINFO info{};
  ASSERT_TRUE(klcGetInfo(0, KLC_INFO_PRODUCT, &info));
  EXPECT_EQ(GetModuleHandle(logoPart.c_str()), nullptr);
  const RECT screen{0, 0, 1000, 800};
  EXPECT_EQ(klcDispLogo(nullptr, &screen), nullptr) << "no application, no logo";
  EXPECT_NE(GetModuleHandle(logoPart.c_str()), nullptr);
}
