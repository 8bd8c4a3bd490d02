// The KdrtBurn in-process server: the image-description source's class
// factory and its self-registration.
#include "kdrtburn/DirectBurnSource.h"
#include "platform/ComModule.h"

namespace {

using namespace kdrtburn;

// Shares its lock with the objects it makes and with the server entry below. Calling ModuleLock()
// here also makes sure the lock exists before the factory.
platform::ClassFactory<DirectBurnSource> g_factory(ModuleLock());

// Names the class under both of its ProgIDs; the data is put together when called, not at load.
platform::ComClassInfo Registration() {
  return platform::ComClassInfo{burnhub::CLSID_DirectBurnSource,
                                burnhub::kDirectBurnSourceProgId,
                                burnhub::kDirectBurnSourceVersionIndependentProgId,
                                "DirectBurnSource Class",
                                "Apartment",
                                platform::GuidToString(burnhub::LIBID_KdrtBurnLib)};
}

}  // namespace

VMB_ONE_CLASS_SERVER(burnhub::CLSID_DirectBurnSource, g_factory, ModuleLock(), Registration)
