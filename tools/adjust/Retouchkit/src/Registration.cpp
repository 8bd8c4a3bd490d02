/*
 * Registers the COM servers the dialog depends on, leaving alone those whose ProgID already
 * resolves.
 */
#include "Retouchkit/BasicEditing.h"
#include "platform/ComRegistration.h"

namespace {

HRESULT RegisterIfMissing(const char* progId, const char* library) {
  CLSID clsid{};
  if (CLSIDFromProgID(progId, &clsid) == S_OK) return S_OK;
  return platform::RegisterServer(library);
}

}  // namespace

HRESULT RegisterAdjustToolsIfMissing() {
  // The dialog's tabs drive these tools; it cancels itself without them.
  const HRESULT tools = RegisterIfMissing("VMB85.BnC", "Adjtools");
  const HRESULT crop = RegisterIfMissing("VMB85.Crop", "Trimwiz");
  const HRESULT basic = RegisterIfMissing(retouch::kBasicEditingProgId, "Retouchkit");
  // All three are tried before any result is judged; if several fail, the basic server's error is
  // returned first, then the crop's.
  return FAILED(basic) ? basic : FAILED(crop) ? crop : tools;
}
