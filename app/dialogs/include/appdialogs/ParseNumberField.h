#pragma once
// Reads a number from an edit control of any dialog.

#include "platform/uiframe/DialogControls.h"

// 0 when the text is not a valid number within [minimum, maximum] (with
// `report`, message 25152 or 25151 is shown and the control focused with
// its text selected); otherwise 1 (digits), 2 (with a point) or 3 (a lone
// "-", only with allowEmpty, counting as 0). An empty field with allowEmpty
// answers 1 and leaves *result alone.
int ParseNumberField(CDialogControls& dialog, int id, double* result, double minimum,
                     double maximum, BOOL report, BOOL allowEmpty);
