/*
 * Checks the thumbnail cache both through CThumbnailCache and through the bytes it leaves on disk.
 * Helpers build index, information and blob files field by field, so that parsing, rewriting,
 * conversion and damage can be compared at exact offsets. The usual path is Open, OpenFolder,
 * StoreThumbnail or ReadFolderItems, then CloseFolder, after which sizes are settled and the limit
 * applies to the entry too. The item array is shared state: storing one thumbnail can move others,
 * and their new offsets appear in the same array. Further tests cover eviction, two caches on one
 * folder, links and older layouts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "browser/BrowserItemArray.h"
#include "browser/ThumbnailCache.h"
#include "platform/ByteOrder.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
namespace br = browser_record;
using namespace thumbcache;

namespace {

// Writes stored fields one by one, little-endian, as the file layouts list them.
struct FieldWriter {
  std::vector<uint8_t> bytes;
  // Pads with NUL up to the width and cuts longer text, in which case no terminator is stored.
  // "VMB_CACHE_INDEX" has 15 characters, so a width of 16 leaves exactly one NUL.
  void Text(const std::string& s, size_t width) {
    std::vector<uint8_t> field(width, 0);
    std::memcpy(field.data(), s.data(), std::min(s.size(), width));
    bytes.insert(bytes.end(), field.begin(), field.end());
  }
  void U16(uint16_t v) { platform::AppendLE16(bytes, v); }
  void U32(uint32_t v) { platform::AppendLE32(bytes, v); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
};

// Header of 28 bytes: 16 of text, version at 16, sub-version at 18, record size at 20 and count at
// 24. Each record is 260 + 5 * 4 = 280 bytes, with the path at 0, the entry number at 260, the
// size at 272 and the slot at 276. Entry numbers 0 and 3 leave a gap on purpose, since an entry
// number is not a slot.
std::vector<uint8_t> GoldenIndex() {
  FieldWriter w;
  w.Text("VMB_CACHE_INDEX", 16);
  w.U16(8);
  w.U16(5);
  w.U32(280);
  w.U32(2);
  // Folder record 0.
  w.Text("/photos/holiday/", 260);
  w.I32(0);
  w.U32(0x89ABCDEF);
  w.U32(0x01D9A000);
  w.I32(4100);
  w.I32(0);
  // Folder record 1.
  w.Text("/photos/holiday/Day 2/", 260);
  w.I32(3);
  w.U32(0x00001000);
  w.U32(0x01D8F000);
  w.I32(70000);
  w.I32(1);
  return w.bytes;
}

// The fields that differ between test records; WriteRecord fills in the rest with fixed values. A
// record without a blob uses offset -1 and length 0.
struct GoldenRecord {
  std::string name;
  int32_t kind;
  int32_t thumbBytes;
  int32_t blobOffset;
  int32_t blobLength;
};

// Writes one 964-byte record. Offsets used by later tests follow from this order: size at 520,
// kind at 552, thumbnail pointer at 560, thumbnail bytes at 564, blob offset at 588, blob length
// at 592, slot at 596 and check value at 600.
void WriteRecord(FieldWriter& w, const GoldenRecord& r, int32_t slot) {
  w.Text(r.name, 260);
  w.Text("", 260);
  w.U32(123456);   // size low
  w.U32(0);        // size high
  w.U32(0x11111111);  // modified
  w.U32(0x01D9A111);
  w.Zeros(8);      // target modified
  w.U32(0x22222222);  // taken
  w.U32(0x01D9A222);
  w.I32(r.kind);
  w.U32(0x0090);   // flags: EXIF, date taken
  w.U32(0);        // thumbnail pointer
  w.I32(r.thumbBytes);
  w.I32(640);      // width
  w.I32(480);      // height
  w.I32(24);       // bits
  w.I32(-999);     // icon
  w.I32(-1);       // reserved
  w.I32(r.blobOffset);
  w.I32(r.blobLength);
  w.I32(slot);
  // The check value ties the place of the blob to the record: offset + length + 1989. A record
  // without a blob gets -1 + 0 + 1989 = 1988.
  w.I32(r.blobOffset + r.blobLength + 1989);
  w.I32(-1);       // description index
  w.I32(0);        // vanished
  w.I32(1);        // counted
  w.I32(slot);     // source index
  w.I32(2);        // rank
  w.Text("", 260); // voice note
  w.I32(0);        // EXIF read
  w.Zeros(76);
}

// The count is stored twice, as 32 bits at the end of the 28-byte header and as 16 bits right
// after it, so the records start at byte 30.
std::vector<uint8_t> GoldenInfo(const std::vector<GoldenRecord>& records) {
  FieldWriter w;
  w.Text("VMB_CACHE_INFO ", 16);
  w.U16(8);
  w.U16(5);
  w.U32(964);
  w.U32(static_cast<uint32_t>(records.size()));
  w.U16(static_cast<uint16_t>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) WriteRecord(w, records[i], static_cast<int32_t>(i));
  return w.bytes;
}

// Incompressible bytes, so a blob's length follows its DIB's size.
std::vector<uint8_t> NoiseDib(size_t size, uint32_t seed) {
  std::vector<uint8_t> dib(size);
  // The same size and seed give the same bytes, so tests build the expected thumbnail again
  // instead of keeping it. The shifts below would stay at zero for ever if x started there; the +
  // 1 prevents that for seed 0.
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : dib) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return dib;
}

// The compressed form as the cache would store it, needed where a test writes the blob file itself
// or has to know a blob's length beforehand.
std::vector<uint8_t> Blob(const std::vector<uint8_t>& dib) {
  std::vector<uint8_t> blob;
  EXPECT_TRUE(CompressBlob(dib, &blob));
  return blob;
}

std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // The buffer is sized from the file first, so the read asks for exactly that many bytes. A short
  // read sets the fail bit and is reported below.
  std::vector<uint8_t> bytes(fs::file_size(p));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(in.good()) << p;
  return bytes;
}

void WriteBytes(const fs::path& p, const std::vector<uint8_t>& b) {
  vmbtest::WriteFile(p, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

BROWSERITEM NamedItem(const std::string& name) {
  BROWSERITEM item;
  InitBrowserItem(&item);
  // snprintf cuts a name at the size of the field and still terminates it.
  std::snprintf(item.szName, sizeof(item.szName), "%s", name.c_str());
  item.nKind = BI_KIND_IMAGE;
  return item;
}

// Gives the item at `index` a copy of `dib` as its thumbnail.
void SetThumb(CBrowserItemArray& items, int32_t index, const std::vector<uint8_t>& dib) {
  // ASSERT returns only from this helper, which therefore has to be void. The calling test goes on
  // with the failure recorded.
  ASSERT_TRUE(SetBrowserItemThumb(items.GetItem(index), dib));
}

// Gives each test a scratch folder, as a path for looking at files and as a string with a closing
// slash for Open.
class ThumbnailCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = vmbtest::MakeScratchDir("cache");
    cacheFolder_ = dir_.string() + "/";
  }
  fs::path dir_;
  std::string cacheFolder_;
};

}  // namespace

TEST_F(ThumbnailCacheTest, GoldenIndexReadsAndRewritesByteForByte) {
  const auto golden = GoldenIndex();
  CACHEHEADER header;
  std::vector<CACHEFOLDERREC> records;
  ASSERT_TRUE(ParseIndex(golden, &header, &records));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].path, "/photos/holiday/Day 2/");
  EXPECT_EQ(records[1].entry, 3);
  EXPECT_EQ(records[1].size, 70000);
  // Encoding the parsed records has to give back the whole file, header included, so no stored
  // field may be lost in the record type.
  EXPECT_EQ(EncodeIndex(records), golden);

  // Through the cache: the next entry is number 4 and lands in slot 2.
  WriteBytes(dir_ / "vmcache.idx", golden);
  CThumbnailCache cache;
  ASSERT_TRUE(cache.Open(cacheFolder_, -1, FALSE));
  // The total is the sum of the recorded sizes, 4100 + 70000; the files of these entries do not
  // exist here.
  EXPECT_EQ(cache.GetTotalSize(), 74100);
  // A limit of -1 selects this default.
  EXPECT_EQ(cache.GetSizeLimit(), 2'000'000'000);
  ASSERT_TRUE(cache.OpenFolder("/photos/other", FALSE));
  // The folder was opened without a closing slash; the cache adds it, so both spellings name one
  // entry.
  EXPECT_EQ(cache.GetEntryFolder(), "/photos/other/");
  const auto written = ReadBytes(dir_ / "vmcache.idx");
  ASSERT_EQ(written.size(), 28u + 3 * 280);
  // The 560 bytes of the two old records must be unchanged after the third is added behind them.
  EXPECT_EQ(std::vector<uint8_t>(written.begin() + 28, written.begin() + 28 + 560),
            std::vector<uint8_t>(golden.begin() + 28, golden.end()));
  EXPECT_EQ(platform::LoadLE32(&written[24]), 3u);
  // Entry number of the record in slot 2, at 28 + 2 * 280 + 260 = 848. The highest number in use
  // was 3, so the new one is 4, which also names the file vm000004.inf.
  EXPECT_EQ(platform::LoadLE32(&written[28 + 560 + 260]), 4u);
  EXPECT_TRUE(fs::exists(dir_ / "vm000004.inf"));
}

TEST_F(ThumbnailCacheTest, GoldenInformationFileReadsAndRewritesByteForByte) {
  const auto dibA = NoiseDib(3000, 1);
  const auto blobA = Blob(dibA);
  const int32_t lenA = static_cast<int32_t>(blobA.size());
  const std::vector<GoldenRecord> recs = {
      {"IMG_0001.JPG", 1, 3000, 12, lenA},
      {"img_0001.jpg", 1, 0, -1, 0},   // another file: names match exactly
      {"clip.avi", 2, -1, -1, 0},
  };
  const auto golden = GoldenInfo(recs);
  ASSERT_EQ(golden.size(), 30u + 3 * 964);
  WriteBytes(dir_ / "vmcache.idx", GoldenIndex());
  WriteBytes(dir_ / "vm000000.inf", golden);
  // A blob file starts with 12 bytes: a magic word and the width and height of a cell. The first
  // blob therefore lies at offset 12, as the first golden record says.
  FieldWriter blobFile;
  blobFile.U32(0x00434D56);  // "VMC" and a NUL
  blobFile.U32(160);
  blobFile.U32(120);
  blobFile.bytes.insert(blobFile.bytes.end(), blobA.begin(), blobA.end());
  WriteBytes(dir_ / "vm000000.cah", blobFile.bytes);

  CThumbnailCache cache;
  ASSERT_TRUE(cache.Open(cacheFolder_, -1, FALSE));
  ASSERT_TRUE(cache.OpenFolder("/photos/holiday/", FALSE));
  int w = 0, h = 0;
  // The cell size comes from the blob file's header, not from a record.
  ASSERT_TRUE(cache.GetCellSize(&w, &h));
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 120);
  CBrowserItemArray items;
  ASSERT_TRUE(cache.ReadFolderItems(items, TRUE));
  ASSERT_EQ(items.GetSize(), 3);
  EXPECT_STREQ(items.GetItem(1)->szName, "img_0001.jpg");
  // Only item 0 has a blob, so the list of blobs in file order holds just its index.
  EXPECT_EQ(cache.BlobOrder(), std::vector<int32_t>{0});
  std::vector<uint8_t> dib;
  ASSERT_TRUE(cache.ReadThumbnail(items.GetItem(0)->nBlobOffset, &dib));
  EXPECT_EQ(dib, dibA);

  // The items are written back unchanged and the folder is closed before the comparison, so the
  // bytes compared are what reading and writing make of them.
  ASSERT_TRUE(cache.WriteFolderItems(items));
  cache.CloseFolder();
  EXPECT_EQ(ReadBytes(dir_ / "vm000000.inf"), golden);
  // The entry's size is what its files hold now.
  const int32_t expected = static_cast<int32_t>(golden.size() + blobFile.bytes.size());
  int32_t size = 0;
  ASSERT_TRUE(cache.GetFolderSize("/photos/holiday/", &size));
  EXPECT_EQ(size, expected);
  // The index claimed 4100 bytes for this folder. Closing replaced that with the real size of both
  // files, while the other folder keeps its recorded 70000.
  EXPECT_EQ(cache.GetTotalSize(), expected + 70000);
  CACHEHEADER header;
  std::vector<CACHEFOLDERREC> records;
  ASSERT_TRUE(ParseIndex(ReadBytes(dir_ / "vmcache.idx"), &header, &records));
  EXPECT_EQ(records[0].size, expected);
}

TEST_F(ThumbnailCacheTest, NewFolderGetsHeaderOnlyFilesAndKeepsTheInformationFile) {
  CThumbnailCache cache;
  ASSERT_TRUE(cache.Open(cacheFolder_, 1000, FALSE));
  ASSERT_TRUE(cache.OpenFolder("/p/a/", FALSE));
  ASSERT_TRUE(cache.OpenFolder("/p/b/", FALSE));  // closes a first
  // The second folder opened takes the next entry number, and its files are looked up by that
  // number.
  EXPECT_EQ(cache.Records()[1].entry, 1);
  // With no item written yet, the information file is just its 28-byte header, without the 16-bit
  // count, and the blob file is empty.
  EXPECT_EQ(fs::file_size(dir_ / "vm000001.inf"), 28u);
  EXPECT_EQ(fs::file_size(dir_ / "vm000001.cah"), 0u);
  cache.CloseFolder();
  // Closing deletes a blob file that never received a blob. The information file stays, so each of
  // the two entries counts 28 bytes, 56 together.
  EXPECT_FALSE(fs::exists(dir_ / "vm000001.cah"));
  EXPECT_TRUE(fs::exists(dir_ / "vm000001.inf"));
  EXPECT_EQ(cache.Records()[1].size, 28);
  EXPECT_EQ(cache.GetTotalSize(), 56);
  // "A" and "a" are two folders, never one entry.
  ASSERT_TRUE(cache.OpenFolder("/p/A/", FALSE));
  EXPECT_EQ(cache.Records().size(), 3u);
  cache.CloseFolder();
  EXPECT_EQ(cache.FindFolder("/p/A"), 2);
  // The answer 2 is for a folder without an entry of its own but with entries below it. An entry
  // that holds no thumbnails, as /p/a, gives 0.
  EXPECT_EQ(cache.HasCachedData("/p", FALSE), 2);
  EXPECT_EQ(cache.HasCachedData("/p/a", FALSE), 0);
}

TEST_F(ThumbnailCacheTest, StoresReadsAndReusesBlobPlaces) {
  CThumbnailCache cache;
  ASSERT_TRUE(cache.Open(cacheFolder_, -1, FALSE));
  ASSERT_TRUE(cache.OpenFolder("/pics/", FALSE));
  CBrowserItemArray items;
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) items.AddItem(NamedItem(n));

  // A DIB of exactly 64 KB takes two chunks, the second one empty.
  const auto big = NoiseDib(65536, 7);
  SetThumb(items, 0, big);
  ASSERT_TRUE(cache.StoreThumbnail(items, 0, 160, 120));
  const BROWSERITEM* a = items.GetItem(0);
  EXPECT_EQ(a->nBlobOffset, 12);
  EXPECT_EQ(a->nCacheSlot, 0);
  const auto blobFile = ReadBytes(dir_ / "vm000000.cah");
  EXPECT_EQ(platform::LoadLE32(&blobFile[12 + 12]), 2u);
  // A blob starts with 16 bytes, with the chunk count at 12. Each chunk then has its raw length,
  // its packed length and the packed bytes, so the first packed length lies 16 + 4 bytes into the
  // blob.
  const uint32_t firstPacked = platform::LoadLE32(&blobFile[12 + 16 + 4]);
  const size_t second = 12 + 16 + 8 + firstPacked;
  EXPECT_EQ(platform::LoadLE32(&blobFile[second]), 0u);
  // The recorded length covers everything: the 16-byte blob header, both 8-byte chunk headers and
  // both packed parts, even that of the empty chunk.
  EXPECT_EQ(a->nBlobLength, static_cast<int32_t>(16 + 8 + firstPacked + 8 + platform::LoadLE32(&blobFile[second + 4])));
  std::vector<uint8_t> dib;
  ASSERT_TRUE(cache.ReadThumbnail(a->nBlobOffset, &dib));
  EXPECT_EQ(dib, big);

  // Storing again with no other blob lands at 12 whatever the size.
  SetThumb(items, 0, NoiseDib(100, 8));
  ASSERT_TRUE(cache.StoreThumbnail(items, 0, 160, 120));
  EXPECT_EQ(items.GetItem(0)->nBlobOffset, 12);
  EXPECT_EQ(items.GetItem(0)->nCacheSlot, 0);

  // Gaps: A (b.jpg) B (c.jpg) C (d.jpg) in a row, then B dropped.
  const int32_t lenB = static_cast<int32_t>(Blob(NoiseDib(400, 2)).size());
  SetThumb(items, 1, NoiseDib(100, 1));
  SetThumb(items, 2, NoiseDib(400, 2));
  SetThumb(items, 3, NoiseDib(50, 3));
  for (int i : {1, 2, 3}) ASSERT_TRUE(cache.StoreThumbnail(items, i, 160, 120));
  // The offsets are noted before the drop, because dropping and storing change the items.
  const int32_t gapStart = items.GetItem(2)->nBlobOffset;
  const int32_t cOffset = items.GetItem(3)->nBlobOffset;
  ASSERT_EQ(cOffset, gapStart + lenB);
  // The item's own offset is cleared by the caller before DropThumbnail is called; the record on
  // disk is cleared by the call.
  items.GetItem(2)->nBlobOffset = -1;
  ASSERT_TRUE(cache.DropThumbnail(items.GetItem(2), TRUE));
  // Dropping with TRUE gives up the record as well, so the item no longer has a slot.
  EXPECT_EQ(items.GetItem(2)->nCacheSlot, -1);
  {
    // On disk at once: the record is free (no name) and names no blob,
    // while its neighbours are as they were.
    CBrowserItemArray onDisk;
    ASSERT_TRUE(ParseInfo(ReadBytes(dir_ / "vm000000.inf"), &onDisk));
    // Four records, because e.jpg has not been stored yet: a, b, the freed one and d.
    ASSERT_EQ(onDisk.GetSize(), 4);
    EXPECT_STREQ(onDisk.GetItem(2)->szName, "");
    EXPECT_EQ(onDisk.GetItem(2)->nBlobOffset, -1);
    EXPECT_STREQ(onDisk.GetItem(3)->szName, "d.jpg");
    EXPECT_EQ(onDisk.GetItem(3)->nBlobOffset, cOffset);
  }

  // A blob that fits the gap takes it; C stays.
  SetThumb(items, 4, NoiseDib(300, 4));
  ASSERT_TRUE(cache.StoreThumbnail(items, 4, 160, 120));
  EXPECT_EQ(items.GetItem(4)->nBlobOffset, gapStart);
  EXPECT_EQ(items.GetItem(4)->nCacheSlot, 2);  // the freed slot is reused
  EXPECT_EQ(items.GetItem(3)->nBlobOffset, cOffset);

  // One that does not fit moves C down over what is left and goes after it.
  SetThumb(items, 4, NoiseDib(350, 5));  // replaces E: its place is freed first
  ASSERT_TRUE(cache.StoreThumbnail(items, 4, 160, 120));
  EXPECT_EQ(items.GetItem(4)->nBlobOffset, gapStart);
  SetThumb(items, 2, NoiseDib(600, 6));
  ASSERT_TRUE(cache.StoreThumbnail(items, 2, 160, 120));
  // StoreThumbnail was asked to store item 2 but also changed the offset of item 3. Offsets copied
  // before a store may therefore be out of date after it.
  const int32_t movedC = items.GetItem(3)->nBlobOffset;
  EXPECT_EQ(movedC, gapStart + items.GetItem(4)->nBlobLength);
  // The order in the file is now a, b, e, d, c, with no space between e, d and c.
  EXPECT_EQ(items.GetItem(2)->nBlobOffset, movedC + items.GetItem(3)->nBlobLength);

  // Every thumbnail reads back from where its item says, after the moves
  // too, and the file agrees after a reopen.
  const std::vector<std::vector<uint8_t>> expected = {NoiseDib(100, 8), NoiseDib(100, 1), NoiseDib(600, 6),
                                                      NoiseDib(50, 3), NoiseDib(350, 5)};
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(cache.ReadThumbnail(items.GetItem(i)->nBlobOffset, &dib)) << i;
    EXPECT_EQ(dib, expected[i]) << i;
  }
  cache.CloseFolder();
  ASSERT_TRUE(cache.OpenFolder("/pics/", FALSE));
  CBrowserItemArray back;
  ASSERT_TRUE(cache.ReadFolderItems(back, TRUE));
  ASSERT_EQ(back.GetSize(), 5);
  // The records come back by slot and not in the order of the old array, since e.jpg took the slot
  // that c.jpg had. They are matched by name for that reason.
  for (int i = 0; i < 5; ++i) {
    const BROWSERITEM* item = back.GetItem(i);
    ASSERT_TRUE(cache.ReadThumbnail(item->nBlobOffset, &dib)) << item->szName;
    for (int j = 0; j < 5; ++j) {
      if (std::strcmp(items.GetItem(j)->szName, item->szName) == 0) {
        EXPECT_EQ(dib, expected[j]) << item->szName;
      }
    }
  }
}

// Runs a fixed series of stores and drops and checks the complete state on disk after each step,
// so a fault shows at the step that caused it. The map of live thumbnails is the model the files
// are compared with.
TEST_F(ThumbnailCacheTest, StoresAndDropsInAnyOrderKeepTheFilesReadableAndFillTheFirstGap) {
  CThumbnailCache cache;
  ASSERT_TRUE(cache.Open(cacheFolder_, -1, FALSE));
  ASSERT_TRUE(cache.OpenFolder("/gaps/", FALSE));
  CBrowserItemArray items;
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"}) items.AddItem(NamedItem(n));

  // Each step stores item `index` with a thumbnail of `size` bytes, or
  // drops its thumbnail when `size` is 0.
  struct Step {
    int index;
    size_t size;
  };
  const Step steps[] = {
      {0, 100}, {1, 400}, {2, 50},  {3, 700},  {4, 80},   // a row from the header on
      {1, 0},   {5, 200},                                 // drop b; f fits b's place
      {3, 0},   {1, 600},                                 // drop d; b fits d's place
      {0, 0},   {3, 1500},                                // drop a; d fits nowhere: all move down
      {0, 30},                                            // the end, after d
      {2, 900},                                           // c grows: its place is freed first
      {5, 0},   {4, 0},   {5, 60},  {4, 60},              // two gaps filled one after the other
      {0, 0},   {1, 0},   {2, 0},   {3, 0},   {4, 0},  {5, 0},  // empty
      {3, 120}, {1, 40},                                  // from the header again
  };
  std::map<int, std::vector<uint8_t>> live;  // index -> the thumbnail it has
  // A new seed for each store makes the thumbnails differ even at equal size, as with the two of
  // 60 bytes, so a mixed-up blob cannot pass.
  uint32_t seed = 1;
  int stepNo = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(stepNo++));
    // Where each blob was, as a read handed to another thread sees it.
    const uint64_t changesBefore = cache.BlobPlaceChanges();
    std::map<int, std::pair<int32_t, int32_t>> placesBefore;
    for (const auto& [i, unused] : live)
      placesBefore[i] = {items.GetItem(i)->nBlobOffset, items.GetItem(i)->nBlobLength};
    BROWSERITEM* item = items.GetItem(step.index);
    if (step.size == 0) {
      // As before, the offset is cleared first. With FALSE the record keeps its name and only
      // loses its blob, which the name lookup below relies on.
      item->nBlobOffset = -1;
      ASSERT_TRUE(cache.DropThumbnail(item, FALSE));
      live.erase(step.index);
    } else {
      const auto dib = NoiseDib(step.size, seed++);
      SetThumb(items, step.index, dib);
      ASSERT_TRUE(cache.StoreThumbnail(items, step.index, 160, 120));
      live[step.index] = dib;
      // Whatever lies before the new blob lies back to back from the
      // header: a gap before it large enough would have taken it.
      std::vector<std::pair<int32_t, int32_t>> before;
      for (const auto& [i, unused] : live) {
        const BROWSERITEM* other = items.GetItem(i);
        if (other->nBlobOffset < item->nBlobOffset) before.emplace_back(other->nBlobOffset, other->nBlobLength);
      }
      // Sorted by offset, the blobs before the new one can be walked from the end of the 12-byte
      // header, each having to start where the last one ended.
      std::sort(before.begin(), before.end());
      int64_t end = 12;
      for (const auto& [offset, length] : before) {
        EXPECT_EQ(offset, end);
        end = int64_t{offset} + length;
      }
      // The new blob starts right after that row: at 12 if nothing lies before it, otherwise at
      // the end of its last neighbour.
      EXPECT_EQ(item->nBlobOffset, end);
    }

    // The files as they stand on disk: every live record names its own
    // thumbnail, no two blobs overlap, and the dropped have no blob.
    CBrowserItemArray onDisk;
    ASSERT_TRUE(ParseInfo(ReadBytes(dir_ / "vm000000.inf"), &onDisk));
    const auto blobFile = ReadBytes(dir_ / "vm000000.cah");
    auto read = [&](uint64_t offset, void* buffer, size_t size) {
      // The offset is tested first so that the unsigned subtraction cannot wrap, and no sum of
      // offset and size is formed that could overflow.
      if (offset > blobFile.size() || blobFile.size() - offset < size) return false;
      std::memcpy(buffer, blobFile.data() + offset, size);
      return true;
    };
    std::vector<std::pair<int32_t, int32_t>> places;
    for (int32_t r = 0; r < onDisk.GetSize(); ++r) {
      const BROWSERITEM* record = onDisk.GetItem(r);
      int index = -1;
      for (int i = 0; i < items.GetSize(); ++i) {
        if (std::strcmp(items.GetItem(i)->szName, record->szName) == 0) index = i;
      }
      // Each record on disk must carry the name of a known item, dropped items included.
      ASSERT_GE(index, 0) << record->szName;
      if (!live.count(index)) {
        EXPECT_EQ(record->nBlobOffset, -1) << record->szName;
        continue;
      }
      EXPECT_EQ(record->nBlobOffset, items.GetItem(index)->nBlobOffset) << record->szName;
      std::vector<uint8_t> dib;
      // Decodes from the bytes of the file without going through the cache, so wrong data on disk
      // cannot be hidden by something the cache still holds in memory.
      ASSERT_TRUE(DecodeBlob(read, blobFile.size(), static_cast<uint64_t>(record->nBlobOffset), &dib))
          << record->szName;
      EXPECT_EQ(dib, live[index]) << record->szName;
      places.emplace_back(record->nBlobOffset, record->nBlobLength);
    }
    std::sort(places.begin(), places.end());
    // Gaps between blobs are allowed here; only an overlap fails.
    for (size_t k = 1; k < places.size(); ++k) EXPECT_LE(places[k - 1].first + places[k - 1].second, places[k].first);

    // Unless the count of place changes moved, a blob read by its place
    // before the step still gives its item's thumbnail.
    if (cache.BlobPlaceChanges() == changesBefore) {
      for (const auto& [i, place] : placesBefore) {
        std::vector<uint8_t> blob, dib;
        ASSERT_TRUE(CThumbnailCache::ReadBlobFrom(cache.BlobFile().get(), place.first, place.second, &blob));
        ASSERT_TRUE(DecodeBlobBytes(blob, &dib));
        EXPECT_EQ(dib, live[i]) << items.GetItem(i)->szName;
      }
    }
  }

  // A reader keeps the blob file it was given when the cache closes it.
  items.GetItem(1)->nBlobOffset = -1;
  ASSERT_TRUE(cache.DropThumbnail(items.GetItem(1), FALSE));
  const BROWSERITEM* kept = items.GetItem(3);
  // Holding this handle keeps the file readable for the static ReadBlobFrom, which needs no open
  // entry.
  const auto file = cache.BlobFile();
  const uint64_t changes = cache.BlobPlaceChanges();
  cache.CloseFolder();
  // Closing counts as a change too, which tells a reader that its noted places no longer belong to
  // the open entry.
  EXPECT_NE(cache.BlobPlaceChanges(), changes);
  std::vector<uint8_t> blob, dib;
  ASSERT_TRUE(CThumbnailCache::ReadBlobFrom(file.get(), kept->nBlobOffset, kept->nBlobLength, &blob));
  ASSERT_TRUE(DecodeBlobBytes(blob, &dib));
  EXPECT_EQ(dib, live[3]);
}

TEST_F(ThumbnailCacheTest, ItemWithoutPossibleThumbnailIsRecordedWithoutBlob) {
  CThumbnailCache cache;
  ASSERT_TRUE(cache.Open(cacheFolder_, -1, FALSE));
  ASSERT_TRUE(cache.OpenFolder("/pics/", FALSE));
  CBrowserItemArray items;
  items.AddItem(NamedItem("broken.jpg"));
  // An item known to have no thumbnail can be stored too. The record then keeps that state, so it
  // is still known after the folder is opened again.
  ClearBrowserItemThumb(items.GetItem(0), BrowserThumbState::kUnavailable);
  ASSERT_TRUE(cache.StoreThumbnail(items, 0, 96, 96));
  EXPECT_EQ(items.GetItem(0)->nBlobOffset, -1);
  cache.CloseFolder();
  ASSERT_TRUE(cache.OpenFolder("/pics/", FALSE));
  CBrowserItemArray back;
  ASSERT_TRUE(cache.ReadFolderItems(back, TRUE));
  ASSERT_EQ(back.GetSize(), 1);
  EXPECT_EQ(back.GetItem(0)->thumb.State(), BrowserThumbState::kUnavailable);
  // No blob, so the check value is -1 + 0 + 1989.
  EXPECT_EQ(back.GetItem(0)->nCheck, 1988);
}

TEST_F(ThumbnailCacheTest, DamagedInformationFilesAreDroppedOrTrimmed) {
  const auto blob = Blob(NoiseDib(200, 1));
  const int32_t len = static_cast<int32_t>(blob.size());
  // A hand-made header with a cell size of 96 by 96, followed by the same blob twice. The valid
  // places are thus 12 and 12 + len, and the file ends at 12 + 2 * len.
  std::vector<uint8_t> blobFile = {'V', 'M', 'C', 0, 96, 0, 0, 0, 96, 0, 0, 0};
  blobFile.insert(blobFile.end(), blob.begin(), blob.end());
  blobFile.insert(blobFile.end(), blob.begin(), blob.end());

  struct Case {
    const char* what;
    std::vector<uint8_t> info;
    bool read;
    std::vector<int32_t> offsets;  // blob offsets after reading
    std::vector<std::string> names;
  };
  auto goodPair = GoldenInfo({{"a.jpg", 1, 200, 12, len}, {"b.jpg", 1, 200, 12 + len, len}});
  // The second blob starts one byte before the first one ends.
  auto overlap = GoldenInfo({{"a.jpg", 1, 200, 12, len}, {"b.jpg", 1, 200, 12 + len - 1, len}});
  // The second blob is recorded one byte longer than what the file still holds.
  auto outside = GoldenInfo({{"a.jpg", 1, 200, 12, len}, {"b.jpg", 1, 200, 12 + len, len + 1}});
  auto badCheck = goodPair;
  // Check value of the second record: 30 bytes of header and count, one whole record, then offset
  // 600. One wrong value refuses the whole file, whereas a bad place costs only its own record.
  platform::StoreLE32(&badCheck[30 + 964 + 600], 5);
  auto countTooLarge = goodPair;
  // Sets the 16-bit count to 3 in a file that holds two records.
  platform::StoreLE16(&countTooLarge[28], 3);
  auto headerOnly = std::vector<uint8_t>(goodPair.begin(), goodPair.begin() + 28);
  const std::vector<Case> cases = {
      {"intact", goodPair, true, {12, 12 + len}, {"a.jpg", "b.jpg"}},
      {"overlapping blobs: the later one goes", overlap, true, {12, -1}, {"a.jpg", ""}},
      {"blob past the file's end", outside, true, {12, -1}, {"a.jpg", ""}},
      {"wrong check value", badCheck, false, {}, {}},
      {"count beyond the file", countTooLarge, false, {}, {}},
      {"header without count", headerOnly, false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir_ / "cache" / c.what;
    fs::create_directories(folder);
    WriteBytes(folder / "vm.inf", c.info);
    WriteBytes(folder / "vm.cah", blobFile);
    CThumbnailCache cache;
    ASSERT_TRUE(cache.Open("", -1, TRUE));
    ASSERT_TRUE(cache.OpenFolder(folder.string(), TRUE));
    CBrowserItemArray items;
    // An item already in the array shows that reading empties it first, even when the file is then
    // refused and the expected size is 0.
    items.AddItem(NamedItem("stale"));
    EXPECT_EQ(cache.ReadFolderItems(items, TRUE) != FALSE, c.read);
    ASSERT_EQ(items.GetSize(), static_cast<int32_t>(c.offsets.size()));
    for (size_t i = 0; i < c.offsets.size(); ++i) {
      EXPECT_EQ(items.GetItem(static_cast<int32_t>(i))->nBlobOffset, c.offsets[i]);
      EXPECT_EQ(items.GetItem(static_cast<int32_t>(i))->szName, c.names[i]);
    }
  }
}

TEST(ThumbnailBlob, DamagedBlobsAreRefused) {
  // 70000 bytes make two chunks, 65536 and 4464, so that damage can be done to a chunk that is not
  // the first.
  const auto dib = NoiseDib(70000, 3);
  std::vector<uint8_t> good = {'V', 'M', 'C', 0, 1, 0, 0, 0, 1, 0, 0, 0};
  const auto blob = Blob(dib);
  good.insert(good.end(), blob.begin(), blob.end());
  const size_t b = 12;
  const uint32_t packed0 = platform::LoadLE32(&good[b + 20]);
  // Start of the second chunk: blob header, header of the first chunk, then its packed bytes.
  const size_t chunk1 = b + 16 + 8 + packed0;

  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    uint64_t offset;
  };
  // Each case changes one field or passes another offset. The raw length 65537 is one above the
  // limit for a chunk, and 100 in the second chunk makes the sum 65636 instead of 70000.
  const std::vector<Case> cases = {
      {"intact", [](auto&) {}, 12},
      {"wrong magic", [&](auto& f) { f[b] = 'X'; }, 12},
      {"offset inside the file header", [](auto&) {}, 4},
      {"offset past the end", [](auto&) {}, 1 << 20},
      {"chunk count disagrees with the size", [&](auto& f) { platform::StoreLE32(&f[b + 12], 3); }, 12},
      {"size of zero", [&](auto& f) { platform::StoreLE32(&f[b + 8], 0); }, 12},
      {"huge size", [&](auto& f) { platform::StoreLE32(&f[b + 8], 0xFFFFFFF0u); }, 12},
      {"chunk longer than 64 KB", [&](auto& f) { platform::StoreLE32(&f[b + 16], 65537); }, 12},
      {"chunk lengths do not add up", [&](auto& f) { platform::StoreLE32(&f[chunk1], 100); }, 12},
      {"compressed chunk beyond the work buffer", [&](auto& f) { platform::StoreLE32(&f[b + 20], 102401); }, 12},
      {"compressed chunk beyond the file", [&](auto& f) { platform::StoreLE32(&f[chunk1 + 4], 90000); }, 12},
      {"cut off", [&](auto& f) { f.resize(f.size() - 3); }, 12},
      {"damaged stream", [&](auto& f) { f[b + 30] ^= 0xFF; }, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages its own copy, so the changes do not add up. The reader below sees that
    // copy by reference, after the damage is done.
    auto file = good;
    c.damage(file);
    auto read = [&](uint64_t offset, void* buffer, size_t size) {
      if (offset > file.size() || file.size() - offset < size) return false;
      std::memcpy(buffer, file.data() + offset, size);
      return true;
    };
    std::vector<uint8_t> out;
    const bool ok = DecodeBlob(read, file.size(), c.offset, &out);
    EXPECT_EQ(ok, std::string(c.what) == "intact");
    if (ok) {
      EXPECT_EQ(out, dib);
    } else {
      // A refused blob leaves no partly decoded bytes in the output, even if the first chunk was
      // sound.
      EXPECT_TRUE(out.empty());
    }
  }
}

TEST_F(ThumbnailCacheTest, EvictionDropsTheOldestFoldersButNeverTheOpenOne) {
  CThumbnailCache cache;
  ASSERT_TRUE(cache.Open(cacheFolder_, -1, FALSE));
  CBrowserItemArray items;
  items.AddItem(NamedItem("x.jpg"));
  SetThumb(items, 0, NoiseDib(400, 1));
  for (const char* f : {"/e/1/", "/e/2/", "/e/3/"}) {
    ASSERT_TRUE(cache.OpenFolder(f, FALSE));
    // The slot still refers to the folder stored before. Clearing it makes the item a new record
    // in this one.
    items.GetItem(0)->nCacheSlot = -1;
    ASSERT_TRUE(cache.StoreThumbnail(items, 0, 96, 96));
    cache.CloseFolder();
  }
  ASSERT_EQ(cache.Records().size(), 3u);
  const int32_t each = cache.Records()[0].size;
  EXPECT_GT(each, 500);
  // The three folders hold the same single thumbnail, so their sizes are equal.
  EXPECT_EQ(cache.GetTotalSize(), 3 * each);

  // A new limit while /e/2/ is open evicts the others, oldest first.
  ASSERT_TRUE(cache.OpenFolder("/e/2/", FALSE));
  cache.SetSizeLimit(1);
  // Smaller limits are raised to 1000 bytes. One entry is already larger: 994 bytes of information
  // file, 12 of blob header and the blob.
  EXPECT_EQ(cache.GetSizeLimit(), 1000);
  ASSERT_EQ(cache.Records().size(), 1u);
  EXPECT_EQ(cache.Records()[0].path, "/e/2/");
  // Entries 0 and 2 lose their files, while entry 1 belongs to the open folder and keeps them,
  // although it exceeds the limit alone.
  EXPECT_FALSE(fs::exists(dir_ / "vm000000.inf"));
  EXPECT_FALSE(fs::exists(dir_ / "vm000002.cah"));
  EXPECT_TRUE(fs::exists(dir_ / "vm000001.cah"));
  // Closed, it goes too, being larger than the limit alone.
  cache.CloseFolder();
  EXPECT_TRUE(cache.Records().empty());
  EXPECT_EQ(cache.GetTotalSize(), 0);
  CACHEHEADER header;
  std::vector<CACHEFOLDERREC> records;
  // The index on disk has to agree with the records in memory, not only the files that were
  // deleted.
  ASSERT_TRUE(ParseIndex(ReadBytes(dir_ / "vmcache.idx"), &header, &records));
  EXPECT_TRUE(records.empty());
}

// Two users of one cache folder (two caches here, whose locks are as apart
// as two processes'; the filler tests run real ones): each change of the
// index starts from the index on disk, and an open entry is its user's alone.
TEST_F(ThumbnailCacheTest, TwoUsersShareTheIndexButNeverAnOpenEntry) {
  CThumbnailCache a, b;
  ASSERT_TRUE(a.Open(cacheFolder_, -1, FALSE));
  ASSERT_TRUE(b.Open(cacheFolder_, -1, FALSE));
  CBrowserItemArray items;
  items.AddItem(NamedItem("x.jpg"));
  const auto dib = NoiseDib(400, 1);
  SetThumb(items, 0, dib);
  ASSERT_TRUE(a.OpenFolder("/s/a/", FALSE));
  ASSERT_TRUE(a.StoreThumbnail(items, 0, 96, 96));
  // b read the index before a added its folder, yet its folder gets the
  // next entry, and both records stay.
  ASSERT_TRUE(b.OpenFolder("/s/b/", FALSE));
  // Checked first because a negative result would be used as an index on the next line.
  ASSERT_GE(b.FindFolder("/s/b/"), 0);
  // Entry 0 was given out by the other cache after this one had read the index; taking it again
  // would put two folders on the same files.
  EXPECT_EQ(b.Records()[b.FindFolder("/s/b/")].entry, 1);
  items.GetItem(0)->nCacheSlot = -1;
  ASSERT_TRUE(b.StoreThumbnail(items, 0, 96, 96));
  b.CloseFolder();
  CACHEHEADER header;
  std::vector<CACHEFOLDERREC> records;
  ASSERT_TRUE(ParseIndex(ReadBytes(dir_ / "vmcache.idx"), &header, &records));
  EXPECT_EQ(records.size(), 2u);

  // While a has its entry open, b can neither open, read, remove nor evict it.
  std::vector<uint8_t> read;
  EXPECT_FALSE(b.OpenFolder("/s/a/", FALSE));
  EXPECT_FALSE(b.PeekThumbnail("/s/a/", "x.jpg", FALSE, &read));
  EXPECT_FALSE(b.RemoveFolder("/s/a/", FALSE, FALSE));
  // The limit forces eviction, but only the closed entry 1 can go. The entry the other cache has
  // open stays, even though the total is then still above the limit.
  b.SetSizeLimit(1);
  ASSERT_EQ(b.Records().size(), 1u);
  EXPECT_EQ(b.Records()[0].path, "/s/a/");
  EXPECT_TRUE(fs::exists(dir_ / "vm000000.cah"));
  EXPECT_FALSE(fs::exists(dir_ / "vm000001.cah"));
  // a itself still reads it, through its open entry too.
  EXPECT_TRUE(a.PeekThumbnail("/s/a/", "x.jpg", FALSE, &read));
  EXPECT_EQ(read, dib);

  // Closed by a, the entry is free for b.
  a.CloseFolder();
  // The thumbnail is read by folder and item name, without opening the entry first.
  EXPECT_TRUE(b.PeekThumbnail("/s/a/", "x.jpg", FALSE, &read));
  EXPECT_EQ(read, dib);
  EXPECT_TRUE(b.OpenFolder("/s/a/", FALSE));
  b.CloseFolder();
}

// An index with version 9 is treated as holding no records, yet it is not replaced: a change
// writes only the record concerned and leaves the header and the other records alone.
TEST_F(ThumbnailCacheTest, NewerIndexIsNotReadAndChangesGoInPlace) {
  auto newer = GoldenIndex();
  platform::StoreLE16(&newer[16], 9);
  WriteBytes(dir_ / "vmcache.idx", newer);
  CThumbnailCache cache;
  ASSERT_TRUE(cache.Open(cacheFolder_, -1, FALSE));
  EXPECT_TRUE(cache.Records().empty());
  ASSERT_TRUE(cache.OpenFolder("/n/", FALSE));
  cache.CloseFolder();
  const auto after = ReadBytes(dir_ / "vmcache.idx");
  ASSERT_EQ(after.size(), newer.size());  // the new record took the free slot 0
  // The version is still 9, so a program that knows this version can go on reading the file.
  EXPECT_EQ(platform::LoadLE16(&after[16]), 9);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&after[28])), "/n/");
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 28 + 280, after.end()),
            std::vector<uint8_t>(newer.begin() + 28 + 280, newer.end()));
}

TEST_F(ThumbnailCacheTest, DamagedIndexRecordsAreSkipped) {
  auto index = GoldenIndex();
  FieldWriter extra;
  extra.Text("/photos/holiday/", 260);  // the same folder again
  extra.I32(9);
  extra.Zeros(8);
  extra.I32(10);
  extra.I32(2);
  extra.Text("/x/", 260);  // shares entry 3
  extra.I32(3);
  extra.Zeros(8);
  extra.I32(10);
  extra.I32(3);
  extra.Text("/y/", 260);  // entry number with more than six digits
  extra.I32(1000000);
  extra.Zeros(8);
  extra.I32(10);
  extra.I32(4);
  index.insert(index.end(), extra.bytes.begin(), extra.bytes.end());
  // The count of 40 is cut down to the 5 records the file really holds. Of those, three are
  // skipped: a repeated folder, a repeated entry number and a number that does not fit six digits.
  platform::StoreLE32(&index[24], 40);  // more than the file holds
  CACHEHEADER header;
  std::vector<CACHEFOLDERREC> records;
  ASSERT_TRUE(ParseIndex(index, &header, &records));
  EXPECT_EQ(records.size(), 2u);
  EXPECT_EQ(header.count, 5u);

  // The oldest layout: a count and records without their slot.
  FieldWriter old;
  old.U32(1);
  old.Text("/old/", 260);
  // This record is 260 + 4 + 8 + 4 = 276 bytes, four fewer than the present one. The file has no
  // version of its own; the parser reports it as version 7.
  old.I32(5);
  old.Zeros(8);
  old.I32(300);
  ASSERT_TRUE(ParseIndex(old.bytes, &header, &records));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].entry, 5);
  EXPECT_EQ(header.version, 7);
  EXPECT_EQ(header.recordSize, 276u);
}

TEST_F(ThumbnailCacheTest, InFolderModeKeepsFilesInTheFolderAndNoIndex) {
  const fs::path photos = dir_ / "Photos";
  fs::create_directories(photos);
  CThumbnailCache cache;
  // The limit of 1 would evict at once in a shared cache folder; here it has to have no effect.
  ASSERT_TRUE(cache.Open(cacheFolder_, 1, TRUE));
  ASSERT_TRUE(cache.OpenFolder(photos.string(), TRUE));
  CBrowserItemArray items;
  items.AddItem(NamedItem("a.jpg"));
  SetThumb(items, 0, NoiseDib(5000, 1));
  ASSERT_TRUE(cache.StoreThumbnail(items, 0, 96, 96));
  cache.CloseFolder();
  EXPECT_TRUE(fs::exists(photos / "vm.inf"));
  EXPECT_TRUE(fs::exists(photos / "vm.cah"));
  EXPECT_FALSE(fs::exists(dir_ / "vmcache.idx"));
  EXPECT_EQ(cache.Records().size(), 1u);  // no eviction in this mode

  // A folder copied from elsewhere with upper-case side files keeps them.
  const fs::path copied = dir_ / "Copied";
  fs::create_directories(copied);
  // Both files are renamed to upper case, and the cache must find them instead of starting a
  // second pair in lower case.
  fs::rename(photos / "vm.inf", copied / "VM.INF");
  fs::rename(photos / "vm.cah", copied / "VM.CAH");
  CThumbnailCache other;
  ASSERT_TRUE(other.Open("", -1, TRUE));
  ASSERT_TRUE(other.OpenFolder(copied.string(), TRUE));
  CBrowserItemArray back;
  ASSERT_TRUE(other.ReadFolderItems(back, TRUE));
  ASSERT_EQ(back.GetSize(), 1);
  std::vector<uint8_t> dib;
  ASSERT_TRUE(other.ReadThumbnail(back.GetItem(0)->nBlobOffset, &dib));
  EXPECT_EQ(dib, NoiseDib(5000, 1));
  other.CloseFolder();
  EXPECT_FALSE(fs::exists(copied / "vm.inf"));
}

// The cache files a browsed folder keeps are never written out of it
// through a link (a folder from an archive holding "vm.cah -> ~/.bashrc"):
// the cache is not kept there and nothing outside changes. A link to a file
// in the folder is used.
TEST_F(ThumbnailCacheTest, InFolderCacheFilesAreNeverWrittenThroughALinkOutOfTheFolder) {
  // Lies beside the Photos folder, so that "../home/victim" in a link leads out of the folder and
  // into this one.
  const fs::path home = dir_ / "home";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // (name in the folder, what it holds)
    bool cached;
  };
  const Case cases[] = {
      {"information file out", {{"vm.inf", "../home/victim"}}, false},
      {"blob file out", {{"vm.cah", "../home/victim"}}, false},
      {"blob file in the folder", {{"vm.cah", "blobs.dat"}}, true},
      {"dangling blob file", {{"vm.cah", "missing.dat"}}, false},
      {"blob file loop", {{"vm.cah", "loop.dat"}, {"loop.dat", "vm.cah"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir_ / "Photos";
    // Both folders are built afresh for each case, so links and files of the last one cannot
    // decide the result.
    fs::remove_all(folder);
    fs::remove_all(home);
    fs::create_directories(folder);
    fs::create_directories(home);
    const std::vector<uint8_t> precious = {'k', 'e', 'e', 'p'};
    WriteBytes(home / "victim", precious);
    // An empty file inside the folder, the target for the one case in which the link is to be
    // used.
    WriteBytes(folder / "blobs.dat", {});
    for (const auto& [at, text] : c.links) fs::create_symlink(text, folder / at);
    CThumbnailCache cache;
    ASSERT_TRUE(cache.Open("", -1, TRUE));
    // Refusing to open the folder and refusing to store both count as not cached; the test does
    // not fix which of them happens.
    bool cached = false;
    if (cache.OpenFolder(folder.string(), TRUE)) {
      CBrowserItemArray items;
      items.AddItem(NamedItem("a.jpg"));
      SetThumb(items, 0, NoiseDib(500, 1));
      cached = cache.StoreThumbnail(items, 0, 96, 96) != FALSE;
      cache.CloseFolder();
    }
    EXPECT_EQ(cached, c.cached);
    EXPECT_EQ(ReadBytes(home / "victim"), precious);
    // Exactly one file in the outer folder: nothing was created there either.
    EXPECT_EQ(std::distance(fs::directory_iterator(home), fs::directory_iterator()), 1);
    // The links still exist with their old text, so the cache did not replace them with files of
    // its own.
    for (const auto& [at, text] : c.links) EXPECT_EQ(fs::read_symlink(folder / at), text);
    // The thumbnail went through the link: 500 incompressible bytes plus the headers are more than
    // 500.
    if (c.cached) EXPECT_GT(fs::file_size(folder / "blobs.dat"), 500u);
  }
}

// The 16-bit count can state up to 65534 records. The value 0xFFFF is a marker that a 32-bit count
// follows, so the 65535th record changes the layout.
TEST_F(ThumbnailCacheTest, PastTheShortCountTheFileIsRewrittenInTheWideForm) {
  CThumbnailCache cache;
  ASSERT_TRUE(cache.Open(cacheFolder_, -1, FALSE));
  ASSERT_TRUE(cache.OpenFolder("/many/", FALSE));
  CBrowserItemArray items;
  ASSERT_TRUE(items.SetSize(65534));
  for (int32_t i = 0; i < items.GetSize(); ++i) {
    std::snprintf(items.GetItem(i)->szName, 260, "%06d.jpg", i);
  }
  ASSERT_TRUE(cache.WriteFolderItems(items));
  // Still the short form: 28 bytes of header, 2 of count, then the records.
  EXPECT_EQ(fs::file_size(dir_ / "vm000000.inf"), 30u + 65534u * 964);
  items.AddItem(NamedItem("last.jpg"));
  SetThumb(items, 65534, NoiseDib(64, 9));
  // Adding one record moves all others by four bytes, because they now start at 34 instead of 30.
  // That is why the whole file is rewritten.
  ASSERT_TRUE(cache.StoreThumbnail(items, 65534, 96, 96));
  const auto bytes = ReadBytes(dir_ / "vm000000.inf");
  ASSERT_EQ(bytes.size(), 34u + 65535u * 964);
  // The marker in the short count, with the true number right behind it.
  EXPECT_EQ(platform::LoadLE16(&bytes[28]), 0xFFFF);
  EXPECT_EQ(platform::LoadLE32(&bytes[30]), 65535u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[34 + 65534u * 964]), "last.jpg");
  cache.CloseFolder();
  ASSERT_TRUE(cache.OpenFolder("/many/", FALSE));
  CBrowserItemArray back;
  ASSERT_TRUE(cache.ReadFolderItems(back, TRUE));
  ASSERT_EQ(back.GetSize(), 65535);
  std::vector<uint8_t> dib;
  ASSERT_TRUE(cache.ReadThumbnail(back.GetItem(65534)->nBlobOffset, &dib));
  EXPECT_EQ(dib, NoiseDib(64, 9));
}

TEST_F(ThumbnailCacheTest, RemoveFolderWithAndWithoutItsRecords) {
  CThumbnailCache cache;
  ASSERT_TRUE(cache.Open(cacheFolder_, -1, FALSE));
  CBrowserItemArray items;
  items.AddItem(NamedItem("a.jpg"));
  SetThumb(items, 0, NoiseDib(500, 1));
  for (const char* f : {"/r/keep/", "/r/gone/"}) {
    ASSERT_TRUE(cache.OpenFolder(f, FALSE));
    items.GetItem(0)->nCacheSlot = -1;
    ASSERT_TRUE(cache.StoreThumbnail(items, 0, 96, 96));
    cache.CloseFolder();
  }
  EXPECT_EQ(cache.HasCachedData("/r/keep", FALSE), 1);
  // With TRUE as second argument, only the thumbnails go and the information file stays. With
  // FALSE, the entry and both of its files go.
  ASSERT_TRUE(cache.RemoveFolder("/r/keep/", TRUE, FALSE));
  ASSERT_TRUE(cache.RemoveFolder("/r/gone/", FALSE, FALSE));
  EXPECT_FALSE(fs::exists(dir_ / "vm000000.cah"));
  EXPECT_FALSE(fs::exists(dir_ / "vm000001.inf"));
  ASSERT_EQ(cache.Records().size(), 1u);
  // What is left of the kept folder is one record and the 30 bytes before it, 994 in all; the
  // index has to follow at once, without opening the folder.
  EXPECT_EQ(cache.Records()[0].size, 30 + 964);
  EXPECT_EQ(cache.GetTotalSize(), 30 + 964);
  EXPECT_EQ(cache.HasCachedData("/r/keep", FALSE), 0);
  ASSERT_TRUE(cache.OpenFolder("/r/keep/", FALSE));
  CBrowserItemArray back;
  ASSERT_TRUE(cache.ReadFolderItems(back, TRUE));
  ASSERT_EQ(back.GetSize(), 1);
  EXPECT_STREQ(back.GetItem(0)->szName, "a.jpg");
  // The kept record no longer claims a thumbnail, so it cannot point into the deleted blob file.
  EXPECT_EQ(back.GetItem(0)->nBlobOffset, -1);
  EXPECT_EQ(back.GetItem(0)->thumb.ByteCount(), 0);
}

TEST_F(ThumbnailCacheTest, ChangingTheCacheFolderTakesItsIndexAndReopensTheEntry) {
  const fs::path other = vmbtest::MakeScratchDir("other");
  WriteBytes(other / "vmcache.idx", GoldenIndex());
  CThumbnailCache cache;
  ASSERT_TRUE(cache.Open(cacheFolder_, -1, FALSE));
  ASSERT_TRUE(cache.OpenFolder("/s/", FALSE));
  cache.SetCacheFolder(cacheFolder_, FALSE);  // the same folder: nothing happens
  EXPECT_EQ(cache.GetEntryFolder(), "/s/");
  // The open folder moves along: its entry is opened again in the new cache folder, under the
  // index found there.
  cache.SetCacheFolder(other.string(), FALSE);
  EXPECT_EQ(cache.GetEntryFolder(), "/s/");
  ASSERT_EQ(cache.Records().size(), 3u);
  EXPECT_EQ(cache.Records()[2].entry, 4);  // never on top of entry 0 or 3
  EXPECT_TRUE(fs::exists(other / "vm000004.inf"));
}

TEST_F(ThumbnailCacheTest, OlderInformationFilesAreConvertedWhenOpened) {
  // The oldest layout: a 2-byte count and 600-byte records, blob offset at 584.
  FieldWriter oldest;
  oldest.U16(3);
  // The oldest layout stores no blob length. It is taken from the distance to the next offset: 500
  // - 12 = 488 and 900 - 500 = 400. The third record has no next one and is missing from the
  // expected result.
  for (int32_t offset : {12, 500, 900}) {
    // Remembers where the record starts, because the fields are then set by offset inside the
    // zeros just appended.
    const size_t at = oldest.bytes.size();
    oldest.Text("old" + std::to_string(offset) + ".jpg", 260);
    oldest.Text("ignored", 260);
    oldest.Zeros(600 - 520);
    platform::StoreLE32(&oldest.bytes[at + 520], 777);     // size
    platform::StoreLE32(&oldest.bytes[at + 552], 1);       // kind
    platform::StoreLE32(&oldest.bytes[at + 568], 320);     // width
    platform::StoreLE32(&oldest.bytes[at + 584], static_cast<uint32_t>(offset));
    platform::StoreLE32(&oldest.bytes[at + 596], 1);       // counted
  }
  // The 8.0 layout: the current header with sub-version 0 and 620-byte records.
  FieldWriter v80;
  v80.Text("VMB_CACHE_INFO ", 16);
  v80.U16(8);
  v80.U16(0);
  v80.U32(620);
  v80.U32(1);
  v80.U16(1);
  {
    const size_t at = v80.bytes.size();
    v80.Text("eighty.jpg", 260);
    v80.Text("target", 260);
    v80.Zeros(620 - 520);
    platform::StoreLE32(&v80.bytes[at + 552], 2);
    platform::StoreLE32(&v80.bytes[at + 560], 0xDEADBEEF);  // an old pointer
    // Thumbnail bytes, which are expected at the same offset after the conversion.
    platform::StoreLE32(&v80.bytes[at + 564], 1234);
    platform::StoreLE32(&v80.bytes[at + 584], 55);
    platform::StoreLE32(&v80.bytes[at + 588], 0xFFFFFFFF);
    platform::StoreLE32(&v80.bytes[at + 596], 9);
    platform::StoreLE32(&v80.bytes[at + 600], 1988);
    platform::StoreLE32(&v80.bytes[at + 616], 0x77777777);  // not taken over
  }
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<std::string> names;
    std::vector<int32_t> offsets;
    std::vector<int32_t> lengths;
  };
  const std::vector<Case> cases = {
      {"oldest", oldest.bytes, {"old12.jpg", "old500.jpg"}, {12, 500}, {488, 400}},
      {"8.0", v80.bytes, {"eighty.jpg"}, {-1}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir_ / c.what;
    fs::create_directories(folder);
    WriteBytes(folder / "vm.inf", c.file);
    // A blob file long enough for every old blob.
    WriteBytes(folder / "vm.cah", std::vector<uint8_t>(2000, 0));
    CThumbnailCache cache;
    ASSERT_TRUE(cache.Open("", -1, TRUE));
    ASSERT_TRUE(cache.OpenFolder(folder.string(), TRUE));
    const auto converted = ReadBytes(folder / "vm.inf");
    // Opening alone converts the file, before any item is read or written: each record is now 964
    // bytes long.
    ASSERT_EQ(converted.size(), 30 + c.names.size() * 964);
    EXPECT_EQ(platform::LoadLE16(&converted[18]), 5);
    for (size_t i = 0; i < c.names.size(); ++i) {
      const uint8_t* r = &converted[30 + i * 964];
      EXPECT_STREQ(reinterpret_cast<const char*>(r), c.names[i].c_str());
      // The second text field is expected to repeat the name; the old contents, "ignored" and
      // "target", are not taken over.
      EXPECT_STREQ(reinterpret_cast<const char*>(r + 260), c.names[i].c_str());
      EXPECT_EQ(static_cast<int32_t>(platform::LoadLE32(r + 588)), c.offsets[i]);
      EXPECT_EQ(static_cast<int32_t>(platform::LoadLE32(r + 592)), c.lengths[i]);
      // The check value is computed anew from the converted place: 12 + 488 + 1989 = 2489 for the
      // first old record, and 1988 for the one without a blob.
      EXPECT_EQ(static_cast<int32_t>(platform::LoadLE32(r + 600)), c.offsets[i] + c.lengths[i] + 1989);
      // A stored pointer means nothing in another process, so 0xDEADBEEF has to become 0.
      EXPECT_EQ(platform::LoadLE32(r + 560), 0u);
      EXPECT_EQ(static_cast<int32_t>(platform::LoadLE32(r + 584)), -1);
      // The slot is reset as well, although the 8.0 record held 9 there.
      EXPECT_EQ(static_cast<int32_t>(platform::LoadLE32(r + 596)), -1);
    }
    if (std::string(c.what) == "8.0") {
      EXPECT_EQ(platform::LoadLE32(&converted[30 + 564]), 1234u);
      EXPECT_EQ(platform::LoadLE32(&converted[30 + 552]), 2u);
      EXPECT_EQ(static_cast<int32_t>(platform::LoadLE32(&converted[30 + 616])), -1);
    } else {
      EXPECT_EQ(platform::LoadLE32(&converted[30 + 520]), 777u);
      EXPECT_EQ(platform::LoadLE32(&converted[30 + 568]), 320u);
      EXPECT_EQ(platform::LoadLE32(&converted[30 + 608]), 1u);  // not seen yet
      // This flag moved from offset 596 in the old record to 612 in the new one.
      EXPECT_EQ(platform::LoadLE32(&converted[30 + 612]), 1u);
    }
    CBrowserItemArray items;
    // The converted file must also pass the normal reading path, with its check values and blob
    // places.
    EXPECT_TRUE(cache.ReadFolderItems(items, TRUE));
    EXPECT_EQ(items.GetSize(), static_cast<int32_t>(c.names.size()));
  }

  // A file of another version is left alone and the folder is not opened.
  auto v9 = v80.bytes;
  // Only the version differs from the 8.0 file that was converted above, so the refusal can come
  // from nothing else.
  platform::StoreLE16(&v9[16], 9);
  const fs::path folder = dir_ / "v9";
  fs::create_directories(folder);
  WriteBytes(folder / "vm.inf", v9);
  CThumbnailCache cache;
  ASSERT_TRUE(cache.Open("", -1, TRUE));
  EXPECT_FALSE(cache.OpenFolder(folder.string(), TRUE));
  EXPECT_EQ(ReadBytes(folder / "vm.inf"), v9);
}
