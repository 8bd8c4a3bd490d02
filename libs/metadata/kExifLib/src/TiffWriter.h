#pragma once
// Writes a tag structure back as a TIFF structure, always in Intel order:
// the header, then each IFD (count, entries, next offset, the bytes of values
// that are not inline, its Exif, Interoperability and GPS IFDs) followed by
// whatever data belongs after it (image strips, a thumbnail).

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

// Serialises one IFD with its sub-IFDs as if it started at `base`; returns
// the offset of its next-IFD slot within `out` (bytes are appended).
size_t SerializeIfd(const Ifd& ifd, uint32_t base, std::vector<uint8_t>& out);

// Writes the header and every IFD in index order. Fails when the structure
// would pass 4 GB or a trailer fails.
bool WriteTiffStructure(TiffTree& tree, const TrailerFn& trailer, const Sink& sink);

}  // namespace kexif
