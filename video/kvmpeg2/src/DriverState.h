#pragma once
// What the driver frame shares with its other parts: the switches read at
// initialisation and the format lock of the video library.

#include <string>

#include "mpegcore/Switches.h"

namespace kvmpeg2 {

VioSwitches CurrentSwitches();
// A line of the debug log (switch DebugLog), when it is open.
void DriverLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool FormatLocked();
// A debug file in the user's application data folder, named by `format`
// with a number counted from 0 in the process for each format ("" when the
// folder is unknown).
std::string DebugFilePath(const char* format);
// Text `id` of the driver's resource library Viores ("" when it is missing).
std::string DriverText(unsigned id);

}  // namespace kvmpeg2
