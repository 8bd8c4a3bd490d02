/*
 * Keeps thumbnails of browsed folders on disk: an index of folders and, for each folder, a file of
 * fixed-size item records and a file of compressed blobs. Open reads the index, OpenFolder locks
 * and opens one entry, ReadFolderItems or WriteFolderItems ties the item model to its records,
 * StoreThumbnail finds room for blobs, and CloseFolder notes the size and evicts old entries. In
 * the in-folder mode the files lie in the browsed folders and no index file is used. slots_
 * mirrors each record's blob place and order_ lists slots by blob offset; both must agree with the
 * files before blob space is reused.
 */
#include "browser/ThumbnailCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "k32zlib/k32zlib.h"
#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "platform/FileLock.h"
#include "platform/FileTimeEpoch.h"
#include "platform/Files.h"
#include "platform/KnownFolders.h"
#include "platform/ObjectName.h"
#include "platform/Paths.h"
#include "platform/SideFile.h"
#include "platform/Sync.h"

namespace br = browser_record;
using namespace thumbcache;

namespace {

constexpr char kIndexMagic[16] = "VMB_CACHE_INDEX";
constexpr char kInfoMagic[16] = "VMB_CACHE_INFO ";
constexpr uint8_t kBlobMagic[4] = {'V', 'M', 'C', 0};
constexpr char kIndexName[] = "vmcache.idx";
// Both limits are in bytes. The default applies when Open is given -1, the other when SetSizeLimit
// is given -1.
constexpr int64_t kDefaultLimit = 2'000'000'000;
constexpr int64_t kNoLimit = 1'000'000'000'000;
// How long a change of the index waits for another process's change.
constexpr int kIndexLockTimeoutMs = 10000;

FILETIME NowLocal() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A FILETIME counts steps of 100 nanoseconds, hence the division before the shift from the Unix
  // epoch to the FILETIME one.
  const uint64_t ticks =
      static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100) +
      static_cast<uint64_t>(platform::kUnixEpochAsFileTime);
  FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  FILETIME local{};
  if (!FileTimeToLocalFileTime(&utc, &local)) return utc;
  return local;
}

uint64_t Ticks(const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; }

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What tells one version of a file from the next: device, inode, size and
// change time (the index is replaced whole, so each version is a new inode).
std::array<int64_t, 4> Stamp(const struct stat& st) {
  return {static_cast<int64_t>(st.st_dev), static_cast<int64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

std::array<int64_t, 4> StampOf(const std::string& path) {
  struct stat st;
  // A missing file gives all zeros, the same stamp that ReadIndexFile leaves when there is no
  // index, so RefreshIndex sees no change for as long as the file stays absent.
  if (::stat(path.c_str(), &st) != 0) return {};
  return Stamp(st);
}

// A folder named by its device and inode, so that every spelling of its path
// (links, a trailing separator) gives the same lock.
std::string FolderKey(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return folder;
  return std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino);
}

void RemoveFile(const std::string& path) {
  if (!path.empty()) ::DeleteFileA(path.c_str());  // a failure leaves the file; nothing depends on it
}

// The cache's own side file in a browsed folder, found without letter case
// (a folder copied from another system may hold "VM.INF"); written under its
// own name when there is none.
std::string FindSideFile(const std::string& folder, const char* name) {
  // The folder must end in a separator, since the name is appended as it is. The exact spelling is
  // tried first, so the folder is listed only when that file is absent.
  const std::string exact = folder + name;
  if (FileExists(exact)) return exact;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string found = it->path().filename().string();
    if (platform::SameName(found, name) && it->is_regular_file(ec)) return folder + found;
  }
  return exact;
}

void EncodeFolderRecord(const CACHEFOLDERREC& rec, uint8_t* p) {
  // The zero fill and the cut at kFolderPathBytes - 1 guarantee a zero after the path, without
  // which ParseIndex skips the record. The caller provides kIndexRecordSize bytes at p.
  std::memset(p, 0, kIndexRecordSize);
  std::memcpy(p, rec.path.data(), std::min(rec.path.size(), kFolderPathBytes - 1));
  platform::StoreLE32(p + 260, static_cast<uint32_t>(rec.entry));
  platform::StoreLE32(p + 264, rec.lastUse.dwLowDateTime);
  platform::StoreLE32(p + 268, rec.lastUse.dwHighDateTime);
  platform::StoreLE32(p + 272, static_cast<uint32_t>(rec.size));
  platform::StoreLE32(p + 276, static_cast<uint32_t>(rec.slot));
}

}  // namespace

// --- Header -----------------------------------------------------------------

void CACHEHEADER::ResetIndex() {
  std::memcpy(magic, kIndexMagic, sizeof(magic));
  version = kVersion;
  subVersion = kSubVersion;
  recordSize = kIndexRecordSize;
  count = 0;
}

void CACHEHEADER::ResetInfo() {
  std::memcpy(magic, kInfoMagic, sizeof(magic));
  version = kVersion;
  subVersion = kSubVersion;
  recordSize = br::kSize;
  count = 0;
}

bool CACHEHEADER::IsIndex() const { return std::memcmp(magic, kIndexMagic, sizeof(magic)) == 0; }
bool CACHEHEADER::IsInfo() const { return std::memcmp(magic, kInfoMagic, sizeof(magic)) == 0; }

// The layout is 16 bytes of magic, two 16-bit versions, the 32-bit record size and the 32-bit
// count, 28 bytes in all. The numbers are little-endian whatever the host, and Decode must read
// the same places.
void CACHEHEADER::Encode(std::span<uint8_t, 28> out) const {
  std::memcpy(out.data(), magic, sizeof(magic));
  platform::StoreLE16(out.data() + 16, version);
  platform::StoreLE16(out.data() + 18, subVersion);
  platform::StoreLE32(out.data() + 20, recordSize);
  platform::StoreLE32(out.data() + 24, count);
}

void CACHEHEADER::Decode(std::span<const uint8_t, 28> in) {
  std::memcpy(magic, in.data(), sizeof(magic));
  version = platform::LoadLE16(in.data() + 16);
  subVersion = platform::LoadLE16(in.data() + 18);
  recordSize = platform::LoadLE32(in.data() + 20);
  count = platform::LoadLE32(in.data() + 24);
}

// --- Parsers ----------------------------------------------------------------

bool thumbcache::ParseIndex(std::span<const uint8_t> file, CACHEHEADER* header,
                            std::vector<CACHEFOLDERREC>* records) {
  // False means that the bytes are too short even for a header or a count. True may still come
  // with no records, for another version's index or a damaged header. The records taken have
  // distinct paths and distinct entry numbers.
  records->clear();
  header->ResetIndex();
  const bool current = file.size() >= 16 && std::memcmp(file.data(), kIndexMagic, 16) == 0;
  platform::ByteReader in(file);
  size_t recordSize = kIndexRecordSize;
  uint32_t count = 0;
  if (current) {
    if (file.size() < kHeaderSize) return false;
    header->Decode(std::span<const uint8_t, 28>(file.data(), kHeaderSize));
    if (header->version != kVersion ||
        (header->subVersion != kSubVersion && header->subVersion != kOldSubVersion))
      return true;  // another version's index: its header stays, its records are not taken
    if (header->recordSize != kIndexRecordSize) {
      header->ResetIndex();  // a damaged header: the index starts afresh
      return true;
    }
    in.Seek(kHeaderSize);
    count = header->count;
  } else {
    // The oldest layout: a count, then records without their slot.
    count = in.U32();
    if (!in.Ok()) return false;
    recordSize = kOldIndexRecordSize;
    header->version = 7;
    header->subVersion = 0;
    header->recordSize = kOldIndexRecordSize;
  }
  // A count beyond the file takes the records that are there.
  count = static_cast<uint32_t>(std::min<size_t>(count, in.Remaining() / recordSize));
  // This counts places in the file, including those of records skipped below. AddRecord uses it as
  // the upper bound for a new slot.
  header->count = count;
  for (uint32_t i = 0; i < count; ++i) {
    auto bytes = in.Bytes(recordSize);
    const uint8_t* p = bytes.data();
    const void* nul = std::memchr(p, 0, kFolderPathBytes);
    CACHEFOLDERREC rec;
    rec.entry = static_cast<int32_t>(platform::LoadLE32(p + 260));
    rec.lastUse = FILETIME{platform::LoadLE32(p + 264), platform::LoadLE32(p + 268)};
    // A negative size is taken as 0, so that it cannot lower the total that eviction compares with
    // the limit.
    rec.size = std::max(0, static_cast<int32_t>(platform::LoadLE32(p + 272)));
    const int32_t slot = recordSize == kIndexRecordSize ? static_cast<int32_t>(platform::LoadLE32(p + 276)) : 0;
    // Slot -1 marks a folder that was removed. The oldest layout has no slot field, so its records
    // pass with 0; a path that is empty or has no closing zero is useless in either layout.
    if (!nul || nul == p || slot == -1) continue;
    rec.path.assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(nul) - p);
    if (rec.entry < 0 || rec.entry > kLargestEntry) continue;
    // Two folders never share an entry's files, and a folder has one entry.
    const bool clash = std::any_of(records->begin(), records->end(), [&](const CACHEFOLDERREC& r) {
      return r.entry == rec.entry || r.path == rec.path;
    });
    if (clash) continue;
    // The stored slot only decides whether the record is kept. Its new slot is its position among
    // the kept records, which is how EncodeIndex numbers them as well.
    rec.slot = static_cast<int32_t>(records->size());
    records->push_back(std::move(rec));
  }
  return true;
}

