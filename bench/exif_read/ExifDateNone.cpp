// Reads nothing: prints "-" for each file named on the command line. What
// a C++ program linked as libexiv2's tool is (the shared C++ runtime) costs
// to start and end, shown beside the readers' programs.

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string line = std::string(argv[i]).empty() ? "" : "-";
    std::printf("%s\n", line.c_str());
  }
  return 0;
}
