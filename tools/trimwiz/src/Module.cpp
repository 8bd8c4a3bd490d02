// The exports of the crop tool's server module.
#include "CropDisp.h"
#include "platform/ComRegistration.h"
#include "platform/Export.h"
#include "platform/Modules.h"
#include "platform/Printers.h"
#include "trimwiz/CropGeometry.h"

#include <cmath>
#include <mutex>

namespace {

// Marks this module: the exported names are the same in every server, so
// their addresses may be another module's in a process that links one.
const char kModuleMark = 0;

platform::ServerLock g_serverLock;
platform::ClassFactory<trimwiz::CCropDisp> g_factory(g_serverLock);

platform::ComClassInfo ClassInfo() {
  return platform::ComClassInfo{trimwiz::CLSID_CropDisp, trimwiz::kCropProgId, "",
                                trimwiz::kCropProgId, "Apartment", "", true};
}

// The wizard's page is the paper of the desktop's default printer. Set
// when the first object is made, not while the module loads, when the
// provider's own store may not be made yet.
void TakePaperFromThePrinter() {
  static std::once_flag once;
  std::call_once(once, [] {
    trimwiz::SetDefaultPaperProvider([](trimwiz::PaperInfo& paper) {
      if (platform::print::DefaultPrinter().empty()) return false;
      const platform::print::PaperSize size = platform::print::DefaultPaperSize();
      paper.code = platform::print::PaperCode(size);
      paper.widthTenthMm = int(std::lround(size.widthMm * 10));
      paper.heightTenthMm = int(std::lround(size.heightMm * 10));
      return true;
    });
  });
}

}  // namespace

extern "C" VMB_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  TakePaperFromThePrinter();
  return platform::GetClassObject(clsid, riid, ppv, trimwiz::CLSID_CropDisp, g_factory);
}

extern "C" VMB_EXPORT HRESULT DllCanUnloadNow() { return g_serverLock.CanUnloadNow(); }

extern "C" VMB_EXPORT HRESULT DllRegisterServer() {
  return platform::RegisterComClass(
      ClassInfo(), platform::ModulePathOfAddress(&kModuleMark));
}

extern "C" VMB_EXPORT HRESULT DllUnregisterServer() {
  return platform::UnregisterComClassByProgId(trimwiz::kCropProgId) == S_OK ? S_OK
                                                                             : SELFREG_E_CLASS;
}
