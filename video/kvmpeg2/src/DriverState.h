#pragma once
// What the driver frame shares with its other parts: the switches read at
// initialisation and the format lock of the video library.

#include "kvmpeg2/Switches.h"

namespace kvmpeg2 {

VioSwitches CurrentSwitches();
bool FormatLocked();

}  // namespace kvmpeg2
