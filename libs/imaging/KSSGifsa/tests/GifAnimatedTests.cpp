// The animated-GIF block interface: indexing, delivery through the callback,
// the block list, and writing lists back (with lossy encoding), checked
// against giflib.

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "AniGif.h"
#include "GifOutput.h"
#include "GifTestSupport.h"
#include "GifWriter.h"
#include "KSSGifsa/KSSGifsa.h"
#include "testing/TestEnvironment.h"

using gif::Rgb;
using giftest::Animation;
using giftest::Frame;

namespace {

// Every block as the callback saw it after phase 3, with the memory it gave.
struct Block {
  LONG kind = 0;
  std::vector<uint8_t> record;
  std::vector<uint8_t> table, pixels, data;
  // Reads the copied bytes as a record without any check, so T must be the record type that
  // belongs to kind.
  template <class T> T& As() { return *reinterpret_cast<T*>(record.data()); }
};

// State behind the user pointer of Collect. The two settings are chosen before delivery, and
// blocks holds the finished results in file order.
struct Collector {
  std::vector<Block> blocks;
  // The block between its BEFORE and AFTER calls. Its buffers are handed out by address, and
  // moving a Block keeps the heap storage of its vectors, so the slots inside the record stay
  // valid once it sits in blocks.
  Block pending;
  bool giveBuffers = true;
  int stopAtPhase1 = -1;  // block index whose phase 1 answers 0
};

int Collect(int index, int phase, void* record, void* user) {
  auto& c = *static_cast<Collector*>(user);
  // Each record starts with its kind as a LONG, so the kind can be read before the record's type
  // is known.
  const LONG kind = *static_cast<LONG*>(record);
  if (phase == GIFPHASE_BEFORE) {
    // Returning before pending is touched means a stopped delivery leaves no half-filled block
    // behind.
    if (index == c.stopAtPhase1) return 0;
    c.pending = Block{};
    c.pending.kind = kind;
    Block& b = c.pending;
    switch (kind) {
      case GIFBLOCK_SCREEN: {
        auto* s = static_cast<GIFSCREEN*>(record);
        // Table entries take four bytes each, unlike the three of a GIF file.
        b.table.resize(4 * static_cast<size_t>(s->nColours));
        if (s->bColourTable && c.giveBuffers) s->colourTable = reinterpret_cast<GIFSLOT>(b.table.data());
        break;
      }
      case GIFBLOCK_IMAGE: {
        auto* i = static_cast<GIFIMAGE*>(record);
        b.table.resize(4 * static_cast<size_t>(i->nColours));
        if (i->bColourTable && c.giveBuffers) i->colourTable = reinterpret_cast<GIFSLOT>(b.table.data());
        // The 0xEE fill makes pixels that were never delivered stand out in a comparison. Pixel
        // memory is given even when giveBuffers is false, since delivering an image without it is
        // an error.
        b.pixels.assign(static_cast<size_t>(i->nWidth) * static_cast<size_t>(i->nHeight), 0xEE);
        i->pixels = reinterpret_cast<GIFSLOT>(b.pixels.data());
        // A step of one byte and rows exactly nWidth long leave no padding, so the vector compares
        // directly with the indices giflib returns.
        i->nPixelStep = 1;
        i->nRowLength = i->nWidth;
        break;
      }
      case GIFBLOCK_TEXT:
      case GIFBLOCK_APP: {
        // The length is read through the matching type, as text and application records are
        // separate structs.
        const LONG len = kind == GIFBLOCK_TEXT ? static_cast<GIFTEXT*>(record)->nLength
                                               : static_cast<GIFAPPBLOCK*>(record)->nLength;
        b.data.resize(static_cast<size_t>(len));
        if (c.giveBuffers) {
          if (kind == GIFBLOCK_TEXT) static_cast<GIFTEXT*>(record)->data = reinterpret_cast<GIFSLOT>(b.data.data());
          else static_cast<GIFAPPBLOCK*>(record)->data = reinterpret_cast<GIFSLOT>(b.data.data());
        }
        break;
      }
      case GIFBLOCK_COMMENT: {
        auto* cm = static_cast<GIFCOMMENT*>(record);
        // One byte more than the length, for a closing zero: the four characters of a comment
        // "note" are expected back as five bytes.
        b.data.resize(static_cast<size_t>(cm->nLength) + 1);
        if (c.giveBuffers) cm->data = reinterpret_cast<GIFSLOT>(b.data.data());
        break;
      }
    }
  } else if (phase == GIFPHASE_AFTER) {
    const auto* p = static_cast<const uint8_t*>(record);
    // The copy is taken after delivery, so it holds the final field values together with the slots
    // set in the first phase.
    c.pending.record.assign(p, p + gif::BlockRecordSize(kind));
    c.blocks.push_back(std::move(c.pending));
  }
  // Any answer but 0 lets the work go on; phases not handled above also end here.
  return 1;
}

int Always1(int, int, void*, void*) { return 1; }

// Ties the index to a scope: the constructor builds the list and the destructor frees it, also
// when a test leaves early through an ASSERT or when indexing failed.
struct Indexed {
  ANIGIFPARAM param{};
  int result = 0;
  explicit Indexed(const std::filesystem::path& p) {
    result = AniGifAction(&param, ANIGIF_INDEX, reinterpret_cast<INT_PTR>(p.c_str()), 0);
  }
  ~Indexed() { AniGifAction(&param, ANIGIF_FREE, 0, 0); }
  std::vector<LONG> Kinds() const {
    std::vector<LONG> k;
    // Relies on the kind being the first LONG of each stored record, as Collect does.
    for (DWORD i = 0; i < param.pList->dwCount; ++i) k.push_back(*static_cast<LONG*>(param.pList->ppItems[i]));
    return k;
  }
  // Neither the index nor the type is checked; T must fit the kind that Kinds reports at that
  // position.
  template <class T> T& Item(int i) { return *static_cast<T*>(param.pList->ppItems[i]); }
};

// Three frames that differ in what they exercise: a full one on the global palette, an interlaced
// one with a local palette and transparency, and one back on the global palette after the local
// one. The disposal modes are 1, 2 and 3.
Animation SampleAnimation() {
  Animation a;
  a.width = 40;
  a.height = 30;
  // The argument is a number of bits: 2 gives 4 colours and 8 gives 256.
  a.palette = giftest::DistinctPalette(4);
  a.loop = true;
  Frame f1;
  f1.width = 40, f1.height = 30;
  f1.pixels = giftest::MakeIndices(40, 30, 4, 1);
  f1.hasControl = true, f1.delay = 10, f1.disposal = 1;
  Frame f2;
  f2.left = 5, f2.top = 3, f2.width = 21, f2.height = 17, f2.interlace = true;
  f2.localPalette = giftest::DistinctPalette(8);
  f2.pixels = giftest::MakeIndices(21, 17, 8, 2);
  f2.hasControl = true, f2.delay = 25, f2.disposal = 2, f2.transparent = 7;
  Frame f3;
  // The delay of 300 does not fit in one byte, so both bytes of the field have to survive the
  // round trip.
  f3.left = 1, f3.width = 13, f3.height = 9;
  f3.pixels = giftest::MakeIndices(13, 9, 4, 3);
  f3.hasControl = true, f3.delay = 300, f3.disposal = 3;
  a.frames = {f1, f2, f3};
  return a;
}

// Builds a list from collected blocks (their slots point into the blocks).
CHUNKLIST* ListOf(std::vector<Block>& blocks, bool trailer = true) {
  // The list keeps copies of the records but not of the pixels, tables and data behind their
  // slots. The blocks must therefore outlive any write of this list, and the caller destroys the
  // list.
  auto* list = reinterpret_cast<CHUNKLIST*>(ChunkAction(nullptr, CHUNK_CREATE, 0, 0));
  for (auto& b : blocks) ChunkAction(list, CHUNK_APPEND, static_cast<INT_PTR>(b.record.size()), reinterpret_cast<INT_PTR>(b.record.data()));
  if (trailer) {
    // A local trailer is enough because the append copies it before it goes out of scope.
    GIFTRAILER t{GIFBLOCK_TRAILER};
    ChunkAction(list, CHUNK_APPEND, sizeof t, reinterpret_cast<INT_PTR>(&t));
  }
  return list;
}

int WriteList(const std::filesystem::path& p, CHUNKLIST* list, int lossy, ANIGIFPROC proc = Always1,
              void* user = nullptr) {
  // For a write, the callback travels in the third argument and its user pointer in the fourth.
  // The list stays with the caller, who destroys it afterwards.
  ANIGIFPARAM w{};
  std::strcpy(w.szPath, p.c_str());
  w.pList = list;
  w.nLossy = lossy;
  return AniGifAction(&w, ANIGIF_WRITE, reinterpret_cast<INT_PTR>(proc), reinterpret_cast<INT_PTR>(user));
}

void ExpectSameFrames(const Animation& want, const Animation& got) {
  EXPECT_EQ(got.width, want.width);
  EXPECT_EQ(got.height, want.height);
  EXPECT_EQ(got.palette, want.palette);
  // Stops here on a different count, because the loop indexes both vectors by the same i. An
  // ASSERT in a helper leaves only the helper; the calling test runs on, marked as failed.
  ASSERT_EQ(got.frames.size(), want.frames.size());
  for (size_t i = 0; i < want.frames.size(); ++i) {
    // Adds the frame number to any failure message below.
    SCOPED_TRACE(i);
    const Frame &w = want.frames[i], &g = got.frames[i];
    EXPECT_EQ(g.left, w.left);
    EXPECT_EQ(g.top, w.top);
    EXPECT_EQ(g.width, w.width);
    EXPECT_EQ(g.height, w.height);
    EXPECT_EQ(g.interlace, w.interlace);
    EXPECT_EQ(g.localPalette, w.localPalette);
    EXPECT_EQ(g.pixels, w.pixels);
    EXPECT_EQ(g.delay, w.delay);
    EXPECT_EQ(g.disposal, w.disposal);
    EXPECT_EQ(g.transparent, w.transparent);
  }
}

}  // namespace

