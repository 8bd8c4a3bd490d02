// Added to the test program of every display-free module: the program, with
// the module and all it links, must run without a GUI toolkit. A library
// that starts linking one shows here by name.

#include <gtest/gtest.h>

#include "ToolkitProbe.h"

TEST(DisplayFree, ProgramLoadsNoToolkit) {
  for (const std::string& file : vmbtest::LoadedToolkitLibraries()) ADD_FAILURE() << "loaded: " << file;
}
