// A small in-process server: one class answering ICalc, with the four
// standard exports.
#include "TestServer.h"

#include "platform/ComObject.h"
#include "platform/ComRegistration.h"
#include "platform/Export.h"
#include "platform/Modules.h"

namespace {

// Shared by the factory and DllCanUnloadNow; it must stand before g_factory, which is constructed
// from it.
platform::ServerLock g_serverLock;

class CCalc final : public platform::ComObject<ICalc> {
 public:
  explicit CCalc(platform::ServerLock* lock) : ComObject(lock) {}
  HRESULT Add(long a, long b, long* sum) override {
    // A null result pointer is refused before the sum is written.
    if (sum == nullptr) return E_POINTER;
    *sum = a + b;
    return S_OK;
  }
};

platform::ClassFactory<CCalc> g_factory(g_serverLock);

const platform::ComClassInfo kCalcClass{CLSID_VmbTestCalc, kCalcProgId,
                                        kCalcVersionIndependentProgId, "VmbTest Calc Class",
                                        "Apartment", {}, false};

}  // namespace

extern "C" VMB_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return platform::GetClassObject(clsid, riid, ppv, CLSID_VmbTestCalc, g_factory);
}

extern "C" VMB_EXPORT HRESULT DllCanUnloadNow() { return g_serverLock.CanUnloadNow(); }

extern "C" VMB_EXPORT HRESULT DllRegisterServer() {
  // The address of this very function lies inside this library, so the path registered is the
  // library's own and not that of the program that loaded it.
  return platform::RegisterComClass(
      kCalcClass, platform::ModulePathOfAddress(reinterpret_cast<const void*>(&DllRegisterServer)));
}

extern "C" VMB_EXPORT HRESULT DllUnregisterServer() {
  // Removal goes by ProgID, not CLSID, so this name must stay the one given in kCalcClass.
  return platform::UnregisterComClassByProgId(kCalcVersionIndependentProgId);
}