TEST(GifAnimated, IndexDeliverAndWriteBackMatchGiflib) {
  const auto dir = vmbtest::MakeScratchDir();
  const Animation a = SampleAnimation();
  giftest::WriteWithGiflib(dir / "a.gif", a);

  Indexed idx(dir / "a.gif");
  ASSERT_EQ(idx.result, 1);
  EXPECT_EQ(idx.param.nStatus, 1);
  // Screen, application block, three images and the trailer. The control extensions get no items
  // of their own; their values sit in the image records.
  EXPECT_EQ(idx.Kinds(), (std::vector<LONG>{1, 5, 2, 2, 2, 6}));
  auto& app = idx.Item<GIFAPPBLOCK>(1);
  EXPECT_STREQ(app.szIdentifier, "NETSCAPE");
  EXPECT_STREQ(app.szAuthCode, "2.0");
  EXPECT_EQ(app.nLength, 3);
  // Item 3 is the second frame, since the screen and the application block come first.
  EXPECT_EQ(idx.Item<GIFIMAGE>(3).control.nDelay, 25);
  EXPECT_EQ(idx.Item<GIFIMAGE>(3).control.nDisposal, 2);
  EXPECT_EQ(idx.Item<GIFIMAGE>(3).control.bTransparent, 1);
  EXPECT_EQ(idx.Item<GIFIMAGE>(3).nColours, 256);

  Collector c;
  EXPECT_EQ(AniGifAction(&idx.param, ANIGIF_DELIVER, reinterpret_cast<INT_PTR>(&Collect), reinterpret_cast<INT_PTR>(&c)), 1);
  // Six items were indexed but five reach the callback: the trailer is not delivered, which is why
  // ListOf appends one.
  ASSERT_EQ(c.blocks.size(), 5u);
  for (int f = 0; f < 3; ++f) EXPECT_EQ(c.blocks[2 + f].pixels, a.frames[static_cast<size_t>(f)].pixels) << f;
  // The NETSCAPE loop data: a 1, then a 16-bit count whose value 0 means looping without end.
  EXPECT_EQ(c.blocks[1].data, (std::vector<uint8_t>{1, 0, 0}));
  // Entry 3 starts at byte 12 of the four-byte table, and red comes first.
  EXPECT_EQ(c.blocks[0].table[4 * 3], a.palette[3].r);

  // Write the delivered blocks back; giflib reads the same animation.
  CHUNKLIST* list = ListOf(c.blocks);
  EXPECT_EQ(WriteList(dir / "b.gif", list, 0), 1);
  // Destroyed only after the write; the pixels and tables still belong to c.
  ChunkAction(list, CHUNK_DESTROY, 0, 0);
  ExpectSameFrames(a, giftest::ReadWithGiflib(dir / "b.gif"));
}

