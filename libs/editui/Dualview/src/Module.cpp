// The exports of the preview server module.
#include "KpViewProxy.h"
#include "platform/ComRegistration.h"
#include "platform/Modules.h"

#define VMB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

platform::ServerLock g_serverLock;
platform::ClassFactory<dualview::CKpViewProxy> g_factory(g_serverLock);

platform::ComClassInfo ClassInfo() {
  return platform::ComClassInfo{CLSID_KpViewProxy, kKpViewProxyProgId, kKpViewProxyVersionIndependentProgId,
                                "KpViewProxy Class", "Apartment",
                                "{86498B54-7E3D-4796-902D-BDBA96479353}", false};
}

}  // namespace

VMB_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return platform::GetClassObject(clsid, riid, ppv, CLSID_KpViewProxy, g_factory);
}

VMB_EXPORT HRESULT DllCanUnloadNow() { return g_serverLock.CanUnloadNow(); }

VMB_EXPORT HRESULT DllRegisterServer() {
  return platform::RegisterComClass(
      ClassInfo(), platform::ModulePathOfAddress(reinterpret_cast<const void*>(&DllRegisterServer)));
}

VMB_EXPORT HRESULT DllUnregisterServer() { return platform::UnregisterComClass(ClassInfo()); }
