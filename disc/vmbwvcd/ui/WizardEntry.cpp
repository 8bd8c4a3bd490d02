// The library's entry points: the main program calls WritdOridiVCD2 or
// WritePCDisc with its window and a slideshow package, and gets control
// back when the wizard closes.

#include <memory>
#include <string>
#include <vector>

#include "CWvcdFinish.h"
#include "CWvcdSetting.h"
#include "CWvcdSheet.h"
#include "CWvcdTVSetting.h"
#include "WizardModule.h"
#include "platform/Export.h"
#include "platform/ui/Messages.h"
#include "wvcd/WizardRequest.h"

namespace {

void RunWizard(HWND parent, const char* package, const WVCDREQUEST* request) {
  using namespace wvcd;
  LoadResources();
  const bool video = request && request->dwKind != 0;
  auto finish = std::make_unique<CWvcdFinish>();
  finish->SetRequest(video ? 1 : 0, package ? package : "");
  std::unique_ptr<CPropertyPage> first;
  if (video)
    first = std::make_unique<CWvcdSetting>(*finish);
  else
    first = std::make_unique<CWvcdTVSetting>(*finish);
  {
    CWvcdSheet sheet(platform::ui::GetHandleWindow(parent), *finish, video);
    sheet.AddPage(first.get());
    sheet.AddPage(finish.get());
    sheet.SetWizardMode();
    sheet.DoModal();
    // The pages go before the sheet's windows.
    first.reset();
    finish.reset();
  }
}

}  // namespace

extern "C" VMB_EXPORT int WritdOridiVCDEx(HWND parent, const char* package, const WVCDREQUEST* request) {
  // Nothing escapes into the caller, which deletes its package whatever
  // happened here.
  try {
    RunWizard(parent, package, request);
  } catch (...) {
  }
  return 1;
}

extern "C" VMB_EXPORT int WritdOridiVCD2(HWND parent, const char* package) {
  const WVCDREQUEST request{8, 1};
  return WritdOridiVCDEx(parent, package, &request);
}

extern "C" VMB_EXPORT int WritePCDisc(HWND parent, const char* package) {
  const WVCDREQUEST request{8, 0};
  return WritdOridiVCDEx(parent, package, &request);
}

extern "C" VMB_EXPORT int IsCDRWAvailable(int) { return 0; }

// The burner names the main program once asked for; it is given nothing.
extern "C" VMB_EXPORT void GetCDRWNameArray(std::vector<std::string>& names) {}