std::vector<uint8_t> thumbcache::EncodeIndex(std::vector<CACHEFOLDERREC>& records) {
  // Changes its argument: records marked -1 are left out and the others are renumbered without
  // gaps. Slots 0, -1, 2 become 0, -1, 1, and the header's count is 2. The header is encoded last
  // because the count is known only then.
  std::vector<uint8_t> bytes(kHeaderSize);
  int32_t position = 0;
  for (auto& rec : records) {
    if (rec.slot == -1) continue;
    rec.slot = position++;
    const size_t at = bytes.size();
    bytes.resize(at + kIndexRecordSize);
    EncodeFolderRecord(rec, bytes.data() + at);
  }
  CACHEHEADER header;
  header.ResetIndex();
  header.count = static_cast<uint32_t>(position);
  header.Encode(std::span<uint8_t, 28>(bytes.data(), kHeaderSize));
  return bytes;
}

bool thumbcache::ParseInfoHead(std::span<const uint8_t> head, uint64_t fileSize, uint32_t* count,
                               size_t* recordsAt) {
  *count = 0;
  *recordsAt = kInfoRecordsOffset;
  // The head may be just the start of the file, while fileSize is the length of the whole. A head
  // longer than the file cannot belong to it.
  if (head.size() < kHeaderSize || fileSize < head.size()) return false;
  CACHEHEADER header;
  header.Decode(std::span<const uint8_t, 28>(head.data(), kHeaderSize));
  if (!header.IsInfo() || header.version != kVersion || header.subVersion != kSubVersion ||
      header.recordSize != br::kSize)
    return false;
  platform::ByteReader in(head);
  in.Seek(kInfoCountOffset);
  // The count takes 2 bytes, or 6 in the wide form, so the records begin wherever the reader
  // stands afterwards.
  if (!ReadArchiveCount(in, count)) return false;
  *recordsAt = in.Position();
  // Dividing the room by the record size avoids a product with a count that is not yet checked.
  // With room for 3 records and a part of a fourth, a count of 4 is refused.
  return (fileSize - *recordsAt) / br::kSize >= *count;
}

namespace {

// Every record's check value must match its blob place; false (items
// empty) when one does not.
bool ChecksValid(CBrowserItemArray* items) {
  for (int32_t i = 0; i < items->GetSize(); ++i) {
    if (!BrowserItemCheckValid(*items->GetItem(i))) {
      items->RemoveAll();
      return false;
    }
  }
  return true;
}

}  // namespace

bool thumbcache::ParseInfo(std::span<const uint8_t> file, CBrowserItemArray* items) {
  items->RemoveAll();
  // An empty file is an entry without items, not a damaged one.
  if (file.empty()) return true;
  uint32_t count = 0;
  size_t at = 0;
  if (!ParseInfoHead(file.first(std::min(file.size(), kInfoWideRecordsOffset)), file.size(), &count, &at))
    return false;
  // ParseInfoHead has already shown that all the records lie inside the file, which is why the
  // copy below has no bounds check of its own.
  const bool read = items->LoadRecords(count, [&](uint8_t* bytes, size_t first, size_t records) {
    std::memcpy(bytes, file.data() + at + first * br::kSize, records * br::kSize);
    return true;
  });
  return read && ChecksValid(items);
}

bool thumbcache::UpgradeInfo(std::span<const uint8_t> file, std::vector<uint8_t>* current) {
  // Two layouts are accepted: the one with the magic and the old subversion, and the oldest, which
  // has no magic and begins with a 16-bit count. On failure the output stays empty, and
  // CheckInfoFile then has the entry made afresh.
  current->clear();
  const bool hasMagic = file.size() >= 16 && std::memcmp(file.data(), kInfoMagic, 16) == 0;
  platform::ByteReader in(file);
  size_t recordSize = kOldestRecordSize;
  uint32_t count = 0;
  if (hasMagic) {
    CACHEHEADER header;
    if (file.size() < kHeaderSize) return false;
    header.Decode(std::span<const uint8_t, 28>(file.data(), kHeaderSize));
    if (header.version != kVersion || header.subVersion != kOldSubVersion) return false;
    in.Seek(kInfoCountOffset);
    recordSize = kRecordSize80;
    if (!ReadArchiveCount(in, &count)) return false;
  } else {
    count = in.U16();
    if (!in.Ok()) return false;
  }
  // A count beyond the file takes the records that are there.
  count = static_cast<uint32_t>(std::min<size_t>(count, in.Remaining() / recordSize));
  CBrowserItemArray items;
  if (!items.SetSize(static_cast<int32_t>(count))) return false;
  // The last offset is included: 0 to 259 copies 260 bytes. Both layouts keep the taken ranges at
  // the same offsets as the current record.
  auto takeOver = [](uint8_t* to, const uint8_t* from, size_t first, size_t last) {
    std::memcpy(to + first, from + first, last - first + 1);
  };
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* old = in.Bytes(recordSize).data();
    // Each record starts as an encoded fresh item, so a field that the old layout lacks, or that
    // is not copied below, holds its initial value.
    BROWSERITEM fresh;
    InitBrowserItem(&fresh);
    std::array<uint8_t, br::kSize> record;
    EncodeBrowserItem(fresh, record);
    // The old name, in both name fields.
    takeOver(record.data(), old, 0, 259);
    std::memcpy(record.data() + br::kTarget, old, 260);
    if (hasMagic) {
      takeOver(record.data(), old, 520, 583);
      takeOver(record.data(), old, 588, 595);
      takeOver(record.data(), old, 600, 615);
      // An address saved in a file means nothing to this process, so the pointer field is cleared
      // before the record is decoded.
      platform::StoreLE32(record.data() + br::kThumbPointer, 0);
    } else {
      takeOver(record.data(), old, 520, 559);
      takeOver(record.data(), old, 568, 583);
    }
    BROWSERITEM* item = items.GetItem(static_cast<int32_t>(i));
    DecodeBrowserItem(record, item);
    // No slot yet: ReadFolderItems numbers the items by their position when it reads the converted
    // file.
    item->nCacheSlot = -1;
    if (!hasMagic) {
      item->thumb.Clear();
      item->nBlobOffset = static_cast<int32_t>(platform::LoadLE32(old + 584));
      item->nBlobLength = 0;
      SetBrowserItemCheck(item);
      item->nDescIndex = -1;
      item->bVanished = 1;
      item->bCounted = static_cast<int32_t>(platform::LoadLE32(old + 596));
    }
  }
  if (!hasMagic) {
    // The oldest layout kept no blob lengths: each runs to the next blob.
    for (int32_t i = 0; i + 1 < items.GetSize(); ++i) {
      BROWSERITEM* item = items.GetItem(i);
      const BROWSERITEM* next = items.GetItem(i + 1);
      if (item->nBlobOffset >= 0 && next->nBlobOffset >= 0) {
        // Offsets 100, 600 and 900 give lengths 500 and 300, and the last item keeps 0. Descending
        // offsets give a negative length, which AdoptItems later refuses as it does one that is
        // too short.
        item->nBlobLength = static_cast<int32_t>(int64_t{next->nBlobOffset} - item->nBlobOffset);
        SetBrowserItemCheck(item);
      }
    }
    // The last item with an offset but no length is removed, as nothing after it tells where its
    // blob ends. Others with length 0, whose next item had no blob, stay and lose their blob place
    // in AdoptItems.
    for (int32_t i = items.GetSize() - 1; i >= 0; --i) {
      const BROWSERITEM* item = items.GetItem(i);
      if (item->nBlobOffset != -1 && item->nBlobLength == 0) {
        items.RemoveAt(i);
        break;
      }
    }
  }
  CACHEHEADER header;
  header.ResetInfo();
  header.count = static_cast<uint32_t>(items.GetSize());
  current->resize(kHeaderSize);
  header.Encode(std::span<uint8_t, 28>(current->data(), kHeaderSize));
  items.Store(*current);
  return true;
}

bool thumbcache::CompressBlob(std::span<const uint8_t> dib, std::vector<uint8_t>* blob) {
  // The blob is a header of four 32-bit fields (magic, zero, raw size, number of chunks), then for
  // each chunk its raw length, its packed length and the packed bytes. DecodeBlob relies on this
  // order. On failure the output is empty.
  blob->clear();
  if (dib.size() > kMaxThumbnailBytes) return false;
  const uint32_t size = static_cast<uint32_t>(dib.size());
  // A size that is an exact multiple of kChunkSize gets one more, empty chunk: two full chunks of
  // data make 3. DecodeBlob computes the number the same way and refuses another one.
  const uint32_t chunks = size / kChunkSize + 1;
  const uLong capacity = compressBound(kChunkSize);
  blob->reserve(kBlobHeaderSize + size_t{chunks} * (kChunkHeaderSize + capacity));
  blob->insert(blob->end(), std::begin(kBlobMagic), std::end(kBlobMagic));
  platform::AppendLE32(*blob, 0);
  platform::AppendLE32(*blob, size);
  platform::AppendLE32(*blob, chunks);
  for (uint32_t k = 0; k < chunks; ++k) {
    const uint32_t done = k * kChunkSize;
    const uint32_t length = std::min(kChunkSize, size - done);
    const size_t at = blob->size();
    // Room for the worst case is made first, and the vector is cut back once the packed length is
    // known. The next chunk then starts right behind this one.
    blob->resize(at + kChunkHeaderSize + capacity);
    int packed = static_cast<int>(capacity);
    if (kzCompress(static_cast<int>(length), dib.data() + done, &packed,
                   blob->data() + at + kChunkHeaderSize) != 1 ||
        packed < 0 || static_cast<uLong>(packed) > capacity) {
      blob->clear();
      return false;
    }
    platform::StoreLE32(blob->data() + at, length);
    platform::StoreLE32(blob->data() + at + 4, static_cast<uint32_t>(packed));
    blob->resize(at + kChunkHeaderSize + static_cast<size_t>(packed));
  }
  return true;
}

