/*
 * Adds Joliet names to a finished raw Video CD image, in place. AddJolietToVcdImage checks the
 * descriptors, has ReadTree load the ISO 9660 directories into a flat vector of Dir, and lists the
 * zeroed sectors below kAreaEnd that nothing uses. Into those it writes a second set of path
 * tables and directories whose file records point at the same data as the first set. A
 * supplementary descriptor then takes the old terminator's sector. Sector writes go through
 * Image::WriteData, which reseals the error codes; the descriptors come last, once the places they
 * name are known.
 */
#include "vcd/VcdJoliet.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "kdvdrec/image/ImageTree.h"

namespace discplan {

namespace {

// A raw sector holds 12 sync, 4 header, 8 subheader, 2048 data, 4 EDC and 276 ECC bytes, 2352 in
// all.
constexpr size_t kRaw = 2352;
constexpr size_t kData = 24;  // sync, header, subheader
constexpr size_t kBlock = 2048;
// The disc's own information files start here; the file system lies below.
constexpr uint32_t kAreaEnd = 150;
constexpr uint32_t kFirstDescriptor = 16;

// ---- error codes of a mode 2 form 1 sector ----

struct Tables {
  // edc holds the 32-bit checksum step for each byte value. f doubles a value in GF(256) with
  // polynomial 0x11D, and b undoes "value xor its double", which is a division by 3 in that field.
  std::array<uint32_t, 256> edc{};
  std::array<uint8_t, 256> f{}, b{};
  Tables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t e = i;
      for (int k = 0; k < 8; ++k) e = (e >> 1) ^ ((e & 1) ? 0xD8018001u : 0);
      edc[i] = e;
      // Folding in 0x11D clears bit 8 again, so j fits a byte and i ^ j is a valid index. For i =
      // 0x80, j is 0x100 ^ 0x11D = 0x1D, giving f[0x80] = 0x1D and b[0x9D] = 0x80.
      const uint32_t j = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
      f[i] = static_cast<uint8_t>(j);
      b[i ^ j] = static_cast<uint8_t>(i);
    }
  }
};
// Built on the first call and shared by the EDC and ECC code from then on.
const Tables& T() {
  static const Tables t;
  return t;
}

// Computes two parity bytes for each of majorCount interleaved code words of minorCount bytes. The
// first parity bytes fill the first half of dest and the second ones the other half, so dest needs
// 2 * majorCount bytes.
void EccBlock(const uint8_t* src, uint32_t majorCount, uint32_t minorCount, uint32_t majorMult, uint32_t minorInc,
              uint8_t* dest) {
  const uint32_t size = majorCount * minorCount;
  for (uint32_t major = 0; major < majorCount; ++major) {
    // Picks the word's first byte. With majorMult 2 this is simply major; with 86, major 3 starts
    // at 1 * 86 + 1 = 87.
    uint32_t index = (major >> 1) * majorMult + (major & 1);
    uint8_t a = 0, b = 0;
    for (uint32_t minor = 0; minor < minorCount; ++minor) {
      const uint8_t v = src[index];
      index += minorInc;
      // The diagonal words run past the end of the block and go on at its start; one subtraction
      // is enough because minorInc is smaller than size.
      if (index >= size) index -= size;
      a ^= v;
      b ^= v;
      a = T().f[a];
    }
    // a holds the weighted sum and b the plain xor of the word. Solving both parity equations
    // needs the division by 3 that table b provides.
    a = T().b[T().f[a] ^ b];
    dest[major] = a;
    dest[major + majorCount] = static_cast<uint8_t>(a ^ b);
  }
}

