// The KdrtDisc in-process server: the disc-copy source's class
// factory and its self-registration.
#include "kdrtdisc/DiscSource.h"
#include "platform/ComRegistration.h"
#include "platform/Modules.h"

#define VMB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace kdrtdisc;

platform::ClassFactory<DiscSource> g_factory(ModuleLock());

platform::ComClassInfo Registration() {
  return platform::ComClassInfo{burnhub::CLSID_DiscSource,
                                burnhub::kDiscSourceProgId,
                                burnhub::kDiscSourceVersionIndependentProgId,
                                "DiscSource Class",
                                "Apartment",
                                platform::GuidToString(burnhub::LIBID_KdrtDiscLib)};
}

}  // namespace

VMB_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return platform::GetClassObject(clsid, riid, ppv, burnhub::CLSID_DiscSource, g_factory);
}

VMB_EXPORT HRESULT DllCanUnloadNow() { return ModuleLock().CanUnloadNow(); }

VMB_EXPORT HRESULT DllRegisterServer() {
  return platform::RegisterComClass(
      Registration(), platform::ModulePathOfAddress(reinterpret_cast<const void*>(&DllRegisterServer)));
}

VMB_EXPORT HRESULT DllUnregisterServer() { return platform::UnregisterComClass(Registration()); }
