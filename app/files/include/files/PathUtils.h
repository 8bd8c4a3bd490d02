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
#include "res/Vmb_Res.h"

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

// A question asked before a delete or after a failed one: the text id and
// the path that fills it; the answer (IDYES, IDNO, ...). A question box's
// Ask serves (it gives the remembered answer while its questions are off).
using DeleteQuestion = std::function<int(UINT textId, const std::string& path)>;
constexpr UINT kIdsAskDelete = res::Vmb_Res::text::AskDelete;
constexpr UINT kIdsDeleteFailed = res::Vmb_Res::text::DeleteFailed;
// DeleteFileEx after `askDelete` (when given) said Yes: No keeps the file
// (0), any other answer aborts (-2). A ".dcs" file takes its four plates
// (".c", ".m", ".y", ".k" of the same base) with it. When the file or a
// plate cannot be deleted, `askFailed` (when given) decides: Yes goes on
// (0), any other answer aborts (-2); without it the answer is 0 for the
// file and 1 for a plate.
int DeleteWithQuestions(CVfsManager& vfs, const std::string& path, BOOL force, const DeleteQuestion& askDelete,
                        const DeleteQuestion& askFailed);

// Texts recorded in the common library's pending error.
constexpr UINT kIdsBadDestinationRoot = res::Vmb_Res::text::BadDestinationRoot;
constexpr UINT kIdsBadDestinationDrive = res::Vmb_Res::text::BadDestinationDrive;
constexpr UINT kIdsNoSuchPicture = res::Vmb_Res::text::NoSuchPicture;
constexpr UINT kIdsNoPictureData = res::Vmb_Res::text::NoPictureData;
constexpr UINT kIdsGifModeRefused = res::Vmb_Res::text::GifModeRefused;
constexpr UINT kIdsNoGifLibrary = res::Vmb_Res::text::NoGifLibrary;
constexpr UINT kIdsUnknownFormat = res::Vmb_Res::text::UnknownFormat;
// Records the text `textId` (its %s filled with `argument`) as the pending
// error of the common library; without that text, the id itself with the
// argument.
void RecordErrorText(UINT textId, std::string_view argument = {});

// The kind of drive (DRIVE_FIXED, DRIVE_REMOVABLE, ...) that holds the
// destination: the mount that holds the deepest existing folder of an
// absolute path. 0 with 25028 recorded for a path without a root, with
// 25029 for an unknown drive or a network root that is not mounted.
UINT CheckDestinationDrive(const std::string& path);

// out := the normalised absolute form of path; FALSE and out := path when
// it cannot be made (empty, or too long for 260 characters).
BOOL GetFullLongPath(std::string& out, std::string_view path);

// out := path with its extension replaced by "." and the main extension
// of format `formatId` of the file-format library; FALSE for an unknown
// format.
BOOL ReplaceExtensionByFormat(std::string_view path, int formatId, std::string& out);

// How OpenImageFileData reports when it is not quiet: the message id to
// show, or 0 to show the pending error; and the screen's pixels per inch
// that stand in for a missing resolution.
struct ImageDataReport {
  std::function<void(UINT messageId)> report;
  int screenDpi = 96;
};
// Flags of OpenImageFileData: the low byte 0 is quiet (errors are only
// recorded); a second byte of 1 skips the extension test.
constexpr DWORD kOpenDataShowErrors = 0x01;
constexpr DWORD kOpenDataAnyExtension = 0x100;
// The format id of a picture file (from its extension) and, when
// `fileData` is given, its file-data record (the caller's, freed with
// k32FileFreeFileData) with missing resolutions set to the screen's.
BOOL OpenImageFileData(const std::string& path, int* format, HGLOBAL* fileData, DWORD flags,
                       const ImageDataReport& reporter = {});

// Re-encodes a GIF file through the GIF conversion library of the program
// folder: 1 on success, -1 on failure (the reason recorded).
int ConvertGifWithLibrary(const std::string& source, const std::string& target, int sourceMode, int targetMode,
                          SizeWH size, int method);
// The same with the library's file given (tests).
int ConvertGifWithLibraryAt(const std::string& library, const std::string& source, const std::string& target,
                            int sourceMode, int targetMode, SizeWH size, int method);

// The folder chooser of the browse library of the program folder, started
// at `pattern`: 1 when a folder was chosen (its path in the block *result,
// the caller's, freed with free()), 0 when not, -1 when the library or its
// entry is missing.
int16_t BrowseFolderByLib(HWND owner, const std::string& pattern, HGLOBAL* result, int option1, int option2);
int16_t BrowseFolderByLibAt(const std::string& library, HWND owner, const std::string& pattern, HGLOBAL* result,
                            int option1, int option2);

// The property sheets' size text: "1.00 KB (1,025 bytes)". The unit texts
// are the program's (bytes, KB and MB; appcore/SizeText.h names them),
// handed in by the caller.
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
