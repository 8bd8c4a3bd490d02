#pragma once
// Shortening of long paths for titles and labels: keeps the head (the first
// folder, or a network path's server and share) and the file name, and puts
// "/..." where folders were left out.

#include <string>

namespace appcore {

// Makes `path` fit into `maxLength` characters (changed in place):
// unchanged when it fits; "head/.../tail/name" while the head and the name
// fit; the name alone when only it fits; the name cut with "..." when even
// the name is too long.
void CompactPath(std::string& path, size_t maxLength);

}  // namespace appcore
