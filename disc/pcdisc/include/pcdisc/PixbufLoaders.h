#pragma once
// The toolkit's picture loaders for a disc: without them a player started
// on a machine without the toolkit cannot draw its theme's icons (most are
// SVG files). The disc carries the loader modules the system lists and a
// list of its own whose module paths are relative to the disc's root (the
// launcher's current folder), so that the disc plays wherever it is mounted.

#include <filesystem>
#include <string>
#include <vector>

namespace pcdisc {

struct PixbufLoaderSet {
  std::vector<std::filesystem::path> modules;  // the system's files
  std::string list;                            // the disc's loader list
};

// The loader list `systemList` (the text of the system's loaders.cache)
// with every module that `exists` kept and its path made `discFolder`/<file
// name>; entries of other modules are left out. `exists` is asked for each
// module path.
PixbufLoaderSet RewritePixbufLoaderList(const std::string& systemList, const std::string& discFolder,
                                        bool (*exists)(const std::filesystem::path&));

// The same for the system's own list, found in its library folders; empty
// when the system has none.
PixbufLoaderSet SystemPixbufLoaders(const std::string& discFolder);

}  // namespace pcdisc
