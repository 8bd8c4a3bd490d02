// Added to the test program of every display-free module: the program, with
// the module and all it links, must run without a GUI toolkit. A library
// that starts linking one shows here by name.

#include <gtest/gtest.h>

#include "ToolkitProbe.h"

namespace {
// Taken as the program starts: what it links. A library that a test opens by
// path later (a video driver for one file type) may bring its own, and when
// the whole program runs in one process that must not fail this check.
const std::set<std::string> g_linked = vmbtest::LoadedToolkitLibraries();
}  // namespace

TEST(DisplayFree, ProgramLoadsNoToolkit) {
  for (const std::string& file : g_linked) ADD_FAILURE() << "loaded: " << file;
}
