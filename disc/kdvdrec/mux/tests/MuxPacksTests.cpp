// The multiplexer's own packs: SCR fields, the NAV pack read by libdvdread,
// and the video packs of a GOP (time stamps and P-STD bytes, stuffing and
// padding at the end, picture positions, the appended sequence end).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// libdvdread's records are packed: an assertion takes its arguments by
// reference, so a field goes in as a copy (a reference to a misaligned
// field is undefined).
extern "C" {
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>
}

#include "kdvdrec/media/MediaLog.h"
#include "kdvdrec/mux/MuxPacks.h"

using namespace kdvdrec;

namespace {

// An elementary GOP: sequence header, GOP header, then pictures of the given
// types with temporal references, each followed by filler bytes.
std::vector<std::uint8_t> Gop(const std::vector<std::pair<int, int>>& pictures, std::size_t filler) {
  // Sequence header and GOP header take 12 + 8 = 20 bytes and a picture 8 plus its filler, which
  // fixes where picture k starts.
  std::vector<std::uint8_t> es = {0, 0, 1, 0xB3, 0x16, 0x01, 0x20, 0x13, 0xFF, 0xFF, 0xE0, 0x18,
                                  0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x00};
  for (const auto& [reference, type] : pictures) {
    // Reference 5 of type 2 gives the bytes 0x01 and 0x50: the upper 8 bits first, then the lower
    // 2 above the type.
    const std::uint8_t pic[] = {0, 0, 1, 0x00, static_cast<std::uint8_t>(reference >> 2),
                                static_cast<std::uint8_t>((reference & 3) << 6 | type << 3), 0xFF, 0xF8};
    es.insert(es.end(), std::begin(pic), std::end(pic));
    es.insert(es.end(), filler, 0x55);
  }
  return es;
}

// The PES length in bytes 18 and 19 counts what comes after it: 3 fixed header bytes, the header
// data whose size is in byte 22, then the payload. A full pack has 2028, so it holds 2025 bytes of
// payload without header data and 2015 with 10 bytes of time stamps.
std::size_t PayloadOf(const std::uint8_t* pack) {
  const std::size_t length = std::size_t{pack[18]} << 8 | pack[19];
  return length - 3 - pack[22];
}

}  // namespace

TEST(MuxPacks, ScrRoundTripsWithItsExtension) {
  for (const double scr : {0.0, 17532.0, 17532.0 + kScrStep, 8589934591.5, 123456.25}) {
    std::uint8_t pack[kPackSize];
    WritePackHeader(pack);
    WriteScr(pack, scr);
    // The extension splits a 90 kHz tick into 300 parts, so a fraction comes back to within one
    // part. 8589934591.5 is half a tick below 2^33, where the 33-bit base ends.
    EXPECT_NEAR(ReadScr(pack), scr, 1.0 / 300) << scr;
    EXPECT_EQ(pack[4] & 0xC4, 0x44);  // marker bits
    EXPECT_EQ(pack[9] & 1, 1);
  }
  EXPECT_NEAR(kScrStep, 146.28571428571428, 1e-9);
}

