#include "filesui/PictureFileReports.h"

#include <wx/cursor.h>
#include <wx/gdicmn.h>
#include <wx/utils.h>

#include "appcore/MessageBoxes.h"
#include "platform/MessageBoxCodes.h"

namespace files {

ImageDataReport MakeImageDataReport(HWND owner) {
  ImageDataReport r;
  r.report = [owner](UINT messageId) {
    // The arrow while the message is up, whatever the job showed before.
    wxBusyCursorSuspender arrow;
    if (messageId) appcore::ShowMessageBoxById(owner, messageId, MB_OK | MB_ICONEXCLAMATION, 0, 0, 0);
    else appcore::ReportDllError(owner, nullptr, 0, 0, 0);
  };
  const int dpi = wxGetDisplayPPI().x;
  if (dpi > 0) r.screenDpi = dpi;
  return r;
}

}  // namespace files
