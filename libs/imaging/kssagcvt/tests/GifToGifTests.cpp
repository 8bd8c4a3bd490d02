// The GIF re-encoder on animations made by another encoder, with giflib as
// the independent reader of what it writes.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "k32Comm/ErrorRecord.h"
#include "kssagcvt/kssagcvt.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

using Rgb = std::array<int, 3>;

// The control values stay -1 when the file has no graphic control for the image, which the tests
// use to tell "absent" from "written as 0".
struct Frame {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlace = false;
  bool control = false;
  int delay = -1, disposal = -1, transparent = -1;
  std::vector<Rgb> colours;  // every pixel through its table; transparent pixels {-1, -1, -1}
  std::vector<int> indices;
};

// `otherApps` counts application blocks that are not a usable looping block, so a test can show
// that nothing else was written.
struct Animation {
  int width = 0, height = 0, tableSize = 0, background = 0;
  int loopCount = -1;  // -1: no looping block
  int comments = 0, otherApps = 0;
  std::vector<Frame> frames;
};

// giflib lists the data of an application extension as a separate block after its 11-byte name, so
// the loop count is read from block i + 1, low byte first: bytes 1, 44, 1 give 300. `f` is null
// for extensions after the last image, where a graphic control has no frame to belong to.
void ReadExtensions(const ExtensionBlock* blocks, int count, Animation& a, Frame* f) {
  for (int i = 0; i < count; ++i) {
    const ExtensionBlock& e = blocks[i];
    if (e.Function == COMMENT_EXT_FUNC_CODE) ++a.comments;
    if (e.Function == APPLICATION_EXT_FUNC_CODE) {
      if (e.ByteCount == 11 && std::memcmp(e.Bytes, "NETSCAPE2.0", 11) == 0 && i + 1 < count &&
          blocks[i + 1].ByteCount >= 3)
        a.loopCount = blocks[i + 1].Bytes[1] | blocks[i + 1].Bytes[2] << 8;
      else
        ++a.otherApps;
    }
    if (e.Function == GRAPHICS_EXT_FUNC_CODE && f) {
      GraphicsControlBlock gcb;
      DGifExtensionToGCB(e.ByteCount, e.Bytes, &gcb);
      f->control = true;
      f->delay = gcb.DelayTime;
      f->disposal = gcb.DisposalMode;
      f->transparent = gcb.TransparentColor;
    }
  }
}

// Flattens a file into plain values so that two files can be compared although their tables
// differ. A file that cannot be opened fails the test and gives an empty animation.
Animation ReadGif(const fs::path& path) {
  Animation a;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  EXPECT_TRUE(gif) << path;
  if (!gif) return a;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << path;
  a.width = gif->SWidth;
  a.height = gif->SHeight;
  a.tableSize = gif->SColorMap ? gif->SColorMap->ColorCount : 0;
  a.background = gif->SBackGroundColor;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& s = gif->SavedImages[i];
    Frame f;
    f.left = s.ImageDesc.Left;
    f.top = s.ImageDesc.Top;
    f.width = s.ImageDesc.Width;
    f.height = s.ImageDesc.Height;
    f.interlace = s.ImageDesc.Interlace;
    // Has to run before the pixels are read, because it sets the transparent index the loop below
    // compares with.
    ReadExtensions(s.ExtensionBlocks, s.ExtensionBlockCount, a, &f);
    // An image's own table takes precedence over the common one.
    const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
    // giflib de-interlaces while slurping.
    for (int p = 0; p < f.width * f.height; ++p) {
      const int index = s.RasterBits[p];
      f.indices.push_back(index);
      // Tested before the table lookup, so that a transparent pixel never counts as the colour
      // stored at its index. With no transparent index the value is -1, which no pixel equals.
      if (index == f.transparent) f.colours.push_back({-1, -1, -1});
      else if (map && index < map->ColorCount)
        f.colours.push_back({map->Colors[index].Red, map->Colors[index].Green, map->Colors[index].Blue});
      else
        f.colours.push_back({0, 0, 0});
    }
    a.frames.push_back(std::move(f));
  }
  // Blocks after the last image are kept on the file itself, so comments there are counted as
  // well.
  ReadExtensions(gif->ExtensionBlocks, gif->ExtensionBlockCount, a, nullptr);
  DGifCloseFile(gif, &error);
  return a;
}

