// Tone levels, the level table and its map, and the histogram.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "Retouchkit/AdjustCore.h"
#include "Retouchkit/Histogram.h"
#include "Retouchkit/Tone.h"

namespace fs = std::filesystem;
using namespace retouch;

namespace {

HBUF32 Buffer(int bits, int w, int h, uint32_t seed) {
  HBUF32 b = nullptr;
  EXPECT_TRUE(buf32Alloc(&b, bits, w, h, 0, nullptr));
  const int bpp = bits / 8;
  for (int y = 0; y < h; ++y) {
    BYTE* row = buf32PointAddr(b, 0, y);
    for (int i = 0; i < w * bpp; ++i) {
      seed = seed * 1664525u + 1013904223u;
      row[i] = BYTE(seed >> 24);
    }
  }
  return b;
}

}  // namespace

TEST(ToneLevels, PercentagesAndCoupling) {
  ToneLevels l;
  TONEPARAMS p = ToneParams(l);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(p.highlight[c] | p.midtone[c] | p.shadow[c], 0) << c;
  l.highlight[1] = 0;
  l.midtone[2] = 0;
  l.midtone[3] = 255;
  l.shadow[0] = 255;
  p = ToneParams(l);
  EXPECT_EQ(p.highlight[1], 100);
  EXPECT_EQ(p.midtone[2], 50);
  EXPECT_EQ(p.midtone[3], -49);
  EXPECT_EQ(p.shadow[0], -100);

  struct Case {
    int hi, mid, lo;  // before
    int control, position;
    int hi2, mid2, lo2;  // after
  };
  const Case cases[] = {
      // The highlight dragged below the shadow drags the shadow along.
      {200, 150, 100, kHighlightSliderId, 50, 50, 50, 50},
      // The shadow above the highlight takes the highlight with it.
      {200, 150, 100, kShadowSliderId, 230, 230, 230, 230},
      // The midtone keeps its relative place (ratio 0.5 of the span).
      {200, 150, 100, kShadowSliderId, 0, 200, 100, 0},
      {255, 128, 0, kHighlightSliderId, 200, 200, 101, 0},
      // Equal highlight and shadow: the midtone goes halfway.
      {120, 120, 120, kHighlightSliderId, 220, 220, 170, 120},
      // The midtone pushes the other two out of its way.
      {200, 150, 100, kMidtoneSliderId, 220, 220, 220, 100},
      {200, 150, 100, kMidtoneSliderId, 40, 200, 40, 40},
  };
  for (const Case& c : cases) {
    ToneLevels t;
    t.highlight[2] = c.hi;
    t.midtone[2] = c.mid;
    t.shadow[2] = c.lo;
    ASSERT_TRUE(Couple(t, 2, c.control, c.position));
    EXPECT_EQ(t.highlight[2], c.hi2) << c.control << " to " << c.position;
    EXPECT_EQ(t.midtone[2], c.mid2) << c.control << " to " << c.position;
    EXPECT_EQ(t.shadow[2], c.lo2) << c.control << " to " << c.position;
    EXPECT_TRUE(t.IsDefault(1));  // other channels untouched
  }
  ToneLevels same;
  EXPECT_FALSE(Couple(same, 0, 1308, 10));
  EXPECT_EQ(same, ToneLevels{});

  // The history payload keeps the twelve levels; a level out of range is not replayed.
  ToneLevels stored;
  stored.highlight = {250, 240, 230, 220};
  stored.midtone = {100, 110, 120, 130};
  stored.shadow = {1, 2, 3, 4};
  auto payload = TonePayload(stored);
  EXPECT_EQ(ToneLevelsFromPayload(payload.data()), stored);
  payload[40] = 0xFF;
  payload[41] = 0xFF;
  EXPECT_FALSE(ToneLevelsFromPayload(payload.data()));
}

