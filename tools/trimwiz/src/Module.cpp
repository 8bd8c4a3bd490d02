// The exports of the crop tool's server module.
#include "CropDisp.h"
#include "platform/ComRegistration.h"
#include "platform/Modules.h"

#define VMB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

platform::ServerLock g_serverLock;
platform::ClassFactory<trimwiz::CCropDisp> g_factory(g_serverLock);

platform::ComClassInfo ClassInfo() {
  return platform::ComClassInfo{trimwiz::CLSID_CropDisp, trimwiz::kCropProgId, "",
                                trimwiz::kCropProgId, "Apartment", "", true};
}

}  // namespace

VMB_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return platform::GetClassObject(clsid, riid, ppv, trimwiz::CLSID_CropDisp, g_factory);
}

VMB_EXPORT HRESULT DllCanUnloadNow() { return g_serverLock.CanUnloadNow(); }

VMB_EXPORT HRESULT DllRegisterServer() {
  return platform::RegisterComClass(
      ClassInfo(), platform::ModulePathOfAddress(reinterpret_cast<const void*>(&DllRegisterServer)));
}

VMB_EXPORT HRESULT DllUnregisterServer() {
  return platform::UnregisterComClassByProgId(trimwiz::kCropProgId) == S_OK ? S_OK
                                                                             : SELFREG_E_CLASS;
}
