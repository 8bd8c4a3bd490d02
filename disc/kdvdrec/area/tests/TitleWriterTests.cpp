/*
 * Runs KdvdTitleWriter on a disc image in a scratch directory and compares its tables with the
 * sectors read back. Titles come in three ways: stills copied from a VOB file, a sequence writer
 * recording directly, and programmes already on the disc. All three work on the same free space,
 * cell table, VOBU list and host titles, from which Complete makes the numbered records. Changing
 * NAV packs already on the disc takes two steps: they are first flagged in the VOBU list, then
 * written by UpdateOnDiscVobus. Audio alignment is plain arithmetic and is tested without a disc
 * area.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "AreaFixtures.h"
#include "kdvdrec/area/DiscReader.h"
#include "kdvdrec/area/KdvdSequenceWriter.h"
#include "kdvdrec/nav/ChunkStream.h"

namespace kdvdrec_test {
namespace {

// One title area on a file-backed drive. The member order matters: sectors points at drive and the
// writer gets pointers to host and sectors, so these must be built before the writer and outlive
// it.
struct Area {
  Area(const std::string& name, std::uint32_t sectorCount)
      : dir(ScratchDir(name)), log(dir), image((dir / "disc.img").string()), drive(image, 64), sectors(&drive) {
    // EXPECT rather than ASSERT, because the ASSERT macros return from the function and cannot be
    // used in a constructor.
    EXPECT_EQ(sectors.Open(kDefaultDataAreaStart, 0), S_OK);
    writer = new KdvdTitleWriter(&host, &sectors, sectorCount);
  }
  // Runs even when an ASSERT leaves the test early. The writer goes first, while the sector buffer
  // it was given is still open. A test that has released the writer itself must set the pointer to
  // null, or it would be released twice here.
  ~Area() {
    if (writer) writer->Release();
    sectors.Close(0);
  }
  std::filesystem::path dir;
  LogCapture log;
  std::string image;
  FileDrive drive;
  CDriveSectorBuffer sectors;
  ListHost host;
  KdvdTitleWriter* writer;
};

TEST(TitleWriter, FreeStretchesBecomeTitlesFrom2048Sectors) {
  struct Case {
    std::uint32_t freeAfter;
    std::size_t freeTitles;
  };
  // The values lie on either side of the limit: a rest of 2047 sectors gives no free title, 2048
  // gives one.
  for (const Case c : {Case{2047, 0}, Case{2048, 1}}) {
    Area a("free" + std::to_string(c.freeAfter), 1000 + c.freeAfter);
    a.host.titles.resize(1);
    a.host.titles[0].startSector = 0;
    ASSERT_EQ(a.writer->FreeSpace().MarkUsed(0, 999), S_OK);
    ASSERT_EQ(a.writer->Complete(), S_OK);
    EXPECT_EQ(a.host.freeTitles.size(), c.freeTitles) << c.freeAfter;
    ASSERT_EQ(a.writer->Records().size(), 1 + c.freeTitles);
    if (c.freeTitles) {
      // A record for a free stretch has no entry in the host's title list, hence -1 as its index.
      EXPECT_EQ(a.writer->Records()[1].mapIndex, -1);
      EXPECT_EQ(a.writer->Records()[1].startSector, 1000u);
      EXPECT_EQ(a.host.freeTitles[0].discNumber, 1);
      // Last sectors are inclusive: 2048 free sectors from 1000 end at 3047.
      EXPECT_EQ(a.host.freeTitles[0].lastSector, 1000 + c.freeAfter - 1);
    }
  }
}

TEST(TitleWriter, TitlesAreNumberedInAddressOrder) {
  Area a("order", 100000);
  a.host.titles.resize(3);
  // Deliberately out of address order, so that a title's place in the host's list differs from its
  // number on the disc.
  const std::uint32_t starts[3] = {5000, 0, 9000};
  for (int i = 0; i < 3; ++i) {
    a.host.titles[static_cast<std::size_t>(i)].startSector = starts[i];
    ASSERT_EQ(a.writer->FreeSpace().MarkUsed(starts[i], starts[i] + 999), S_OK);
  }
  ASSERT_EQ(a.writer->Complete(), S_OK);
  // Free stretches at 1000, 6000 and 10000 sit between and after the titles.
  EXPECT_EQ(a.host.titles[1].discNumber, 0);
  // Numbers count free stretches too. In address order: title at 0, free at 1000, title at 5000,
  // free at 6000, title at 9000, free at 10000, so the three titles get 0, 2 and 4.
  EXPECT_EQ(a.host.titles[0].discNumber, 2);
  EXPECT_EQ(a.host.titles[2].discNumber, 4);
  ASSERT_EQ(a.host.freeTitles.size(), 3u);
  EXPECT_EQ(a.host.freeTitles[0].discNumber, 1);
  // The log counts from 1, so the record at index 1 prints as record 2. A free stretch prints as
  // title 0, while the host's title 0 at sector 5000 prints as title 1.
  EXPECT_NE(a.log.Text().find("Record 2: title 0, sa 1000\n"), std::string::npos);
  EXPECT_NE(a.log.Text().find("Record 3: title 1, sa 5000\n"), std::string::npos);
}

TEST(TitleWriter, SequenceWritersUpTo49Titles) {
  Area a("limit", 100000);
  IKdvdDirectRecording* direct = nullptr;
  ASSERT_EQ(a.writer->QueryInterface(IKdvdDirectRecording::Iid(), reinterpret_cast<void**>(&direct)), S_OK);
  std::int32_t count = 0;
  direct->GetFreeAreaCount(&count);
  EXPECT_EQ(count, 1);
  std::uint32_t size = 0;
  // Area indexes start at 0, so with one free area index 1 is already out of range: its size is 0,
  // and creating a writer for it is refused.
  direct->GetFreeAreaSize(1, &size);
  EXPECT_EQ(size, 0u);
  IKdsDvdSeqWriter* seq = nullptr;
  EXPECT_EQ(direct->CreateSequenceWriter(1, &seq), E_INVALIDARG);
  // With 48 titles present there is room for a 49th, so a writer is handed out. With 49 present
  // the request itself is refused, before anything is recorded.
  a.host.titles.resize(48);
  ASSERT_EQ(direct->CreateSequenceWriter(0, &seq), S_OK);
  seq->Release();
  a.host.titles.resize(49);
  EXPECT_EQ(direct->CreateSequenceWriter(0, &seq), MakeHresult(0x800413AFu));
  direct->Release();
}

// A photo VOB of `vobus` VOBUs of `packs` packs after `lead` other packs.
std::string MakePhotoVob(const std::filesystem::path& dir, std::uint32_t lead, int vobus, std::uint32_t packs) {
  const std::string path = (dir / "photo.vob").string();
  std::ofstream out(path, std::ios::binary);
  // Zero packs ahead of the first VOBU make the title start somewhere other than pack 0, so the
  // copy has to respect the first pack it is given.
  std::vector<std::uint8_t> filler(2048 * std::size_t{lead}, 0);
  out.write(reinterpret_cast<const char*>(filler.data()), static_cast<std::streamsize>(filler.size()));
  std::vector<std::uint8_t> vobu(2048 * std::size_t{packs});
  for (int v = 0; v < vobus; ++v) {
    // Times run on from VOBU to VOBU: 15 frames of 3600 ticks (25 frames a second on the 90 kHz
    // clock) add 54000, and the system clock moves by one step for each pack.
    MakeVobu(vobu.data(), packs, 90000 + 15 * 3600 * static_cast<std::uint32_t>(v), 15, 1000.0 + v * packs * kScrStep);
    out.write(reinterpret_cast<const char*>(vobu.data()), static_cast<std::streamsize>(vobu.size()));
  }
  return path;
}

TEST(TitleWriter, StillTitleWithEndVobuAndZeroPacks) {
  Area a("still", 100000);
  a.host.titles.resize(1);
  a.host.titles[0].kind = kTitleStill;
  a.host.titles[0].pal = true;
  a.host.titles[0].chapterFrames = {0, 20};
  // Three VOBUs of 7 packs after 5 packs of an earlier title: N = 21.
  const std::string vob = MakePhotoVob(a.dir, 5, 3, 7);
  ASSERT_EQ(a.writer->FreeSpace().MarkUsed(0, 31), S_OK);  // the stretch starts at 32
  // Packs 5 to 25 of the file, both included, are the 21 packs of the title; 45 frames are three
  // VOBUs of 15.
  ASSERT_EQ(a.writer->WriteStillTitle(0, vob, 5, 25, 90000, 45, 0, 21), S_OK);
  const TitleAreaTitle& t = a.host.titles[0];
  EXPECT_EQ(t.startSector, 32u);
  // The 21 copied packs fill sectors 32 to 52 and the end VOBU takes 53, which counts as part of
  // the title.
  EXPECT_EQ(t.lastSector, 32u + 21);
  for (std::uint32_t v = 0; v < 3; ++v) {
    const auto nav = ReadAreaSector(a.image, 32 + 7 * v);
    EXPECT_EQ(Be32(nav, kPciData), 32 + 7 * v);
    EXPECT_EQ(nav[kDsiData + 27], 1);
    EXPECT_EQ(Be32(nav, kDsiData + 44), 90000u);
  }
  const auto end = ReadAreaSector(a.image, 53);
  EXPECT_EQ(end[kDsiData + 27], 255);
  EXPECT_EQ(Be32(end, kSearchInfoOffset), kSearchNoVideo);
  EXPECT_EQ(Be32(end, kSearchInfoOffset + 4 * 20), kSearchNone);
  // Equal start and end times: the end VOBU takes up no playing time.
  EXPECT_EQ(Be32(end, kPciData + 12), Be32(end, kPciData + 16));
  // Zero packs up to sector 64, nothing after.
  for (std::uint32_t s = 54; s < 64; ++s) EXPECT_EQ(ReadAreaSector(a.image, s), std::vector<std::uint8_t>(2048, 0)) << s;
  EXPECT_EQ(ReadAreaSector(a.image, 64), std::vector<std::uint8_t>(2048, 0xEE));
  // The next title starts after the zero packs, not inside them.
  ASSERT_FALSE(a.writer->FreeSpace().Extents().empty());
  EXPECT_EQ(a.writer->FreeSpace().Extents().front().first, 64u);

  // One cell, four VOBU markers (the last the end VOBU), chapters resolved.
  EXPECT_EQ(a.writer->CellList().size(), 1u);
  // The cell's last VOBU is the last one with video, at 46, and not the end VOBU at 53, which
  // carries cell ID 255.
  EXPECT_EQ(a.writer->Cells()[1].lastVobu, 32u + 14);
  EXPECT_EQ(a.writer->Vobus().Records().size(), 4u);
  EXPECT_EQ(a.writer->GetTitleAreaEnd(), 54u);
  ASSERT_EQ(a.writer->ResolveTitleFrames(0), S_OK);
  ASSERT_EQ(t.chapterVobus.size(), 2u);
  // Frames count from 0 but the offset counts from 1: frame 20 minus the 15 frames of the first
  // VOBU is 5, giving offset 6 in the VOBU at sector 39.
  EXPECT_EQ(t.chapterVobus[1].sector, 32u + 7);  // frame 20 is frame 6 of the second VOBU
  EXPECT_EQ(t.chapterVobus[1].offset, 6u);
  CChunkStream map;
  ASSERT_EQ(a.writer->WriteVobuAddressMap(map), S_OK);
  const auto bytes = map.Bytes();
  ASSERT_EQ(bytes.size(), 20u);
  // Four bytes of header and four of address for each of the four VOBUs make 20. The header holds
  // the index of the last byte, so 19 rather than 20.
  EXPECT_EQ(Be32(bytes, 0), 19u);
  // The fourth and last address is the end VOBU's, so the map lists it along with the VOBUs that
  // hold video.
  EXPECT_EQ(Be32(bytes, 16), 53u);
}

TEST(TitleWriter, StillTitlesThroughThePhotoVob) {
  Area a("photo", 100000);
  a.host.titles.resize(2);
  for (auto& t : a.host.titles) t.pal = true;
  const std::string photo = (a.dir / "~photovob.tmp").string();
  ASSERT_EQ(a.writer->OpenPhotoVob(photo), S_OK);
  // Each title: VOBUs of 7 packs and 15 frames, as the still multiplexer makes them.
  const auto stills = [](int count) {
    // Plays the multiplexer's part: open the sink, then fill and commit one buffer per VOBU,
    // report times and frame count, and close. The count is captured by value because the returned
    // function is called after this one has ended.
    return [count](IVobuSink* sink, int, int, StillMuxResult* result) -> HRESULT {
      if (HRESULT hr = sink->Open(); FAILED(hr)) return hr;
      for (int v = 0; v < count; ++v) {
        std::vector<std::uint8_t>* buffer = nullptr;
        sink->GetBuffer(&buffer);
        // The sink lends out a vector, which has to be sized before MakeVobu writes through its
        // data pointer.
        buffer->assign(7 * 2048, 0);
        MakeVobu(buffer->data(), 7, 90000 + 15 * 3600 * static_cast<std::uint32_t>(v), 15, 1000.0 + v * 7 * kScrStep);
        if (HRESULT hr = sink->Commit(7, 15, 0); FAILED(hr)) return hr;
      }
      *result = StillMuxResult{90000, 90000 + 15 * 3600 * static_cast<std::uint32_t>(count),
                               15 * static_cast<std::uint32_t>(count)};
      return sink->Close();
    };
  };
  ASSERT_EQ(a.writer->EncodeStillTitle(0, 0, 50, stills(2)), S_OK);
  // Both titles go into the same photo VOB one after the other: the first takes packs 0 to 13, the
  // second 14 to 34. That is where the start packs 0 and 14 and the total of 35 in the
  // WriteStillTitle calls come from.
  ASSERT_EQ(a.writer->EncodeStillTitle(1, 50, 50, stills(3)), S_OK);
  EXPECT_EQ(a.host.titles[0].units, 14u);  // the title's size in sectors
  EXPECT_EQ(a.host.titles[1].units, 21u);
  // Comes after the last title is encoded and before the first is copied to the disc area.
  ASSERT_EQ(a.writer->FinishPhotoVob(), S_OK);
  EXPECT_EQ(a.writer->WriteStillTitle(0, 0, 35), S_OK);
  EXPECT_EQ(a.writer->WriteStillTitle(1, 14, 35), S_OK);
  // Title 1: 14 packs and its end VOBU at 0..14, a zero pack at 15; title
  // 2 from 16, after the zero pack.
  EXPECT_EQ(a.host.titles[0].lastSector, 14u);
  EXPECT_EQ(ReadAreaSector(a.image, 15), std::vector<std::uint8_t>(2048, 0));
  EXPECT_EQ(a.host.titles[1].startSector, 16u);
  EXPECT_EQ(a.host.titles[1].lastSector, 16u + 21);
  const auto nav = ReadAreaSector(a.image, 16 + 7);
  EXPECT_EQ(Be32(nav, kPciData), 23u);
  EXPECT_EQ(nav[kDsiData + 27], 2);
  // The photo VOB goes with the writer.
  EXPECT_TRUE(std::filesystem::exists(photo));
  a.writer->Release();
  // Keeps the destructor of Area from releasing the writer a second time.
  a.writer = nullptr;
  EXPECT_FALSE(std::filesystem::exists(photo));
}

TEST(TitleWriter, NoCellIdLeftRefusesTheStillTitle) {
  Area a("cells", 100000);
  a.host.titles.resize(1);
  // IDs 1 to 254 are all a title can use: 0 stands for no cell and 255 marks the end VOBU.
  for (std::size_t id = 1; id <= 254; ++id) a.writer->Cells()[id].used = true;
  const std::string vob = MakePhotoVob(a.dir, 0, 1, 4);
  EXPECT_EQ(a.writer->WriteStillTitle(0, vob, 0, 3, 90000, 15, 0, 4), MakeHresult(0x800413B0u));
  a.writer->Cells()[254].used = false;
  EXPECT_EQ(a.writer->WriteStillTitle(0, vob, 0, 3, 90000, 15, 0, 4), S_OK);
  // The search for an ID reaches 254, the highest one, when it is the only one left.
  EXPECT_EQ(a.writer->CellList()[0].cellId, 254);
}

TEST(TitleWriter, DirectRecordingBecomesATitle) {
  Area a("direct", 100000);
  IKdsDvdSeqWriter* seq = nullptr;
  ASSERT_EQ(a.writer->CreateSequenceWriter(0, &seq), S_OK);
  MediaInfo info{};
  info.frameRate = 25000;
  ASSERT_EQ(seq->SetSourceInfo(&info), S_OK);
  for (int v = 0; v < 10; ++v) {
    std::uint8_t* buffer = nullptr;
    std::int32_t blocks = 0;
    ASSERT_EQ(seq->GetNextVobuBuffer(&buffer, &blocks), S_OK);
    MakeVobu(buffer, 6, 90000 + 12 * 3600 * static_cast<std::uint32_t>(v), 12, 1000.0 + 6 * v * kScrStep);
    // Frames come first, then packs. Bit 1 of the flags on VOBU 5 starts a new program after 5 x
    // 12 = 60 frames and 5 x 6 = 30 sectors, which gives the chapter at frame 60 and sector 30
    // below.
    ASSERT_EQ(seq->VobuDataReady(12, 6, v == 5 ? 2 : 0), S_OK);
  }
  IKdsDvdSeqTitle* title = nullptr;
  ASSERT_EQ(seq->QueryInterface(IKdsDvdSeqTitle::Iid(), reinterpret_cast<void**>(&title)), S_OK);
  std::int32_t set = 0, number = 0;
  // A title can be added only after EndSequence; until then the call fails and the recording
  // carries on unharmed.
  EXPECT_EQ(title->AddRecordedTitle(nullptr, &set, &number), E_ABORT);  // still recording
  ASSERT_EQ(seq->EndSequence(), S_OK);
  ASSERT_EQ(title->AddRecordedTitle(nullptr, &set, &number), S_OK);
  EXPECT_EQ(set, 1);
  EXPECT_EQ(number, 1);
  title->Release();
  seq->Release();

  ASSERT_EQ(a.host.titles.size(), 1u);
  const TitleAreaTitle& t = a.host.titles[0];
  EXPECT_EQ(t.startSector, 0u);
  EXPECT_EQ(t.lastSector, 60u);  // ten VOBUs and the end VOBU
  EXPECT_EQ(t.cellCount, 2u);    // flags bit 1 started program 2
  EXPECT_EQ(t.chapterFrames, (std::vector<std::uint32_t>{0, 60}));
  ASSERT_EQ(t.chapterVobus.size(), 2u);
  EXPECT_EQ(t.chapterVobus[1].sector, 30u);
  EXPECT_EQ(t.chapterVobus[1].offset, 1u);
  // Ten recorded VOBUs and the end VOBU.
  EXPECT_EQ(a.writer->Vobus().Records().size(), 11u);
  // The space after the recording and the end VOBU's zero packs (up to
  // sector 64) is free for the next one.
  std::int32_t index = 0;
  std::uint32_t largest = 0;
  a.writer->GetLargestFreeArea(&index, &largest);
  EXPECT_EQ(largest, 100000u - 64);
  ASSERT_EQ(a.writer->Complete(), S_OK);
  EXPECT_EQ(t.discNumber, 0);
  EXPECT_EQ(a.host.freeTitles.size(), 1u);
}

TEST(TitleWriter, RewritesFlaggedNavPacksInPlace) {
  Area a("rewrite", 100000);
  // Six VOBUs of 4 packs at 0..23 (30 frames a second), then a sector
  // that holds no NAV pack.
  std::vector<std::uint8_t> packs(25 * 2048, 0);
  // Seven 20-byte VOBU records, little-endian: the cell ID at byte 0, the frame count at 8, the
  // sector at 12 and the length in packs at 16.
  std::vector<std::uint8_t> records(20 * 7);
  for (std::uint32_t v = 0; v < 6; ++v) {
    MakeVobu(packs.data() + v * 4 * 2048, 4, 90000 + v * 15 * 3003, 15, 1000 + v * 4 * kScrStep, false);
    // Every pack starts with an elapsed time of zero, so the non-zero times found later at sectors
    // 8 and 12 must come from the rewrite.
    platform::StoreBE32(packs.data() + v * 4 * 2048 + kDsiData + 28, ZeroPlaybackTime(false));
    std::uint8_t* r = records.data() + 20 * v;
    r[0] = v < 4 ? 7 : 9;
    platform::StoreLE32(r + 8, v == 1 ? 0xFFFFFFFFu : 15u);  // one frame count unknown: read from the pack
    platform::StoreLE32(r + 12, 4 * v);
    platform::StoreLE32(r + 16, 4);
  }
  // The seventh record, at byte 6 x 20, points at sector 24, which holds only zeros.
  records[120] = 9;
  platform::StoreLE32(records.data() + 128, 0);
  platform::StoreLE32(records.data() + 132, 24);
  platform::StoreLE32(records.data() + 136, 1);
  ASSERT_EQ(a.sectors.SetPosition(kDefaultDataAreaStart), S_OK);
  ASSERT_EQ(a.sectors.WriteSectors(packs.data(), 25), S_OK);
  // The packs have to be in the image before the update, which works on what the disc holds.
  ASSERT_EQ(a.sectors.Flush(), S_OK);
  ASSERT_EQ(a.writer->Vobus().AddVobus(records.data(), 7), S_OK);
  // VOBUs 1 to 3 of cell 7 and the stray sector are flagged; VOBU 0 and cell 9 are not.
  for (std::uint32_t s : {4u, 8u, 12u, 24u}) a.writer->Vobus().Find(s)->updated = 1;
  EXPECT_EQ(a.writer->RewriteCount(), 4u);
  ASSERT_EQ(a.writer->UpdateOnDiscVobus(), S_OK);

  const auto first = ReadAreaSector(a.image, 0);
  EXPECT_EQ(Be32(first, kSearchInfoOffset + 4 * 20), 0u);  // untouched
  for (std::uint32_t v = 1; v < 4; ++v) {
    const auto nav = ReadAreaSector(a.image, 4 * v);
    EXPECT_EQ(nav[kDsiData + 27], 7);
    // Elapsed time within the group of three, at 30 frames a second.
    EXPECT_EQ(Be32(nav, kDsiData + 28), FramesToPlaybackTime(15 * (v - 1), false)) << v;
    EXPECT_EQ(Be32(nav, kSearchInfoOffset + 4 * 20), v < 3 ? (0x80000000u | 4) : kSearchNone) << v;
    // The links join only the rewritten VOBUs. The one at sector 4 has no backward link although
    // VOBU 0 bears the same cell ID, and the one at 12 has no forward link.
    EXPECT_EQ(Be32(nav, kSearchInfoOffset + 4 * 21), v > 1 ? (0x80000000u | 4) : kSearchNone) << v;
  }
  // A sector without a NAV pack is logged and skipped: the update still returns S_OK and the other
  // VOBUs are written.
  EXPECT_NE(a.log.Text().find("*Err: invalid PCI at 24 (UpdateOnDiscBufferVobu)\n"), std::string::npos);
  EXPECT_NE(a.log.Text().find("Start update disc"), std::string::npos);
}

TEST(TitleWriter, OnDiscTitlesTakeTheirVobus) {
  // Programme 1 of the generated disc: cells 1 (VOBUs at 0, 4, 8) and 2
  // (12, 16), 12 frames each. From frame 12 on, with a chapter at 36.
  const auto disc = MakeDisc("ondisc", true);
  Area a("ondisc_area", 100000);
  CDiscReader reader;
  ASSERT_EQ(reader.Open(disc.c_str()), S_OK);
  a.host.titles.resize(1);
  a.host.titles[0].kind = kTitleOnDisc;
  // Chapter frames count from the start of the programme, not from the mark-in: frame 36 is the
  // fourth VOBU, at sector 12.
  a.host.titles[0].chapterFrames = {12, 36};
  int span = -1;
  // An on-disc title needs a source, so an empty source list is refused.
  EXPECT_EQ(a.writer->CollectOnDiscTitles(reader, {}, &span), E_INVALIDARG);
  // The source names the title, the programme, the mark-in and the mark-out; a mark-out of 0 keeps
  // everything to the end. Of the programme's 60 frames, 48 remain from frame 12 on.
  ASSERT_EQ(a.writer->CollectOnDiscTitles(reader, {OnDiscTitleSource{0, 0, 12, 0}}, &span), S_OK);
  const TitleAreaTitle& t = a.host.titles[0];
  EXPECT_EQ(t.startSector, 4u);
  EXPECT_EQ(t.lastSector, 19u);
  EXPECT_EQ(t.frames, 48u);
  // Part of cell 1 becomes a cell of its own; cell 2 is taken whole, and
  // the chapter at 36 starts program 2 there.
  ASSERT_EQ(t.cellCount, 2u);
  EXPECT_EQ(a.writer->CellList()[0].program, 1);
  EXPECT_EQ(a.writer->CellList()[1].cellId, 2);
  EXPECT_EQ(a.writer->CellList()[1].program, 2);
  EXPECT_EQ(a.writer->Cells()[a.writer->CellList()[0].cellId].first, 4u);
  // Only the VOBUs of the cut cell are rewritten, the one cut off too.
  EXPECT_EQ(a.writer->RewriteCount(), 3u);
  EXPECT_EQ(span, 100);  // nothing but the rewrite: 3 x 6400 / (3 x 64)
  ASSERT_EQ(t.chapterVobus.size(), 2u);
  EXPECT_EQ(t.chapterVobus[1].sector, 12u);
  // The area after the material is free; the material is not.
  EXPECT_EQ(a.writer->FreeSpace().Extents().front().first, 0u);
  // Sectors 0 to 3 held the VOBU before the mark-in and are given back, although they lie in front
  // of the title.
  EXPECT_EQ(a.writer->FreeSpace().Extents().front().last, 3u);
  // A mark-in beyond the programme is refused.
  a.host.titles.emplace_back();
  // The programme has frames 0 to 59, so 60 is the first mark-in out of range.
  EXPECT_EQ(a.writer->CollectOnDiscTitles(reader, {OnDiscTitleSource{1, 0, 60, 0}}, &span), E_INVALIDARG);
  EXPECT_NE(a.log.Text().find("*Err: mark-in (60) out of range\n"), std::string::npos);
}

// Video cut off a kept title is free space, and its NAV packs claim no cell
// any more: the kept part of a cut cell may take the cut cell's id again.
TEST(TitleWriter, VideoCutOffAKeptTitleLeavesNoCellBehind) {
  // Programme 1: cells 1 (VOBUs at 0, 4, 8) and 2 (12, 16), 12 frames each.
  const auto disc = MakeDisc("cutoff", true);
  std::ifstream vobFile(disc / "VIDEO_TS" / "VTS_01_1.VOB", std::ios::binary);
  std::vector<std::uint8_t> vob((std::istreambuf_iterator<char>(vobFile)), std::istreambuf_iterator<char>());
  ASSERT_EQ(vob.size(), 32u * 2048);
  // Gives the NAV packs the cell IDs of the programme's layout: 1 for the VOBUs at 0, 4 and 8, 2
  // for those at 12 and 16, and 3 for the rest. Without real IDs on the disc, the check that
  // cut-off packs lose theirs would prove nothing.
  for (std::uint32_t v = 0; v < 8; ++v) vob[v * 4 * 2048 + kDsiData + 27] = v < 3 ? 1 : v < 5 ? 2 : 3;
  struct Case {
    const char* name;
    OnDiscTitleSource source;
    std::vector<std::uint32_t> cutOff, kept;
  };
  // The front case drops the first 12 frames, one VOBU. The back case keeps frames 0 to 23, so the
  // VOBUs at 0 and 4 stay and the mark-out frame itself is already cut off.
  const Case cases[] = {
      {"front", OnDiscTitleSource{0, 0, 12, 0}, {0}, {4, 8, 12, 16}},
      {"back", OnDiscTitleSource{0, 0, 0, 24}, {8, 12, 16}, {0, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Area a(std::string("cutoff_") + c.name, 100000);
    // Sector 0 of the area lies at this drive address, so the VOB's packs land on the same area
    // sectors that the disc's tables name.
    ASSERT_EQ(a.sectors.SetPosition(kDefaultDataAreaStart), S_OK);
    ASSERT_EQ(a.sectors.WriteSectors(vob.data(), 32), S_OK);
    ASSERT_EQ(a.sectors.Flush(), S_OK);
    CDiscReader reader;
    ASSERT_EQ(reader.Open(disc.c_str()), S_OK);
    a.host.titles.resize(1);
    a.host.titles[0].kind = kTitleOnDisc;
    ASSERT_EQ(a.writer->CollectOnDiscTitles(reader, {c.source}, nullptr), S_OK);
    // Collecting only plans the change; the IDs read from the image below are right only after
    // this call.
    ASSERT_EQ(a.writer->UpdateOnDiscVobus(), S_OK);
    // Extents include both their first and their last sector.
    auto isFree = [&](std::uint32_t sector) {
      for (const FreeExtent& e : a.writer->FreeSpace().Extents())
        if (sector >= e.first && sector <= e.last) return true;
      return false;
    };
    std::set<int> liveIds;
    for (const TitleCellEntry& e : a.writer->CellList()) liveIds.insert(e.cellId);
    for (std::uint32_t sector : c.cutOff) {
      // ID 0 detaches the pack from every cell, so a cell that later takes the old ID does not
      // seem to include it.
      EXPECT_EQ(ReadAreaSector(a.image, sector)[kDsiData + 27], 0) << sector;
      EXPECT_TRUE(isFree(sector)) << sector;
    }
    for (std::uint32_t sector : c.kept) {
      // Checks only that the ID on the disc belongs to a cell in use. Which ID the kept part gets
      // is left open, since it may be the old one again.
      EXPECT_EQ(liveIds.count(ReadAreaSector(a.image, sector)[kDsiData + 27]), 1u) << sector;
      EXPECT_FALSE(isFree(sector)) << sector;
    }
  }
}

TEST(TitleWriter, AudioAlignedWithTheVideo) {
  struct Case {
    const char* name;
    std::int64_t video, titleAudio;
    TitleAudioStream stream;
    std::int64_t delay;
    std::int32_t lead;
    std::uint32_t videoStart;
  };
  // The delay is audio time minus video time minus 3600, one frame at 25 a second: 20000 - 10000 -
  // 3600 = 6400, and 5000 - 10000 - 3600 = -8600. The lead shrinks as the stream's last value
  // grows, 7785 at 192000 against 3336 at 448000, and is 10800 when that value is 0. Audio much
  // earlier than the video pushes the video start up from 17532 to 38600, so that 5000 remains
  // after the delay of -33600.
  const Case cases[] = {
      {"audio later", 10000, -1, {true, 20000, 192000}, 6400, 7785, 17532},
      {"audio a little earlier", 10000, -1, {true, 5000, 448000}, -8600, 3336, 17532},
      {"audio much earlier", 30000, -1, {true, 0, 0}, -33600, 10800, 38600},
      {"video from the title's audio", -1, 7200, {false, 0, 192000}, 0, 7785, 17532},
  };
  for (const Case& c : cases) {
    std::vector<TitleAudioTiming> timing;
    std::uint32_t videoStart = 0;
    AlignTitleAudio(true, c.video, c.titleAudio, {c.stream}, &timing, &videoStart);
    ASSERT_EQ(timing.size(), 1u);
    EXPECT_EQ(timing[0].delay, c.delay) << c.name;
    EXPECT_EQ(timing[0].lead, c.lead) << c.name;
    EXPECT_EQ(videoStart, c.videoStart) << c.name;
  }
}

}  // namespace
}  // namespace kdvdrec_test
