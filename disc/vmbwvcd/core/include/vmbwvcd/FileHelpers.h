#pragma once
// File and path helpers of the disc wizard: unique names in the work area,
// existence and size, name parts, joining with the 260-character limit,
// forced and recursive deletes, and copies into a folder with numbered
// names. Paths are native ('/').

#include <cstdint>
#include <string>
#include <string_view>

namespace vmbwvcd {

// The longest path the wizard's fixed buffers hold, with its NUL.
constexpr size_t kWvcdPathMax = 260;

// A new empty file "vmbXXXXX.<extension>" ("tmp" when the extension is
// empty) made with O_CREAT|O_EXCL in `folder` (the system temporary folder
// when `folder` does not exist), so that the name is this caller's alone.
// "" when no name could be made.
std::string MakeTempName(std::string_view folder, std::string_view extension);
// A new private folder "vmbXXXXX.tmp" (mode 0700) made in `root`; "" on
// failure (errno tells why).
std::string MakeTempFolder(std::string_view root);

// True when the path names a file or folder; `size` (when given) receives a
// file's size.
bool FileExists(std::string_view path, uint64_t* size = nullptr);

// The text after the last '/', at most 255 characters.
std::string FileNamePart(std::string_view path);
// FileNamePart without its extension; a name whose only dot is its first
// character is returned whole.
std::string FileTitle(std::string_view path);
// The text after the last dot of the whole path when that dot is not its
// first character, else "".
std::string FileExtension(std::string_view path);
// The folder of the path; `strip` removes its trailing '/' (never the root's).
std::string FolderPart(std::string_view path, bool strip);

// folder + '/' (when missing) + name, then "." + extension when one is given.
// When the whole would reach kWvcdPathMax characters the name is cut so that
// the path has kWvcdPathMax - 1 characters (when that leaves some of it).
std::string JoinPath(std::string_view folder, std::string_view name, const char* extension = nullptr);
// folder + '/' (when missing) + name, without the length rule.
std::string JoinFolderName(std::string_view folder, std::string_view name);

// Deletes a file (a link is deleted itself, never what it points to);
// `force` first makes a read-only file writable.
void DeleteFileForce(std::string_view path, bool force);
// Deletes a folder and everything below it and answers the number of files
// deleted. Links (to files or folders) are removed as links: nothing outside
// the folder is touched. 0 when the folder cannot be read.
int DeleteFolderTree(std::string_view folder);

// Copies `source` into `folder`: under `newName` when given, else under its
// own name, which with `numbered` becomes "<title>2.<ext>" ... "<title>9999.<ext>"
// when taken. An existing target is overwritten. True when the copy was made.
bool CopyIntoFolder(std::string_view folder, std::string_view source, bool numbered,
                    const char* newName = nullptr);

}  // namespace vmbwvcd
