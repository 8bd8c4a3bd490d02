/*
 * Loads a string by number through the current resource handle.
 */
#include "appcore/AppResources.h"

#include "platform/ResourceLibrary.h"

namespace appcore {

std::string LoadAppString(UINT id) {
  return platform::LoadResourceString(AfxGetResourceHandle(), id);
}

}  // namespace appcore
