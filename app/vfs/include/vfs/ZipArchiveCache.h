#pragma once
// The process's open zip archives, each with the list of its entries as last
// read, under reference counts; the one user of the archive library. Lists
// archives, extracts single entries, adds and deletes entries, and passes
// password questions and failures on to a receiver (the zip source).

#include <list>
#include <memory>
#include <string>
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
  int size = 0;   // uncompressed
  int csize = 0;  // compressed
  int ratio = 0;  // csize * 100 / size (by csize when size is 0, by 1 when both are)
  bool IsFolder() const { return !name.empty() && name.back() == '/'; }
};

struct ZIPARCHIVE {
  std::string path;
  std::vector<ZIPENTRY> entries;
  int refs = 0;
  int mode = 0;
};

// What the cache asks and tells its receiver.
class IZipArchiveReceiver {
 public:
  virtual ~IZipArchiveReceiver() = default;
  // Non-zero when a password was put into `buffer` (size bytes with its zero).
  virtual int OnZipPassword(const std::string& archive, const std::string& entry, char* buffer, int size) = 0;
  virtual void OnZipWriterPassword(const std::string& archive, const std::string& entry, char* buffer, int size) = 0;
  // A listing, extraction or addition failed with this result code (unzip
  // codes as they are, zip codes plus 10000).
  virtual void OnZipError(int code) = 0;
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
  // Null when the archive is missing, cannot be read or cannot be listed.
  ZIPARCHIVE* OpenArchive(const std::string& path, int mode, BOOL create);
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
  BOOL DeleteEntry(ZIPARCHIVE* archive, const std::string& entryName);
  void RegisterReceiver(IZipArchiveReceiver* receiver);
  IZipArchiveReceiver* GetReceiver() const { return m_receiver; }
  // Brings the entries of each folder together, each folder's own entry
  // first, and adds missing folder entries before their contents.
  static void GroupEntries(std::vector<ZIPENTRY>& entries);
  static BOOL WriteEmptyZip(const std::string& path);

  int GetLastResult() const { return m_lastResult; }
  size_t GetOpenCount() const { return m_archives.size(); }

  // The listing's date numbers to a four-digit date, by the date order.
  static void DecodeListingDate(int order, unsigned d1, unsigned d2, unsigned d3, int& year, int& month,
                                int& day);

 private:
  BOOL ListArchive(ZIPARCHIVE* archive);
  int RunZip(const ZIPOPTIONS& options, const std::string& archive, const std::vector<std::string>& names);
  void ReportError(int code);

  static int OnPrint(void* user, const char* text, unsigned long size);
  static int OnReplace(void* user, const char* path);
  static int OnUnzipPassword(void* user, char* buffer, int size, const char* prompt, const char* entry);
  static void OnListing(void* user, uint64_t size, uint64_t csize, unsigned ratio, unsigned d1, unsigned d2,
                        unsigned d3, unsigned hour, unsigned minute, char flag, const char* name);
  static int OnComment(void* user, char* buffer, int size);
  static int OnZipPassword(void* user, char* buffer, int size, const char* prompt, const char* entry);

  std::list<std::unique_ptr<ZIPARCHIVE>> m_archives;
  ZIPARCHIVE* m_current = nullptr;
  std::unordered_set<std::string> m_listedNames;  // names of the listing under way
  UNZIPOPTIONS m_unzipOptions;
  ZIPOPTIONS m_zipOptions;
  UNZIPCALLBACKS m_unzipCallbacks;
  ZIPCALLBACKS m_zipCallbacks;
  int m_lastResult = 0;
  IZipArchiveReceiver* m_receiver = nullptr;
};