bool thumbcache::DecodeBlob(const BlobReadFn& read, uint64_t fileSize, uint64_t offset,
                            std::vector<uint8_t>* dib) {
  // Reading goes through a callback, so that the open blob file, a plain descriptor and a blob in
  // memory share one decoder. True means that exactly the promised size was unpacked; on failure
  // the output is empty.
  dib->clear();
  // The offset is compared with the file size before the subtraction, which would wrap around for
  // an offset beyond the end.
  if (offset < kBlobFileHeaderSize || offset > fileSize || fileSize - offset < kBlobHeaderSize)
    return false;
  uint8_t head[kBlobHeaderSize];
  if (!read(offset, head, sizeof(head)) || std::memcmp(head, kBlobMagic, 4) != 0) return false;
  const uint32_t size = platform::LoadLE32(head + 8);
  const uint32_t chunks = platform::LoadLE32(head + 12);
  if (size == 0 || size > kMaxThumbnailBytes || chunks != size / kChunkSize + 1) return false;
  uint64_t pos = offset + kBlobHeaderSize;
  // Every chunk needs its 8-byte header in the file: no allocation on a
  // promise the file cannot keep.
  if ((fileSize - pos) / kChunkHeaderSize < chunks) return false;
  dib->resize(size);
  // Grown to the largest chunk read, never past the work buffer's size: a
  // thumbnail's few kilobytes do not clear a whole work buffer each time.
  std::vector<uint8_t> work;
  uint32_t done = 0;
  for (uint32_t k = 0; k < chunks; ++k) {
    uint8_t chunkHead[kChunkHeaderSize];
    if (fileSize - pos < kChunkHeaderSize || !read(pos, chunkHead, sizeof(chunkHead))) break;
    pos += kChunkHeaderSize;
    const uint32_t length = platform::LoadLE32(chunkHead);
    const uint32_t packed = platform::LoadLE32(chunkHead + 4);
    // Each raw length must be exactly what is still due: for two and a half chunks of data the
    // lengths are full, full and half. This keeps the writes inside dib, while the packed length
    // is held to the work buffer's size and to what remains of the file.
    if (length != std::min(kChunkSize, size - done) || packed == 0 || packed > kWorkBufferSize ||
        packed > fileSize - pos)
      break;
    if (work.size() < packed) work.resize(packed);
    if (!read(pos, work.data(), packed)) break;
    pos += packed;
    int unpacked = static_cast<int>(length);
    if (kzDecompress(static_cast<int>(packed), work.data(), &unpacked, dib->data() + done) != 1 ||
        unpacked != static_cast<int>(length))
      break;
    done += length;
    // Success needs both the last chunk and the full size; a break out of the loop ends at the
    // clearing below.
    if (k + 1 == chunks && done == size) return true;
  }
  dib->clear();
  return false;
}

// --- Files ------------------------------------------------------------------

class CThumbnailCache::File {
 public:
  // Opens an existing file for reading and writing, or creates (truncating).
  static std::unique_ptr<File> Open(const std::string& path, bool create) {
    // Cache files are the program's own, kept in the browsed folder in the
    // in-folder mode: a link among them never leads out of their folder.
    const int flags = O_RDWR | (create ? O_CREAT | O_TRUNC : 0);
    std::error_code ec;
    const int fd = platform::OpenSideFile(path, flags, 0666, ec);
    if (fd < 0) return nullptr;
    return std::unique_ptr<File>(new File(fd, path));
  }
  ~File() { ::close(fd_); }

  const std::string& Path() const { return path_; }
  int64_t Length() const {
    struct stat st;
    return ::fstat(fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
  }
  // The offset is passed with each read, so no shared file position is involved and the worker
  // threads of CScreenReadBack can read one File together. Short reads are continued; the end of
  // the file counts as failure, so true means that all bytes arrived.
  bool ReadAt(uint64_t offset, void* buffer, size_t size) const {
    auto* p = static_cast<uint8_t*>(buffer);
    while (size) {
      const ssize_t n = ::pread(fd_, p, size, static_cast<off_t>(offset));
      if (n <= 0) return false;
      p += n;
      size -= static_cast<size_t>(n);
      offset += static_cast<uint64_t>(n);
    }
    return true;
  }
  // Short writes are continued as in ReadAt. A failure part of the way leaves the bytes already
  // written in the file.
  bool WriteAt(uint64_t offset, const void* buffer, size_t size) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (size) {
      const ssize_t n = ::pwrite(fd_, p, size, static_cast<off_t>(offset));
      if (n <= 0) return false;
      p += n;
      size -= static_cast<size_t>(n);
      offset += static_cast<uint64_t>(n);
    }
    return true;
  }
  bool Truncate(uint64_t size) { return ::ftruncate(fd_, static_cast<off_t>(size)) == 0; }
  bool ReadAll(std::vector<uint8_t>* out) const {
    const int64_t length = Length();
    // The length is limited before the vector grows, so an absurdly large file is refused without
    // an allocation.
    if (length < 0 || static_cast<uint64_t>(length) > std::numeric_limits<uint32_t>::max()) return false;
    out->resize(static_cast<size_t>(length));
    return ReadAt(0, out->data(), out->size());
  }

