/*
 * Writes cabinets byte by byte with zlib, reads them back through libgcab, and adds or finds the
 * trailer that locates a cabinet at the end of a package. Packing reads each file whole, records
 * its entry and feeds its bytes through a 32 KiB buffer into compressed blocks; the header comes
 * last, when all sizes and offsets are known. Unpacking loads the cabinet, checks each name,
 * extracts into a temporary folder and then moves the files out one by one. Failures return false
 * with a reason in the caller's error string.
 */
#include "cabpack/Package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include <libgcab.h>

namespace fs = std::filesystem;

namespace cabpack {

namespace {

// Lets unique_ptr drop a GObject reference, so each early return in ExtractCabinet releases its
// objects.
template <typename T>
struct GUnref {
  void operator()(T* p) const { if (p) g_object_unref(p); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GUnref<T>>;

// A GError is not a GObject and needs its own release function.
struct ErrorFree {
  void operator()(GError* e) const { if (e) g_error_free(e); }
};

// Copies the message and leaves the error to its owner, which must free it only afterwards.
std::string Reason(GError* e, const char* fallback) {
  return e && e->message ? std::string(e->message) : std::string(fallback);
}

// Both separators count, so "a\b/c.jpg" gives "c.jpg"; a path ending in a separator gives an empty
// name.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Offset of the set id in the cabinet header.
constexpr size_t kSetIdOffset = 32;

}  // namespace

std::vector<uint8_t> MakeTrailer(uint32_t length) {
  std::vector<uint8_t> t(kTrailerSize, 0);
  // Copies the eight letters without their terminator; byte 8 and the reserved bytes stay 0 from
  // the fill above.
  std::memcpy(t.data(), kTrailerMagic, 8);
  // Lowest byte first: 0x00012345 is stored as 45 23 01 00.
  for (int i = 0; i < 4; ++i) t[12 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
  return t;
}

std::span<const uint8_t> FindCabinet(std::span<const uint8_t> package) {
  // Must come before the pointer arithmetic, which would otherwise point in front of the data.
  if (package.size() < kTrailerSize) return {};
  const uint8_t* t = package.data() + package.size() - kTrailerSize;
  if (std::memcmp(t, kTrailerMagic, 8) != 0 || t[8] != 0) return {};
  const uint32_t length = static_cast<uint32_t>(t[12]) | static_cast<uint32_t>(t[13]) << 8 |
                          static_cast<uint32_t>(t[14]) << 16 | static_cast<uint32_t>(t[15]) << 24;
  const size_t room = package.size() - kTrailerSize;
  if (length == 0 || length > room) return {};
  // With 1000 bytes and L = 300, room is 984 and the cabinet covers offsets 684 to 983. The span
  // points into the caller's bytes, so these must outlive it.
  return package.subspan(room - length, length);
}

namespace {

// Overwrites two existing bytes, low byte first, and drops anything above 16 bits; the caller must
// have made room.
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Append16(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 2);
  Put16(out, out.size() - 2, v);
}
void Append32(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  Put32(out, out.size() - 4, v);
}

// The cabinet checksum: the little-endian 32-bit words XORed, the tail bytes
// taken in reverse order of significance.
uint32_t CabChecksum(const uint8_t* p, size_t n, uint32_t seed) {
  // The seed lets one checksum continue from another, as AppendBlock does for the data and then
  // the sizes.
  uint32_t sum = seed;
  for (; n >= 4; n -= 4, p += 4) {
    sum ^= static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
  }
  uint32_t tail = 0;
  // Three left-over bytes 01 02 03 become 0x010203, the opposite order to the full words above.
  for (size_t i = 0; i < n; ++i) tail = tail << 8 | p[i];
  return sum ^ tail;
}

constexpr size_t kHeaderBytes = 36;
constexpr size_t kFolderEntryBytes = 8;
constexpr uint32_t kMsZip = 1;
// The most uncompressed data one block may hold; PackCabinet cuts its input to this size.
constexpr size_t kBlockBytes = 32768;
constexpr uint32_t kAttributeNameIsUtf8 = 0x80;

// One compression folder while it is being built. The block count is kept apart because the folder
// entry stores it in 16 bits.
struct FolderOut {
  std::vector<uint8_t> data;  // its CFDATA blocks
  uint32_t blocks = 0;
};

// Compresses one MSZIP block ("CK" and a complete deflate stream) and
// appends it with its CFDATA header.
bool AppendBlock(FolderOut& folder, const uint8_t* bytes, size_t n) {
  // Room for the two signature bytes and zlib's worst case, so one deflate call can finish the
  // stream.
  std::vector<uint8_t> packed(2 + compressBound(static_cast<uLong>(n)) + 16);
  packed[0] = 'C';
  packed[1] = 'K';
  z_stream z{};
  // Negative window bits give a raw deflate stream without the zlib header and checksum, as MSZIP
  // requires.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(bytes);
  z.avail_in = static_cast<uInt>(n);
  z.next_out = packed.data() + 2;
  z.avail_out = static_cast<uInt>(packed.size() - 2);
  const int rc = deflate(&z, Z_FINISH);
  const size_t length = 2 + z.total_out;
  deflateEnd(&z);
  // A block holds at most 32 KiB and 6 KiB of growth.
  if (rc != Z_STREAM_END || length > kBlockBytes + 6144) return false;
  if (folder.blocks == 0xFFFF) return false;
  std::vector<uint8_t> sizes(4);
  // The compressed size, including "CK", comes first and the uncompressed size second; readers
  // depend on this order.
  Put16(sizes, 0, static_cast<uint32_t>(length));
  Put16(sizes, 2, static_cast<uint32_t>(n));
  // The checksum runs over the packed bytes first and then over the four size bytes. They cannot
  // be joined into one run, because the packed bytes' tail is folded in at their own end.
  Append32(folder.data, CabChecksum(sizes.data(), 4, CabChecksum(packed.data(), length, 0)));
  folder.data.insert(folder.data.end(), sizes.begin(), sizes.end());
  folder.data.insert(folder.data.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(length));
  ++folder.blocks;
  return true;
}

// Date and time in the packed 16-bit forms a cabinet entry stores.
struct DosTime {
  uint16_t date = 0, time = 0;
};

DosTime ToDos(time_t when) {
  struct tm t {};
  localtime_r(&when, &t);
  if (t.tm_year < 80) return {static_cast<uint16_t>(1 << 5 | 1), 0};  // 1 January 1980
  // The year has seven bits counted from 1980, so 2107 is the last one that fits; month and day
  // are kept.
  if (t.tm_year > 207) t.tm_year = 207;
  // Seconds are stored in steps of two: 14:30:11 becomes 14 << 11 | 30 << 5 | 5 = 29637, and the
  // odd second is lost.
  return {static_cast<uint16_t>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday),
          static_cast<uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2)};
}

// Opens first and then asks the descriptor for type and size, so both belong to the file being
// read. A symbolic link as the last path component, or anything but a regular file, is refused.
bool ReadWhole(const std::string& path, struct stat* st, std::vector<uint8_t>* bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool ok = ::fstat(fd, st) == 0 && S_ISREG(st->st_mode) && static_cast<unsigned long long>(st->st_size) <= kMaxCabinetBytes;
  if (ok) {
    bytes->resize(static_cast<size_t>(st->st_size));
    size_t got = 0;
    while (got < bytes->size()) {
      const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
      // A signal may interrupt the read before any data arrives; that is no error, so it tries
      // again.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    // A file that shrank while being read ends early and counts as a failure.
    ok = got == bytes->size();
  }
  ::close(fd);
  return ok;
}

}  // namespace

// The output is filled only after the last check, so it is empty after any failure.
bool PackCabinet(const std::vector<std::string>& files, std::vector<uint8_t>& cabinet,
                 std::string& error) {
  cabinet.clear();
  // The header's file count has 16 bits.
  if (files.size() > 0xFFFF) {
    error = "too many files for one cabinet";
    return false;
  }
  // MSZIP folders: a folder is closed before the next file once its
  // compressed data reaches the threshold. Blocks run across the files of
  // a folder; each is compressed on its own.
  std::vector<FolderOut> folders(1);
  std::vector<uint8_t> entries;  // CFFILE records
  std::vector<uint8_t> pending;  // the folder's bytes not yet in a block
  uint32_t folderOffset = 0;     // uncompressed offset within the folder
  // Flushes the last, shorter block into the current folder. It must run before a new folder is
  // added, since it writes to the last one in the list.
  const auto closeFolder = [&]() {
    if (!pending.empty() && !AppendBlock(folders.back(), pending.data(), pending.size())) return false;
    pending.clear();
    return true;
  };
  for (const std::string& path : files) {
    struct stat st {};
    std::vector<uint8_t> bytes;
    if (!ReadWhole(path, &st, &bytes)) {
      error = "cannot read " + path;
      return false;
    }
    // Tested only between files, so a file never spans two folders and a large one may take its
    // folder well past the threshold. Bytes still pending are not counted.
    if (folders.back().data.size() >= kFolderThreshold) {
      if (!closeFolder()) {
        error = "cannot compress " + path;
        return false;
      }
      folders.emplace_back();
      folderOffset = 0;
    }
    // Offsets within a folder are 32-bit; written as a subtraction so that the test itself cannot
    // overflow.
    if (bytes.size() > UINT32_MAX - folderOffset) {
      error = "too large for one cabinet: " + path;
      return false;
    }
    const std::string name = BaseName(path);
    uint32_t attributes = kAttributeArchive;
    if (!(st.st_mode & S_IWUSR)) attributes |= kAttributeReadOnly;
    // A single byte outside ASCII marks the name as UTF-8 for the reader.
    for (unsigned char c : name) {
      if (c >= 0x80) attributes |= kAttributeNameIsUtf8;
    }
    const DosTime when = ToDos(st.st_mtime);
    // The field order is fixed by the format: size, offset in the folder, folder index, date,
    // time, attributes, then the zero-terminated name.
    Append32(entries, static_cast<uint32_t>(bytes.size()));
    Append32(entries, folderOffset);
    Append16(entries, static_cast<uint32_t>(folders.size() - 1));
    Append16(entries, when.date);
    Append16(entries, when.time);
    Append16(entries, attributes);
    entries.insert(entries.end(), name.begin(), name.end());
    entries.push_back(0);
    folderOffset += static_cast<uint32_t>(bytes.size());

    size_t at = 0;
    while (at < bytes.size()) {
      // With 30000 bytes pending and a 5000-byte file, 2768 bytes complete the block and the other
      // 2232 start the next one.
      const size_t take = std::min(bytes.size() - at, kBlockBytes - pending.size());
      pending.insert(pending.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + take));
      at += take;
      if (pending.size() == kBlockBytes) {
        if (!AppendBlock(folders.back(), pending.data(), pending.size())) {
          error = "cannot compress " + path;
          return false;
        }
        pending.clear();
      }
    }
    // Stops early instead of compressing the remaining files in vain; the exact total is checked
    // again after the loop.
    if (folders.back().data.size() + entries.size() > kMaxCabinetBytes) {
      error = "the album does not fit in one cabinet";
      return false;
    }
  }
  if (!closeFolder()) {
    error = "cannot compress the cabinet";
    return false;
  }

