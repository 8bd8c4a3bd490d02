/*
 * Feeds hand-made bytes to the bit reader and checks bits, skips, payload copies and the end
 * state. Each test wraps its bytes in a memory or file source, picks a buffer size that forces or
 * avoids refills, and reads on from there. Tests that copy a payload set the stream type
 * themselves, since the copy picks its header layout by it. The last test reads bits straight from
 * an array, without a stream.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mpegcore/BitStream.h"
#include "testing/TestEnvironment.h"

using namespace kvmpeg2;

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put(Bytes& b, std::initializer_list<int> v) {
  for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
}

// An MPEG-2 packet: start code, length, two flag bytes, header data.
Bytes Mpeg2Packet(int id, int headerLength, int packetLength, std::uint8_t fill) {
  Bytes b;
  // The length field counts what follows it: 3 flag and size bytes, the header data and the
  // payload. A length of 2000 with 5 header bytes leaves 1992 bytes of payload.
  Put(b, {0, 0, 1, id, packetLength >> 8, packetLength & 0xFF, 0x80, 0x80, headerLength});
  b.insert(b.end(), static_cast<std::size_t>(headerLength), 0xFF);
  // Needs packetLength of at least 3 + headerLength; a negative difference would turn into a huge
  // count in the cast.
  b.insert(b.end(), static_cast<std::size_t>(packetLength - 3 - headerLength), fill);
  return b;
}

}  // namespace

TEST(BitStream, BitsAcrossBufferRefills) {
  Bytes b;
  // Each byte equals its own offset, so a value read tells where the reader stands.
  for (int i = 0; i < 100; ++i) b.push_back(static_cast<std::uint8_t>(i));
  CBitStream bs(std::make_unique<CMemorySource>(b), 16);
  EXPECT_EQ(bs.PeekStartCode(), 0x00010203u);
  EXPECT_EQ(bs.ReadBits(4), 0u);
  EXPECT_EQ(bs.ReadBits(12), 0x001u);
  bs.SkipBytes(20);  // more than the buffer holds
  // 2 bytes read and 20 skipped leave the reader at 22; after this byte, 23 + 76 lands on 99, the
  // last one.
  EXPECT_EQ(bs.ReadBits(8), 22u);
  bs.SkipBytes(76);
  EXPECT_EQ(bs.ReadBits(8), 99u);
  bs.SkipBytes(5);  // past the end
  EXPECT_EQ(bs.EndState(), BS_REACHED);
  EXPECT_EQ(bs.PeekStartCode(), 0u);
}

TEST(BitStream, Mpeg2PayloadLeavesReaderOnNextPacket) {
  Bytes b = Mpeg2Packet(0xE0, 5, 2000, 0x55);
  Put(b, {0, 0, 1, 0xC0});
  CBitStream bs(std::make_unique<CMemorySource>(b), 40960);
  bs.nStreamType = MPEG2_PACK_STREAM;
  std::vector<std::uint8_t> dest(256, 0xEE);
  std::size_t copied = 0;
  // Only 256 of the 1992 payload bytes fit, yet the other 1736 must be passed over too, or the
  // next start code would not be found.
  ASSERT_TRUE(bs.CopyPacketPayload(dest.data(), dest.size(), &copied));
  EXPECT_EQ(copied, 256u);
  EXPECT_EQ(dest[0], 0x55);
  EXPECT_EQ(bs.PeekStartCode(), 0x000001C0u);
}

TEST(BitStream, PayloadCopyStopsAtTheDataAndZeroFills) {
  Bytes b = Mpeg2Packet(0xBD, 0, 13, 0x77);  // 10 payload bytes, then the file ends
  CBitStream bs(std::make_unique<CMemorySource>(b), 40960);
  bs.nStreamType = MPEG2_PACK_STREAM;
  std::vector<std::uint8_t> dest(15000, 0xEE);
  std::size_t copied = 0;
  // A short payload is still a success: the count says 10, and the zeros must replace the 0xEE
  // fill in the other 14990 bytes.
  ASSERT_TRUE(bs.CopyPacketPayload(dest.data(), dest.size(), &copied));
  EXPECT_EQ(copied, 10u);
  EXPECT_EQ(dest[9], 0x77);
  EXPECT_EQ(dest[10], 0);
  EXPECT_EQ(dest.back(), 0);
}

TEST(BitStream, BadPacketsAreRefused) {
  std::size_t copied = 0;
  std::uint8_t dest[16];
  // The first flag byte, 0x40, lacks the leading bits 10 that mark an MPEG-2 packet header.
  Bytes notMpeg2 = {0, 0, 1, 0xE0, 0, 10, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  CBitStream a(std::make_unique<CMemorySource>(notMpeg2), 64);
  a.nStreamType = MPEG2_PACK_STREAM;
  EXPECT_FALSE(a.CopyPacketPayload(dest, sizeof dest, &copied));
  Bytes shortHeader = {0, 0, 1, 0xE0, 0, 4, 0x80, 0x80, 9, 0, 0, 0, 0, 0, 0, 0};  // header > packet
  CBitStream b(std::make_unique<CMemorySource>(shortHeader), 64);
  b.nStreamType = MPEG2_PACK_STREAM;
  EXPECT_FALSE(b.CopyPacketPayload(dest, sizeof dest, &copied));
  CBitStream c(std::make_unique<CMemorySource>(shortHeader), 64);  // no pack seen yet
  EXPECT_FALSE(c.CopyPacketPayload(dest, sizeof dest, &copied));
}

TEST(BitStream, Mpeg1PacketSkipsStuffingBufferAndStamps) {
  Bytes b;
  // length 4 stuffing + 2 buffer + 5 stamp + 6 payload = 17
  Put(b, {0, 0, 1, 0xC0, 0, 17, 0xFF, 0xFF, 0xFF, 0xFF, 0x40, 0x10, 0x21, 0, 1, 0, 1});
  Put(b, {1, 2, 3, 4, 5, 6, 0, 0, 1, 0xE0});
  CBitStream bs(std::make_unique<CMemorySource>(b), 64);
  bs.nStreamType = MPEG1_PACK_STREAM;
  std::uint8_t dest[6];
  std::size_t copied = 0;
  ASSERT_TRUE(bs.CopyPacketPayload(dest, sizeof dest, &copied));
  EXPECT_EQ(dest[0], 1);
  EXPECT_EQ(dest[5], 6);
  EXPECT_EQ(bs.PeekStartCode(), 0x000001E0u);
}

TEST(BitStream, EndCodeInLastReadEndsTheStream) {
  Bytes b(40960, 0);
  Put(b, {0, 0, 1, 0xB9});
  CBitStream bs(std::make_unique<CMemorySource>(b), 40960);
  EXPECT_EQ(bs.PeekStartCode(), 0u);  // fills the whole buffer
  bs.SkipBytes(40960);                // the refill reads exactly the end code
  EXPECT_EQ(bs.EndState(), BS_REACHED);
}

TEST(BitStream, SectorFileKeepsOnlySectorsThatBeginWithAPack) {
  const auto path = vmbtest::TempDir() / "vcd.dat";
  std::string bytes(kVcdDataStart, 'R');
  std::string sector(kVcdSectorSize, '\x11');
  bytes += sector;  // dropped: no pack at its start
  sector[0] = 0, sector[1] = 0, sector[2] = 1, sector[3] = '\xBA';
  bytes += sector;
  vmbtest::WriteFile(path, bytes);
  // With the sector filter on, the first sector is passed over; had it been kept, the peek would
  // give 0x11111111.
  CBitStream bs(CFileSource::Open(path.string(), kVcdDataStart), 40960, true);
  EXPECT_EQ(bs.PeekStartCode(), 0x000001BAu);
}

TEST(BufferBits, ReadsWithinTheArray) {
  const std::uint8_t b[] = {0xAB, 0xCD};
  CBufferBits bits{b, 0, 0};
  EXPECT_EQ(bits.PeekBufferBits(12), 0xABCu);
  bits.SkipBufferBits(12);
  // Twelve bits are gone, so the low half of 0xCD comes first and four zero bits fill up the byte.
  EXPECT_EQ(bits.PeekBufferBits(8), 0xD0u);  // bits past the array are zero
  bits.AlignBufferBits();
  EXPECT_EQ(bits.byteIndex, 2u);
  EXPECT_EQ(bits.PeekBufferBits(32), 0u);
}
