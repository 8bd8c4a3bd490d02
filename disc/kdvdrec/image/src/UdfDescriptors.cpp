/*
 * Builds the on-disc UDF structures for an image, one descriptor per caller-supplied sector, plus
 * the packed identifier list of a folder. Each builder clears its sector, stores fields at fixed
 * byte offsets through the small helpers, and calls UdfFinishTag last, because the tag holds a CRC
 * and a checksum over what was stored before. Volume descriptors carry the location given by the
 * caller, while file entries, file identifiers and the file set use block numbers counted from
 * partitionStart. Entries must therefore have their blocks assigned before UdfFileEntry and
 * UdfFids run.
 */
#include "kdvdrec/image/UdfDescriptors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kdvdrec/image/DriveSectorBuffer.h"
#include "platform/ByteOrder.h"

namespace kdvdrec {

namespace {

using platform::StoreLE16;
using platform::StoreLE32;
using platform::StoreLE64;

constexpr char kImplementationId[] = "*Kavlo Systems USA Inc.";
constexpr std::uint8_t kUdfSuffix[] = {0x02, 0x01};

// Fills a 32-byte identifier: one flag byte, up to 23 bytes of id and an 8-byte suffix, with the
// unused rest zero. A suffix longer than 8 bytes would run into the next field.
void RegId(std::uint8_t* p, std::uint8_t flags, const char* id, const std::uint8_t* suffix, std::size_t suffixLength) {
  std::memset(p, 0, 32);
  p[0] = flags;
  std::memcpy(p + 1, id, std::min<std::size_t>(23, std::strlen(id)));
  if (suffix) std::memcpy(p + 24, suffix, suffixLength);
}

void Implementation(std::uint8_t* p) { RegId(p, 0, kImplementationId, nullptr, 0); }

void Domain(std::uint8_t* p) {
  static constexpr std::uint8_t suffix[] = {0x02, 0x01, 0x03};
  RegId(p, 0, "*OSTA UDF Compliant", suffix, sizeof suffix);
}

void CharSpec(std::uint8_t* p) {
  std::memset(p, 0, 64);
  std::memcpy(p + 1, "OSTA Compressed Unicode", 23);
}

void Timestamp(std::uint8_t* p, const KFileTime& t) {
  std::memset(p, 0, 12);
  // The top four bits are the type (1, local time) and the low twelve the signed offset in
  // minutes: -60 gives 0xFC4, stored as 0x1FC4. A time that isn't valid gets zone 0, yet its other
  // fields are still copied.
  const std::uint16_t zone = t.valid ? static_cast<std::uint16_t>(0x1000 | (t.utcOffsetMinutes & 0x0FFF)) : 0;
  StoreLE16(p, zone);
  StoreLE16(p + 2, t.year);
  p[4] = static_cast<std::uint8_t>(t.month);
  p[5] = static_cast<std::uint8_t>(t.day);
  p[6] = static_cast<std::uint8_t>(t.hour);
  p[7] = static_cast<std::uint8_t>(t.minute);
  p[8] = static_cast<std::uint8_t>(t.second);
}

void ExtentAd(std::uint8_t* p, std::uint32_t length, std::uint32_t location) {
  StoreLE32(p, length);
  StoreLE32(p + 4, location);
}

// The partition reference after the block stays zero, which selects the single partition map
// written by UdfLogicalVolume.
void LongAd(std::uint8_t* p, std::uint32_t length, std::uint32_t block) {
  std::memset(p, 0, 16);
  StoreLE32(p, length);
  StoreLE32(p + 4, block);
}

const std::u16string& Label(const UdfContext& c) {
  static const std::u16string empty;
  return c.label ? *c.label : empty;
}

// A 32-bit value packed as an MS-DOS date and time, the volume set's identity.
std::uint32_t DosStamp(const KFileTime& t) {
  // Years before 1980 become 0 instead of wrapping. 2004-03-05 10:20:30 packs to 0x3065528F;
  // seconds are halved, so an odd second is lost.
  const std::uint32_t year = t.year >= 1980 ? t.year - 1980u : 0u;
  return (year << 25) | (std::uint32_t{t.month} << 21) | (std::uint32_t{t.day} << 16) |
         (std::uint32_t{t.hour} << 11) | (std::uint32_t{t.minute} << 5) | (std::uint32_t{t.second} / 2);
}

// 38 fixed bytes plus the name, rounded up to a multiple of 4: no name gives 40, a 5-byte name
// gives 44.
std::uint32_t FidLength(std::size_t identifierBytes) {
  return (38 + static_cast<std::uint32_t>(identifierBytes) + 3) & ~3u;
}

}  // namespace

// Bitwise CRC with polynomial 0x1021, high bit first, starting from 0. A table-driven replacement
// must keep all three.
std::uint16_t UdfCrc(const std::uint8_t* data, std::size_t length) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    crc = static_cast<std::uint16_t>(crc ^ (data[i] << 8));
    for (int b = 0; b < 8; ++b) crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

// Call it after the body is complete: the CRC covers crcLength bytes from offset 16 on, so any
// later store there would make the tag wrong.
void UdfFinishTag(std::uint8_t* d, std::uint16_t id, std::uint32_t location, std::uint16_t crcLength) {
  StoreLE16(d, id);
  StoreLE16(d + 2, 2);
  d[5] = 0;
  StoreLE16(d + 6, 1);
  StoreLE16(d + 8, UdfCrc(d + 16, crcLength));
  StoreLE16(d + 10, crcLength);
  StoreLE32(d + 12, location);
  std::uint8_t sum = 0;
  for (int i = 0; i < 16; ++i) {
    // Byte 4 is the checksum's own place and stays out of the sum. The CRC fields are part of it,
    // so they have to be stored first.
    if (i != 4) sum = static_cast<std::uint8_t>(sum + d[i]);
  }
  d[4] = sum;
}

// The first byte tells the width, 8 or 16 bits. "AB" becomes 08 41 42; a single character of 256
// or above switches the whole string to two bytes each, high byte first.
std::vector<std::uint8_t> UdfCompressed(const std::u16string& s) {
  const bool narrow = std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 256; });
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(narrow ? 8 : 16)};
  for (char16_t c : s) {
    if (!narrow) out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c));
  }
  return out;
}

