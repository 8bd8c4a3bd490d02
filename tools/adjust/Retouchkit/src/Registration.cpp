#include "Retouchkit/BasicEditing.h"
#include "platform/Modules.h"

namespace {

HRESULT RegisterIfMissing(const char* progId, const char* library) {
  CLSID clsid{};
  if (CLSIDFromProgID(progId, &clsid) == S_OK) return S_OK;
  const std::filesystem::path module = platform::ResolveModulePath(library);
  if (module.empty()) return CO_E_DLLNOTFOUND;
  HMODULE handle = LoadLibrary(module.c_str());
  if (!handle) return CO_E_DLLNOTFOUND;
  auto registerServer = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(handle, "DllRegisterServer"));
  const HRESULT result = registerServer ? registerServer() : CO_E_ERRORINDLL;
  FreeLibrary(handle);
  return result;
}

}  // namespace

HRESULT RegisterAdjustToolsIfMissing() {
  // The dialog's tabs drive these tools; it cancels itself without them.
  const HRESULT tools = RegisterIfMissing("VMB85.BnC", "Adjtools");
  const HRESULT crop = RegisterIfMissing("VMB85.Crop", "Trimwiz");
  const HRESULT basic = RegisterIfMissing(retouch::kBasicEditingProgId, "Retouchkit");
  return FAILED(basic) ? basic : FAILED(crop) ? crop : tools;
}
