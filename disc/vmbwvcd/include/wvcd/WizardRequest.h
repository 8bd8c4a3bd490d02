#pragma once
// The request the program passes to the wizard's WritdOridiVCDEx entry.

#include "platform/WinTypes.h"

// Its size (the callers put 8) and the kind of disc, non-zero for a video
// disc, 0 for a PC disc.
struct WVCDREQUEST {
  DWORD cbSize;
  DWORD dwKind;
};
