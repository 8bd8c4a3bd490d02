// The exports of the Adjust Image tool's server module.
#include "BasicEditing.h"
#include "platform/ComRegistration.h"
#include "platform/Export.h"
#include "platform/Modules.h"

namespace {

// Marks this module: the exported names are the same in every server, so
// their addresses may be another module's in a process that links one.
const char kModuleMark = 0;

platform::ServerLock g_serverLock;
platform::ClassFactory<retouch::CBasicEditing> g_factory(g_serverLock);

platform::ComClassInfo ClassInfo() {
  return platform::ComClassInfo{retouch::CLSID_BasicEditing, retouch::kBasicEditingProgId, "",
                                retouch::kBasicEditingProgId, "Apartment", "", true};
}

}  // namespace

extern "C" VMB_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return platform::GetClassObject(clsid, riid, ppv, retouch::CLSID_BasicEditing, g_factory);
}

extern "C" VMB_EXPORT HRESULT DllCanUnloadNow() { return g_serverLock.CanUnloadNow(); }

extern "C" VMB_EXPORT HRESULT DllRegisterServer() {
  return platform::RegisterComClass(
             ClassInfo(), platform::ModulePathOfAddress(&kModuleMark)) == S_OK
             ? S_OK
             : SELFREG_E_CLASS;
}

extern "C" VMB_EXPORT HRESULT DllUnregisterServer() {
  return platform::UnregisterComClassByProgId(retouch::kBasicEditingProgId) == S_OK ? S_OK : SELFREG_E_CLASS;
}