// Animations made by another encoder (tests/data/README.md says how): one
// global palette, local palettes, frames back on the global palette after
// local ones, transparency, every disposal mode, offsets and interlacing.
// Re-encoded at level 0 every frame decodes to the very same indices.
TEST(GifAnimated, LevelZeroRewritesRealAnimationsExactly) {
  const auto dir = vmbtest::MakeScratchDir();
  for (const char* name : {"mixed.gif", "blackbar.gif", "plasma3.gif", "transparent.gif", "optimized.gif"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path source = std::filesystem::path(GIF_TEST_DATA) / name;
    Indexed idx(source);
    ASSERT_EQ(idx.result, 1);
    Collector c;
    ASSERT_EQ(AniGifAction(&idx.param, ANIGIF_DELIVER, reinterpret_cast<INT_PTR>(&Collect),
                           reinterpret_cast<INT_PTR>(&c)),
              1);
    CHUNKLIST* list = ListOf(c.blocks);
    EXPECT_EQ(WriteList(dir / name, list, 0), 1);
    ChunkAction(list, CHUNK_DESTROY, 0, 0);
    const Animation want = giftest::ReadWithGiflib(source);
    // Without this, a source that giflib read as empty would let the comparison pass with nothing
    // compared.
    ASSERT_FALSE(want.frames.empty());
    ExpectSameFrames(want, giftest::ReadWithGiflib(dir / name));
  }
}

TEST(GifAnimated, IndexingOddFiles) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto pal = giftest::DistinctPalette(2);
  const std::vector<uint8_t> px{0, 1, 2, 3};
  // Second frame without a control extension; an unknown extension label;
  // the file ends after the last frame's data without a trailer.
  giftest::RawGif g;
  // In the control extension, 0x09 is binary 1001: bit 0 turns transparency on and bits 2 to 4
  // give disposal 2. The bytes 7, 0 are a delay of 7 and the next 2 is the transparent index. The
  // unknown extension has label 0x02 and one sub-block of two bytes.
  g.Header(4, 1, 2).Table(pal).Raw({0x21, 0xF9, 4, 0x09, 7, 0, 2, 0}).Descriptor(4, 1, 0).Data(2, px)
      .Raw({0x21, 0x02, 2, 9, 9, 0}).Descriptor(4, 1, 0).Data(2, px);
  giftest::WriteBytes(dir / "odd.gif", g.bytes);
  Indexed idx(dir / "odd.gif");
  ASSERT_EQ(idx.result, 1);
  // The unknown extension leaves no item, while a trailer item is listed although the file has
  // none.
  EXPECT_EQ(idx.Kinds(), (std::vector<LONG>{1, 2, 2, 6}));
  const GIFCONTROL& first = idx.Item<GIFIMAGE>(1).control;
  const GIFCONTROL& second = idx.Item<GIFIMAGE>(2).control;
  EXPECT_EQ(first.nFlags, 1);
  EXPECT_EQ(first.nDisposal, 2);
  EXPECT_EQ(first.nDelay, 7);
  // nFlags is what tells the frames apart: 0 says the second had no control extension of its own,
  // while disposal, delay and transparency still carry the first frame's values.
  EXPECT_EQ(second.nFlags, 0);
  EXPECT_EQ(second.nDisposal, 2);
  EXPECT_EQ(second.nDelay, 7);
  EXPECT_EQ(second.bTransparent, 1);

  // Not a GIF, and a missing file.
  giftest::WriteBytes(dir / "x.gif", std::vector<uint8_t>(20, 'x'));
  Indexed bad(dir / "x.gif");
  EXPECT_EQ(bad.result, -GIFERR_NOT_GIF);
  // A failed index leaves no list, so code that uses pList has to check the result first.
  EXPECT_EQ(bad.param.pList, nullptr);
  Indexed missing(dir / "none.gif");
  EXPECT_EQ(missing.result, -GIFERR_OPEN_ANIMATED);
}

