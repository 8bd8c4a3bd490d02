/*
 * Shows the program's message boxes and reports the error pending in the library's error record.
 * The box functions first settle their text, which is given directly, loaded by id or formatted,
 * and then meet in ShowMessageBoxEx, which fills a SHOWMBPARAM and hands it to c32ShowMb.
 * ReportDllError fills its own, because there the pending error is the message itself. Both read
 * the pending code before the box and reset the record after it, so one error is not reported
 * twice.
 */
#include "appcore/MessageBoxes.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "FixedText.h"
#include "appcore/AppResources.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/MessageBox.h"
#include "k32Comm/Strings.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"

namespace appcore {
namespace {

constexpr size_t kErrorTextSize = 256;
constexpr size_t kReportTextSize = 260;
constexpr size_t kFormatSize = 1040;
constexpr size_t kMessageSize = 1560;

int PendingCode() { return c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr); }

std::string InternalText(int id) {
  char text[128];
  std::snprintf(text, sizeof text, kInternalStringLoadFail, id, static_cast<unsigned>(id));
  return text;
}

// The result borrows the pointers of `caption` and `text`, so both must outlive the c32ShowMb
// call; callers keep the caption in a named local for that reason.
SHOWMBPARAM MakeParam(HWND owner, const std::string& caption, UINT style, const char* text, int n1,
                      int n2, int n3, BOOL showPendingError) {
  SHOWMBPARAM p{};
  p.hwndOwner = owner;
  p.caption = caption.c_str();
  p.style = style;
  p.text = text;
  p.reserved = 0;
  p.fixed = 1;
  p.number1 = static_cast<DWORD>(n1);
  p.number2 = static_cast<DWORD>(n2);
  p.number3 = static_cast<DWORD>(n3);
  p.showPendingError = showPendingError ? 1 : 0;
  p.extraText = nullptr;
  return p;
}

}  // namespace

int ShowMessageBoxEx(HWND owner, const char* text, UINT style, int number1, int number2, int number3,
                     BOOL addPendingError) {
  const std::string caption = platform::ui::GetApplicationName();
  SHOWMBPARAM p = MakeParam(owner, caption, style, text, number1, number2, number3, addPendingError);
  // Declared outside the branches because `p.extraText` may still point here when the box is
  // shown.
  char errorText[kErrorTextSize] = {};
  if (!addPendingError) {
    c32ResetDLLErrInfo();
  } else {
    const int code = PendingCode();
    if (!c32IsReportableError(code)) {
      p.showPendingError = 0;
    } else if (code >= C32_ERR_FIRST_RESOURCE_TEXT) {
      // Codes from this limit on have their text in the program's resources, under the low 16
      // bits. That text travels as the extra text, and showPendingError is switched off so the
      // library does not add the error as well. Lower codes leave the flag set.
      const std::string resourceText = LoadAppString(static_cast<UINT>(code) & 0xFFFF);
      if (resourceText.empty()) {
        // Without a text for the error no box appears, and the caller gets 0.
        c32ResetDLLErrInfo();
        return 0;
      }
      detail::CopyToFixed(resourceText, errorText, sizeof errorText);
      p.extraText = errorText;
      p.showPendingError = 0;
    }
  }
  const int button = c32ShowMb(&p);
  c32ResetDLLErrInfo();
  return button;
}

int ShowMessageBox(HWND owner, const char* text, UINT style, int number1, int number2, int number3) {
  return ShowMessageBoxEx(owner, text, style, number1, number2, number3, FALSE);
}

int MessageBoxByIdEx(HWND owner, UINT id, UINT style, int number1, int number2, int number3,
                     BOOL addPendingError) {
  const std::string text = LoadAppString(id);
  // A missing text means no box and the answer 0, whereas ShowMessageBoxById shows a substitute
  // naming the id.
  if (text.empty()) return 0;
  return ShowMessageBoxEx(owner, text.c_str(), style, number1, number2, number3, addPendingError);
}

int ShowMessageBoxById(HWND owner, UINT id, UINT style, int number1, int number2, int number3) {
  std::string text = LoadAppString(id);
  if (text.empty()) text = InternalText(static_cast<int>(id));
  return ShowMessageBoxEx(owner, text.c_str(), style, number1, number2, number3, FALSE);
}

// The values after `style` must match the conversions in the text of `id`. Ids from
// C32_ERR_FIRST_RESOURCE_TEXT on are taken from the program's resources, lower ones from the
// library. Longer results are cut to fit kMessageSize.
int FormatMessageBox(HWND owner, UINT id, UINT style, ...) {
  char message[kMessageSize] = {};
  if (id >= static_cast<UINT>(C32_ERR_FIRST_RESOURCE_TEXT)) {
    char format[kFormatSize];
    detail::CopyToFixed(LoadAppString(id), format, sizeof format);
    va_list values;
    va_start(values, style);
    std::vsnprintf(message, sizeof message, format, values);
    va_end(values);
  } else {
    char format[kFormatSize] = {};
    if (c32GetString(static_cast<int>(id), format, sizeof format) > 0) {
      va_list values;
      va_start(values, style);
      std::vsnprintf(message, sizeof message, format, values);
      va_end(values);
    } else {
      // The substitute is already finished text, so it is copied and the values stay unread.
      detail::CopyToFixed(InternalText(static_cast<int>(id)), message, sizeof message);
    }
  }
  return ShowMessageBoxEx(owner, message, style, 0, 0, 0, FALSE);
}

int ShowMessageBoxText(HWND owner, UINT style, const char* text) {
  return ShowMessageBoxEx(owner, text, style, 0, 0, 0, FALSE);
}

int ReportDllError(HWND owner, const char* extraText, int number1, int number2, int number3) {
  const int code = PendingCode();
  if (!c32IsReportableError(code)) {
    c32ResetDLLErrInfo();
    // With nothing to report no box is shown, and the answer equals IDOK, as if it had been
    // confirmed.
    return 1;
  }
  const std::string caption = platform::ui::GetApplicationName();
  SHOWMBPARAM p = MakeParam(owner, caption, MB_OK, nullptr, number1, number2, number3, TRUE);
  if (extraText && *extraText) p.extraText = extraText;
  char text[kReportTextSize] = {};
  if (code >= C32_ERR_FIRST_RESOURCE_TEXT) {
    const std::string resourceText = LoadAppString(static_cast<UINT>(code) & 0xFFFF);
    if (!resourceText.empty()) {
      detail::CopyToFixed(resourceText, text, sizeof text);
      p.showPendingError = 0;
    } else {
      // showPendingError stays on here, as the substitute names only the code.
      detail::CopyToFixed(InternalText(code), text, sizeof text);
    }
    p.text = text;
  }
  const int button = c32ShowMb(&p);
  c32ResetDLLErrInfo();
  return button;
}

int ReportDllErrorById(HWND owner, UINT id) {
  // Id 0 stands for no extra text; ReportDllError ignores the empty string.
  const std::string extra = id ? LoadAppString(id) : std::string();
  return ReportDllError(owner, extra.c_str(), 0, 0, 0);
}

}  // namespace appcore
