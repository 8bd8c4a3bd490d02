// The KdvdRec in-process server: the recorder's class factory, its
// self-registration, and the recorder log "RecLog.txt" beside the module.
#include <mutex>

#include "kdvdrec/image/RecLog.h"
#include "kdvdrec/recorder/BurnDriveLookup.h"
#include "kdvdrec/recorder/KdvdRecorder.h"
#include "platform/ComRegistration.h"
#include "platform/Export.h"
#include "platform/Modules.h"

namespace {

using namespace kdvdrec;

platform::ServerLock g_lock;
BurnDriveLookup g_drives;

// Recorders of the component find their drives among the burn engine's devices.
class Recorder final : public KdvdRecorder {
public:
  explicit Recorder(platform::ServerLock* lock) : KdvdRecorder(lock, &g_drives) {}
};

platform::ClassFactory<Recorder> g_factory(g_lock);

platform::ComClassInfo Registration() {
  return platform::ComClassInfo{CLSID_KdvdRecorder,
                                kKdvdRecorderProgId,
                                kKdvdRecorderVersionIndependentProgId,
                                kKdvdRecorderDescription,
                                "Apartment",
                                platform::GuidToString(LIBID_KdvdRecLib)};
}

std::string ModulePath() {
  return platform::ModulePathOfAddress(reinterpret_cast<const void*>(&Registration)).string();
}

// The module's start: the recorder log beside the module.
void StartModule() {
  static std::once_flag once;
  std::call_once(once, [] { RecLog().Init(ModulePath(), "RecLog.txt", ""); });
}

}  // namespace

extern "C" VMB_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  StartModule();
  return platform::GetClassObject(clsid, riid, ppv, CLSID_KdvdRecorder, g_factory);
}

extern "C" VMB_EXPORT HRESULT DllCanUnloadNow() { return g_lock.CanUnloadNow(); }

extern "C" VMB_EXPORT HRESULT DllRegisterServer() { return platform::RegisterComClass(Registration(), ModulePath()); }

extern "C" VMB_EXPORT HRESULT DllUnregisterServer() { return platform::UnregisterComClass(Registration()); }
