#pragma once
// Free functions for the paths of the file system manager.
//
// A virtual path is split at '/': its root is the text before the first '/'
// (empty for an absolute native path such as "/home/a/b.jpg", the root's
// name for a virtual source: "Search/IMG_1 (#1).jpg"), then folders and a
// name. A path inside a zip archive goes on behind the archive's file name:
// "/home/a/trip.zip/day1/img.jpg".

#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

constexpr char kVfsSeparator = '/';

// Empties the outs that are given, then: root = text before the first '/'
// (the whole path when there is none); rest = text after it; folder = rest up
// to its last '/'; name = text after the last '/' of rest (the whole rest when
// it has none). A path without '/' fills only the root.
void SplitVfsPath(std::string_view path, std::string* root, std::string* rest = nullptr,
                  std::string* folder = nullptr, std::string* name = nullptr);

// The folder that holds `path`: its root, '/', and its folder part. For a
// native path this is the parent folder ("/a/b.jpg" gives "/a", "/b.jpg"
// gives "/"); for a file directly below a virtual root it is the root itself.
std::string VfsParentFolder(std::string_view path);

// The file system's own wildcard rule: '?' takes one character, '*' runs to
// the next literal, letters compare without case. "*" and "*.*" match every
// name; "*.jpg" matches "photo.jpg" but not "a.b.jpg" (the '*' stops at the
// first '.').
BOOL MatchWildcard(std::string_view pattern, std::string_view name);

// The text before the last '.'; the whole text when there is none.
std::string RemoveFileExtension(std::string_view path);
// The text after the last '.'; empty when there is none or a '/' follows it.
std::string GetFileExtension(std::string_view path);
// The path has an extension and it equals `extension`, ignoring case.
BOOL HasExtension(std::string_view path, std::string_view extension);
// An existing native file (not a folder) whose extension is "zip", any case.
BOOL IsZipFile(std::string_view path);
// The native path exists (file or folder).
BOOL FileExists(std::string_view path);
// A native path (absolute POSIX path); virtual roots never begin with '/'.
bool IsNativeVfsPath(std::string_view path);

// Position of the first (`first` set) or last '/', -1 when none; left and
// right are filled only when one is found.
int SplitPathAtSlash(const std::string& path, BOOL first, std::string* left = nullptr,
                     std::string* right = nullptr);

// Appends '/' unless the text ends with one (an empty text becomes "/").
void AddTrailingSlash(std::string& path);
// Buffer forms: `size` is the buffer's size in bytes; a text that would not
// fit is left alone (FALSE).
BOOL AddTrailingSlashBuf(char* buffer, size_t size);
// Cuts one trailing '/', if any.
void RemoveTrailingSlash(std::string& path);
void RemoveTrailingSlashBuf(char* buffer);

// The file names of a DROPFILES block (20-byte header: offset of the names,
// a point, a non-client flag and a wide flag; then names each ended by a
// zero, an empty name ending the list). FALSE for a null or empty drop or a
// damaged block; names longer than 259 bytes are cut as the flat interfaces
// cut them.
BOOL GetDropFileList(const void* drop, size_t size, std::vector<std::string>& out);