TEST(ToneTable, DefaultsAreTheIdentityAndLevelsClipAndOrder) {
  ToneTable table;
  ToneLevels l;
  TONEPARAMS p = ToneParams(l);
  ASSERT_TRUE(k32TuAction(kToneActionLevels, 1, &p, 2, nullptr, nullptr, &table, 0));
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(table.bytes[size_t(i)], i % 256) << i;
  // Red: white at 200, black at 50; the composite's highlight pulls all down.
  l.highlight[1] = 200;
  l.shadow[1] = 50;
  l.midtone[1] = 125;
  p = ToneParams(l);
  ASSERT_TRUE(k32TuAction(kToneActionLevels, 1, &p, 2, nullptr, nullptr, &table, 0));
  const uint8_t* red = table.Colour();
  EXPECT_EQ(red[40], 0);
  EXPECT_EQ(red[210], 255);
  for (int v = 1; v < 256; ++v) EXPECT_LE(red[v - 1], red[v]) << v;
  EXPECT_EQ(table.Colour()[256 + 77], 77);  // green as it was
  // A lower midtone brightens the middle.
  ToneLevels bright;
  bright.midtone[0] = 80;
  p = ToneParams(bright);
  ASSERT_TRUE(k32TuAction(kToneActionLevels, 1, &p, 2, nullptr, nullptr, &table, 0));
  EXPECT_GT(table.Grey()[128], 150);
  EXPECT_EQ(table.Grey()[0], 0);
  EXPECT_EQ(table.Grey()[255], 255);
  // Action 108 is the hue and saturation change of the session's helper.
  HBUF32 src = Buffer(24, 16, 8, 3), viaAction = nullptr, direct = nullptr;
  const HueSat h{40, -30, 10};
  const auto state = HueSatState(h);
  ASSERT_TRUE(k32TuAction(kToneActionHueSat, 1, state.data(), 2, src, nullptr, &viaAction, 0));
  ASSERT_TRUE(ApplyHueSat(src, nullptr, h, &direct));
  for (int y = 0; y < 8; ++y) EXPECT_EQ(std::memcmp(buf32PointAddr(viaAction, 0, y), buf32PointAddr(direct, 0, y), 48), 0);
  for (HBUF32 b : {src, viaAction, direct}) buf32Free(b);
  // Percentages out of range and unknown actions fail.
  p.highlight[0] = 101;
  EXPECT_FALSE(k32TuAction(kToneActionLevels, 1, &p, 2, nullptr, nullptr, &table, 0));
  EXPECT_FALSE(k32TuAction(7, 1, &p, 2, nullptr, nullptr, &table, 0));
}

TEST(ToneTable, MapByBandsEqualsTheTableSampleBySample) {
  ToneLevels l;
  l.highlight = {240, 220, 250, 255};
  l.midtone = {140, 120, 128, 100};
  l.shadow = {10, 30, 0, 5};
  const TONEPARAMS p = ToneParams(l);
  ToneTable table;
  ASSERT_TRUE(k32TuAction(kToneActionLevels, 1, &p, 2, nullptr, nullptr, &table, 0));
  // 1200 x 1000 is mapped by several threads; 40 x 30 grey by one.
  for (auto [bits, w, h] : {std::tuple{24, 1200, 1000}, std::tuple{8, 40, 30}}) {
    HBUF32 src = Buffer(bits, w, h, 7);
    HBUF32 out = nullptr;
    ASSERT_TRUE(MapThroughTable(src, &out, table));
    const int bpp = bits / 8;
    for (int y = 0; y < h; y += (y % 97 == 0 ? 1 : 13)) {
      const BYTE* s = buf32PointAddr(src, 0, y);
      const BYTE* d = buf32PointAddr(out, 0, y);
      for (int i = 0; i < w * bpp; ++i) {
        const int expected = bpp == 1 ? table.Grey()[s[i]] : table.Colour()[256 * (i % 3) + s[i]];
        ASSERT_EQ(d[i], expected) << "row " << y << " byte " << i;
      }
    }
    // Into a buffer of another size: refused, nothing written.
    HBUF32 small = Buffer(bits, 4, 4, 1);
    EXPECT_FALSE(MapThroughTable(src, &small, table));
    for (HBUF32 b : {src, out, small}) buf32Free(b);
  }
}