// ---- little helpers ----

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
// ISO 9660 stores such numbers twice, little-endian first and then big-endian: 1 becomes 01 00 00
// 01.
void Both16(uint8_t* p, uint32_t v) {
  p[0] = p[3] = static_cast<uint8_t>(v);
  p[1] = p[2] = static_cast<uint8_t>(v >> 8);
}
// Fills eight bytes, the little-endian copy in p[0..3] and its mirror image in p[4..7].
void Both32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = p[7 - i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put32Le(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put32Be(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[3 - i] = static_cast<uint8_t>(v >> (8 * i));
}

std::u16string Widen(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

// Joliet text is big-endian UCS-2. bytes is the field's width, not a character count: a 32-byte
// field takes 16 characters.
void PutUcs2(uint8_t* p, size_t bytes, const std::u16string& text) {
  // Fields are filled with spaces; names are cut at a whole character.
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const char16_t c = i / 2 < text.size() ? text[i / 2] : u' ';
    p[i] = static_cast<uint8_t>(c >> 8);
    p[i + 1] = static_cast<uint8_t>(c);
  }
}

// The image, read and written by sector.
class Image {
 public:
  // Opening for both input and output needs an existing file and does not truncate it; a missing
  // file shows up through Ok().
  explicit Image(const std::string& path) : file_(path, std::ios::in | std::ios::out | std::ios::binary) {
    if (file_) {
      file_.seekg(0, std::ios::end);
      // Rounds down, so an incomplete sector at the end of the file does not count and cannot be
      // read.
      sectors_ = static_cast<uint32_t>(static_cast<uint64_t>(file_.tellg()) / kRaw);
    }
  }
  bool Ok() const { return static_cast<bool>(file_); }
  uint32_t Sectors() const { return sectors_; }
  bool Read(uint32_t n, std::vector<uint8_t>& raw) {
    raw.assign(kRaw, 0);
    if (n >= sectors_) return false;
    file_.seekg(static_cast<std::streamoff>(n) * kRaw);
    return static_cast<bool>(file_.read(reinterpret_cast<char*>(raw.data()), kRaw));
  }
  bool ReadData(uint32_t n, std::vector<uint8_t>& data) {
    std::vector<uint8_t> raw;
    // Byte 15 is the header's mode and byte 18 the submode, where bit 0x20 marks form 2. Form 2
    // sectors carry a longer payload without ECC, so they are refused here.
    if (!Read(n, raw) || raw[15] != 2 || (raw[18] & 0x20) != 0) return false;  // mode 2 form 1 only
    data.assign(raw.begin() + kData, raw.begin() + kData + kBlock);
    return true;
  }
  // Writes 2048 bytes into a form 1 sector with the given submode.
  bool WriteData(uint32_t n, const uint8_t* data, uint8_t submode) {
    std::vector<uint8_t> raw;
    // Reads the old sector first, because its sync, address and remaining subheader bytes are
    // kept.
    if (!Read(n, raw) || raw[15] != 2) return false;
    // The subheader is stored twice, so both submode copies must change together, and before
    // sealing, since the EDC covers them.
    raw[18] = raw[22] = submode;
    std::memcpy(raw.data() + kData, data, kBlock);
    SealMode2Form1Sector(raw.data());
    file_.seekp(static_cast<std::streamoff>(n) * kRaw);
    return static_cast<bool>(file_.write(reinterpret_cast<const char*>(raw.data()), kRaw));
  }

 private:
  std::fstream file_;
  uint32_t sectors_ = 0;
};

// One file or folder entry. extent is a sector number and size a byte count, as in the ISO
// directory record.
struct Record {
  std::string isoName;    // as on the disc, with any ";1"
  std::u16string joliet;  // the name the Joliet side shows
  uint32_t extent = 0, size = 0;
  uint8_t flags = 0;
  std::array<uint8_t, 7> date{};
  std::vector<uint8_t> systemUse;
  int dir = -1;  // index of the directory for a folder
};

// Directories refer to one another by index into the vector. Index 0 is the root, which is its own
// parent.
struct Dir {
  uint32_t extent = 0, size = 0;
  int parent = 0;
  std::array<uint8_t, 7> date{};
  std::vector<uint8_t> dotUse;  // system use of "." (kept for "." and "..")
  std::vector<Record> children;
  uint32_t jolietExtent = 0, jolietSize = 0;
  int number = 0;  // in the Joliet path table
};

// Finds the entry for a disc name, with or without its ";1", and returns its subfolder for the
// descent. wide stays untouched when nothing matches or the entry has no wide name, which makes
// the caller fall back to the ISO name.
const kdvdrec::CImageFolder* Match(const kdvdrec::CImageFolder* folder, const std::string& isoName,
                                   std::u16string* wide) {
  if (folder == nullptr) return nullptr;
  std::string bare = isoName.substr(0, isoName.find(';'));
  for (const auto& e : folder->Entries()) {
    if (e->isoName == bare || e->isoName == isoName) {
      if (!e->wideName.empty()) *wide = e->wideName;
      return e->folder.get();
    }
  }
  return nullptr;
}

// Loads directory index, whose extent and size the caller has filled in, then recurses into its
// folders. extras is the matching planned folder, or null when there is none.
bool ReadTree(Image& image, std::vector<Dir>& dirs, int index, const kdvdrec::CImageFolder* extras, int depth) {
  // Bounds the recursion, so a directory loop in the image ends in failure instead of running on.
  if (depth > 8 || dirs.size() > 256) return false;
  const uint32_t sectors = (dirs[index].size + kBlock - 1) / kBlock;
  std::vector<uint8_t> data;
  for (uint32_t s = 0; s < sectors; ++s) {
    if (!image.ReadData(dirs[index].extent + s, data)) return false;
    size_t at = 0;
    // A zero length byte ends the records of this sector; the outer loop goes on with the next
    // one.
    while (at < kBlock && data[at] != 0) {
      const size_t length = data[at];
      const size_t idLength = at + 33 <= kBlock ? data[at + 32] : 0;
      // 34 bytes is the smallest record: 33 fixed bytes and a one-byte identifier. The checks also
      // keep the identifier inside the record and the record inside the sector before anything is
      // copied.
      if (length < 34 || at + length > kBlock || 33 + idLength > length) return false;
      const uint8_t* r = data.data() + at;
      Record rec;
      rec.extent = Le32(r + 2);
      rec.size = Le32(r + 10);
      std::memcpy(rec.date.data(), r + 18, 7);
      rec.flags = r[25];
      // An even-length identifier is followed by a pad byte: 12 characters put the system use area
      // at 33 + 12 + 1 = 46, while a one-byte identifier puts it at 34.
      const size_t useAt = 33 + idLength + ((idLength & 1) == 0 ? 1 : 0);
      if (useAt < length) rec.systemUse.assign(r + useAt, r + length);
      // Identifiers 0 and 1 stand for "." and "..". They are not children; the date and system use
      // of "." are kept for writing the Joliet pair.
      if (idLength == 1 && (r[33] == 0 || r[33] == 1)) {
        if (r[33] == 0) {
          dirs[index].date = rec.date;
          dirs[index].dotUse = rec.systemUse;
        }
      } else {
        rec.isoName.assign(reinterpret_cast<const char*>(r + 33), idLength);
        dirs[index].children.push_back(std::move(rec));
      }
      at += length;
    }
  }
  // dirs may reallocate during this loop. child stays valid because Dir is moved, not copied,
  // which leaves the children buffer where it is. A member that made Dir copy-only would break
  // this.
  for (Record& child : dirs[index].children) {
    std::u16string wide;
    const kdvdrec::CImageFolder* sub = Match(extras, child.isoName, &wide);
    if (wide.empty()) {
      // "README.;1" is shown as "README": the version goes first, then the dot left by an empty
      // extension.
      std::string shown = child.isoName.substr(0, child.isoName.find(';'));
      if (!shown.empty() && shown.back() == '.') shown.pop_back();
      wide = Widen(shown);
    }
    // A record's length must fit one byte. 64 characters make a file identifier of 132 bytes and a
    // record of 33 + 132 + 1 = 166 before system use.
    child.joliet = wide.substr(0, 64);
    if ((child.flags & 2) == 0) continue;
    if (child.extent >= image.Sectors()) return false;
    child.dir = static_cast<int>(dirs.size());
    Dir d;
    d.extent = child.extent;
    d.size = child.size;
    d.parent = index;
    dirs.push_back(std::move(d));
    if (!ReadTree(image, dirs, child.dir, sub, depth + 1)) return false;
  }
  return true;
}

// Must give the same length WriteRecord produces. A file "AB" has 2 * 2 + 4 = 8 identifier bytes,
// so 33 + 8 + 1 = 42; a folder "AB" takes 38.
size_t RecordLength(const std::u16string& name, bool file, size_t systemUse) {
  const size_t id = 2 * name.size() + (file ? 4 : 0);
  return 33 + id + ((id & 1) == 0 ? 1 : 0) + systemUse;
}

// Expects out to be zero-filled and large enough from at onwards: the pad byte and the fields not
// set here rely on those zeros.
void WriteRecord(std::vector<uint8_t>& out, size_t at, uint32_t extent, uint32_t size, uint8_t flags,
                 const std::array<uint8_t, 7>& date, const std::vector<uint8_t>& id,
                 const std::vector<uint8_t>& systemUse) {
  const size_t length = 33 + id.size() + ((id.size() & 1) == 0 ? 1 : 0) + systemUse.size();
  uint8_t* r = out.data() + at;
  r[0] = static_cast<uint8_t>(length);
  Both32(r + 2, extent);
  Both32(r + 10, size);
  std::memcpy(r + 18, date.data(), 7);
  r[25] = flags;
  Both16(r + 28, 1);
  r[32] = static_cast<uint8_t>(id.size());
  std::memcpy(r + 33, id.data(), id.size());
  if (!systemUse.empty()) std::memcpy(r + length - systemUse.size(), systemUse.data(), systemUse.size());
}

std::vector<uint8_t> Ucs2Id(const std::u16string& name, bool file) {
  std::vector<uint8_t> id;
  for (char16_t c : name) {
    id.push_back(static_cast<uint8_t>(c >> 8));
    id.push_back(static_cast<uint8_t>(c));
  }
  // Files get ";1" in UCS-2, the four bytes RecordLength adds for them.
  if (file) id.insert(id.end(), {0, ';', 0, '1'});
  return id;
}

// The sectors a directory's records take; records never cross a sector.
uint32_t JolietSectors(const Dir& d) {
  // "." and ".." have a one-byte identifier.
  size_t at = 2 * (34 + d.dotUse.size());
  // The packing has to match the loop that writes the records, in the same child order, or the
  // space taken would not fit. With 2000 bytes used, a 60-byte record opens a new sector.
  uint32_t sectors = 1;
  for (const Record& c : d.children) {
    const size_t length = RecordLength(c.joliet, (c.flags & 2) == 0, c.systemUse.size());
    if (at + length > kBlock) {
      ++sectors;
      at = 0;
    }
    at += length;
  }
  return sectors;
}

}  // namespace

// Recomputes EDC and ECC over a whole raw sector. The order matters: the first parity covers the
// EDC, and the second covers the first parity.
void SealMode2Form1Sector(unsigned char* sector) {
  uint32_t edc = 0;
  for (size_t i = 16; i < 16 + 8 + kBlock; ++i) edc = (edc >> 8) ^ T().edc[(edc ^ sector[i]) & 0xFF];
  Put32Le(sector + 16 + 8 + kBlock, edc);
  uint8_t header[4];
  std::memcpy(header, sector + 12, 4);
  // Form 1 parity is calculated with the header taken as zero, so the four address and mode bytes
  // are blanked and put back afterwards.
  std::memset(sector + 12, 0, 4);
  // 86 words of 24 bytes yield 172 parity bytes at 0x81C, ending exactly at 0x8C8, where the
  // second set begins.
  EccBlock(sector + 12, 86, 24, 2, 86, sector + 0x81C);
  EccBlock(sector + 12, 52, 43, 86, 88, sector + 0x8C8);
  std::memcpy(sector + 12, header, 4);
}

// Returns E_FAIL for an image whose layout it does not expect or that has too little free room,
// S_OK once all sectors are written. extras may be null; names then come from the ISO side.
HRESULT AddJolietToVcdImage(const std::string& binPath, const kdvdrec::CImageFolder* extras,
                            const std::string& volumeLabel) {
  Image image(binPath);
  if (!image.Ok() || image.Sectors() <= kAreaEnd) return E_FAIL;
  std::vector<uint8_t> pvd, next;
  if (!image.ReadData(kFirstDescriptor, pvd) || pvd[0] != 1 || std::memcmp(pvd.data() + 1, "CD001", 5) != 0) {
    return E_FAIL;
  }
  // Sector 17 must hold the terminator, as it is about to be given to the supplementary
  // descriptor.
  if (!image.ReadData(kFirstDescriptor + 1, next) || next[0] != 255) return E_FAIL;  // Joliet already, or more

  std::vector<Dir> dirs(1);
  // The root's directory record sits at byte 156 of the descriptor, with its extent at +2 and its
  // size at +10.
  dirs[0].extent = Le32(pvd.data() + 156 + 2);
  dirs[0].size = Le32(pvd.data() + 156 + 10);
  if (!ReadTree(image, dirs, 0, extras, 0)) return E_FAIL;

  // Sectors of the area in use: descriptors, path tables, directories, and
  // any file data that lies there.
  std::set<uint32_t> used = {kFirstDescriptor, kFirstDescriptor + 1};
  const uint32_t pathBytes = Le32(pvd.data() + 132);
  const uint32_t pathSectors = (pathBytes + kBlock - 1) / kBlock;
  const uint32_t pathL = Le32(pvd.data() + 140);
  const uint32_t pathM = static_cast<uint32_t>(pvd[148]) << 24 | pvd[149] << 16 | pvd[150] << 8 | pvd[151];
  const uint32_t pathL2 = Le32(pvd.data() + 144);
  const uint32_t pathM2 = static_cast<uint32_t>(pvd[152]) << 24 | pvd[153] << 16 | pvd[154] << 8 | pvd[155];
  // Rounds bytes up to whole sectors and stops at kAreaEnd, so a large file does not fill the set
  // with sectors of no interest.
  const auto mark = [&](uint32_t start, uint32_t bytes) {
    for (uint32_t s = 0; s < (bytes + kBlock - 1) / kBlock && start + s < kAreaEnd; ++s) used.insert(start + s);
  };
  for (uint32_t table : {pathL, pathM, pathL2, pathM2}) {
    if (table != 0) mark(table, pathBytes);
  }
  for (const Dir& d : dirs) {
    mark(d.extent, d.size);
    for (const Record& c : d.children) {
      if ((c.flags & 2) == 0) mark(c.extent, c.size);
    }
  }
  std::vector<uint32_t> free;
  std::vector<uint8_t> probe;
  for (uint32_t s = kFirstDescriptor + 2; s < kAreaEnd; ++s) {
    // Being unreferenced is not enough: a sector must also read as form 1 and be all zero, so
    // content no directory mentions is left alone.
    if (used.count(s) != 0 || !image.ReadData(s, probe)) continue;
    if (std::all_of(probe.begin(), probe.end(), [](uint8_t v) { return v == 0; })) free.push_back(s);
  }
  size_t taken = 0;
  // First fit over the ascending list. With 30, 31, 35, 36, 37 free, a request for 3 fails at 30
  // and 31 and succeeds at 35, where 37 - 35 = 2. The run is then removed from the list.
  const auto take = [&](uint32_t count, uint32_t* start) {
    // A run of free sectors, one after another.
    for (size_t i = taken; i + count <= free.size(); ++i) {
      if (free[i + count - 1] - free[i] == count - 1) {
        *start = free[i];
        free.erase(free.begin() + static_cast<std::ptrdiff_t>(i), free.begin() + static_cast<std::ptrdiff_t>(i + count));
        return true;
      }
    }
    return false;
  };

  // The terminator moves one sector on: what lies there moves to a free
  // sector (the image program puts the root directory or a path table there).
  const uint32_t terminator = kFirstDescriptor + 2;
  if (used.count(terminator) != 0) {
    int moved = -1;
    for (size_t i = 0; i < dirs.size(); ++i) {
      if (dirs[i].extent == terminator) moved = static_cast<int>(i);
    }
    const bool table = pathL == terminator || pathM == terminator || pathL2 == terminator || pathM2 == terminator;
    uint32_t to = 0;
    const uint32_t count = moved >= 0 ? (dirs[static_cast<size_t>(moved)].size + kBlock - 1) / kBlock : pathSectors;
    // Gives up when the sector holds something other than a directory or path table, such as file
    // data, or seems to be both.
    if ((moved < 0 && !table) || (moved >= 0 && table) || !take(count, &to)) return E_FAIL;
    for (uint32_t s = 0; s < count; ++s) {
      std::vector<uint8_t> raw;
      if (!image.Read(terminator + s, raw) || !image.WriteData(to + s, raw.data() + kData, raw[18])) return E_FAIL;
    }
    if (table) {
      // These edits touch the descriptor in memory; it reaches the disc with the last writes.
      if (pathL == terminator) Put32Le(pvd.data() + 140, to);
      if (pathL2 == terminator) Put32Le(pvd.data() + 144, to);
      if (pathM == terminator) Put32Be(pvd.data() + 148, to);
      if (pathM2 == terminator) Put32Be(pvd.data() + 152, to);
    } else {
      // Everything that points at the directory: its parent's record (or the
      // descriptor for the root), its own ".", its children's "..", and the
      // path tables.
      const auto retarget = [&](uint32_t sector, uint32_t sectors) -> bool {
        for (uint32_t s = 0; s < sectors; ++s) {
          std::vector<uint8_t> data;
          if (!image.ReadData(sector + s, data)) return false;
          bool changed = false;
          for (size_t at = 0; at < kBlock && data[at] != 0; at += data[at]) {
            if (data[at] < 34 || at + data[at] > kBlock) return false;
            // The folder flag is tested too, so a file record with the same extent is not
            // redirected.
            if (Le32(data.data() + at + 2) == terminator && (data[at + 25] & 2) != 0) {
              Both32(data.data() + at + 2, to);
              changed = true;
            }
          }
          std::vector<uint8_t> raw;
          if (changed && (!image.Read(sector + s, raw) || !image.WriteData(sector + s, data.data(), raw[18]))) {
            return false;
          }
        }
        return true;
      };
      Dir& d = dirs[static_cast<size_t>(moved)];
      // Set before the loop below, so that the moved copy is edited, including its own ".", and
      // not the old sector.
      d.extent = to;
      for (const Dir& other : dirs) {
        if (!retarget(other.extent, (other.size + kBlock - 1) / kBlock)) return E_FAIL;
      }
      for (Dir& other : dirs) {
        for (Record& c : other.children) {
          if (c.extent == terminator && (c.flags & 2) != 0) c.extent = to;
        }
      }
      if (moved == 0) Both32(pvd.data() + 156 + 2, to);
      for (uint32_t table : {pathL, pathM, pathL2, pathM2}) {
        if (table == 0) continue;
        const bool big = table == pathM || table == pathM2;
        for (uint32_t s = 0; s < pathSectors; ++s) {
          std::vector<uint8_t> data, raw;
          if (!image.ReadData(table + s, data)) return E_FAIL;
          // The last sector may be partly used: a table of 2100 bytes leaves 2100 - 2048 = 52 in
          // its second sector.
          const size_t end = std::min<size_t>(kBlock, pathBytes - s * kBlock);
          // Records do not cross sectors in the tables this code writes; in
          // others a record may, and is then left for the reader's "." entry.
          for (size_t at = 0; at + 8 <= end && data[at] != 0; at += 8 + data[at] + (data[at] & 1)) {
            uint8_t* e = data.data() + at + 2;
            const uint32_t extent = big ? (static_cast<uint32_t>(e[0]) << 24 | e[1] << 16 | e[2] << 8 | e[3]) : Le32(e);
            if (extent == terminator) big ? Put32Be(e, to) : Put32Le(e, to);
          }
          if (!image.Read(table + s, raw) || !image.WriteData(table + s, data.data(), raw[18])) return E_FAIL;
        }
      }
    }
  }

  // Joliet directories, children in the order of their names.
  for (Dir& d : dirs) {
    // Comes before numbering and sizing, since both depend on child order. Sorting moves whole
    // records, so each dir index stays with its name.
    std::stable_sort(d.children.begin(), d.children.end(),
                     [](const Record& a, const Record& b) { return a.joliet < b.joliet; });
  }
  // Numbers for the path table: breadth first, children in name order.
  std::vector<int> order = {0};
  // order is both queue and result and grows while it is walked. For a root with folders A and B,
  // and C inside A, it becomes root, A, B, C, numbered 1 to 4; C's parent number is 2.
  for (size_t i = 0; i < order.size(); ++i) {
    for (const Record& c : dirs[static_cast<size_t>(order[i])].children) {
      if (c.dir >= 0) order.push_back(c.dir);
    }
  }
  for (size_t i = 0; i < order.size(); ++i) dirs[static_cast<size_t>(order[i])].number = static_cast<int>(i + 1);
  std::vector<uint8_t> table;
  for (int index : order) {
    const Dir& d = dirs[static_cast<size_t>(index)];
    // The root's identifier is a single zero byte, so its table record takes 8 + 1 + 1 pad = 10
    // bytes.
    std::vector<uint8_t> id = {0};
    if (index != 0) {
      for (const Record& c : dirs[static_cast<size_t>(d.parent)].children) {
        if (c.dir == index) id = Ucs2Id(c.joliet, false);
      }
    }
    const size_t at = table.size();
    table.resize(at + 8 + id.size() + (id.size() & 1), 0);
    table[at] = static_cast<uint8_t>(id.size());
    std::memcpy(table.data() + at + 8, id.data(), id.size());
    // The root names itself, number 1, as parent. Extents stay zero for now, because directories
    // get their places after the table's size is known.
    const uint16_t parent = static_cast<uint16_t>(index == 0 ? 1 : dirs[static_cast<size_t>(d.parent)].number);
    table[at + 6] = static_cast<uint8_t>(parent);
    table[at + 7] = static_cast<uint8_t>(parent >> 8);
  }
  const uint32_t tableSectors = static_cast<uint32_t>((table.size() + kBlock - 1) / kBlock);
  uint32_t tableL = 0, tableM = 0;
  if (!take(tableSectors, &tableL) || !take(tableSectors, &tableM)) return E_FAIL;
  // All directories get their places before any is written, as records point both down to children
  // and up to the parent.
  for (Dir& d : dirs) {
    const uint32_t sectors = JolietSectors(d);
    if (!take(sectors, &d.jolietExtent)) return E_FAIL;
    d.jolietSize = sectors * static_cast<uint32_t>(kBlock);
  }
  for (int index : order) {
    const Dir& d = dirs[static_cast<size_t>(index)];
    std::vector<uint8_t> out(d.jolietSize, 0);
    // For the root this is the root itself, so its ".." points back to it.
    const Dir& parent = dirs[static_cast<size_t>(d.parent)];
    WriteRecord(out, 0, d.jolietExtent, d.jolietSize, 2, d.date, {0}, d.dotUse);
    size_t at = out[0];
    WriteRecord(out, at, parent.jolietExtent, parent.jolietSize, 2, parent.date, {1}, d.dotUse);
    at += out[at];
    for (const Record& c : d.children) {
      const bool file = (c.flags & 2) == 0;
      const std::vector<uint8_t> id = Ucs2Id(c.joliet, file);
      const size_t length = RecordLength(c.joliet, file, c.systemUse.size());
      // Skips to the next sector boundary when a record would cross it: at 2040 a 60-byte record
      // starts at 2048. The zeros left behind end the sector for readers.
      if (at % kBlock + length > kBlock) at = (at / kBlock + 1) * kBlock;
      const Dir* sub = c.dir >= 0 ? &dirs[static_cast<size_t>(c.dir)] : nullptr;
      // Folders point to their Joliet directory, files to the extent and size read from the ISO
      // record, so file data is shared and not copied.
      WriteRecord(out, at, sub ? sub->jolietExtent : c.extent, sub ? sub->jolietSize : c.size, c.flags, c.date, id,
                  c.systemUse);
      at += length;
    }
    const uint32_t sectors = d.jolietSize / kBlock;
    for (uint32_t s = 0; s < sectors; ++s) {
      // Submode 0x08 marks data; the last sector adds end of record (0x80) and end of file (0x01),
      // giving 0x89.
      if (!image.WriteData(d.jolietExtent + s, out.data() + s * kBlock, s + 1 == sectors ? 0x89 : 0x08)) {
        return E_FAIL;
      }
    }
  }
  // Each table record carries its directory's place, in both byte orders.
  std::vector<uint8_t> little = table, big = table;
  {
    size_t at = 0;
    for (int index : order) {
      const Dir& d = dirs[static_cast<size_t>(index)];
      Put32Le(little.data() + at + 2, d.jolietExtent);
      Put32Be(big.data() + at + 2, d.jolietExtent);
      // The template holds the parent number little-endian, so the big-endian table needs its two
      // bytes swapped.
      std::swap(big[at + 6], big[at + 7]);
      at += 8 + table[at] + (table[at] & 1);
    }
  }
  // Padding to full sectors lets the loop below hand WriteData 2048 bytes each time; the
  // descriptor still records the unpadded size.
  little.resize(tableSectors * kBlock, 0);
  big.resize(tableSectors * kBlock, 0);
  for (uint32_t s = 0; s < tableSectors; ++s) {
    const uint8_t mode = s + 1 == tableSectors ? 0x89 : 0x08;
    if (!image.WriteData(tableL + s, little.data() + s * kBlock, mode) ||
        !image.WriteData(tableM + s, big.data() + s * kBlock, mode)) {
      return E_FAIL;
    }
  }

  // The supplementary descriptor: the primary's values, UCS-2 texts, the
  // Joliet tables and root.
  std::vector<uint8_t> svd = pvd;
  svd[0] = 2;
  std::u16string label;
  // Widens each byte of the label to one character, without decoding any multibyte encoding.
  for (unsigned char c : volumeLabel) label.push_back(c);
  PutUcs2(svd.data() + 8, 32, u"");
  PutUcs2(svd.data() + 40, 32, label.substr(0, 16));
  // The escape sequence "%/E", by which readers recognise Joliet with UCS-2 level 3.
  svd[88] = 0x25;
  svd[89] = 0x2F;
  svd[90] = 0x45;
  Both32(svd.data() + 132, static_cast<uint32_t>(table.size()));
  Put32Le(svd.data() + 140, tableL);
  // Zero means there is no optional second table, which replaces whatever the primary's copy held.
  Put32Le(svd.data() + 144, 0);
  Put32Be(svd.data() + 148, tableM);
  Put32Be(svd.data() + 152, 0);
  std::vector<uint8_t> root(34 + dirs[0].dotUse.size(), 0);
  // Written without system use, because the descriptor has room for exactly 34 bytes, from 156 up
  // to the next field at 190.
  WriteRecord(root, 0, dirs[0].jolietExtent, dirs[0].jolietSize, 2, dirs[0].date, {0}, {});
  root[0] = 34;
  std::memcpy(svd.data() + 156, root.data(), 34);
  // Blanks the four 128-byte identifier fields at 190, 318, 446 and 574, whose copied single-byte
  // text would be wrong as UCS-2.
  for (size_t field = 190; field < 190 + 4 * 128; field += 128) PutUcs2(svd.data() + field, 128, u"");
  std::memset(svd.data() + 702, 0, 3 * 37);
  std::vector<uint8_t> term(kBlock, 0);
  term[0] = 255;
  std::memcpy(term.data() + 1, "CD001", 5);
  term[6] = 1;
  // The descriptors keep the sector modes the image program gave them.
  std::vector<uint8_t> first, last;
  if (!image.Read(kFirstDescriptor, first) || !image.Read(kFirstDescriptor + 1, last)) return E_FAIL;
  // The new terminator goes in before the old one in sector 17 is replaced, so the descriptor
  // sequence has an end at each step.
  if (!image.WriteData(terminator, term.data(), last[18]) ||
      !image.WriteData(kFirstDescriptor + 1, svd.data(), first[18]) ||
      !image.WriteData(kFirstDescriptor, pvd.data(), first[18])) {
    return E_FAIL;
  }
  return S_OK;
}

}  // namespace discplan
