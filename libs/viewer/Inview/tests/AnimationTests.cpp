// Frames of animated GIFs composed by the viewer, checked against frames
// composed from giflib's decoding by the same disposal rules.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "CAnimation.h"
#include "CViewerDoc.h"

using namespace inview;
namespace fs = std::filesystem;

namespace {

// Builds expected animation frames by two independent routes, giflib plus a small compositor and
// ImageMagick's coalesced output, and compares them with what CAnimation draws. Both the
// compositor's frames and the viewer's canvas are packed RGB, so whole frames compare byte for
// byte. An animation is loaded first and then advanced with Step, the first call showing frame 0.
// Small GIFs written on the spot cover delays, clipping at the screen edge and single-frame files,
// and a shortened copy of a real file covers partial data.
const fs::path kGifData = INVIEW_TEST_DATA;

// Three bytes with no padding, so a 3-byte memcpy moves one whole pixel to or from the packed
// canvas.
struct Rgb {
  uint8_t r, g, b;
};

// Every frame of the file composed on a canvas: the background colour first,
// then each frame over what the one before left (disposal 2: background,
// disposal 3: what was there before it).
std::vector<std::vector<uint8_t>> ComposeWithGiflib(const fs::path& path) {
  std::vector<std::vector<uint8_t>> out;
  int err = 0;
  GifFileType* g = DGifOpenFileName(path.c_str(), &err);
  // An empty result stands for failure; the caller's check for more than one frame turns it into a
  // failed test.
  if (!g) return out;
  if (DGifSlurp(g) != GIF_OK) {
    DGifCloseFile(g, &err);
    return out;
  }
  const int W = g->SWidth, H = g->SHeight;
  auto colourOf = [](const ColorMapObject* map, int i) {
    // A missing palette or an index beyond its end gives black, so the lookup never reads outside
    // the map.
    if (!map || i < 0 || i >= map->ColorCount) return Rgb{0, 0, 0};
    const GifColorType c = map->Colors[i];
    return Rgb{c.Red, c.Green, c.Blue};
  };
  const Rgb bg = colourOf(g->SColorMap, g->SBackGroundColor);
  // Rows follow each other without padding: pixel (x, y) starts at byte (y * W + x) * 3.
  std::vector<uint8_t> canvas(static_cast<size_t>(W) * H * 3);
  for (size_t i = 0; i < canvas.size(); i += 3) std::memcpy(&canvas[i], &bg, 3);
  std::vector<uint8_t> saved;
  int prevDisposal = 0;
  int pl = 0, pt = 0, pr = 0, pb = 0;
  for (int i = 0; i < g->ImageCount; ++i) {
    // The previous frame's disposal is applied only now, because that frame had to be recorded as
    // shown, before its area was cleared or restored.
    if (prevDisposal == 2) {
      for (int y = pt; y < pb; ++y)
        for (int x = pl; x < pr; ++x) std::memcpy(&canvas[(static_cast<size_t>(y) * W + x) * 3], &bg, 3);
    } else if (prevDisposal == 3 && !saved.empty()) {
      canvas = saved;
    }
    const SavedImage& s = g->SavedImages[i];
    // These defaults serve a frame without a graphics control block: no disposal, and a
    // transparent index of -1, which no raster byte can equal.
    GraphicsControlBlock gcb{0, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(g, i, &gcb);
    // Taken after the previous disposal and before this frame is drawn; any later, and the copy
    // would hold the very pixels it must undo.
    if (gcb.DisposalMode == 3) saved = canvas;
    // A frame's own palette takes precedence over the file's shared one.
    const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : g->SColorMap;
    const int l = s.ImageDesc.Left, t = s.ImageDesc.Top;
    for (int y = 0; y < s.ImageDesc.Height; ++y)
      for (int x = 0; x < s.ImageDesc.Width; ++x) {
        if (l + x >= W || t + y >= H) continue;
        const int index = s.RasterBits[static_cast<size_t>(y) * s.ImageDesc.Width + x];
        if (index == gcb.TransparentColor) continue;
        const Rgb c = colourOf(map, index);
        std::memcpy(&canvas[(static_cast<size_t>(t + y) * W + l + x) * 3], &c, 3);
      }
    out.push_back(canvas);
    prevDisposal = gcb.DisposalMode;
    // Clamped to the screen so that the background fill of the next round stays inside the canvas.
    // With W = 12, a frame at 10 that is 10 wide leaves columns 10 to 11.
    pl = std::min(l, W);
    pt = std::min(t, H);
    pr = std::min(l + s.ImageDesc.Width, W);
    pb = std::min(t + s.ImageDesc.Height, H);
  }
  DGifCloseFile(g, &err);
  return out;
}

// A GIF written with giflib: `frames` frames of w x h at (x, y), each one
// colour index of a 4-colour palette, delays in hundredths.
fs::path WriteGif(const std::string& name, int screen, int frames, int x, int y, int w, int h,
                  int delay) {
  const fs::path path = fs::temp_directory_path() / name;
  int err = 0;
  GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
  EXPECT_NE(g, nullptr);
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // Graphics control extensions, which carry the delays, belong to GIF89a, so the version is set
  // before the header is written.
  EGifSetGifVersion(g, true);
  EGifPutScreenDesc(g, screen, screen, 2, 0, map);
  for (int f = 0; f < frames; ++f) {
    // Disposal 1 leaves each frame in place, so later small frames lie over the first.
    GraphicsControlBlock gcb{1, false, delay, NO_TRANSPARENT_COLOR};
    GifByteType ext[4];
    const size_t len = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext);
    // The first frame ignores the given rectangle and covers the whole screen; x, y, w and h apply
    // from the second on.
    EGifPutImageDesc(g, f == 0 ? 0 : x, f == 0 ? 0 : y, f == 0 ? screen : w, f == 0 ? screen : h,
                     false, nullptr);
    const int rw = f == 0 ? screen : w, rh = f == 0 ? screen : h;
    // Frames cycle through indices 1, 2, 3: red, green, blue, then red again for the fourth.
    std::vector<GifPixelType> row(static_cast<size_t>(rw), static_cast<GifPixelType>(1 + f % 3));
    for (int r = 0; r < rh; ++r) EGifPutLine(g, row.data(), rw);
  }
  EGifCloseFile(g, &err);
  // giflib keeps its own copy of the palette, so this one is still the caller's to free.
  GifFreeMapObject(map);
  return path;
}

}  // namespace