TEST(MuxPacks, NavPackReadsWithLibdvdread) {
  std::uint8_t pack[kPackSize];
  WriteNavPack(pack, 2);
  // The pack header takes 14 bytes; the audio stream count sits in the upper six bits of byte 9 of
  // the system header after it.
  EXPECT_EQ(pack[14 + 9], 2 << 2);
  NavPackFields f;
  f.vobuStartPts = 21132;
  f.vobuEndPts = 21132 + 12 * 3600;
  f.navScr = 17532;
  f.lastPack = 99;
  f.refEnd[0] = 7;
  f.audioSync[1] = 12;
  f.subpictureSync[0] = 0x7FFFFFFFu;
  SetNavPackFields(pack, f);
  pci_t pci;
  dsi_t dsi;
  navRead_PCI(&pci, pack + kPciData);
  navRead_DSI(&dsi, pack + kDsiData);
  EXPECT_EQ(std::uint32_t{pci.pci_gi.vobu_s_ptm}, 21132u);
  EXPECT_EQ(std::uint32_t{pci.pci_gi.vobu_e_ptm}, 21132u + 12 * 3600);
  EXPECT_EQ(std::uint32_t{dsi.dsi_gi.nv_pck_scr}, 17532u);
  EXPECT_EQ(std::uint32_t{dsi.dsi_gi.vobu_ea}, 99u);
  EXPECT_EQ(std::uint32_t{dsi.dsi_gi.vobu_1stref_ea}, 7u);
  EXPECT_EQ(std::uint16_t{dsi.synci.a_synca[1]}, 12);
  EXPECT_EQ(std::uint32_t{dsi.synci.sp_synca[0]}, 0x7FFFFFFFu);
  // The DSI packet starts in the middle of the pack; 6 bytes up to the end of its length field
  // plus 0x03FA = 1018 fill the pack to exactly 2048.
  EXPECT_EQ(std::memcmp(pack + 1024, "\x00\x00\x01\xBF\x03\xFA\x01", 7), 0);
}

TEST(MuxPacks, FirstPacksCarryTimeStampsAndPstdOnlyInVobuZero) {
  const auto es = Gop({{2, 1}, {0, 3}, {1, 3}, {5, 2}}, 3000);
  for (const int vobu : {0, 3}) {
    PacketizedGop gop;
    ASSERT_EQ(PacketizeGop(es, vobu, false, 21132, 3600, &gop), S_OK);
    const std::uint8_t* p = gop.packs.data();
    EXPECT_EQ(std::memcmp(p + 14, "\x00\x00\x01\xE0\x07\xEC\x81", 7), 0);
    // VOBU 0 sets the extension flag besides those of the two time stamps. Its three P-STD bytes
    // raise the header data from 10 to 13, which leaves the first pack 3 bytes less payload.
    EXPECT_EQ(p[21], vobu == 0 ? 0xC1 : 0xC0);
    EXPECT_EQ(p[22], vobu == 0 ? 13 : 10);
    // The first coded picture is the third one shown: its PTS is two frames after the VOBU's
    // first, 21132 + 7200 = 28332, and its DTS one frame before it, 17532.
    EXPECT_EQ(ReadTimeStamp(p + 23), 21132 + 2 * 3600);
    EXPECT_EQ(ReadTimeStamp(p + 28), 21132 - 3600);
    EXPECT_EQ(p[23] >> 4, 3);
    EXPECT_EQ(p[28] >> 4, 1);
    if (vobu == 0) {
      EXPECT_EQ(std::memcmp(p + 33, "\x1E\x60\xE8", 3), 0);
    }
    EXPECT_EQ(p[2048 + 21], 0x00);  // later packs: no time stamps
    EXPECT_EQ(gop.firstTemporalReference, 2);
    ASSERT_EQ(gop.pictures.size(), 4u);
    // Picture k starts at byte 20 + k * 3008 of the GOP.
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(gop.pictures[k].packIndex, VideoPackIndex(20 + k * 3008, vobu == 0));
    EXPECT_EQ(gop.pictures[3].type, 2);
    // All bytes go out in order.
    std::vector<std::uint8_t> back;
    // Cutting off the headers and joining the payloads must give the input again. A padding packet
    // lies outside the PES length and so stays out.
    for (std::size_t i = 0; i < gop.PackCount(); ++i) {
      const std::uint8_t* q = gop.packs.data() + i * kPackSize;
      back.insert(back.end(), q + 23 + q[22], q + 23 + q[22] + PayloadOf(q));
    }
    EXPECT_EQ(back, es);
  }
}

