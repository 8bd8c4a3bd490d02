#pragma once
// Where a batch conversion writes one picture: beside its source or in the
// destination folder, with the output format's extension, the prefix and
// suffix, and in the destination folder a free name when the name is taken
// and replacing is off.

#include <functional>
#include <string>

#include "metadata/BatchOptions.h"
#include "platform/WinTypes.h"

namespace metadata {

struct BatchOutputName {
  std::string path;      // the path to write
  std::string freePath;  // the name is taken: the free name found (empty when none)
  bool taken = false;    // the name is taken and replacing is off
  // The name would leave the folder it belongs in (a prefix or suffix
  // holding a separator, or a name of "." or ".."): nothing may be written.
  bool outsideFolder = false;
};

// `destination`: the destination folder ending with '/' (mode 1), else
// empty. `outputFormat` and `sourceFormat`: format ids; the extension
// changes when they differ. `exists` answers whether a path is taken.
BatchOutputName MakeBatchOutputName(const std::string& source, const std::string& destination,
                                    const BATCHOPTIONS& options, int outputFormat, int sourceFormat,
                                    BOOL longNames, const std::function<bool(const std::string&)>& exists);

}  // namespace metadata
