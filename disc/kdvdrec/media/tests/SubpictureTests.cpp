// Subpicture units, their packs and the bitmap and mask sources; the units
// are read back with libavcodec's DVD subtitle decoder.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/media/MediaStream.h"
#include "kdvdrec/media/PackLayout.h"
#include "kdvdrec/media/SpuBuilder.h"
#include "kdvdrec/media/SpuPacketizer.h"
#include "kdvdrec/media/SpuSources.h"
#include "kdvdrec/media/SubpictureMuxSource.h"
#include "testing/TestEnvironment.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace kdvdrec;

namespace {

std::string Hex(const std::vector<std::uint8_t>& v) {
  std::string s;
  char b[4];
  for (auto c : v) {
    std::snprintf(b, sizeof b, "%02X", c);
    s += b;
  }
  return s;
}

unsigned Be16(const std::vector<std::uint8_t>& v, std::size_t at) { return v[at] << 8 | v[at + 1]; }

// Decodes a unit with libavcodec; false when it refuses it.
bool DecodeUnit(const std::vector<std::uint8_t>& unit, AVSubtitle& sub) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_DVD_SUBTITLE);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  bool ok = avcodec_open2(ctx, codec, nullptr) == 0;
  std::vector<std::uint8_t> padded(unit);
  padded.resize(unit.size() + AV_INPUT_BUFFER_PADDING_SIZE);
  AVPacket* packet = av_packet_alloc();
  packet->data = padded.data();
  packet->size = static_cast<int>(unit.size());
  int got = 0;
  ok = ok && avcodec_decode_subtitle2(ctx, &sub, &got, packet) >= 0 && got;
  av_packet_free(&packet);
  avcodec_free_context(&ctx);
  return ok;
}

void WriteMaskBmp(const std::filesystem::path& path, int height, int bits, std::uint8_t fill[3]) {
  std::string file(54, '\0');
  auto le32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  le32(10, 54);
  le32(14, 40);
  le32(18, 720);
  le32(22, static_cast<std::uint32_t>(height));
  file[26] = 1;
  file[28] = static_cast<char>(bits);
  for (int r = 0; r < height; ++r)
    for (int x = 0; x < 720; ++x) {
      // A button: a red box with a blue border in the middle of the picture
      // (rows counted from the bottom of the file).
      const bool inside = x >= 100 && x < 200 && r >= 100 && r < 140;
      const bool border = inside && (x < 104 || x >= 196 || r < 104 || r >= 136);
      const char b = border ? '\xFF' : static_cast<char>(fill[0]);
      const char g = static_cast<char>(fill[1]);
      const char red = inside && !border ? '\xFF' : static_cast<char>(fill[2]);
      file += {b, g, red};
    }
  vmbtest::WriteFile(path, file);
}

}  // namespace

TEST(Subpicture, LineRunLengthCodes) {
  struct Case {
    std::vector<std::uint8_t> line;
    const char* hex;
  };
  auto runs = [](std::initializer_list<std::pair<int, std::uint8_t>> parts) {
    std::vector<std::uint8_t> v;
    for (auto [n, c] : parts) v.insert(v.end(), static_cast<std::size_t>(n), c);
    return v;
  };
  const Case cases[] = {
      {runs({{720, 1}}), "0001"},                       // to the end of the line: run 0, whatever its length
      {runs({{3, 2}, {1, 0}}), "E" "0000" "0"},         // run 3 in 4 bits, then end of line, padded
      {runs({{5, 3}, {2, 1}}), "17" "0001"},            // run 5 in 8 bits
      {runs({{20, 1}, {5, 0}}), "051" "0000" "0"},      // run 20 in 12 bits
      {runs({{100, 2}, {1, 0}}), "0192" "0000"},        // run 100 in 16 bits
      {runs({{300, 1}, {4, 2}}), "03FD" "0B5" "0002" "0"},  // 300 = 255 + 45
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out;
    ASSERT_EQ(CSpuBuilder::CodeLine(c.line, out), S_OK);
    std::string hex = c.hex;
    EXPECT_EQ(Hex(out), hex) << hex;
  }
  // Alternating pixels need 4 bits each: 2880 bits are more than a line may hold.
  std::vector<std::uint8_t> busy(720);
  for (std::size_t i = 0; i < busy.size(); ++i) busy[i] = static_cast<std::uint8_t>(i % 2);
  std::vector<std::uint8_t> out;
  EXPECT_EQ(CSpuBuilder::CodeLine(busy, out), KDVD_E_TOOLARGE);
}