TEST(GifAnimated, DeliveryWithoutBuffersAndStopping) {
  const auto dir = vmbtest::MakeScratchDir();
  const Animation a = SampleAnimation();
  giftest::WriteWithGiflib(dir / "a.gif", a);
  Indexed idx(dir / "a.gif");
  ASSERT_EQ(idx.result, 1);

  Collector noBuffers;
  // Screen, table and data slots stay unset here, and delivery must still succeed and fill the
  // pixels.
  noBuffers.giveBuffers = false;
  EXPECT_EQ(AniGifAction(&idx.param, ANIGIF_DELIVER, reinterpret_cast<INT_PTR>(&Collect), reinterpret_cast<INT_PTR>(&noBuffers)), 1);
  // Block 3 is the second frame, the interlaced one, so its rows must also arrive in display
  // order.
  EXPECT_EQ(noBuffers.blocks[3].pixels, a.frames[1].pixels);

  Collector stop;
  // Answering 0 for the very first block ends delivery with result 0, which is neither success nor
  // a negative error, and no AFTER call follows.
  stop.stopAtPhase1 = 0;
  EXPECT_EQ(AniGifAction(&idx.param, ANIGIF_DELIVER, reinterpret_cast<INT_PTR>(&Collect), reinterpret_cast<INT_PTR>(&stop)), 0);
  EXPECT_TRUE(stop.blocks.empty());

  // A callback that gives no pixel memory gets an error, not a crash.
  EXPECT_EQ(AniGifAction(&idx.param, ANIGIF_DELIVER, reinterpret_cast<INT_PTR>(&Always1), 0), -GIFERR_DEPTH);

  // A null parameter block and an unknown action number both give 0.
  EXPECT_EQ(AniGifAction(nullptr, ANIGIF_FREE, 0, 0), 0);
  EXPECT_EQ(AniGifAction(&idx.param, 9, 0, 0), 0);
}

TEST(GifAnimated, ChunkListGrowsByItsStep) {
  auto* list = reinterpret_cast<CHUNKLIST*>(ChunkAction(nullptr, CHUNK_CREATE, 10, 10));
  ASSERT_NE(list, nullptr);
  // A request for 10 slots yields 16, while the growth step is kept as given.
  EXPECT_EQ(list->dwCapacity, 16u);
  EXPECT_EQ(list->dwGrowBy, 10u);
  // The 17th append exceeds the 16 slots and adds one step of 10, giving 26. The same variable is
  // passed each time, so the items can differ only because the list copies the bytes.
  for (int i = 0; i < 17; ++i) ASSERT_EQ(ChunkAction(list, CHUNK_APPEND, sizeof i, reinterpret_cast<INT_PTR>(&i)), 1);
  EXPECT_EQ(list->dwCapacity, 26u);
  EXPECT_EQ(ChunkAction(list, CHUNK_COUNT, 0, 0), 17);
  // Item 16 is the last of 17 and comes back as the address of the stored copy; 17 is one past the
  // end and gives 0.
  EXPECT_EQ(*reinterpret_cast<int*>(ChunkAction(list, CHUNK_ITEM, 16, 0)), 16);
  EXPECT_EQ(ChunkAction(list, CHUNK_ITEM, 17, 0), 0);
  EXPECT_EQ(ChunkAction(list, CHUNK_APPEND, 4, 0), 0) << "no bytes to copy";
  EXPECT_EQ(ChunkAction(list, CHUNK_DESTROY, 0, 0), 0);
  // Without a list, counting and fetching give 0.
  EXPECT_EQ(ChunkAction(nullptr, CHUNK_COUNT, 0, 0), 0);
  EXPECT_EQ(ChunkAction(nullptr, CHUNK_ITEM, 0, 0), 0);
}

