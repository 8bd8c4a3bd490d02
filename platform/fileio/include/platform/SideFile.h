#pragma once
// Writing the files the program keeps in a folder the user browses, and the
// one rule for symbolic links of every writer.
//
// A photo, or a file the user chose or keeps (settings, a catalog or a
// document opened by name), is written through its links: the file the link
// names changes and the link stays a link (AtomicFileWriter and
// WriteFileAtomic do that).
//
// A side file -- one the program itself names and keeps beside the user's
// pictures: description and rank files, album and catalog side files, the
// thumbnail cache, voice notes -- lives in a folder that may come from
// anyone (an archive, a shared folder, a stick). Its links are followed only
// while they end in the side file's own folder. A link out of it, to nothing
// or round in a circle is refused with SideFileLinkError() and nothing is
// written: neither outside the folder nor over the link, which may be the
// user's own doing and stays for them to look at.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>
#include <sys/types.h>

namespace platform {

// The error of a side file whose name is a link that leads out of its
// folder, or nowhere; its message says so in words a user can act on.
const std::error_category& SideFileCategory();
std::error_code SideFileLinkError();

// The file a writer of the side file `path` writes: `path`, or, when it is
// a symbolic link, the file its chain of links ends at, if that is in the
// real folder of `path` (folder links resolved). Fails with
// SideFileLinkError() otherwise.
bool ResolveSideFile(const std::filesystem::path& path, std::filesystem::path& out, std::error_code& ec);

// WriteFileAtomic for a side file: the content replaces the file that
// ResolveSideFile gives, whole or not at all.
bool WriteSideFileAtomic(const std::filesystem::path& path, std::span<const uint8_t> bytes, std::error_code& ec);
bool WriteSideFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::error_code& ec);

// Opens the side file `path` with open(2)'s `flags` and `mode`, at the name
// ResolveSideFile gives, without following a link put there meanwhile.
// Returns the descriptor, or -1 and `ec`.
int OpenSideFile(const std::filesystem::path& path, int flags, mode_t mode, std::error_code& ec);

}  // namespace platform