// The field's last byte holds the used length, width byte included, so at most size - 1 bytes of
// text fit and longer strings are cut.
void UdfDString(std::uint8_t* field, std::size_t size, const std::u16string& s) {
  std::memset(field, 0, size);
  std::vector<std::uint8_t> bytes = UdfCompressed(s);
  std::size_t used = std::min(bytes.size(), size - 1);
  // A 16-bit string takes 1 + 2n bytes, so an even count means that the cut fell inside a
  // character.
  if (bytes[0] == 16 && used % 2 == 0) --used;  // whole characters only
  std::memcpy(field, bytes.data(), used);
  field[size - 1] = static_cast<std::uint8_t>(used);
}

void UdfAnchor(std::uint8_t* s, std::uint32_t location) {
  std::memset(s, 0, kSectorBytes);
  // The main descriptor sequence at sector 32 and its reserve copy at 48. The sequences have to be
  // written at these places, since readers find them through the anchor.
  ExtentAd(s + 16, 32768, 32);
  ExtentAd(s + 24, 32768, 48);
  UdfFinishTag(s, 2, location, 496);
}

void UdfPrimaryVolume(std::uint8_t* s, const UdfContext& c, std::uint32_t location, std::uint32_t sequence) {
  std::memset(s, 0, kSectorBytes);
  const KFileTime& t = c.root->time;
  StoreLE32(s + 16, sequence);
  UdfDString(s + 24, 32, Label(c));
  StoreLE16(s + 56, 1);
  StoreLE16(s + 58, 1);
  StoreLE16(s + 60, 2);
  StoreLE16(s + 62, 2);
  StoreLE32(s + 64, 1);
  StoreLE32(s + 68, 1);
  char id[16];
  std::snprintf(id, sizeof id, "%08X", DosStamp(t));
  // The volume set identifier is a 128-byte string field filled by hand: width byte 8, eight hex
  // digits, and in the last byte the length 9 (1 + 8).
  s[72] = 8;
  std::memcpy(s + 73, id, 8);
  s[72 + 127] = 9;
  CharSpec(s + 200);
  CharSpec(s + 264);
  Timestamp(s + 376, t);
  Implementation(s + 388);
  UdfFinishTag(s, 1, location, 496);
}

