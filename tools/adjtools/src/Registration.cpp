#include "adjtools/EditTools.h"
#include "platform/Modules.h"

namespace {
constexpr char kEditToolsLibrary[] = "Adjtools";
}  // namespace

HRESULT RegisterEditToolsIfMissing() {
  CLSID clsid{};
  if (CLSIDFromProgID(adjtools::kBrightnessProgId, &clsid) == S_OK) return S_OK;
  const std::filesystem::path module = platform::ResolveModulePath(kEditToolsLibrary);
  if (module.empty()) return CO_E_DLLNOTFOUND;
  HMODULE library = LoadLibrary(module.c_str());
  if (!library) return CO_E_DLLNOTFOUND;
  auto registerServer = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(library, "DllRegisterServer"));
  const HRESULT result = registerServer ? registerServer() : CO_E_ERRORINDLL;
  FreeLibrary(library);
  return result;
}
