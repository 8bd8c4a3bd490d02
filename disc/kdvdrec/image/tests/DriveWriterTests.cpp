// The drive sector buffer over a drive that is a file, and the image
// writer's counting, progress and cancel.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "FileDrive.h"
#include "kdvdrec/image/DriveFacts.h"
#include "kdvdrec/image/DriveSectorBuffer.h"
#include "kdvdrec/image/KudfDriveWriter.h"
#include "testing/TestEnvironment.h"

using namespace kdvdrec;
using kdvdrec_test::FileDrive;
namespace fs = std::filesystem;

namespace {

// Each byte holds the seed plus its sector number, modulo 256, so a sector written to the wrong
// place shows up in a comparison.
std::vector<std::uint8_t> Sectors(std::uint32_t count, std::uint8_t seed) {
  std::vector<std::uint8_t> data(std::size_t{count} * kSectorBytes);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(seed + i / kSectorBytes);
  return data;
}

std::vector<std::uint8_t> FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Sink : IKdvdProgress {
  HRESULT Stage(int stage) override {
    stages.push_back(stage);
    return S_OK;
  }
  HRESULT Progress(int percent, int* cancel) override {
    percents.push_back(percent);
    // cancelAt counts Progress calls from 1; 0 never cancels.
    if (cancel && cancelAt && percents.size() == cancelAt) *cancel = 1;
    return S_OK;
  }
  std::vector<int> stages, percents;
  std::size_t cancelAt = 0;
};

}  // namespace

// The reserve is 17920 sectors: 2295104 - 17920 = 2277184, and a capacity of 17921 leaves 1. At or
// below the reserve the result is 0, not a wrapped unsigned number.
TEST(DriveFacts, RecordableCapacity) {
  const struct {
    std::uint32_t flags, capacity, recordable;
  } cases[] = {
      {0x0200, 100000, 2277184},          // blank DVD+RW: whatever the drive says
      {0x0200 | 0x0001, 2295104, 2277184},  // written DVD+RW: reported less the reserve
      {0x0008, 17921, 1},
      {0x0400, 17920, 0},                 // not above the reserve
      {0x0008, 100, 0},
      {0x0001 | 0x0002, 2295104, 0},      // not writable in place
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RecordableCapacity(c.flags, c.capacity), c.recordable) << std::hex << c.flags << " " << c.capacity;
  }
}

TEST(DriveSectorBuffer, WritesAreGatheredInTheDriveBuffer) {
  const fs::path dir = vmbtest::MakeScratchDir("drivebuffer");
  FileDrive drive((dir / "disc.img").string(), 32);
  {
    CDriveSectorBuffer buffer(&drive);
    // One reference is the test's own and the other belongs to the buffer, which gives it back
    // when destroyed; the check after the block relies on that.
    EXPECT_EQ(drive.refs, 2u);
    EXPECT_EQ(buffer.DataAreaStart(), kDefaultDataAreaStart);
    ASSERT_EQ(buffer.Open(0x5000, 0xC0000000u), S_OK);
    EXPECT_EQ(drive.openMode, 0xC0000000u);
    EXPECT_EQ(buffer.DataAreaStart(), 0x5000u);
    ASSERT_EQ(buffer.SetPosition(4), S_OK);
    const auto data = Sectors(40, 1);
    // One sector per call, so any gathering into larger writes has to come from the buffer.
    for (std::uint32_t i = 0; i < 40; ++i) ASSERT_EQ(buffer.WriteSectors(data.data() + i * kSectorBytes, 1), S_OK);
    EXPECT_EQ(drive.writes, 1);  // the first 32 when the buffer filled
    // Writing no sectors succeeds and leaves what is gathered as it was.
    EXPECT_EQ(buffer.WriteSectors(data.data(), 0), S_OK);
    ASSERT_EQ(buffer.Close(1), S_OK);
    // The second write holds the 8 sectors left over from 40 - 32. Close has to send them before
    // it finishes the disc.
    EXPECT_EQ(drive.calls, "open write write finish(0) close release ");
    const auto image = FileBytes(dir / "disc.img");
    // 4 skipped sectors plus 40 written ones.
    ASSERT_EQ(image.size(), 44u * kSectorBytes);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), image.begin() + 4 * kSectorBytes));

    // Reads go through the buffer in pieces of its capacity.
    ASSERT_EQ(buffer.Open(0x4000, 0), S_OK);
    ASSERT_EQ(buffer.SetPosition(4), S_OK);
    std::vector<std::uint8_t> back(40 * kSectorBytes);
    std::uint32_t read = 0;
    // 40 sectors exceed the capacity of 32, so this read needs more than one piece; the position
    // then stands at 4 + 40 = 44.
    ASSERT_EQ(buffer.ReadSectors(back.data(), 40, &read), S_OK);
    EXPECT_EQ(read, 40u);
    EXPECT_EQ(back, data);
    EXPECT_EQ(buffer.Position(), 44u);
    drive.shortReads = true;
    // The drive delivers less than asked here, which must come back as a failure and not as a
    // smaller count.
    EXPECT_EQ(buffer.ReadSectors(back.data(), 1, &read), E_FAIL);
    drive.shortReads = false;
    drive.calls.clear();
    EXPECT_EQ(buffer.Close(2), S_OK);
    // Nothing was written since the second Open, so no write comes before the finish. Close(1) led
    // to finish(0) above and Close(2) leads to finish(1).
    EXPECT_EQ(drive.calls, "finish(1) close release ");
    EXPECT_FALSE(buffer.IsOpen());
    // Once closed, a read fails because it has no data to give, while a write is accepted and goes
    // nowhere.
    EXPECT_EQ(buffer.ReadSectors(back.data(), 1, &read), E_FAIL);
    EXPECT_EQ(buffer.WriteSectors(data.data(), 1), S_OK);
  }
  EXPECT_EQ(drive.refs, 1u);
}