TEST(MuxPacks, ShortLastPackGetsStuffingOrPadding) {
  struct Case { std::size_t shortBy; bool padding; };
  // A gap of up to 7 bytes goes into the PES header as stuffing, with the PES length still at
  // 2028. A padding packet needs 6 bytes for its own header, and from 8 bytes on one fills the
  // gap.
  for (const Case c : {Case{1, false}, Case{5, false}, Case{7, false}, Case{8, true}, Case{500, true}}) {
    // One full later pack: first pack payload 2015, then a second pack short by c.shortBy.
    const auto head = Gop({{0, 1}}, 0);
    auto es = head;
    es.resize(2015 + 2025 - c.shortBy, 0x55);
    PacketizedGop gop;
    ASSERT_EQ(PacketizeGop(es, 1, false, 0, 3003, &gop), S_OK);
    ASSERT_EQ(gop.PackCount(), 2u);
    const std::uint8_t* p = gop.packs.data() + kPackSize;
    if (c.padding) {
      EXPECT_EQ(p[22], 0);
      // Short by 8: the PES length is 2020, the padding packet starts at byte 2040 of the pack and
      // its own length is 2.
      EXPECT_EQ((p[18] << 8 | p[19]), static_cast<int>(2028 - c.shortBy));
      const std::uint8_t* pad = p + 20 + 2028 - c.shortBy;
      EXPECT_EQ(std::memcmp(pad, "\x00\x00\x01\xBE", 4), 0);
      EXPECT_EQ((pad[4] << 8 | pad[5]), static_cast<int>(c.shortBy - 6));
    } else {
      EXPECT_EQ(p[22], c.shortBy);
      EXPECT_EQ((p[18] << 8 | p[19]), 2028);
      for (std::size_t i = 0; i < c.shortBy; ++i) EXPECT_EQ(p[23 + i], 0xFF);
    }
  }
}

TEST(MuxPacks, AnEmptyGopMakesOnePaddedPack) {
  PacketizedGop gop;
  ASSERT_EQ(PacketizeGop({}, 1, false, 0, 3600, &gop), S_OK);
  ASSERT_EQ(gop.packs.size(), kPackSize);
  EXPECT_EQ(PayloadOf(gop.packs.data()), 0u);
  EXPECT_TRUE(gop.pictures.empty());
}

TEST(MuxPacks, EndOfStreamTypesAndLongGops) {
  std::string log;
  const MediaLogSink previous = SetMediaLogSink([&](std::string_view l) { log += l; });
  PacketizedGop gop;
  auto es = Gop({{0, 1}, {7, 2}}, 10);
  ASSERT_EQ(PacketizeGop(es, 4, true, 0, 3600, &gop), S_OK);
  const std::uint8_t* p = gop.packs.data();
  const std::size_t end = 23 + p[22] + PayloadOf(p);
  EXPECT_EQ(std::memcmp(p + end - 4, "\x00\x00\x01\xB7", 4), 0);
  es.insert(es.end(), {0, 0, 1, 0xB7});
  ASSERT_EQ(PacketizeGop(es, 4, true, 0, 3600, &gop), S_OK);  // not appended twice
  EXPECT_EQ(PayloadOf(gop.packs.data()), es.size());

  ASSERT_EQ(PacketizeGop(Gop({{6, 1}, {0, 5}}, 4), 2, false, 0, 3600, &gop), S_OK);
  EXPECT_EQ(gop.firstTemporalReference, 0);
  EXPECT_EQ(gop.pictures.size(), 1u);
  EXPECT_NE(log.find("CSuperMux vobu 2: m_nTempRefOfI1 error, value = 6"), std::string::npos);
  EXPECT_NE(log.find("CSuperMux vobu 2: frame type error 5"), std::string::npos);

  std::vector<std::pair<int, int>> many(19, {0, 3});
  ASSERT_EQ(PacketizeGop(Gop(many, 1), 1, false, 0, 3600, &gop), S_OK);
  EXPECT_NE(log.find("number of frames in a GOP exceeds 18 (nFrameCount = 19)"), std::string::npos);
  // 19 pictures only bring a log line, but 128 are refused.
  many.resize(128, {0, 3});
  EXPECT_EQ(PacketizeGop(Gop(many, 1), 1, false, 0, 3600, &gop), KDVD_E_NOVIDEO);
  SetMediaLogSink(previous);
}
