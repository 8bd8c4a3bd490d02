#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "AreaFixtures.h"
#include "kdvdrec/area/DiscReader.h"
#include "kdvdrec/mux/TitleStreamSource.h"

namespace kdvdrec_test {
namespace {

constexpr HRESULT kNavRead = MakeHresult(0x800413AEu);

// A drive that the burn engine reports for every folder.
struct FakeLookup : IDiscDriveLookup {
  explicit FakeLookup(std::uint32_t flags, burnhub::IBurnRandomAccess* d) : mediaFlags(flags), drive(d) {}
  void Lookup(const std::string&, DiscDriveFacts* facts) override {
    facts->mediaFlags = mediaFlags;
    facts->capacity = 2295104;
    facts->recordable = 2277184;
    facts->drive = drive;
    if (drive) drive->AddRef();
  }
  std::uint32_t mediaFlags;
  burnhub::IBurnRandomAccess* drive;
};

TEST(DiscReader, FolderWithoutVideoTs) {
  const auto dir = ScratchDir("empty");
  LogCapture log(dir);
  {
    CDiscReader reader;
    EXPECT_EQ(reader.Open(dir.c_str()), kNavRead);
    EXPECT_EQ(reader.Open(""), kNavRead);
  }
  // The same folder on a blank disc that is written in place can be authored.
  FileDrive drive((dir / "drive.img").string(), 16);
  FakeLookup blank(0x008, &drive);
  CDiscReader reader(&blank);
  EXPECT_EQ(reader.Open(dir.c_str()), S_OK);
  EXPECT_EQ(reader.ProgramCount(), 0);
  EXPECT_EQ(reader.Status() & 3, 0u);
  EXPECT_EQ(reader.Status(), kDiscStatusRewritable | kDiscStatusFormatted);
  DiscSpaceRecord space{};
  ASSERT_EQ(reader.GetDiscSpace(&space), S_OK);
  EXPECT_EQ(space.flags, kSpaceFormatted | kSpaceValid);
  EXPECT_EQ(space.sectors, 2277184u);
}

TEST(DiscReader, StatusBitsFromTheMediaFlags) {
  const auto dir = ScratchDir("status");
  LogCapture log(dir);
  FileDrive drive((dir / "drive.img").string(), 16);
  struct Case {
    std::uint32_t flags;
    bool writable;
    std::uint32_t status;
  };
  for (const Case c : {Case{0x800, false, 0x80}, Case{0x008, false, 0}, Case{0x018, true, 0x100},
                       Case{0x100, true, 0x200}, Case{0x205, true, 0x400 | 0x10000}, Case{0x004, true, 0x800},
                       Case{0x044, true, 0x1000}, Case{0x808, true, 0x80 | 0x100 | 0x10000}}) {
    FakeLookup lookup(c.flags, c.writable ? &drive : nullptr);
    CDiscReader reader(&lookup);
    reader.Open(dir.c_str());
    EXPECT_EQ(reader.Status(), c.status) << std::hex << c.flags;
  }
}

TEST(DiscReader, ProgrammesOfAFolder) {
  const auto disc = MakeDisc("plain", false);
  LogCapture log(disc.parent_path());
  CDiscReader reader;
  // A wide path without the closing slash reads the same.
  const std::u16string wide(disc.u16string());
  ASSERT_EQ(reader.OpenW(wide.c_str()), S_OK);
  EXPECT_EQ(reader.Folder(), disc.string() + "/");
  EXPECT_EQ(reader.Status(), kDiscVideoTs);
  // Two TT_SRPT entries, each a programme.
  ASSERT_EQ(reader.ProgramCount(), 2);
  DiscProgramInfo info{};
  ASSERT_EQ(reader.GetProgramInfo(0, &info), S_OK);
  EXPECT_EQ(info.number, 1);
  EXPECT_EQ(info.chapterCount, 2);
  EXPECT_EQ(info.frames, 60);
  EXPECT_EQ(info.still, 0);
  EXPECT_EQ(reader.GetProgramInfo(2, &info), E_INVALIDARG);
  const DiscProgram& first = reader.Programs()[0];
  ASSERT_EQ(first.extents.size(), 1u);  // the two cells are contiguous
  EXPECT_EQ(first.extents[0].count, 20u);
  EXPECT_EQ(first.chapters[1].frameOffset, 36u);

  DiscChapterRecord chapter{};
  ASSERT_EQ(reader.GetProgramEntry(0, 2, &chapter), S_OK);
  EXPECT_EQ(chapter.frameOffset, 36u);
  EXPECT_EQ(reader.GetProgramEntry(0, 3, &chapter), E_INVALIDARG);

  std::uint32_t count = 0, offsets[8] = {}, written = 0;
  ASSERT_EQ(reader.GetProgramVobuCount(0, &count), S_OK);
  EXPECT_EQ(count, 5u);
  ASSERT_EQ(reader.GetProgramVobuOffsets(1, 1, 8, offsets, &written), S_OK);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(offsets[0], 4u);

  // The programme as one stream: its cells' sectors.
  IUnknown* unknown = nullptr;
  ASSERT_EQ(reader.CreateProgramStream(0, nullptr, &unknown), S_OK);
  IKdvdByteStream* stream = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IKdvdTitleStream::Iid(), reinterpret_cast<void**>(&stream)), S_OK);
  std::uint64_t size = 0;
  stream->GetSize(&size);
  EXPECT_EQ(size, 20u * 2048);
  stream->Release();
  unknown->Release();

