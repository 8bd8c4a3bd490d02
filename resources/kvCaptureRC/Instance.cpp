// The library's own instance, for the modules that take their dialogs and
// texts from it.

#include "kvCaptureRC/kvCaptureRC.h"
#include "platform/ResourceLibrary.h"

namespace {
// An address inside this library.
void Anchor() {}
}  // namespace

extern "C" HINSTANCE kvCaptureGetNewRCInstanceHandle() {
  return platform::ResourceHandleOfModule(reinterpret_cast<const void*>(&Anchor));
}
