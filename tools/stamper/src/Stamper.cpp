// The entry point of the stamp library.

#include "platform/ui/Messages.h"
#include "stamper/StampDlg.h"
#include "stamper/StamperApi.h"

extern "C" int ksStampers(HINSTANCE host, std::vector<std::string>* files, int mode, HWND parent) {
  if (!files) return 0;
  // The choices are kept with the host program's own settings.
  stamper::CStampDlg dlg(platform::ui::GetHandleWindow(parent), *files, mode < 0 || mode > 12 ? 0 : mode,
                         stamper::HostProductKey(host));
  dlg.DoModal();
  return dlg.Result();
}
