#pragma once
// The descriptions and ranks of one folder (or of files of several folders),
// and the reading and writing of a folder's keyword and rank files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LargeBlock.h"
#include "vmbDesc/CvmbDescItem.h"
#include "vmbDesc/DescTypes.h"

// Raised by the file operations for a damaged file or a failed write; the
// exported load and save functions turn it into the result 0.
class CvmbDescFileError : public std::exception {
 public:
  explicit CvmbDescFileError(std::string what) : what_(std::move(what)) {}
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
};

class CvmbDescList {
 public:
  CvmbDescList();
  virtual ~CvmbDescList();
  CvmbDescList(const CvmbDescList&) = delete;
  CvmbDescList& operator=(const CvmbDescList&) = delete;

  int fnGetCount() const { return static_cast<int>(m_items.size()); }
  // The entry at `index`, or null when out of range; with `refresh` an entry
  // not yet refreshed takes its description from the picture's EXIF data.
  CvmbDescItem* fnGetAt(int index, int refresh);
  void fnRemoveAt(int index);
  void fnRemoveAll();
  // Room for `count` entries in all, so that adding the entries of a large
  // folder one by one does not move the list again and again.
  void fnReserve(int count);

  int fnAdd(const char* path, const std::string& text, const char* folder, emDescRank rank);
  int fnAdd(const char* path, emDescRank rank, const char* folder);
  int fnAdd(const CvmbDescItem& item);

  // Index of the entry of `path` or -1; adds an entry for a file that can
  // carry EXIF data when `addIfMissing` is set. Names compare without case;
  // the look-up goes through a table of the entries' names, so finding every
  // entry of a large folder stays linear.
  int fnFindItem(const char* path, int addIfMissing);
  // fnFindItem for each of `count` names in turn, the index of names[i] in
  // indexes[i]: the same indexes and entries as calling it name by name,
  // faster for the names of a whole folder. Made for bare file names (no
  // folder); a name with a folder, or a null one, is looked up through
  // fnFindItem in its turn.
  void fnFindItems(const char* const* names, size_t count, int addIfMissing, int* indexes);
  // The same in two steps, the first on any thread and in parts: each
  // name folded and hashed as the table files it (it reads nothing of the
  // list), then every name found or added in order as fnFindItems does.
  struct NameKey {
    std::string key;
    uint32_t hash = 0;
    bool bare = false;  // else looked up through fnFindItem in its turn
  };
  static void fnKeyNames(const char* const* names, size_t first, size_t last, NameKey* keys);
  void fnFindKeyedItems(const char* const* names, size_t count, const NameKey* keys, int addIfMissing,
                        int* indexes);

  void fnSetPath(const char* folder);
  void fnGetPath(std::string& folder) const { folder = m_strPath; }
  const std::string& Path() const { return m_strPath; }

  void fnSetIfUseJFIF_Desc_AsDefault(int use) { m_nUseJfifDesc = use; }
  int fnIfUseJFIF_Desc_AsDefault() const { return m_nUseJfifDesc; }

  void fnSetMode(emDescListMode mode) { m_mode = mode; }
  emDescListMode fnGetMode() const { return m_mode; }

  void fnUpdateDescFromFile(CvmbDescItem& item);

  // Reads (`load` non-zero) or writes the folder's files: 1 the keyword file,
  // 2 the rank file, 0 the keyword file and then, when that worked, the rank
  // file. 1 on success, 0 when a file could not be opened; raises
  // CvmbDescFileError for a damaged file or a failed write.
  int fnSerialize(int load, emDescListMode which);

  // Takes in what other processes wrote to the folder's files (`which` as
  // for fnSerialize) since this list last read or wrote them; a save under
  // the folder's lock calls it just before writing. Per file and name: what
  // this list changed since stays as it is now, everything else (including
  // entries other processes added, changed or removed) takes the files'
  // version. A list that never read a file counts every entry it holds as
  // its own change. Raises CvmbDescFileError, merging nothing of that file,
  // when a file on disk cannot be read whole.
  void fnMergeFilesOnDisk(emDescListMode which);

 protected:
  int fnSerialize_Desc(int load);
  int fnSerialize_Rank(int load);
  // The entries of a keyword file's or a rank file's bytes, taken in as
  // loading the file does; raise CvmbDescFileError for damaged bytes.
  void ReadDescData(std::string_view data);
  void ReadRankData(std::string_view data);
  void fnGetDescListIndex(std::vector<unsigned>* out) const;
  void fnGetRankListIndex(std::vector<unsigned>* out) const;

 private:
  // Appends an entry (keeping the name table up to date) and returns its
  // index.
  int Append(CvmbDescItem&& item);
  // Appends the entry fnFindItem adds for a bare name of `length` bytes
  // (the name as held, already cut), filed under `key` of hash `hash`; the
  // name table must be up to date.
  int AppendBareName(const char* name, size_t length, std::string_view key, uint32_t hash);
  // Brings the name table up to date with the entries; a table built afresh
  // has room for `names` names (at least the entries').
  void IndexNames(size_t names = 0);
  void ForgetNames();

  // One side file as this list last read or wrote it whole: the common
  // ground of a merge with what other processes wrote since, and the bytes a
  // save may replace without looking at them again.
  struct SeenFile {
    bool known = false;    // read or written whole, in the list's folder
    bool present = false;  // the file existed
    std::string bytes;
  };
  // Whether `data` reads whole as the keyword file (`part` DESCLIST_DESC) or
  // the rank file (DESCLIST_RANK).
  static bool ReadsWhole(std::string_view data, emDescListMode part);
  // Before a save replaces or removes `file`: an existing file that is not
  // the one seen and does not read whole is kept aside (raises
  // CvmbDescFileError when that fails).
  static void KeepAsideIfUnreadable(const std::filesystem::path& file, const SeenFile& seen,
                                    emDescListMode part);
  void MergeFileOnDisk(const char* name, const SeenFile& seen, emDescListMode part);

  // From 2 MB (some 6,000 entries) a large block, kept when the list lets it
  // go for the next large list.
  std::vector<CvmbDescItem, platform::LargeBlockAllocator<CvmbDescItem>> m_items;
  std::string m_strPath;
  SeenFile m_seenDesc;
  SeenFile m_seenRank;
  int m_nUseJfifDesc;
  emDescListMode m_mode;

  // The name table: the entries by folded file name (platform::FoldNoCase),
  // valid while m_namesIndexed is set and no entry's name has changed since
  // m_namesIndexedAt (CvmbDescItem::NameChanges). Open addressing over a
  // power-of-two number of slots, each holding a name's hash and its first
  // and last entries in list order (first -1: a free slot); m_sameName[i]
  // is the next entry of entry i's name, or -1. The names themselves are
  // the entries'.
  struct NameSlot {
    uint32_t hash;
    int32_t first;
    int32_t last;
  };
  // The first entry of the name folded to `key` (of hash `hash`), or -1.
  int FirstOfName(std::string_view key, uint32_t hash) const;
  // Files entry `index`, the last of the list, under `key`.
  void IndexName(int index, std::string_view key, uint32_t hash);
  // Room in the table for `names` names without growing it.
  void ReserveNames(size_t names);

  std::vector<NameSlot> m_nameSlots;
  std::vector<int32_t> m_sameName;
  size_t m_namesUsed = 0;  // slots in use
  bool m_namesIndexed = false;
  uint64_t m_namesIndexedAt = 0;
};

// True when every byte of the text is below 0x80 (an empty text is too).
bool IsAsciiText(const std::string& text);