TEST(DriveSectorBuffer, ADriveWithoutTransferBufferIsRefused) {
  // A buffer of no sectors could never take a sector: writing would never end.
  const fs::path dir = vmbtest::MakeScratchDir("drivenobuffer");
  FileDrive drive((dir / "disc.img").string(), 0);
  CDriveSectorBuffer buffer(&drive);
  EXPECT_EQ(buffer.Open(0x4000, 0), E_FAIL);
  EXPECT_FALSE(buffer.IsOpen());
  const auto data = Sectors(1, 0);
  // After the refused Open the buffer acts as a closed one: the write reports success, but the
  // drive never sees it.
  EXPECT_EQ(buffer.WriteSectors(data.data(), 1), S_OK);
  EXPECT_EQ(drive.writes, 0);
  // Without a drive nothing is opened and nothing fails.
  CDriveSectorBuffer none(nullptr);
  EXPECT_EQ(none.Open(0x5000, 0), S_OK);
  EXPECT_EQ(none.DataAreaStart(), 0x5000u);
  EXPECT_EQ(none.Close(1), S_OK);
}

TEST(DriveSectorBuffer, InPlaceUpdatesRewriteWholeBlocksOnlyWhenChanged) {
  const fs::path dir = vmbtest::MakeScratchDir("driveupdate");
  FileDrive drive((dir / "disc.img").string(), 32);
  CDriveSectorBuffer buffer(&drive);
  ASSERT_EQ(buffer.Open(0x4000, 0), S_OK);
  const auto data = Sectors(48, 10);
  ASSERT_EQ(buffer.WriteSectors(data.data(), 48), S_OK);
  ASSERT_EQ(buffer.Flush(), S_OK);
  // Remembered so that the unchanged write-back below can be shown to cost no write.
  const int writes = drive.writes;

  std::vector<std::uint8_t> sector(kSectorBytes);
  ASSERT_EQ(buffer.ReadSectorForUpdate(21, sector.data()), S_OK);
  // Seed 10 plus sector number 21.
  EXPECT_EQ(sector[0], 10 + 21);
  // The sector goes back exactly as it was read, so the buffer must not become dirty.
  ASSERT_EQ(buffer.WriteBackSector(sector.data()), S_OK);
  EXPECT_FALSE(buffer.IsDirty());
  ASSERT_EQ(buffer.Flush(), S_OK);
  EXPECT_EQ(drive.writes, writes);

  // Two sectors of the same block: one read, one write of the block.
  drive.calls.clear();
  // 33 and 47 lie in the same block, so the second read is served from memory and the first change
  // must survive it.
  ASSERT_EQ(buffer.ReadSectorForUpdate(33, sector.data()), S_OK);
  sector[5] = 0xEE;
  ASSERT_EQ(buffer.WriteBackSector(sector.data()), S_OK);
  ASSERT_EQ(buffer.ReadSectorForUpdate(47, sector.data()), S_OK);
  sector[6] = 0xDD;
  ASSERT_EQ(buffer.WriteBackSector(sector.data()), S_OK);
  EXPECT_TRUE(buffer.IsDirty());
  ASSERT_EQ(buffer.Close(0), S_OK);
  // Close(0) still writes the dirty block, but asks for neither finish nor close.
  EXPECT_EQ(drive.calls, "read write release ");
  const auto image = FileBytes(dir / "disc.img");
  ASSERT_EQ(image.size(), 48u * kSectorBytes);
  EXPECT_EQ(image[33 * kSectorBytes + 5], 0xEE);
  EXPECT_EQ(image[47 * kSectorBytes + 6], 0xDD);
  // A neighbour in the rewritten block that nobody changed keeps its old content, 10 + 32 = 42.
  EXPECT_EQ(image[32 * kSectorBytes], 10 + 32);
}

