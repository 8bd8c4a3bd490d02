#pragma once
// Method 1's blob records as numbers, shared by the matching and the
// prototype learning.

#include <array>
#include <cstdint>

#include "Records.h"

namespace lookalike {

// One blob: its three mean bytes, then its twelve neighbour differences.
using BlobValues = std::array<int, kBlobValues>;
using BlobSet = std::array<BlobValues, kBlobCount>;

BlobSet LoadBlobs(const uint8_t* feature);

}  // namespace lookalike
