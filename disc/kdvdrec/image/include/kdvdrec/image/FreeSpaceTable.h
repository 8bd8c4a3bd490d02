#pragma once
// The free extents of a disc's data area (2,048-byte sectors, both ends
// inclusive), kept apart and in address order.

#include <cstdint>
#include <vector>

#include "platform/Com.h"

namespace kdvdrec {

constexpr HRESULT KDVD_E_TABLE = MakeHresult(0x800413B3u);  // overlapping or duplicated table entry

struct FreeExtent {
  std::uint32_t first = 0, last = 0;
  bool operator==(const FreeExtent&) const = default;
};

struct SectorRun {
  std::uint32_t first = 0, length = 0;
};

class CFreeSpaceTable {
public:
  // One extent [0, count - 1] (none for 0).
  void Reset(std::uint32_t sectorCount);
  // Takes [first, last] out of the extent that holds all of it; logs and
  // returns KDVD_E_TABLE when no extent does.
  HRESULT MarkUsed(std::uint32_t first, std::uint32_t last);
  // Runs in address order; touching or overlapping runs are merged first.
  HRESULT MarkRunsUsed(const std::vector<SectorRun>& runs);
  // Shrinks every extent to whole 16-sector blocks; keeps those longer than 257 sectors.
  void AlignToEccBlocks();
  // The first extent (in address order) with at least `count` sectors.
  bool FindFirstFit(std::uint32_t count, std::uint32_t* first, std::uint32_t* length) const;
  // The length of extent `index` (0 when there is none); `looked` gets the
  // number of extents looked at.
  std::uint32_t GetLength(std::size_t index, std::size_t* looked = nullptr) const;
  // The longest extent, the first one on ties; 0 and 0 when empty.
  void FindLargest(std::size_t* index, std::uint32_t* length) const;
  // Prints the table to the recorder log and empties it.
  void Dump();

  const std::vector<FreeExtent>& Extents() const { return m_extents; }

private:
  std::vector<FreeExtent> m_extents;
};

}  // namespace kdvdrec
