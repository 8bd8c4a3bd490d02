#pragma once
// The tag structure of a TIFF file or of a JPEG's EXIF segment: IFDs with
// their entries, and the Exif, GPS and Interoperability IFDs hanging under
// their pointer entries. Values are held in the host's (Intel) byte order,
// except those of opaque tags (IsOpaqueTag), which keep the file's bytes.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Source.h"
#include "TiffOrder.h"

namespace kexif {

struct Ifd;

struct Entry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  std::array<uint8_t, 4> value{};  // the inline value, or the raw field of an unknown type
  std::vector<uint8_t> data;       // a value that is not inline
  std::unique_ptr<Ifd> sub;        // the IFD a pointer entry leads to
  // Where a value that is not inline lay in the source, as long as it is
  // unchanged; -1 for values set since.
  int64_t sourceOffset = -1;

  bool Inline() const { return IsInlineValue(); }
  bool IsInlineValue() const;
  // The value's bytes (inline or not), count x unit size of them.
  const uint8_t* Bytes() const { return Inline() ? value.data() : data.data(); }
  size_t ByteSize() const;
  // Unit i of a SHORT or LONG value as a number; 0 past the end.
  uint32_t UIntAt(size_t i) const;
  // Stores type, count and bytes (copied), inline or not.
  void SetValue(uint16_t type, uint32_t count, const void* bytes);
  void SetLong(uint32_t v) { SetValue(KEXIF_TYPE_LONG, 1, &v); }
};

// Tags whose entries lead to an IFD of their own.
inline bool IsIfdPointerTag(uint32_t tag) {
  return tag == KEXIF_TAG_EXIF_IFD || tag == KEXIF_TAG_GPS_IFD || tag == KEXIF_TAG_INTEROP_IFD;
}

// A camera maker's own IFD under IFD0 (Kodak's): read and written as an IFD,
// so that its values move with it, but its tags are the maker's, not
// EXIF's: lookups and lists pass it over. A pointer whose IFD cannot be
// read stays a plain entry.
constexpr uint16_t kTagKodakIfd = 0x8290;
inline bool IsPrivateIfdTag(uint32_t tag) { return tag == kTagKodakIfd; }

struct Ifd {
  int index = 0;  // 0 IFD0, 1 IFD1, ...; sub-IFDs keep 0
  std::vector<Entry> entries;
  uint32_t nextOffset = 0;

  Entry* Find(uint16_t tag);
  // Inserts an entry after the last entry whose tag is below its tag.
  Entry& Add(Entry e);
};

// A range of bytes of the source.
struct ByteRange {
  uint64_t start = 0;
  uint64_t end = 0;
};

struct TiffTree {
  int order = kIntel;
  std::vector<std::unique_ptr<Ifd>> ifds;  // in structure order
  // What the parse found in the source: its size and the ranges that the
  // structure accounts for (header, IFDs, values, thumbnail, image data).
  uint64_t sourceSize = 0;
  std::vector<ByteRange> used;

  Ifd* IfdByIndex(int index);
  size_t PositionOf(const Ifd* ifd) const;
};

// A place in the tree: an entry of an IFD, and the pointer entry above that
// IFD when it is a sub-IFD.
struct EntryPos {
  Ifd* ifd = nullptr;
  size_t idx = 0;
  Ifd* parentIfd = nullptr;
  size_t parentIdx = 0;
  Entry& entry() const { return ifd->entries[idx]; }
  // Whether the entry lies in the IFD that a pointer of this tag leads to.
  bool Under(uint16_t pointerTag) const {
    return parentIfd && parentIfd->entries[parentIdx].tag == pointerTag;
  }
};

// Every entry in depth-first order: each IFD's entries with, after each
// pointer entry, the entries of its sub-IFD.
std::vector<EntryPos> WalkEntries(TiffTree& tree);

// Searches from IFD `ifd` (its entries and sub-IFDs, then the IFDs after
// it). GPS tag numbers pass over the Interoperability IFD.
bool FindFromIfd(TiffTree& tree, int ifd, uint16_t tag, EntryPos& out);
// Searches from the first Exif IFD pointer (its sub-IFD, then what follows).
bool FindFromExifPointer(TiffTree& tree, uint16_t tag, EntryPos& out);
// The first Exif IFD pointer entry that has its IFD.
bool FindExifPointer(TiffTree& tree, EntryPos& out);
bool FindAnywhere(TiffTree& tree, uint16_t tag, EntryPos& out);

struct ParseResult {
  bool exifPresent = false;
  bool thumbPresent = false;
};

// Reads a TIFF structure whose header is at position 0 of `src`. Fails on a
// bad header or an IFD0 that cannot be read (0 or more than 100 entries, or
// entries outside the data). What other readers read past is read past
// here too: an IFD after IFD0 that cannot be read ends the chain; an entry
// whose value lies outside the data, and a pointer of the proper type whose
// IFD cannot be read, are left out; an entry of type 0 keeps its raw field,
// as one of an unknown type does.
//
// A pointer to an Exif, GPS or Interoperability IFD is followed whatever type
// it is stored with (its 4-byte field holds the offset), as the read-only
// interface does; one stored with a type other than LONG whose IFD cannot be
// read stays a plain entry. A sub-IFD may be empty.
bool ParseTiff(const ByteSource& src, TiffTree& tree, ParseResult& result);

}  // namespace kexif