namespace {

// A single-frame animation with the memory its records point to. The slots hold addresses inside
// palette and pixels, so moving a Picture keeps them valid, but a copy would still point into the
// original's memory.
struct Picture {
  std::vector<uint8_t> palette;  // 4-byte entries
  std::vector<uint8_t> pixels;
  GIFSCREEN screen{};
  GIFIMAGE image{};
  std::vector<int> progress;
};

Picture OneFrame(const std::vector<Rgb>& pal, int w, int h, std::vector<uint8_t> px, int transparent = -1) {
  Picture p;
  for (const Rgb& c : pal) p.palette.insert(p.palette.end(), {c.r, c.g, c.b, 0});
  p.pixels = std::move(px);
  // The screen carries the palette as the global table. The image's bColourTable stays 0, so the
  // frame uses that table although nColours is set.
  p.screen = GIFSCREEN{GIFBLOCK_SCREEN, w, h, 1, static_cast<LONG>(pal.size()),
                       reinterpret_cast<GIFSLOT>(p.palette.data()), 0, 0, 0, 7};
  p.image.nKind = GIFBLOCK_IMAGE;
  p.image.nWidth = w;
  p.image.nHeight = h;
  p.image.nImageType = GIF_TYPE_256;
  p.image.nColours = static_cast<LONG>(pal.size());
  p.image.pixels = reinterpret_cast<GIFSLOT>(p.pixels.data());
  p.image.nPixelStep = 1;
  p.image.nRowLength = w;
  // With the default of -1 the control part stays zero and nFlags says there is none.
  if (transparent >= 0) {
    p.image.control.nFlags = 1;
    p.image.control.bTransparent = 1;
    p.image.control.nTransparent = transparent;
  }
  return p;
}

int Progress(int index, int phase, void* record, void* user) {
  // In this phase index is a row, not a block number, and record points to an int instead of a
  // block record. The user pointer must be a Picture.
  if (phase == GIFPHASE_PROGRESS) {
    EXPECT_EQ(*static_cast<int*>(record), 99);
    static_cast<Picture*>(user)->progress.push_back(index);
  }
  return 1;
}

// Writes screen, image and trailer with Progress as the callback, so p.progress grows with each
// write. The list holds copies of the records, while the pixels are read from p.
int WritePicture(const std::filesystem::path& path, Picture& p, int lossy) {
  auto* list = reinterpret_cast<CHUNKLIST*>(ChunkAction(nullptr, CHUNK_CREATE, 0, 0));
  ChunkAction(list, CHUNK_APPEND, sizeof p.screen, reinterpret_cast<INT_PTR>(&p.screen));
  ChunkAction(list, CHUNK_APPEND, sizeof p.image, reinterpret_cast<INT_PTR>(&p.image));
  GIFTRAILER t{GIFBLOCK_TRAILER};
  ChunkAction(list, CHUNK_APPEND, sizeof t, reinterpret_cast<INT_PTR>(&t));
  const int r = WriteList(path, list, lossy, &Progress, &p);
  ChunkAction(list, CHUNK_DESTROY, 0, 0);
  return r;
}

// A smooth 256-colour ramp picture, where lossy matching has room to work.
std::vector<Rgb> RampPalette() {
  // From one index to the next Y grows by about 0.04 and U by about 0.14, far less than V, so many
  // neighbouring indices lie within the lossy bounds.
  std::vector<Rgb> pal(256);
  for (int i = 0; i < 256; ++i) pal[static_cast<size_t>(i)] = Rgb{uint8_t(i), uint8_t(255 - i / 2), uint8_t(i / 3)};
  return pal;
}
// The same weights and the same truncation as SetColours, so the tests can apply the bounds to the
// very integers the table compares.
std::array<int, 3> Yuv(const Rgb& c) {
  return {static_cast<int>(0.299 * c.r + 0.587 * c.g + 0.114 * c.b),
          static_cast<int>(0.437 * c.b - 0.289 * c.g - 0.148 * c.r),
          static_cast<int>(0.615 * c.r - 0.515 * c.g - 0.100 * c.b)};
}
std::vector<uint8_t> Noisy(int w, int h) {
  std::vector<uint8_t> px(static_cast<size_t>(w * h));
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same picture on
  // every run.
  uint32_t s = 3;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      s = s * 1103515245u + 12345u;
      // A horizontal ramp with noise from -4 to 4. The clamp is needed at both edges: x = 0 can
      // give -4, and x = 127 can give 258.
      px[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(std::clamp<int>(x * 2 + int((s >> 16) % 9) - 4, 0, 255));
    }
  return px;
}

}  // namespace

