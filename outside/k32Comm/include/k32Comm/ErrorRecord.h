#pragma once
// The module error record: one pending error for the whole process. A module
// records why a call failed (c32SetDLLErrInfo) and returns a plain result;
// the caller reads the code back (c32GetDLLErrorInfo), shows it with the
// library's text (c32ShowMb) and clears it (c32ResetDLLErrInfo). A worker
// thread's error stays pending for the next report on any thread.

#include "platform/WinTypes.h"

// Codes that mean "nothing to report".
constexpr int C32_ERR_NONE = 0;
constexpr int C32_ERR_CANCELLED = 5200;  // the user cancelled; never shown
// Codes at or above this name a text of the calling program's resource
// library by their low 16 bits; smaller codes have texts of this library.
constexpr int C32_ERR_FIRST_RESOURCE_TEXT = 20000;

extern "C" {

// Records an error, replacing any pending one. `text` (may be null) is an
// extra text shown with the code's own text. The four numbers say where the
// error arose (module number, source number and two place numbers); they are
// kept and handed back, never interpreted.
void c32SetDLLErrInfo(const char* text, int code, int module, int source, int place,
                      int line);

// Answers the pending code (0 when none). When `text` is given and
// `textSize` > 0 the recorded extra text is copied (cut to fit, always
// ended by a zero); each non-null out word receives the number recorded in
// the same position.
int c32GetDLLErrorInfo(char* text, int textSize, int* module, int* source, int* place,
                       int* line);

// Clears the pending error.
void c32ResetDLLErrInfo();
}

// True when `code` is an error worth showing (not 0, not a cancel).
constexpr bool c32IsReportableError(int code) {
  return code != C32_ERR_NONE && code != C32_ERR_CANCELLED;
}
