// The box of c32ShowMb, drawn by the platform's message boxes (which hand a
// box asked for on another thread over to the user-interface thread).

#include <type_traits>

#include "../DialogEntryPoints.h"
#include "platform/ui/MessageBox.h"

extern "C" int k32CommUiMessageBox(HWND owner, const char* text, const char* caption, UINT style) {
  return MessageBox(owner, text, caption, style);
}

static_assert(std::is_same_v<decltype(&k32CommUiMessageBox), K32COMMUI_MESSAGEBOX>);
