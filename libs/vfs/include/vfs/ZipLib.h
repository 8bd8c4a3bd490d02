#pragma once
// The archive library under the zip archive cache: listing an archive entry
// by entry, extracting single entries with a password question, and adding
// and deleting entries, with the result codes of the classic zip and unzip
// libraries. Built on libzip.
//
// Calls must not overlap: the option records are process-wide, as the cache
// that drives this layer expects.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

// --- Unzip result codes --------------------------------------------------------
constexpr int UNZ_OK = 0;
constexpr int UNZ_WARNING = 1;         // e.g. an empty archive, a refused entry skipped
constexpr int UNZ_ERROR = 2;
constexpr int UNZ_BAD_ARCHIVE = 3;     // damaged archive, or an entry that names a place outside
constexpr int UNZ_NO_MEMORY = 4;
constexpr int UNZ_NO_ARCHIVE = 9;      // the archive is missing or is no zip archive
constexpr int UNZ_BAD_OPTIONS = 10;
constexpr int UNZ_NOT_FOUND = 11;      // no entry of the name asked for
constexpr int UNZ_DISK_FULL = 50;
constexpr int UNZ_EARLY_END = 51;
constexpr int UNZ_CANCELLED = 80;      // the password question was cancelled
constexpr int UNZ_UNSUPPORTED = 81;    // compression or encryption this build cannot read
constexpr int UNZ_BAD_PASSWORD = 82;

// --- Zip result codes (the cache reports them plus 10000) ----------------------
constexpr int ZIP_OK = 0;
constexpr int ZIP_ABORTED = 9;  // the progress callback asked to stop; the archive is as it was
constexpr int ZIP_BAD_ARCHIVE = 3;
constexpr int ZIP_NO_MEMORY = 4;
constexpr int ZIP_TEMP_FAILED = 10;
constexpr int ZIP_READ_FAILED = 11;
constexpr int ZIP_NOTHING_TO_DO = 12;
constexpr int ZIP_BAD_NAME = 13;
constexpr int ZIP_WRITE_FAILED = 14;
constexpr int ZIP_CREATE_FAILED = 15;
constexpr int ZIP_BAD_OPTIONS = 16;
constexpr int ZIP_OPEN_FAILED = 18;

// Longest entry name kept: the name field of an entry record holds 260 bytes
// with its terminating zero. Longer names are refused like unsafe ones.
constexpr size_t kZipEntryNameMax = 259;

// --- Unzip ---------------------------------------------------------------------
// An archive held open for reading, so that listing it and extracting from
// it read its directory once. Opened with UnzOpenArchive, given to calls in
// UNZIPOPTIONS::open and closed with UnzCloseArchive. It keeps reading the
// file it opened, even when the path is replaced meanwhile.
struct UNZIPARCHIVE;

// Null on failure, with the unzip result code in `result`.
UNZIPARCHIVE* UnzOpenArchive(const char* path, int* result);
void UnzCloseArchive(UNZIPARCHIVE* archive);

struct UNZIPOPTIONS {
  int listing = 0;           // report every entry through the listing callback
  int test = 0;              // read entries without writing them
  int overwrite = 0;         // replace existing files without asking
  int quiet = 0;
  int recreateFolders = 0;   // 0: every file lands directly in the target folder
  const char* archive = nullptr;
  const char* targetFolder = nullptr;
  // One entry written straight to this file instead of into the target
  // folder: a new file, or with `overwrite` one that replaces the file there
  // once the entry was read whole.
  const char* targetFile = nullptr;
  UNZIPARCHIVE* open = nullptr;  // read this open archive instead of opening `archive`
};

struct UNZIPCALLBACKS {
  void* user = nullptr;
  // Shows a text; answers its length.
  int (*print)(void* user, const char* text, unsigned long size) = nullptr;
  // Whether to replace an existing file (1 yes); asked only without overwrite.
  int (*replace)(void* user, const char* path) = nullptr;
  // Fills `buffer` (size bytes with its zero) with the entry's password;
  // answers 0 when a password was entered, -1 to cancel.
  int (*password)(void* user, char* buffer, int size, const char* prompt, const char* entry) = nullptr;
  // One listed entry: sizes, ratio in percent, the date as three numbers in
  // the order UnzipDateOrder() gives (the year with two digits), hour,
  // minute, a flag ('E' encrypted, ' ' otherwise) and the name.
  void (*listing)(void* user, uint64_t size, uint64_t csize, unsigned ratio, unsigned date1,
                  unsigned date2, unsigned date3, unsigned hour, unsigned minute, char flag,
                  const char* name) = nullptr;
};

// Order of the three date numbers of a listing: 0 month, day, year;
// 1 day, month, year; 2 year, month, day.
int UnzipDateOrder();

// Lists the archive (options->listing) or extracts the named entries into
// the target folder. Entry names that are absolute, climb out with ".." or
// are too long are never listed or written: listing skips them (result
// UNZ_WARNING) and asking for one gives UNZ_BAD_ARCHIVE.
int Wiz_SingleEntryUnzip(int includeCount, const char* const* include, int excludeCount,
                         const char* const* exclude, const UNZIPOPTIONS* options,
                         const UNZIPCALLBACKS* callbacks);

// --- Zip -----------------------------------------------------------------------
struct ZIPCALLBACKS {
  void* user = nullptr;
  int (*print)(void* user, const char* text, unsigned long size) = nullptr;
  // The archive comment: fills the buffer; answers 1.
  int (*comment)(void* user, char* buffer, int size) = nullptr;
  // Asked only when encryption is on (never by this program).
  int (*password)(void* user, char* buffer, int size, const char* prompt, const char* entry) = nullptr;
  // How far the writing of the archive is, 0 to 1; answers non-zero to stop
  // it (ZIP_ABORTED, the archive stays as it was).
  int (*progress)(void* user, double done) = nullptr;
};

struct ZIPOPTIONS {
  const char* rootFolder = nullptr;  // folder that relative source names start from
  int deleteEntries = 0;             // the names are entries to delete
  int systemAndHidden = 0;           // take hidden files too
  int encrypt = 0;                   // not supported: refused
  int recurse = 0;                   // not supported: refused
  int moveFiles = 0;                 // not supported: refused
  int level = 6;                     // 0 store ... 9 best
};

BOOL ZpInit(const ZIPCALLBACKS* callbacks);
BOOL ZpSetOptions(const ZIPOPTIONS* options);
// Adds the named files, each under its own file name, or, when a name is
// followed by "-in" and an entry name, under that entry name; an existing
// entry of that name is replaced in the same write. A folder gives a folder
// entry. With deleteEntries the names are entries to delete (exactly).
// The archive is rewritten through a temporary file, so a failure leaves it
// as it was. An archive left without entries stays as the empty archive.
int ZpArchive(int count, const char* archive, const char* const* names);

// --- Shared helpers ------------------------------------------------------------
// True when an entry name stays inside the folder it is extracted to: not
// empty, not absolute ('/', '\\' or a drive letter), no "." or ".." part, no
// NUL; '\\' counts as a separator. Names longer than kZipEntryNameMax are
// refused too.
bool IsSafeZipEntryName(std::string_view name);
// The 22-byte empty archive (the end record alone).
BOOL WriteEmptyZipFile(const std::string& path);
