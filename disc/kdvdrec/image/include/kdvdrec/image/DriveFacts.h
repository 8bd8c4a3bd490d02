#pragma once
// What the engine learns from the drive behind an opened disc: whether it can
// be written in place, and how many sectors can be recorded on its medium.
// The media flags are the burn engine's.

#include <cstdint>

#include "burnhub/BurnInterfaces.h"

namespace kdvdrec {

constexpr std::uint32_t kBlankPlusRwSectors = 2277184;
constexpr std::uint32_t kCapacityReserve = 17920;  // sectors the engine never records into

constexpr bool CanWriteInPlace(std::uint32_t mediaFlags) {
  return (mediaFlags & burnhub::kMediaRandomAccessMask) != 0;
}

// A blank DVD+RW holds 2,277,184 sectors whatever the drive says; other media
// the reported capacity less the reserve (0 when it is not larger); media
// that cannot be written in place 0.
constexpr std::uint32_t RecordableCapacity(std::uint32_t mediaFlags, std::uint32_t capacity) {
  if (!CanWriteInPlace(mediaFlags)) return 0;
  if ((mediaFlags & burnhub::kMediaDvdPlusRw) && !(mediaFlags & burnhub::kMediaWritten)) return kBlankPlusRwSectors;
  return capacity > kCapacityReserve ? capacity - kCapacityReserve : 0;
}

}  // namespace kdvdrec
