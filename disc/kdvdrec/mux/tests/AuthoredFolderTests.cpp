// A whole VIDEO_TS folder made by the engine's pieces: a title multiplexed
// into a VOB by the multiplexer and the VOB writer, with the navigation
// files around it. libdvdread opens it and reads the title; dvdauthor, given
// the same VOB, finds the same length.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// libdvdread's records are packed: an assertion takes its arguments by
// reference, so a field goes in as a copy (a reference to a misaligned
// field is undefined).
extern "C" {
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/nav_read.h>
}

#include "kdvdrec/mux/KdvdVobWriter.h"
#include "kdvdrec/mux/SuperMux.h"
#include "kdvdrec/nav/NavFiles.h"
#include "kdvdrec/nav/VtsiReader.h"
#include "testing/TestEnvironment.h"

using namespace kdvdrec;

TEST(AuthoredFolder, TitleFromTheMultiplexerOpensInLibdvdread) {
  const auto dir = vmbtest::MakeScratchDir("authored");
  const std::string video = (dir / "v.m2v").string(), audio = (dir / "a.ac3").string();
  const std::string make = "ffmpeg -nostdin -v fatal -y -f lavfi -i testsrc=duration=4:size=720x576:rate=25 -c:v mpeg2video "
                           "-g 12 -bf 2 -b:v 4M -maxrate 8M -bufsize 1835k -aspect 4:3 -f mpeg2video '" + video +
                           "' && ffmpeg -nostdin -v fatal -y -f lavfi -i sine=duration=4 -ar 48000 -ac 2 -c:a ac3 -b:a 192k '" +
                           audio + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  std::filesystem::create_directories(dir / "disc" / "VIDEO_TS");
  const auto ts = dir / "disc" / "VIDEO_TS";

  KdvdVobWriter writer;
  ASSERT_EQ(writer.Open((ts / "VTS_01_1.VOB").string()), S_OK);
  CSuperMux mux;
  mux.pal = true;
  mux.frameDuration = 3600;
  mux.startTime = 17532;
  mux.firstPts = 17532 + 3600;
  mux.SetAudioCount(1);
  mux.Audio(0).audioLead = 3 * 3600;
  ASSERT_EQ(mux.Audio(0).Open(3, audio.c_str(), kSelectRaw, 1, mux.firstPts, 0), S_OK);
  KdvdVobWriter::Sink sink(writer);
  ASSERT_EQ(mux.MuxVideo(video.c_str(), 1, &sink), S_OK);
  const int vobus = static_cast<int>(writer.Vobus().size());
  auto& segment = writer.AddSegment(mux.firstVobuPts, mux.endPts, static_cast<std::uint32_t>(mux.frameCount), true, 1);
  segment.cells[0].lastVobu = vobus - 1;
  ASSERT_EQ(writer.Finish(nullptr), S_OK);
  const std::uint32_t packs = writer.PackCount();
  writer.Close();

  NavTitleArea area;
  area.cells[1] = {0, writer.Vobus().back().pack, packs - 1, static_cast<std::uint32_t>(mux.frameCount)};
  for (const auto& v : writer.Vobus()) area.vobus.push_back(v.pack);
  area.sectors = packs;
  NavManager manager;
  manager.sets.resize(1);
  NavTitle title;
  title.kind = 2;
  title.pal = true;
  title.cells = {{1, 1, 0, 0}};
  title.audioStream[0] = 0;
  manager.sets[0].titles = {title};
  auto& at = manager.sets[0].attributes;
  at.titleVideo = {0x50, 0x00};  // MPEG-2, 625/50, 4:3, 720 x 576
  at.audioCount = 1;
  at.audio[0] = {0x00, 0x01, 0, 0, 0, 0, 0, 0};  // AC-3, 48 kHz, 2 channels
  manager.records = {{1, 1, false, 1}};
  CChunkStream vtsi, vmgi;
  ASSERT_EQ(BuildVtsi(vtsi, manager.sets[0], area), S_OK);
  const auto vtsBytes = vtsi.Bytes();
  ASSERT_EQ(BuildVmgi(vmgi, manager, {vtsBytes}), S_OK);
  const auto vmgBytes = vmgi.Bytes();
  for (const auto& [name, bytes] : {std::pair{"VIDEO_TS.IFO", &vmgBytes}, std::pair{"VIDEO_TS.BUP", &vmgBytes},
                                    std::pair{"VTS_01_0.IFO", &vtsBytes}, std::pair{"VTS_01_0.BUP", &vtsBytes}})
    std::ofstream(ts / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));

  dvd_reader_t* dvd = DVDOpen((dir / "disc").c_str());
  ASSERT_NE(dvd, nullptr);
  ifo_handle_t* vmg = ifoOpen(dvd, 0);
  ASSERT_NE(vmg, nullptr);
  EXPECT_EQ(std::uint16_t{vmg->tt_srpt->nr_of_srpts}, 1);  // the one title, listed once
  ifo_handle_t* vts = ifoOpen(dvd, 1);
  ASSERT_NE(vts, nullptr);
  const pgc_t* pgc = vts->vts_pgcit->pgci_srp[0].pgc;
  EXPECT_EQ(pgc->nr_of_cells, 1);
  EXPECT_EQ(pgc->playback_time.second, 0x04);
  EXPECT_EQ(pgc->playback_time.frame_u & 0x3F, 0x00);  // 4 s to the picture: the stream's 100
  EXPECT_EQ(std::uint32_t{pgc->cell_playback[0].last_sector}, packs - 1);
  EXPECT_EQ(vts->vts_vobu_admap->vobu_start_sectors[vobus - 1], writer.Vobus().back().pack);
  // The title's last NAV pack as a player would read it.
  dvd_file_t* file = DVDOpenFile(dvd, 1, DVD_READ_TITLE_VOBS);
  ASSERT_NE(file, nullptr);
  std::vector<unsigned char> block(2048);
  ASSERT_EQ(DVDReadBlocks(file, static_cast<int>(writer.Vobus().back().pack), 1, block.data()), 1);
  dsi_t dsi;
  navRead_DSI(&dsi, block.data() + 1031);
  EXPECT_EQ(std::uint32_t{dsi.dsi_gi.nv_pck_lbn}, writer.Vobus().back().pack);
  EXPECT_EQ(std::uint32_t{dsi.dsi_gi.vobu_ea}, packs - 1 - writer.Vobus().back().pack);
  EXPECT_EQ(std::uint32_t{dsi.vobu_sri.next_vobu}, 0x3FFFFFFFu);
  DVDCloseFile(file);
  ifoClose(vts);
  ifoClose(vmg);
  DVDClose(dvd);

  // The same VOB authored by dvdauthor: one title of the same length.
  if (std::system("command -v dvdauthor >/dev/null") != 0) GTEST_SKIP() << "no dvdauthor";
  const std::string other = (dir / "other").string();
  const std::string author = "VIDEO_FORMAT=PAL dvdauthor -o '" + other + "' -t '" + (ts / "VTS_01_1.VOB").string() +
                             "' >/dev/null 2>&1 && VIDEO_FORMAT=PAL dvdauthor -o '" + other + "' -T >/dev/null 2>&1";
  ASSERT_EQ(std::system(author.c_str()), 0);
  CFileByteStream* ifo = nullptr;
  ASSERT_EQ(CFileByteStream::Create(other + "/VIDEO_TS/VTS_01_0.IFO", &ifo), S_OK);
  ByteStreamPtr hold(ifo);
  VtsiInfo info;
  ASSERT_EQ(ReadVtsi(ifo, 1, &info), S_OK);
  EXPECT_EQ(info.titles.size(), 1u);
  ASSERT_EQ(info.pgcs.size(), 1u);
  // dvdauthor counts the pictures (100), and so does the multiplexer.
  EXPECT_EQ(info.pgcs[0].frames, 100u);
  EXPECT_EQ(mux.frameCount, 100);
}
