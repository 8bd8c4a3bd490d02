#pragma once
// The descriptor with which a root is added to a source. Derived
// descriptors (search query, catalog and album roots) carry their own size.

#include "platform/WinTypes.h"

class CVfsRootInfo {
 public:
  CVfsRootInfo();
  CVfsRootInfo(const char* name, int type);
  virtual ~CVfsRootInfo() = default;

  // Copies the name, cut at 259 bytes.
  void SetName(const char* name);

  int type = -1;   // type of the source that shall hold the root
  int size = 272;  // size of the descriptor in bytes
  char name[MAX_PATH] = {};
};
