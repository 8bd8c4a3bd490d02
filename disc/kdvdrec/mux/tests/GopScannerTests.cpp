// The sequence header copy (its re-inserted length with matrices and
// extensions) and the GOP boundary search of the video reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/mux/GopScanner.h"

using namespace kdvdrec;

namespace {

// Builds 12 header bytes, then the optional matrices. The intra flag is bit 1 of byte 11 and that
// matrix starts right at bit 0, so its 64 bytes sit one bit off the byte grid. The lengths are 12
// bytes bare, 76 with one matrix and 140 with both.
std::vector<std::uint8_t> SequenceHeader(bool intra, bool nonIntra) {
  std::vector<std::uint8_t> s = {0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x33, 0x24, 0x9F, 0x23, 0x80};
  if (intra) {
    s[11] |= 0x02;
    s.insert(s.end(), 63, 0x10);
    // The flag for the second matrix comes after the last bit of the first and so lands in bit 0
    // of the 64th byte: 0x11 announces a second matrix, 0x10 does not.
    s.push_back(nonIntra ? 0x11 : 0x10);
  } else if (nonIntra) {
    s[11] |= 0x01;
  }
  if (nonIntra) s.insert(s.end(), 64, 0x10);
  return s;
}

void Append(std::vector<std::uint8_t>& v, std::initializer_list<std::uint8_t> b) { v.insert(v.end(), b); }

}  // namespace

TEST(GopScanner, SequenceHeaderCopyLength) {
  struct Case { bool intra, nonIntra, sequenceExt, displayExt, colour; std::size_t length; };
  // Each length is the sum of its parts: both matrices, the sequence extension and a display
  // extension without colour give 140 + 10 + 9 = 159, and colour adds 3 bytes.
  for (const Case c : {Case{false, false, false, false, false, 12}, Case{true, false, true, false, false, 86},
                       Case{false, true, true, true, true, 98}, Case{true, true, true, true, false, 159},
                       Case{false, false, true, true, false, 31}}) {
    std::vector<std::uint8_t> head(7, 0xFF);  // some bytes before the header
    const auto seq = SequenceHeader(c.intra, c.nonIntra);
    head.insert(head.end(), seq.begin(), seq.end());
    if (c.sequenceExt) Append(head, {0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00});
    if (c.displayExt) {
      Append(head, {0, 0, 1, 0xB5, static_cast<std::uint8_t>(0x20 | (c.colour ? 1 : 0))});
      if (c.colour) Append(head, {1, 1, 1});
      Append(head, {0x16, 0x82, 0x12, 0x00});
    }
    Append(head, {0, 0, 1, 0xB8, 0, 8, 0, 0});
    head.resize(kVideoHeadBytes, 0);
    SequenceHeaderCopy copy;
    ASSERT_EQ(ReadSequenceHeaderCopy(head, &copy), S_OK);
    EXPECT_EQ(copy.length, c.length) << c.intra << c.nonIntra << c.sequenceExt << c.displayExt << c.colour;
    EXPECT_EQ(copy.bytes[3], 0xB3);
  }
}

TEST(GopScanner, RefusesPackStreamsAndMissingHeaders) {
  std::vector<std::uint8_t> head(kVideoHeadBytes, 0);
  head[2] = 1;
  head[3] = 0xBA;
  SequenceHeaderCopy copy;
  EXPECT_EQ(ReadSequenceHeaderCopy(head, &copy), KDVD_E_MEDIA);
  // Clearing this byte takes away the pack start code, so that what fails next is the late
  // sequence header and not the pack check.
  head[3] = 0;
  const auto seq = SequenceHeader(false, false);
  std::copy(seq.begin(), seq.end(), head.begin() + 1030);  // too late
  EXPECT_EQ(ReadSequenceHeaderCopy(head, &copy), KDVD_E_MEDIA);
  // This copy overwrites the first two bytes of the header at 1030, which breaks that one's start
  // code. The header found runs from 1020 to 1031, past the limit: only its start has to lie
  // within it.
  std::copy(seq.begin(), seq.end(), head.begin() + 1020);  // starts within the first 1,024 bytes
  EXPECT_EQ(ReadSequenceHeaderCopy(head, &copy), S_OK);
}

