#include <gtest/gtest.h>

#include <set>

#include "AreaFixtures.h"
#include "kdvdrec/area/KdvdSequenceWriter.h"
#include "kdvdrec/media/KdvdResult.h"

namespace kdvdrec_test {
namespace {

constexpr HRESULT kSequence = MakeHresult(0x80041394u);

MediaInfo PalInfo() {
  MediaInfo info{};
  info.frameRate = 25000;
  return info;
}

struct Recording {
  explicit Recording(const std::string& name, std::uint32_t first = 0, std::uint32_t length = 100000)
      : dir(ScratchDir(name)), log(dir), image((dir / "disc.img").string()), drive(image, 64), sectors(&drive) {
    EXPECT_EQ(sectors.Open(kDefaultDataAreaStart, 0), S_OK);
    writer = new KdvdSequenceWriter(nullptr, &sectors, first, length);
  }
  ~Recording() {
    writer->Release();
    sectors.Close(0);
  }
  // One VOBU through the capture interface.
  HRESULT Vobu(std::uint32_t packs, std::uint32_t frames, std::uint32_t flags = 0) {
    std::uint8_t* buffer = nullptr;
    std::int32_t blocks = 0;
    if (HRESULT hr = writer->GetNextVobuBuffer(&buffer, &blocks); FAILED(hr)) return hr;
    if (packs > static_cast<std::uint32_t>(blocks) && FAILED(writer->GetBlockBuffer(&buffer, static_cast<std::int32_t>(packs))))
      return E_FAIL;
    MakeVobu(buffer, packs, 90000 + pts, frames, scr);
    pts += frames * 3600;
    scr += packs * kScrStep;
    buffers.insert(buffer);
    return writer->VobuDataReady(static_cast<std::int32_t>(frames), static_cast<std::int32_t>(packs), flags);
  }

