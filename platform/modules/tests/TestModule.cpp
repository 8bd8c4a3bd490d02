// A module with two exports, loaded at run time by the module tests.
#include <cstdlib>
#include <string>

#include "platform/Export.h"

extern "C" VMB_EXPORT int VmbTestAdd(int a, int b) { return a + b; }

extern "C" VMB_EXPORT const char* VmbTestName() {
  // Uses the C library, so that its symbols are reachable from this module.
  return std::getenv("VMB_TEST_NO_SUCH_VARIABLE") ? "?" : "test module";
}

// Start-up and shut-down: each call is noted in VMB_TEST_MODULE_EVENTS ("A"
// attach, "D" detach), and VMB_TEST_REFUSE_START refuses the start-up.
struct HINSTANCE__;  // the loader's module handle type
extern "C" VMB_EXPORT int DllMain(HINSTANCE__*, unsigned reason, void*) {
  const char* before = std::getenv("VMB_TEST_MODULE_EVENTS");
  std::string events = before ? before : "";
  events += reason == 1 ? "A" : "D";
  setenv("VMB_TEST_MODULE_EVENTS", events.c_str(), 1);
  return reason == 1 && std::getenv("VMB_TEST_REFUSE_START") ? 0 : 1;
}
