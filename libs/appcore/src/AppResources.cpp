/*
 * Loads texts of the program's resources by id, and lets a caller name a fallback for an empty
 * result.
 */
#include "appcore/AppResources.h"

#include "platform/ResourceLibrary.h"

namespace appcore {

std::string LoadAppString(UINT id) {
  return platform::LoadResourceString(AfxGetResourceHandle(), id);
}

std::string LoadAppStringOr(UINT id, const char* fallback) {
  std::string text = LoadAppString(id);
  return text.empty() ? std::string(fallback ? fallback : "") : text;
}

}  // namespace appcore
