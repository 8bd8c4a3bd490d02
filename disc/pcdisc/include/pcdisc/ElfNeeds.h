#pragma once
// The shared libraries a program or library names as needed (DT_NEEDED of
// a 64-bit little-endian ELF file), read from the file without loading it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pcdisc {

// The needed names in file order; nullopt when the file is no such ELF file
// or any of its tables lies outside it.
std::optional<std::vector<std::string>> ReadNeededLibraries(const std::filesystem::path& file);

// `roots` and every library they need, directly or not, that lies in
// `folder` (libraries found elsewhere are the system's), each once, roots
// first. A root that is missing or no ELF file is left out.
std::vector<std::filesystem::path> LibraryClosure(const std::filesystem::path& folder,
                                                  const std::vector<std::string>& roots);

}  // namespace pcdisc
