// The KdrtDisc in-process server: the disc-copy source's class
// factory and its self-registration.
#include "kdrtdisc/DiscSource.h"
#include "platform/ComModule.h"

namespace {

using namespace kdrtdisc;

// Built on the same lock as the server entry below, so both count on one object.
platform::ClassFactory<DiscSource> g_factory(ModuleLock());

// Gathers what registration needs: class id, both program ids, display name, the apartment
// threading model and the type library's id.
platform::ComClassInfo Registration() {
  return platform::ComClassInfo{burnhub::CLSID_DiscSource,
                                burnhub::kDiscSourceProgId,
                                burnhub::kDiscSourceVersionIndependentProgId,
                                "DiscSource Class",
                                "Apartment",
                                platform::GuidToString(burnhub::LIBID_KdrtDiscLib)};
}

}  // namespace

VMB_ONE_CLASS_SERVER(burnhub::CLSID_DiscSource, g_factory, ModuleLock(), Registration)
