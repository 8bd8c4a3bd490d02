#pragma once
// The process's open zip archives, each with the list of its entries as last
// read, under reference counts; the one user of the archive library. Lists
// archives, extracts single entries, adds and deletes entries, and passes
// password questions and failures on to a receiver (the zip source).

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/WinTypes.h"
#include "vfs/ZipLib.h"

// One entry of an archive: the name inside the archive with '/' separators
// (a folder ends with '/'), its local date and time, sizes and ratio.
struct ZIPENTRY {
  std::string name;
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  uint64_t size = 0;   // uncompressed
  uint64_t csize = 0;  // compressed
  int ratio = 0;       // csize * 100 / size (by csize when size is 0, by 1 when both are)
  bool IsFolder() const { return !name.empty() && name.back() == '/'; }
};

// The entries of a list by name, found in one look-up. It keeps positions in
// the list, so the list may grow but its names must not change.
class CZipEntryIndex {
 public:
  explicit CZipEntryIndex(const std::vector<ZIPENTRY>& entries)
      : m_set(0, Hash{&entries}, Equal{&entries}) {}
  // Position of the entry of that name (with case), or -1.
  long Find(std::string_view name) const {
    const auto it = m_set.find(name);
    return it == m_set.end() ? -1 : static_cast<long>(*it);
  }
  // Indexes the entry at `position`; false when its name is indexed already.
  bool Add(size_t position) { return m_set.insert(position).second; }
  void Clear() { m_set.clear(); }

 private:
  struct Hash {
    using is_transparent = void;
    const std::vector<ZIPENTRY>* entries;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    size_t operator()(size_t position) const { return (*this)((*entries)[position].name); }
  };
  struct Equal {
    using is_transparent = void;
    const std::vector<ZIPENTRY>* entries;
    std::string_view Name(size_t position) const { return (*entries)[position].name; }
    std::string_view Name(std::string_view name) const { return name; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const { return Name(a) == Name(b); }
  };
  std::unordered_set<size_t, Hash, Equal> m_set;
};

// The archive file as it was listed: a record of the same file unchanged
// need not be listed again.
struct ZIPFILEIDENTITY {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t writeNs = 0;
  int64_t changeNs = 0;
  bool operator==(const ZIPFILEIDENTITY&) const = default;
  // The identity of the file at `path`; false when it cannot be had.
  static bool Of(const std::string& path, ZIPFILEIDENTITY& out);
};

struct UnzipArchiveCloser {
  void operator()(UNZIPARCHIVE* archive) const { UnzCloseArchive(archive); }
};

struct ZIPARCHIVE {
  ZIPARCHIVE() = default;
  ZIPARCHIVE(const ZIPARCHIVE&) = delete;
  ZIPARCHIVE& operator=(const ZIPARCHIVE&) = delete;

  std::string path;
  std::vector<ZIPENTRY> entries;
  int refs = 0;
  int mode = 0;
  // Kept by the cache: the entries by name, the archive held open for
  // reading while the record lives, and the file as it was listed.
  CZipEntryIndex index{entries};
  std::unique_ptr<UNZIPARCHIVE, UnzipArchiveCloser> reader;
  ZIPFILEIDENTITY identity;
  std::chrono::steady_clock::time_point closedAt;  // when its last user closed it
};

// What the cache asks and tells its receiver.
class IZipArchiveReceiver {
 public:
  virtual ~IZipArchiveReceiver() = default;
  // Non-zero when a password was put into `buffer` (size bytes with its zero).
  virtual int OnZipPassword(const std::string& archive, const std::string& entry, char* buffer, int size) = 0;
  virtual void OnZipWriterPassword(const std::string& archive, const std::string& entry, char* buffer, int size) = 0;
  // A listing, extraction or addition failed with this result code (unzip
  // codes as they are, zip codes plus 10000). True when the user was told.
  virtual bool OnZipError(int code) = 0;
};

class CZipArchiveCache {
 public:
  CZipArchiveCache();
  ~CZipArchiveCache();
  CZipArchiveCache(const CZipArchiveCache&) = delete;
  CZipArchiveCache& operator=(const CZipArchiveCache&) = delete;

  // The program's cache.
  static CZipArchiveCache& Instance();

