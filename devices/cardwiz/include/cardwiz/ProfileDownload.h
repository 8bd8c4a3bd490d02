#pragma once
// Downloads from a card laid out as a camera profile says: the picture,
// video and sound folders in three passes sharing one skip list, a picture's
// sound note carried along under the picture's number ("_audio" before the
// extension of a video note).

#include <string>

#include "cardwiz/TransferEngine.h"

namespace cardwiz {

// True when the card at `root` holds the profile's identifying folders
// ("IdentifyFolder1", else "IdentifyFolder2"; wildcards allowed).
bool DriveMatchesProfile(const CCameraProfile& profile, const std::string& root);
// True when the card holds the profile's "IdentifyFile1" (wildcards allowed).
bool DriveHoldsIdentifyFile(const CCameraProfile& profile, const std::string& root);
// The files of the kinds in the profile's folders on the card at `root`.
int CountProfileFiles(const CCameraProfile& profile, const std::string& root);
// True when the done; false with the last-error text when the card is not
// the profile's, holds nothing, or a copy failed or was cancelled.
bool DownloadByProfile(TransferContext& ctx, const std::string& root, const std::string& destination);

}  // namespace cardwiz