TEST(KudfDriveWriter, ProgressCancelAndTheFinalCount) {
  const fs::path dir = vmbtest::MakeScratchDir("drivewriter");
  FileDrive drive((dir / "disc.img").string(), 16);
  CDriveSectorBuffer buffer(&drive);
  ASSERT_EQ(buffer.Open(0x4000, 0), S_OK);

  Sink sink;
  // The very first progress report asks to stop.
  sink.cancelAt = 1;
  CKudfDriveWriter cancelled(&sink, buffer, 200);
  EXPECT_EQ(sink.stages, std::vector<int>{kStageImageWriter});
  // The cancel takes effect at the first report, after 64 blocks; 64 of the 200 announced are 32
  // percent. The remaining 36 of the 100 requested are not written.
  EXPECT_EQ(cancelled.WriteZeros(100), KDVD_E_ABORT);
  EXPECT_EQ(cancelled.BlocksWritten(), 64u);
  EXPECT_EQ(sink.percents, std::vector<int>{32});

  // Files and streams: a short last piece is filled with zeros.
  const fs::path file = dir / "data.bin";
  std::ofstream(file, std::ios::binary) << std::string(5000, 'f');
  CChunkStream stream;
  ASSERT_EQ(stream.Write("nav", 3), S_OK);
  Sink plain;
  CKudfDriveWriter writer(&plain, buffer, 6);
  // The cancelled writer moved the shared buffer on, so this one has to go back to the start for
  // the offsets checked below.
  ASSERT_EQ(writer.Seek(0), S_OK);
  std::uint32_t blocks = 0;
  ASSERT_EQ(writer.WriteFileA(file.string(), &blocks), S_OK);
  // 5000 bytes need three sectors, the last one partly filled.
  EXPECT_EQ(blocks, 3u);
  ASSERT_EQ(writer.WriteStream(stream, &blocks), S_OK);
  EXPECT_EQ(blocks, 1u);
  // A missing file adds nothing to the count, as the successful Finish below shows.
  EXPECT_EQ(writer.WriteFileW((dir / "none").u16string(), &blocks), KDVD_E_FILENOTFOUND);
  // 3 + 1 = 4 blocks stand against the 6 announced, so finishing is refused. The two zero blocks
  // make up the difference, and the same writer can then finish.
  EXPECT_EQ(writer.Finish(), KDVD_E_SEQUENCE);
  ASSERT_EQ(writer.WriteZeros(2), S_OK);
  EXPECT_EQ(writer.Finish(), S_OK);
  // Six blocks are too few for a report on the way, so 100 from Finish is the only one.
  EXPECT_EQ(plain.percents, std::vector<int>{100});
  ASSERT_EQ(buffer.Close(0), S_OK);
  const auto image = FileBytes(dir / "disc.img");
  // A lower bound only, because the cancelled writer may have left a longer file behind.
  ASSERT_GE(image.size(), 6u * kSectorBytes);
  EXPECT_EQ(image[4999], 'f');
  EXPECT_EQ(image[5000], 0);
  // The stream starts at the fourth sector, right behind the padded file.
  EXPECT_EQ(image[3 * kSectorBytes], 'n');

  // A drive error ends the write with it.
  ASSERT_EQ(buffer.Open(0x4000, 0), S_OK);
  drive.failWrites = MakeHresult(0x80041458u);
  // A writer without a progress sink is allowed. 16 blocks fill the 16-sector buffer, so the
  // drive's error surfaces during WriteZeros.
  CKudfDriveWriter failing(nullptr, buffer, 16);
  EXPECT_EQ(failing.WriteZeros(16), MakeHresult(0x80041458u));
}
