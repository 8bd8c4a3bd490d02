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

// Whether the system's library `name` goes on a disc beside the program's
// own: the toolkit's libraries do, since a desktop computer brings GTK,
// GLib, GStreamer and FFmpeg with its desktop but not this toolkit. Every
// other library of the system is the computer's.
bool IsCarriedSystemLibrary(const std::string& name);

// The system's libraries that `files` need, directly or not, that are not
// in `folder` (ours) and that a disc carries (IsCarriedSystemLibrary), each
// once, in the order found, as the files in the system's library folders.
std::vector<std::filesystem::path> CarriedSystemLibraries(const std::filesystem::path& folder,
                                                          const std::vector<std::filesystem::path>& files);

}  // namespace pcdisc
