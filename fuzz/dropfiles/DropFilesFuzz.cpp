// Drop-file lists from outside (the clipboard, drags from other programs)
// as arbitrary bytes, read bare and with the drop-files header. A list that
// reads is written back as a bare list and as a headed one, and both read
// back to the same paths.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "appcommon/DropFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> block(data, size);
  for (bool withHeader : {false, true}) {
    std::vector<std::string> paths;
    if (!ParseDropFiles(block, withHeader, paths)) {
      if (!paths.empty()) std::abort();  // a refused block lists nothing
      continue;
    }
    if (paths.empty()) continue;  // an empty list is not written
    for (bool header : {false, true}) {
      size_t written = 0;
      HGLOBAL again = BuildDropFiles(paths, header, &written);
      if (!again) std::abort();
      std::vector<std::string> back;
      const bool ok = ParseDropFiles({static_cast<const uint8_t*>(again), written}, header, back);
      FreeDropFiles(again);
      if (!ok || back != paths) std::abort();
    }
  }
  return 0;
}
