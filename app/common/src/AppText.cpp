/*
 * Turns resource texts into messages and shows them in a box. ShowAppText loads a text and fills
 * its placeholders through FormatText; ReportWithPendingError takes finished text and shows it
 * together with the pending error record when that is reportable.
 */
#include "appcommon/AppText.h"

#include <vector>

#include "k32Comm/ErrorRecord.h"
#include "k32Comm/MessageBox.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/MessageBox.h"

namespace appcommon {

std::string LoadAppText(UINT id) { return platform::LoadResourceString(AfxGetResourceHandle(), id); }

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
      // The three letters act alike: the next argument goes in as text, without number formatting.
      if (k == 's' || k == 'd' || k == 'u') {
        // A placeholder beyond the last argument yields nothing: "%d of %s%%" with {"3"} gives "3
        // of %".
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
  return MessageBox(owner, text.c_str(), nullptr, style);
}

int ReportWithPendingError(HWND owner, const std::string& text, UINT style) {
  const int code = c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr);
  int answer;
  if (c32IsReportableError(code)) {
    SHOWMBPARAM p{};
    p.hwndOwner = owner;
    p.style = style;
    p.fixed = 1;
    p.showPendingError = 1;
    p.extraText = text.c_str();
    answer = c32ShowMb(&p);
  } else {
    answer = MessageBox(owner, text.c_str(), nullptr, style);
  }
  // Reset only after the box, which may show the record; both branches end here.
  c32ResetDLLErrInfo();
  return answer;
}

}  // namespace appcommon