TEST(Subpicture, UnitLayoutAndControlSequences) {
  std::vector<std::uint8_t> pixels(16 * 4, 1);
  SpuPicture p{.pixels = pixels, .width = 16, .height = 4, .x = 710, .y = 0, .colours = {0x12, 0x34}, .contrasts = {0xF0, 0x0F}};
  std::vector<std::uint8_t> unit;
  ASSERT_EQ(CSpuBuilder::Build(p, true, unit), S_OK);
  // 4 header bytes, two lines per field of 2 bytes each, then one sequence.
  EXPECT_EQ(Be16(unit, 0), unit.size());
  EXPECT_EQ(unit.size() % 2, 0u);
  const unsigned first = Be16(unit, 2);
  ASSERT_EQ(first, 12u);
  EXPECT_EQ(Hex({unit.begin() + 4, unit.begin() + 12}), "0001000100010001");
  const std::vector<std::uint8_t> seq(unit.begin() + first, unit.end());
  // Delay 0, next offset = itself, start, colours, contrasts, area (x clipped
  // to 719, y raised to 2), field offsets 4 and 8, end.
  EXPECT_EQ(Hex(seq), "0000000C" "01" "031234" "04F00F" "052C62CF002005" "0600040008" "FF");

  p.forced = true;
  p.durationFrames = 25;
  p.x = 10;
  p.y = 600;
  ASSERT_EQ(CSpuBuilder::Build(p, true, unit), S_OK);
  EXPECT_EQ(unit[Be16(unit, 2) + 4], 0x00);  // forced start
  const unsigned second = Be16(unit, Be16(unit, 2) + 2);
  ASSERT_EQ(second, Be16(unit, 2) + 24);
  // 25 PAL frames: 25 * 225 / 64 = 87 units of 1024 ticks; its own offset; stop.
  EXPECT_EQ(Hex({unit.begin() + second, unit.begin() + second + 6}), "0057" + Hex({unit[second + 2], unit[second + 3]}) + "02FF");
  EXPECT_EQ(Be16(unit, second + 2), second);
  // y clipped to the last line of PAL (574) for both edges.
  EXPECT_EQ(Hex({unit.begin() + Be16(unit, 2) + 15, unit.begin() + Be16(unit, 2) + 18}), "23E23E");
  p.durationFrames = 30;
  ASSERT_EQ(CSpuBuilder::Build(p, false, unit), S_OK);
  EXPECT_EQ(Be16(unit, Be16(unit, Be16(unit, 2) + 2)), 30u * 3003 / 1024);

  SpuPicture tooSmall{.pixels = pixels, .width = 16, .height = 5};
  EXPECT_EQ(CSpuBuilder::Build(tooSmall, true, unit), E_INVALIDARG);
}