 private:
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

// --- The cache --------------------------------------------------------------

CThumbnailCache::CThumbnailCache() {
  indexHeader_.ResetIndex();
  mutex_ = CreateMutex(nullptr, FALSE, kMutexName);
}

CThumbnailCache::~CThumbnailCache() {
  CloseFiles();
  if (mutex_) CloseHandle(mutex_);
}

std::string CThumbnailCache::InfoPath(const CACHEFOLDERREC& rec, bool inFolder) const {
  if (inFolder) return FindSideFile(rec.path, "vm.inf");
  char name[32];
  // Entry 7 is "vm000007.inf" in the cache folder, and BlobPath gives the matching "vm000007.cah".
  // In the in-folder mode the number plays no part in the name.
  std::snprintf(name, sizeof(name), "vm%06d.inf", rec.entry);
  return folder_ + name;
}

std::string CThumbnailCache::BlobPath(const CACHEFOLDERREC& rec, bool inFolder) const {
  if (inFolder) return FindSideFile(rec.path, "vm.cah");
  char name[32];
  std::snprintf(name, sizeof(name), "vm%06d.cah", rec.entry);
  return folder_ + name;
}

BOOL CThumbnailCache::Open(const std::string& cacheFolder, int64_t limitK, BOOL inFolder) {
  CloseFolder();
  inFolder_ = inFolder != FALSE;
  if (!inFolder_) {
    folder_ = platform::AddTrailingSeparator(cacheFolder);
    // The limit comes in units of 1000 bytes: 500 means 500,000. A negative value other than -1
    // counts as 0.
    limit_ = limitK == -1 ? kDefaultLimit : std::max<int64_t>(limitK, 0) * 1000;
    if (!ReadIndexFile()) return FALSE;
  }
  work_.assign(kWorkBufferSize, 0);
  return TRUE;
}

void CThumbnailCache::Close() {
  work_.clear();
  work_.shrink_to_fit();
}

bool CThumbnailCache::ReadIndexFile() {
  // Everything is reset first, so that each early return leaves a consistent empty cache. False is
  // returned only when an index exists but cannot be opened; a damaged one reads as empty.
  records_.clear();
  current_ = -1;
  total_ = 0;
  indexHeader_.ResetIndex();
  indexStamp_ = {};
  const std::string path = folder_ + kIndexName;
  if (!FileExists(path)) return true;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<uint8_t> bytes;
  struct stat st;
  bool readable = ::fstat(fd, &st) == 0 && st.st_size >= 0 &&
                  static_cast<uint64_t>(st.st_size) <= std::numeric_limits<uint32_t>::max();
  if (readable) {
    // The stamp comes from the open descriptor, not from the path, so it belongs to the very bytes
    // read below even if another process replaces the file meanwhile. RefreshIndex then notices
    // the newer file.
    indexStamp_ = Stamp(st);
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    readable = done == bytes.size();
  }
  ::close(fd);
  if (!readable) return true;  // unreadable: an empty cache
  if (bytes.empty()) return true;
  if (!ParseIndex(bytes, &indexHeader_, &records_)) {
    records_.clear();
    indexHeader_.ResetIndex();
    return true;
  }
  for (const auto& rec : records_) total_ += rec.size;
  return true;
}

std::string CThumbnailCache::LockPath(const std::string& key) const {
  std::error_code ec;
  const std::filesystem::path folder = platform::RuntimeFolder(ec);
  // Without a runtime folder there is no place for lock files. LockIndex and LockEntry take the
  // empty path as leave to go on without a lock.
  if (folder.empty()) return {};
  return (folder / ("vmb-thumbcache-" + platform::EncodeObjectName(key))).string();
}

bool CThumbnailCache::LockIndex(Lock* lock) {
  // The in-folder mode has no shared index, so there is nothing to lock or refresh. Otherwise
  // success may have reread records_, and record indexes or references obtained before the call no
  // longer hold.
  if (inFolder_) return true;
  const std::string path = LockPath("index-" + FolderKey(folder_));
  // Held only while the index is read, changed and replaced; a process
  // stopped while holding it keeps the others waiting no longer than this.
  if (!path.empty() && !lock->Lock(path, Lock::Mode::Exclusive, kIndexLockTimeoutMs)) return false;
  RefreshIndex();
  return true;
}

bool CThumbnailCache::LockEntry(const CACHEFOLDERREC& rec, bool inFolder, Lock* lock) const {
  // In the in-folder mode the browsed folder itself is the key. Otherwise it is the cache folder
  // with the entry number, so two cache folders may use the same number without blocking each
  // other. On failure callers skip the entry or give up; they do not retry.
  const std::string key = inFolder ? "folder-" + FolderKey(rec.path)
                                   : "entry-" + FolderKey(folder_) + "-" + std::to_string(rec.entry);
  const std::string path = LockPath(key);
  return path.empty() || lock->LockTransient(path, 0);
}

void CThumbnailCache::RefreshIndex() {
  // An unchanged stamp means that the records in memory are those on disk, possibly with newer
  // last uses.
  if (inFolder_ || StampOf(folder_ + kIndexName) == indexStamp_) return;
  // Another process replaced the index: its records are taken, with the
  // last uses noted here since, and the open entry is found again.
  ReadIndexFile();
  for (auto& rec : records_) {
    auto it = used_.find(rec.path);
    // OpenFolder updates the last use in memory, and the index is not always written afterwards.
    // Without this merge a reread would make a folder used here look old and have it evicted
    // early.
    if (it != used_.end() && Ticks(it->second) > Ticks(rec.lastUse)) rec.lastUse = it->second;
  }
  // This can give -1, when the other process's index no longer lists the folder. CloseFolder
  // checks for that.
  if (!entryFolder_.empty()) current_ = FindFolder(entryFolder_);
}

void CThumbnailCache::WriteIndex(int32_t recordIndex, int32_t slot) {
  // Callers hold the index's lock. The two arguments matter only for a newer version's index,
  // where a single record is patched; for our own version the whole of records_ is written, and
  // ClearAll can pass -1 for both.
  if (inFolder_) return;
  const std::string path = folder_ + kIndexName;
  const bool ours = indexHeader_.version < kVersion ||
                    (indexHeader_.version == kVersion && indexHeader_.subVersion <= kSubVersion);
  if (ours) {
    // Replaced whole, so that neither another process nor a killed one
    // ever leaves half an index. Not flushed: a cache can be made again.
    const std::vector<uint8_t> bytes = EncodeIndex(records_);
    // The header in memory takes over what was encoded, its count included, so an index read in an
    // older layout counts as the current one from here on.
    indexHeader_.Decode(std::span<const uint8_t, 28>(bytes.data(), kHeaderSize));
    std::error_code ec;
    platform::AtomicFileWriter writer;
    writer.SetFlush(false);
    std::filesystem::path real;
    if (platform::ResolveSideFile(path, real, ec) && writer.Open(real, ec) &&
        writer.Write(bytes.data(), bytes.size()))
      writer.Commit(ec);
    // Noting the stamp of our own file keeps RefreshIndex from taking it for another process's
    // change.
    indexStamp_ = StampOf(path);
    return;
  }
  // A newer version's index: only the one record changes, in place.
  if (recordIndex < 0 || recordIndex >= static_cast<int32_t>(records_.size()) || slot < 0) return;
  bool created = false;
  auto file = File::Open(path, false);
  if (!file) {
    file = File::Open(path, true);
    created = true;
  }
  if (!file) return;
  if (created || records_.size() >= indexHeader_.count) {
    indexHeader_.count = static_cast<uint32_t>(records_.size());
    uint8_t head[kHeaderSize];
    indexHeader_.Encode(head);
    file->WriteAt(0, head, sizeof(head));
  }
  uint8_t record[kIndexRecordSize];
  EncodeFolderRecord(records_[recordIndex], record);
  file->WriteAt(kHeaderSize + uint64_t{static_cast<uint32_t>(slot)} * kIndexRecordSize, record,
                sizeof(record));
  file.reset();
  indexStamp_ = StampOf(path);
}

int32_t CThumbnailCache::FindFolder(const std::string& folder) const {
  // The comparison is exact and minds letter case. The separator is added because the paths from
  // OpenFolder are stored with one. The result is a position in records_, which changes when a
  // record is removed.
  const std::string path = platform::AddTrailingSeparator(folder);
  for (size_t i = 0; i < records_.size(); ++i) {
    if (records_[i].path == path) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t CThumbnailCache::AddRecord(const std::string& folder) {
  // One byte of the path field is kept for the closing zero, so a path of kFolderPathBytes
  // characters is already too long.
  if (folder.size() >= kFolderPathBytes) return -1;
  // The lowest slot that no loaded record holds below the header's count,
  // else the count (found without trusting the count for any allocation).
  std::vector<int32_t> used;
  int32_t highest = -1;
  for (const auto& rec : records_) {
    if (rec.slot >= 0) used.push_back(rec.slot);
    highest = std::max(highest, rec.entry);
  }
  std::sort(used.begin(), used.end());
  // Walks the sorted slots up to the first hole: 0, 1, 3 gives 2, and 0, 1, 2 gives 3. Without any
  // records it stays 0.
  int64_t slot = 0;
  for (int32_t u : used) {
    if (u == slot) ++slot;
    else if (u > slot) break;
  }
  if (slot >= int64_t{indexHeader_.count}) slot = indexHeader_.count;
  if (slot > std::numeric_limits<int32_t>::max()) return -1;
  CACHEFOLDERREC rec;
  rec.path = folder;
  rec.slot = static_cast<int32_t>(slot);
  // With no records, highest is -1 and the first entry is 0. Numbers grow past the highest one
  // instead of filling holes until kLargestEntry is passed.
  rec.entry = highest + 1;
  if (rec.entry > kLargestEntry) {
    // Six digits are used up: take the lowest number no record holds.
    std::vector<int32_t> entries;
    for (const auto& r : records_) entries.push_back(r.entry);
    std::sort(entries.begin(), entries.end());
    // Entries 0, 1, 2, 5 give 3. If no number up to the largest is free, the folder gets no
    // record.
    rec.entry = 0;
    for (int32_t e : entries) {
      if (e == rec.entry) ++rec.entry;
      else if (e > rec.entry) break;
    }
    if (rec.entry > kLargestEntry) return -1;
  }
  records_.push_back(rec);
  const int32_t index = static_cast<int32_t>(records_.size()) - 1;
  WriteIndex(index, rec.slot);
  return index;
}

void CThumbnailCache::RemoveRecord(int32_t recordIndex) {
  // Only the list in memory changes, so callers mark the record in the index first. Later records
  // move down by one, and current_ must follow its own: with current_ at 5, removing record 2
  // makes it 4.
  records_.erase(records_.begin() + recordIndex);
  if (current_ == recordIndex) current_ = -1;
  else if (current_ > recordIndex) --current_;
}

void CThumbnailCache::CloseFiles() {
  info_.reset();
  blob_.reset();
  // The count goes up whenever blob places may have changed, so an offset noted under an earlier
  // count can be told to be out of date.
  ++placeChanges_;
}

bool CThumbnailCache::CheckInfoFile(bool* rebuild, const std::string& path) {
  *rebuild = false;
  // False means that the entry must not be used: the file is another version's, or its conversion
  // could not be written. True with rebuild set tells OpenFolder to empty the file and begin
  // again.
  const int64_t length = info_->Length();
  uint8_t head[kHeaderSize];
  if (length >= static_cast<int64_t>(kHeaderSize) && info_->ReadAt(0, head, sizeof(head))) {
    CACHEHEADER header;
    header.Decode(head);
    if (header.IsInfo()) {
      if (header.version != kVersion) return false;  // another version's file is left alone
      if (header.subVersion == kSubVersion) {
        if (header.recordSize == br::kSize) return true;
        *rebuild = true;  // a damaged header
        return true;
      }
    }
  }
  // An older layout is converted; what cannot be read is made afresh.
  std::vector<uint8_t> old, current;
  if (!info_->ReadAll(&old) || !UpgradeInfo(old, &current)) {
    *rebuild = true;
    return true;
  }
  std::error_code ec;
  platform::AtomicFileWriter writer;
  writer.SetFlush(false);
  std::filesystem::path real;
  if (!platform::ResolveSideFile(path, real, ec) || !writer.Open(real, ec) ||
      !writer.Write(current.data(), current.size()) || !writer.Commit(ec))
    return false;
  // The conversion put a new file under this path, while the old descriptor still refers to the
  // replaced one. Without reopening, later records would be written where nobody reads them.
  info_ = File::Open(path, false);
  return info_ != nullptr;
}

BOOL CThumbnailCache::OpenFolder(const std::string& folder, BOOL inFolder) {
  CloseFolder();
  const std::string path = platform::AddTrailingSeparator(folder);
  // The record is found or added, and the entry taken, under the index's
  // lock: no other process can evict the entry or give its number to
  // another folder in between.
  Lock indexLock;
  if (!LockIndex(&indexLock)) return FALSE;
  int32_t index = FindFolder(path);
  bool isNew = false;
  if (index < 0) {
    index = AddRecord(path);
    if (index < 0) return FALSE;
    // A new record may get a number whose files were left behind by a folder removed earlier, so
    // existing files are truncated, not read. In the in-folder mode the files found are the
    // folder's own, even when its record is new.
    isNew = !inFolder;
  }
  // Another process that has this entry open keeps it to itself.
  auto entryLock = std::make_unique<Lock>();
  if (!LockEntry(records_[index], inFolder != FALSE, entryLock.get())) return FALSE;
  indexLock.Unlock();
  entryLock_ = std::move(entryLock);
  current_ = index;
  CACHEFOLDERREC& rec = records_[index];
  rec.lastUse = NowLocal();
  // Kept apart from the record, so that the last use survives a reread of the index.
  used_[path] = rec.lastUse;
  entryFolder_ = path;
  entryInFolder_ = inFolder != FALSE;
  wideCount_ = false;

  const std::string infoPath = InfoPath(rec, entryInFolder_);
  bool created = false;
  if (!isNew && FileExists(infoPath)) info_ = File::Open(infoPath, false);
  if (!info_) {
    info_ = File::Open(infoPath, true);
    created = true;
  }
  bool rebuild = created;
  if (!info_ || (!created && !CheckInfoFile(&rebuild, infoPath))) {
    CloseFiles();
    return FALSE;
  }
  if (rebuild) {
    CACHEHEADER header;
    header.ResetInfo();
    uint8_t head[kHeaderSize];
    header.Encode(head);
    if (!info_->Truncate(0) || !info_->WriteAt(0, head, sizeof(head))) {
      CloseFiles();
      return FALSE;
    }
    // An emptied information file names no blobs, so the old blob file is of no use either; this
    // makes the code below truncate it.
    created = true;
  }
  const std::string blobPath = BlobPath(rec, entryInFolder_);
  if (!created && FileExists(blobPath)) blob_ = File::Open(blobPath, false);
  if (!blob_) blob_ = File::Open(blobPath, true);
  ++placeChanges_;
  if (!blob_) CloseFiles();
  return TRUE;
}

void CThumbnailCache::CloseFolder() {
  if ((info_ || blob_) && current_ >= 0) {
    int64_t size = 0;
    auto close = [&](auto& file) {
      if (!file) return;
      const int64_t length = file->Length();
      // The path is copied before the reset, which destroys the File that holds it. The lengths of
      // both files add up to the entry's size, and a file without any bytes is removed.
      const std::string path = file->Path();
      file.reset();
      size += length;
      if (length == 0) RemoveFile(path);
    };
    close(info_);
    close(blob_);
    ++placeChanges_;
    Lock indexLock;
    if (LockIndex(&indexLock)) {
      // Under the index's lock nobody can take the entry, so it is given up
      // before the eviction, which may take it too.
      entryLock_.reset();
      // LockIndex may have reread the index, and the folder may be gone from it; then there is no
      // record to update.
      if (current_ >= 0) {
        CACHEFOLDERREC& rec = records_[current_];
        const int32_t remembered = rec.size;
        // The old size is swapped for the new one in the total: with a total of 900, an entry that
        // grows from 100 to 250 gives 1050.
        total_ -= remembered;
        rec.size = static_cast<int32_t>(std::min<int64_t>(size, std::numeric_limits<int32_t>::max()));
        total_ += rec.size;
        if (rec.size != remembered) WriteIndex(current_, rec.slot);
      }
      Evict();
    }
  }
  // Also reached when nothing was open or the index could not be locked. The state of the entry is
  // dropped in each case, so the next folder starts clean.
  CloseFiles();
  entryLock_.reset();
  slots_.clear();
  named_ = 0;
  order_.clear();
  packed_ = 0;
  entryFolder_.clear();
  wideCount_ = false;
}

void CThumbnailCache::Evict() {
  // In the in-folder mode the files belong to the folders themselves.
  if (inFolder_) return;
  const uint64_t now = Ticks(NowLocal());
  const bool entryOpen = info_ || blob_;
  std::vector<std::string> busy;  // open in another process: never evicted
  while (total_ > limit_ && !records_.empty()) {
    int32_t pick = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(records_.size()); ++i) {
      if (entryOpen && i == current_) continue;  // never the entry in use
      if (std::find(busy.begin(), busy.end(), records_[i].path) != busy.end()) continue;
      const uint64_t used = Ticks(records_[i].lastUse);
      // Takes the entry with the oldest last use. Only times strictly before now qualify, so an
      // entry stamped at this very tick, or with a time in the future, is left alone.
      if (used < now && (pick < 0 || used < Ticks(records_[pick].lastUse))) pick = i;
    }
    // Each record left is in use, busy or too recent, so the loop ends even though the total is
    // still above the limit.
    if (pick < 0) break;
    CACHEFOLDERREC& rec = records_[pick];
    Lock entryLock;
    if (!LockEntry(rec, false, &entryLock)) {
      busy.push_back(rec.path);
      continue;
    }
    RemoveFile(InfoPath(rec, false));
    RemoveFile(BlobPath(rec, false));
    // With a limit of 100 and entries of 60, 50 and 40, oldest first, the total goes from 150 to
    // 90 and the loop stops after one eviction.
    total_ -= rec.size;
    const int32_t slot = rec.slot;
    // Slot -1 makes EncodeIndex leave the record out, or marks it as removed when it is patched in
    // place. The old number still tells where that place is, and WriteIndex needs the record, so
    // it leaves the list last.
    rec.slot = -1;
    WriteIndex(pick, slot);
    RemoveRecord(pick);
  }
}

void CThumbnailCache::SetSizeLimit(int64_t limitK) {
  // Unlike in Open, -1 stands here for kNoLimit, not for the default. Other values are in units of
  // 1000 bytes, with negative ones taken as 0.
  const int64_t limit = limitK == -1 ? kNoLimit : std::max<int64_t>(limitK, 0) * 1000;
  if (limit == limit_) return;
  limit_ = limit;
  Lock indexLock;
  if (LockIndex(&indexLock)) Evict();
}

void CThumbnailCache::SetCacheFolder(const std::string& folder, BOOL inFolder) {
  const std::string path = platform::AddTrailingSeparator(folder);
  if (path == folder_) return;
  // CloseFolder clears entryFolder_, so the name is copied before it to open the same folder again
  // in the new place.
  const std::string reopen = (info_ || blob_) ? entryFolder_ : std::string();
  const bool reopenInFolder = inFolder != FALSE;
  CloseFolder();
  folder_ = path;
  // The new folder's own index is taken, so that its entries are neither
  // overwritten nor lost.
  ReadIndexFile();
  if (!reopen.empty()) OpenFolder(reopen, reopenInFolder);
}

void CThumbnailCache::ClearAll() {
  // Closing first gives up our own entry's lock, so that its files are removed with the rest.
  CloseFolder();
  if (!inFolder_) {
    Lock indexLock;
    if (!LockIndex(&indexLock)) return;
    // The entries that other processes have open stay with their records.
    std::vector<CACHEFOLDERREC> kept;
    for (const auto& rec : records_) {
      Lock entryLock;
      if (!LockEntry(rec, false, &entryLock)) {
        kept.push_back(rec);
        continue;
      }
      RemoveFile(InfoPath(rec, false));
      RemoveFile(BlobPath(rec, false));
    }
    const bool changed = kept.size() != records_.size();
    records_ = std::move(kept);
    total_ = 0;
    for (const auto& rec : records_) total_ += rec.size;
    current_ = -1;
    // There is no single record to name, hence -1 twice. With a newer version's index WriteIndex
    // then leaves the file as it is.
    if (changed) WriteIndex(-1, -1);
    return;
  }
  // In the in-folder mode only the records in memory are forgotten; the files in the browsed
  // folders stay.
  records_.clear();
  current_ = -1;
  total_ = 0;
}

size_t CThumbnailCache::RecordsBase() const { return wideCount_ ? kInfoWideRecordsOffset : kInfoRecordsOffset; }

void CThumbnailCache::AdoptItems(CBrowserItemArray& model, bool dropNames) {
  // Rebuilds slots_ and order_ from the model. Each item's nCacheSlot must already equal its
  // index, as both callers arrange, because a dropped item's index is used below as its slot.
  order_.clear();
  packed_ = 0;
  const int64_t blobLength = blob_ ? blob_->Length() : 0;
  std::vector<int32_t> dropped;
  auto dropBlob = [&](int32_t index) {
    BROWSERITEM* item = model.GetItem(index);
    dropped.push_back(index);
    item->nBlobOffset = -1;
    item->nBlobLength = 0;
    SetBrowserItemCheck(item);
    // Without its name the slot counts as free, and WriteItemRecord may give it to another item.
    if (dropNames) {
      item->szName[0] = 0;
      item->nCacheSlot = -1;
    }
  };
  std::vector<int32_t> withBlob;
  for (int32_t i = 0; i < model.GetSize(); ++i) {
    BROWSERITEM* item = model.GetItem(i);
    if (item->nBlobOffset == -1) continue;
    // A blob must lie inside the blob file, after its header.
    const int64_t offset = item->nBlobOffset;
    const int64_t length = item->nBlobLength;
    // The shortest possible blob is its header and one chunk header. The sum is made in 64 bits,
    // so large offsets and lengths cannot wrap around.
    const bool inside = offset >= static_cast<int64_t>(kBlobFileHeaderSize) &&
                        length >= static_cast<int64_t>(kBlobHeaderSize + kChunkHeaderSize) &&
                        offset + length <= blobLength;
    if (inside) withBlob.push_back(i);
    else dropBlob(i);
  }
  if (mutex_) WaitForSingleObject(mutex_, INFINITE);
  // Being stable, the sort keeps items with the same offset in model order. The first of them then
  // keeps the blob, and the others are dropped as overlapping.
  std::stable_sort(withBlob.begin(), withBlob.end(), [&](int32_t a, int32_t b) {
    return model.GetItem(a)->nBlobOffset < model.GetItem(b)->nBlobOffset;
  });
  if (mutex_) ReleaseMutex(mutex_);
  int64_t end = 0;
  for (int32_t i : withBlob) {
    BROWSERITEM* item = model.GetItem(i);
    // After a blob from 100 to 150, one that starts at 120 is dropped, and one that starts at 150
    // is kept. Two records naming the same bytes would otherwise let a store for one item
    // overwrite the other's thumbnail.
    if (item->nBlobOffset < end) {
      dropBlob(i);  // overlaps the blob before it
      continue;
    }
    end = int64_t{item->nBlobOffset} + item->nBlobLength;
    order_.push_back(item->nCacheSlot);
  }
  // Taken only after the drops, so that the slots show the cleared places; WriteSlotPlace below
  // writes from them.
  slots_.resize(static_cast<size_t>(model.GetSize()));
  named_ = 0;
  for (int32_t i = 0; i < model.GetSize(); ++i) {
    const BROWSERITEM* item = model.GetItem(i);
    slots_[i] = SlotState{item->nBlobOffset, item->nBlobLength, item->szName[0] != 0};
  }
  // A dropped blob's place may be reused: its record says so on disk too.
  if (info_) {
    for (int32_t slot : dropped) WriteSlotPlace(slot, dropNames);
  }
}

BOOL CThumbnailCache::ReadFolderItems(CBrowserItemArray& model, BOOL dropNames) {
  if (!info_) return FALSE;
  const int64_t length = info_->Length();
  if (length <= 0) return TRUE;
  // The records are read a run at a time straight into the model: a large
  // folder's file is never held in memory beside them.
  uint8_t head[kInfoWideRecordsOffset];
  const size_t headSize = static_cast<size_t>(std::min<int64_t>(length, sizeof(head)));
  if (!info_->ReadAt(0, head, headSize)) return FALSE;
  uint32_t count = 0;
  size_t at = 0;
  std::atomic<bool> readFailed{false};
  const bool parsed =
      ParseInfoHead(std::span<const uint8_t>(head, headSize), static_cast<uint64_t>(length), &count, &at) &&
      model.LoadRecords(count, [&](uint8_t* bytes, size_t first, size_t records) {
        if (info_->ReadAt(at + first * br::kSize, bytes, records * br::kSize)) return true;
        readFailed = true;
        return false;
      }) &&
      ChecksValid(&model);
  if (!parsed) {
    model.RemoveAll();
    // A read error may pass, so the files are left alone. Content that was read but does not parse
    // is damaged, and the entry starts from nothing. The model is empty in both cases.
    if (readFailed) return FALSE;
    StartEntryAfresh();
    return FALSE;
  }
  // RecordsBase depends on this flag, so it must be set before AdoptItems writes any slot back.
  wideCount_ = platform::LoadLE16(head + kInfoCountOffset) == kArchiveWideCount;
  for (int32_t i = 0; i < model.GetSize(); ++i) model.GetItem(i)->nCacheSlot = i;
  AdoptItems(model, dropNames != FALSE);
  return TRUE;
}

bool CThumbnailCache::MayHoldItems(uint32_t count) const {
  return RecordRoom() >= count;
}

uint32_t CThumbnailCache::RecordRoom() const {
  const int64_t length = info_ ? info_->Length() : 0;
  // The room is reckoned from the file's length alone, without reading the count. The short form's
  // offset gives the larger result, so this is an upper bound.
  if (length <= static_cast<int64_t>(kInfoRecordsOffset)) return 0;
  return static_cast<uint32_t>(
      std::min<uint64_t>((static_cast<uint64_t>(length) - kInfoRecordsOffset) / br::kSize, UINT32_MAX));
}

void CThumbnailCache::StartEntryAfresh() {
  // A damaged entry is made again from nothing: what it held is made again
  // too, and nothing of it can be taken for another item's.
  slots_.clear();
  named_ = 0;
  order_.clear();
  packed_ = 0;
  wideCount_ = false;
  CACHEHEADER header;
  header.ResetInfo();
  uint8_t head[kHeaderSize];
  header.Encode(head);
  if (blob_) blob_->Truncate(0);
  ++placeChanges_;
  if (info_ && info_->Truncate(0)) info_->WriteAt(0, head, sizeof(head));
}

BOOL CThumbnailCache::WriteFolderItems(CBrowserItemArray& model) {
  if (!info_) return FALSE;
  for (int32_t i = 0; i < model.GetSize(); ++i) model.GetItem(i)->nCacheSlot = i;
  AdoptItems(model, false);
  // A single check value that does not match makes ReadFolderItems refuse the whole file, so all
  // of them are set again just before the records are stored.
  for (int32_t i = 0; i < model.GetSize(); ++i) SetBrowserItemCheck(model.GetItem(i));
  CACHEHEADER header;
  header.ResetInfo();
  header.count = static_cast<uint32_t>(model.GetSize());
  std::vector<uint8_t> bytes(kHeaderSize);
  header.Encode(std::span<uint8_t, 28>(bytes.data(), kHeaderSize));
  model.Store(bytes);
  wideCount_ = static_cast<uint32_t>(model.GetSize()) >= kArchiveWideCount;
  return ReplaceInfoFile(bytes) ? TRUE : FALSE;
}

bool CThumbnailCache::ReplaceInfoFile(std::span<const uint8_t> bytes) {
  // Replaced whole: a record half written over another item's would name
  // that item's blob. Not flushed: a cache can be made again.
  const std::string path = info_->Path();
  std::error_code ec;
  platform::AtomicFileWriter writer;
  writer.SetFlush(false);
  std::filesystem::path real;
  if (!platform::ResolveSideFile(path, real, ec) || !writer.Open(real, ec) ||
      !writer.Write(bytes.data(), bytes.size()) || !writer.Commit(ec))
    return false;
  // The old File still refers to the replaced file. info_ changes only once the new one is open,
  // so a failure here leaves it usable as an object.
  auto file = File::Open(path, false);
  if (!file) return false;
  info_ = std::move(file);
  return true;
}

BOOL CThumbnailCache::GetCellSize(int* width, int* height) {
  if (!blob_) return FALSE;
  uint8_t head[kBlobFileHeaderSize];
  // StoreThumbnail writes this header with each thumbnail, so a blob file that has just been
  // created has no cell size yet and gives FALSE.
  if (blob_->Length() < static_cast<int64_t>(kBlobFileHeaderSize) || !blob_->ReadAt(0, head, sizeof(head)) ||
      std::memcmp(head, kBlobMagic, 4) != 0)
    return FALSE;
  *width = static_cast<int>(platform::LoadLE32(head + 4));
  *height = static_cast<int>(platform::LoadLE32(head + 8));
  return TRUE;
}

bool CThumbnailCache::RewriteInfoFile(const BROWSERITEM& item) {
  // The new slot is already in slots_, so count includes it. The other count - 1 records are
  // copied from the file, and the new one goes behind them.
  const size_t count = slots_.size();
  CACHEHEADER header;
  header.ResetInfo();
  header.count = static_cast<uint32_t>(count);
  std::vector<uint8_t> bytes(kHeaderSize);
  header.Encode(std::span<uint8_t, 28>(bytes.data(), kHeaderSize));
  AppendArchiveCount(bytes, static_cast<uint32_t>(count));
  const size_t at = bytes.size();
  bytes.resize(at + count * br::kSize);
  // The records before the new one are on disk as they stand.
  const size_t before = (count - 1) * br::kSize;
  if (before && !info_->ReadAt(RecordsBase(), bytes.data() + at, before)) return false;
  EncodeBrowserItem(item, std::span<uint8_t, br::kSize>(bytes.data() + at + before, br::kSize));
  if (!ReplaceInfoFile(bytes)) return false;
  // Changed only after the replacement, because the read above needs the base of the short form.
  wideCount_ = count >= kArchiveWideCount;
  return true;
}

bool CThumbnailCache::WriteSlotPlace(int32_t slot, bool clearName) {
  // The slot's entry must hold its new state already, since what goes to disk comes from there.
  // Only these 16 bytes change; the rest of the record stays as it is.
  const SlotState& state = slots_[static_cast<size_t>(slot)];
  const uint64_t record = RecordsBase() + uint64_t{static_cast<uint32_t>(slot)} * br::kSize;
  // Offset, length, slot and check value lie back to back in the record.
  static_assert(br::kBlobLength == br::kBlobOffset + 4 && br::kCacheSlot == br::kBlobOffset + 8 &&
                br::kCheck == br::kBlobOffset + 12);
  BROWSERITEM place;
  place.nBlobOffset = state.blobOffset;
  place.nBlobLength = state.blobLength;
  SetBrowserItemCheck(&place);
  uint8_t bytes[16];
  platform::StoreLE32(bytes, static_cast<uint32_t>(state.blobOffset));
  platform::StoreLE32(bytes + 4, static_cast<uint32_t>(state.blobLength));
  platform::StoreLE32(bytes + 8, static_cast<uint32_t>(state.named ? slot : -1));
  platform::StoreLE32(bytes + 12, static_cast<uint32_t>(place.nCheck));
  // The place first: a record left named without its blob is only a
  // thumbnail to make again.
  if (!info_->WriteAt(record + br::kBlobOffset, bytes, sizeof(bytes))) return false;
  const uint8_t none = 0;
  // One zero at the start of the name field makes the stored name empty.
  return !clearName || info_->WriteAt(record + br::kName, &none, 1);
}

bool CThumbnailCache::WriteItemRecord(BROWSERITEM* item) {
  if (!info_) return false;
  int32_t slot = item->nCacheSlot;
  bool grown = false;
  // An item without a valid slot gets the first unnamed one, or a new one at the end. named_ is
  // the number of slots at the front known to be named, so the search does not begin at 0 each
  // time. If slots 0, 1 and 3 are named, it finds 2.
  if (slot < 0 || slot >= static_cast<int32_t>(slots_.size())) {
    named_ = std::min(named_, slots_.size());
    auto freeEntry = std::find_if(slots_.begin() + static_cast<ptrdiff_t>(named_), slots_.end(),
                                  [](const SlotState& e) { return !e.named; });
    named_ = static_cast<size_t>(freeEntry - slots_.begin());
    if (freeEntry == slots_.end()) {
      if (slots_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
      slots_.emplace_back();
      grown = true;
      slot = static_cast<int32_t>(slots_.size()) - 1;
    } else {
      slot = static_cast<int32_t>(freeEntry - slots_.begin());
    }
    item->nCacheSlot = slot;
  }
  SetBrowserItemCheck(item);
  slots_[slot] = SlotState{item->nBlobOffset, item->nBlobLength, item->szName[0] != 0};
  // An unnamed slot below named_ would never be found again, so the mark moves back to it.
  if (!slots_[slot].named) named_ = std::min(named_, static_cast<size_t>(slot));
  uint8_t record[br::kSize];
  EncodeBrowserItem(*item, record);
  const uint64_t recordAt = RecordsBase() + uint64_t{static_cast<uint32_t>(slot)} * br::kSize;
  if (grown) {
    const uint32_t count = static_cast<uint32_t>(slots_.size());
    // Past the short count the file takes the wide form, which moves every
    // record: it is written whole.
    if (count >= kArchiveWideCount && !wideCount_) return RewriteInfoFile(*item);
    // The record is there before the count takes it in.
    if (!info_->WriteAt(recordAt, record, sizeof(record))) return false;
    // The short form is the count in 2 bytes. The wide form is the marker kArchiveWideCount in 2
    // bytes and then the count in 4, which makes 6.
    uint8_t bytes[6];
    size_t n = 2;
    if (wideCount_) {
      platform::StoreLE16(bytes, static_cast<uint16_t>(kArchiveWideCount));
      platform::StoreLE32(bytes + 2, count);
      n = 6;
    } else {
      platform::StoreLE16(bytes, static_cast<uint16_t>(count));
    }
    return info_->WriteAt(kInfoCountOffset, bytes, n);
  }
  return info_->WriteAt(recordAt, record, sizeof(record));
}

bool CThumbnailCache::WriteBlobAt(uint64_t offset, std::span<const uint8_t> blob) {
  // Offsets are stored as signed 32-bit values, so a blob must end at or below 2147483647. The
  // size is subtracted from the limit so that the sum need not be formed.
  return blob_ && offset <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) - blob.size() &&
         blob_->WriteAt(offset, blob.data(), blob.size());
}

void CThumbnailCache::RemoveFromOrder(int32_t slot) {
  // With order 4, 7, 2, 9 all packed, removing slot 2 leaves 4, 7, 9 and packed_ at 2: slot 9 now
  // has a gap before it.
  const auto first = std::find(order_.begin(), order_.end(), slot);
  if (first == order_.end()) return;
  // What follows the freed place is no longer back to back with the start.
  packed_ = std::min(packed_, static_cast<size_t>(first - order_.begin()));
  order_.erase(std::remove(first, order_.end(), slot), order_.end());
}

bool CThumbnailCache::MoveBlob(int32_t slot, int64_t to) {
  ++placeChanges_;
  SlotState& entry = slots_[static_cast<size_t>(slot)];
  // The whole blob is read before any of it is written, so its old and new places may overlap. The
  // slot takes the new offset only when the write succeeded.
  std::vector<uint8_t> bytes(static_cast<size_t>(entry.blobLength));
  if (!blob_->ReadAt(static_cast<uint64_t>(entry.blobOffset), bytes.data(), bytes.size()) ||
      !WriteBlobAt(static_cast<uint64_t>(to), bytes))
    return false;
  entry.blobOffset = static_cast<int32_t>(to);
  WriteSlotPlace(slot);
  return true;
}

BOOL CThumbnailCache::StoreThumbnail(CBrowserItemArray& model, int32_t index, int cellWidth,
                                     int cellHeight, const std::vector<uint8_t>* packed) {
  if (!blob_ || !info_ || index < 0 || index >= model.GetSize()) return FALSE;
  BROWSERITEM* item = model.GetItem(index);
  // A slot number beyond slots_ is left from an earlier state, for example after ResetThumbnails
  // without clearSlot. It is treated as none, so WriteItemRecord picks one.
  if (item->nCacheSlot >= static_cast<int32_t>(slots_.size())) item->nCacheSlot = -1;
  const int32_t slot = item->nCacheSlot;
  auto releaseOldPlace = [&] {
    // A slot in the blob order always has a blob in its record.
    if (slot < 0 || slots_[slot].blobOffset < 0 ||
        std::find(order_.begin(), order_.end(), slot) == order_.end())
      return;
    slots_[slot].blobOffset = -1;
    slots_[slot].blobLength = 0;
    ++placeChanges_;
    WriteSlotPlace(slot);  // on disk too, before the place is reused
    RemoveFromOrder(slot);
  };
  if (item->thumb.State() == BrowserThumbState::kUnavailable) {
    // No thumbnail can be made: the record says so, without a blob.
    releaseOldPlace();
    item->nBlobOffset = -1;
    item->nBlobLength = 0;
    return WriteItemRecord(item) ? TRUE : FALSE;
  }
  // Without a thumbnail in memory there is nothing to store, and the item's existing blob is left
  // untouched.
  if (!item->thumb.Held()) return FALSE;
  releaseOldPlace();

  uint8_t head[kBlobFileHeaderSize];
  std::memcpy(head, kBlobMagic, 4);
  platform::StoreLE32(head + 4, static_cast<uint32_t>(cellWidth));
  platform::StoreLE32(head + 8, static_cast<uint32_t>(cellHeight));
  if (!blob_->WriteAt(0, head, sizeof(head))) return FALSE;

  std::vector<uint8_t> blob;
  // A blob packed beforehand is written as it is, which saves compressing the thumbnail here.
  if (packed && !packed->empty()) {
    blob = *packed;
  } else if (!CompressBlob(item->thumb.Bytes(), &blob)) {
    return FALSE;
  }
  const int64_t length = static_cast<int64_t>(blob.size());
  item->nBlobLength = static_cast<int32_t>(length);

  // A moved blob's item in the model follows it to its new place.
  auto followMove = [&](int32_t movedSlot) {
    // The item being stored is left out, since its own place is set further down. The check value
    // covers the place and so changes with it.
    for (int32_t i = 0; i < model.GetSize(); ++i) {
      BROWSERITEM* other = model.GetItem(i);
      if (other->nCacheSlot == movedSlot && other != item) {
        other->nBlobOffset = slots_[movedSlot].blobOffset;
        SetBrowserItemCheck(other);
      }
    }
  };

  // The first gap large enough takes the blob; smaller gaps before it are
  // closed by moving the later blobs down. The blobs already known to lie
  // back to back have no gap between them and are stepped over, so that
  // filling a folder does not walk every earlier blob for each new one.
  packed_ = std::min(packed_, order_.size());
  // c is the end of the packed run, where the next blob could start; with nothing packed it is the
  // first byte after the file header.
  int64_t c = packed_ == 0 ? int64_t{kBlobFileHeaderSize}
                           : int64_t{slots_[order_[packed_ - 1]].blobOffset} + slots_[order_[packed_ - 1]].blobLength;
  size_t packedTo = packed_;  // the blobs back to back once this walk is done
  for (size_t k = packed_; k < order_.size(); ++k) {
    const int32_t s = order_[k];
    const int64_t gap = int64_t{slots_[s].blobOffset} - c;
    // Take c at 100, blobs at 150 (length 50) and 400 (length 80), and a new blob of 120. The
    // first gap, 50, is too small, so that blob moves to 100 and c becomes 150. The next gap is
    // 250, so the new blob goes to 150, and packed_ ends at 2 with a gap from 270 to 400.
    if (gap >= length) {
      if (WriteBlobAt(static_cast<uint64_t>(c), blob)) {
        item->nBlobOffset = static_cast<int32_t>(c);
        if (WriteItemRecord(item)) {
          order_.insert(order_.begin() + static_cast<ptrdiff_t>(k), item->nCacheSlot);
          // The new blob follows the packed ones; a gap may be left after it.
          if (packedTo == k) packedTo = k + 1;
        }
        packed_ = packedTo;
        return TRUE;
      }
      break;
    }
    if (gap > 0 && MoveBlob(s, c)) followMove(s);
    if (packedTo == k && int64_t{slots_[s].blobOffset} == c) packedTo = k + 1;
    // Uses the offset that the slot really has, so c is right even when the move failed and the
    // gap remains.
    c = int64_t{slots_[s].blobOffset} + slots_[s].blobLength;
  }
  packed_ = packedTo;
  // No gap was large enough, or writing into one failed: the blob goes behind the last one, which
  // by the order of order_ has the highest offset.
  const int64_t end = order_.empty() ? int64_t{kBlobFileHeaderSize}
                                     : int64_t{slots_[order_.back()].blobOffset} + slots_[order_.back()].blobLength;
  if (!WriteBlobAt(static_cast<uint64_t>(end), blob)) return FALSE;
  item->nBlobOffset = static_cast<int32_t>(end);
  if (!WriteItemRecord(item)) return FALSE;
  // If all blobs were packed, the new one adjoins them and is counted in; otherwise a gap lies
  // somewhere before it.
  if (packed_ == order_.size()) ++packed_;
  order_.push_back(item->nCacheSlot);
  return TRUE;
}

BOOL CThumbnailCache::ReadThumbnail(int32_t blobOffset, std::vector<uint8_t>* dib) {
  dib->clear();
  if (!blob_ || blobOffset < 0) return FALSE;
  const int64_t length = blob_->Length();
  // An empty blob file gives TRUE with an empty dib, so a caller must look at the bytes as well as
  // at the result.
  if (length == 0) return TRUE;
  const File* file = blob_.get();
  auto read = [file](uint64_t offset, void* buffer, size_t size) { return file->ReadAt(offset, buffer, size); };
  return DecodeBlob(read, static_cast<uint64_t>(length), static_cast<uint64_t>(blobOffset), dib) ? TRUE : FALSE;
}

bool thumbcache::DecodeBlobBytes(std::span<const uint8_t> blob, std::vector<uint8_t>* dib) {
  // Offsets as DecodeBlob asks for them, the blob placed right after a blob
  // file's header; the blob's end stands for the file's.
  constexpr uint64_t start = kBlobFileHeaderSize;
  auto read = [&](uint64_t offset, void* buffer, size_t size) {
    // The tests go from left to right so that neither subtraction can wrap around: first the
    // start, then the end, then the room left for this read.
    if (offset < start || offset - start > blob.size() || blob.size() - (offset - start) < size) return false;
    std::memcpy(buffer, blob.data() + (offset - start), size);
    return true;
  };
  return DecodeBlob(read, start + blob.size(), start, dib);
}

bool CThumbnailCache::ReadBlob(int32_t blobOffset, int32_t blobLength, std::vector<uint8_t>* blob) {
  return ReadBlobFrom(blob_.get(), blobOffset, blobLength, blob);
}

bool CThumbnailCache::ReadBlobFrom(const File* file, int32_t blobOffset, int32_t blobLength,
                                   std::vector<uint8_t>* blob) {
  // The largest size a blob can have with full work buffers for the greatest number of chunks. A
  // longer length from a damaged record is refused before memory is taken for it.
  const uint64_t most = kBlobHeaderSize + uint64_t{kMaxThumbnailBytes / kChunkSize + 1} * (kChunkHeaderSize + kWorkBufferSize);
  blob->clear();
  if (!file || blobOffset < static_cast<int32_t>(kBlobFileHeaderSize) || blobLength <= 0 ||
      static_cast<uint64_t>(blobLength) > most)
    return false;
  blob->resize(static_cast<size_t>(blobLength));
  if (file->ReadAt(static_cast<uint64_t>(blobOffset), blob->data(), blob->size())) return true;
  blob->clear();
  return false;
}

BOOL CThumbnailCache::ReadThumbnail(int32_t blobOffset, int32_t blobLength, std::vector<uint8_t>* dib) {
  // The whole blob is fetched with one read. If the stored length is wrong or that read fails, the
  // blob is decoded from its offset alone, where its own headers give the lengths.
  if (ReadBlob(blobOffset, blobLength, &blobBytes_) && DecodeBlobBytes(blobBytes_, dib)) return TRUE;
  return ReadThumbnail(blobOffset, dib);
}

BOOL CThumbnailCache::PeekThumbnail(const std::string& folder, const std::string& name, BOOL inFolder,
                                    std::vector<uint8_t>* dib) {
  dib->clear();
  const std::string path = platform::AddTrailingSeparator(folder);
  // Both the path and the mode must match, because one folder may have an entry of each kind.
  if (info_ && blob_ && path == entryFolder_ && (inFolder != FALSE) == entryInFolder_) {
    // The open entry (its lock is ours): its records on disk are current.
    std::vector<uint8_t> info;
    CBrowserItemArray items;
    if (!info_->ReadAll(&info) || !ParseInfo(info, &items)) return FALSE;
    for (int32_t i = 0; i < items.GetSize(); ++i) {
      const BROWSERITEM* entry = items.GetItem(i);
      if (name == entry->szName) return entry->nBlobOffset >= 0 ? ReadThumbnail(entry->nBlobOffset, dib) : FALSE;
    }
    return FALSE;
  }
  CACHEFOLDERREC rec;
  rec.path = path;
  // The entry is read while no other process has it open (its blobs could
  // move meanwhile), and found under the index's lock, so that its number
  // is still this folder's.
  Lock entryLock;
  if (inFolder) {
    rec.entry = 0;
    if (!LockEntry(rec, true, &entryLock)) return FALSE;
  } else {
    // The index's lock ends with this block, so other folders are not held up while the files are
    // read. The entry's lock lives on to the end of the method.
    Lock indexLock;
    if (!LockIndex(&indexLock)) return FALSE;
    const int32_t index = FindFolder(path);
    if (index < 0) return FALSE;
    rec = records_[index];
    if (!LockEntry(rec, false, &entryLock)) return FALSE;
  }
  // Read only, so that nothing of the entry changes.
  auto readOnly = [](const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    return fd;
  };
  const int infoFd = readOnly(InfoPath(rec, inFolder != FALSE));
  if (infoFd < 0) return FALSE;
  std::vector<uint8_t> info;
  struct stat st;
  // An empty or oversized file counts as unreadable here, and no thumbnail is reported.
  bool read = ::fstat(infoFd, &st) == 0 && st.st_size > 0 &&
              static_cast<uint64_t>(st.st_size) <= std::numeric_limits<uint32_t>::max();
  if (read) {
    info.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < info.size()) {
      const ssize_t n = ::pread(infoFd, info.data() + done, info.size() - done, static_cast<off_t>(done));
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    read = done == info.size();
  }
  ::close(infoFd);
  CBrowserItemArray items;
  if (!read || !ParseInfo(info, &items)) return FALSE;
  int32_t offset = -1;
  for (int32_t i = 0; i < items.GetSize(); ++i) {
    if (name == items.GetItem(i)->szName) {
      offset = items.GetItem(i)->nBlobOffset;
      break;
    }
  }
  // Covers both a name that was not found and an item that has no blob.
  if (offset < 0) return FALSE;
  const int blobFd = readOnly(BlobPath(rec, inFolder != FALSE));
  if (blobFd < 0) return FALSE;
  bool ok = ::fstat(blobFd, &st) == 0;
  if (ok) {
    auto reader = [blobFd](uint64_t at, void* buffer, size_t size) {
      auto* p = static_cast<uint8_t*>(buffer);
      while (size) {
        const ssize_t n = ::pread(blobFd, p, size, static_cast<off_t>(at));
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
        at += static_cast<uint64_t>(n);
      }
      return true;
    };
    ok = DecodeBlob(reader, static_cast<uint64_t>(st.st_size), static_cast<uint64_t>(offset), dib);
  }
  ::close(blobFd);
  if (!ok) dib->clear();
  return ok ? TRUE : FALSE;
}

BOOL CThumbnailCache::DropThumbnail(BROWSERITEM* item, BOOL clearSlot) {
  // An item without a slot has no record, so there is nothing to drop.
  if (!item || item->nCacheSlot < 0) return FALSE;
  const int32_t slot = item->nCacheSlot;
  item->nBlobLength = 0;
  ++placeChanges_;
  if (slot < static_cast<int32_t>(slots_.size())) {
    slots_[slot].blobOffset = -1;
    slots_[slot].blobLength = 0;
    if (clearSlot) {
      // The slot becomes free for another item, and lowering named_ lets the search in
      // WriteItemRecord find it.
      slots_[slot].named = false;
      named_ = std::min(named_, static_cast<size_t>(slot));
    }
    // The freed place may take another blob: no stored record may still
    // name it by then.
    if (info_) WriteSlotPlace(slot, clearSlot != FALSE);
  }
  RemoveFromOrder(slot);
  if (clearSlot) item->nCacheSlot = -1;
  return TRUE;
}

void CThumbnailCache::ResetThumbnails(CBrowserItemArray& model, BOOL clearSlot) {
  // Only memory is reset: neither the information file nor the blob file is touched here.
  for (int32_t i = 0; i < model.GetSize(); ++i) {
    BROWSERITEM* item = model.GetItem(i);
    item->nBlobOffset = -1;
    item->nBlobLength = 0;
    if (clearSlot) item->nCacheSlot = -1;
  }
  slots_.clear();
  named_ = 0;
  order_.clear();
  packed_ = 0;
  ++placeChanges_;
}

BOOL CThumbnailCache::RemoveFolder(const std::string& folder, BOOL keepRecords, BOOL inFolder) {
  CloseFolder();
  Lock indexLock;
  if (!LockIndex(&indexLock)) return FALSE;
  const int32_t index = FindFolder(folder);
  // A folder without a record has nothing to remove, which counts as success.
  if (index < 0) return TRUE;
  CACHEFOLDERREC& rec = records_[index];
  // A folder that another process shows keeps its thumbnails.
  Lock entryLock;
  if (!LockEntry(rec, inFolder != FALSE, &entryLock)) return FALSE;
  const std::string infoPath = InfoPath(rec, inFolder != FALSE);
  const std::string blobPath = BlobPath(rec, inFolder != FALSE);
  int64_t infoLength = 0;
  if (keepRecords) {
    // The records stay; each loses its thumbnail and blob.
    if (auto file = File::Open(infoPath, false)) {
      std::vector<uint8_t> bytes;
      if (file->ReadAll(&bytes) && bytes.size() >= kInfoRecordsOffset) {
        platform::ByteReader in(bytes);
        in.Seek(kInfoCountOffset);
        uint32_t count = 0;
        if (ReadArchiveCount(in, &count)) {
          const size_t base = in.Position();
          // The count is held to the records that fit in the bytes read, so the loop below stays
          // inside them.
          count = static_cast<uint32_t>(std::min<size_t>(count, (bytes.size() - base) / br::kSize));
          for (uint32_t i = 0; i < count; ++i) {
            uint8_t* p = bytes.data() + base + size_t{i} * br::kSize;
            platform::StoreLE32(p + br::kThumbPointer, 0);
            platform::StoreLE32(p + br::kThumbBytes, 0);
            // All ones is -1, the offset of a record without a blob. The check value below is
            // written to go with that offset and length 0, since ParseInfo refuses the file if one
            // does not match.
            platform::StoreLE32(p + br::kBlobOffset, 0xFFFFFFFFu);
            platform::StoreLE32(p + br::kBlobLength, 0);
            platform::StoreLE32(p + br::kCheck, static_cast<uint32_t>(kBrowserItemCheckBase - 1));
          }
          file->WriteAt(0, bytes.data(), bytes.size());
        }
      }
      infoLength = file->Length();
    }
  } else {
    RemoveFile(infoPath);
  }
  RemoveFile(blobPath);
  // The old size leaves the total in both cases; when the records are kept, the size of what
  // remains is added again.
  total_ -= rec.size;
  if (keepRecords) {
    // The record stays with the size of what is left: the information file.
    const int32_t old = rec.size;
    rec.size = static_cast<int32_t>(std::min<int64_t>(infoLength, std::numeric_limits<int32_t>::max()));
    total_ += rec.size;
    if (rec.size != old) WriteIndex(index, rec.slot);
    return TRUE;
  }
  const int32_t slot = rec.slot;
  // As in Evict, the record is marked and written first and removed last. rec refers into records_
  // and must not be used after RemoveRecord.
  rec.slot = -1;
  WriteIndex(index, slot);
  RemoveRecord(index);
  return TRUE;
}

int CThumbnailCache::HasCachedData(const std::string& folder, BOOL inFolder) {
  // Returns 1 when the folder itself has blobs, 2 when only a folder below it has a record, and 0
  // otherwise. With a record for "/a/b/", asking for "/a" gives 2; the added separator keeps
  // "/ab/" from matching.
  const std::string path = platform::AddTrailingSeparator(folder);
  for (const auto& rec : records_) {
    if (rec.path != path) continue;
    const std::string blobPath = BlobPath(rec, inFolder != FALSE);
    // OpenFolder creates the blob file even when nothing is stored in it, so for the open entry
    // the list of blobs decides, not the file's existence.
    if (blob_ && blob_->Path() == blobPath) {
      if (!order_.empty()) return 1;
    } else if (FileExists(blobPath)) {
      return 1;
    }
  }
  for (const auto& rec : records_) {
    if (rec.path.size() > path.size() && rec.path.compare(0, path.size(), path) == 0) return 2;
  }
  return 0;
}

BOOL CThumbnailCache::GetFolderSize(const std::string& folder, int32_t* size) {
  // The size is the one noted in the record, not measured now, so for an open entry it does not
  // yet include what was stored since it was opened.
  const int32_t index = FindFolder(folder);
  if (index < 0) return FALSE;
  *size = records_[index].size;
  return TRUE;
}
