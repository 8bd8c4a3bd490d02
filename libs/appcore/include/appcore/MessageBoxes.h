#pragma once
// Every message the program shows goes through these functions: a text, a
// text by id or a printf-style format by id, optionally followed by the
// pending error of the common library's error record. They fill a
// SHOWMBPARAM and let the common library's c32ShowMb show it, and answer
// the button pressed (IDOK, IDYES, ...), 0 when no box was shown.
//
// Text ids of 20000 and above are texts of the program's resource library;
// smaller ids are the common library's own texts. A pending error code of 0
// or 5200 means none; a code of 20000 or more names a resource text by its
// low 16 bits. Every function that shows a box clears the pending error
// afterwards, so an error is reported at most once.

#include <string>

#include "platform/WinTypes.h"

namespace appcore {

// The text shown when a text id cannot be loaded (formatted with the id in
// decimal and hexadecimal).
constexpr char kInternalStringLoadFail[] = "<INTERNAL> Err string load fail, string ID:%d [%x]";
// The reference numbers that nearly every caller passes.
constexpr int kMbNumber1 = 16313;
constexpr int kMbNumber2 = 1;

// The core: shows `text`; with `addPendingError`, the pending library error
// is shown with it (a resource text as the extra text; a library code's own
// text by the library). A pending error whose resource text is missing
// shows nothing and answers 0. Without the flag the pending error is
// cleared first.
int ShowMessageBoxEx(HWND owner, const char* text, UINT style, int number1, int number2,
                     int number3, BOOL addPendingError);
int ShowMessageBox(HWND owner, const char* text, UINT style, int number1, int number2, int number3);
// The resource text of `id`; 0 without a box when it cannot be loaded.
int MessageBoxByIdEx(HWND owner, UINT id, UINT style, int number1, int number2, int number3,
                     BOOL addPendingError);
// The resource text of `id`, or the internal text with the id when it
// cannot be loaded.
int ShowMessageBoxById(HWND owner, UINT id, UINT style, int number1, int number2, int number3);
// The format of `id` (a resource text from 20000, else the common library's
// text) filled with the values by printf rules. A missing library text
// shows the internal text; a missing resource text an empty message.
int FormatMessageBox(HWND owner, UINT id, UINT style, ...);
int ShowMessageBoxText(HWND owner, UINT style, const char* text);
// Shows the pending library error, if any, as an MB_OK box with `extraText`
// (null or empty: none); answers 1 without a box when none is pending.
int ReportDllError(HWND owner, const char* extraText, int number1, int number2, int number3);
// The same with the resource text of `id` (0: none) as the extra text.
int ReportDllErrorById(HWND owner, UINT id);

}  // namespace appcore
