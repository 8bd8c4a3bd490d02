#pragma once
// Small routines that the file commands and the batch conversions use to
// test, split, build and check paths and destinations. Paths use the native
// separator '/'; a root is "/" for a native path and "//server/share/" for
// a network path. None of them changes the path it tests except the out
// arguments and the in-place helpers.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

class CVfsManager;

namespace files {

// FALSE for a path of fewer than 5 characters or without '.'; else the text
// after the last '.' of the whole path compared with `extension` without
// letter case.
BOOL HasFileExtension(std::string_view path, std::string_view extension);

// The position of the last '.' of the last component, else the path's
// length. `extension` receives the path from there ("." alone when that is
// empty), `base` the path before it.
size_t SplitFileExtension(std::string_view path, std::string* extension, std::string* base);

// Length of the root: 1 for "/..."; for "//server/share/..." up to and
// including the '/' that ends the share name, the whole path when the
// server or share separator is missing; 0 for a relative path.
size_t GetRootPart(std::string_view path, std::string* root = nullptr);
// The root is not empty and nothing follows it.
BOOL IsRootPathOnly(std::string_view path);
// Removes every double quote.
void StripQuotes(std::string& path);
// Appends '/' to a non-empty path that does not end with one.
void AppendSeparator(std::string& path);
// Drops the last character and cuts at the last '/' (keeping the root
// whole) until `isFolder` answers true or the text is empty.
std::string FindExistingParentFolder(std::string_view path, const std::function<bool(const std::string&)>& isFolder);
// Number of decimal digits, 1 for 0.
int CountDigits(int64_t value);

// What IsValidFileName checks.
enum class NameCheck { Path = 0, NameOnly = 1, FolderOnly = 2 };
BOOL IsValidFileName(std::string_view path, BOOL allowWildcards, BOOL requireRoot, NameCheck mode,
                     BOOL shortNames);

// The output path of a conversion: an empty destination gives the source;
// a destination without folder takes the source's folder, one without name
// the source's name.
std::string BuildOutputPath(std::string_view source, std::string_view destination);

// out := path; FALSE when no file of that name exists. Otherwise the first
// free "<base>~<n><extension>" (an existing "~<digits>" suffix of the base
// replaced), kept within 127 characters (8.3 names: base and suffix within
// 8) or 259 with long names; TRUE. FALSE and out := path when no free name
// can be made. `exists` answers whether a path is taken.
BOOL MakeUniqueFileName(std::string_view path, std::string& out, BOOL longNames,
                        const std::function<bool(const std::string&)>& exists);

// Width and height fitted to a long side (whole-number arithmetic; any
// negative input gives -1 × -1).
struct SizeWH {
  int cx = 0;
  int cy = 0;
  bool operator==(const SizeWH&) const = default;
};
SizeWH ScaleToLongSide(int width, int height, int longSide);

// The logical screen size of a GIF file from its first 14 bytes.
BOOL ReadGifScreenSize(const std::string& path, int* width, int* height);

// Writes and removes a probe file in the folder (or the path's folder).
// The probe is made exclusively and never through a symbolic link.
BOOL IsFolderWritable(const std::string& path, BOOL isFolder);

// Deletes a file: 2 when it is missing, 1 deleted, 0 failed, -2 aborted.
// Without force it goes to the trash, with force it is removed for good
// through the file system manager (a read-only file made writable first).
int DeleteFileEx(CVfsManager& vfs, const std::string& path, BOOL force);

// The property sheets' size text: "1.00 KB (1,025 bytes)". The unit texts
// are those of the resource library's ids 25009 (bytes), 25010 (KB) and
// 25011 (MB), handed in by the caller.
struct SizeUnits {
  std::string bytes = " bytes";
  std::string kilo = " KB";
  std::string mega = " MB";
};
std::string FormatFileSize(int64_t size, const SizeUnits& units);

// The replace dialog's size text: "%i <bytes>" below 1024, "%.2f <KB>" up
// to 1048576, "%.2f <MB>" above; empty for a negative size.
std::string FormatReplaceSize(int64_t size, const SizeUnits& units);

}  // namespace files
