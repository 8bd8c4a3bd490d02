#pragma once
// The persistent thumbnail cache. One cache folder holds an index of cached
// folders ("vmcache.idx") and, per folder, an information file with the
// folder's item records ("vm%06d.inf") and a blob file with the compressed
// thumbnails ("vm%06d.cah"). In the in-folder mode each browsed folder keeps
// its own "vm.inf" and "vm.cah" and the index lives only in memory. The
// total size of the cached folders is kept under a limit by deleting the
// folders used least recently.
//
// The cache has no lock over its own state: its owner serialises calls. The
// named mutex shared with other instances and processes is held while the
// blob order is sorted. Every count, offset and length read from the files
// is checked against the file; a damaged entry is dropped, never trusted.
//
// Running copies of the program share one cache folder. Every change of the
// index is made under a lock between processes, on the index as it stands on
// disk (read again when another process replaced it), and the index is
// replaced whole, never rewritten in place. An entry is used by one process
// at a time: it holds the entry's lock while the entry is open, so no other
// process writes, evicts or removes it meanwhile (a second process finds the
// entry busy and goes on without it). The locks are files in the user's
// runtime folder; an entry's lasts only while it is held. Thumbnails are
// written without flushing to disk: a blob goes into free space before its
// record names it, and a place is freed on disk before it is reused, so a
// process killed at any moment leaves records that name their own
// thumbnails or none.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "browser/BrowserItemArray.h"
#include "platform/WinTypes.h"

namespace platform {
class FileLock;
}

// The 28-byte header of the index and of every information file.
struct CACHEHEADER {
  char magic[16] = {};
  uint16_t version = 0;
  uint16_t subVersion = 0;
  uint32_t recordSize = 0;
  uint32_t count = 0;

  void ResetIndex();
  void ResetInfo();
  bool IsIndex() const;
  bool IsInfo() const;
  void Encode(std::span<uint8_t, 28> out) const;
  void Decode(std::span<const uint8_t, 28> in);
};

struct CACHEFOLDERREC {
  std::string path;    // with trailing separator
  int32_t entry = 0;   // names the entry's two files
  FILETIME lastUse{};  // local time of the last opening
  int32_t size = 0;    // bytes of the two files at their last closing
  int32_t slot = -1;   // position in the index file; -1 while being deleted
};

namespace thumbcache {
constexpr size_t kHeaderSize = 28;
constexpr uint16_t kVersion = 8;
constexpr uint16_t kSubVersion = 5;
constexpr uint16_t kOldSubVersion = 0;
constexpr uint32_t kIndexRecordSize = 280;
constexpr uint32_t kOldIndexRecordSize = 276;
constexpr size_t kFolderPathBytes = 260;
constexpr size_t kInfoCountOffset = 28;
constexpr size_t kInfoRecordsOffset = 30;
constexpr size_t kInfoWideRecordsOffset = 34;
constexpr size_t kBlobFileHeaderSize = 12;
constexpr size_t kBlobHeaderSize = 16;
constexpr size_t kChunkHeaderSize = 8;
constexpr uint32_t kChunkSize = 65536;
constexpr uint32_t kWorkBufferSize = 102400;
// The largest thumbnail DIB the reader accepts.
constexpr uint32_t kMaxThumbnailBytes = 64u << 20;
constexpr int32_t kLargestEntry = 999999;
constexpr char kMutexName[] = "KavloSystemVimbra8.5CacheSystem";

// The index file's content as read: the header and the records that are
// live (slot other than -1), each given the slot of its new position. An
// index with an unknown version yields its header and no records. False
// when the file cannot be taken at all (cut off in its header).
bool ParseIndex(std::span<const uint8_t> file, CACHEHEADER* header,
                std::vector<CACHEFOLDERREC>* records);
// The current index file for the live records (slot other than -1), each
// record's slot set to its position in the file.
std::vector<uint8_t> EncodeIndex(std::vector<CACHEFOLDERREC>& records);
// From the first bytes of an information file (`head`, the header and the
// count: up to kInfoWideRecordsOffset bytes) and the file's size: how many
// records it stores and where they start. False when the header is not the
// current one, the count is cut off or the file is too short for it.
bool ParseInfoHead(std::span<const uint8_t> head, uint64_t fileSize, uint32_t* count, size_t* recordsAt);
// Reads the items of an information file (from its start) into `items`.
// False (items empty) when the header, the count or the records are damaged
// or any record's check value is wrong. An empty file gives no items.
bool ParseInfo(std::span<const uint8_t> file, CBrowserItemArray* items);

// Converts an information file of an older layout (the 8.0 one, or the
// oldest without magic) into the current form. False when the file is not
// of an older layout.
bool UpgradeInfo(std::span<const uint8_t> file, std::vector<uint8_t>* current);
constexpr size_t kRecordSize80 = 620;
constexpr size_t kOldestRecordSize = 600;

// Reads bytes of a blob file at an offset; false when they are not all there.
using BlobReadFn = std::function<bool(uint64_t offset, void* buffer, size_t size)>;
// Compresses a DIB into the stored blob form; false when the compressor fails.
bool CompressBlob(std::span<const uint8_t> dib, std::vector<uint8_t>* blob);
// Decodes the blob at `offset` of a blob file of `fileSize` bytes. Every
// length is checked before it is trusted: chunk counts must match the size,
// no chunk may hold more than 65536 bytes or more than the work buffer
// compressed, and the chunks must add up to the stored size.
bool DecodeBlob(const BlobReadFn& read, uint64_t fileSize, uint64_t offset,
                std::vector<uint8_t>* dib);
// The same for one blob read whole (CThumbnailCache::ReadBlob), on any
// thread: the blob's bytes stand for the file.
bool DecodeBlobBytes(std::span<const uint8_t> blob, std::vector<uint8_t>* dib);
}  // namespace thumbcache

