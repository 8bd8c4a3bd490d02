// The menu binding: the cell split over a menu's VOBUs, and still menus bound
// into a menu VOB whose page data the navigation files use.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// libdvdread's records are packed: an assertion takes its arguments by
// reference, so a field goes in as a copy (a reference to a misaligned
// field is undefined).
extern "C" {
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>
}

#include "kdvdrec/mux/MenuBinder.h"
#include "kdvdrec/mux/MuxPacks.h"
#include "kdvdrec/nav/PlaybackTime.h"
#include "testing/TestEnvironment.h"

using namespace kdvdrec;

namespace {

// VOBU i starts at frame 12 * i and sector 10 * i, so a mix-up of frames and sectors gives a wrong
// number.
std::vector<MenuVobu> TwelveFrameVobus(int n) {
  std::vector<MenuVobu> v;
  for (int i = 0; i < n; ++i) v.push_back({static_cast<std::uint32_t>(12 * i), static_cast<std::uint32_t>(10 * i)});
  return v;
}

// Writes a 24-bit BMP of 720 x 576. A row takes 2160 bytes, a multiple of 4, so rows need no
// padding. With box set the picture is black with a red rectangle of 100 x 40; the positive height
// stores rows bottom up, so the rectangle lies 100 rows above the lower edge. Otherwise it is a
// colour gradient.
void WriteBmp(const std::filesystem::path& path, bool box) {
  std::vector<std::uint8_t> file(54, 0);
  const auto le32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  le32(10, 54);
  le32(14, 40);
  le32(18, 720);
  le32(22, 576);
  file[26] = 1;
  file[28] = 24;
  for (int r = 0; r < 576; ++r)
    for (int x = 0; x < 720; ++x) {
      const bool inside = x >= 100 && x < 200 && r >= 100 && r < 140;
      // The bytes of a pixel go blue, green, red; dividing by 3 keeps the gradient within a byte
      // (719 / 3 = 239).
      file.push_back(box ? 0 : static_cast<std::uint8_t>(x / 3));
      file.push_back(box ? 0 : static_cast<std::uint8_t>(r / 3));
      file.push_back(box ? (inside ? 0xFF : 0) : 0x80);
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

}  // namespace

TEST(MenuBinder, CellSplit) {
  const auto vobus = TwelveFrameVobus(10);  // 120 frames, sectors 0, 10, ..., 90; file of 100 sectors
  struct Case { int cells; int delay; HRESULT hr; std::size_t secondFirst; };
  // The second cell has to start on a VOBU: a delay of 50 frames goes to VOBU 4 at frame 48, and a
  // delay of 5 to VOBU 1, since the first cell needs at least one VOBU. At 120 or more no frames
  // are left for the second cell.
  for (const Case c : {Case{1, 0, S_OK, 0}, Case{2, 50, S_OK, 4}, Case{2, 12, S_OK, 1}, Case{2, 5, S_OK, 1},
                       Case{2, 120, KDVD_E_RANGE, 0}, Case{2, 200, KDVD_E_RANGE, 0}}) {
    std::vector<NavMenuCell> page;
    std::vector<KdvdVobWriter::Cell> cells;
    EXPECT_EQ(SplitMenuCells(vobus, 3, 100, c.cells, c.delay, 120, true, 255, &page, &cells), c.hr) << c.delay;
    if (FAILED(c.hr)) continue;
    ASSERT_EQ(page.size(), static_cast<std::size_t>(c.cells));
    EXPECT_EQ(page.back().lastVobuEnd, 99u);
    EXPECT_EQ(cells.back().stillTime, 255);
    // The writer's cells count VOBUs on from the given first index 3, while the page counts
    // sectors.
    EXPECT_EQ(cells.back().lastVobu, 3 + 9);
    if (c.cells == 2) {
      EXPECT_EQ(page[1].firstVobuStart, 10 * c.secondFirst) << c.delay;
      // Sector ends are inclusive: for the delay of 50 the cells cover sectors 0 to 39 and 40 to
      // 99, and last 48 and 72 frames.
      EXPECT_EQ(page[0].lastVobuEnd, 10 * c.secondFirst - 1);
      EXPECT_EQ(page[0].playbackTime, FramesToPlaybackTime(12 * c.secondFirst, true));
      EXPECT_EQ(page[1].playbackTime, FramesToPlaybackTime(120 - 12 * c.secondFirst, true));
      // The still belongs to the last cell; a still time on the first would hold playback before
      // the second.
      EXPECT_EQ(cells[0].stillTime, 0);
      EXPECT_EQ(cells[1].startFrame, 12 * c.secondFirst);
    }
  }
  // A single-VOBU still menu splits into its one cell.
  std::vector<NavMenuCell> page;
  std::vector<KdvdVobWriter::Cell> cells;
  EXPECT_EQ(SplitMenuCells(TwelveFrameVobus(1), 0, 8, 1, 0, 12, true, 0, &page, &cells), S_OK);
  EXPECT_EQ(page[0].lastVobuEnd, 7u);
}

TEST(MenuBinder, StillMenusBindIntoOneVob) {
  const auto dir = vmbtest::MakeScratchDir("menubind");
  WriteBmp(dir / "bg.bmp", false);
  WriteBmp(dir / "mask.bmp", true);
  std::vector<BindMenu> menus(3);
  menus[0].kind = 1;
  menus[0].pal = true;
  menus[0].background = (dir / "bg.bmp").string();
  menus[0].mask = (dir / "mask.bmp").string();
  menus[0].stillDuration = 255;
  menus[1].kind = 0;  // commands only: nothing written, no VOB id
  menus[2].kind = 1;
  menus[2].pal = true;
  menus[2].background = (dir / "bg.bmp").string();
  menus[2].stillDuration = 2;
  // The last menu has MPEG audio as its stream 1, decoded as audio stream 2.
  const std::string audio = (dir / "a.mp2").string();
  ASSERT_EQ(std::system(("ffmpeg -nostdin -v fatal -y -f lavfi -i sine=duration=1 -ar 48000 -ac 2 -c:a mp2 -b:a 192k '" +
                         audio + "'").c_str()), 0);
  menus[2].audio.path = audio;
  menus[2].audio.codec = 2;
  menus[2].audio.selector = kSelectRaw;
  menus[2].audio.streamNumber = 2;
  menus[2].audio.entry = 1;
  BindMenuResult result;
  ASSERT_EQ(BindMenus(menus, 0, (dir / "menu.vob").string(), nullptr, &result), S_OK);
  EXPECT_EQ(result.sectors * 2048u, std::filesystem::file_size(dir / "menu.vob"));
  ASSERT_EQ(menus[0].page.cells.size(), 1u);
  EXPECT_EQ(menus[0].page.cells[0].vobId, 1);
  EXPECT_EQ(menus[0].page.stillTime, 255);
  // The mask gives menu 0 a subpicture stream; menu 2 has no mask and keeps 0.
  EXPECT_EQ(menus[0].page.subpictureControl[0], 0x80);
  EXPECT_EQ(menus[0].page.audioControl, (std::array<std::uint8_t, 8>{}));
  // The entry picks the byte and the stream number goes into it with the top bit set: entry 1 with
  // stream 2 gives 0x80 | 2 in byte 1.
  EXPECT_EQ(menus[2].page.audioControl, (std::array<std::uint8_t, 8>{0, 0x82, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(menus[2].page.subpictureControl[0], 0);
  EXPECT_TRUE(menus[1].page.cells.empty());
  ASSERT_EQ(menus[2].page.cells.size(), 1u);
  EXPECT_EQ(menus[2].page.cells[0].vobId, 2);
  EXPECT_EQ(menus[2].page.stillTime, 0);  // a timed still is encoded into the VOB
  EXPECT_EQ(menus[2].page.cells[0].lastVobuEnd, result.sectors - 1);
  // The second VOB follows the first without a gap, and both count sectors from the start of the
  // file.
  EXPECT_EQ(menus[2].page.cells[0].firstVobuStart, menus[0].page.cells[0].lastVobuEnd + 1);

  std::ifstream in(dir / "menu.vob", std::ios::binary);
  std::vector<std::uint8_t> vob{std::istreambuf_iterator<char>(in), {}};
  for (const std::uint32_t sector : result.vobus) {
    dsi_t dsi;
    navRead_DSI(&dsi, vob.data() + std::size_t{sector} * 2048 + kDsiData);
    // Each listed sector must hold a NAV pack whose own sector number counts on across both VOBs,
    // while the VOB id changes from 1 to 2 where the third menu starts.
    EXPECT_EQ(std::uint32_t{dsi.dsi_gi.nv_pck_lbn}, sector);
    EXPECT_EQ(std::uint16_t{dsi.dsi_gi.vobu_vob_idn}, sector < menus[2].page.cells[0].firstVobuStart ? 1 : 2);
  }
}