  std::filesystem::path dir;
  LogCapture log;
  std::string image;
  FileDrive drive;
  CDriveSectorBuffer sectors;
  KdvdSequenceWriter* writer;
  std::uint32_t pts = 0;
  double scr = 1000;
  std::set<std::uint8_t*> buffers;
};

TEST(SequenceWriter, RecordsVobusWithLinksAndAnEndVobu) {
  Recording r("record", 32);
  MediaInfo info = PalInfo();
  ASSERT_EQ(r.writer->SetSourceInfo(&info), S_OK);
  std::int32_t size = 0;
  r.writer->GetBlockSize(&size);
  EXPECT_EQ(size, 2048);
  // 20 VOBUs of 5 packs; the queue needs at most the eight pool buffers.
  for (int v = 0; v < 20; ++v) ASSERT_EQ(r.Vobu(5, 12), S_OK) << v;
  EXPECT_LE(r.buffers.size(), 8u);
  SeqSummary summary{};
  EXPECT_EQ(r.writer->GetSummary(&summary), E_ABORT);  // not before the end
  ASSERT_EQ(r.writer->EndSequence(), S_OK);
  EXPECT_TRUE(r.writer->Recorded());

  // VOBU v at 32 + 5v: its own address, cell 1, VOB id 1, the cell's elapsed
  // time, forward links as far as six ahead and backward links.
  for (std::uint32_t v = 0; v < 20; ++v) {
    const std::uint32_t s = 32 + 5 * v;
    const auto nav = ReadAreaSector(r.image, s);
    EXPECT_EQ(Be32(nav, kPciData), s);
    EXPECT_EQ(Be32(nav, kDsiData + 4), s);
    EXPECT_EQ(nav[kDsiData + 25], 1);
    EXPECT_EQ(nav[kDsiData + 27], 1);
    EXPECT_EQ(Be32(nav, kPciData + 24), FramesToPlaybackTime(12 * v, true));
    EXPECT_EQ(Be32(nav, kDsiData + 44), 90000u);
    EXPECT_EQ(Be32(nav, kDsiData + 48), 90000u - 0x1F000000u);
    const std::uint32_t next = Be32(nav, kSearchInfoOffset + 4 * 20);
    const std::uint32_t prev = Be32(nav, kSearchInfoOffset + 4 * 21);
    const std::uint32_t six = Be32(nav, kSearchInfoOffset + 4 * 10);  // forward 10 .. 6: six ahead
    EXPECT_EQ(next, v < 19 ? (0x80000000u | 5) : kSearchNone) << v;
    EXPECT_EQ(prev, v > 0 ? (0x80000000u | 5) : kSearchNone) << v;
    EXPECT_EQ(six, v + 6 <= 19 ? (0x80000000u | 30) : kSearchNone) << v;
    EXPECT_EQ(Be32(nav, kSearchInfoOffset + 4 * 1), kSearchNone);  // forward 240
  }
  // End VOBU right after the last one, cell 255, linked to nothing; zero
  // packs up to the next multiple of 16.
  const std::uint32_t end = 32 + 100;
  EXPECT_EQ(r.writer->EndVobu(), end);
  EXPECT_EQ(r.writer->Position(), end + 1);
  const auto nav = ReadAreaSector(r.image, end);
  EXPECT_EQ(Be32(nav, kPciData), end);
  EXPECT_EQ(nav[kDsiData + 27], 255);
  EXPECT_EQ(Be32(nav, kSearchInfoOffset), kSearchNoVideo);
  EXPECT_EQ(Be32(nav, kSearchInfoOffset + 4 * 20), kSearchNone);
  EXPECT_EQ(Be32(nav, kDsiData + 8), 0u);
  for (std::uint32_t s = end + 1; s < 144; ++s) EXPECT_EQ(ReadAreaSector(r.image, s), std::vector<std::uint8_t>(2048, 0)) << s;

  ASSERT_EQ(r.writer->GetSummary(&summary), S_OK);
  EXPECT_EQ(summary.lastProgram, 1);
  EXPECT_EQ(summary.packs, 101);
  std::int32_t count = 0;
  r.writer->GetVobuCount(&count);
  EXPECT_EQ(count, 20);
  std::int32_t frames[3] = {}, filled = 0;
  r.writer->GetVobuStartFrames(18, 3, frames, &filled);
  EXPECT_EQ(filled, 2);
  EXPECT_EQ(frames[1], 12 * 19);
  const std::int32_t want[3] = {0, 13, 10000};
  SeqFrameVobu found[3];
  r.writer->FindFrameVobus(3, want, found);
  EXPECT_EQ(found[1].sectorOffset, 5);
  EXPECT_EQ(found[1].startFrame, 12);
  EXPECT_EQ(found[2].packs, 0);
}

// The VOB end time lies the field's span after the start and never before
// it, however late the recording starts.
TEST(SequenceWriter, VobEndTimeNeverWrapsBeforeTheStart) {
  struct Case {
    std::uint32_t start;
    bool pal;
    std::uint32_t end;
  };
  for (const Case c : {Case{90000, true, 90000u + 0xE1000000u}, Case{90000, false, 90000u + 0xBBB00000u},
                       Case{0x1F000000u, true, 0xFFFFFFFFu}, Case{0x1F000001u, true, 0xFFFFFFFFu},
                       Case{0x44500000u - 2, false, 0xFFFFFFFFu - 1}, Case{0xF0000000u, false, 0xFFFFFFFFu}}) {
    EXPECT_EQ(VobEndTime(c.start, c.pal), c.end) << std::hex << c.start;
    EXPECT_GE(VobEndTime(c.start, c.pal), c.start);
  }
}

TEST(SequenceWriter, EndVobuNeedsNoZeroPacksOnABoundary) {
  Recording r("boundary");
  MediaInfo info = PalInfo();
  ASSERT_EQ(r.writer->SetSourceInfo(&info), S_OK);
  ASSERT_EQ(r.Vobu(15, 12), S_OK);
  ASSERT_EQ(r.writer->EndSequence(), S_OK);
  EXPECT_EQ(r.writer->EndVobu(), 15);
  EXPECT_EQ(ReadAreaSector(r.image, 16), std::vector<std::uint8_t>(2048, 0xEE));  // nothing written after it
}

TEST(SequenceWriter, StateAndArgumentRules) {
  Recording r("states", 0, 40);
  MediaInfo info = PalInfo();
  info.frameRate = 30000;
  EXPECT_EQ(r.writer->SetSourceInfo(&info), E_INVALIDARG);
  info.frameRate = 29970;
  ASSERT_EQ(r.writer->SetSourceInfo(&info), S_OK);
  std::uint8_t* buffer = nullptr;
  std::int32_t blocks = 0;
  ASSERT_EQ(r.writer->GetNextVobuBuffer(&buffer, &blocks), S_OK);
  EXPECT_EQ(blocks, 384);
  MakeVobu(buffer, 4, 1000, 15, 0, false);
  EXPECT_EQ(r.writer->VobuDataReady(15, 0, 0), kSequence);
  EXPECT_EQ(r.writer->VobuDataReady(0, 4, 0), kSequence);
  // More blocks than the buffer holds would send bytes from beyond it.
  EXPECT_EQ(r.writer->VobuDataReady(15, 385, 0), E_INVALIDARG);
  EXPECT_EQ(r.writer->VobuDataReady(15, 30, 0), S_OK);
  // The stretch of 40 sectors has no room for 11 more.
  ASSERT_EQ(r.writer->GetNextVobuBuffer(&buffer, &blocks), S_OK);
  MakeVobu(buffer, 11, 5000, 15, 0, false);
  EXPECT_EQ(r.writer->VobuDataReady(15, 11, 0), MakeHresult(0x800413B4u));
  EXPECT_EQ(r.writer->EndSequence(), S_OK);
  EXPECT_EQ(r.writer->EndVobu(), 30);

  // Nothing records again through the same interface.
  EXPECT_EQ(r.writer->SetSourceInfo(&info), kSequence);
  EXPECT_EQ(r.writer->GetNextVobuBuffer(&buffer, &blocks), kSequence);
  EXPECT_EQ(r.writer->VobuDataReady(15, 4, 0), kSequence);
  const std::string log = r.log.Text();
  for (const char* text : {"*Err VobuDataReady: nNumBlocks is zero\n", "*Err VobuDataReady: nNumFrames is zero\n",
                           "*Err SetSourceInfo: the same IKdsDvdSeqWriter interface cannot record again\n",
                           "*Err GetNextVobuBuffer: the same IKdsDvdSeqWriter interface cannot record again\n",
                           "*Err VobuDataReady: the same IKdsDvdSeqWriter interface cannot record again\n"})
    EXPECT_NE(log.find(text), std::string::npos) << text;

  // All four interfaces are one object.
  IKdsDvdSeqResult* result = nullptr;
  ASSERT_EQ(r.writer->QueryInterface(IKdsDvdSeqResult::Iid2(), reinterpret_cast<void**>(&result)), S_OK);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(result->QueryInterface(IUnknown::Iid(), reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(unknown, static_cast<IKdsDvdSeqTitle*>(r.writer));
  unknown->Release();
  result->Release();
}

TEST(SequenceWriter, CellsAndPrograms) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> chapters;
    std::uint32_t flagsEvery;  // VOBU n with n % flagsEvery == 0 sets bit 1 (0: never)
    std::uint32_t packs;
    int vobus;
    std::vector<int> programOfPiece;
  };
  const Case cases[] = {
      // Long cells are cut at 17,501 sectors or more, all in program 1.
      {"long", {}, 0, 2000, 10, {1, 1}},
      // Bit 1 of the flags starts a program.
      {"flags", {}, 3, 10, 7, {1, 2, 3}},
      // Chapter entries at frames 24 and 40 with VOBUs of 12 frames: the VOBU
      // at 24 starts program 2; frame 40 lies less than half a VOBU after 36,
      // so the VOBU at 36 starts program 3.
      {"chapters", {0, 24, 40}, 0, 10, 6, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    Recording r(c.name);
    MediaInfo info = PalInfo();
    std::vector<std::uint8_t> commands(c.chapters.size(), 0);
    for (std::size_t i = 0; i < commands.size(); ++i) commands[i] = static_cast<std::uint8_t>(i + 7);
    r.writer->SetExtent(0, 100000, true, c.chapters, commands);
    ASSERT_EQ(r.writer->SetSourceInfo(&info), S_OK);
    for (int v = 0; v < c.vobus; ++v)
      ASSERT_EQ(r.Vobu(c.packs, 12, c.flagsEvery && v % c.flagsEvery == 0 ? 2u : 0u), S_OK) << c.name << v;
    ASSERT_EQ(r.writer->EndSequence(), S_OK) << c.name;
    std::vector<int> programs;
    for (const SeqPiece& piece : r.writer->Pieces())
      if (piece.cellId != 255) programs.push_back(piece.program);
    EXPECT_EQ(programs, c.programOfPiece) << c.name;
    if (std::string(c.name) == "long") {
      EXPECT_EQ(r.writer->Pieces()[0].packs, 18000u);
    }
    if (std::string(c.name) == "chapters") {
      EXPECT_EQ(r.writer->Pieces()[1].framesBefore, 24u);
      EXPECT_EQ(r.writer->Pieces()[2].framesBefore, 36u);
      EXPECT_EQ(r.writer->Pieces()[0].command, 7);  // the chapter's command on its last cell
      EXPECT_EQ(r.writer->Pieces()[2].command, 9);
    }
    // Cell ids are given in turn from 1 and never 0 or 255.
    std::set<int> ids;
    for (const SeqPiece& piece : r.writer->Pieces())
      if (piece.cellId != 255) ids.insert(piece.cellId);
    EXPECT_EQ(*ids.begin(), 1) << c.name;
    EXPECT_EQ(ids.size(), c.programOfPiece.size()) << c.name;
  }
}

TEST(SequenceWriter, WriteErrorsAreReportedAfterTheLastVobu) {
  Recording r("error");
  MediaInfo info = PalInfo();
  ASSERT_EQ(r.writer->SetSourceInfo(&info), S_OK);
  for (int v = 0; v < 3; ++v) ASSERT_EQ(r.Vobu(4, 12), S_OK);
  // The drive fails when the queued VOBUs are written at the end.
  r.drive.failWrites = MakeHresult(0x8004138Du);
  EXPECT_EQ(r.writer->EndSequence(), MakeHresult(0x8004138Du));
}

}  // namespace
}  // namespace kdvdrec_test