void UdfImplementationUse(std::uint8_t* s, const UdfContext& c, std::uint32_t location, std::uint32_t sequence) {
  std::memset(s, 0, kSectorBytes);
  StoreLE32(s + 16, sequence);
  RegId(s + 20, 0, "*UDF LV Info", kUdfSuffix, sizeof kUdfSuffix);
  CharSpec(s + 52);
  UdfDString(s + 116, 128, Label(c));
  Implementation(s + 352);
  UdfFinishTag(s, 4, location, 496);
}

void UdfPartition(std::uint8_t* s, const UdfContext& c, std::uint32_t location, std::uint32_t sequence,
                  std::uint32_t partitionLength) {
  std::memset(s, 0, kSectorBytes);
  StoreLE32(s + 16, sequence);
  StoreLE16(s + 20, 1);
  StoreLE16(s + 22, 0);
  RegId(s + 24, 2, "+NSR02", nullptr, 0);
  StoreLE32(s + 184, 1);
  StoreLE32(s + 188, c.partitionStart);
  StoreLE32(s + 192, partitionLength);
  Implementation(s + 196);
  UdfFinishTag(s, 5, location, 496);
}

void UdfLogicalVolume(std::uint8_t* s, const UdfContext& c, std::uint32_t location, std::uint32_t sequence) {
  std::memset(s, 0, kSectorBytes);
  StoreLE32(s + 16, sequence);
  CharSpec(s + 20);
  UdfDString(s + 84, 128, Label(c));
  StoreLE32(s + 212, kSectorBytes);
  Domain(s + 216);
  // Points to the file set at partition block 0, matching the location 0 that UdfFileSet puts in
  // its tag.
  LongAd(s + 248, 4096, 0);
  // One partition map of 6 bytes, written at offset 440. The CRC length follows from it: 440 + 6 -
  // 16 = 430. A further map would change all three numbers.
  StoreLE32(s + 264, 6);
  StoreLE32(s + 268, 1);
  Implementation(s + 272);
  ExtentAd(s + 432, 4096, 64);
  s[440] = 1;
  s[441] = 6;
  StoreLE16(s + 442, 1);
  StoreLE16(s + 444, 0);
  UdfFinishTag(s, 6, location, 430);
}

void UdfUnallocatedSpace(std::uint8_t* s, std::uint32_t location, std::uint32_t sequence) {
  std::memset(s, 0, kSectorBytes);
  StoreLE32(s + 16, sequence);
  // Only the sequence number and a zero extent count follow the tag, hence 8 bytes of CRC.
  UdfFinishTag(s, 7, location, 8);
}

void UdfTerminating(std::uint8_t* s, std::uint32_t location) {
  std::memset(s, 0, kSectorBytes);
  UdfFinishTag(s, 8, location, 496);
}