class CThumbnailCache {
 public:
  CThumbnailCache();
  ~CThumbnailCache();
  CThumbnailCache(const CThumbnailCache&) = delete;
  CThumbnailCache& operator=(const CThumbnailCache&) = delete;

  // limitK: thousands of bytes, -1 when none was chosen.
  BOOL Open(const std::string& cacheFolder, int64_t limitK, BOOL inFolder);
  void Close();
  void SetSizeLimit(int64_t limitK);
  void SetCacheFolder(const std::string& folder, BOOL inFolder);
  void ClearAll();

  BOOL OpenFolder(const std::string& folder, BOOL inFolder);
  void CloseFolder();
  BOOL ReadFolderItems(CBrowserItemArray& model, BOOL dropNames);
  // Whether the open entry's file is long enough to hold `count` records.
  bool MayHoldItems(uint32_t count) const;
  // How many records the open entry's file has room for (0 without one).
  uint32_t RecordRoom() const;
  BOOL WriteFolderItems(CBrowserItemArray& model);
  BOOL GetCellSize(int* width, int* height);
  // Stores item `index`'s thumbnail. `packed`, when given, is that
  // thumbnail already in its blob form (thumbcache::CompressBlob of the
  // item's very bytes, made on another thread) and is written as it is.
  BOOL StoreThumbnail(CBrowserItemArray& model, int32_t index, int cellWidth, int cellHeight,
                      const std::vector<uint8_t>* packed = nullptr);
  // On success `dib` holds the thumbnail, or nothing when the blob file is
  // empty.
  BOOL ReadThumbnail(int32_t blobOffset, std::vector<uint8_t>* dib);
  // The same for a blob whose length its record gives: read with one call
  // (the other way when that fails).
  BOOL ReadThumbnail(int32_t blobOffset, int32_t blobLength, std::vector<uint8_t>* dib);
  // The stored bytes of that blob, read with one call and left compressed
  // (thumbcache::DecodeBlobBytes); false when they cannot be read.
  bool ReadBlob(int32_t blobOffset, int32_t blobLength, std::vector<uint8_t>* blob);
  // The same on another thread than the one storing thumbnails: the blob
  // file as it is now (it stays open for the reader when the cache moves
  // on), and a count that changes whenever a stored blob moves, a blob's
  // place is freed or the blob file changes. What was read is the item's
  // blob only while the count has not changed since the read was handed out.
  class File;
  std::shared_ptr<const File> BlobFile() const { return blob_; }
  uint64_t BlobPlaceChanges() const { return placeChanges_; }
  static bool ReadBlobFrom(const File* file, int32_t blobOffset, int32_t blobLength, std::vector<uint8_t>* blob);
  // The thumbnail of file `name` in the entry of another folder, read from
  // its files without opening the entry (the open entry stays open).
  BOOL PeekThumbnail(const std::string& folder, const std::string& name, BOOL inFolder,
                     std::vector<uint8_t>* dib);
  BOOL DropThumbnail(BROWSERITEM* item, BOOL clearSlot);
  void ResetThumbnails(CBrowserItemArray& model, BOOL clearSlot);
  BOOL RemoveFolder(const std::string& folder, BOOL keepRecords, BOOL inFolder);
  int HasCachedData(const std::string& folder, BOOL inFolder);
  BOOL GetFolderSize(const std::string& folder, int32_t* size);
  const std::string& GetEntryFolder() const { return entryFolder_; }
  int32_t FindFolder(const std::string& folder) const;