TEST(GifAnimated, LossyEncoding) {
  const auto dir = vmbtest::MakeScratchDir();
  const int w = 128, h = 64;
  // Level 0 with colours that all differ: exactly what giflib decodes.
  Picture exact = OneFrame(giftest::DistinctPalette(8), w, h, giftest::MakeIndices(w, h, 8, 4));
  ASSERT_EQ(WritePicture(dir / "l0.gif", exact, 0), 1);
  auto back = giftest::ReadWithGiflib(dir / "l0.gif");
  ASSERT_EQ(back.frames.size(), 1u);
  EXPECT_EQ(back.frames[0].pixels, exact.pixels);
  // ... and the same image data as the single-image writer makes.
  {
    gif::IndexedImage img;
    img.width = w, img.height = h, img.pixels = exact.pixels;
    gif::MemoryOutput single;
    gif::ImageRowSource src(img);
    ASSERT_GT(gif::WriteGif(single, src, giftest::DistinctPalette(8), {}, nullptr), 0u);
    const auto animated = giftest::ReadBytes(dir / "l0.gif");
    // The sum is 791. Only the bytes from there on are compared, because the two writers may fill
    // the header fields differently.
    const size_t data = 13 + 768 + 10;  // both: header, table, descriptor
    // Equal sizes have to be established first, as std::equal below takes its length from the
    // animated file alone.
    ASSERT_EQ(animated.size(), single.bytes.size());
    EXPECT_TRUE(std::equal(animated.begin() + data, animated.end(), single.bytes.begin() + data));
  }
  // Strips of 131071 bytes: progress at rows 1 and 1 + 1023 for 2000 rows.
  Picture tall = OneFrame(giftest::DistinctPalette(2), 131, 2000, std::vector<uint8_t>(131 * 2000, 1));
  ASSERT_EQ(WritePicture(dir / "tall.gif", tall, 0), 1);
  // 131071 / 131 is 1000 in integers, so the calls come at rows 1 and 1001; the next would be
  // 2001, past the last row.
  EXPECT_EQ(tall.progress, (std::vector<int>{1, 1 + 131071 / 131}));

  // Higher levels make smaller files that stay close to the original and
  // never trade the transparent colour or the first pixel.
  const int transparent = 100;
  auto px = Noisy(w, h);
  // Index 101 is the closest colour to the transparent 100. The first pixel only starts a string
  // and has no prefix to extend, so it must come back unchanged.
  px[0] = 101;
  // Starting at 5 keeps pixel 0 as set above, and the step of 97 spreads transparent pixels over
  // all columns and rows.
  for (int i = 5; i < w * h; i += 97) px[static_cast<size_t>(i)] = transparent;
  uint64_t previous = UINT64_MAX;
  // The levels must rise, as each file is compared with the size of the one before; the maximal
  // start value lets the first pass.
  for (int level : {0, 40, 200}) {
    SCOPED_TRACE(level);
    Picture p = OneFrame(RampPalette(), w, h, px, transparent);
    const auto file = dir / ("lossy" + std::to_string(level) + ".gif");
    ASSERT_EQ(WritePicture(file, p, level), 1);
    const uint64_t size = std::filesystem::file_size(file);
    EXPECT_LE(size, previous);
    previous = size;
    const auto got = giftest::ReadWithGiflib(file);
    ASSERT_EQ(got.frames.size(), 1u);
    const auto& gp = got.frames[0].pixels;
    EXPECT_EQ(gp[0], px[0]);
    for (size_t i = 0; i < px.size(); ++i) {
      // Checks both directions: no transparent pixel became a colour, and no colour became
      // transparent.
      ASSERT_EQ(gp[i] == transparent, px[i] == transparent) << i;
      // The bound for traded pixels is (17 + 3) * 5 / 4 + 2 = 27 indices at level 40 and 115 at
      // level 200. The factor 5/4 lies just above 1 / 0.84, and the 2 allows for truncated values.
      if (level == 0) {
        ASSERT_EQ(gp[i], px[i]) << i << ": level 0 trades nothing";
      } else {
        // The ramp's V grows by about 0.84 an index: trades stay within TV.
        ASSERT_LE(std::abs(int(gp[i]) - int(px[i])), (4 * level / 9 + 3) * 5 / 4 + 2) << i;
      }
    }
  }
  // previous now holds the size at level 200, which must save more than a tenth against level 0.
  EXPECT_LT(previous, std::filesystem::file_size(dir / "lossy0.gif") * 9 / 10);
}

