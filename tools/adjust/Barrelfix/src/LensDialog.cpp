#include "Barrelfix/LensDialogHost.h"

// The dialog window has no implementation in this build: the dialog path
// reports that it cannot start, and the host applies nothing.
int RunLensDialog(HINSTANCE, LENSDIALOGCALL&) { return -1; }
