/*
 * Builds the ISO 9660 and Joliet side of the disc as byte images: path tables, directories and
 * volume descriptors, returned as vectors or filled into a caller's sector. The work falls into
 * measuring and building: DirectoryExtentBytes and PathTableBytes give sizes first, the caller
 * assigns start sectors from them, and the Build functions then read those extents back from the
 * folders. Both halves derive lengths from the same names and depend on the order of a folder's
 * entries, so the tree must be sorted the same way for measuring and for building.
 */
#include "kdvdrec/image/IsoBridge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/ByteOrder.h"

namespace kdvdrec {

namespace {

void Both32(std::uint8_t* p, std::uint32_t v) {
  platform::StoreLE32(p, v);
  platform::StoreBE32(p + 4, v);
}
void Both16(std::uint8_t* p, std::uint16_t v) {
  platform::StoreLE16(p, v);
  platform::StoreBE16(p + 2, v);
}

std::uint32_t RoundEven(std::uint32_t n) { return (n + 1) & ~1u; }

// The identifier bytes of an entry on one side (";1" after file names).
std::vector<std::uint8_t> Identifier(const CImageEntry& e, NameSide side) {
  std::vector<std::uint8_t> id;
  if (side == NameSide::Iso) {
    id.assign(e.isoName.begin(), e.isoName.end());
    if (!e.IsFolder()) id.insert(id.end(), {';', '1'});
  } else {
    for (char16_t c : e.wideName) {
      id.push_back(static_cast<std::uint8_t>(c >> 8));
      id.push_back(static_cast<std::uint8_t>(c));
    }
    if (!e.IsFolder()) id.insert(id.end(), {0, ';', 0, '1'});
  }
  return id;
}

// 33 fixed bytes and the identifier, evened, plus 6 zero bytes of system use. For "." that is 34 +
// 6 = 40; for VIDEO_TS.IFO;1 it is 48 + 6 = 54. It has to agree with the length WriteRecord
// computes when systemUse is set.
std::uint32_t RecordLength(std::uint32_t idLength) { return RoundEven(33 + idLength) + 6; }

const DirExtent& ExtentOf(const CImageFolder& f, NameSide side) {
  return side == NameSide::Iso ? f.isoExtent : f.jolietExtent;
}

void RecordingDate(std::uint8_t* p, const KFileTime& t) {
  p[0] = static_cast<std::uint8_t>(t.year >= 1900 ? t.year - 1900 : 0);
  p[1] = static_cast<std::uint8_t>(t.month);
  p[2] = static_cast<std::uint8_t>(t.day);
  p[3] = static_cast<std::uint8_t>(t.hour);
  p[4] = static_cast<std::uint8_t>(t.minute);
  p[5] = static_cast<std::uint8_t>(t.second);
  // The zone is a signed count of quarter hours: +60 minutes gives 4, -300 gives -20, stored as
  // 0xEC.
  p[6] = static_cast<std::uint8_t>(static_cast<std::int8_t>(t.utcOffsetMinutes / 15));
}

// One directory record; returns its length. `id` of "." is {0}, of ".." {1}.
std::uint32_t WriteRecord(std::uint8_t* p, const std::vector<std::uint8_t>& id, std::uint32_t start,
                          std::uint32_t size, const KFileTime& time, bool folder, bool systemUse) {
  const std::uint32_t length = RoundEven(33 + static_cast<std::uint32_t>(id.size())) + (systemUse ? 6 : 0);
  std::memset(p, 0, length);
  p[0] = static_cast<std::uint8_t>(length);
  Both32(p + 2, start);
  Both32(p + 10, size);
  RecordingDate(p + 18, time);
  p[25] = folder ? 2 : 0;
  Both16(p + 28, 1);
  p[32] = static_cast<std::uint8_t>(id.size());
  std::memcpy(p + 33, id.data(), id.size());
  return length;
}

std::uint32_t FileSize32(std::uint64_t size) {
  return size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
}

void VolumeDate(std::uint8_t* p, const KFileTime* t) {
  if (!t || !t->valid) {
    std::memset(p, '0', 16);
    p[16] = 0;
    return;
  }
  char text[32];
  // The modulos hold each field to its width, so the text is exactly 16 digits, the last two being
  // hundredths: 2024-03-05 14:07:09 gives 2024030514070900.
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d00", t->year % 10000, t->month % 100, t->day % 100,
                t->hour % 100, t->minute % 100, t->second % 100);
  std::memcpy(p, text, 16);
  p[16] = static_cast<std::uint8_t>(static_cast<std::int8_t>(t->utcOffsetMinutes / 15));
}

void Spaces(std::uint8_t* p, std::size_t n) { std::memset(p, ' ', n); }

void Ucs2(std::uint8_t* p, const std::u16string& s, std::size_t maxChars) {
  for (std::size_t i = 0; i < std::min(maxChars, s.size()); ++i) platform::StoreBE16(p + 2 * i, s[i]);
}

}  // namespace

