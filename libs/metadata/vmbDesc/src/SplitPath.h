#pragma once
// A full path split into its name and its folder (which ends in '/'), in the
// 260-byte buffers the library's rules are written for.

#include "k32Comm/PathHelpers.h"

namespace vmbdesc {

struct SplitPath {
  char name[MAX_PATH];
  char folder[MAX_PATH];
};

inline SplitPath Split(const char* path) {
  SplitPath s;
  kfdSplitPathname(path ? path : "", s.name, s.folder);
  return s;
}

}  // namespace vmbdesc
