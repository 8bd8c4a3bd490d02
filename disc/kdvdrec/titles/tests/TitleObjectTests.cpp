// Title sources: attribute bytes from real program streams made by ffmpeg,
// the choice of a compliant audio stream, the palette, menu backgrounds and
// highlight information, and the counts the builders refuse.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/titles/TitleObject.h"
#include "platform/ComObject.h"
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
  for (std::size_t i = 0; i < audio.size(); ++i) cmd += " -f lavfi -i sine=duration=1:sample_rate=48000";
  cmd += " -map 0:v";
  for (std::size_t i = 0; i < audio.size(); ++i) cmd += " -map " + std::to_string(i + 1) + ":a";
  cmd += " -c:v mpeg2video -b:v 4M -maxrate 8M -bufsize 1835k -aspect " + aspect;
  for (std::size_t i = 0; i < audio.size(); ++i) cmd += " " + audio[i];
  cmd += " -f dvd '" + out.string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return out.string();
}

KdvdVideoTitleRecord VideoRecord(const std::string& path) {
  KdvdVideoTitleRecord r{};
  r.paths = path.c_str();
  r.fileCount = 1;
  return r;
}

void WriteBmp(const fs::path& path, int width, int height, const char* magic = "BM") {
  std::vector<std::uint8_t> f(54, 0);
  const auto le32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  f[0] = static_cast<std::uint8_t>(magic[0]);
  f[1] = static_cast<std::uint8_t>(magic[1]);
  le32(10, 54);
  le32(14, 40);
  le32(18, static_cast<std::uint32_t>(width));
  le32(22, static_cast<std::uint32_t>(height));
  f[26] = 1;
  f[28] = 24;
  f.resize(54 + std::size_t{static_cast<std::size_t>(width) * 3} * static_cast<std::size_t>(height), 0x40);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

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

}  // namespace

TEST(TitleObject, VideoAttributeBytesFromTheStream) {
  const fs::path dir = vmbtest::MakeScratchDir("titles_video");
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
      {"640x480", "25", "4:3", 0, 0, KDVD_E_NOTDVDVIDEO, 0, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = MakeStream(dir, "v" + std::to_string(n++) + ".mpg", c.size, c.rate, c.aspect, {});
    KdvdVideoTitleRecord r = VideoRecord(path);
    r.wideDisplayMode = c.wideMode;
    r.videoBits = c.callerBits;
    TitleObject t;
    ASSERT_EQ(t.FromVideoFiles(r), c.hr) << c.size << " " << c.aspect;
    EXPECT_EQ(t.ready, SUCCEEDED(c.hr));
    if (FAILED(c.hr)) continue;
    EXPECT_EQ(t.video[0], c.a0) << c.size << " " << c.aspect;
    EXPECT_EQ(t.video[1], c.a1) << c.size << " " << c.aspect;
    EXPECT_EQ(t.pal, std::string(c.rate) == "25");
    EXPECT_EQ(t.kind, TitleKind::VideoFiles);
    // A program stream with navigation packs is taken at its size.
    EXPECT_EQ(t.sizeEstimate, fs::file_size(path) / 2048);
    EXPECT_TRUE(t.audio.empty());
    EXPECT_TRUE(t.extra.date.valid);
  }
  // An empty file is no source.
  std::ofstream(dir / "empty.mpg").close();
  const std::string empty = (dir / "empty.mpg").string();
  TitleObject t;
  EXPECT_EQ(t.FromVideoFiles(VideoRecord(empty)), KDVD_E_FILENOTFOUND);
  EXPECT_FALSE(t.ready);
}

TEST(TitleObject, FirstCompliantAudioStreamIsTaken) {
  const fs::path dir = vmbtest::MakeScratchDir("titles_audio");
  // AC-3 at 32 kbit/s is below what a DVD takes; the stereo one after it fits.
  const std::string path = MakeStream(dir, "two.mpg", "720x576", "25", "4:3",
                                      {"-c:a:0 ac3 -ac:a:0 1 -b:a:0 32k", "-c:a:1 ac3 -ac:a:1 2 -b:a:1 192k"});
  KdvdVideoTitleRecord r = VideoRecord(path);
  r.audioLanguage = 0x656E;
  TitleObject t;
  ASSERT_EQ(t.FromVideoFiles(r), S_OK);
  ASSERT_EQ(t.audio.size(), 1u);
  EXPECT_EQ(t.audio[0].selector, 9);       // the second stream of the file
  EXPECT_EQ(t.audio[0].codec, 3);
  EXPECT_EQ(t.audio[0].attr0, 0x00);
  EXPECT_EQ(t.audio[0].attr1, 0xC1);       // AC-3, two channels
  EXPECT_TRUE(t.audio[0].path.empty());    // in the title's own file
  EXPECT_EQ(t.audio[0].language, 0x656E);

  // Asking for the first stream by index fails; no audio at all is allowed.
  r.audioFlags = kAudioFlagStreamIndex | 0;
  EXPECT_EQ(t.FromVideoFiles(r), KDVD_E_AUDIOFORMAT);
  r.audioFlags = kAudioFlagNoAudio;
  ASSERT_EQ(t.FromVideoFiles(r), S_OK);
  EXPECT_TRUE(t.audio.empty());

  // An audio record: endless repeat, channel assignment, and the limit on it.
  KdvdAudioRecord rec{};
  rec.path = path.c_str();
  rec.flags = kAudioFlagStreamIndex | 1 | kAudioFlagMultichannel;
  rec.applicationMode = 2;
  rec.channelAssignment = 3;
  rec.repeatCount = kAudioRepeatEndless;
  r.audioFlags = 0;
  r.audioRecordCount = 1;
  r.audioRecords = &rec;
  ASSERT_EQ(t.FromVideoFiles(r), S_OK);
  ASSERT_EQ(t.audio.size(), 1u);
  EXPECT_EQ(t.audio[0].attr0, 0x12);
  EXPECT_EQ(t.audio[0].repeatCount, kRepeatEndless);
  EXPECT_EQ(t.audio[0].channelAssignment, 2);
  rec.channelAssignment = 9;
  EXPECT_EQ(t.FromVideoFiles(r), E_INVALIDARG);
}

