// The Logkeeper in-process server: the log object's class factory and its
// self-registration.
#include "logkeeper/KLXLogCObj.h"
#include "platform/ComModule.h"

namespace {

using namespace logkeeper;

platform::ClassFactory<KLXLogCObj> g_factory(ModuleLock());

platform::ComClassInfo Registration() {
  return platform::ComClassInfo{CLSID_KLXLogCObj, kLogProgId, kLogVersionIndependentProgId, "KLXLogCObj Class",
                                "Apartment", platform::GuidToString(LIBID_LogkeeperLib), true};
}

}  // namespace

VMB_ONE_CLASS_SERVER(CLSID_KLXLogCObj, g_factory, ModuleLock(), Registration)
