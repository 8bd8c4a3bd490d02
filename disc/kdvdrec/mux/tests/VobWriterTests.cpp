// The VOB writer's navigation pass: search information tables, cell and VOB
// numbers, highlight end times, and a multiplexed title completed on disk.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// libdvdread's records are packed: an assertion takes its arguments by
// reference, so a field goes in as a copy (a reference to a misaligned
// field is undefined).
extern "C" {
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>
}

#include "kdvdrec/mux/KdvdVobWriter.h"
#include "kdvdrec/mux/MuxPacks.h"
#include "testing/TestEnvironment.h"

using namespace kdvdrec;

namespace {

std::vector<KdvdVobWriter::VobuEntry> Vobus(int n, int packsEach, std::uint32_t noVideoMask = 0) {
  std::vector<KdvdVobWriter::VobuEntry> v;
  for (int i = 0; i < n; ++i)
    v.push_back({static_cast<std::uint32_t>(i * 12) | (((noVideoMask >> i) & 1) ? 0x80000000u : 0u),
                 static_cast<std::uint32_t>(i * packsEach)});
  return v;
}

// Writes n VOBUs of NAV pack + 2 packs into the writer.
void WriteVobus(KdvdVobWriter& w, int n, std::uint8_t highlightStatus) {
  KdvdVobWriter::Sink sink(w);
  ASSERT_EQ(sink.Open(), S_OK);
  for (int i = 0; i < n; ++i) {
    std::vector<std::uint8_t>* buffer = nullptr;
    ASSERT_EQ(sink.GetBuffer(&buffer), S_OK);
    buffer->assign(3 * kPackSize, 0);
    WriteNavPack(buffer->data(), 0);
    buffer->data()[142] = highlightStatus;
    ASSERT_EQ(sink.Commit(3, 12, 0), S_OK);
  }
}

}  // namespace

TEST(VobWriter, SearchInformation) {
  std::uint32_t sri[42];
  const auto one = Vobus(1, 3);
  VobuSearchInfo(one, 0, 0, 0, sri);
  EXPECT_EQ(sri[0], 0xBFFFFFFFu);
  EXPECT_EQ(sri[41], 0xBFFFFFFFu);
  for (int i = 1; i < 41; ++i) EXPECT_EQ(sri[i], 0x3FFFFFFFu) << i;

  const auto thirty = Vobus(30, 3);
  VobuSearchInfo(thirty, 0, 0, 29, sri);
  EXPECT_EQ(sri[0], 0x80000003u);               // next video
  EXPECT_EQ(sri[3], 0x3FFFFFFFu);               // forward 60
  EXPECT_EQ(sri[4], 0xC0000000u | 60);          // forward 20: video, and video on the way
  EXPECT_EQ(sri[5], 0x80000000u | 45);          // forward 15
  EXPECT_EQ(sri[19], 0x80000003u);              // forward 1
  EXPECT_EQ(sri[20], 0x80000003u);              // next VOBU
  EXPECT_EQ(sri[21], 0x3FFFFFFFu);              // previous VOBU
  VobuSearchInfo(thirty, 25, 0, 29, sri);
  EXPECT_EQ(sri[22], 0x80000003u);              // backward 1
  EXPECT_EQ(sri[37], 0xC0000000u | 60);         // backward 20
  EXPECT_EQ(sri[38], 0x3FFFFFFFu);              // backward 60
  EXPECT_EQ(sri[41], 0x80000003u);              // previous video

  // VOBUs without video: the next video VOBU skips them, plain entries lose bit 31.
  const auto mixed = Vobus(5, 3, 0b00110);
  VobuSearchInfo(mixed, 0, 0, 4, sri);
  EXPECT_EQ(sri[0], 0x80000009u);
  EXPECT_EQ(sri[20], 3u);
  // Only within the cell's range.
  VobuSearchInfo(mixed, 2, 1, 2, sri);
  EXPECT_EQ(sri[0], 0xBFFFFFFFu);
  EXPECT_EQ(sri[20], 0x3FFFFFFFu);
  EXPECT_EQ(sri[21], 3u);
  EXPECT_EQ(sri[41], 0xBFFFFFFFu);
}