void UdfIntegrity(std::uint8_t* s, const UdfContext& c, std::uint32_t location, const UdfVolumeCounts& counts) {
  std::memset(s, 0, kSectorBytes);
  Timestamp(s + 16, c.root->time);
  StoreLE32(s + 28, 1);
  StoreLE64(s + 40, counts.nextUniqueId);
  StoreLE32(s + 72, 1);
  // 46 bytes of implementation use start at offset 88: a 32-byte identifier, two 4-byte counts and
  // three 2-byte revisions. They end at 134, and 134 - 16 gives the CRC length 118.
  StoreLE32(s + 76, 46);
  StoreLE32(s + 80, 0);
  StoreLE32(s + 84, counts.partitionLength);
  Implementation(s + 88);
  StoreLE32(s + 120, counts.files);
  StoreLE32(s + 124, counts.directories);
  StoreLE16(s + 128, 0x0102);
  StoreLE16(s + 130, 0x0102);
  StoreLE16(s + 132, 0x0102);
  UdfFinishTag(s, 9, location, 118);
}

void UdfFileSet(std::uint8_t* s, const UdfContext& c) {
  std::memset(s, 0, kSectorBytes);
  Timestamp(s + 16, c.root->time);
  StoreLE16(s + 28, 3);
  StoreLE16(s + 30, 3);
  StoreLE32(s + 32, 1);
  StoreLE32(s + 36, 1);
  CharSpec(s + 48);
  UdfDString(s + 112, 128, Label(c));
  CharSpec(s + 240);
  UdfDString(s + 304, 32, Label(c));
  s[336] = 8;
  s[336 + 31] = 1;
  s[368] = 8;
  s[368 + 31] = 1;
  // The root directory's file entry is expected at partition block 2; the layout that assigns
  // fileEntryBlock has to agree.
  LongAd(s + 400, kSectorBytes, 2);
  Domain(s + 416);
  UdfFinishTag(s, 256, 0, 496);
}

void UdfFileEntry(std::uint8_t* s, const UdfContext& c, const CImageEntry& entry) {
  std::memset(s, 0, kSectorBytes);
  const bool folder = entry.IsFolder();
  const std::uint32_t block = entry.fileEntryBlock - c.partitionStart;
  // ICB tag
  StoreLE16(s + 20, 4);
  StoreLE16(s + 24, 1);
  s[27] = folder ? 4 : 5;
  StoreLE16(s + 34, 0x0230);
  StoreLE32(s + 36, 0xFFFFFFFFu);
  StoreLE32(s + 40, 0xFFFFFFFFu);
  // Permission bits for owner, group and others: read and execute on folders, read alone on files.
  StoreLE32(s + 44, folder ? 0x14A5u : 0x1084u);
  StoreLE16(s + 48, entry.linkCount);
  // A folder's content is its identifier list, so the size and start come from the list laid out
  // for it and not from the entry itself.
  const std::uint64_t size = folder ? entry.folder->fidSize : entry.size;
  const std::uint32_t start = folder ? entry.folder->fidBlock : entry.dataStart;
  StoreLE64(s + 56, size);
  StoreLE64(s + 64, (size + kSectorBytes - 1) / kSectorBytes);
  Timestamp(s + 72, entry.time);
  Timestamp(s + 84, entry.time);
  Timestamp(s + 96, entry.time);
  StoreLE32(s + 108, 1);
  Implementation(s + 128);
  StoreLE64(s + 160, entry.uniqueId);
  StoreLE32(s + 168, 132);

  // Extended attributes: header, free EA space, DVD copy management (copying permitted).
  std::uint8_t* ea = s + 176;
  // Both attributes lie between offsets 24 and 132. The second offset equals the total length, so
  // no application attributes follow. 24 + 52 + 56 = 132 must hold whenever an attribute is
  // resized.
  StoreLE32(ea + 16, 24);
  StoreLE32(ea + 20, 132);
  UdfFinishTag(ea, 262, block, 8);
  auto implementationAttribute = [](std::uint8_t* a, std::uint32_t length, std::uint32_t useLength, const char* id) {
    StoreLE32(a, 2048);
    a[4] = 1;
    StoreLE32(a + 8, length);
    StoreLE32(a + 12, useLength);
    RegId(a + 16, 0, id, kUdfSuffix, sizeof kUdfSuffix);
    // The sum covers the first 48 bytes, so the length fields and the identifier have to be in
    // place before it.
    std::uint16_t sum = 0;
    for (int i = 0; i < 48; ++i) sum = static_cast<std::uint16_t>(sum + a[i]);
    StoreLE16(a + 48, sum);
  };
  implementationAttribute(ea + 24, 52, 4, "*UDF FreeEASpace");
  implementationAttribute(ea + 76, 56, 8, "*UDF DVD CGMS Info");

  std::uint8_t* ad = s + 176 + 132;
  std::uint32_t extents = 0;
  std::uint64_t left = size;
  std::uint32_t at = start - c.partitionStart;
  // Runs at least once, so an empty file still gets one descriptor of length 0. Stepping by the
  // full extent size is right because every extent before the last is full. The loop also ends
  // when the sector has no room for another 8-byte descriptor.
  do {
    const std::uint32_t length = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kUdfExtentMax));
    StoreLE32(ad + 8 * extents, length);
    StoreLE32(ad + 8 * extents + 4, at);
    ++extents;
    left -= length;
    at += kUdfExtentMax / kSectorBytes;
  } while (left > 0 && 176 + 132 + 8 * (extents + 1) <= kSectorBytes);
  StoreLE32(s + 172, 8 * extents);
  // 176 + 132 - 16 = 292 bytes of fixed part and attributes, plus 8 per extent: 300 for a file in
  // one extent.
  UdfFinishTag(s, 261, block, static_cast<std::uint16_t>(292 + 8 * extents));
}

