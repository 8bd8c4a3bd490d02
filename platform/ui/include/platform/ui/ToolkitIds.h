#pragma once
// Command and window numbers as the toolkit takes them. The program's
// numbers run to 0xFFFF (its standard commands, copy 57634 or exit 57665,
// and the panes from 0xE900 lie above 0x7FFF), while wxWidgets accepts menu
// items and windows only below 0x7FFF or among the numbers it hands out
// itself. A number the toolkit would refuse gets one of the toolkit's own,
// taken from the toolkit and held for the life of the process so that
// nothing else is given it (where the toolkit counts the numbers in use;
// where it does not, it comes round to a number only after its whole
// range); the two stand for each other both ways.

#include "platform/WinTypes.h"

namespace platform::ui {

// The toolkit's number for a program number (the same number below 0x7FFF).
int ToolkitId(UINT id);
// The program number a toolkit number stands for (the same number when it
// stands for none).
UINT ProgramId(int toolkitId);

}  // namespace platform::ui