  // Frames of the second title: frame 13 lies in its second VOBU.
  const std::uint32_t frames[2] = {13, 500};
  DiscFrameVobu found[2];
  ASSERT_EQ(reader.FindProgramFrameVobus(1, 2, frames, found), S_OK);
  EXPECT_EQ(found[0].sectorOffset, 4u);
  EXPECT_EQ(found[0].sectors, 4u);
  EXPECT_EQ(found[0].startFrame, 12u);
  EXPECT_EQ(found[0].frames, 12u);
  EXPECT_EQ(found[1].sectors, 0u);

  // The palette of the second title's chain, as R, G, B.
  std::uint8_t pgc[kDiscPgcInfoBytes];
  ASSERT_EQ(reader.GetProgramVideoInfo(1, pgc), S_OK);
  EXPECT_EQ(std::vector<std::uint8_t>(pgc + 140, pgc + 148), (std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255, 255, 0}));
  std::uint8_t attributes[kDiscAttributesBytes];
  ASSERT_EQ(reader.GetProgramAttributes(1, attributes), S_OK);
  EXPECT_EQ(attributes[1], 1);
  EXPECT_EQ(attributes[2], 2);
  EXPECT_EQ(attributes[4], 0x50);
}

TEST(DiscReader, CellEndingBeforeItsStartIsSkipped) {
  const auto disc = MakeDisc("badcell", false);
  LogCapture log(disc.parent_path());
  // Cell 1 (last VOBU at 8, ending at 11) is made to end at sector 0.
  const auto ifo = disc / "VIDEO_TS" / "VTS_01_0.IFO";
  std::ifstream in(ifo, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  in.close();
  const std::vector<std::uint8_t> lastVobu = {0, 0, 0, 8, 0, 0, 0, 11};
  int patched = 0;
  for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), lastVobu.begin(), lastVobu.end())) != bytes.end(); ++it) {
    it[7] = 0;
    ++patched;
  }
  ASSERT_GT(patched, 0);
  WriteFile(ifo, bytes);
  CDiscReader reader;
  ASSERT_EQ(reader.Open(disc.c_str()), S_OK);
  // Title 1 keeps only its second chapter; no extent runs wild.
  ASSERT_GE(reader.ProgramCount(), 1);
  EXPECT_EQ(reader.Programs()[0].firstChapter, 2);
  for (const DiscProgram& p : reader.Programs())
    for (const DiscExtent& e : p.extents) EXPECT_LE(e.count, 32u);
  EXPECT_NE(log.Text().find("cell 1 to cell 1 is out of range"), std::string::npos);
}

