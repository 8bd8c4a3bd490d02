#pragma once
// The one place that splits, joins, normalises and compares paths. Native
// paths use '/'; nothing else in the program hard-codes a separator.
//
// Letter case: paths compare exactly (Linux file names are case-sensitive);
// extensions, wildcards and the system's own names compare without case.
//
// Drives: the "drive" of a path is the mount point that holds it and the
// drive's root is that mount point's folder.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace platform {

inline constexpr char kPathSeparator = '/';

// --- Splitting -------------------------------------------------------------
// "a/b/c.jpg": folder "a/b", name "c.jpg", extension "jpg" (without the dot).
// A path without separator has an empty folder; "/c" has the folder "/".
std::string_view PathFolder(std::string_view path);
std::string_view PathName(std::string_view path);
// The text after the last '.' of the name; empty when the name has none.
// A leading dot counts (".jpg" has the extension "jpg"), as the system sees it.
std::string_view PathExtension(std::string_view path);
// The path without ".extension" (unchanged when the name has no '.').
std::string_view PathWithoutExtension(std::string_view path);
// True when the path's extension equals `ext` without case; `ext` may be given
// with or without its leading dot.
bool HasExtension(std::string_view path, std::string_view ext);

// --- Joining and separators ------------------------------------------------
// folder + one separator + name; an empty side gives the other one unchanged.
std::string JoinPath(std::string_view folder, std::string_view name);
bool HasTrailingSeparator(std::string_view path);
// Appends '/' unless present (an empty path becomes "/").
std::string AddTrailingSeparator(std::string_view path);
// Cuts one trailing '/', but never the root "/" itself.
std::string RemoveTrailingSeparator(std::string_view path);

// --- Normalising -----------------------------------------------------------
bool IsAbsolutePath(std::string_view path);
// Lexical clean-up: doubled separators, "." and ".." (".." above the root
// stays at the root; leading ".." of a relative path stays), no trailing '/'
// except for the root. An empty result is ".".
std::string NormalizePath(std::string_view path);
// The normalised absolute form, relative paths taken from the current folder.
std::string MakeAbsolutePath(std::string_view path);

// --- Comparing -------------------------------------------------------------
// Paths compare exactly, after normalisation. <0, 0, >0.
int ComparePaths(std::string_view a, std::string_view b);
inline bool SamePath(std::string_view a, std::string_view b) { return ComparePaths(a, b) == 0; }
// True when `path` is `folder` itself or lies below it (exact comparison).
bool IsPathInside(std::string_view path, std::string_view folder);
// Names compare without letter case where the system does so (its own side
// files, extensions). <0, 0, >0.
int CompareNames(std::string_view a, std::string_view b);
inline bool SameName(std::string_view a, std::string_view b) { return CompareNames(a, b) == 0; }

// --- Wildcards -------------------------------------------------------------
// Matches a name against a pattern of '*' (any run, also empty) and '?' (one
// character), without letter case. "*" and "*.*" match every name, also
// names without a dot; "*.jpg" matches "A.JPG" and "a.b.jpg".
bool MatchWildcard(std::string_view pattern, std::string_view name);
bool HasWildcards(std::string_view text);

// --- Fixed buffers of the flat C interfaces --------------------------------
// Copies `path` with its terminating zero into `buffer` (MAX_PATH bytes for
// the flat interfaces). A path that does not fit is refused: the buffer is
// left alone, the last error is ERROR_FILENAME_EXCED_RANGE, and the result
// is FALSE.
BOOL CopyPathToBuffer(std::string_view path, std::span<char> buffer);
template <size_t N>
BOOL CopyPathToBuffer(std::string_view path, char (&buffer)[N]) {
  return CopyPathToBuffer(path, std::span<char>(buffer, N));
}
inline bool FitsMaxPath(std::string_view path) { return path.size() < MAX_PATH; }

// --- Drives ----------------------------------------------------------------
// The mount point that holds `path` (the longest mount point that is a prefix
// of its absolute form, symbolic links of the existing part resolved). Empty
// when the mount table cannot be read.
std::string GetDriveRoot(std::string_view path);
// True when `path` is itself a drive's root (a mount point).
bool IsDriveRoot(std::string_view path);

}  // namespace platform

// Win32 shape of the full-path conversion: writes the normalised absolute
// path into `buffer`. Returns its length without the zero; when the buffer is
// too small, the size needed with the zero (and the buffer is untouched).
// `filePart`, when given, points at the name part inside the buffer.
DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
inline DWORD GetFullPathName(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart) {
  return GetFullPathNameA(fileName, bufferLength, buffer, filePart);
}
