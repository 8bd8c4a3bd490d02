#pragma once
// Reading a video elementary stream for the multiplexer: the sequence header
// copy that is put back in front of GOP headers that lack one, and where a
// GOP ends once enough pictures have been seen.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/Com.h"

namespace kdvdrec {

constexpr std::size_t kVideoHeadBytes = 1280;

struct SequenceHeaderCopy {
  std::array<std::uint8_t, 256> bytes{};
  std::size_t length = 0;  // bytes re-inserted: header, matrices, extensions
};

// From the first bytes of the stream: refused with 0x80041399 when they start
// with a pack header (not an elementary stream) or hold no sequence header in
// their first 1,024 bytes.
HRESULT ReadSequenceHeaderCopy(std::span<const std::uint8_t> head, SequenceHeaderCopy* out);

// Writes `aspect` (aspect_ratio_information, 1-15) into every whole sequence
// header of `es`, so that the stream says the picture shape its disc
// declares; players that go by the stream would otherwise show another.
void SetSequenceAspect(std::span<std::uint8_t> es, int aspect);

struct GopBoundary {
  std::size_t offset = 0;           // where the next GOP starts
  int pictures = 0;                 // pictures before it
  bool needsSequenceHeader = false; // the next GOP starts with a GOP header alone
  int nextTemporalReference = -1;   // of the next GOP's first picture, -1 not yet in the data
};

// Where a search stopped, so that it goes on over data appended since
// instead of scanning the GOP from its start again.
struct GopScanState {
  std::size_t scanned = 0;
  int pictures = 0;
};

// The first sequence or GOP header after at least minPictures picture start
// codes; false when the data ends first. With a state, the search resumes
// where the last one on the same (grown) data stopped.
bool FindGopBoundary(std::span<const std::uint8_t> es, int minPictures, GopBoundary* out, GopScanState* state = nullptr);

}  // namespace kdvdrec
