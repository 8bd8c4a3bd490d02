/*
 * Copies a root name into a fixed buffer, zeroed first and cut to keep its ending null.
 */
#include "vfs/VfsRootInfo.h"

#include <cstring>

CVfsRootInfo::CVfsRootInfo() = default;

CVfsRootInfo::CVfsRootInfo(const char* rootName, int rootType) : type(rootType) { SetName(rootName); }

void CVfsRootInfo::SetName(const char* rootName) {
  std::memset(name, 0, sizeof(name));
  if (rootName) std::strncpy(name, rootName, sizeof(name) - 1);
}
