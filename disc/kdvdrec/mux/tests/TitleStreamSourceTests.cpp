// The title stream source: extents as one stream, seeks inside sectors, and
// the time shifts added to every pack of a shifted extent.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "../../image/tests/FileDrive.h"
#include "kdvdrec/image/DriveSectorBuffer.h"
#include "kdvdrec/media/PackLayout.h"
#include "kdvdrec/mux/MuxPacks.h"
#include "kdvdrec/mux/TitleStreamSource.h"
#include "testing/TestEnvironment.h"

using namespace kdvdrec;

namespace {

// A VOB of `sectors` sectors; every byte of sector s is (s + offset) & 0xFF,
// its first four bytes hold s big-endian.
std::string WriteNumberedVob(const std::filesystem::path& dir, std::uint32_t sectors) {
  std::vector<std::uint8_t> bytes(std::size_t{sectors} * 2048);
  for (std::uint32_t s = 0; s < sectors; ++s) {
    std::uint8_t* p = bytes.data() + std::size_t{s} * 2048;
    for (std::size_t i = 0; i < 2048; ++i) p[i] = static_cast<std::uint8_t>(s + i);
    p[0] = static_cast<std::uint8_t>(s >> 24);
    p[1] = static_cast<std::uint8_t>(s >> 16);
    p[2] = static_cast<std::uint8_t>(s >> 8);
    p[3] = static_cast<std::uint8_t>(s);
  }
  std::ofstream(dir / "VTS_01_1.VOB", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                              static_cast<std::streamsize>(bytes.size()));
  return (dir / "VTS_01_").string();
}

std::uint32_t SectorOf(const std::uint8_t* p) { return std::uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

}  // namespace

TEST(TitleStreamSource, ExtentsSeeksAndPartialSectors) {
  const auto dir = vmbtest::MakeScratchDir("titlestream");
  const std::string prefix = WriteNumberedVob(dir, 600);
  KdvdTitleStreamSource* raw = nullptr;
  ASSERT_EQ(KdvdTitleStreamSource::Create(prefix, {600u * 2048}, {{100, 10, 0, 0}, {500, 5, 0, 0}}, &raw), S_OK);
  ByteStreamPtr source(raw);
  std::uint64_t size = 0;
  ASSERT_EQ(source->GetSize(&size), S_OK);
  EXPECT_EQ(size, 30720u);

  std::vector<std::uint8_t> buffer(4096);
  std::uint32_t got = 0;
  ASSERT_EQ(source->Seek(20480), S_OK);
  ASSERT_EQ(source->Read(buffer.data(), 2048, &got), S_OK);
  EXPECT_EQ(got, 2048u);
  EXPECT_EQ(SectorOf(buffer.data()), 500u);

  ASSERT_EQ(source->Seek(1000), S_OK);
  ASSERT_EQ(source->Read(buffer.data(), 3000, &got), S_OK);
  EXPECT_EQ(got, 3000u);
  EXPECT_EQ(buffer[0], static_cast<std::uint8_t>(100 + 1000));   // the last 1,048 bytes of sector 100
  EXPECT_EQ(SectorOf(buffer.data() + 1048), 101u);                // then 1,952 bytes of sector 101
  ASSERT_EQ(source->Read(buffer.data(), 96, &got), S_OK);         // the 96 kept bytes
  EXPECT_EQ(got, 96u);
  EXPECT_EQ(buffer[0], static_cast<std::uint8_t>(101 + 1952));
  ASSERT_EQ(source->Read(buffer.data(), 4, &got), S_OK);
  EXPECT_EQ(SectorOf(buffer.data()), 102u);

  // Across the extents' seam and to the end.
  ASSERT_EQ(source->Seek(9 * 2048), S_OK);
  ASSERT_EQ(source->Read(buffer.data(), 4096, &got), S_OK);
  EXPECT_EQ(SectorOf(buffer.data()), 109u);
  EXPECT_EQ(SectorOf(buffer.data() + 2048), 500u);
  ASSERT_EQ(source->Seek(14 * 2048 + 100), S_OK);
  ASSERT_EQ(source->Read(buffer.data(), 4096, &got), S_OK);
  EXPECT_EQ(got, 1948u);
  ASSERT_EQ(source->Seek(40000), S_OK);  // beyond the last extent
  ASSERT_EQ(source->Read(buffer.data(), 100, &got), S_OK);
  EXPECT_EQ(got, 0u);

  IUnknown* unknown = nullptr;
  EXPECT_EQ(source->QueryInterface(IKdvdTitleStream::Iid(), reinterpret_cast<void**>(&unknown)), S_OK);
  unknown->Release();
}

TEST(TitleStreamSource, ShiftsScrAndTheFirstPacketsTimeStamps) {
  struct Case { std::uint8_t id; std::uint8_t flags; bool pts, dts; };
  for (const Case c : {Case{0xE0, 0xC0, true, true}, Case{0xC0, 0x80, true, false}, Case{0xBD, 0x80, true, false},
                       Case{0xBF, 0x00, false, false}}) {
    std::uint8_t pack[2048] = {};
    WritePackHeader(pack);
    WriteScr(pack, 50000.5);
    std::uint8_t* pes = pack + 14;
    pes[2] = 1;
    pes[3] = c.id;
    pes[7] = c.flags;
    if (c.id != 0xBF) {
      WriteTimeStamp(pes + 9, c.dts ? 3 : 2, 0xFFFFFF00);  // wraps in the low 32 bits
      WriteTimeStamp(pes + 14, 1, 70000);
    } else {
      std::memset(pes + 9, 0x11, 10);
    }
    std::uint8_t before[2048];
    std::memcpy(before, pack, sizeof pack);
    ShiftPackTimes(pack, 90000, 1000);
    EXPECT_NEAR(ReadScr(pack), 51000.5, 1.0 / 300);
    if (c.pts) {
      EXPECT_EQ(ReadTimeStamp(pes + 9), (0xFFFFFF00ll + 90000) & 0xFFFFFFFFll);
      EXPECT_EQ(pes[9] >> 4, c.dts ? 3 : 2);
    }
    EXPECT_EQ(ReadTimeStamp(pes + 14), c.dts ? 160000 : (c.id == 0xBF ? ReadTimeStamp(before + 14 + 14) : 70000));
    EXPECT_EQ(std::memcmp(pack + 40, before + 40, 2048 - 40), 0);
  }
}

// A finished direct recording read back from the disc: the extents are disc
// sectors read through the drive's sector buffer, whose transfer buffer here
// holds fewer sectors than one read asks for; the buffer's writer moving it
// between two reads does not disturb the stream.
TEST(TitleStreamSource, ReadsDiscSectorsThroughTheDriveBuffer) {
  const auto dir = vmbtest::MakeScratchDir("titlestream_drive");
  kdvdrec_test::FileDrive drive((dir / "disc.img").string(), 4);
  CDriveSectorBuffer buffer(&drive);
  ASSERT_EQ(buffer.Open(0, 0), S_OK);
  std::vector<std::uint8_t> sectors(std::size_t{9} * 2048);
  for (std::uint32_t s = 0; s < 6; ++s) sectors[std::size_t{s} * 2048 + 3] = static_cast<std::uint8_t>(100 + s);
  for (std::uint32_t s = 6; s < 9; ++s) {  // video packs with PTS and DTS at sectors 40 .. 42
    std::uint8_t* pack = sectors.data() + std::size_t{s} * 2048;
    WritePackHeader(pack);
    WriteScr(pack, 1000);
    pack[16] = 1;
    pack[17] = 0xE0;
    pack[21] = 0xC0;
    WriteTimeStamp(pack + 14 + 9, 3, 10000 + s);
    WriteTimeStamp(pack + 14 + 14, 1, 7000);
  }
  ASSERT_EQ(buffer.SetPosition(100), S_OK);
  ASSERT_EQ(buffer.WriteSectors(sectors.data(), 6), S_OK);
  ASSERT_EQ(buffer.SetPosition(40), S_OK);
  ASSERT_EQ(buffer.WriteSectors(sectors.data() + 6 * 2048, 3), S_OK);
  ASSERT_EQ(buffer.Flush(), S_OK);

  KdvdTitleStreamSource* raw = nullptr;
  ASSERT_EQ(KdvdTitleStreamSource::Create(&buffer, {{100, 6, 0, 0}, {40, 3, 90000, 0}}, &raw), S_OK);
  ByteStreamPtr source(raw);
  std::vector<std::uint8_t> got(std::size_t{9} * 2048);
  std::uint32_t n = 0;
  ASSERT_EQ(source->Read(got.data(), 2048 + 10, &n), S_OK);
  ASSERT_EQ(n, 2058u);
  ASSERT_EQ(buffer.SetPosition(0), S_OK);  // the writer's turn
  ASSERT_EQ(source->Read(got.data() + 2058, static_cast<std::uint32_t>(got.size()) - 2058, &n), S_OK);
  ASSERT_EQ(n, got.size() - 2058);
  for (std::uint32_t s = 0; s < 6; ++s) EXPECT_EQ(SectorOf(got.data() + std::size_t{s} * 2048), 100 + s) << s;
  for (std::uint32_t s = 6; s < 9; ++s) {
    const std::uint8_t* pack = got.data() + std::size_t{s} * 2048;
    EXPECT_EQ(ReadTimeStamp(pack + 14 + 9), 100000 + s) << s;
    EXPECT_EQ(ReadTimeStamp(pack + 14 + 14), 97000) << s;
  }
  ASSERT_EQ(source->Read(got.data(), 2048, &n), S_OK);
  EXPECT_EQ(n, 0u);

  // A drive that cannot read ends the stream with its error.
  drive.shortReads = true;
  ASSERT_EQ(source->Seek(0), S_OK);
  EXPECT_EQ(source->Read(got.data(), 2048, &n), E_FAIL);
  ASSERT_EQ(buffer.Close(0), S_OK);
}