// Packs the records as BuildDirectory will, moving a record that does not fit to a new sector.
// With 2048-byte sectors, "." and ".." take 80 bytes and 36 records of 54 bytes reach 2024, so a
// 37th opens a second sector. An empty folder still gets one sector.
std::uint32_t DirectoryExtentBytes(const CImageFolder& folder, NameSide side) {
  std::uint32_t sectors = 1;
  std::uint32_t used = 2 * RecordLength(1);
  for (const auto& e : folder.Entries()) {
    const std::uint32_t length = RecordLength(static_cast<std::uint32_t>(Identifier(*e, side).size()));
    if (used + length > kSectorBytes) {
      ++sectors;
      used = 0;
    }
    used += length;
  }
  return sectors * kSectorBytes;
}

std::uint32_t PathTableBytes(CImageFolder& root, NameSide side) {
  std::uint32_t total = 0;
  for (CImageFolder* f : FoldersBreadthFirst(root)) {
    // The root's identifier is one zero byte, padded to two, so its record takes 10 bytes; a
    // folder VIDEO_TS takes 16 on the ISO side and 24 on the Joliet side.
    const std::uint32_t n =
        f == &root ? 1 : static_cast<std::uint32_t>(side == NameSide::Iso ? f->Owner()->isoName.size()
                                                                          : 2 * f->Owner()->wideName.size());
    total += 8 + RoundEven(n);
  }
  return total;
}

std::vector<std::uint8_t> BuildPathTable(CImageFolder& root, NameSide side, bool bigEndian) {
  const std::vector<CImageFolder*> folders = FoldersBreadthFirst(root);
  std::unordered_map<const CImageFolder*, std::uint16_t> number;
  // Folders are numbered from 1 in breadth-first order, and a child names its parent by that
  // number; the root names itself.
  for (std::size_t i = 0; i < folders.size(); ++i) number[folders[i]] = static_cast<std::uint16_t>(i + 1);
  const std::uint32_t bytes = PathTableBytes(root, side);
  std::vector<std::uint8_t> out((bytes + kSectorBytes - 1) / kSectorBytes * kSectorBytes, 0);
  std::size_t at = 0;
  for (CImageFolder* f : folders) {
    std::vector<std::uint8_t> id{0};
    std::uint16_t parent = 1;
    if (f != &root) {
      id = Identifier(*f->Owner(), side);
      parent = number[f->Owner()->parent];
    }
    std::uint8_t* p = out.data() + at;
    p[0] = static_cast<std::uint8_t>(id.size());
    const std::uint32_t start = ExtentOf(*f, side).start;
    if (bigEndian) {
      platform::StoreBE32(p + 2, start);
      platform::StoreBE16(p + 6, parent);
    } else {
      platform::StoreLE32(p + 2, start);
      platform::StoreLE16(p + 6, parent);
    }
    std::memcpy(p + 8, id.data(), id.size());
    at += 8 + RoundEven(static_cast<std::uint32_t>(id.size()));
  }
  return out;
}

