// Title sources: attribute bytes from real program streams made by ffmpeg,
// the choice of a compliant audio stream, the palette, menu backgrounds and
// highlight information, and the counts the builders refuse.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kdvdrec/area/DiscReader.h"
#include "kdvdrec/area/KdvdTitleWriter.h"
#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/mux/KdvdVobWriter.h"
#include "kdvdrec/mux/SuperMux.h"
#include "kdvdrec/nav/ManagerFile.h"
#include "kdvdrec/nav/NavFiles.h"
#include "kdvdrec/titles/TitleObject.h"
#include "platform/ComObject.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

using namespace kdvdrec;
namespace fs = std::filesystem;

namespace {

// A DVD program stream of one second, `size` and `aspect` ("4:3", "16:9"),
// with the given audio encoder arguments (each "-c:a ..." block one stream).
std::string MakeStream(const fs::path& dir, const std::string& name, const std::string& size, const std::string& rate,
                       const std::string& aspect, const std::vector<std::string>& audio) {
  const fs::path out = dir / name;
  std::string cmd = "ffmpeg -nostdin -v error -y -threads 2 -f lavfi -i testsrc=duration=1:size=" + size + ":rate=" + rate;
  // Input 0 is the test picture, so the sine input made for audio block i is number i + 1. The
  // -map options below rely on that order: two audio blocks give "-map 1:a -map 2:a", and the
  // encoder options then address these outputs as a:0 and a:1.
  for (std::size_t i = 0; i < audio.size(); ++i) cmd += " -f lavfi -i sine=duration=1:sample_rate=48000";
  cmd += " -map 0:v";
  for (std::size_t i = 0; i < audio.size(); ++i) cmd += " -map " + std::to_string(i + 1) + ":a";
  cmd += " -c:v mpeg2video -b:v 4M -maxrate 8M -bufsize 1835k -aspect " + aspect;
  for (std::size_t i = 0; i < audio.size(); ++i) cmd += " " + audio[i];
  cmd += " -f dvd '" + out.string() + "'";
  // EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions that return
  // void. After a failed run the path is still returned, and the failure message holds the whole
  // command for a run by hand.
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return out.string();
}

// The record keeps a pointer into `path` and no copy, so the string has to outlive each use of the
// record. Callers therefore hold the path in a named variable.
KdvdVideoTitleRecord VideoRecord(const std::string& path) {
  KdvdVideoTitleRecord r{};
  r.paths = path.c_str();
  r.fileCount = 1;
  return r;
}

// Writes a 24-bit bitmap: a 14-byte file header, a 40-byte info header, then grey pixels. Rows get
// no padding, so width * 3 must be a multiple of 4, as 720 * 3 = 2160 is. Another `magic` spoils
// the first two bytes and leaves the rest well formed.
void WriteBmp(const fs::path& path, int width, int height, const char* magic = "BM") {
  std::vector<std::uint8_t> f(54, 0);
  const auto le32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  f[0] = static_cast<std::uint8_t>(magic[0]);
  f[1] = static_cast<std::uint8_t>(magic[1]);
  // Little-endian header fields: the pixels start at 14 + 40 = 54, and the info header states its
  // own size, 40. The plane count and bit depth further down are 16-bit fields whose high bytes
  // stay 0 from the vector's fill.
  le32(10, 54);
  le32(14, 40);
  le32(18, static_cast<std::uint32_t>(width));
  le32(22, static_cast<std::uint32_t>(height));
  f[26] = 1;
  f[28] = 24;
  // resize gives 0x40 to the added bytes only; the header written above keeps its values.
  f.resize(54 + std::size_t{static_cast<std::size_t>(width) * 3} * static_cast<std::size_t>(height), 0x40);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

// A provider that knows only its slide count and fails each other call. FromSlides returning S_OK
// with it shows that building a title does not depend on timing, layout or rendered pictures.
class Slides final : public platform::ComObject<IKdvdSlideProvider> {
public:
  explicit Slides(int n) : n_(n) {}
  HRESULT GetSlideCount(int* count) override {
    *count = n_;
    return S_OK;
  }
  HRESULT GetSlideTiming(int, std::uint8_t*, std::uint8_t*, std::uint8_t*) override { return E_NOTIMPL; }
  HRESULT GetSlideLayout(int, int*, int*, int*) override { return E_NOTIMPL; }
  HRESULT GetSlideSize(int, int*, int*, int*, int*) override { return E_NOTIMPL; }
  HRESULT RenderSlide(int, int, int, std::uint8_t*) override { return E_NOTIMPL; }

private:
  int n_;
};

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A disc folder written by the engine's own multiplexer and navigation
// writers: two seconds of 4:3 MPEG-2 of `size` at 25 fps with AC-3, as one
// title of two cells (two chapters), its audio marked German, one
// subpicture stream that the material does not carry, and a manager file
// whose recording has a date, a name, a comment and its four bytes.
// `secondCell` gets the frame at which the second cell starts.
fs::path MakeDiscFolder(const fs::path& dir, const std::string& size, std::uint32_t* secondCell) {
  // Plain elementary streams, not a program stream: the multiplexer under test conditions does the
  // packing itself. The && leaves the audio out if the video could not be made, so one exit code
  // covers both.
  const std::string video = (dir / "v.m2v").string(), audio = (dir / "a.ac3").string();
  const std::string make = "ffmpeg -nostdin -v fatal -y -threads 2 -f lavfi -i testsrc=duration=2:size=" + size +
                           ":rate=25 -c:v mpeg2video -g 12 -bf 2 -b:v 4M -maxrate 8M -bufsize 1835k -aspect 4:3 "
                           "-f mpeg2video '" + video + "' && ffmpeg -nostdin -v fatal -y -f lavfi -i sine=duration=2 "
                           "-ar 48000 -ac 2 -c:a ac3 -b:a 192k '" + audio + "'";
  EXPECT_EQ(std::system(make.c_str()), 0);
  const fs::path ts = dir / "disc" / "VIDEO_TS";
  fs::create_directories(ts);
  KdvdVobWriter writer;
  EXPECT_EQ(writer.Open((ts / "VTS_01_1.VOB").string()), S_OK);
  CSuperMux mux;
  mux.pal = true;
  // Times are in 90 kHz ticks: 90000 / 25 = 3600 for a frame. The first picture is stamped one
  // frame after the start time, 17532 + 3600 = 21132, and the audio lead of three frames is 10800
  // ticks, or 120 ms.
  mux.frameDuration = 3600;
  mux.startTime = 17532;
  mux.firstPts = 17532 + 3600;
  mux.SetAudioCount(1);
  mux.Audio(0).audioLead = 3 * 3600;
  // firstPts is handed over by value here, so it must be set before the audio is opened.
  EXPECT_EQ(mux.Audio(0).Open(3, audio.c_str(), kSelectRaw, 1, mux.firstPts, 0), S_OK);
  KdvdVobWriter::Sink sink(writer);
  EXPECT_EQ(mux.MuxVideo(video.c_str(), 1, &sink), S_OK);
  // A reference to the writer's own list, still read after Finish and Close below, so the writer
  // has to stay in scope until the navigation data is filled in.
  const auto& vobus = writer.Vobus();
  auto& segment = writer.AddSegment(mux.firstVobuPts, mux.endPts, static_cast<std::uint32_t>(mux.frameCount), true, 1);
  // The segment's single cell covers the whole material; lastVobu is an index from 0, hence the -
  // 1. The split into two cells happens only in the navigation tables below.
  segment.cells[0].lastVobu = static_cast<int>(vobus.size()) - 1;
  EXPECT_EQ(writer.Finish(nullptr), S_OK);
  const std::uint32_t packs = writer.PackCount();
  writer.Close();

  // Splitting at a VOBU keeps the cell border on a pack where a unit begins. There must be at
  // least two VOBUs, or half - 1 would wrap around. The top bit of `frame` is masked off before
  // subtracting, which leaves the second cell's start counted from the first VOBU.
  const std::size_t half = vobus.size() / 2;
  *secondCell = (vobus[half].frame & 0x7FFFFFFF) - (vobus[0].frame & 0x7FFFFFFF);
  NavTitleArea area;
  // Each cell is given by its first pack, the first pack of its last VOBU, its last pack and its
  // frame count. The cells join without a gap: the first ends one pack before the second begins,
  // the second ends at packs - 1, and the two frame counts add up to mux.frameCount.
  area.cells[1] = {0, vobus[half - 1].pack, vobus[half].pack - 1, *secondCell};
  area.cells[2] = {vobus[half].pack, vobus.back().pack, packs - 1,
                   static_cast<std::uint32_t>(mux.frameCount) - *secondCell};
  for (const auto& v : vobus) area.vobus.push_back(v.pack);
  area.sectors = packs;
  NavManager manager;
  manager.sets.resize(1);
  NavTitle title;
  title.kind = 2;
  title.pal = true;
  title.cells = {{1, 1, 0, 0}, {2, 2, 0, 0}};
  title.chapterEntries = 2;
  title.audioStream[0] = 0;
  title.subpicture[0].used = true;
  title.subpicture[0].stream = {0, -1, -1, -1};
  // Black everywhere and white in entry 1, so a palette read back shifted by one entry would show.
  for (std::size_t c = 0; c < 16; ++c) title.palette[c] = 0x108080;
  title.palette[1] = 0xEB8080;
  manager.sets[0].titles = {title};
  auto& at = manager.sets[0].attributes;
  // The two low display bits stay 0 here, while the title read from this disc is expected to carry
  // 0x53. The same bytes are written for each `size`, so they do not betray a frame size that a
  // DVD cannot carry.
  at.titleVideo = {0x50, 0x00};  // MPEG-2, 625/50, 4:3
  at.audioCount = 1;
  at.audio[0] = {0x04, 0x01, 'd', 'e', 0, 1, 0, 0};  // AC-3 with a language, 2 channels
  at.subpictureCount = 1;
  at.subpicture[0] = {0x00, 0, 'e', 'n', 0, 0};
  manager.records = {{1, 1, false, 2}};
  CChunkStream vtsi, vmgi;
  // The title set's table comes first, because the manager's builder takes its finished bytes as
  // input.
  EXPECT_EQ(BuildVtsi(vtsi, manager.sets[0], area), S_OK);
  const auto vtsBytes = vtsi.Bytes();
  EXPECT_EQ(BuildVmgi(vmgi, manager, {vtsBytes}), S_OK);
  WriteBytes(ts / "VIDEO_TS.IFO", vmgi.Bytes());
  WriteBytes(ts / "VTS_01_0.IFO", vtsBytes);

  RmManagerInfo info;
  RmRecording r;
  // Sector numbers are inclusive, so the recording ends at packs - 1, as the second cell does.
  r.lastSector = packs - 1;
  r.pal = true;
  r.frames = static_cast<std::uint64_t>(mux.frameCount);
  r.managerBytes = {0x2A, 1, 2, 3};
  r.date.valid = true;
  r.date.year = 2024;
  r.date.month = 6;
  r.date.day = 15;
  r.date.dayOfWeek = 6;
  r.date.hour = 18;
  r.date.minute = 30;
  // The name and the comment end up in different places: the name fills the title's first extra
  // block only when the caller gives none, the comment its second block.
  r.name1 = "Garden";
  r.comment = "Summer evening";
  info.records = {r};
  CChunkStream file;
  EXPECT_EQ(BuildManagerFile(file, info), S_OK);
  fs::create_directories(dir / "disc" / "VIDEO_RM");
  WriteBytes(dir / "disc" / "VIDEO_RM" / "VIDEO_RM.IFO", file.Bytes());
  return dir / "disc";
}

}  // namespace

TEST(TitleObject, VideoAttributeBytesFromTheStream) {
  const fs::path dir = vmbtest::MakeScratchDir("titles_video");
  // a0 holds, from the top, coding, line standard, aspect and display bits: 0x53 is MPEG-2, 625
  // lines, 4:3, bits 3. Wide mode 1 gives display bits 01 (0x4D), mode 0 gives 10 (0x4E). Bits 3
  // to 5 of a1 are the frame size code: 704 wide is 1 (0x08), 352x576 is 2 (0x10), 352x288 is 3
  // (0x18). With caller bits 0xFF the size field still comes from the stream: 0xFF & 0xC7 | 0x10 =
  // 0xD7.
  const struct {
    const char* size;
    const char* rate;
    const char* aspect;
    std::uint8_t wideMode, callerBits;
    HRESULT hr;
    std::uint8_t a0, a1;
  } cases[] = {
      {"704x576", "25", "4:3", 0, 0, S_OK, 0x53, 0x08},
      {"352x288", "25", "4:3", 0, 0, S_OK, 0x53, 0x18},
      {"352x576", "25", "4:3", 0, 0xFF, S_OK, 0x53, 0xC7 | 0x10},
      {"720x480", "30000/1001", "16:9", 1, 0, S_OK, 0x4D, 0x00},
      {"720x480", "30000/1001", "16:9", 0, 0, S_OK, 0x4E, 0x00},
      {"640x480", "25", "4:3", 0, 0, KDVD_E_NOVIDEO, 0, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    // `path` lives for the whole pass of the loop, which the record made from it needs.
    const std::string path = MakeStream(dir, "v" + std::to_string(n++) + ".mpg", c.size, c.rate, c.aspect, {});
    KdvdVideoTitleRecord r = VideoRecord(path);
    r.wideDisplayMode = c.wideMode;
    r.videoBits = c.callerBits;
    TitleObject t;
    ASSERT_EQ(t.FromVideoFiles(r), c.hr) << c.size << " " << c.aspect;
    EXPECT_EQ(t.ready, SUCCEEDED(c.hr));
    // The attribute columns of a refused row are only fillers and are not compared.
    if (FAILED(c.hr)) continue;
    EXPECT_EQ(t.video[0], c.a0) << c.size << " " << c.aspect;
    EXPECT_EQ(t.video[1], c.a1) << c.size << " " << c.aspect;
    EXPECT_EQ(t.pal, std::string(c.rate) == "25");
    EXPECT_EQ(t.kind, TitleKind::VideoFiles);
    // A program stream with navigation packs is taken at its size.
    EXPECT_EQ(t.sizeEstimate, fs::file_size(path) / 2048);
    // No audio encoder was given, and a file without sound is still accepted as a title.
    EXPECT_TRUE(t.audio.empty());
    // The record carries no date, yet the finished title has a valid one.
    EXPECT_TRUE(t.extra.date.valid);
  }
  // An empty file is no source.
  std::ofstream(dir / "empty.mpg").close();
  const std::string empty = (dir / "empty.mpg").string();
  TitleObject t;
  // The file exists but has no bytes; it is reported with the same code as a missing one.
  EXPECT_EQ(t.FromVideoFiles(VideoRecord(empty)), KDVD_E_FILENOTFOUND);
  EXPECT_FALSE(t.ready);
}

TEST(TitleObject, FirstCompliantAudioStreamIsTaken) {
  const fs::path dir = vmbtest::MakeScratchDir("titles_audio");
  // AC-3 at 32 kbit/s is below what a DVD takes; the stereo one after it fits.
  const std::string path = MakeStream(dir, "two.mpg", "720x576", "25", "4:3",
                                      {"-c:a:0 ac3 -ac:a:0 1 -b:a:0 32k", "-c:a:1 ac3 -ac:a:1 2 -b:a:1 192k"});
  KdvdVideoTitleRecord r = VideoRecord(path);
  // Two ASCII letters, high byte first: 0x65 'e', 0x6E 'n'.
  r.audioLanguage = 0x656E;
  TitleObject t;
  ASSERT_EQ(t.FromVideoFiles(r), S_OK);
  ASSERT_EQ(t.audio.size(), 1u);
  EXPECT_EQ(t.audio[0].selector, 9);       // the second stream of the file
  EXPECT_EQ(t.audio[0].codec, 3);
  EXPECT_EQ(t.audio[0].attr0, 0x00);
  // The low three bits hold the channel count less one: 0xC1 & 7 = 1 means two channels.
  EXPECT_EQ(t.audio[0].attr1, 0xC1);       // AC-3, two channels
  EXPECT_TRUE(t.audio[0].path.empty());    // in the title's own file
  EXPECT_EQ(t.audio[0].language, 0x656E);

  // Asking for the first stream by index fails; no audio at all is allowed.
  r.audioFlags = kAudioFlagStreamIndex | 0;
  EXPECT_EQ(t.FromVideoFiles(r), KDVD_E_AUDIOFORMAT);
  r.audioFlags = kAudioFlagNoAudio;
  // The same TitleObject is filled again; the audio entry of the earlier success must be gone.
  ASSERT_EQ(t.FromVideoFiles(r), S_OK);
  EXPECT_TRUE(t.audio.empty());

  // An audio record: endless repeat, channel assignment, and the limit on it.
  KdvdAudioRecord rec{};
  rec.path = path.c_str();
  // The stream is now chosen by the record's own flags, while those of the title record go back to
  // 0.
  rec.flags = kAudioFlagStreamIndex | 1 | kAudioFlagMultichannel;
  rec.applicationMode = 2;
  rec.channelAssignment = 3;
  rec.repeatCount = kAudioRepeatEndless;
  r.audioFlags = 0;
  r.audioRecordCount = 1;
  // The title record points at `rec`, so the later change to rec.channelAssignment takes effect
  // without setting this again.
  r.audioRecords = &rec;
  ASSERT_EQ(t.FromVideoFiles(r), S_OK);
  ASSERT_EQ(t.audio.size(), 1u);
  // 0x10 comes from the multichannel flag and the low bits from application mode 2. The channel
  // assignment counts from 1 in the record and from 0 in the title, so 3 becomes 2.
  EXPECT_EQ(t.audio[0].attr0, 0x12);
  EXPECT_EQ(t.audio[0].repeatCount, kRepeatEndless);
  EXPECT_EQ(t.audio[0].channelAssignment, 2);
  rec.channelAssignment = 9;
  EXPECT_EQ(t.FromVideoFiles(r), E_INVALIDARG);
}

TEST(TitleObject, PaletteColoursAndSubpictureLists) {
  // Luma uses the video range, with 16 (0x10) for black and 235 (0xEB) for white; both colours are
  // neutral, so each chroma byte is 128 (0x80).
  EXPECT_EQ(PaletteEntryOf(255, 255, 255), 0xEB8080u);
  EXPECT_EQ(PaletteEntryOf(0, 0, 0), 0x108080u);
  TitleObject t;
  t.ResetPalette();
  EXPECT_EQ(t.palette[3], 0xEB8080u);
  // ResetPalette leaves colours in the table but counts none as taken: the first colour added gets
  // index 0, and entry 3, white until then, is overwritten on the way.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t.AddColour(static_cast<std::uint8_t>(i), 0, 0), i);
  EXPECT_EQ(t.AddColour(255, 255, 255), 15);  // a seventeenth colour lands in the last entry
  EXPECT_EQ(t.palette[15], 0xEB8080u);
  EXPECT_EQ(t.palette[0], PaletteEntryOf(0, 0, 0));

  // Stream maps of 16:9 video whose display bits forbid letterbox.
  t.video = {0x4D, 0};
  KdvdSubpictureStream streams[2]{};
  streams[0].streamNumber = 1;
  streams[1].streamNumber = 2;
  // Kind 1 uses the four numbers given here; kind 0 derives them from the stream number, so number
  // 1 becomes stream 0.
  streams[1].mappingKind = 1;
  streams[1].streams[0] = 5;
  streams[1].streams[1] = 6;
  streams[1].streams[2] = 7;
  streams[1].streams[3] = 8;
  KdvdSubpictureSource source{};
  source.provider = nullptr;
  KdvdSubpictureList list{};
  list.streamCount = 2;
  list.streams = streams;
  list.sourceCount = 1;
  list.sources = &source;
  list.colours[0] = {255, 255, 255, 0};
  // A source that is neither a provider nor a file with subpictures.
  EXPECT_EQ(t.SetSubpictures(&list), KDVD_E_SOURCE);
  // The maps are filled in before the source is opened, so they can be checked although the call
  // failed. The entries stand for 4:3, wide, letterbox and pan-scan, with 255 for unused.
  // Letterbox is forbidden, so {5, 6, 7, 8} keeps only the wide 6 and the pan-scan 8.
  ASSERT_EQ(t.subpictureControls.size(), 2u);
  EXPECT_EQ(t.subpictureControls[0].stream, (std::array<std::uint8_t, 4>{255, 0, 255, 0}));
  EXPECT_EQ(t.subpictureControls[1].stream, (std::array<std::uint8_t, 4>{255, 6, 255, 8}));
  t.video = {0x53, 0};  // 4:3 takes the 4:3 entry only
  EXPECT_EQ(t.SetSubpictures(&list), KDVD_E_SOURCE);
  EXPECT_EQ(t.subpictureControls[1].stream, (std::array<std::uint8_t, 4>{5, 255, 255, 255}));

  // Each row breaks one limit and keeps the other values valid. `streams` holds two elements and
  // there is one source, so a count of 33 has to be refused before the arrays are walked.
  // E_INVALIDARG instead of KDVD_E_SOURCE also shows that the limits are checked before the
  // unusable source.
  const struct {
    std::uint32_t streams, sources;
    std::uint8_t kind, number;
  } refused[] = {{33, 1, 0, 1}, {1, 0, 0, 1}, {1, 33, 0, 1}, {1, 1, 2, 1}, {1, 1, 0, 33}};
  for (const auto& c : refused) {
    streams[0].mappingKind = c.kind;
    streams[0].streamNumber = c.number;
    list.streamCount = c.streams;
    list.sourceCount = c.sources;
    EXPECT_EQ(t.SetSubpictures(&list), E_INVALIDARG) << c.streams << " " << c.sources;
  }

  std::vector<KdvdChapterEntry> chapters(100);
  EXPECT_EQ(t.SetChapters(100, chapters.data()), KDVD_E_CHAPTERS);
  // All 99 entries have the same frame, so SetChapters checks the count but not the order; range
  // checks belong to the calls that know the material.
  EXPECT_EQ(t.SetChapters(99, chapters.data()), S_OK);
}

TEST(TitleObject, PhotoTitlesAndCaptures) {
  TitleObject t;
  KdvdPhotoTitleRecord photo{};
  auto* none = new Slides(0);
  // The test holds a reference of its own until its last use of the provider. After Release the
  // pointer in `photo` must not be used again, and it is replaced below before the next call.
  none->AddRef();
  photo.slides = none;
  EXPECT_EQ(t.FromSlides(photo), E_INVALIDARG);
  none->Release();
  auto* three = new Slides(3);
  three->AddRef();
  photo.slides = three;
  photo.pal = 1;
  photo.audioFlags = kAudioFlagNoAudio;
  std::uint8_t big[65] = {};
  KdvdExtraData extra{};
  extra.block1 = big;
  extra.block1Length = 65;
  photo.extra = &extra;
  EXPECT_EQ(t.FromSlides(photo), E_INVALIDARG);  // a first block over 64 bytes
  extra.block1Length = 64;
  ASSERT_EQ(t.FromSlides(photo), S_OK);
  EXPECT_EQ(t.kind, TitleKind::Slides);
  // In units of 2048 bytes, as for file titles: three slides without sound come to 100 each.
  EXPECT_EQ(t.sizeEstimate, 300u);
  EXPECT_EQ(t.video[0], 0x53);
  // No chapters were given, so the title makes one at its start.
  ASSERT_EQ(t.chapters.size(), 1u);
  EXPECT_EQ(t.chapters[0].entry.entryFrame, 0u);
  EXPECT_EQ(t.extra.block1.size(), 64u);
  three->Release();

  // A capture: attributes from its media information, one generated chapter per cell.
  MediaInfo info{};
  info.videoCoding = 2;
  info.width = 720;
  info.height = 480;
  // Thousandths of a frame per second, so 29970 is 29.97, which selects 525 lines and leads to
  // 0x43 below.
  info.frameRate = 29970;
  info.aspect = 2;
  info.videoFlags = kComplyDvd;
  info.audioCount = 1;
  info.audio[0].codec = 3;
  info.audio[0].channels = 2;
  info.audio[0].flags = kComplyDvd;
  info.audio[0].firstPts = 4000;
  KdvdCaptureRecord capture{};
  // `t` still holds the slide title. Its single chapter has to give way to one for each cell
  // start, at frames 0, 900 and 1800.
  ASSERT_EQ(t.FromCapture(capture, {0, 900, 1800}, info), S_OK);
  EXPECT_EQ(t.video[0], 0x43);
  ASSERT_EQ(t.audio.size(), 1u);
  EXPECT_EQ(t.audio[0].streamNumber, 1);
  EXPECT_EQ(t.audio[0].startPts, 4000);
  ASSERT_EQ(t.chapters.size(), 3u);
  EXPECT_EQ(t.chapters[2].entry.entryFrame, 1800u);
  // The mark that generated chapters carry; the first chapter of a disc title without given
  // chapters has it too.
  EXPECT_EQ(t.chapters[2].entry.rest[7], 17);
}

TEST(TitleObject, MenuBackgroundsAndHighlights) {
  const fs::path dir = vmbtest::MakeScratchDir("titles_menu");
  WriteBmp(dir / "ntsc.bmp", 720, 480);
  WriteBmp(dir / "tall.bmp", 720, 486);
  WriteBmp(dir / "notbmp.bmp", 720, 480, "XX");
  const struct {
    const char* file;
    HRESULT hr;
  } backgrounds[] = {{"tall.bmp", KDVD_E_BITMAPFORMAT}, {"notbmp.bmp", KDVD_E_NOTBITMAP}, {"ntsc.bmp", S_OK}};
  KdvdMenuButton buttons[2]{};
  // These coordinates need more than eight bits and have differing digits, so a swapped or
  // misplaced part would show in the packed bytes checked below.
  buttons[1].x1 = 0x2A5;  // 677
  buttons[1].x2 = 0x2CF;
  buttons[1].y1 = 0x123;
  buttons[1].y2 = 0x145;
  buttons[1].up = 1;
  buttons[1].autoAction = 1;
  buttons[1].command = {{0x30, 0x02, 0, 0, 0, 1, 0, 0}};
  KdvdMenuRecord menu{};
  menu.buttonCount = 2;
  menu.firstButton = 1;
  menu.buttons = buttons;
  menu.stillSeconds = kMenuStillIndefinite;
  // Four bits of contrast are kept from each eight-bit alpha: 0xF0 becomes F, 0x80 becomes 8 and
  // 0x10 becomes 1.
  menu.selectionEmphasis2 = {255, 255, 255, 0xF0};
  menu.selectionEmphasis1 = {0, 0, 0, 0x80};
  menu.actionBackground = {255, 255, 255, 0x10};
  for (const auto& b : backgrounds) {
    const std::string path = (dir / b.file).string();
    menu.backgroundPath = path.c_str();
    TitleObject t;
    ASSERT_EQ(t.FromMenu(menu), b.hr) << b.file;
    if (FAILED(b.hr)) continue;
    EXPECT_EQ(t.kind, TitleKind::Slides);
    EXPECT_EQ(t.video[0], 0x43);  // MPEG-2, 525 lines, 4:3
    EXPECT_FALSE(t.pal);
    EXPECT_EQ(t.stillDuration, 255);
    ASSERT_EQ(t.highlight.size(), kHighlightBufferSize);
    const std::uint8_t* h = t.highlight.data();
    // The general part of the highlight data. The run of FF bytes is two end times with all bits
    // set, in keeping with the endless still, and the pair of 2s is the number of buttons.
    EXPECT_EQ(std::vector<std::uint8_t>(h, h + 22),
              (std::vector<std::uint8_t>{0, 1, 0, 0, 0x50, 0x37, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0,
                                         1, 2, 2, 0, 0, 0}));
    // Three equal colour groups of 8 bytes follow, from 22 to 45. Digits run from emphasis 2 down
    // to background: selection colours 3, 2, 1, 0 with contrasts F, 8, 0, 0, then action colours
    // 7, 6, 5, 4 with contrast 1 for the background only.
    for (int group = 0; group < 3; ++group)
      EXPECT_EQ(std::vector<std::uint8_t>(h + 22 + 8 * group, h + 30 + 8 * group),
                (std::vector<std::uint8_t>{0x32, 0x10, 0xF8, 0x00, 0x76, 0x54, 0x00, 0x01}));
    // Buttons take 18 bytes each from 46, so the second starts at 64. x1 = 0x2A5 splits into 0x2A,
    // joined with colour group 1 as 0x6A, and 5, which shares 0x52 with the top bits of x2; 0xCF
    // is the rest of x2. Auto action 1 and y1 = 0x123 give 0x52 and the 3 of 0x31, whose 1 begins
    // y2 = 0x145. The neighbour "up" follows, and the command starts at byte 10.
    EXPECT_EQ(std::vector<std::uint8_t>(h + 64, h + 74),
              (std::vector<std::uint8_t>{0x6A, 0x52, 0xCF, 0x52, 0x31, 0x45, 1, 0, 0, 0}));
    EXPECT_EQ(h[74], 0x30);
    EXPECT_EQ(t.palette[3], 0xEB8080u);  // selection emphasis 2
    EXPECT_EQ(t.palette[4], 0xEB8080u);  // action background
    // Buttons count from 0 here, so with two of them index 2 is one too far.
    EXPECT_EQ(t.SetButtonCommand(2, {{1, 2, 3, 4, 5, 6, 7, 8}}), E_INVALIDARG);
    ASSERT_EQ(t.SetButtonCommand(0, {{1, 2, 3, 4, 5, 6, 7, 8}}), S_OK);
    // `h` was taken before the command was set. Reading the change through it works only because
    // the buffer is edited in place and not reallocated.
    EXPECT_EQ(h[46 + 10], 1);
    EXPECT_EQ(h[46 + 17], 8);
  }
  // A FIFO or a device under the picture's name is refused at once.
  vmbtest::MakeFifo(dir / "pipe.bmp");
  vmbtest::LinkToZeroDevice(dir / "zero.bmp");
  for (const char* name : {"pipe.bmp", "zero.bmp"}) {
    const std::string path = (dir / name).string();
    menu.backgroundPath = path.c_str();
    TitleObject t;
    HRESULT hr = S_OK;
    // Opening a FIFO with no writer blocks, and the zero device never ends, so the call runs under
    // a time limit. `hr` means something only once the call has returned, hence the fatal check
    // before it is compared.
    ASSERT_TRUE(vmbtest::EndsWithin(vmbtest::kBusyMachineLimit, [&] { hr = t.FromMenu(menu); }, {dir / "pipe.bmp"}))
        << name;
    EXPECT_EQ(hr, KDVD_E_NOTBITMAP) << name;
  }
  // A menu without a picture is commands only.
  KdvdMenuRecord commandsOnly{};
  KdvdCommand jump{{0x30, 0x02, 0, 0, 0, 1, 0, 0}};
  commandsOnly.preCommandCount = 1;
  commandsOnly.commands = &jump;
  TitleObject t;
  ASSERT_EQ(t.FromMenu(commandsOnly), S_OK);
  EXPECT_EQ(t.kind, TitleKind::CellRange);
  EXPECT_TRUE(t.highlight.empty());
  EXPECT_EQ(t.commands.size(), 1u);
  // There is no highlight buffer and no button, so even index 0 is refused.
  EXPECT_EQ(t.SetButtonCommand(0, jump), E_INVALIDARG);
  // The path last stored here belonged to a string that ended with the loop. The button count of
  // 37 is one over the DVD limit of 36, while `buttons` holds two, so it must be refused before
  // the array is read.
  menu.backgroundPath = nullptr;
  menu.buttonCount = 37;
  EXPECT_EQ(t.FromMenu(menu), E_INVALIDARG);
}

TEST(TitleObject, TitleOfTheOpenedDisc) {
  const fs::path dir = vmbtest::MakeScratchDir("titles_disc");
  std::uint32_t second = 0;
  const fs::path folder = MakeDiscFolder(dir, "720x576", &second);
  CDiscReader disc;
  ASSERT_EQ(disc.Open(folder.c_str()), S_OK);
  ASSERT_EQ(disc.ProgramCount(), 1);
  const std::uint32_t frames = disc.Programs()[0].frames;
  // The table below relies on these distances: frame 5 must lie in the first cell, and second + 3
  // inside the second cell and before the end of the programme.
  ASSERT_GT(second, 5u);
  ASSERT_GT(frames, second + 3);

  const std::uint8_t mine[] = {'M', 'i', 'n', 'e'};
  KdvdExtraData extra{};
  extra.words[4] = 30;
  extra.block1 = mine;
  extra.block1Length = 4;
  std::vector<KdvdChapterEntry> hundred(100, KdvdChapterEntry{});
  // Chapter frames count from the start of the programme, not from the mark-in. The first given
  // chapter must sit on the mark-in, and each must lie before the mark-out: with last = 10, a
  // chapter at 10 is refused. A last of 0 means the end of the programme. Without given chapters,
  // the disc's entry at 0 gives way to one at mark-in 5, while the one at `second` stays.
  struct Case {
    std::uint32_t title, first, last;
    std::vector<std::uint32_t> given;  // chapter entry frames
    HRESULT hr;
    std::vector<std::uint32_t> chapters;  // the title's afterwards
  } cases[] = {
      {0, 0, 0, {}, S_OK, {0, second}},                         // the disc's own chapters
      {0, 5, second + 2, {}, S_OK, {5, second}},                // one at the mark-in first
      {0, second, 0, {second, second + 3}, S_OK, {second, second + 3}},
      {1, 0, 0, {}, E_INVALIDARG, {}},                          // no such programme
      {0, 0, 0, {4}, KDVD_E_RANGE, {}},                         // not at the first cell
      {0, 0, 10, {0, 10}, KDVD_E_RANGE, {}},                    // beyond the last
      {0, 0, 0, {0, frames}, KDVD_E_RANGE, {}},                 // beyond the programme
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last << " given " << c.given.size());
    std::vector<KdvdChapterEntry> given(c.given.size(), KdvdChapterEntry{});
    for (std::size_t i = 0; i < given.size(); ++i) given[i].entryFrame = c.given[i];
    KdvdOnDiscTitleRecord record{};
    record.titleIndex = c.title;
    record.firstCell = c.first;
    record.lastCell = c.last;
    record.chapterCount = static_cast<std::uint32_t>(given.size());
    record.chapters = given.data();
    record.extra = &extra;
    TitleObject t;
    ASSERT_EQ(t.FromDiscTitle(disc, record), c.hr);
    EXPECT_EQ(t.ready, SUCCEEDED(c.hr));
    if (FAILED(c.hr)) continue;
    std::vector<std::uint32_t> chapters;
    for (const TitleChapter& ch : t.chapters) chapters.push_back(ch.entry.entryFrame);
    EXPECT_EQ(chapters, c.chapters);
    // Chapters count as generated only when the caller supplied none, even if the frames come from
    // the disc.
    EXPECT_EQ(t.chapters.front().generated, c.given.empty());
    if (c.given.empty()) {
      EXPECT_EQ(t.chapters.front().entry.rest[7], 17);
    }
    // The title writer's form: the programme and the frame marks.
    const OnDiscTitleSource source = t.DiscSource(3);
    EXPECT_EQ(source.mapIndex, 3);
    EXPECT_EQ(source.programIndex, 0);
    EXPECT_EQ(source.markIn, c.first);
    EXPECT_EQ(source.markOut, c.last);
    // The fifth word is a frame position, moved to count from the mark-in and held at 0: the given
    // 30 becomes 25 for a mark-in of 5, and 0 for a mark-in of 30 or more.
    EXPECT_EQ(t.extra.words[4], c.first < 30 ? 30 - c.first : 0u);
  }
  KdvdOnDiscTitleRecord record{};
  record.chapterCount = 100;
  record.chapters = hundred.data();
  TitleObject t;
  EXPECT_EQ(t.FromDiscTitle(disc, record), KDVD_E_CHAPTERS);

  // Attributes, streams, palette and the recording's data.
  record = {};
  record.extra = &extra;
  ASSERT_EQ(t.FromDiscTitle(disc, record), S_OK);
  EXPECT_EQ(t.kind, TitleKind::DiscTitle);
  // 4:3 takes display bits 3, as a photo or file title of 4:3 video does, so
  // that a later session's new titles share the kept title's title set.
  EXPECT_EQ(t.video[0], 0x53);
  EXPECT_EQ(t.video[1], 0x00);
  EXPECT_TRUE(t.pal);
  EXPECT_GE(t.firstVideoPts, 0);
  ASSERT_EQ(t.audio.size(), 1u);
  // Both bytes are the disc's own, unchanged; a title made from a file gets 0xC1 for the same kind
  // of sound.
  EXPECT_EQ(t.audio[0].attr0, 0x04);
  EXPECT_EQ(t.audio[0].attr1, 0x01);
  EXPECT_EQ(t.audio[0].language, 'd' << 8 | 'e');
  EXPECT_EQ(t.audio[0].codeExtension, 1);
  EXPECT_EQ(t.audio[0].codec, 3);
  // The attribute bytes on the disc hold no bit rate, so this value has to come from the AC-3
  // material, encoded at 192k.
  EXPECT_EQ(t.audio[0].bitRate, 192000);
  EXPECT_TRUE(t.subpictureControls.empty());  // the material has no subpicture stream
  EXPECT_EQ(t.palette[0], 0x108080u);
  EXPECT_EQ(t.palette[1], 0xEB8080u);
  // The caller's extra data has no date and no second block, so these come from the recording. The
  // merge goes field by field, and the block the caller did give wins over the recording's name.
  EXPECT_EQ(t.extra.date.valid, 1);
  EXPECT_EQ(t.extra.date.year, 2024);
  EXPECT_EQ(t.extra.date.day, 15);
  EXPECT_EQ(t.extra.date.hour, 18);
  EXPECT_EQ(std::string(t.extra.block1.begin(), t.extra.block1.end()), "Mine");  // the caller's
  EXPECT_EQ(std::string(t.extra.block2.begin(), t.extra.block2.end()), "Summer evening");
  EXPECT_EQ(t.extra.managerBytes, (std::array<std::uint8_t, 4>{0x2A, 1, 2, 3}));
  const OnDiscTitleSource whole = t.DiscSource(0);
  // An open end is passed on as 0 and not turned into the programme's frame count.
  EXPECT_EQ(whole.markOut, 0u);
  // Without extra data the recording's name fills the first block.
  record.extra = nullptr;
  ASSERT_EQ(t.FromDiscTitle(disc, record), S_OK);
  EXPECT_EQ(std::string(t.extra.block1.begin(), t.extra.block1.end()), "Garden");

  // Video that a DVD cannot carry is refused.
  const fs::path other = vmbtest::MakeScratchDir("titles_disc_640");
  // This disc opens normally, and its attribute bytes match those of the first one, so the refusal
  // must come from the picture size in the video itself.
  const fs::path wrong = MakeDiscFolder(other, "640x480", &second);
  CDiscReader foreign;
  ASSERT_EQ(foreign.Open(wrong.c_str()), S_OK);
  EXPECT_EQ(t.FromDiscTitle(foreign, record), KDVD_E_NOVIDEO);
  // `t` was ready from the call before; a failed call has to take that back.
  EXPECT_FALSE(t.ready);
}