// Writes an animation with giflib: each frame's indices over one global
// table; a delay below 0 writes the frame without a graphic control.
struct Source {
  // No defaults for the size: the tests fill these fields by position, starting with the width,
  // the height and the table.
  int width, height;
  std::vector<Rgb> table;
  int loopCount = -1;
  bool comment = false;
  struct Image {
    int left, top, width, height, delay, disposal, transparent;
    std::vector<int> indices;
  };
  std::vector<Image> images;
};

// Returns nothing because the ASSERT macros leave the function with a plain return. After such a
// failure the file may be incomplete, and the calling test still goes on.
void WriteGif(const fs::path& path, const Source& s) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  ASSERT_TRUE(gif);
  // Extensions belong to GIF89a, so the version is set before the screen descriptor writes the
  // header.
  EGifSetGifVersion(gif, true);
  std::vector<GifColorType> colours;
  for (const Rgb& c : s.table)
    colours.push_back({GifByteType(c[0]), GifByteType(c[1]), GifByteType(c[2])});
  // giflib accepts only tables whose size is a power of two; the four colours used here meet that.
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  ASSERT_EQ(EGifPutScreenDesc(gif, s.width, s.height, 8, 0, map), GIF_OK);
  GifFreeMapObject(map);
  if (s.loopCount >= 0) {
    const GifByteType loop[3] = {1, GifByteType(s.loopCount & 0xFF), GifByteType(s.loopCount >> 8)};
    ASSERT_EQ(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), GIF_OK);
    ASSERT_EQ(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"), GIF_OK);
    ASSERT_EQ(EGifPutExtensionBlock(gif, 3, loop), GIF_OK);
    ASSERT_EQ(EGifPutExtensionTrailer(gif), GIF_OK);
  }
  for (const Source::Image& img : s.images) {
    if (s.comment) {
      ASSERT_EQ(EGifPutComment(gif, "note"), GIF_OK);
    }
    if (img.delay >= 0) {
      // The graphic control applies to the image that follows it, so it is put before the image
      // descriptor. A transparent index of -1 leaves the transparency flag unset.
      GraphicsControlBlock gcb{img.disposal, false, img.delay, img.transparent};
      GifByteType bytes[4];
      EGifGCBToExtension(&gcb, bytes);
      ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, bytes), GIF_OK);
    }
    ASSERT_EQ(EGifPutImageDesc(gif, img.left, img.top, img.width, img.height, false, nullptr), GIF_OK);
    for (int y = 0; y < img.height; ++y) {
      // Each line is copied because giflib takes a writable row of its own pixel type, while the
      // indices are const ints.
      std::vector<GifPixelType> row(img.indices.begin() + y * img.width,
                                    img.indices.begin() + (y + 1) * img.width);
      ASSERT_EQ(EGifPutLine(gif, row.data(), img.width), GIF_OK);
    }
  }
  ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK) << error;
}

fs::path Data(const char* name) { return fs::path(GVT_TEST_DATA) / name; }

// Only the code is wanted, so every output argument is null.
int LastErrorCode() { return c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr); }

// Four colours: black, red, green, white.
const std::vector<Rgb> kFour = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {255, 255, 255}};

std::vector<int> Fill(int w, int h, int index) { return std::vector<int>(size_t(w) * size_t(h), index); }

}  // namespace

