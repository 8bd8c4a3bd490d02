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

// Whether every desktop Linux has the library `name` (the C and C++
// runtimes, the X client library, OpenGL's, ...): a disc need not carry it,
// and must not, since it goes with the machine's own drivers.
bool IsBaseSystemLibrary(const std::string& name);

// Where the dynamic linker finds the library `name` in the system's library
// folders; empty when it is in none. With `subfolder` ("gstreamer-1.0"),
// the module `name` in that folder of theirs.
std::filesystem::path FindSystemLibrary(const std::string& name, const std::string& subfolder = {});

// The system's libraries that `files` need, directly or not, and that are
// neither in `folder` (ours) nor base libraries, each once, in the order
// found. The libraries the base ones need are taken to be there too.
std::vector<std::filesystem::path> DesktopLibraries(const std::filesystem::path& folder,
                                                    const std::vector<std::filesystem::path>& files);

}  // namespace pcdisc
