// Another program saving into the same folder, for the description library's
// tests of two processes at once:
//   vmbdesc_test_writer desc FOLDER PREFIX COUNT   saves PREFIX<i>.png's
//                                                  description "PREFIX<i>"
//   vmbdesc_test_writer rank FOLDER PREFIX COUNT   saves PREFIX<i>.png's
//                                                  rank 1 + i % 3
//   vmbdesc_test_writer setrank PATH RANK          saves one file's rank
// Exits with 0 when every save answered success, else with 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vmbDesc/vmbDesc.h"

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "setrank" && argc == 4) {
    return vmbDesc_SaveRank(nullptr, argv[2], static_cast<emDescRank>(std::atoi(argv[3]))) ? 0 : 1;
  }
  if ((what != "desc" && what != "rank") || argc != 5) {
    std::fprintf(stderr, "usage: vmbdesc_test_writer desc|rank FOLDER PREFIX COUNT\n");
    return 2;
  }
  const std::string folder = std::string(argv[2]) + "/";
  const std::string prefix = argv[3];
  const int count = std::atoi(argv[4]);
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    const std::string name = prefix + std::to_string(i);
    const std::string path = folder + name + ".png";
    const int ok = what == "desc" ? vmbDesc_SaveDesc(nullptr, path.c_str(), name.c_str())
                                  : vmbDesc_SaveRank(nullptr, path.c_str(), static_cast<emDescRank>(1 + i % 3));
    if (!ok) ++failures;
  }
  if (failures) std::fprintf(stderr, "%d saves failed\n", failures);
  return failures ? 1 : 0;
}
