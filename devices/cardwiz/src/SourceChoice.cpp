/*
 * Gathers the places pictures can be fetched from: card roots and named cameras. The roots from
 * the first function are meant to be passed to the second, which keeps those that look like camera
 * cards and appends the cameras after them. Cards carry a path and a key, cameras a "WIA_" name
 * instead.
 */
#include "cardwiz/SourceChoice.h"

#include <cstdlib>

#include "cardwiz/CameraSettings.h"
#include "cardwiz/CardwizTexts.h"
#include "cardwiz/DriveMonitor.h"
#include "cardwiz/MediaKinds.h"
#include "cardwiz/ProfileDownload.h"

namespace cardwiz {

std::vector<std::string> CardRoots() {
  std::vector<std::string> roots = RemovableDriveRoots();
  if (const char* extra = std::getenv("VMB_CARD_MOUNTS")) {
    std::string list = extra;
    size_t start = 0;
    // Empty pieces are dropped, so "/a;;/b;" adds "/a" and "/b". With `<=`, a start just past a
    // final separator is still valid for `substr` and yields an empty piece.
    while (start <= list.size()) {
      const size_t end = list.find(';', start);
      const std::string one = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!one.empty()) roots.push_back(one);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return roots;
}

std::vector<SourceCandidate> ListSources(const std::vector<std::string>& cardRoots,
                                         const std::vector<std::string>& cameraNames) {
  std::vector<SourceCandidate> out;
  for (const std::string& root : cardRoots) {
    if (!IsDriveReady(root)) continue;
    // The first profile whose identifying file or folders the card holds
    // wins over the generic card.
    std::string key;
    for (const auto& profile : CameraProfileList())
      if (DriveHoldsIdentifyFile(*profile, root) || DriveMatchesProfile(*profile, root)) {
        key = profile->cameraType;
        break;
      }
    if (key.empty()) {
      // Otherwise a card counts when its "DCIM" holds a picture folder.
      CDcimFolderList list;
      std::string first;
      // A ready root that matches no profile and has no such folder is left out.
      if (!list.Begin(root) || !list.Next(first)) continue;
      key = LoadText(kTextGenericCamera);
    }
    out.push_back({root, root, {}, key});
  }
  // Cameras are listed without any check; MakeClearSourceLine cuts the same four-character prefix
  // off again.
  for (const std::string& name : cameraNames) out.push_back({name, {}, "WIA_" + name, {}});
  return out;
}

}  // namespace cardwiz
