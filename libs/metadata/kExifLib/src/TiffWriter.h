#pragma once
// Writes a tag structure back as a TIFF structure: the header, then each IFD
// (count, entries, next offset, the bytes of values that are not inline, its
// Exif, Interoperability and GPS IFDs) followed by whatever data belongs
// after it (image strips, a thumbnail).
//
// Blocks are laid one after the other, except that pinned bytes keep the
// offset they had in the source and the other blocks are laid around them:
// a maker note counts its own offsets from the TIFF header, so it must stay
// where it was, together with what it points at beyond itself.

#include <cstdint>
#include <functional>
#include <vector>

#include "TiffTree.h"

namespace kexif {

using Sink = std::function<bool(const void* data, size_t size)>;

// What follows one IFD. `place` is told where the bytes start and sets the
// entries that point at them (values only: the IFD's size must not change);
// `write` then writes exactly `size` bytes.
struct IfdTrailer {
  uint64_t size = 0;
  std::function<void(uint32_t start)> place;
  std::function<bool(const Sink&)> write;
};

// Prepares the trailer of an IFD (may set types and counts of its entries);
// false fails the whole write.
using TrailerFn = std::function<bool(Ifd& ifd, IfdTrailer& trailer)>;

// Bytes that keep their offset.
struct PinnedBytes {
  uint64_t start = 0;
  std::vector<uint8_t> bytes;
  uint64_t End() const { return start + bytes.size(); }
};

struct WriteLayout {
  int order = kIntel;  // of the structure written
  // Sorted, not overlapping, none inside the 8-byte header.
  std::vector<PinnedBytes> pins;
  // The entry whose value is the pinned block starting at `pinnedValueAt`.
  const Entry* pinnedValue = nullptr;
  uint64_t pinnedValueAt = 0;
};

// Writes the header and every IFD in index order. Pointer entries are
// written as LONGs; one without its IFD is left out. Fails when the
// structure would pass 4 GB or a trailer fails.
bool WriteTiffStructure(TiffTree& tree, const TrailerFn& trailer, const Sink& sink,
                        const WriteLayout& layout = {});

}  // namespace kexif