  // The order is header, folder entries, file entries, data; this is the offset of the file
  // entries.
  const size_t filesAt = kHeaderBytes + kFolderEntryBytes * folders.size();
  size_t total = filesAt + entries.size();
  for (const FolderOut& f : folders) total += f.data.size();
  if (total > kMaxCabinetBytes) {
    error = "the album does not fit in one cabinet";
    return false;
  }
  // Zeros the header and folder table, so fields not set below, such as flags and reserved ones,
  // stay 0.
  cabinet.assign(filesAt, 0);
  std::memcpy(cabinet.data(), "MSCF", 4);
  Put32(cabinet, 8, static_cast<uint32_t>(total));
  Put32(cabinet, 16, static_cast<uint32_t>(filesAt));
  cabinet[24] = 3;  // format version 1.3
  cabinet[25] = 1;
  Put16(cabinet, 26, static_cast<uint32_t>(folders.size()));
  Put16(cabinet, 28, static_cast<uint32_t>(files.size()));
  // The set id ties the cabinets of a set together.
  Put16(cabinet, kSetIdOffset, kCabinetSetId);
  // Each folder entry holds the absolute offset of its first block, so the running offset grows by
  // each folder's data in the order copied below.
  size_t dataAt = filesAt + entries.size();
  for (size_t i = 0; i < folders.size(); ++i) {
    const size_t e = kHeaderBytes + kFolderEntryBytes * i;
    Put32(cabinet, e, static_cast<uint32_t>(dataAt));
    Put16(cabinet, e + 4, folders[i].blocks);
    Put16(cabinet, e + 6, kMsZip);
    dataAt += folders[i].data.size();
  }
  cabinet.insert(cabinet.end(), entries.begin(), entries.end());
  for (FolderOut& f : folders) {
    cabinet.insert(cabinet.end(), f.data.begin(), f.data.end());
    // Swapping with an empty vector gives the memory back at once, which clear() would not do.
    std::vector<uint8_t>().swap(f.data);
  }
  return true;
}

bool IsSafeEntryName(const std::string& name) {
  if (name.empty() || name.size() > 255) return false;
  if (name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  // Refuses a colon as second character, as in "c:x".
  if (name.size() >= 2 && name[1] == ':') return false;
  return true;
}

bool ExtractCabinet(std::span<const uint8_t> bytes, const std::string& folder,
                    std::vector<std::string>* names, std::string& error) {
  // GLib copies the bytes here and the stream keeps its own reference, so this one can be dropped
  // right away.
  GBytes* gb = g_bytes_new(bytes.data(), bytes.size());
  GPtr<GInputStream> in(g_memory_input_stream_new_from_bytes(gb));
  g_bytes_unref(gb);
  GPtr<GCabCabinet> cab(gcab_cabinet_new());
  GError* raw = nullptr;
  if (!gcab_cabinet_load(cab.get(), in.get(), nullptr, &raw)) {
    // Takes ownership so that the error is freed at the end of the block, after its message has
    // been copied.
    std::unique_ptr<GError, ErrorFree> e(raw);
    error = Reason(raw, "not a cabinet");
    return false;
  }
  // Borrowed pointers: the files belong to the cabinet object, which must live as long as this
  // list. Only the list cells are freed below.
  std::vector<GCabFile*> entries;
  GPtrArray* folders = gcab_cabinet_get_folders(cab.get());
  for (guint i = 0; folders && i < folders->len; ++i) {
    GSList* list = gcab_folder_get_files(static_cast<GCabFolder*>(g_ptr_array_index(folders, i)));
    for (GSList* l = list; l; l = l->next) entries.push_back(static_cast<GCabFile*>(l->data));
    g_slist_free(list);
  }
  // All names are checked before anything is written, so one bad name leaves the output folder
  // untouched.
  for (GCabFile* f : entries) {
    const char* name = gcab_file_get_name(f);
    // Folder and name together stay below 260 bytes: a 200-byte folder leaves at most 59 for the
    // name.
    if (!name || !IsSafeEntryName(name) || folder.size() + std::strlen(name) >= 260) {
      error = std::string("unsafe name in the cabinet: ") + (name ? name : "");
      return false;
    }
  }
  // The work folder lies inside the output folder so that the later renames normally stay on one
  // file system, where rename works.
  std::string work = (fs::path(folder) / ".unpack-XXXXXX").string();
  if (!::mkdtemp(work.data())) {
    error = "cannot write into " + folder;
    return false;
  }
  // Removes the work folder on every way out, including failures, along with whatever was not
  // moved.
  struct Remove {
    std::string dir;
    ~Remove() { std::error_code ec; fs::remove_all(dir, ec); }
  } cleanup{work};
  GPtr<GFile> target(g_file_new_for_path(work.c_str()));
  if (!gcab_cabinet_extract_simple(cab.get(), target.get(), nullptr, nullptr, nullptr, &raw)) {
    std::unique_ptr<GError, ErrorFree> e(raw);
    error = Reason(raw, "the cabinet could not be unpacked");
    return false;
  }
  for (GCabFile* f : entries) {
    const std::string name = gcab_file_get_name(f);
    const std::string from = work + "/" + name;
    const std::string to = (fs::path(folder) / name).string();
    // Time and attributes are set before the rename, so a file appears under its final name with
    // both already applied.
    GDateTime* when = gcab_file_get_date_time(f);
    if (when) {
      struct timespec times[2];
      times[0].tv_sec = 0;
      // Leaves the access time as it is; only the modification time is set.
      times[0].tv_nsec = UTIME_OMIT;
      times[1].tv_sec = static_cast<time_t>(g_date_time_to_unix(when));
      times[1].tv_nsec = 0;
      ::utimensat(AT_FDCWD, from.c_str(), times, AT_SYMLINK_NOFOLLOW);
      g_date_time_unref(when);
    }
    // Clears the write bits for owner, group and others. The rename still works, as it depends on
    // the folder's permissions and not the file's.
    if (gcab_file_get_attributes(f) & kAttributeReadOnly) {
      struct stat st {};
      if (::lstat(from.c_str(), &st) == 0)
        ::chmod(from.c_str(), st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
    }
    // A failure here ends the run, but files already moved stay in the output folder.
    if (::rename(from.c_str(), to.c_str()) != 0) {
      error = "cannot write " + to;
      return false;
    }
    // Added only after the move, so after a failure the list holds just the files that arrived.
    if (names) names->push_back(name);
  }
  return true;
}

}  // namespace cabpack