TEST(Subpicture, UnitsDecodeWithLibavcodec) {
  // Four bands of the four pixel values, with a diagonal.
  const int w = 200, h = 60;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(x == y ? 3 : (x / 50) & 3);
  SpuPicture p{.pixels = pixels, .width = w, .height = h, .x = 40, .y = 300, .colours = {0x32, 0x10}, .contrasts = {0xFF, 0xF0},
               .durationFrames = 50};
  std::vector<std::uint8_t> unit;
  ASSERT_EQ(CSpuBuilder::Build(p, true, unit), S_OK);
  AVSubtitle sub{};
  ASSERT_TRUE(DecodeUnit(unit, sub));
  ASSERT_EQ(sub.num_rects, 1u);
  const AVSubtitleRect* r = sub.rects[0];
  EXPECT_EQ(r->x, 40);
  EXPECT_EQ(r->y, 300);
  // The decoder may crop transparent borders; the bands here are not
  // transparent where pixel value 0 has contrast 0 only in the first band.
  ASSERT_GT(r->w, 0);
  ASSERT_GT(r->h, 0);
  // Its palette entries are indexed by the pixel values: compare the pixel
  // values through their colour index (0x32 0x10 maps value v to index v).
  const int dx = r->x - 40, dy = r->y - 300;
  int mismatches = 0;
  for (int y = 0; y < r->h; ++y)
    for (int x = 0; x < r->w; ++x) {
      const std::uint8_t got = r->data[0][y * r->linesize[0] + x];
      const std::uint8_t want = pixels[static_cast<std::size_t>(y + dy) * w + x + dx];
      mismatches += got != want;
    }
  EXPECT_EQ(mismatches, 0);
  // Shown for 50 frames: 50 * 225 / 64 = 175 units of 1024 ticks, in ms.
  EXPECT_EQ(sub.end_display_time, 175u * 1024 / 90);
  avsubtitle_free(&sub);
}

