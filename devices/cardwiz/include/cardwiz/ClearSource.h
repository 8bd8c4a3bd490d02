#pragma once
// Clearing the chosen source: a camera (every file through the camera
// source), a card (the files of its DCF folders, and the folders when they
// end empty) or a folder (everything below it).

#include <string>

#include "cardwiz/TransferEngine.h"

class CVfsSource;

namespace cardwiz {

// ctx.options names the source ("Camera Type", "Source Folder Selection",
// "Source Folder"); `cardRoot` is the card of "Drive", `camera` the camera
// source for a "WIA_" type. True when cleared, or when there was nothing to
// clear (a card without "DCIM"); false with the last-error text.
bool ClearSource(TransferContext& ctx, const std::string& cardRoot, CVfsSource* camera);

}  // namespace cardwiz
