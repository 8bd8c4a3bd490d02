// A module with two exports, loaded at run time by the module tests.
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int VmbTestAdd(int a, int b) { return a + b; }

extern "C" __attribute__((visibility("default"))) const char* VmbTestName() {
  // Uses the C library, so that its symbols are reachable from this module.
  return std::getenv("VMB_TEST_NO_SUCH_VARIABLE") ? "?" : "test module";
}