TEST(DiscReader, ManagerNamesTheSecondHalf) {
  const auto disc = MakeDisc("managed", true);
  LogCapture log(disc.parent_path());
  FileDrive drive((disc.parent_path() / "drive.img").string(), 16);
  FakeLookup lookup(0x008 | 0x010, &drive);
  CDiscReader reader(&lookup);
  ASSERT_EQ(reader.Open(disc.c_str()), S_OK);
  EXPECT_TRUE(reader.HasManager());
  EXPECT_EQ(reader.Status(), kDiscVideoTsAndManager | kDiscStatusRewritable | kDiscStatusManaged);
  ASSERT_EQ(reader.ProgramCount(), 2);
  EXPECT_EQ(reader.Programs()[0].number, 1);
  EXPECT_EQ(reader.Programs()[1].number, 2);
  EXPECT_EQ(reader.Programs()[1].frames, 36u);
  DiscSpaceRecord space{};
  char text[4] = {};
  space.text1 = text;
  space.text1Length = sizeof text;
  ASSERT_EQ(reader.GetDiscSpace(&space), S_OK);
  EXPECT_EQ(space.flags, kSpaceValid | kSpaceManaged);
  EXPECT_EQ(space.sectors, 2277184u - 31);  // the room after the last recording
  EXPECT_EQ(space.text1Length, 7u);         // the manager's length; the text cut to the buffer
  EXPECT_EQ(std::string(text, 4), "Holi");
  DiscRecordingRecord record{};
  ASSERT_EQ(reader.GetRecordInfo(2, &record), S_OK);
  EXPECT_EQ(record.programIndex, 1);
  // Marks inside the programme: the offset, the cell frame read at the
  // mark's VOBU (12) and the cells before it, less one.
  EXPECT_EQ(record.markFrame, 2 + 12 - 1);
  DiscChapterRecord chapter{};
  ASSERT_EQ(reader.GetProgramEntry(1, 1, &chapter), S_OK);
  EXPECT_EQ(chapter.markFrame, 5 + 12 - 1);
  EXPECT_EQ(reader.GetRecordInfo(3, &record), E_INVALIDARG);
}

// Discs of earlier versions list every title twice, the recordings in the
// second half: they still read as the same two programmes.
TEST(DiscReader, EarlierDiscsListingEveryTitleTwice) {
  const auto disc = MakeDisc("twice", true);
  LogCapture log(disc.parent_path());
  const auto ifo = disc / "VIDEO_TS" / "VIDEO_TS.IFO";
  std::vector<std::uint8_t> bytes;
  {
    std::ifstream in(ifo, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_GE(bytes.size(), 0xC8u);
  const std::size_t table = std::size_t{platform::LoadBE32(bytes.data() + 0xC4)} * 2048;
  ASSERT_LT(table + 8 + 4 * 12, bytes.size());
  ASSERT_EQ(platform::LoadBE16(bytes.data() + table), 2u);
  // The second half repeats the entries.
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(table + 8), 2 * 12,
              bytes.begin() + static_cast<std::ptrdiff_t>(table + 8 + 2 * 12));
  platform::StoreBE16(bytes.data() + table, 4);
  platform::StoreBE32(bytes.data() + table + 4, 8 + 4 * 12 - 1);
  // A first half that names no recordings of its own: title set 1, title 2
  // for both entries, so that reading it would show.
  for (int i = 0; i < 2; ++i) bytes[table + 8 + 12 * i + 7] = 2;
  std::ofstream(ifo, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));

  FileDrive drive((disc.parent_path() / "drive.img").string(), 16);
  FakeLookup lookup(0x008 | 0x010, &drive);
  CDiscReader reader(&lookup);
  ASSERT_EQ(reader.Open(disc.c_str()), S_OK);
  ASSERT_EQ(reader.ProgramCount(), 2);
  EXPECT_EQ(reader.Programs()[0].number, 1);
  EXPECT_EQ(reader.Programs()[0].chapters.size(), 2u);
  EXPECT_EQ(reader.Programs()[1].frames, 36u);
}