// Re-encodes without scaling and compares frame by frame. Colours are compared instead of indices,
// since the new table orders its entries differently.
TEST(GvtGifToGif, AnimationsKeepFramesTimingDisposalLoopAndTransparency) {
  const fs::path dir = vmbtest::MakeScratchDir();
  for (const char* name : {"transparent.gif", "mixed.gif", "plasma3.gif"}) {
    SCOPED_TRACE(name);
    const Animation in = ReadGif(Data(name));
    const fs::path out = dir / name;
    // A width and height of -1 leave the size alone; interlacing is off.
    ASSERT_EQ(gvtGifToGif(Data(name).c_str(), out.c_str(), -1, -1, 4, 0, 2), 1);
    const Animation got = ReadGif(out);
    EXPECT_EQ(got.width, in.width);
    EXPECT_EQ(got.height, in.height);
    EXPECT_EQ(got.tableSize, 256);
    EXPECT_EQ(got.loopCount, in.loopCount);
    ASSERT_EQ(got.frames.size(), in.frames.size());
    for (size_t i = 0; i < in.frames.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "frame " << i);
      const Frame &a = in.frames[i], &b = got.frames[i];
      EXPECT_EQ(std::tie(b.left, b.top, b.width, b.height), std::tie(a.left, a.top, a.width, a.height));
      EXPECT_EQ(b.delay, a.delay);
      EXPECT_EQ(b.disposal, a.disposal);
      // Judged by the pixels and not by the source's control: a frame that names a transparent
      // index but never uses it is expected to come out without one.
      const bool transparent = std::count(a.colours.begin(), a.colours.end(), Rgb{-1, -1, -1}) > 0;
      EXPECT_EQ(b.transparent, transparent ? 255 : -1);
      // Transparent pixels stay transparent; the others keep their colour
      // within what one table of 255 colours for all frames allows.
      ASSERT_EQ(b.colours.size(), a.colours.size());
      double error = 0;
      for (size_t p = 0; p < a.colours.size(); ++p) {
        // A negative red marks a transparent pixel, so this requires both pictures to be
        // transparent in exactly the same places.
        ASSERT_EQ(a.colours[p][0] < 0, b.colours[p][0] < 0) << p;
        for (int c = 0; c < 3; ++c) error += std::abs(a.colours[p][c] - b.colours[p][c]);
      }
      // An animation of few colours keeps every one exactly.
      if (std::string(name) == "transparent.gif") {
        EXPECT_EQ(error, 0);
      }
      // The mean difference per channel may reach 6: a frame of 100 pixels has 300 channel values
      // and may add up to 1,800.
      EXPECT_LE(error / double(a.colours.size() * 3), 6.0);
    }
  }
}

// Frames of one solid colour, so a frame is recognised by its middle pixel whatever the scaling
// does at its edges.
TEST(GvtGifToGif, ScalingMovesAndSizesEveryFrame) {
  const fs::path dir = vmbtest::MakeScratchDir();
  Source s{200, 100, kFour};
  s.images.push_back({0, 0, 200, 100, 10, 1, -1, Fill(200, 100, 1)});
  s.images.push_back({20, 10, 60, 40, 10, 2, -1, Fill(60, 40, 2)});
  // One pixel in the last corner: halving moves it from 199, 99 to 99, 49 and would shrink it to
  // nothing without the lower limit of one pixel.
  s.images.push_back({199, 99, 1, 1, 10, 0, -1, Fill(1, 1, 3)});
  WriteGif(dir / "in.gif", s);
  struct Case {
    int w, h;
    std::vector<std::array<int, 4>> frames;  // left, top, width, height
  };
  // The second case has only one side set, which turns scaling off altogether. In the third the
  // width doubles and the height stays, so the corner pixel moves to 198 + 200 = 398 and becomes 2
  // wide.
  for (const Case& c : {Case{100, 50, {{0, 0, 100, 50}, {10, 5, 30, 20}, {99, 49, 1, 1}}},
                        Case{-1, 50, {{0, 0, 200, 100}, {20, 10, 60, 40}, {199, 99, 1, 1}}},
                        Case{400, 100, {{0, 0, 400, 100}, {40, 10, 120, 40}, {398, 99, 2, 1}}}}) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    ASSERT_EQ(gvtGifToGif((dir / "in.gif").c_str(), (dir / "out.gif").c_str(), c.w, c.h, 4, 0, 2), 1);
    const Animation got = ReadGif(dir / "out.gif");
    EXPECT_EQ(got.width, c.w == -1 ? 200 : c.w);
    ASSERT_EQ(got.frames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      const Frame& f = got.frames[i];
      EXPECT_EQ((std::array<int, 4>{f.left, f.top, f.width, f.height}), c.frames[i]) << i;
      // Frame i was filled with index i + 1, so black is never the expected colour.
      EXPECT_EQ(f.colours[f.colours.size() / 2], kFour[i + 1]) << i;
    }
  }
}

