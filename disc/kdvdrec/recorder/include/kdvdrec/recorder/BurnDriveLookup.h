#pragma once
// Finds the drive behind an opened disc folder among the burn engine's
// devices: the folder's drive is the mounted file system that holds it, and
// the device taken is the one whose name starts with "<" and that drive's
// device ("</dev/sr0> ..."). The engine learns the device's media flags and
// capacity and, when the medium can be written in place, keeps its
// random-access interface.

#include <string>

#include "kdvdrec/area/DiscReader.h"

namespace kdvdrec {

class BurnDriveLookup final : public IDiscDriveLookup {
public:
  void Lookup(const std::string& folder, DiscDriveFacts* facts) override;
  // The device of the mounted file system that holds `folder`, empty when none does.
  static std::string DriveOf(const std::string& folder);
};

}  // namespace kdvdrec