std::vector<std::uint8_t> BuildDirectory(const CImageFolder& folder, NameSide side) {
  const DirExtent& own = ExtentOf(folder, side);
  std::vector<std::uint8_t> out(own.size, 0);
  // For "..": the root has no parent folder and points back to itself.
  const CImageFolder* parent = folder.Owner() && folder.Owner()->parent ? folder.Owner()->parent : &folder;
  const KFileTime& time = folder.Owner()->time;
  std::uint32_t at = 0;
  at += WriteRecord(out.data() + at, {0}, own.start, own.size, time, true, true);
  const DirExtent& up = ExtentOf(*parent, side);
  at += WriteRecord(out.data() + at, {1}, up.start, up.size, parent->Owner()->time, true, true);
  for (const auto& e : folder.Entries()) {
    const std::vector<std::uint8_t> id = Identifier(*e, side);
    const std::uint32_t length = RecordLength(static_cast<std::uint32_t>(id.size()));
    // A record may not cross a sector boundary: with 2048-byte sectors, 54 bytes at offset 2024
    // would end at 2078, so the record moves to 2048 and the gap stays zero.
    if (at % kSectorBytes + length > kSectorBytes) at = (at / kSectorBytes + 1) * kSectorBytes;
    if (at + length > out.size()) break;  // the layout pass sized the extent from the same names
    if (e->IsFolder()) {
      const DirExtent& x = ExtentOf(*e->folder, side);
      at += WriteRecord(out.data() + at, id, x.start, x.size, e->time, true, true);
    } else {
      at += WriteRecord(out.data() + at, id, e->dataStart, FileSize32(e->size), e->time, false, true);
    }
  }
  return out;
}

void BuildIsoVolumeDescriptor(std::uint8_t* s, const CImageFolder& root, const IsoVolumeInfo& info, NameSide side) {
  std::memset(s, 0, kSectorBytes);
  const bool joliet = side == NameSide::Joliet;
  s[0] = joliet ? 2 : 1;
  std::memcpy(s + 1, "CD001", 5);
  s[6] = 1;
  if (joliet) {
    Ucs2(s + 40, info.wideLabel, 16);
    // The escape sequence %/E declares UCS-2 names at level 3, by which readers recognise a Joliet
    // descriptor.
    s[88] = 0x25;
    s[89] = 0x2F;
    s[90] = 0x45;
  } else {
    Spaces(s + 8, 32);
    Spaces(s + 40, 32);
    std::memcpy(s + 40, info.label.data(), std::min<std::size_t>(32, info.label.size()));
  }
  Both32(s + 80, info.volumeSectors);
  Both16(s + 120, 1);
  Both16(s + 124, 1);
  Both16(s + 128, static_cast<std::uint16_t>(kSectorBytes));
  Both32(s + 132, info.pathTableBytes);
  platform::StoreLE32(s + 140, info.lPathTable);
  platform::StoreBE32(s + 148, info.mPathTable);
  const DirExtent& rootExtent = ExtentOf(root, side);
  // Without the system use bytes the root record is 34 bytes long and ends right at offset 190,
  // where the next field begins.
  WriteRecord(s + 156, {0}, rootExtent.start, rootExtent.size, root.Owner()->time, true, false);
  if (joliet) {
    Ucs2(s + 190, u"UNDEFINED", 64);
  } else {
    // Four 128-byte and three 37-byte identifiers make 623 bytes, which reach from 190 up to the
    // first date at 813.
    Spaces(s + 190, 128 * 4 + 37 * 3);
    std::memcpy(s + 190, "UNDEFINED", 9);
  }
  VolumeDate(s + 813, &root.Owner()->time);
  VolumeDate(s + 830, &root.Owner()->time);
  VolumeDate(s + 847, nullptr);
  VolumeDate(s + 864, nullptr);
  s[881] = 1;
}

void BuildIsoTerminator(std::uint8_t* s) {
  std::memset(s, 0, kSectorBytes);
  s[0] = 255;
  std::memcpy(s + 1, "CD001", 5);
  s[6] = 1;
}

}  // namespace kdvdrec