TEST(GvtGifToGif, OneImageWithoutControlGetsDefaultsAndNoLoop) {
  const fs::path dir = vmbtest::MakeScratchDir();
  Source s{8, 4, kFour};
  s.comment = true;
  // The delay of -1 makes WriteGif leave out the graphic control.
  s.images.push_back({0, 0, 8, 4, -1, 0, -1, Fill(8, 4, 2)});
  WriteGif(dir / "one.gif", s);
  // Interlacing is asked for here, and method 0 is replaced by the linear one.
  ASSERT_EQ(gvtGifToGif((dir / "one.gif").c_str(), (dir / "out.gif").c_str(), -1, -1, 4, 1, 0), 1);
  const Animation got = ReadGif(dir / "out.gif");
  EXPECT_EQ(got.loopCount, -1);
  EXPECT_EQ(got.comments, 0);
  ASSERT_EQ(got.frames.size(), 1u);
  // The source states no delay, so the 25 hundredths of a second come from the re-encoder.
  EXPECT_EQ(got.frames[0].delay, 25);
  EXPECT_EQ(got.frames[0].disposal, 0);
  EXPECT_TRUE(got.frames[0].interlace);
  EXPECT_EQ(got.frames[0].colours.front(), kFour[2]);
}

// Two frames are needed, since a single image gets no looping block.
TEST(GvtGifToGif, LoopCountOfTheSourceIsKeptAndCommentsAreDropped) {
  const fs::path dir = vmbtest::MakeScratchDir();
  struct Case {
    int loop, expected;
  };
  // Counts are carried over, 0 standing for endless. A source without a looping block, -1 here,
  // becomes endless too and so reads back as 0.
  for (const Case c : {Case{3, 3}, Case{0, 0}, Case{-1, 0}}) {
    Source s{4, 4, kFour};
    s.loopCount = c.loop;
    s.comment = true;
    s.images.push_back({0, 0, 4, 4, 7, 1, -1, Fill(4, 4, 1)});
    s.images.push_back({1, 1, 2, 2, 9, 3, -1, Fill(2, 2, 2)});
    WriteGif(dir / "loop.gif", s);
    ASSERT_EQ(gvtGifToGif((dir / "loop.gif").c_str(), (dir / "out.gif").c_str(), -1, -1, 4, 0, 2), 1);
    const Animation got = ReadGif(dir / "out.gif");
    EXPECT_EQ(got.loopCount, c.expected) << c.loop;
    EXPECT_EQ(got.comments, 0);
    // The looping block must be the one application block in the output; an unreadable one would
    // be counted here.
    EXPECT_EQ(got.otherApps, 0);
  }
}

