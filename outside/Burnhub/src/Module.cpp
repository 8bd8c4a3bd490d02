// The burn engine's in-process server: the device enumerator's class
// factory and its self-registration.
#include "BurnDevice.h"
#include "DeviceEnum.h"
#include "platform/ComModule.h"

namespace {

using namespace burnhub;

platform::ClassFactory<DeviceEnum> g_factory(ModuleLock());

platform::ComClassInfo Registration() {
  return platform::ComClassInfo{CLSID_BurnDeviceEnum, "Burnhub.DeviceEnum.1", "Burnhub.DeviceEnum",
                                "BurnDeviceEnum Class", "Both", ""};
}

}  // namespace

VMB_ONE_CLASS_SERVER(CLSID_BurnDeviceEnum, g_factory, ModuleLock(), Registration)
