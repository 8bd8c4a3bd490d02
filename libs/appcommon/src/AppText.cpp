/*
 * Fetches the program's texts by id, fills in their placeholders and shows them in message boxes.
 * ShowAppText runs a text through LoadAppText and FormatText before showing it, while
 * ReportWithPendingError takes finished text and picks the box by the recorded library error.
 */
#include "appcommon/AppText.h"

#include <vector>

#include "appcore/AppResources.h"
#include "appcore/MessageBoxes.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/ui/MessageBox.h"

namespace appcommon {

std::string LoadAppText(UINT id) { return appcore::LoadAppString(id); }

// The arguments are already text, so %s, %d and %u all insert the next one unchanged: "%s: %d%%"
// with "a" and "5" gives "a: 5%". A placeholder without an argument vanishes, and any other % is
// copied as it stands.
std::string FormatText(std::string_view format, std::initializer_list<std::string_view> args) {
  std::vector<std::string_view> list(args);
  size_t next = 0;
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '%' && i + 1 < format.size()) {
      const char k = format[i + 1];
      if (k == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (k == 's' || k == 'd' || k == 'u') {
        if (next < list.size()) out += list[next];
        ++next;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

int ShowAppText(HWND owner, UINT id, UINT style, std::initializer_list<std::string_view> args) {
  const std::string text = FormatText(LoadAppText(id), args);
  return appcore::ShowMessageBoxText(owner, style, text.c_str());
}

int ShowCommonText(HWND owner, UINT id) {
  return appcore::ShowMessageBoxById(owner, id, MB_OK | MB_ICONEXCLAMATION, appcore::kMbNumber1,
                                     appcore::kMbNumber2, 0);
}

// The style counts only when no reportable error is recorded.
int ReportWithPendingError(HWND owner, const std::string& text, UINT style) {
  const int code = c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr);
  if (c32IsReportableError(code)) {
    return appcore::ReportDllError(owner, text.c_str(), appcore::kMbNumber1, appcore::kMbNumber2, 0);
  }
  return appcore::ShowMessageBoxText(owner, style, text.c_str());
}

}  // namespace appcommon