// A frame drawn with the global palette trades only among global colours,
// also right after a frame with a local palette whose neighbouring indices
// are near colours while the same indices of the global palette are far
// apart (blue beside red).
TEST(GifAnimated, LossyTradesOnlyWithinTheFramesOwnPalette) {
  const auto dir = vmbtest::MakeScratchDir();
  const int w = 64, h = 32, level = 100;
  std::vector<Rgb> global(256);
  // Odd indices are reds and even ones blues. A pixel traded for the next index, as the ramp's
  // lists would allow, changes V by well over 100, while level 100 permits 47.
  for (int i = 0; i < 256; ++i)
    global[static_cast<size_t>(i)] = i % 2 ? Rgb{uint8_t(200 + i % 50), 20, 20} : Rgb{20, 20, uint8_t(200 + i % 50)};
  Picture first = OneFrame(RampPalette(), w, h, Noisy(w, h));
  Picture second = OneFrame(global, w, h, Noisy(w, h), /*transparent=*/-1);
  std::vector<uint8_t> globalTable;
  for (const Rgb& c : global) globalTable.insert(globalTable.end(), {c.r, c.g, c.b, 0});
  GIFSCREEN screen = first.screen;
  // The screen was copied from the first picture and still points to the ramp, so its table is
  // replaced by the global colours.
  screen.colourTable = reinterpret_cast<GIFSLOT>(globalTable.data());
  first.image.colourTable = reinterpret_cast<GIFSLOT>(first.palette.data());
  // This makes the ramp the first frame's local palette; the second frame leaves the flag at 0 and
  // so draws with the global one.
  first.image.bColourTable = 1;
  second.image.control.nFlags = 1;
  second.image.control.nDelay = 10;
  auto* list = reinterpret_cast<CHUNKLIST*>(ChunkAction(nullptr, CHUNK_CREATE, 0, 0));
  ChunkAction(list, CHUNK_APPEND, sizeof screen, reinterpret_cast<INT_PTR>(&screen));
  ChunkAction(list, CHUNK_APPEND, sizeof first.image, reinterpret_cast<INT_PTR>(&first.image));
  ChunkAction(list, CHUNK_APPEND, sizeof second.image, reinterpret_cast<INT_PTR>(&second.image));
  GIFTRAILER t{GIFBLOCK_TRAILER};
  ChunkAction(list, CHUNK_APPEND, sizeof t, reinterpret_cast<INT_PTR>(&t));
  ASSERT_EQ(WriteList(dir / "two.gif", list, level), 1);
  ChunkAction(list, CHUNK_DESTROY, 0, 0);

  const auto got = giftest::ReadWithGiflib(dir / "two.gif");
  ASSERT_EQ(got.frames.size(), 2u);
  const auto& want = second.pixels;
  const auto& px = got.frames[1].pixels;
  ASSERT_EQ(px.size(), want.size());
  for (size_t i = 0; i < px.size(); ++i) {
    // Both the wanted and the decoded index are looked up in the global palette. At level 100 the
    // bounds on Y, U and V are 60, 35 and 47.
    const auto a = Yuv(global[want[i]]), b = Yuv(global[px[i]]);
    ASSERT_LE(std::abs(a[0] - b[0]), 4 * level / 7 + 3) << i << ": " << int(want[i]) << " became " << int(px[i]);
    ASSERT_LE(std::abs(a[1] - b[1]), level / 3 + 2) << i;
    ASSERT_LE(std::abs(a[2] - b[2]), 4 * level / 9 + 3) << i;
  }
}

