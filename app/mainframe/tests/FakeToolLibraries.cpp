// Stand-ins of the stamp and slideshow disc libraries: each records its
// call as a line in the file named by VMB_FAKE_TOOL_LOG.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace {

void Record(const std::string& line) {
  if (const char* log = std::getenv("VMB_FAKE_TOOL_LOG")) std::ofstream(log, std::ios::app) << line << "\n";
}

}  // namespace

#ifdef FAKE_STAMPER
extern "C" __attribute__((visibility("default"))) int ksStampers(HINSTANCE, std::vector<std::string>* files, int mode,
                                                                 HWND) {
  std::string line = "ksStampers " + std::to_string(mode);
  for (const std::string& f : *files) line += " " + f;
  Record(line);
  return 0;
}
#else
extern "C" __attribute__((visibility("default"))) int WritdOridiVCD2(HWND, const char* package) {
  std::ifstream in(package, std::ios::binary);
  const bool readable = in.good() && in.peek() != EOF;
  Record(std::string("WritdOridiVCD2 ") + package + (readable ? " readable" : " missing"));
  return 1;
}
#endif
