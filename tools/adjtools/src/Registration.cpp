/*
 * Registers the edit tools' library, but only when the brightness tool's ProgID does not resolve
 * yet.
 */
#include "adjtools/EditTools.h"
#include "platform/ComRegistration.h"

namespace {
constexpr char kEditToolsLibrary[] = "Adjtools";
}  // namespace

HRESULT RegisterEditToolsIfMissing() {
  CLSID clsid{};
  if (CLSIDFromProgID(adjtools::kBrightnessProgId, &clsid) == S_OK) return S_OK;
  return platform::RegisterServer(kEditToolsLibrary);
}