TEST(VobWriter, NavigationPassFillsSegmentsAndCells) {
  const auto dir = vmbtest::MakeScratchDir("vobwriter");
  KdvdVobWriter w;
  ASSERT_EQ(w.Open((dir / "m.vob").string()), S_OK);
  WriteVobus(w, 4, 1);
  auto& first = w.AddSegment(21132, 21132 + 48 * 3600, 48, true, 2);
  first.cells[0] = {0, 0, 1};
  first.cells[1] = {24, 2, 3};
  WriteVobus(w, 1, 1);
  w.AddSegment(1000, 2000, 12, true, 1);
  WriteVobus(w, 2, 0);
  w.AddSegment(3000, 4000, 24, false, 1);
  ASSERT_EQ(w.Finish(nullptr), S_OK);
  w.Close();

  std::ifstream in(dir / "m.vob", std::ios::binary);
  std::vector<std::uint8_t> vob{std::istreambuf_iterator<char>(in), {}};
  ASSERT_EQ(vob.size(), 7u * 3 * kPackSize);
  struct Expect { int vob, cell; std::uint32_t eltm; std::uint32_t hliEnd; };
  const Expect expect[7] = {{1, 1, 0x00000040, 21132 + 48 * 3600}, {1, 1, 0x00000052, 21132 + 48 * 3600},
                            {1, 2, 0x00000040, 21132 + 48 * 3600}, {1, 2, 0x00000052, 21132 + 48 * 3600},
                            {2, 1, 0x00000040, 0}, {3, 1, 0x000000C0, 0}, {3, 1, 0x000000D2, 0}};
  for (int v = 0; v < 7; ++v) {
    std::uint8_t* nav = vob.data() + static_cast<std::size_t>(v) * 3 * kPackSize;
    pci_t pci;
    dsi_t dsi;
    navRead_PCI(&pci, nav + kPciData);
    navRead_DSI(&dsi, nav + kDsiData);
    EXPECT_EQ(std::uint32_t{pci.pci_gi.nv_pck_lbn}, static_cast<std::uint32_t>(v * 3));
    EXPECT_EQ(std::uint32_t{dsi.dsi_gi.nv_pck_lbn}, static_cast<std::uint32_t>(v * 3));
    EXPECT_EQ(std::uint16_t{dsi.dsi_gi.vobu_vob_idn}, expect[v].vob) << v;
    EXPECT_EQ(dsi.dsi_gi.vobu_c_idn, expect[v].cell) << v;
    const std::uint32_t eltm = std::uint32_t{nav[1059]} << 24 | nav[1060] << 16 | nav[1061] << 8 | nav[1062];
    EXPECT_EQ(eltm, expect[v].eltm) << v;
    EXPECT_EQ(pci.pci_gi.e_eltm.frame_u, nav[1062]) << v;  // the PCI carries the same time
    EXPECT_EQ(pci.pci_gi.e_eltm.second, nav[1061]) << v;
    EXPECT_EQ(std::uint32_t{pci.hli.hl_gi.hli_e_ptm}, expect[v].hliEnd) << v;  // one-VOBU segment and status 0 keep theirs
  }
  // The first cell ends at VOBU 1: its next VOBU entry is set, the cell's last has none.
  dsi_t dsi;
  navRead_DSI(&dsi, vob.data() + kDsiData);
  EXPECT_EQ(std::uint32_t{dsi.vobu_sri.next_vobu}, 0x80000003u);
  navRead_DSI(&dsi, vob.data() + 3 * kPackSize + kDsiData);
  EXPECT_EQ(std::uint32_t{dsi.vobu_sri.next_vobu}, 0x3FFFFFFFu);
}
