#pragma once
// The sources a download or a clear can take: the memory cards (mounted
// removable drives, and the folders VMB_CARD_MOUNTS names, separated by
// ";", whose "DCIM" folder has entries) and the cameras the camera source
// knows. One candidate is taken without asking.

#include <string>
#include <vector>

namespace cardwiz {

struct SourceCandidate {
  std::string label;       // what the chooser shows
  std::string cardRoot;    // a card's mount point; empty for a camera
  std::string cameraType;  // "WIA_" and the camera's name; empty for a card
  std::string profileKey;  // a card's camera profile: the first whose
                           // identifying file or folders it holds, else
                           // the generic card's
};

// The roots of the cards in drive-number order (a card's "Drive").
std::vector<std::string> CardRoots();
// Cards that a camera profile recognises or whose "DCIM" holds a picture
// folder, then the cameras.
std::vector<SourceCandidate> ListSources(const std::vector<std::string>& cardRoots,
                                         const std::vector<std::string>& cameraNames);

}  // namespace cardwiz