// Has to count exactly what UdfFids writes, as that buffer is sized from it. A folder holding just
// "VIDEO_TS" needs 40 for the nameless parent record plus 48, together 88.
std::uint32_t UdfFidBytes(const CImageFolder& folder) {
  std::uint32_t total = FidLength(0);
  for (const auto& e : folder.Entries()) total += FidLength(UdfCompressed(e->wideName).size());
  return total;
}

std::vector<std::uint8_t> UdfFids(const UdfContext& c, const CImageFolder& folder) {
  const std::uint32_t bytes = UdfFidBytes(folder);
  // Rounded up to whole sectors; the tail after the last record stays zero.
  std::vector<std::uint8_t> out((bytes + kSectorBytes - 1) / kSectorBytes * kSectorBytes, 0);
  const std::uint32_t firstBlock = folder.fidBlock - c.partitionStart;
  std::uint32_t at = 0;
  auto write = [&](const CImageEntry& target, std::uint8_t characteristics, const std::vector<std::uint8_t>& id) {
    const std::uint32_t length = FidLength(id.size());
    std::uint8_t* f = out.data() + at;
    StoreLE16(f + 16, 1);
    f[18] = characteristics;
    f[19] = static_cast<std::uint8_t>(id.size());
    LongAd(f + 20, kSectorBytes, target.fileEntryBlock - c.partitionStart);
    StoreLE16(f + 36, 0);
    if (!id.empty()) std::memcpy(f + 38, id.data(), id.size());
    // The location is the block in which the record starts, although it may run into the next one.
    // The CRC takes in the padding, which is already zero.
    UdfFinishTag(f, 257, firstBlock + at / kSectorBytes, static_cast<std::uint16_t>(length - 16));
    at += length;
  };
  const CImageEntry& self = *folder.Owner();
  // The root has no parent folder, so its parent record points back to itself.
  const CImageEntry& parent = self.parent && self.parent->Owner() ? *self.parent->Owner() : self;
  // 0x0A joins the directory bit (2) and the parent bit (8). The parent record comes first and has
  // no name.
  write(parent, 0x0A, {});
  for (const auto& e : folder.Entries()) write(*e, e->IsFolder() ? 2 : 0, UdfCompressed(e->wideName));
  return out;
}

}  // namespace kdvdrec
