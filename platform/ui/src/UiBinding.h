#pragma once
// The wxWidgets side of the message layer: waking the queue, timers,
// window operations.

#include "platform/WinTypes.h"

class wxTopLevelWindow;
class wxWindow;

namespace platform::ui::detail {

// Starts the layer on wx's main thread when wx runs; answers whether it runs.
bool EnsureStarted();

void RestoreAndRaise(wxTopLevelWindow* top);

// Local window operations (user-interface thread).
bool LocalIsVisible(HWND hwnd);
bool LocalBringToFront(HWND hwnd);

UINT_PTR LocalSetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
bool LocalKillTimer(HWND hwnd, UINT_PTR id);

}  // namespace platform::ui::detail
