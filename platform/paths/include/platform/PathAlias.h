#pragma once
// Short names for paths that do not fit the fixed buffers of the flat
// interfaces.

#include <string>

namespace platform {

// A path no longer than the fixed buffers that names the same file, for
// readers whose records carry MAX_PATH bytes (a 255-byte name in a folder
// does not fit). A path that fits is answered as it is; a longer one gets a
// symbolic link to it in a folder private to this process (same extension,
// one link per path, removed when the process ends). Only for reading: a
// writer that replaces the file through a temporary would replace the link.
// Empty when no link could be made.
std::string ReadablePathAlias(const std::string& path);

}  // namespace platform
