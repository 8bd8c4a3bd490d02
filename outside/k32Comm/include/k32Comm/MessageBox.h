#pragma once
// The library's message box: a caller fills a SHOWMBPARAM (zeroed first) and
// c32ShowMb shows the text, the extra text and, when asked, the text of the
// pending module error, and answers the button pressed (IDOK, IDYES, ...).

#include <string>

#include "platform/WinTypes.h"

struct SHOWMBPARAM {
  HWND hwndOwner;       // word 0: owner window, null for none
  const char* caption;  // word 1: null or empty: the title set by c32SetMbTitle,
                        //         else the application name
  UINT style;           // word 2: MB_* flags
  const char* text;     // word 3: the message; may be null
  DWORD reserved;       // word 4
  DWORD fixed;          // word 5: callers pass 1
  DWORD number1;        // words 6 to 8: reference numbers of the caller
  DWORD number2;
  DWORD number3;
  DWORD showPendingError;  // word 9: non-zero adds the pending error's text
  const char* extraText;   // word 10: a second text shown below, or null
};

extern "C" {

// Shows the box on the user-interface thread (a caller on another thread
// waits for the answer) and answers the button pressed; 0 when there was
// nothing to show or no box could be shown. The pending error is left as it
// is: callers clear it after the box.
int c32ShowMb(const SHOWMBPARAM* param);

// Sets the caption of boxes whose record gives none (null or empty resets it).
void c32SetMbTitle(const char* title);
}

namespace k32comm {

// The text a box shows for `param` when `pendingCode` is pending with
// `pendingText`: the message, then (word 9 set and a code other than 0 and
// 5200) the code's own text and its recorded text, then the extra text, each
// part a paragraph of its own. Empty when there is nothing to show.
std::string ComposeMessageText(const SHOWMBPARAM& param, int pendingCode,
                               const std::string& pendingText);

}  // namespace k32comm
