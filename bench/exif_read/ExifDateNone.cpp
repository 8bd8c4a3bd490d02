// Reads nothing: prints "-" for each file named on the command line. The
// floor the benchmark measures its two readers' programs against: a C++
// program of the same runtime that starts and ends.

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string line = std::string(argv[i]).empty() ? "" : "-";
    std::printf("%s\n", line.c_str());
  }
  return 0;
}
