#pragma once
// Whether the toolbars show text labels under their pictures: the user's
// saved style ("ToolbarButton": "Button Style" = "Set", "Text Button"),
// else the machine-wide value, else none.

#include "platform/WinTypes.h"

BOOL GetToolbarTextButtons();
// Stores the user's choice at once ("Button Style" = "Set").
void SetToolbarTextButtons(BOOL on);
