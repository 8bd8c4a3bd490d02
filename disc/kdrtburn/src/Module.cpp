// The KdrtBurn in-process server: the image-description source's class
// factory and its self-registration.
#include "kdrtburn/DirectBurnSource.h"
#include "platform/ComRegistration.h"
#include "platform/Modules.h"

#define VMB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace kdrtburn;

platform::ClassFactory<DirectBurnSource> g_factory(ModuleLock());

platform::ComClassInfo Registration() {
  return platform::ComClassInfo{burnhub::CLSID_DirectBurnSource,
                                burnhub::kDirectBurnSourceProgId,
                                burnhub::kDirectBurnSourceVersionIndependentProgId,
                                "DirectBurnSource Class",
                                "Apartment",
                                platform::GuidToString(burnhub::LIBID_KdrtBurnLib)};
}

}  // namespace

VMB_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return platform::GetClassObject(clsid, riid, ppv, burnhub::CLSID_DirectBurnSource, g_factory);
}

VMB_EXPORT HRESULT DllCanUnloadNow() { return ModuleLock().CanUnloadNow(); }

VMB_EXPORT HRESULT DllRegisterServer() {
  return platform::RegisterComClass(
      Registration(), platform::ModulePathOfAddress(reinterpret_cast<const void*>(&DllRegisterServer)));
}

VMB_EXPORT HRESULT DllUnregisterServer() { return platform::UnregisterComClass(Registration()); }