TEST(DiscReader, ManagerValuesInTheRecords) {
  const auto disc = MakeDisc("managervalues", true);
  LogCapture log(disc.parent_path());
  FileDrive drive((disc.parent_path() / "drive.img").string(), 16);
  FakeLookup lookup(0x008 | 0x010, &drive);
  CDiscReader reader(&lookup);
  ASSERT_EQ(reader.Open(disc.c_str()), S_OK);
  DiscSpaceRecord space{};
  ASSERT_EQ(reader.GetDiscSpace(&space), S_OK);
  ASSERT_NE(space.values, nullptr);
  char name1[8] = {}, name2[4] = {}, comment[16] = {};
  DiscRecordingRecord second{};
  second.text1 = name1;
  second.text1Length = sizeof name1;
  second.text2 = name2;
  second.text2Length = sizeof name2;
  second.comment = comment;
  second.commentLength = sizeof comment;
  ASSERT_EQ(reader.GetRecordInfo(2, &second), S_OK);
  DiscRecordingRecord first{};
  ASSERT_EQ(reader.GetRecordInfo(1, &first), S_OK);
  // Dates as five values: date, time, day of the week, UTC offset, flags.
  struct Case {
    const char* what;
    const std::uint32_t* got;
    std::vector<std::uint32_t> want;
  };
  for (const Case& c : {Case{"disc", space.values, {20030715, 90530, 2, 60, 1}},
                        Case{"recording 2", second.values, {20241201, 183000, 0, static_cast<std::uint32_t>(-210), 1 | 2}},
                        Case{"recording 1 without a date", first.values, {0, 0, 0, 0, 0}}})
    EXPECT_EQ(std::vector<std::uint32_t>(c.got, c.got + 5), c.want) << c.what;
  EXPECT_EQ(second.value1, 0x11u);
  EXPECT_EQ(second.value2, 0x22u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(second.name), 6), std::string("Beach\0", 6));
  EXPECT_TRUE(std::all_of(second.name + 5, second.name + 64, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(std::string(name1), "Beach");
  EXPECT_EQ(second.text2Length, 7u);  // cut to the buffer, no room for the end
  EXPECT_EQ(std::string(name2, 4), "Day ");
  EXPECT_EQ(std::string(comment), "Sunny");
  EXPECT_EQ(first.name[0], 0);
  EXPECT_EQ(first.value1, 0u);
  // The manager's marks carry no names: a chapter's name is empty.
  char chapterName[8] = {'x', 'x'};
  DiscChapterRecord chapter{};
  chapter.text = chapterName;
  chapter.textLength = sizeof chapterName;
  ASSERT_EQ(reader.GetProgramEntry(1, 1, &chapter), S_OK);
  EXPECT_EQ(chapter.textLength, 0u);
  EXPECT_EQ(chapterName[0], 0);
}

TEST(DiscReader, PaletteColours) {
  struct Case {
    std::uint8_t in[4];
    std::uint8_t out[3];
  };
  // Black, white, and a colour whose red and blue run outside 0..255.
  for (const Case& c : {Case{{0, 16, 128, 128}, {0, 0, 0}}, Case{{0, 235, 128, 128}, {255, 255, 255}},
                        Case{{0, 235, 255, 0}, {255, 202, 0}}}) {
    std::uint8_t rgb[4] = {9, 9, 9, 9};
    CDiscReader::PaletteToRgb(c.in, rgb);
    EXPECT_EQ(std::vector<std::uint8_t>(rgb, rgb + 4), (std::vector<std::uint8_t>{c.out[0], c.out[1], c.out[2], 0}))
        << int(c.in[1]);
  }
}

}  // namespace
}  // namespace kdvdrec_test