TEST(TitleObject, PaletteColoursAndSubpictureLists) {
  EXPECT_EQ(PaletteEntryOf(255, 255, 255), 0xEB8080u);
  EXPECT_EQ(PaletteEntryOf(0, 0, 0), 0x108080u);
  TitleObject t;
  t.ResetPalette();
  EXPECT_EQ(t.palette[3], 0xEB8080u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t.AddColour(static_cast<std::uint8_t>(i), 0, 0), i);
  EXPECT_EQ(t.AddColour(255, 255, 255), 15);  // a seventeenth colour lands in the last entry
  EXPECT_EQ(t.palette[15], 0xEB8080u);
  EXPECT_EQ(t.palette[0], PaletteEntryOf(0, 0, 0));

  // Stream maps of 16:9 video whose display bits forbid letterbox.
  t.video = {0x4D, 0};
  KdvdSubpictureStream streams[2]{};
  streams[0].streamNumber = 1;
  streams[1].streamNumber = 2;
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
  ASSERT_EQ(t.subpictureControls.size(), 2u);
  EXPECT_EQ(t.subpictureControls[0].stream, (std::array<std::uint8_t, 4>{255, 0, 255, 0}));
  EXPECT_EQ(t.subpictureControls[1].stream, (std::array<std::uint8_t, 4>{255, 6, 255, 8}));
  t.video = {0x53, 0};  // 4:3 takes the 4:3 entry only
  EXPECT_EQ(t.SetSubpictures(&list), KDVD_E_SOURCE);
  EXPECT_EQ(t.subpictureControls[1].stream, (std::array<std::uint8_t, 4>{5, 255, 255, 255}));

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
  EXPECT_EQ(t.SetChapters(99, chapters.data()), S_OK);
}

TEST(TitleObject, PhotoTitlesAndCaptures) {
  TitleObject t;
  KdvdPhotoTitleRecord photo{};
  auto* none = new Slides(0);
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
  EXPECT_EQ(t.sizeEstimate, 300u);
  EXPECT_EQ(t.video[0], 0x53);
  ASSERT_EQ(t.chapters.size(), 1u);
  EXPECT_EQ(t.chapters[0].entry.entryFrame, 0u);
  EXPECT_EQ(t.extra.block1.size(), 64u);
  three->Release();

  // A capture: attributes from its media information, one generated chapter per cell.
  MediaInfo info{};
  info.videoCoding = 2;
  info.width = 720;
  info.height = 480;
  info.frameRate = 29970;
  info.aspect = 2;
  info.videoFlags = kComplyDvd;
  info.audioCount = 1;
  info.audio[0].codec = 3;
  info.audio[0].channels = 2;
  info.audio[0].flags = kComplyDvd;
  info.audio[0].firstPts = 4000;
  KdvdCaptureRecord capture{};
  ASSERT_EQ(t.FromCapture(capture, {0, 900, 1800}, info), S_OK);
  EXPECT_EQ(t.video[0], 0x43);
  ASSERT_EQ(t.audio.size(), 1u);
  EXPECT_EQ(t.audio[0].streamNumber, 1);
  EXPECT_EQ(t.audio[0].startPts, 4000);
  ASSERT_EQ(t.chapters.size(), 3u);
  EXPECT_EQ(t.chapters[2].entry.entryFrame, 1800u);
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
    EXPECT_EQ(std::vector<std::uint8_t>(h, h + 22),
              (std::vector<std::uint8_t>{0, 1, 0, 0, 0x50, 0x37, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0,
                                         1, 2, 2, 0, 0, 0}));
    for (int group = 0; group < 3; ++group)
      EXPECT_EQ(std::vector<std::uint8_t>(h + 22 + 8 * group, h + 30 + 8 * group),
                (std::vector<std::uint8_t>{0x32, 0x10, 0xF8, 0x00, 0x76, 0x54, 0x00, 0x01}));
    EXPECT_EQ(std::vector<std::uint8_t>(h + 64, h + 74),
              (std::vector<std::uint8_t>{0x6A, 0x52, 0xCF, 0x52, 0x31, 0x45, 1, 0, 0, 0}));
    EXPECT_EQ(h[74], 0x30);
    EXPECT_EQ(t.palette[3], 0xEB8080u);  // selection emphasis 2
    EXPECT_EQ(t.palette[4], 0xEB8080u);  // action background
    EXPECT_EQ(t.SetButtonCommand(2, {{1, 2, 3, 4, 5, 6, 7, 8}}), E_INVALIDARG);
    ASSERT_EQ(t.SetButtonCommand(0, {{1, 2, 3, 4, 5, 6, 7, 8}}), S_OK);
    EXPECT_EQ(h[46 + 10], 1);
    EXPECT_EQ(h[46 + 17], 8);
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
  EXPECT_EQ(t.SetButtonCommand(0, jump), E_INVALIDARG);
  menu.backgroundPath = nullptr;
  menu.buttonCount = 37;
  EXPECT_EQ(t.FromMenu(menu), E_INVALIDARG);
}
