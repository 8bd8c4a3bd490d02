#pragma once
// The download: the destination folder from the settings' rule, then the
// reader that fits the source (a camera through the camera source, the DCF
// folders of a memory card, or a plain folder).

#include <ctime>
#include <string>

#include "cardwiz/TransferEngine.h"

class CVfsSource;

namespace cardwiz {

// The destination by the settings' rule at the time `now`: 0 the previous
// folder, 1 a dated folder ("04-03-05 14-07 Trip") in the master folder,
// 2 the sub folder of the master folder, 3 the specified folder, 4 the
// current folder; empty for any other rule.
std::string DestinationFolder(const CCameraSettings& settings, const std::tm& now);
// True when the folder exists or was made with its missing parents.
bool MakeDestinationFolder(const std::string& path);

// Where the files come from when the settings name a card or a camera.
struct DownloadSource {
  std::string cardRoot;            // mount point of the card of "Drive"
  CVfsSource* camera = nullptr;    // the camera source, for "WIA_" types
};

// Runs the download that ctx.options describe into its destination, and
// sets ctx.options.previousFolder to it. With the dated folder (rule 1) the
// files of a card or a folder go into the master folder's dated folders of
// the days they were taken; the previous folder is then the one that
// received them, or the master folder when there were several days. True when done (a declined question
// included); false with the last-error text on a failure or a cancel. A
// dated or sub folder made by this run goes again when it stayed empty.
bool DownloadToDestination(TransferContext& ctx, const DownloadSource& source, const std::tm& now);

}  // namespace cardwiz