  // For tests and the catalog's properties.
  int64_t GetTotalSize() const { return total_; }
  int64_t GetSizeLimit() const { return limit_; }
  const std::vector<CACHEFOLDERREC>& Records() const { return records_; }
  const std::string& GetCacheFolder() const { return folder_; }
  std::vector<int32_t> BlobOrder() const { return order_; }

 private:
  using Lock = platform::FileLock;

  // The lock between processes over the index; the index is read again
  // when another process changed it. True without a lock in the in-folder
  // mode (no index file) or where no lock can be had at all.
  bool LockIndex(Lock* lock);
  void RefreshIndex();
  // Takes the entry's lock without waiting; false when another process
  // has the entry.
  bool LockEntry(const CACHEFOLDERREC& rec, bool inFolder, Lock* lock) const;
  std::string LockPath(const std::string& key) const;
  void StartEntryAfresh();

  std::string InfoPath(const CACHEFOLDERREC& rec, bool inFolder) const;
  std::string BlobPath(const CACHEFOLDERREC& rec, bool inFolder) const;
  bool ReadIndexFile();
  void WriteIndex(int32_t recordIndex, int32_t slot);
  int32_t AddRecord(const std::string& folder);
  void RemoveRecord(int32_t recordIndex);
  void Evict();
  bool CheckInfoFile(bool* rebuild, const std::string& path);
  void CloseFiles();
  void AdoptItems(CBrowserItemArray& model, bool dropNames);
  size_t RecordsBase() const;
  // Writes a record's blob place (offset, length, slot and check value)
  // from slots_, and with `clearName` empties its name; the rest of the
  // stored record stays as it is.
  bool WriteSlotPlace(int32_t slot, bool clearName = false);
  bool WriteItemRecord(BROWSERITEM* item);
  // The whole file again with its count in the wide form, the records on
  // disk and `item`'s record, the new last one.
  bool RewriteInfoFile(const BROWSERITEM& item);
  bool ReplaceInfoFile(std::span<const uint8_t> bytes);
  bool WriteBlobAt(uint64_t offset, std::span<const uint8_t> blob);
  bool MoveBlob(int32_t slot, int64_t to);
  void RemoveFromOrder(int32_t slot);

  std::string folder_;
  std::vector<CACHEFOLDERREC> records_;
  CACHEHEADER indexHeader_;
  int32_t current_ = -1;
  std::string entryFolder_;
  bool entryInFolder_ = false;
  std::unique_ptr<File> info_;
  std::shared_ptr<File> blob_;  // shared with the blob reads under way
  uint64_t placeChanges_ = 0;
  int64_t limit_ = 0;
  int64_t total_ = 0;
  bool inFolder_ = false;
  bool wideCount_ = false;  // the information file stores its count in 6 bytes
  // What the cache needs of each record of the open information file, by
  // slot. The records themselves are on disk (every change is written
  // through at once) and in the model, so no third copy is held.
  struct SlotState {
    int32_t blobOffset = -1;
    int32_t blobLength = 0;
    bool named = false;
  };
  std::vector<SlotState> slots_;
  // How many of slots_' first records are known to have a name: the
  // search for a free record starts after them.
  size_t named_ = 0;
  std::vector<int32_t> order_;       // slots with a blob, by ascending blob offset
  // How many of order_'s first blobs are known to lie back to back from the
  // blob file's header: the search for a gap starts after them.
  size_t packed_ = 0;
  std::vector<uint8_t> work_;
  std::vector<uint8_t> blobBytes_;  // a blob read whole, kept between reads
  HANDLE mutex_ = nullptr;
  std::unique_ptr<Lock> entryLock_;       // held while an entry is open
  std::array<int64_t, 4> indexStamp_{};    // the index file as last read or written
  std::map<std::string, FILETIME> used_;  // last uses noted here, kept over re-reads
};
