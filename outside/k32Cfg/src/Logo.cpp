#include "k32Cfg/Logo.h"

#include <filesystem>
#include <mutex>

#include "LogoEntryPoint.h"
#include "k32Cfg/ProductInfo.h"
#include "platform/Modules.h"

namespace {

constexpr char kLogoLibrary[] = "libk32CfgUi.so";

// The logo part, loaded once from the folder this library lives in (tests
// run from their own folder but load the libraries of the program folder)
// and kept for the life of the process: the window outlives the call.
K32CFGUI_DISPLOGO FindDispLogo() {
  static std::once_flag once;
  static K32CFGUI_DISPLOGO show = nullptr;
  std::call_once(once, [] {
    const std::filesystem::path self =
        platform::ModulePathOfAddress(reinterpret_cast<const void*>(&klcDispLogo));
    if (self.empty()) return;
    if (HMODULE module = LoadLibrary((self.parent_path() / kLogoLibrary).c_str()))
      show = reinterpret_cast<K32CFGUI_DISPLOGO>(GetProcAddress(module, kK32CfgUiDispLogo));
  });
  if (!show) SetLastError(ERROR_MOD_NOT_FOUND);
  return show;
}

}  // namespace

extern "C" HWND klcDispLogo(HINSTANCE, const RECT* area) {
  const K32CFGUI_DISPLOGO show = FindDispLogo();
  if (!show) return nullptr;
  PRODUCTINFO info{};
  klcGetInfo(0, KLC_INFO_PRODUCT, &info);
  return show(area, info.szProductKey, info.szVersionKey);
}
