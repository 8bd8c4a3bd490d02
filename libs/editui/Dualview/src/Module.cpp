// The exports of the preview server module.
#include "KpViewProxy.h"
#include "platform/ComModule.h"

namespace {

// Must stay above g_factory, which takes it by reference: globals in one file are built in order
// and destroyed in reverse.
platform::ServerLock g_serverLock;
platform::ClassFactory<dualview::CKpViewProxy> g_factory(g_serverLock);

// "Apartment" makes COM keep calls on the creating thread, which window code needs.
platform::ComClassInfo ClassInfo() {
  return platform::ComClassInfo{CLSID_KpViewProxy, kKpViewProxyProgId, kKpViewProxyVersionIndependentProgId,
                                "KpViewProxy Class", "Apartment",
                                "{86498B54-7E3D-4796-902D-BDBA96479353}", false};
}

}  // namespace

VMB_ONE_CLASS_SERVER(CLSID_KpViewProxy, g_factory, g_serverLock, ClassInfo)
