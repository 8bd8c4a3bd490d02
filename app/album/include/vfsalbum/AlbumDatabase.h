#pragma once
// The album's stored records and the database object that ties the data
// file (one record per file of the album) to the parallel ".index" file of
// display names.
//
// Display names are unique among the files in use, without letter case:
// the first file of a name keeps it, later ones are numbered
// "name (#1).ext", "name (#2).ext", ... A generated name is checked against
// every name met while the database is open, generated ones included, so a
// later file that really bears such a name never takes a name already given.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Files.h"
#include "platform/WinTypes.h"
#include "vfsalbum/RecordFile.h"

// Magics of the five files.
inline constexpr char kAlbumDataMagic[] = "VFS_DATABASE";
inline constexpr char kAlbumIndexMagic[] = "VMB_DB_INDEX";
inline constexpr char kAlbumNameIndexMagic[] = "VFS_DB_INX_N";
inline constexpr char kAlbumTimeIndexMagic[] = "VFS_DB_INX_T";
inline constexpr char kAlbumDirsMagic[] = "VFS_DB_DIRS_";

constexpr size_t kAlbumRecordSize = 856;
constexpr size_t kAlbumNameEntrySize = 268;
constexpr size_t kWatchedFolderSize = 1556;
constexpr size_t kAlbumPathField = 260;     // szFolder, szFileName, szDisplayName
constexpr size_t kWatchedPathField = 520;   // WATCHEDFOLDER::szPath

// One file of the album (856 bytes stored).
struct ALBUMRECORD {
  char szFolder[260];         // the file's folder, no trailing separator but for "/"
  char szFileName[260];
  WIN32_FIND_DATAA FindData;  // as the folder's listing gave it when recorded
  FILETIME ftModifiedLocal;   // last write, local time
  FILETIME ftTakenLocal;      // date taken (EXIF), else the last write; local time
};

// Entry i of the ".index" file describes data record i (268 bytes stored).
struct ALBUMNAMEENTRY {
  int32_t bFree = 1;  // 1: the data slot is free
  char szDisplayName[260] = {};
  int32_t nDuplicate = 0;  // the number put into a generated name; written, never read back
};

// One watched folder (1556 bytes stored).
struct WATCHEDFOLDER {
  char szPath[520];
  FILETIME ftLastScan;  // local time as a FILETIME; 0 = never scanned
  int32_t nFiles;       // media files found by the last scan, sub-folders included
  uint8_t reserved[1024];
};

// Byte-exact forms, little-endian, field by field. Decoding reads exactly
// the stored size (the caller checks that many bytes are there) and ends
// every text within its field.
void EncodeAlbumRecord(const ALBUMRECORD& record, uint8_t* out);
void DecodeAlbumRecord(const uint8_t* in, ALBUMRECORD* record);
void EncodeAlbumNameEntry(const ALBUMNAMEENTRY& entry, uint8_t* out);
void DecodeAlbumNameEntry(const uint8_t* in, ALBUMNAMEENTRY* entry);
void EncodeWatchedFolder(const WATCHEDFOLDER& folder, uint8_t* out);
void DecodeWatchedFolder(const uint8_t* in, WATCHEDFOLDER* folder);

// Copies a text into a fixed field with its terminator; FALSE (and the
// field left alone) when it does not fit. Nothing is ever cut.
BOOL CopyToField(char* field, size_t fieldSize, std::string_view text);
// The text of a fixed field, up to its first zero or the field's end.
std::string FieldText(const char* field, size_t fieldSize);

// The full path of a record: the folder, a separator unless the folder ends
// with one, the file name.
std::string AlbumRecordPath(const ALBUMRECORD& record);

// "%s (#%i).%s": the file name without its extension, the number and the
// extension (no dot added when the name has no extension).
std::string MakeNumberedName(std::string_view fileName, int number);

class CAlbumDatabase {
 public:
  CAlbumDatabase() = default;
  ~CAlbumDatabase();
  CAlbumDatabase(const CAlbumDatabase&) = delete;
  CAlbumDatabase& operator=(const CAlbumDatabase&) = delete;

  // 1 when both files are open; on failure both are closed and
  // GetOpenError() says why. The two files must belong together: data
  // records that the ".index" file has no entries for (an index lost,
  // emptied or older than the data) get entries again, each record that
  // names a file in use under a name made from its file name; an index that
  // has entries in use for records the data file lacks (the data file lost,
  // emptied or older than the index) is refused, and nothing either file
  // holds is changed, so that no later addition writes over it.
  int Open(const std::string& dataPath, const std::string& indexPath,
           std::string_view dataMagic = kAlbumDataMagic);
  // Why the last Open failed; empty after a successful one.
  const std::string& GetOpenError() const { return m_openError; }
  // How many entries the last Open had to make again from the data records.
  int GetRebuiltEntryCount() const { return m_rebuilt; }
  void Close();
  bool IsOpen() const { return m_open; }

  // Records the file in the first free slot under the given display name,
  // or under a unique name made from its file name when none is given or
  // the given one is in use by another file. The slot number, -1 when the
  // record cannot be stored (a name that cannot be made unique within its
  // field included).
  int AddRecord(const ALBUMRECORD& record, std::string_view displayName = {});
  // 1 and the record; 0 for a free slot or a number outside the table.
  BOOL ReadRecord(int number, ALBUMRECORD* out) const;
  // Frees the slot; the data record stays until the slot is used again.
  void DeleteRecord(int number);
  // Empty for a free slot or a number outside the table.
  std::string GetDisplayName(int number) const;
  bool IsInUse(int number) const;
  // Writes both files when they changed: the data first, then the index.
  BOOL Flush();
  // Records in the data file, in use or free.
  int GetRecordCount() const { return static_cast<int>(m_data.GetCount()); }
  // Number of the record in use under this display name (without case), -1.
  int FindDisplayName(std::string_view name) const;

 private:
  std::string MakeUniqueName(std::string_view fileName, int* duplicate);
  void NoteNameMet(const std::string& folded);
  int FailOpen(std::string why);
  // Gives the data records from the index's count on entries of their own.
  bool RebuildMissingEntries();

  CRecordFile m_data;
  CRecordFile m_index;
  bool m_open = false;
  std::string m_openError;
  int m_rebuilt = 0;
  std::vector<ALBUMNAMEENTRY> m_table;
  size_t m_freeHint = 0;  // no free slot lies below it
  // Folded display name of every entry in use -> its slot.
  std::unordered_map<std::string, int> m_inUse;
  // Folded names met while open (given out, or in use at opening) -> the
  // last number tried for that name as a base.
  std::unordered_map<std::string, int> m_met;
};
