#pragma once
// The window-side choice of a scan source: a list of the machine's sources
// with the current one selected. Installed into the scan library once the
// main window exists, so that its source choice shows this list.

#include "K32SCAN/K32SCAN.h"

namespace scanui {

// The index of the chosen source, or -1 when the user cancelled.
int ChooseScanSource(const K32SCANSOURCE* list, int count, const char* current);

// Makes ChooseScanSource the scan library's source choice, and the
// save-format dialog the acquisition manager's choice of a file format.
void InstallScanSourceChooser();

}  // namespace scanui
