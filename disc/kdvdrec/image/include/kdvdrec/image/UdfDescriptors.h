#pragma once
// The UDF 1.02 descriptors of the engine's images, each written into a
// zeroed 2,048-byte sector with its tag (checksum and CRC) filled in.

#include <cstdint>
#include <string>
#include <vector>

#include "kdvdrec/image/ImageTree.h"

namespace kdvdrec {

// What every UDF descriptor writer is given once the partition start is known.
struct UdfContext {
  const CImageEntry* root = nullptr;   // its time dates the volume and the file set
  std::uint32_t partitionStart = 0;    // FIDs and partition-relative tags count from here
  const std::u16string* label = nullptr;
};

struct UdfVolumeCounts {
  std::uint32_t partitionLength = 0;
  std::uint64_t nextUniqueId = 0;
  std::uint32_t files = 0;
  std::uint32_t directories = 0;
};

constexpr std::uint32_t kUdfExtentMax = 0x3FFFF800;  // bytes one short allocation descriptor holds

std::uint16_t UdfCrc(const std::uint8_t* data, std::size_t length);
// Checksum and CRC of a descriptor whose tag is at `d`.
void UdfFinishTag(std::uint8_t* d, std::uint16_t id, std::uint32_t location, std::uint16_t crcLength);

// OSTA compressed Unicode: 8 (one byte a character) when all are below 256, else 16.
std::vector<std::uint8_t> UdfCompressed(const std::u16string& s);
// A d-string field: compressed text cut to the field, used length in the last byte.
void UdfDString(std::uint8_t* field, std::size_t size, const std::u16string& s);

void UdfAnchor(std::uint8_t* s, std::uint32_t location);
// Volume descriptors of the main (32) or reserve (48) sequence, sequence numbers 0 to 4.
void UdfPrimaryVolume(std::uint8_t* s, const UdfContext& c, std::uint32_t location, std::uint32_t sequence);
void UdfImplementationUse(std::uint8_t* s, const UdfContext& c, std::uint32_t location, std::uint32_t sequence);
void UdfPartition(std::uint8_t* s, const UdfContext& c, std::uint32_t location, std::uint32_t sequence,
                  std::uint32_t partitionLength);
void UdfLogicalVolume(std::uint8_t* s, const UdfContext& c, std::uint32_t location, std::uint32_t sequence);
void UdfUnallocatedSpace(std::uint8_t* s, std::uint32_t location, std::uint32_t sequence);
void UdfTerminating(std::uint8_t* s, std::uint32_t location);
void UdfIntegrity(std::uint8_t* s, const UdfContext& c, std::uint32_t location, const UdfVolumeCounts& counts);
void UdfFileSet(std::uint8_t* s, const UdfContext& c);
// The File Entry of an entry (its block, unique ID, link count, size and
// data start or FID extent must be set).
void UdfFileEntry(std::uint8_t* s, const UdfContext& c, const CImageEntry& entry);

// Bytes of a folder's File Identifier Descriptors (parent first, then the
// children in their current order).
std::uint32_t UdfFidBytes(const CImageFolder& folder);
// The folder's FIDs into whole sectors, the first of them at the folder's FID block.
std::vector<std::uint8_t> UdfFids(const UdfContext& c, const CImageFolder& folder);

}  // namespace kdvdrec
