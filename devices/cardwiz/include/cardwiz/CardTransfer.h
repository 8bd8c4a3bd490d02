#pragma once
// Copying chosen files onto a memory card so that a camera shows them:
// pictures, videos and sounds go into numbered DCF folders under "DCIM"
// with camera-style numbered names, laid out by the generic card rule (the
// last DCF names of the settings) or by the camera profile of the settings.

#include <string>
#include <vector>

#include "cardwiz/TransferEngine.h"

namespace cardwiz {

// The card's root (a mount point) and the paths to copy. `paths` is
// reordered in place (pictures, then videos, then sounds) and loses every
// path of no media kind. With `companions`, a picture's sound keeps the
// picture's number. False on a cancel or a failed copy (the last-error text
// says why); files copied before stay on the card.
bool TransferFilesToCard(TransferContext& ctx, const std::string& cardRoot, std::vector<std::string>& paths,
                         bool companions);

}  // namespace cardwiz
