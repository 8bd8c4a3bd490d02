// A direct recording end to end: MPEG-2 made by ffmpeg is multiplexed into
// VOBUs, which a capture client records through the sequence writer onto a
// drive that is a file; the recording becomes a title, the navigation files
// are built from the title writer's tables, and libdvdread and ffmpeg read
// the folder that holds them and the title area as its VOB.

#include <gtest/gtest.h>

#include <cstdlib>

extern "C" {
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
}

#include "AreaFixtures.h"
#include "kdvdrec/area/KdvdSequenceWriter.h"
#include "kdvdrec/mux/SuperMux.h"
#include "kdvdrec/mux/TitleStreamSource.h"
#include "kdvdrec/nav/NavFiles.h"

namespace kdvdrec_test {
namespace {

// Keeps every VOBU the multiplexer hands over.
class KeepVobus : public IVobuSink {
public:
  HRESULT Open() override { return S_OK; }
  HRESULT GetBuffer(std::vector<std::uint8_t>** buffer) override {
    *buffer = &m_buffer;
    return S_OK;
  }
  HRESULT Commit(int packs, int frames, int) override {
    vobus.emplace_back(m_buffer.begin(), m_buffer.begin() + packs * 2048);
    this->frames.push_back(frames);
    return S_OK;
  }
  HRESULT Close() override { return S_OK; }

  std::vector<std::vector<std::uint8_t>> vobus;
  std::vector<int> frames;

private:
  std::vector<std::uint8_t> m_buffer;
};

// Four seconds of PAL MPEG-2 (100 pictures).
std::string MakeVideo(const std::filesystem::path& dir) {
  const std::string video = (dir / "v.m2v").string();
  const std::string make = "ffmpeg -nostdin -v fatal -y -f lavfi -i testsrc=duration=4:size=720x576:rate=25 "
                           "-c:v mpeg2video -g 12 -bf 2 -b:v 4M -maxrate 8M -bufsize 1835k -aspect 4:3 -f mpeg2video '" +
                           video + "'";
  return std::system(make.c_str()) == 0 ? video : std::string();
}

HRESULT Mux(const std::string& video, IVobuSink* sink) {
  CSuperMux mux;
  mux.pal = true;
  mux.frameDuration = 3600;
  mux.startTime = 17532;
  mux.firstPts = 17532 + 3600;
  return mux.MuxVideo(video.c_str(), 1, sink);
}

TEST(RecordedTitle, BecomesAPlayableTitle) {
  const auto dir = ScratchDir("recorded");
  LogCapture log(dir);
  const std::string video = MakeVideo(dir);
  ASSERT_FALSE(video.empty());
  KeepVobus made;
  ASSERT_EQ(Mux(video, &made), S_OK);
  ASSERT_GT(made.vobus.size(), 4u);

  const std::string image = (dir / "disc.img").string();
  FileDrive drive(image, 64);
  CDriveSectorBuffer sectors(&drive);
  ASSERT_EQ(sectors.Open(kDefaultDataAreaStart, 0), S_OK);
  ListHost host;
  // A title area just large enough that no free-space title is added.
  std::uint32_t packs = 0;
  for (const auto& v : made.vobus) packs += static_cast<std::uint32_t>(v.size() / 2048);
  auto* writer = new KdvdTitleWriter(&host, &sectors, packs + 1000);
  IKdsDvdSeqWriter* seq = nullptr;
  ASSERT_EQ(writer->CreateSequenceWriter(0, &seq), S_OK);
  MediaInfo info{};
  info.frameRate = 25000;
  ASSERT_EQ(seq->SetSourceInfo(&info), S_OK);
  for (std::size_t v = 0; v < made.vobus.size(); ++v) {
    std::uint8_t* buffer = nullptr;
    std::int32_t blocks = 0;
    ASSERT_EQ(seq->GetNextVobuBuffer(&buffer, &blocks), S_OK);
    const auto packs = static_cast<std::int32_t>(made.vobus[v].size() / 2048);
    if (packs > blocks) {
      ASSERT_EQ(seq->GetBlockBuffer(&buffer, packs), S_OK);
    }
    std::memcpy(buffer, made.vobus[v].data(), made.vobus[v].size());
    // A second chapter from the middle of the recording.
    ASSERT_EQ(seq->VobuDataReady(made.frames[v], packs, v == made.vobus.size() / 2 ? 2u : 0u), S_OK);
  }
  ASSERT_EQ(seq->EndSequence(), S_OK);
  {
    // The client gave only the frame rate: the streams were probed from the
    // recorded sectors, and the result's stream reads them back.
    IKdsDvdSeqResult* result = nullptr;
    ASSERT_EQ(seq->QueryInterface(IKdsDvdSeqResult::Iid(), reinterpret_cast<void**>(&result)), S_OK);
    MediaInfo probed{};
    ASSERT_EQ(result->GetMediaInfo(0, &probed), S_OK);
    EXPECT_EQ(probed.videoCoding, 2);
    EXPECT_EQ(probed.width, 720);
    EXPECT_EQ(probed.height, 576);
    EXPECT_EQ(probed.frameRate, 25000);
    EXPECT_EQ(probed.systemLayer, 2);
    EXPECT_NE(static_cast<std::uint32_t>(probed.videoFlags) & kComplyDvd, 0u);
    SeqSummary summary{};
    ASSERT_EQ(result->GetSummary(&summary), S_OK);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(result->CreateStream(&unknown), S_OK);
    IKdvdTitleStream* stream = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IKdvdTitleStream::Iid(), reinterpret_cast<void**>(&stream)), S_OK);
    unknown->Release();
    std::uint64_t size = 0;
    ASSERT_EQ(stream->GetSize(&size), S_OK);
    EXPECT_EQ(size, std::uint64_t(summary.packs) * 2048);
    std::vector<std::uint8_t> first(made.vobus[0].size());
    std::uint32_t got = 0;
    ASSERT_EQ(stream->Read(first.data(), static_cast<std::uint32_t>(first.size()), &got), S_OK);
    ASSERT_EQ(got, first.size());
    // The video packs come back as multiplexed (the NAV pack was patched).
    EXPECT_TRUE(std::equal(first.begin() + 2048, first.end(), made.vobus[0].begin() + 2048));
    stream->Release();
    result->Release();
  }
  IKdsDvdSeqTitle* register_ = nullptr;
  ASSERT_EQ(seq->QueryInterface(IKdsDvdSeqTitle::Iid(), reinterpret_cast<void**>(&register_)), S_OK);
  ASSERT_EQ(register_->AddRecordedTitle(nullptr, nullptr, nullptr), S_OK);
  register_->Release();
  seq->Release();
  ASSERT_EQ(writer->Complete(), S_OK);
  ASSERT_EQ(sectors.Close(0), S_OK);
  ASSERT_EQ(host.titles.size(), 1u);
  ASSERT_TRUE(host.freeTitles.empty());
  const TitleAreaTitle& recorded = host.titles[0];
  EXPECT_EQ(recorded.cellCount, 2u);

