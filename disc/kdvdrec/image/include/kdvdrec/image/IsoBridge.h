#pragma once
// The ISO 9660 side of a bridge image, with the optional Joliet name set:
// volume descriptors, path tables and directory extents over the image
// tree. Every file's data extent is shared with the UDF side; only names
// and directories differ. Where the structures lie is the builder's choice.

#include <cstdint>
#include <string>
#include <vector>

#include "kdvdrec/image/DriveSectorBuffer.h"
#include "kdvdrec/image/ImageTree.h"

namespace kdvdrec {

enum class NameSide { Iso, Joliet };

// Byte size (whole sectors) of a folder's directory extent on one side; the
// folder's entries must be in that side's name order.
std::uint32_t DirectoryExtentBytes(const CImageFolder& folder, NameSide side);
// Byte size of the path table over the tree below `root` (in that side's order).
std::uint32_t PathTableBytes(CImageFolder& root, NameSide side);

// The path table (L little-endian, M big-endian) into whole sectors.
std::vector<std::uint8_t> BuildPathTable(CImageFolder& root, NameSide side, bool bigEndian);
// The directory extent of one folder, its extent size long (the folder's
// extent on that side and its children's extents must be laid out).
std::vector<std::uint8_t> BuildDirectory(const CImageFolder& folder, NameSide side);

struct IsoVolumeInfo {
  std::string label;
  std::u16string wideLabel;
  std::uint32_t volumeSectors = 0;
  std::uint32_t pathTableBytes = 0;
  std::uint32_t lPathTable = 0, mPathTable = 0;
};

// The 2,048-byte Primary (Iso) or Joliet Supplementary volume descriptor.
void BuildIsoVolumeDescriptor(std::uint8_t* sector, const CImageFolder& root, const IsoVolumeInfo& info,
                              NameSide side);
void BuildIsoTerminator(std::uint8_t* sector);

}  // namespace kdvdrec
