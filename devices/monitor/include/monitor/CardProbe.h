#pragma once
// Finding a memory card that was just inserted: a mounted volume that holds
// a "DCIM" folder and did not at the last look. Cards already in place when
// the monitor starts are not offered; a card taken out and put back is.

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace monitor {

// The event a card with a picture folder raises; handlers list it in
// "EventHandle" to be offered for such cards.
extern const char kCardArrivalEvent[];

struct CardDetectInfo {
  std::string dcimPath;   // the card's picture folder ("[DCIMPATH]")
  std::string eventName;  // the event handlers registered under
};

class CCardProbe {
 public:
  // The mount points to look at, asked at every look.
  using RootsFn = std::function<std::vector<std::string>()>;
  explicit CCardProbe(RootsFn roots);
  // True, with the card, when a card arrived since the last look; one card
  // per call, the next one at the next call.
  bool Detect(CardDetectInfo& info);

 private:
  RootsFn m_roots;
  std::set<std::string> m_known;  // mounts seen with their picture folder
};

// The card's picture folder under a mount point, or "" when it has none.
std::string DcimFolderOf(const std::string& root);

// The mount points of the mounted volumes as the desktop's volume monitor
// knows them, then the folders VMB_CARD_MOUNTS names (separated by ";"),
// which a test or a try-out takes for mounted cards.
std::vector<std::string> MountedVolumeRoots();

}  // namespace monitor