  // The open record of the archive (its count raised), or a new one listed
  // from the file; with `create`, a missing archive is made empty first.
  // Null when the archive is missing, cannot be read or cannot be listed;
  // an archive that cannot be listed is reported once (again only after the
  // file changed).
  ZIPARCHIVE* OpenArchive(const std::string& path, int mode, BOOL create);
  // The last close keeps the record aside for a short while, its archive
  // still open: the next open of the same file, unchanged, takes it back
  // without listing it.
  void CloseArchive(const std::string& path);
  // The entry of that name ('\\' read as '/'), or a folder known only through
  // an entry below it; compared with case.
  const ZIPENTRY* FindEntry(const ZIPARCHIVE* archive, const std::string& name) const;
  BOOL ExtractEntry(ZIPARCHIVE* archive, const std::string& entryName, const std::string& destination,
                    BOOL overwrite);
  // Stores the file or folder `sourcePath` under `entryName`, replacing an
  // entry of that name in the same write.
  BOOL AddEntry(ZIPARCHIVE* archive, const std::string& entryName, const std::string& sourcePath,
                int reserved = 0);
  // Stores several files and folders in one write of the archive (each
  // write copies the whole archive: adding many one at a time costs the
  // square of their number). `progress` hears how far the write is, 0 to
  // 1, and answers true to stop it: then nothing of these is stored and no
  // error is reported.
  struct NewEntry {
    std::string entryName;
    std::string sourcePath;
  };
  BOOL AddEntries(ZIPARCHIVE* archive, const std::vector<NewEntry>& entries,
                  const std::function<bool(double)>& progress = {});
  BOOL DeleteEntry(ZIPARCHIVE* archive, const std::string& entryName);
  void RegisterReceiver(IZipArchiveReceiver* receiver);
  IZipArchiveReceiver* GetReceiver() const { return m_receiver; }
  // Brings the entries of each folder together, each folder's own entry
  // first, and adds missing folder entries before their contents.
  static void GroupEntries(std::vector<ZIPENTRY>& entries);
  static BOOL WriteEmptyZip(const std::string& path);

  int GetLastResult() const { return m_lastResult; }
  // Records opened and not yet closed (those kept aside are not counted).
  size_t GetOpenCount() const { return m_archives.size(); }
  // How many times an archive was read and listed from its file.
  size_t GetListingCount() const { return m_listings; }

  // The listing's date numbers to a four-digit date, by the date order.
  static void DecodeListingDate(int order, unsigned d1, unsigned d2, unsigned d3, int& year, int& month,
                                int& day);

 private:
  BOOL ListArchive(ZIPARCHIVE* archive);
  // After the archive was written: its new file, listed.
  void Relist(ZIPARCHIVE* archive);
  // The listing failed: tells the receiver, unless it was told about this
  // file as it is.
  void ReportBrokenArchive(const ZIPARCHIVE& archive, int code);
  int RunZip(const ZIPOPTIONS& options, const std::string& archive, const std::vector<std::string>& names);
  void ReportError(int code);

  static int OnPrint(void* user, const char* text, unsigned long size);
  static int OnReplace(void* user, const char* path);
  static int OnUnzipPassword(void* user, char* buffer, int size, const char* prompt, const char* entry);
  static void OnListing(void* user, uint64_t size, uint64_t csize, unsigned ratio, unsigned d1, unsigned d2,
                        unsigned d3, unsigned hour, unsigned minute, char flag, const char* name);
  static int OnComment(void* user, char* buffer, int size);
  static int OnZipPassword(void* user, char* buffer, int size, const char* prompt, const char* entry);
  static int OnZipProgress(void* user, double done);

  // Closed records kept for a next open, the most recent first: a few, for
  // the operations of one command, so that an archive deleted meanwhile
  // does not stay open for long.
  static constexpr size_t kKeptArchives = 4;
  static constexpr std::chrono::seconds kKeptFor{10};
  void DropOldKept();

  std::list<std::unique_ptr<ZIPARCHIVE>> m_archives;
  std::list<std::unique_ptr<ZIPARCHIVE>> m_kept;
  std::map<std::string, ZIPFILEIDENTITY> m_reportedBroken;  // archives whose failed listing was told
  ZIPARCHIVE* m_current = nullptr;
  std::vector<size_t> m_folderEnds;  // scratch of the listing callback
  size_t m_listings = 0;
  UNZIPOPTIONS m_unzipOptions;
  ZIPOPTIONS m_zipOptions;
  UNZIPCALLBACKS m_unzipCallbacks;
  ZIPCALLBACKS m_zipCallbacks;
  const std::function<bool(double)>* m_zipProgress = nullptr;  // during AddEntries
  int m_lastResult = 0;
  IZipArchiveReceiver* m_receiver = nullptr;
};
