// The Logkeeper in-process server: the log object's class factory and its
// self-registration.
#include "logkeeper/KLXLogCObj.h"
#include "platform/ComRegistration.h"
#include "platform/Modules.h"

#define VMB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace logkeeper;

platform::ClassFactory<KLXLogCObj> g_factory(ModuleLock());

platform::ComClassInfo Registration() {
  return platform::ComClassInfo{CLSID_KLXLogCObj, kLogProgId, kLogVersionIndependentProgId, "KLXLogCObj Class",
                                "Apartment", platform::GuidToString(LIBID_LogkeeperLib), true};
}

}  // namespace

VMB_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return platform::GetClassObject(clsid, riid, ppv, CLSID_KLXLogCObj, g_factory);
}

VMB_EXPORT HRESULT DllCanUnloadNow() { return ModuleLock().CanUnloadNow(); }

VMB_EXPORT HRESULT DllRegisterServer() {
  return platform::RegisterComClass(
      Registration(), platform::ModulePathOfAddress(reinterpret_cast<const void*>(&DllRegisterServer)));
}

VMB_EXPORT HRESULT DllUnregisterServer() { return platform::UnregisterComClass(Registration()); }
