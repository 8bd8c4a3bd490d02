// Starts as the program does when a scanner button starts it, and prints
// what the start read: whether it was a button start, the scanner, the
// event, whether that scanner could be chosen, and the session it ran in.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "K32SCAN/K32SCAN.h"
#include "scan/AcquireManager.h"

// SANE's test device sometimes leaves its reader's buffer behind when the
// process ends; that leak is the device's, not this code's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  scan::CAcquireManager manager;
  const BOOL launched = manager.InitSti(args);
  K32SCANINIT init{};
  const BOOL selected = k32ScanInit(&init) && manager.SelectStiSource(FALSE);
  const char* home = std::getenv("HOME");
  std::printf("launched=%d\nsource=%s\nevent=%s\nselected=%d\nhome=%s\nuid=%u\n", launched ? 1 : 0,
              manager.StiSourceName().c_str(), manager.StiEventName().c_str(), selected ? 1 : 0, home ? home : "",
              static_cast<unsigned>(getuid()));
  return 0;
}