TEST(GifAnimated, FailedWritesLeaveTheOldFile) {
  const auto dir = vmbtest::MakeScratchDir();
  const auto target = dir / "keep.gif";
  giftest::WriteBytes(target, {'o', 'l', 'd'});
  std::vector<Block> blocks(1);
  // A comment with no data and length 0, and no screen before it: a list whose write is expected
  // to fail.
  GIFCOMMENT empty{GIFBLOCK_COMMENT, 0, 0};
  blocks[0].record.assign(reinterpret_cast<uint8_t*>(&empty), reinterpret_cast<uint8_t*>(&empty) + sizeof empty);
  CHUNKLIST* list = ListOf(blocks);
  EXPECT_EQ(WriteList(target, list, 0), -GIFERR_WRITE);
  // Read before the next write, so the record belongs to the failure just seen.
  const auto e = giftest::LastError();
  EXPECT_EQ(e.nGroup, 5);
  EXPECT_EQ(e.nPlace, 16);
  EXPECT_EQ(giftest::ReadBytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // A callback that stops the write leaves it as well.
  EXPECT_EQ(WriteList(target, list, 0, [](int, int, void*, void*) { return 0; }), 0);
  // Stopping from the callback gives 0 rather than an error, yet the target must be just as
  // untouched.
  EXPECT_EQ(giftest::ReadBytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
  ChunkAction(list, CHUNK_DESTROY, 0, 0);
  // The directory may hold nothing but keep.gif; a leftover working file would make the count 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file left";
}

TEST(GifAnimated, RecordBytesAsWritten) {
  const auto dir = vmbtest::MakeScratchDir();
  // A frame without a control part and with no local palette (whatever its
  // number of colours), then a text, a comment and an application block.
  Picture p = OneFrame(giftest::DistinctPalette(2), 2, 1, {1, 2});
  p.image.nColours = 256;
  const char text[] = "hi";
  GIFTEXT t{};
  t.nKind = GIFBLOCK_TEXT;
  t.nGridWidth = 16, t.nCellWidth = 8, t.nForeground = 1;
  // The two bytes of 0x102 differ, so a wrong byte order would show: the file must hold 0x02, then
  // 0x01.
  t.control.nFlags = 1, t.control.nDelay = 0x102;
  t.data = reinterpret_cast<GIFSLOT>(text), t.nLength = 2;
  const char note[] = "note";
  GIFCOMMENT c{GIFBLOCK_COMMENT, reinterpret_cast<GIFSLOT>(note), 4};
  const uint8_t loop[3] = {1, 0, 0};
  GIFAPPBLOCK a{GIFBLOCK_APP, "NETSCAPE", "2.0", reinterpret_cast<GIFSLOT>(loop), 3};
  auto* list = reinterpret_cast<CHUNKLIST*>(ChunkAction(nullptr, CHUNK_CREATE, 0, 0));
  // The records differ in size, so each is paired with its own. Their order here is the order in
  // the file, with the application block ahead of the image.
  for (auto [size, rec] : std::vector<std::pair<size_t, const void*>>{
           {sizeof p.screen, &p.screen}, {sizeof a, &a}, {sizeof p.image, &p.image},
           {sizeof t, &t}, {sizeof c, &c}})
    ChunkAction(list, CHUNK_APPEND, static_cast<INT_PTR>(size), reinterpret_cast<INT_PTR>(rec));
  GIFTRAILER tr{GIFBLOCK_TRAILER};
  ChunkAction(list, CHUNK_APPEND, sizeof tr, reinterpret_cast<INT_PTR>(&tr));
  ASSERT_EQ(WriteList(dir / "r.gif", list, 0), 1);
  ChunkAction(list, CHUNK_DESTROY, 0, 0);

  const auto b = giftest::ReadBytes(dir / "r.gif");
  // 13 bytes of signature and screen descriptor, then 4 colours of 3 bytes.
  size_t at = 13 + 12;
  // 0x80 announces a global table, 0x70 is the colour resolution field, and 1 stands for 2 << 1 =
  // 4 entries.
  EXPECT_EQ(b[10], 0x80 | 0x70 | 1);
  // 0x0B counts the 11 bytes of identifier and code; a sub-block of 3 bytes and the closing zero
  // follow.
  const std::vector<uint8_t> app{0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
  EXPECT_TRUE(std::equal(app.begin(), app.end(), b.begin() + static_cast<ptrdiff_t>(at)));
  at += app.size();
  // The image separator directly follows the application block, so nothing was written between
  // them.
  EXPECT_EQ(b[at], 0x2C) << "no control extension";
  // The flags byte follows the separator and four 16-bit fields, hence offset 9 in a descriptor of
  // 10 bytes.
  EXPECT_EQ(b[at + 9], 0x00) << "no local table bits";
  at += 10;
  EXPECT_EQ(b[at], 8);  // minimum code size of image type 4 without bits
  // Moves past the code size, then from sub-block to sub-block: a length byte of L means a step of
  // L + 1, until the zero length is reached.
  at += 1;
  while (b[at] != 0) at += b[at] + 1u;
  ++at;
  // The control extension with the delay comes first, then the text header of 12 bytes with grid
  // width 16, cell width 8 and foreground 1, then "hi", the comment and the trailer 0x3B.
  const std::vector<uint8_t> textBlock{0x21, 0xF9, 4, 0, 0x02, 0x01, 0, 0, 0x21, 0x01, 0x0C, 0, 0, 0, 0, 16, 0,
                                       0, 0, 8, 0, 1, 0, 2, 'h', 'i', 0, 0x21, 0xFE, 4, 'n', 'o', 't', 'e', 0, 0x3B};
  EXPECT_TRUE(std::equal(textBlock.begin(), textBlock.end(), b.begin() + static_cast<ptrdiff_t>(at)));
  // The trailer must be the last byte of the file.
  EXPECT_EQ(b.size(), at + textBlock.size());
  // And giflib reads the frame.
  EXPECT_EQ(giftest::ReadWithGiflib(dir / "r.gif").frames.at(0).pixels, (std::vector<uint8_t>{1, 2}));

  // Indexing and delivery give the text, comment and application data back.
  Indexed idx(dir / "r.gif");
  ASSERT_EQ(idx.result, 1);
  // The control extension before the text has no item of its own; its delay is read from the text
  // record below.
  EXPECT_EQ(idx.Kinds(), (std::vector<LONG>{1, 5, 2, 3, 4, 6}));
  Collector got;
  ASSERT_EQ(AniGifAction(&idx.param, ANIGIF_DELIVER, reinterpret_cast<INT_PTR>(&Collect), reinterpret_cast<INT_PTR>(&got)), 1);
  ASSERT_EQ(got.blocks.size(), 5u);
  EXPECT_EQ(got.blocks[3].data, (std::vector<uint8_t>{'h', 'i'}));
  EXPECT_EQ(got.blocks[3].As<GIFTEXT>().control.nDelay, 0x102);
  EXPECT_EQ(got.blocks[3].As<GIFTEXT>().nGridWidth, 16);
  // The fifth byte is the closing zero for which Collect makes room; the text block above gets
  // none.
  EXPECT_EQ(got.blocks[4].data, (std::vector<uint8_t>{'n', 'o', 't', 'e', 0}));
  EXPECT_EQ(got.blocks[1].data, (std::vector<uint8_t>{1, 0, 0}));
  EXPECT_EQ(got.blocks[2].pixels, (std::vector<uint8_t>{1, 2}));
}
