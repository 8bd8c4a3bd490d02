// The burn engine's in-process server: the device enumerator's class
// factory and its self-registration.
#include "BurnDevice.h"
#include "DeviceEnum.h"
#include "platform/ComRegistration.h"
#include "platform/Modules.h"

#define VMB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace burnhub;

platform::ClassFactory<DeviceEnum> g_factory(ModuleLock());

platform::ComClassInfo Registration() {
  return platform::ComClassInfo{CLSID_BurnDeviceEnum, "Burnhub.DeviceEnum.1", "Burnhub.DeviceEnum",
                                "BurnDeviceEnum Class", "Both", ""};
}

}  // namespace

VMB_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return platform::GetClassObject(clsid, riid, ppv, CLSID_BurnDeviceEnum, g_factory);
}

VMB_EXPORT HRESULT DllCanUnloadNow() { return ModuleLock().CanUnloadNow(); }

VMB_EXPORT HRESULT DllRegisterServer() {
  return platform::RegisterComClass(
      Registration(), platform::ModulePathOfAddress(reinterpret_cast<const void*>(&DllRegisterServer)));
}

VMB_EXPORT HRESULT DllUnregisterServer() { return platform::UnregisterComClass(Registration()); }
