// The DVD authoring engine as an in-process component: the class the DVD
// compiler creates for its authoring and writer interfaces.
#include "dvd/DvdRecorderEngine.h"
#include "platform/ComRegistration.h"
#include "platform/Modules.h"

#define VMB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace discplan;

platform::ServerLock g_lock;
platform::ClassFactory<DvdRecorderEngine> g_factory(g_lock);

platform::ComClassInfo Registration() {
  platform::ComClassInfo info;
  info.clsid = CLSID_DvdAuthoringEngine;
  info.progId = "DvdAuthoringEngine.DvdAuthoringEngine.1";
  info.versionIndependentProgId = "DvdAuthoringEngine.DvdAuthoringEngine";
  info.description = "DvdAuthoringEngine Class";
  info.threadingModel = "Apartment";
  return info;
}

std::filesystem::path ModulePath() {
  return platform::ModulePathOfAddress(reinterpret_cast<const void*>(&Registration));
}

}  // namespace

VMB_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return platform::GetClassObject(clsid, riid, ppv, CLSID_DvdAuthoringEngine, g_factory);
}

VMB_EXPORT HRESULT DllCanUnloadNow() { return g_lock.CanUnloadNow(); }

VMB_EXPORT HRESULT DllRegisterServer() { return platform::RegisterComClass(Registration(), ModulePath()); }

VMB_EXPORT HRESULT DllUnregisterServer() { return platform::UnregisterComClass(Registration()); }