// Runs the same two frames through four image types. The first has transparent pixels and the
// second none, which shows that transparency is decided per frame while the table is shared.
TEST(GvtGifToGif, ColourModesAndTheirTransparentIndex) {
  const fs::path dir = vmbtest::MakeScratchDir();
  // Index 3 (white) is transparent; the frame also holds opaque black.
  Source s{4, 2, kFour};
  s.images.push_back({0, 0, 4, 2, 5, 0, 3, {0, 1, 2, 3, 3, 2, 1, 0}});
  // White is opaque in this frame although it has the index that is transparent in the first, so
  // the two uses of index 3 must be told apart.
  s.images.push_back({0, 0, 4, 2, 5, 0, -1, {1, 1, 2, 2, 3, 3, 0, 0}});
  WriteGif(dir / "in.gif", s);
  struct Case {
    int type, tableSize, transparent;
  };
  // The transparent index lies at the end of the table for types 8 and 4 (15 of 16, 255 of 256)
  // and at the start for type 32; type 64 has none.
  for (const Case c : {Case{64, 2, -1}, Case{32, 256, 0}, Case{8, 16, 15}, Case{4, 256, 255}}) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(gvtGifToGif((dir / "in.gif").c_str(), (dir / "out.gif").c_str(), -1, -1, c.type, 0, 2), 1);
    const Animation got = ReadGif(dir / "out.gif");
    EXPECT_EQ(got.tableSize, c.tableSize);
    ASSERT_EQ(got.frames.size(), 2u);
    const Frame& f = got.frames[0];
    EXPECT_EQ(f.transparent, c.transparent);
    EXPECT_EQ(got.frames[1].transparent, -1);
    if (c.type == 32) {
      // Index 0 is reserved for transparency in this mode, so opaque black has to take the
      // neighbouring entry 1.
      EXPECT_EQ(f.indices[0], 1) << "opaque black moves off the transparent index";
      EXPECT_EQ(f.indices[3], 0);
    }
    if (c.type == 64) {
      EXPECT_EQ(f.colours[0], (Rgb{0, 0, 0}));
      EXPECT_EQ(f.colours[3], (Rgb{255, 255, 255})) << "transparency is dropped";
    }
    if (c.type == 8 || c.type == 4) {
      // Four colours fit beside the transparent entry even in the table of 16, so red must survive
      // exactly and not just nearly.
      EXPECT_EQ(f.colours[1], kFour[1]);
      EXPECT_EQ(f.colours[3][0], -1);
    }
  }
}

// All the failing calls share one target with known contents, which is compared once after them; a
// single call that touched it would fail the test.
TEST(GvtGifToGif, BadInputIsRefusedAndTheTargetKept) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path target = dir / "target.gif";
  vmbtest::WriteFile(target, "old");
  vmbtest::WriteFile(dir / "text.gif", "this is not a picture");
  vmbtest::WriteFile(dir / "cut.gif", vmbtest::ReadFile(Data("mixed.gif")).substr(0, 1300));
  Source zero{0, 0, kFour};
  zero.images.push_back({0, 0, 2, 2, 5, 0, -1, Fill(2, 2, 1)});
  // A 2 x 2 image on a screen of no size: valid enough to be read, but without a scale factor to
  // compute.
  WriteGif(dir / "zero.gif", zero);
  struct Case {
    const char* what;
    std::string source, path;
    int width, error;
  };
  // The expected codes separate the stages: 4005 for a source that cannot be read, 3200 for
  // refused arguments and 1001 for a write that fails. The width of 70,000 is above the limit of
  // 65,535.
  for (const Case& c : {Case{"missing", (dir / "none.gif").string(), target.string(), -1, 4005},
                        Case{"not a GIF", (dir / "text.gif").string(), target.string(), -1, 4005},
                        Case{"cut short in a frame", (dir / "cut.gif").string(), target.string(), -1, 4005},
                        Case{"empty source", "", target.string(), -1, 3200},
                        Case{"empty target", Data("mixed.gif").string(), "", -1, 3200},
                        Case{"zero screen scaled", (dir / "zero.gif").string(), target.string(), 10, 3200},
                        Case{"beyond a GIF's sides", Data("mixed.gif").string(), target.string(), 70000,
                             3200},
                        Case{"target folder missing", Data("mixed.gif").string(),
                             (dir / "no" / "x.gif").string(), -1, 1001}}) {
    SCOPED_TRACE(c.what);
    // Clears the record first, so that the code read afterwards stems from this case and not from
    // the one before.
    c32ResetDLLErrInfo();
    // The one width serves for both sides: -1 skips the scaling, 10 and 70,000 reach its checks.
    EXPECT_EQ(gvtGifToGif(c.source.c_str(), c.path.c_str(), c.width, c.width, 4, 0, 2), 0);
    EXPECT_EQ(LastErrorCode(), c.error);
  }
  EXPECT_EQ(gvtGifToGif(nullptr, target.c_str(), -1, -1, 4, 0, 2), 0);
  // Has to come before the last call, which succeeds and replaces the target.
  EXPECT_EQ(vmbtest::ReadFile(target), "old");
  // A zero screen is copied when nothing is scaled.
  EXPECT_EQ(gvtGifToGif((dir / "zero.gif").c_str(), target.c_str(), -1, -1, 4, 0, 2), 1);
}