TEST(Animation, FramesEqualGiflibComposition) {
  for (const char* name : {"mixed.gif", "transparent.gif", "plasma3.gif", "optimized.gif"}) {
    SCOPED_TRACE(name);
    const auto expected = ComposeWithGiflib(kGifData / name);
    ASSERT_GT(expected.size(), 1u);
    CAnimation a;
    ASSERT_TRUE(a.LoadGif((kGifData / name).string()));
    ASSERT_EQ(static_cast<size_t>(a.FrameCount()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      a.Step();
      EXPECT_EQ(a.Current(), static_cast<int>(i));
      EXPECT_TRUE(a.Canvas() == expected[i]) << "frame " << i;
    }
    // The frames wrap around and the first pass ends.
    a.Step();
    EXPECT_EQ(a.Current(), 0);
    EXPECT_FALSE(a.FirstPass());
  }
}

// ImageMagick's coalesced frames (RGBA), when the program is installed.
std::vector<uint8_t> CoalesceWithImageMagick(const fs::path& path) {
  std::vector<uint8_t> out;
  if (!fs::exists("/usr/bin/convert")) return out;
  // Writes all frames to the pipe as raw RGBA, one after another with no header, so frame f starts
  // at pixels * 4 * f.
  const std::string command = "/usr/bin/convert '" + path.string() + "' -coalesce rgba:- 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  uint8_t buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.insert(out.end(), buffer, buffer + n);
  pclose(p);
  return out;
}

TEST(Animation, OpaquePixelsEqualImageMagickCoalesce) {
  // ImageMagick clears to transparency where the file asks for the
  // background, so only the pixels it leaves opaque are compared.
  for (const char* name : {"mixed.gif", "transparent.gif", "plasma3.gif", "optimized.gif"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> magick = CoalesceWithImageMagick(kGifData / name);
    if (magick.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    CAnimation a;
    ASSERT_TRUE(a.LoadGif((kGifData / name).string()));
    const size_t pixels = static_cast<size_t>(a.ScreenWidth()) * a.ScreenHeight();
    ASSERT_EQ(magick.size(), pixels * 4 * a.FrameCount());
    size_t compared = 0, differing = 0;
    for (int f = 0; f < a.FrameCount(); ++f) {
      a.Step();
      const uint8_t* m = magick.data() + pixels * 4 * f;
      for (size_t i = 0; i < pixels; ++i) {
        if (m[4 * i + 3] != 255) continue;
        ++compared;
        if (std::memcmp(&m[4 * i], &a.Canvas()[3 * i], 3) != 0) ++differing;
      }
    }
    // Requires more than one full frame's worth of opaque pixels, so the test cannot pass by
    // comparing next to nothing.
    EXPECT_GT(compared, pixels);
    EXPECT_EQ(differing, 0u);
  }
}

TEST(Animation, DelaysBecomeSleeps) {
  struct Case {
    // Short delays rise to 5 ms, and those above 25 are split into 25 ms steps, rounded up: 30
    // gives 2 steps, 100 gives 4.
    int delay, steps, stepMs;
  } cases[] = {{0, 1, 5}, {3, 1, 5}, {20, 1, 20}, {25, 1, 25}, {30, 2, 25}, {100, 4, 25}};
  for (const Case& c : cases) {
    const FrameSleep s = SleepForDelay(c.delay);
    EXPECT_EQ(s.steps, c.steps) << c.delay;
    EXPECT_EQ(s.stepMs, c.stepMs) << c.delay;
  }
  CAnimation a;
  ASSERT_TRUE(a.LoadGif(WriteGif("delays.gif", 8, 3, 0, 0, 8, 8, 3).string()));
  // The file stores 3 hundredths of a second, which is 30 ms.
  EXPECT_EQ(a.Frame(1).delayMs, 30);
}

TEST(Animation, FramesBeyondTheScreenAreCut) {
  const fs::path path = WriteGif("beyond.gif", 20, 2, 10, 10, 10, 10, 5);
  // Shrink the logical screen to 12 x 12 in the header.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  // Width and height follow the 6-byte signature as 16-bit little-endian numbers, so 12, 0 reads
  // as 12.
  const char size[4] = {12, 0, 12, 0};
  f.seekp(6);
  f.write(size, 4);
  f.close();
  CAnimation a;
  ASSERT_TRUE(a.LoadGif(path.string()));
  EXPECT_EQ(a.ScreenWidth(), 12);
  // The second frame spans 10 to 20 as written and is cut at 12.
  EXPECT_EQ(a.Frame(1).area.right, 12);
  EXPECT_EQ(a.Frame(1).area.bottom, 12);
  a.Step();
  const RECT changed = a.Step();
  EXPECT_LE(changed.right, 12);
  // The last pixel of the cut screen; the red first frame has 0 in this byte, so 255 shows that
  // the second was drawn there.
  EXPECT_EQ(a.Canvas()[(11 * 12 + 11) * 3 + 1], 255);  // the second frame's green
}

TEST(Animation, ASingleFrameGifIsAStillPicture) {
  const fs::path one = WriteGif("single.gif", 10, 1, 0, 0, 10, 10, 0);
  CAnimation a;
  // LoadGif turns down a lone frame, and RunDecode then delivers the file as an ordinary picture
  // with no animation.
  EXPECT_FALSE(a.LoadGif(one.string()));
  DecodeRequest r;
  r.path = one.string();
  DecodeOutcome o;
  RunDecode(r, {}, {}, o);
  ASSERT_EQ(o.code, DECODE_OK);
  EXPECT_EQ(o.header.kind, 0);
  EXPECT_FALSE(o.animation);
  // Its palette colours: index 1 is red.
  const BYTE* px = buf32PointAddr(o.picture.get(), 4, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  // An animated one gets the animation and a picture of its screen.
  r.path = (kGifData / "transparent.gif").string();
  RunDecode(r, {}, {}, o);
  ASSERT_EQ(o.code, DECODE_OK);
  EXPECT_EQ(o.header.kind, KIND_ANIMATED_GIF);
  ASSERT_TRUE(o.animation);
  int w = 0;
  buf32GetWHU(o.picture.get(), &w, nullptr, nullptr);
  EXPECT_EQ(w, o.animation->ScreenWidth());
  // A file cut short plays the frames that arrived whole.
  {
    std::ifstream in(kGifData / "mixed.gif", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const fs::path cut = fs::temp_directory_path() / "cut.gif";
    // The temporary stream closes at the end of this statement, so the shortened file is complete
    // on disk before it is loaded.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 3 / 4);
    CAnimation partial;
    CAnimation whole;
    ASSERT_TRUE(whole.LoadGif((kGifData / "mixed.gif").string()));
    ASSERT_TRUE(partial.LoadGif(cut.string()));
    {
      EXPECT_GE(partial.FrameCount(), 2);
      EXPECT_LT(partial.FrameCount(), whole.FrameCount());
      for (int i = 0; i < partial.FrameCount(); ++i) {
        // Both advance in step; the partial one has fewer frames, so neither wraps within the
        // loop.
        partial.Step();
        whole.Step();
        EXPECT_TRUE(partial.Canvas() == whole.Canvas()) << i;
      }
    }
  }
  // Bad files never crash the loader.
  const fs::path junk = fs::temp_directory_path() / "junk.gif";
  std::ofstream(junk, std::ios::binary) << "GIF89a\x10\x00\x10\x00\xF7";
  EXPECT_FALSE(a.LoadGif(junk.string()));
}
