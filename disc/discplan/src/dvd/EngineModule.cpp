// The DVD authoring engine as an in-process component: the class the DVD
// compiler creates for its authoring and writer interfaces.
#include "dvd/DvdRecorderEngine.h"
#include "platform/ComModule.h"

namespace {

using namespace discplan;

platform::ServerLock g_lock;
platform::ClassFactory<DvdRecorderEngine> g_factory(g_lock);

platform::ComClassInfo Registration() {
  platform::ComClassInfo info;
  info.clsid = CLSID_DvdAuthoringEngine;
  info.progId = "DvdAuthoringEngine.DvdAuthoringEngine.1";
  info.versionIndependentProgId = "DvdAuthoringEngine.DvdAuthoringEngine";
  info.description = "DvdAuthoringEngine Class";
  info.threadingModel = "Apartment";
  return info;
}

}  // namespace

VMB_ONE_CLASS_SERVER(CLSID_DvdAuthoringEngine, g_factory, g_lock, Registration)