TEST(GopScanner, BoundaryAfterTheMinimumOfPictures) {
  // GOP headers every 9 pictures; the minimum is 10, so the first cut is at the second GOP header after it.
  std::vector<std::uint8_t> es = SequenceHeader(false, false);
  std::vector<std::size_t> gopAt;
  for (int g = 0; g < 3; ++g) {
    gopAt.push_back(es.size());
    Append(es, {0, 0, 1, 0xB8, 0, 8, 0, 0});
    for (int p = 0; p < 9; ++p) {
      // Coded order is 2, 3, ..., 8, 0, 1, so a GOP opens with temporal reference 2, the value
      // expected for the picture after the cut.
      const int ref = (p + 2) % 9;
      // The 10-bit temporal reference has its upper 8 bits in byte 4 and its lower 2 at the top of
      // byte 5; 0x08 sets picture type 1 below them.
      Append(es, {0, 0, 1, 0x00, static_cast<std::uint8_t>(ref >> 2), static_cast<std::uint8_t>((ref & 3) << 6 | 0x08), 0xFF});
      es.insert(es.end(), 50, 0x55);
    }
  }
  GopBoundary b;
  // At the second GOP header only 9 pictures have gone by, so the search goes on to the third,
  // with 18.
  ASSERT_TRUE(FindGopBoundary(es, 10, &b));
  EXPECT_EQ(b.offset, gopAt[2]);
  EXPECT_EQ(b.pictures, 18);
  EXPECT_TRUE(b.needsSequenceHeader);
  EXPECT_EQ(b.nextTemporalReference, 2);
  ASSERT_TRUE(FindGopBoundary(es, 9, &b));
  EXPECT_EQ(b.offset, gopAt[1]);
  EXPECT_FALSE(FindGopBoundary(es, 28, &b));
  // A sequence header in front of the GOP header ends the GOP there and needs no copy.
  std::vector<std::uint8_t> withSeq(es.begin(), es.begin() + static_cast<std::ptrdiff_t>(gopAt[1]));
  const auto seq = SequenceHeader(false, false);
  withSeq.insert(withSeq.end(), seq.begin(), seq.end());
  withSeq.insert(withSeq.end(), es.begin() + static_cast<std::ptrdiff_t>(gopAt[1]), es.end());
  ASSERT_TRUE(FindGopBoundary(withSeq, 9, &b));
  EXPECT_EQ(b.offset, gopAt[1]);
  EXPECT_FALSE(b.needsSequenceHeader);
}

TEST(GopScanner, ResumedSearchMatchesAWholeScan) {
  std::vector<std::uint8_t> es = SequenceHeader(false, false);
  for (int g = 0; g < 3; ++g) {
    Append(es, {0, 0, 1, 0xB8, 0, 8, 0, 0});
    for (int p = 0; p < 12; ++p) {
      Append(es, {0, 0, 1, 0x00, 0, static_cast<std::uint8_t>(p == 0 ? 0x88 : 0x98), 0xFF});
      es.insert(es.end(), 37, 0x55);
    }
  }
  GopBoundary whole;
  ASSERT_TRUE(FindGopBoundary(es, 10, &whole));
  // Fed in pieces that cut start codes apart.
  for (const std::size_t piece : {1u, 2u, 3u, 5u, 64u}) {
    GopScanState state;
    GopBoundary b;
    std::size_t have = 0;
    bool found = false;
    while (!found && have < es.size()) {
      have = std::min(es.size(), have + piece);
      // Each call gets the stream so far from its first byte, not just the new piece, so the
      // offset counts from the same start as in the whole scan. The state carries the scan from
      // call to call.
      found = FindGopBoundary(std::span(es.data(), have), 10, &b, &state);
    }
    ASSERT_TRUE(found) << piece;
    EXPECT_EQ(b.offset, whole.offset) << piece;
    EXPECT_EQ(b.pictures, whole.pictures) << piece;
  }
}