  // Navigation files from the title writer's tables.
  NavTitleArea area;
  for (const TitleCell& cell : writer->Cells())
    if (cell.used) area.cells[cell.id] = {cell.first, cell.lastVobu, cell.last, cell.frames};
  for (const VobuRecord& v : writer->Vobus().Records()) area.vobus.push_back(v.first);
  area.sectors = writer->GetTitleAreaEnd();
  NavManager nav;
  nav.sets.resize(1);
  NavTitle title;
  title.kind = kTitleRecorded;
  title.pal = true;
  for (std::uint32_t c = 0; c < recorded.cellCount; ++c) {
    const TitleCellEntry& e = writer->CellList()[recorded.firstCellEntry + c];
    title.cells.push_back({e.cellId, e.program, e.stillTime, e.command});
  }
  title.chapterEntries = static_cast<int>(recorded.chapterFrames.size());
  nav.sets[0].titles = {title};
  nav.sets[0].attributes.titleVideo = {0x50, 0x00};
  nav.records = {{1, 1, false, title.chapterEntries}};
  CChunkStream vtsi, vmgi;
  ASSERT_EQ(BuildVtsi(vtsi, nav.sets[0], area), S_OK);
  const auto vtsBytes = vtsi.Bytes();
  ASSERT_EQ(BuildVmgi(vmgi, nav, {vtsBytes}), S_OK);
  const auto ts = dir / "folder" / "VIDEO_TS";
  std::filesystem::create_directories(ts);
  const auto vmgBytes = vmgi.Bytes();
  for (const auto& [name, bytes] : {std::pair{"VIDEO_TS.IFO", &vmgBytes}, std::pair{"VIDEO_TS.BUP", &vmgBytes},
                                    std::pair{"VTS_01_0.IFO", &vtsBytes}, std::pair{"VTS_01_0.BUP", &vtsBytes}})
    std::ofstream(ts / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  {
    std::ifstream in(image, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(std::uint64_t{kDefaultDataAreaStart} * 2048));
    std::vector<char> vob(std::size_t{area.sectors} * 2048);
    in.read(vob.data(), static_cast<std::streamsize>(vob.size()));
    ASSERT_TRUE(in);
    std::ofstream(ts / "VTS_01_1.VOB", std::ios::binary).write(vob.data(), static_cast<std::streamsize>(vob.size()));
  }

  dvd_reader_t* dvd = DVDOpen((dir / "folder").c_str());
  ASSERT_NE(dvd, nullptr);
  ifo_handle_t* vmg = ifoOpen(dvd, 0);
  ASSERT_NE(vmg, nullptr);
  ASSERT_GE(vmg->tt_srpt->nr_of_srpts, 1);
  EXPECT_EQ(vmg->tt_srpt->title[0].nr_of_ptts, 2);
  ifo_handle_t* vts = ifoOpen(dvd, 1);
  ASSERT_NE(vts, nullptr);
  const pgc_t* pgc = vts->vts_pgcit->pgci_srp[0].pgc;
  EXPECT_EQ(pgc->nr_of_cells, 2);
  EXPECT_EQ(pgc->nr_of_programs, 2);
  EXPECT_EQ(pgc->playback_time.second, 0x04);  // four seconds
  EXPECT_EQ(pgc->cell_playback[1].last_sector, recorded.lastSector - 1);  // the end VOBU stays outside the cells
  ifoClose(vts);
  ifoClose(vmg);
  DVDClose(dvd);
  // Every picture of the recording decodes from the title's VOB.
  const std::string errors = (dir / "decode.txt").string();
  const std::string decode =
      "ffmpeg -nostdin -v error -i '" + (ts / "VTS_01_1.VOB").string() + "' -f null - 2> '" + errors + "'";
  ASSERT_EQ(std::system(decode.c_str()), 0);
  EXPECT_EQ(std::filesystem::file_size(errors), 0u) << "ffmpeg reported errors";
  writer->Release();
}

TEST(RecordedTitle, VideoTitleThroughTheMultiplexer) {
  const auto dir = ScratchDir("video");
  LogCapture log(dir);
  const std::string video = MakeVideo(dir);
  ASSERT_FALSE(video.empty());
  FileDrive drive((dir / "disc.img").string(), 64);
  CDriveSectorBuffer sectors(&drive);
  ASSERT_EQ(sectors.Open(kDefaultDataAreaStart, 0), S_OK);
  ListHost host;
  host.titles.resize(1);
  TitleAreaTitle& title = host.titles[0];
  title.pal = true;
  title.units = 100;
  title.estimatedSectors = 4000;
  title.chapterFrames = {0, 50};
  title.chapterCommands = {0, 5};
  auto* writer = new KdvdTitleWriter(&host, &sectors, 100000);
  ASSERT_EQ(writer->FreeSpace().MarkUsed(0, 15), S_OK);
  int calls = 0;
  ASSERT_EQ(writer->WriteVideoTitle(0, 0, 100,
                                    [&](IVobuSink* sink, int base, int span) {
                                      ++calls;
                                      EXPECT_EQ(base, 0);
                                      EXPECT_EQ(span, 100);
                                      return Mux(video, sink);
                                    }),
            S_OK);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(title.startSector, 16u);
  EXPECT_GT(title.lastSector, 16u + 100);
  EXPECT_EQ(title.cellCount, 2u);
  EXPECT_GE(title.frames, 100u);
  // The second chapter starts in the cell of program 2, which carries the chapter's command.
  ASSERT_EQ(writer->CellList().size(), 2u);
  EXPECT_EQ(writer->CellList()[1].program, 2);
  EXPECT_EQ(writer->CellList()[1].command, 5);
  ASSERT_EQ(title.chapterVobus.size(), 2u);
  EXPECT_EQ(title.chapterVobus[1].sector, writer->Cells()[writer->CellList()[1].cellId].first);
  // The stretch after the title is free again, from the end of the end
  // VOBU's zero packs.
  EXPECT_EQ(writer->FreeSpace().Extents().back().first, (title.lastSector + 16) & ~15u);
  writer->Release();
  ASSERT_EQ(sectors.Close(0), S_OK);
}

}  // namespace
}  // namespace kdvdrec_test