TEST(Histogram, CountsMaskThresholdsAndExtremes) {
  // Colour: 4 pixels; the mask byte 127 counts, 126 does not.
  HBUF32 image = nullptr, mask = nullptr;
  ASSERT_TRUE(buf32Alloc(&image, 24, 4, 1, 0, nullptr));
  ASSERT_TRUE(buf32Alloc(&mask, 8, 4, 1, 0, nullptr));
  const BYTE pixels[12] = {255, 0, 0, 0, 255, 0, 10, 20, 30, 200, 200, 200};
  std::memcpy(buf32PointAddr(image, 0, 0), pixels, 12);
  const BYTE m[4] = {255, 127, 126, 0};
  std::memcpy(buf32PointAddr(mask, 0, 0), m, 4);
  HistogramTable t;
  ASSERT_TRUE(ComputeHistogram(t, false, image, 2, mask));
  ASSERT_EQ(t.channels, 4);
  EXPECT_EQ(t.Channel(0)[76], 1u);   // (299 * 255) / 1000
  EXPECT_EQ(t.Channel(0)[149], 1u);  // (587 * 255) / 1000
  EXPECT_EQ(t.Channel(1)[255], 1u);
  EXPECT_EQ(t.Channel(1)[0], 1u);
  EXPECT_EQ(t.Channel(1)[10], 0u);
  EXPECT_EQ(t.Channel(1)[256], 0u);  // the lowest of the tied largest counts
  EXPECT_EQ(t.Channel(1)[257], 1u);  // the lowest of the smallest (0)
  // Accumulating adds; a grey picture counts at mask 128 and above.
  ASSERT_TRUE(ComputeHistogram(t, true, image, 2, nullptr));
  EXPECT_EQ(t.Channel(1)[255], 2u);
  EXPECT_EQ(t.Channel(3)[200], 1u);
  HBUF32 grey = nullptr;
  ASSERT_TRUE(buf32Alloc(&grey, 8, 4, 1, 0, nullptr));
  const BYTE g[4] = {5, 5, 9, 9};
  std::memcpy(buf32PointAddr(grey, 0, 0), g, 4);
  const BYTE gm[4] = {128, 127, 255, 255};
  std::memcpy(buf32PointAddr(mask, 0, 0), gm, 4);
  ASSERT_TRUE(ComputeHistogram(t, false, grey, 32, mask));
  ASSERT_EQ(t.channels, 1);
  EXPECT_EQ(t.Channel(0)[5], 1u);
  EXPECT_EQ(t.Channel(0)[9], 2u);
  EXPECT_EQ(t.Channel(0)[256], 9u);
  // A mask smaller than the picture, or a type that is neither, fails.
  HBUF32 tiny = nullptr;
  ASSERT_TRUE(buf32Alloc(&tiny, 8, 3, 1, 0, nullptr));
  EXPECT_FALSE(ComputeHistogram(t, false, image, 2, tiny));
  EXPECT_EQ(t.channels, 0);
  EXPECT_FALSE(ComputeHistogram(t, false, image, 32, nullptr));
  for (HBUF32 b : {image, mask, grey, tiny}) buf32Free(b);
}

