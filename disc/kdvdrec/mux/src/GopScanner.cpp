/*
 * Scans raw MPEG video bytes for start codes so that the multiplexer can cut the stream into
 * groups of pictures. FindGopBoundary finds the cut, ReadSequenceHeaderCopy keeps a header to put
 * before a GOP that starts without one, and SetSequenceAspect patches headers in place. The
 * functions share no state; a search over a growing buffer resumes through the caller's
 * GopScanState.
 */
#include "kdvdrec/mux/GopScanner.h"

#include <algorithm>
#include <cstring>

#include "kdvdrec/media/KdvdResult.h"
#include "MuxBytes.h"

namespace kdvdrec {
namespace {

bool StartCodeAt(std::span<const std::uint8_t> b, std::size_t i, std::uint8_t code) {
  return i + 3 < b.size() && b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] == code;
}

}  // namespace

void SetSequenceAspect(std::span<std::uint8_t> es, int aspect) {
  if (aspect < 1 || aspect > 15) return;
  // The aspect is the high nibble of the header's eighth byte.
  for (std::size_t at = 0; (at = mux_bytes::NextStartCode(es.data(), es.size(), at)) + 8 <= es.size(); ++at) {
    if (es[at + 3] == 0xB3) es[at + 7] = static_cast<std::uint8_t>(aspect << 4 | (es[at + 7] & 0x0F));
  }
}

HRESULT ReadSequenceHeaderCopy(std::span<const std::uint8_t> head, SequenceHeaderCopy* out) {
  if (!out) return E_POINTER;
  *out = SequenceHeaderCopy{};
  if (StartCodeAt(head, 0, 0xBA)) return KDVD_E_MEDIA;
  std::size_t at = 0;
  const std::size_t limit = std::min<std::size_t>(head.size(), 1024);
  while (at < limit && !StartCodeAt(head, at, 0xB3)) ++at;
  if (at >= limit) return KDVD_E_MEDIA;
  const std::span<const std::uint8_t> seq = head.subspan(at, std::min<std::size_t>(256, head.size() - at));
  std::copy(seq.begin(), seq.end(), out->bytes.begin());
  if (seq.size() < 12) return KDVD_E_MEDIA;
  // The fixed part takes 12 bytes and each quantiser matrix 64 more, so a header with both is 140
  // bytes long. When the first matrix is present, the flag for the second moves from byte 11 to
  // the last bit of byte 75.
  std::size_t length = 12;
  bool nonIntra = false;
  if (seq[11] & 0x02) {
    length += 64;
    nonIntra = length <= seq.size() && (seq[length - 1] & 0x01);
  } else {
    nonIntra = seq[11] & 0x01;
  }
  if (nonIntra) length += 64;
  while (length + 4 < seq.size() && StartCodeAt(seq, length, 0xB5)) {
    const int id = seq[length + 4] >> 4;
    if (id == 1) {
      length += 10;
    } else if (id == 2) {
      length += (seq[length + 4] & 0x01) ? 12 : 9;
    } else {
      break;
    }
  }
  out->length = std::min<std::size_t>(length, seq.size());
  return S_OK;
}

// A boundary is a sequence or GOP header that follows at least minPictures picture starts. On
// failure the state keeps the count and the resume point, so the caller may append data but must
// not move the bytes already scanned; success resets it.
bool FindGopBoundary(std::span<const std::uint8_t> es, int minPictures, GopBoundary* out, GopScanState* state) {
  *out = GopBoundary{};
  int pictures = state ? state->pictures : 0;
  std::size_t i = state ? state->scanned : 0;
  for (; (i = mux_bytes::NextStartCode(es.data(), es.size(), i)) + 3 < es.size(); ++i) {
    const std::uint8_t code = es[i + 3];
    if (code == 0x00) {
      ++pictures;
    } else if ((code == 0xB3 || code == 0xB8) && pictures >= minPictures) {
      out->offset = i;
      out->pictures = pictures;
      out->needsSequenceHeader = code == 0xB8;
      for (std::size_t j = i + 4; j + 5 < es.size(); ++j) {
        if (es[j] == 0 && es[j + 1] == 0 && es[j + 2] == 1 && es[j + 3] == 0x00) {
          out->nextTemporalReference = es[j + 4] << 2 | es[j + 5] >> 6;
          break;
        }
      }
      if (state) *state = GopScanState{};
      return true;
    }
  }
  if (state) {
    // The last three bytes may begin a start code completed by the next data.
    state->scanned = es.size() > 3 ? es.size() - 3 : 0;
    state->pictures = pictures;
  }
  return false;
}

}  // namespace kdvdrec