TEST(Subpicture, PacksOfPrivateStreamOne) {
  CSpuPacketizer packetizer(3);
  std::vector<std::uint8_t> unit(5000);
  for (std::size_t i = 0; i < unit.size(); ++i) unit[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<CSpuPacketizer::Pack> packs;
  packetizer.Packetize(unit, 90000, packs);
  ASSERT_EQ(packs.size(), 3u);  // 2016 + 2024 + 960
  std::vector<std::uint8_t> joined;
  for (std::size_t i = 0; i < packs.size(); ++i) {
    const auto& k = packs[i];
    ASSERT_EQ(std::memcmp(k.data(), "\x00\x00\x01\xBA", 4), 0);
    ASSERT_EQ(std::memcmp(k.data() + 14, "\x00\x00\x01\xBD", 4), 0);
    const std::size_t pesLength = k[18] << 8 | k[19];
    const std::size_t headerLength = k[22];
    EXPECT_EQ(k[20], 0x81);
    EXPECT_EQ(k[21], i == 0 ? 0x81 : 0x00);
    const std::size_t payloadStart = 23 + headerLength;
    EXPECT_EQ(k[payloadStart], 0x23);
    joined.insert(joined.end(), k.begin() + static_cast<std::ptrdiff_t>(payloadStart) + 1,
                  k.begin() + static_cast<std::ptrdiff_t>(20 + pesLength));
    if (i == 0) {
      EXPECT_EQ(headerLength, 8u);
      EXPECT_EQ(ReadTimeStamp(k.data() + 23), 90000);
      EXPECT_EQ(k[23] >> 4, 2);
      EXPECT_EQ(std::memcmp(k.data() + 28, "\x1E\x60\x3A", 3), 0);
      EXPECT_EQ(20 + pesLength, 2048u);
    }
    if (i == 2) {
      // The rest falls short by more than 7 bytes: a padding packet fills the pack.
      const std::size_t end = 20 + pesLength;
      ASSERT_LT(end + 6, 2048u);
      EXPECT_EQ(std::memcmp(k.data() + end, "\x00\x00\x01\xBE", 4), 0);
      EXPECT_EQ(end + 6 + (k[end + 4] << 8 | k[end + 5]), 2048u);
    }
  }
  EXPECT_EQ(joined, unit);

  // The next unit starts with a PTS only (2019 bytes); 2014 bytes leave a
  // shortfall of 5, stuffed into the PES header.
  packs.clear();
  std::vector<std::uint8_t> second(2014, 0xAB);
  packetizer.Packetize(second, 180000, packs);
  ASSERT_EQ(packs.size(), 1u);
  const auto& k = packs[0];
  EXPECT_EQ(k[21], 0x80);
  EXPECT_EQ(k[22], 5 + 5);
  EXPECT_EQ(std::memcmp(k.data() + 28, "\xFF\xFF\xFF\xFF\xFF\x23", 6), 0);
  EXPECT_EQ(20u + (k[18] << 8 | k[19]), 2048u);
  EXPECT_EQ(k[2047], 0xAB);

  // An empty unit still makes one pack, all padding past its header.
  packs.clear();
  packetizer.Packetize({}, 270000, packs);
  ASSERT_EQ(packs.size(), 1u);
  EXPECT_EQ(std::memcmp(packs[0].data() + 14, "\x00\x00\x01\xBD", 4), 0);
}

namespace {

class FakeBitmaps : public IKdvdSpuBitmapProvider {
 public:
  std::vector<SpuBitmapDescription> list;
  std::size_t next = 0;
  int width = 64, height = 16;
  int refs = 0;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  HRESULT NextBitmap(int* w, int* h, std::uint8_t* map, SpuBitmapDescription* d) override {
    if (next >= list.size()) return 1;
    *w = width;
    *h = height;
    std::memset(map, 2, static_cast<std::size_t>(width) * height);
    *d = list[next++];
    return S_OK;
  }
};

SpuBitmapDescription Desc(int frame, int end, int reserved = 0) {
  SpuBitmapDescription d{};
  d.frameNumber = frame;
  d.endFrame = end;
  d.x = 100;
  d.y = 100;
  d.reserved = reserved;
  return d;
}

}  // namespace

TEST(Subpicture, BitmapSourceTimesAndChecks) {
  FakeBitmaps provider;
  provider.list = {Desc(10, 35), Desc(50, 0), Desc(40, 60)};
  {
    CSpuBitmapSource source;
    ASSERT_EQ(source.Open(&provider, 1000, kTvPal), S_OK);
    EXPECT_EQ(provider.refs, 1);
    EXPECT_EQ(source.StartPts(), 10 * 3600 + 1000);
    EXPECT_EQ(source.EndPts(), 10 * 3600 + 1000 + ((3600 * 25) >> 10) * 1024);
    ASSERT_EQ(source.LoadNext(), S_OK);
    EXPECT_EQ(source.StartPts(), 50 * 3600 + 1000);
    EXPECT_EQ(source.EndPts(), -1);
    EXPECT_EQ(source.LoadNext(), E_INVALIDARG);  // frame 40 after 50
  }
  EXPECT_EQ(provider.refs, 0);

  struct Case {
    int width, height, reserved;
    HRESULT expected;
  };
  for (const Case c : {Case{0, 16, 0, E_INVALIDARG}, Case{721, 16, 0, E_INVALIDARG}, Case{64, 577, 0, E_INVALIDARG},
                       Case{64, 16, 1, E_INVALIDARG}, Case{720, 576, 0, S_OK}}) {
    FakeBitmaps p;
    p.width = c.width;
    p.height = c.height;
    p.list = {Desc(0, 0, c.reserved)};
    CSpuBitmapSource source;
    EXPECT_EQ(source.Open(&p, 0, kTvNtsc), c.expected) << c.width << "x" << c.height;
    if (c.expected == S_OK) {
      EXPECT_EQ(source.LoadNext(), S_FALSE);
    }
  }
}

TEST(Subpicture, MaskSourceClassesAndHighlight) {
  struct Pixel {
    std::uint8_t b, g, r;
    int cls;
  };
  for (const Pixel p : {Pixel{128, 0, 128, 0}, Pixel{255, 255, 255, 0}, Pixel{0, 0, 200, 2}, Pixel{127, 255, 128, 2},
                        Pixel{128, 0, 0, 3}, Pixel{0, 255, 0, 1}, Pixel{127, 127, 127, 1}})
    EXPECT_EQ(MaskPixelClass(p.b, p.g, p.r), p.cls) << int(p.b) << "," << int(p.g) << "," << int(p.r);

  const auto dir = vmbtest::MakeScratchDir();
  std::uint8_t green[3] = {0, 200, 0};
  WriteMaskBmp(dir / "ntsc.bmp", 480, 24, green);
  WriteMaskBmp(dir / "deep.bmp", 576, 32, green);
  vmbtest::WriteFile(dir / "text.bmp", std::string(80, 'x'));
  std::uint8_t highlight[kHighlightInfoSize] = {};
  CSpuMaskSource wrong;
  EXPECT_EQ(wrong.Open((dir / "ntsc.bmp").c_str(), 0, kTvPal, highlight), KDVD_E_BITMAPFORMAT);
  EXPECT_EQ(wrong.Open((dir / "deep.bmp").c_str(), 0, kTvPal, highlight), KDVD_E_BITMAPFORMAT);
  EXPECT_EQ(wrong.Open((dir / "text.bmp").c_str(), 0, kTvPal, highlight), KDVD_E_NOTBITMAP);

  CSpuMaskSource mask;
  highlight[0] = 0x11;
  ASSERT_EQ(mask.Open((dir / "ntsc.bmp").c_str(), 0x12345678, kTvNtsc, highlight), S_OK);
  EXPECT_EQ(highlight[2], 0x12);
  EXPECT_EQ(highlight[5], 0x78);
  ASSERT_NE(mask.HighlightInfo(), nullptr);
  EXPECT_EQ(std::memcmp(mask.HighlightInfo(), highlight, kHighlightInfoSize), 0);
  EXPECT_EQ(mask.StartPts(), 0x12345678);
  EXPECT_EQ(mask.EndPts(), -1);
  // The unit: forced, colours 50 71, contrasts 0, area from line 2.
  const auto& unit = mask.Unit();
  const std::vector<std::uint8_t> seq(unit.begin() + Be16(unit, 2), unit.end());
  EXPECT_EQ(Hex({seq.begin(), seq.begin() + 18}), "0000" + Hex({seq[2], seq[3]}) + "00" "035071" "040000" "05" "0002CF" "0021DF");
  AVSubtitle sub{};
  ASSERT_TRUE(DecodeUnit(unit, sub));
  ASSERT_EQ(sub.num_rects, 1u);
  // The button's red inside (class 2) and its blue border (class 3) on a
  // green ground (class 1): file rows 100..139 from the bottom are display
  // lines 479-139 .. 479-100, minus the two unused top lines.
  const AVSubtitleRect* r = sub.rects[0];
  auto at = [&](int x, int line) { return r->data[0][(line - r->y) * r->linesize[0] + (x - r->x)]; };
  EXPECT_EQ(at(150, 479 - 120), 2);
  EXPECT_EQ(at(101, 479 - 120), 3);
  EXPECT_EQ(at(300, 479 - 120), 1);
  avsubtitle_free(&sub);
  EXPECT_EQ(mask.LoadNext(), S_FALSE);
}

namespace {

// A program stream of subpicture packs for the given units and times.
std::filesystem::path WriteSpuStream(const std::filesystem::path& path,
                                     const std::vector<std::pair<std::vector<std::uint8_t>, std::int64_t>>& units) {
  CSpuPacketizer packetizer(0);
  std::vector<CSpuPacketizer::Pack> packs;
  for (const auto& [unit, pts] : units) packetizer.Packetize(unit, pts, packs);
  std::string bytes;
  for (const auto& p : packs) bytes.append(reinterpret_cast<const char*>(p.data()), p.size());
  vmbtest::WriteFile(path, bytes);
  return path;
}

}  // namespace

TEST(Subpicture, StreamSourceTakesExistingUnits) {
  const auto dir = vmbtest::MakeScratchDir();
  std::vector<std::uint8_t> pixels(300 * 100, 2);
  for (std::size_t i = 0; i < pixels.size(); i += 7) pixels[i] = 1;
  std::vector<std::uint8_t> a, b;
  ASSERT_EQ(CSpuBuilder::Build({.pixels = pixels, .width = 300, .height = 100, .durationFrames = 25}, true, a), S_OK);
  ASSERT_EQ(CSpuBuilder::Build({.pixels = pixels, .width = 30, .height = 10}, true, b), S_OK);
  ASSERT_GT(a.size(), 2048u);  // spans packs
  const auto good = WriteSpuStream(dir / "good.vob", {{a, 9000}, {b, 90000}});

  CSpuStreamSource source;
  ASSERT_EQ(source.Open(good.c_str(), kSelectFirstSubpicture, 1, 500), S_OK);
  EXPECT_EQ(source.Unit(), a);
  EXPECT_EQ(source.StartPts(), 9500);
  EXPECT_EQ(source.EndPts(), 9500 + 1024 * (25 * 225 / 64));
  ASSERT_EQ(source.LoadNext(), S_OK);
  EXPECT_EQ(source.Unit(), b);
  EXPECT_EQ(source.StartPts(), 90500);
  EXPECT_EQ(source.EndPts(), -1);
  EXPECT_EQ(source.LoadNext(), S_FALSE);

  // Times that do not increase, and a unit too small to be one.
  const auto backwards = WriteSpuStream(dir / "back.vob", {{b, 90000}, {b, 90000}});
  CSpuStreamSource second;
  ASSERT_EQ(second.Open(backwards.c_str(), kSelectSubpicture0, 1, 0), S_OK);
  EXPECT_EQ(second.LoadNext(), KDVD_E_SOURCE);
  const auto tiny = WriteSpuStream(dir / "tiny.vob", {{{0x00, 0x02, 0xFF, 0xFF}, 0}});
  CSpuStreamSource third;
  EXPECT_EQ(third.Open(tiny.c_str(), kSelectFirstSubpicture, 1, 0), KDVD_E_SOURCE);
  // No such subpicture stream.
  EXPECT_EQ(third.Open(good.c_str(), kSelectSubpicture0 + 3, 1, 0), KDVD_E_MEDIA);
  EXPECT_EQ(third.Open(good.c_str(), kSelectVideo, 1, 0), E_INVALIDARG);
}

TEST(Subpicture, SlotHoldsOneSourceAndHandsOutItsUnits) {
  FakeBitmaps provider;
  provider.list = {Desc(10, 35), Desc(50, 0)};
  CSubpictureMuxSource slot;
  ASSERT_EQ(slot.OpenBitmaps(&provider, 1000, kTvPal, 4), S_OK);
  EXPECT_EQ(slot.StartPts(), 10 * 3600 + 1000);
  EXPECT_NE(slot.EndPts(), -1);
  std::uint8_t highlight[kHighlightInfoSize] = {};
  EXPECT_EQ(slot.OpenMask("/nonexistent.bmp", 0, kTvPal, highlight), E_INVALIDARG);  // already holds a source
  EXPECT_EQ(slot.OpenStream("/nonexistent.vob", kSelectFirstSubpicture, 1, 0, 4), E_INVALIDARG);
  std::vector<CSpuPacketizer::Pack> packs;
  ASSERT_EQ(slot.TakeUnit(packs), S_OK);
  ASSERT_EQ(packs.size(), 1u);
  EXPECT_EQ(packs[0][14 + 9 + 8], 0x24);  // substream of stream 4, after PTS and buffer size
  EXPECT_EQ(slot.StartPts(), 50 * 3600 + 1000);
  ASSERT_EQ(slot.TakeUnit(packs), S_OK);
  EXPECT_TRUE(slot.Exhausted());
  EXPECT_EQ(slot.TakeUnit(packs), S_FALSE);

  CSubpictureMuxSource missing;
  EXPECT_EQ(missing.OpenMask("/nonexistent.bmp", 0, kTvPal, highlight), KDVD_E_FILENOTFOUND);
  EXPECT_FALSE(missing.IsOpen());
}