TEST(Histogram, LinesOfTheDrawing) {
  std::vector<uint32_t> counts(258, 0);
  // Nothing counted: no line (the largest count is taken as 1).
  EXPECT_TRUE(HistogramLines(counts.data(), 1, 1, 257, 101, 1).empty());
  counts[0] = 4000000000u;  // a huge peak
  counts[10] = 1000000;
  counts[255] = 2000000000u;
  counts[256] = 0;
  // W = 255: every level its own column; heights scale against the peak.
  auto lines = HistogramLines(counts.data(), 1, 1, 257, 101, 1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].x, 1);
  EXPECT_EQ(lines[0].height, 100);
  EXPECT_EQ(lines[1].x, 256);
  EXPECT_EQ(lines[1].height, 50);
  // Zoom 16: 32768 times taller, held at the height, no overflow.
  lines = HistogramLines(counts.data(), 1, 1, 257, 101, 16);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].x, 11);
  EXPECT_EQ(lines[1].height, 100);
  EXPECT_EQ(lines[2].height, 100);
  // A wider window fills the columns between levels with the later level.
  std::vector<uint32_t> flat(258, 5);
  flat[256] = 0;
  lines = HistogramLines(flat.data(), 0, 0, 513, 50, 1);
  EXPECT_EQ(lines.front().x, 0);
  EXPECT_EQ(lines.back().x, 512);
  EXPECT_EQ(lines.size(), 513u);
}

// The red, green and blue channels and a grey picture's one channel agree
// with an independent counter (Pillow) on the test photos.
TEST(Histogram, AgreesWithPillowOnPhotos) {
  if (std::system("/usr/bin/python3 -c 'import PIL' 2>/dev/null") != 0) GTEST_SKIP() << "python3-pil is missing";
  const fs::path dir = fs::temp_directory_path() / ("histogram-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const char* name : {"NikonD70.jpg", "CanonEOS450D.jpg", "KodakDX6490.jpg"}) {
    const fs::path photo = fs::path(RETOUCH_TEST_PHOTOS) / name;
    const std::string script =
        "import sys\nfrom PIL import Image\n"
        "im = Image.open(sys.argv[1]).convert('RGB')\nl = im.convert('L')\n"
        "open(sys.argv[2] + '/rgb', 'wb').write(im.tobytes())\nopen(sys.argv[2] + '/l', 'wb').write(l.tobytes())\n"
        "open(sys.argv[2] + '/counts', 'w').write('%d %d\\n' % im.size + ' '.join(map(str, im.histogram() + "
        "l.histogram())))\n";
    std::ofstream(dir / "run.py") << script;
    const std::string command = "/usr/bin/python3 '" + (dir / "run.py").string() + "' '" + photo.string() + "' '" +
                                dir.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << name;
    std::ifstream counts(dir / "counts");
    int w = 0, h = 0;
    counts >> w >> h;
    std::vector<uint32_t> pillow(1024);
    for (auto& v : pillow) counts >> v;
    ASSERT_TRUE(counts) << name;
    for (auto [file, bits] : {std::pair{"rgb", 24}, std::pair{"l", 8}}) {
      std::ifstream raw(dir / file, std::ios::binary);
      std::vector<char> bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
      ASSERT_EQ(bytes.size(), size_t(w) * size_t(h) * size_t(bits / 8));
      HBUF32 b = nullptr;
      ASSERT_TRUE(buf32Alloc(&b, bits, w, h, 0, nullptr));
      ASSERT_TRUE(buf32MergeMem(b, 0, 0, reinterpret_cast<const BYTE*>(bytes.data()), w, h));
      HistogramTable t;
      ASSERT_TRUE(ComputeHistogram(t, false, b, bits == 24 ? 2 : 32, nullptr));
      if (bits == 24) {
        for (int c = 0; c < 3; ++c)
          for (int v = 0; v < 256; ++v)
            ASSERT_EQ(t.Channel(c + 1)[v], pillow[size_t(c * 256 + v)]) << name << " channel " << c << " level " << v;
      } else {
        for (int v = 0; v < 256; ++v) ASSERT_EQ(t.Channel(0)[v], pillow[size_t(768 + v)]) << name << " grey " << v;
      }
      buf32Free(b);
    }
  }
  fs::remove_all(dir);
}
