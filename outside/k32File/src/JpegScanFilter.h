#pragma once
// Progressive JPEG streams without the scans a reduced decode never reads.
//
// At 1/8 scale the decoder's inverse DCT of a component whose reduced block
// is one pixel reads only the block's DC coefficient. In a progressive
// stream the AC coefficients come in scans of one component each, usually
// most of the stream's bytes (the luma's). Without those scans of such
// components the decoder makes the same pixels, provided that it reads
// every other byte as before and would not have smoothed any block (it
// estimates missing coefficients only while some are missing, so the walk
// takes only streams in which every coefficient arrives).

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>

namespace k32file {

// Component ids (as the frame header names them) whose reduced decode reads
// only the DC coefficient.
using JpegComponentSet = std::bitset<256>;

// Drops in place the scans of `stream` that carry only AC coefficients of
// the components in `dcOnly`, and returns the stream's new length (through
// its end marker). Returns 0, leaving `stream` in no defined state, when
// nothing would be dropped or when the walk does not know the stream whole:
// not progressive Huffman coded, cut, a length or marker out of place, a
// marker it does not know, a frame or scan header out of its limits, or a
// component whose coefficients do not all arrive. A scan is dropped only
// where the decoder would take it without an error (a valid band, a defined
// and valid AC table, the component's quantisation table taken at an
// earlier scan), so a stream that fails to decode still fails.
size_t DropAcOnlyScans(std::span<uint8_t> stream, const JpegComponentSet& dcOnly);

}  // namespace k32file
