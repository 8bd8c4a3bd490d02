/*
 * Exercises the exported buffer calls from outside, comparing what they return with byte patterns
 * the tests build themselves. Buf owns a handle for one scope, and the small helpers compute row
 * sizes, fill data and read single bits or record fields. The EveryDepth tests run once per pixel
 * depth and cover block, row and copy operations. The others look at handles, allocation, locks,
 * cells, buffer kinds and height changes. ASSERT is used where later steps depend on the result,
 * EXPECT where the test can go on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "k32Base/k32Base.h"
#include "platform/LastError.h"

namespace {

// Owns a buffer handle for the length of a test.
struct Buf {
  // Public so that calls creating a buffer can fill it through &b.h; the destructor then frees it.
  HBUF32 h = nullptr;
  Buf() = default;
  // A constructor cannot use ASSERT, so a failed allocation is noted here and the test checks h
  // itself where it matters.
  Buf(int bits, int w, int hgt, DWORD kind = 0, const void* extra = nullptr) {
    EXPECT_TRUE(buf32Alloc(&h, bits, w, hgt, kind, extra));
  }
  ~Buf() {
    if (h) buf32Free(h);
  }
  // A copy would free the same handle twice.
  Buf(const Buf&) = delete;
  Buf& operator=(const Buf&) = delete;
};

// Expected bytes per unpadded row, worked out apart from the library: 37 pixels take 5 bytes at 1
// bit and 111 at 24 bits.
size_t RowBytes(int bits, int w) { return bits == 1 ? (w + 7) / 8 : size_t(w) * bits / 8; }

// Repeatable filler. Since 256 * 31 is a multiple of 256, the values would repeat every 256 bytes
// without the i >> 8 term, and misplaced rows could go unnoticed.
std::vector<BYTE> Pattern(size_t n, int seed) {
  std::vector<BYTE> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<BYTE>(i * 31 + seed * 7 + (i >> 8));
  return v;
}

// Reads a field by its byte offset, so the tests pin the record's layout and not just its member
// names.
DWORD At(const BUFINFO& info, size_t offset) {
  DWORD v;
  std::memcpy(&v, reinterpret_cast<const BYTE*>(&info) + offset, 4);
  return v;
}

// 1-bit pixel x of a packed row.
int Bit(const BYTE* row, int x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

// The parameter is the number of bits per pixel.
class EveryDepth : public ::testing::TestWithParam<int> {};

TEST_P(EveryDepth, BlocksRowsAndAddressesRoundTrip) {
  const int bits = GetParam();
  // Cells are 256 rows high, so 300 rows make one full cell and one of 44.
  const int w = 37, h = 300;  // odd width, two cells
  Buf b(bits, w, h);
  ASSERT_TRUE(b.h);

  BUFINFO info;
  ASSERT_TRUE(buf32GetInfo(b.h, &info));
  EXPECT_EQ(At(info, 8), DWORD(bits));
  EXPECT_EQ(At(info, 12), DWORD(bits == 1 ? 0 : bits / 8));
  EXPECT_EQ(At(info, 16), DWORD(w));
  EXPECT_EQ(At(info, 20), DWORD(h));
  EXPECT_EQ(At(info, 52), 2u);
  EXPECT_EQ(At(info, 64), DWORD(w));
  int ww = 0, hh = 0, bpp = -1;
  ASSERT_TRUE(buf32GetWHU(b.h, &ww, &hh, &bpp));
  EXPECT_EQ(ww, w);
  EXPECT_EQ(hh, h);
  EXPECT_EQ(bpp, bits == 1 ? 0 : bits / 8);
  // Each output pointer may be null.
  EXPECT_TRUE(buf32GetWHU(b.h, nullptr, nullptr, nullptr));

  const size_t stride = RowBytes(bits, w);
  // At 1 bit, 37 pixels fill four bytes and five bits of the fifth, hence the mask 0xF8 for a
  // row's last byte.
  auto in = Pattern(stride * h, bits);
  if (bits == 1)  // bits past the width are not pixels
    for (int y = 0; y < h; ++y) in[stride * y + stride - 1] &= 0xF8;
  ASSERT_TRUE(buf32MergeMem(b.h, 0, 0, in.data(), w, h));

  std::vector<BYTE> out(in.size());
  ASSERT_TRUE(buf32GetMem(b.h, 0, 0, w, h, out.data()));
  out.back() &= bits == 1 ? 0xF8 : 0xFF;
  EXPECT_EQ(out, in);

  std::vector<BYTE> row(stride);
  ASSERT_TRUE(buf32Line(b.h, 123, BUF32_LINE_READ, row.data()));
  EXPECT_EQ(0, std::memcmp(row.data(), in.data() + stride * 123, stride));

  // Rows are contiguous and unpadded behind the lock.
  BYTE* data = nullptr;
  ASSERT_TRUE(buf32Lock(b.h, BUF32_LOCK_READ, &data));
  EXPECT_EQ(buf32PointAddr(b.h, 0, 0), data);
  const int step = bits == 1 ? 0 : bits / 8;
  // Pixel 16 lies in byte 2 of a 1-bit row; at other depths it lies 16 whole pixels in.
  EXPECT_EQ(buf32PointAddr(b.h, 16, 5), data + 5 * stride + (bits == 1 ? 2 : 16 * step));
  // Column w is the first one outside.
  EXPECT_EQ(buf32PointAddr(b.h, w, 0), nullptr);
  EXPECT_EQ(buf32PointAddr(b.h, 0, -1), nullptr);
  ASSERT_TRUE(buf32Unlock(b.h));

  // A copy holds the same pixels; a row written into it stays there only.
  Buf dup;
  ASSERT_TRUE(buf32DupBuf(b.h, &dup.h));
  std::vector<BYTE> zero(stride, 0);
  // Clears row 7 of the copy; the original's row 7 must still hold the pattern, which shows that
  // the two do not share writes.
  ASSERT_TRUE(buf32Line(dup.h, 7, BUF32_LINE_WRITE, zero.data()));
  ASSERT_TRUE(buf32Line(b.h, 7, BUF32_LINE_READ, row.data()));
  EXPECT_EQ(0, std::memcmp(row.data(), in.data() + stride * 7, stride));
  ASSERT_TRUE(buf32Line(dup.h, 7, BUF32_LINE_READ, row.data()));
  EXPECT_EQ(row, zero);
}

TEST_P(EveryDepth, RectanglesAtAnyOffsetAreClippedToTheBuffer) {
  const int bits = GetParam();
  // 21 pixels at 1 bit leave five used bits in the last byte, so the mask is 0xF8 again.
  const int w = 21, h = 9;
  Buf b(bits, w, h);
  const size_t stride = RowBytes(bits, w);
  auto whole = Pattern(stride * h, 3);
  for (int y = 0; y < h && bits == 1; ++y) whole[stride * y + stride - 1] &= 0xF8;
  ASSERT_TRUE(buf32MergeMem(b.h, 0, 0, whole.data(), w, h));

  // A 6x4 block that hangs over the right and bottom edges by 2 and 1.
  const int bx = w - 4, by = h - 3, bw = 6, bh = 4;
  const size_t bstride = RowBytes(bits, bw);
  // The filler marks bytes that buf32GetMem does not write; they must still be 0xAB afterwards.
  std::vector<BYTE> block(bstride * bh, 0xAB);
  ASSERT_TRUE(buf32GetMem(b.h, bx, by, bw, bh, block.data()));
  std::vector<BYTE> bordered(bstride * bh);
  const DWORD white = 0xFFFFFFFF;  // every byte of the record set
  // Unlike buf32GetMem, this call fills the part outside the buffer, here with the white record.
  ASSERT_TRUE(buf32GetMemWithBC(b.h, bx, by, bw, bh, bordered.data(), &white));

  std::vector<BYTE> px(8), got(8);
  const int pb = bits == 1 ? 0 : bits / 8;
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      const bool inside = bx + x < w && by + y < h;
      const BYTE* brow = bordered.data() + bstride * y;
      const BYTE* prow = block.data() + bstride * y;
      if (bits == 1) {
        // A border pixel is 1 because the record is all ones.
        const int want = inside ? Bit(whole.data() + stride * (by + y), bx + x) : 1;
        EXPECT_EQ(Bit(brow, x), want) << x << "," << y;
        if (inside) {
          EXPECT_EQ(Bit(prow, x), want);
        }
        continue;
      }
      const BYTE* src = whole.data() + stride * (by + y) + size_t(bx + x) * pb;
      if (inside) {
        EXPECT_EQ(0, std::memcmp(brow + x * pb, src, pb)) << x << "," << y;
        EXPECT_EQ(0, std::memcmp(prow + x * pb, src, pb));
      } else {
        for (int i = 0; i < pb; ++i) EXPECT_EQ(brow[x * pb + i], 0xFF);
        for (int i = 0; i < pb; ++i) EXPECT_EQ(prow[x * pb + i], 0xAB);  // left alone
      }
    }

  // Writing the block back at a negative offset writes only its inside part.
  Buf c(bits, w, h);
  // Target pixel (x, y) comes from block pixel (x + 2, y + 1), so 4 columns and 3 rows land in the
  // buffer.
  ASSERT_TRUE(buf32MergeMem(c.h, -2, -1, block.data(), bw, bh));
  std::vector<BYTE> back(stride * h);
  ASSERT_TRUE(buf32GetMem(c.h, 0, 0, w, h, back.data()));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Outside that part the buffer must still hold the zeros it was created with.
      const bool written = x < bw - 2 && y < bh - 1;
      if (bits == 1) {
        EXPECT_EQ(Bit(back.data() + stride * y, x),
                  written ? Bit(block.data() + bstride * (y + 1), x + 2) : 0);
      } else {
        const BYTE* p = back.data() + stride * y + size_t(x) * pb;
        const BYTE* q = block.data() + bstride * (y + 1) + size_t(x + 2) * pb;
        for (int i = 0; i < pb; ++i) EXPECT_EQ(p[i], written ? q[i] : 0) << x << "," << y;
      }
    }
}

TEST_P(EveryDepth, BufferCopiesAreClippedAndMayOverlap) {
  const int bits = GetParam();
  // 19 pixels at 1 bit use three bits of the last byte, hence the mask 0xE0 below.
  const int w = 19, h = 6;
  Buf a(bits, w, h);
  const size_t stride = RowBytes(bits, w);
  auto pix = Pattern(stride * h, 5);
  for (int y = 0; y < h && bits == 1; ++y) pix[stride * y + stride - 1] &= 0xE0;
  ASSERT_TRUE(buf32MergeMem(a.h, 0, 0, pix.data(), w, h));

  // A rectangle as a new buffer, clipped to the source.
  Buf part;
  // Asks for 100 columns from column 11 and gets the 8 that exist; the 3 rows from row 2 fit. The
  // null handle asks for a new buffer.
  ASSERT_TRUE(buf32GetBuf(a.h, 11, 2, 100, 3, &part.h));
  int pw = 0, ph = 0;
  ASSERT_TRUE(buf32GetWHU(part.h, &pw, &ph, nullptr));
  EXPECT_EQ(pw, w - 11);
  EXPECT_EQ(ph, 3);

  // Shifting the buffer onto itself by (3, 1) equals copying from a snapshot.
  Buf snap;
  ASSERT_TRUE(buf32DupBuf(a.h, &snap.h));
  // Source and target are the same buffer. Copying rows from the top down would overwrite row 1
  // before it was read, so this result is compared with a copy between two separate buffers.
  ASSERT_TRUE(buf32MergeBuf(a.h, 0, 0, w, h, a.h, 3, 1));
  Buf expect;
  ASSERT_TRUE(buf32DupBuf(snap.h, &expect.h));
  // The reference result: snap is the source and stays unchanged, expect receives the shifted
  // pixels.
  ASSERT_TRUE(buf32MergeBuf(snap.h, 0, 0, w, h, expect.h, 3, 1));
  std::vector<BYTE> x1(stride * h), x2(stride * h);
  ASSERT_TRUE(buf32GetMem(a.h, 0, 0, w, h, x1.data()));
  ASSERT_TRUE(buf32GetMem(expect.h, 0, 0, w, h, x2.data()));
  EXPECT_EQ(x1, x2);
  // Row 0 kept its pixels; row 1 from x = 3 holds old row 0.
  std::vector<BYTE> r0(stride), r1(stride);
  ASSERT_TRUE(buf32Line(a.h, 0, 1, r0.data()));
  EXPECT_EQ(0, std::memcmp(r0.data(), pix.data(), stride));
  ASSERT_TRUE(buf32Line(a.h, 1, 1, r1.data()));
  if (bits == 1) {
    // A shift by three pixels crosses byte borders at 1 bit, so pixels are compared singly.
    for (int x = 3; x < w; ++x) EXPECT_EQ(Bit(r1.data(), x), Bit(pix.data(), x - 3));
  } else {
    const int pb = bits / 8;
    EXPECT_EQ(0, std::memcmp(r1.data() + 3 * pb, pix.data(), size_t(w - 3) * pb));
  }

  // The part copied into an existing buffer lands at its origin.
  Buf into(bits, 4, 4);
  // A handle that is already set makes buf32GetBuf write into that buffer and leave the handle as
  // it is.
  HBUF32 target = into.h;
  ASSERT_TRUE(buf32GetBuf(snap.h, 0, 0, 4, 4, &target));
  EXPECT_EQ(target, into.h);
  std::vector<BYTE> q(RowBytes(bits, 4));
  ASSERT_TRUE(buf32Line(into.h, 0, 1, q.data()));
  // Skipped at 1 bit: four pixels fill half a byte, and the other half need not match the pattern.
  if (bits != 1) {
    EXPECT_EQ(0, std::memcmp(q.data(), pix.data(), q.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(K32Base, EveryDepth, ::testing::Values(1, 8, 16, 24, 32, 48, 64));

TEST(K32Base, InvalidHandlesAreRefused) {
  HBUF32 freed = nullptr;
  ASSERT_TRUE(buf32Alloc(&freed, 24, 4, 4, 0, nullptr));
  ASSERT_TRUE(buf32Free(freed));
  Buf live(24, 4, 4);
  // A number close to a live handle that was not handed out in this test.
  const HBUF32 forged = reinterpret_cast<HBUF32>(reinterpret_cast<uintptr_t>(live.h) + 4096);
  BYTE mem[64] = {};
  // The last value is the address of real memory, so a call that took handles for pointers would
  // read it instead of refusing it.
  for (HBUF32 bad : {HBUF32{nullptr}, freed, forged,
                     reinterpret_cast<HBUF32>(&mem)}) {
    BUFINFO info;
    CELLINFO cell;
    BYTE* data = nullptr;
    HBUF32 out = nullptr;
    // Cleared first, so the error code checked next must come from this call.
    SetLastError(0);
    EXPECT_FALSE(buf32GetInfo(bad, &info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(buf32GetInfo(bad, nullptr));
    EXPECT_FALSE(buf32CheckValid(bad));
    EXPECT_FALSE(buf32GetWHU(bad, nullptr, nullptr, nullptr));
    EXPECT_FALSE(buf32Lock(bad, 3, &data));
    EXPECT_FALSE(buf32Unlock(bad));
    EXPECT_EQ(buf32PointAddr(bad, 0, 0), nullptr);
    EXPECT_FALSE(buf32CellLock(bad, 0, &data, &cell));
    EXPECT_FALSE(buf32CellUnlock(bad, 0));
    EXPECT_FALSE(buf32Line(bad, 0, 1, mem));
    EXPECT_FALSE(buf32GetMem(bad, 0, 0, 1, 1, mem));
    EXPECT_FALSE(buf32GetMemWithBC(bad, 0, 0, 1, 1, mem, mem));
    EXPECT_FALSE(buf32MergeMem(bad, 0, 0, mem, 1, 1));
    EXPECT_FALSE(buf32DupBuf(bad, &out));
    // A failed copy leaves the output handle null.
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(buf32GetBuf(bad, 0, 0, 1, 1, &out));
    // The bad handle is tried as the source and then as the target.
    EXPECT_FALSE(buf32MergeBuf(bad, 0, 0, 1, 1, live.h, 0, 0));
    EXPECT_FALSE(buf32MergeBuf(live.h, 0, 0, 1, 1, bad, 0, 0));
    EXPECT_FALSE(buf32FillOneColor(bad, mem));
    EXPECT_FALSE(buf32Free(bad));
  }
  EXPECT_TRUE(buf32CheckValid(live.h));
  // A freed handle stays refused even after many new buffers.
  for (int i = 0; i < 100; ++i) {
    // Freed at the end of each round, so memory can be used again while the old handle value must
    // not be.
    Buf more(8, 1, 1);
    EXPECT_NE(more.h, freed);
  }
  EXPECT_FALSE(buf32CheckValid(freed));
}

TEST(K32Base, BadAllocationsGiveNoHandle) {
  // One fault per case: unknown depth, zero width, negative height, unknown kind, and a size of
  // about 2^65 bytes, more than a 64-bit size_t can count.
  struct Case {
    int bits, w, h;
    DWORD kind;
    DWORD error;
  } cases[] = {
      {12, 4, 4, 0, ERROR_INVALID_PARAMETER},  {24, 0, 4, 0, ERROR_INVALID_PARAMETER},
      {24, 4, -1, 0, ERROR_INVALID_PARAMETER}, {24, 4, 4, 5, ERROR_INVALID_PARAMETER},
      {64, 0x7FFFFFFF, 0x7FFFFFFF, 0, ERROR_NOT_ENOUGH_MEMORY},
  };
  for (const auto& c : cases) {
    // Starts non-null to show that a failed allocation clears it.
    HBUF32 h = reinterpret_cast<HBUF32>(1);
    EXPECT_FALSE(buf32Alloc(&h, c.bits, c.w, c.h, c.kind, nullptr)) << c.bits;
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(buf32Alloc(nullptr, 24, 4, 4, 0, nullptr));
}

// Large blocks are kept for reuse after a free: a plain buffer made from one
// must still start zero, and an uncleared one must still be whole.
TEST(K32Base, LargeBuffersMadeAgainAfterAFreeStartZero) {
  const int w = 2000, h = 1600;  // 9.6 MB at 24 bits
  for (int round = 0; round < 3; ++round) {
    HBUF32 dirty = nullptr;
    ASSERT_TRUE(buf32AllocUncleared(&dirty, 24, w, h));
    BUFINFO info{};
    ASSERT_TRUE(buf32GetInfo(dirty, &info));
    EXPECT_EQ(info.width, w);
    EXPECT_EQ(info.height, h);
    EXPECT_EQ(info.kind, BUF32_KIND_PLAIN);
    BYTE* p = nullptr;
    ASSERT_TRUE(buf32Lock(dirty, BUF32_LOCK_WRITE, &p));
    // Fills the block with a non-zero value, so any of it that reaches the next buffer uncleared
    // is counted below.
    std::memset(p, 0xAB, size_t(w) * h * 3);
    buf32Unlock(dirty);
    ASSERT_TRUE(buf32Free(dirty));

    // The widths 2000, 1900 and 1800 try a request equal to the freed block and two smaller ones.
    Buf clean(24, w - round * 100, h);
    ASSERT_TRUE(buf32Lock(clean.h, BUF32_LOCK_READ, &p));
    const size_t n = size_t(w - round * 100) * h * 3;
    EXPECT_EQ(std::count(p, p + n, BYTE{0}), static_cast<std::ptrdiff_t>(n)) << round;
    buf32Unlock(clean.h);
  }
  // The uncleared call refuses a bad depth and clears the handle just as buf32Alloc does.
  HBUF32 none = reinterpret_cast<HBUF32>(1);
  EXPECT_FALSE(buf32AllocUncleared(&none, 12, 4, 4));
  EXPECT_EQ(none, nullptr);
}

TEST(K32Base, LocksNestOneUnlockEach) {
  Buf b(8, 3, 3);
  BYTE* p1 = nullptr;
  BYTE* p2 = nullptr;
  ASSERT_TRUE(buf32Lock(b.h, BUF32_LOCK_READ, &p1));
  // A second lock in another mode succeeds and gives the same address.
  ASSERT_TRUE(buf32Lock(b.h, BUF32_LOCK_ADDRESSABLE, &p2));
  EXPECT_EQ(p1, p2);
  EXPECT_TRUE(buf32Unlock(b.h));
  EXPECT_TRUE(buf32Unlock(b.h));
  // Two locks were taken, so the third unlock has nothing to release.
  EXPECT_FALSE(buf32Unlock(b.h));
  // Modes 0 and 5 are refused.
  EXPECT_FALSE(buf32Lock(b.h, 0, &p1));
  EXPECT_FALSE(buf32Lock(b.h, 5, &p1));
}

TEST(K32Base, CellsAreBandsOfContiguousRows) {
  Buf b(24, 10, 600);
  BUFINFO info;
  ASSERT_TRUE(buf32GetInfo(b.h, &info));
  // 600 rows split into bands of 256, 256 and 88.
  ASSERT_EQ(info.cells, 3u);
  BYTE* base = nullptr;
  ASSERT_TRUE(buf32Lock(b.h, 3, &base));
  DWORD pixels = 0;
  for (int c = 0; c < 3; ++c) {
    BYTE* data = nullptr;
    CELLINFO ci;
    ASSERT_TRUE(buf32CellLock(b.h, c, &data, &ci));
    // A cell's address points into the buffer's own memory, not at a copy.
    EXPECT_EQ(data, buf32PointAddr(b.h, ci.left, ci.top));
    EXPECT_EQ(ci.width, 10);
    EXPECT_EQ(ci.pixelStep, 3);
    // Ten pixels of 3 bytes: the line step is the unpadded row.
    EXPECT_EQ(ci.lineStep, 30);
    EXPECT_EQ(ci.pixels, DWORD(ci.width * ci.height));
    EXPECT_EQ(ci.top, c * info.cellHeight);
    pixels += ci.pixels;
    EXPECT_TRUE(buf32CellUnlock(b.h, c));
  }
  // 10 x 600 pixels, so the cells together account for the whole buffer.
  EXPECT_EQ(pixels, 6000u);
  // Cells count from 0, so 3 is one past the last.
  EXPECT_FALSE(buf32CellLock(b.h, 3, &base, nullptr));
  EXPECT_FALSE(buf32CellLock(b.h, -1, &base, nullptr));
  EXPECT_TRUE(buf32Unlock(b.h));
}

TEST(K32Base, OneColourBuffersStayOneColourUntilWritten) {
  const COLORREF c = RGB(10, 20, 30);
  Buf b(24, 5, 4, BUF32_KIND_ONECOLOR, &c);
  BUFINFO info;
  ASSERT_TRUE(buf32GetInfo(b.h, &info));
  // Read by offset to pin the record's layout.
  EXPECT_EQ(At(info, 0), BUF32_KIND_ONECOLOR);
  EXPECT_EQ(At(info, 40), 1u);
  EXPECT_EQ(At(info, 44), c);
  BYTE px[3];
  // The pixel in the far corner; bytes run red, green, blue.
  ASSERT_TRUE(buf32GetMem(b.h, 4, 3, 1, 1, px));
  EXPECT_EQ(px[0], 10);
  EXPECT_EQ(px[2], 30);

  // A copy keeps the state; reading does not end it, a write lock does.
  Buf dup;
  ASSERT_TRUE(buf32DupBuf(b.h, &dup.h));
  // The address is optional when just the lock is wanted.
  ASSERT_TRUE(buf32Lock(dup.h, BUF32_LOCK_READ, nullptr));
  ASSERT_TRUE(buf32Unlock(dup.h));
  ASSERT_TRUE(buf32GetInfo(dup.h, &info));
  EXPECT_EQ(info.oneColor, 1u);
  // Taking the write lock is enough to end the state, even though nothing is written.
  ASSERT_TRUE(buf32Lock(dup.h, BUF32_LOCK_WRITE, nullptr));
  ASSERT_TRUE(buf32Unlock(dup.h));
  ASSERT_TRUE(buf32GetInfo(dup.h, &info));
  EXPECT_EQ(info.oneColor, 0u);
  EXPECT_EQ(info.kind, BUF32_KIND_PLAIN);

  // The kind read back can be handed to buf32Alloc with no colour.
  ASSERT_TRUE(buf32GetInfo(b.h, &info));
  Buf same(int(info.bitsPerPixel), 2, 2, info.kind, nullptr);
  ASSERT_TRUE(same.h);
  ASSERT_TRUE(buf32GetMem(same.h, 1, 1, 1, 1, px));
  // Without a colour the pixels are zero.
  EXPECT_EQ(px[0] | px[1] | px[2], 0);

  // Filling sets every pixel at every depth from the same 4-byte record.
  const COLORREF grey = 0x00C0B0A0;
  for (int bits : {1, 8, 16, 32, 48, 64}) {
    Buf f(bits, 9, 2);
    ASSERT_TRUE(buf32FillOneColor(f.h, &grey));
    BYTE p[8];
    // The last pixel of the buffer. At 1 bit it sits in the row's second byte, yet is returned in
    // the top bit of p[0].
    ASSERT_TRUE(buf32GetMem(f.h, 8, 1, 1, 1, p));
    if (bits == 1) {
      EXPECT_EQ(p[0] & 0x80, 0x80);
    } else if (bits <= 32) {
      EXPECT_EQ(0, std::memcmp(p, &grey, bits / 8));
    } else {
      uint16_t ch[4];
      std::memcpy(ch, p, bits / 8);
      EXPECT_EQ(ch[0], 0xA0A0);
      EXPECT_EQ(ch[2], 0xC0C0);
    }
  }
}

TEST(K32Base, PatternKindTilesTheBuffer) {
  // Six pixels of 3 bytes, two to a row, numbered so that a byte tells which pixel it came from.
  const BYTE pix[2 * 3 * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  const BUF32PATTERN pattern{2, 3, pix};
  Buf b(24, 5, 7, BUF32_KIND_PATTERN, &pattern);
  ASSERT_TRUE(b.h);
  BYTE px[3];
  // (3 % 2, 4 % 3) is (1, 1), the fourth pixel, whose first byte is 10.
  ASSERT_TRUE(buf32GetMem(b.h, 3, 4, 1, 1, px));  // pattern (1, 1)
  EXPECT_EQ(px[0], 10);
  ASSERT_TRUE(buf32GetMem(b.h, 4, 6, 1, 1, px));  // pattern (0, 0)
  EXPECT_EQ(px[0], 1);
  HBUF32 h = nullptr;
  // The same pattern record is refused at 8 bits.
  EXPECT_FALSE(buf32Alloc(&h, 8, 5, 7, BUF32_KIND_PATTERN, &pattern));
  EXPECT_EQ(h, nullptr);
}

TEST(K32Base, HandlesAreUniqueAcrossThreads) {
  // One list per thread, so the threads need no lock of their own.
  std::vector<std::vector<HBUF32>> seen(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&seen, t] {
      for (int i = 0; i < 200; ++i) {
        HBUF32 h = nullptr;
        // Leaving early shows up as a list shorter than 200.
        if (!buf32Alloc(&h, 8, 8, 8, 0, nullptr)) return;
        seen[t].push_back(h);
        BYTE row[8] = {1};
        buf32Line(h, 3, 2, row);
        // Freeing every second buffer while other threads allocate would let a recycled handle
        // turn up twice in the lists.
        if (i % 2) buf32Free(h);
      }
    });
  for (auto& th : threads) th.join();
  // Handles from all threads go into one set; a duplicate would make it smaller than 800.
  std::set<HBUF32> all;
  for (auto& v : seen) {
    EXPECT_EQ(v.size(), 200u);
    all.insert(v.begin(), v.end());
  }
  EXPECT_EQ(all.size(), 800u);
  for (HBUF32 h : all)
    if (buf32CheckValid(h)) {
      EXPECT_TRUE(buf32Free(h));
    }
}

}  // namespace

namespace {

TEST(K32Base, ReverseStripKindIsAcceptedAndReported) {
  Buf b(24, 6, 5, BUF32_KIND_RSTRIPS);
  ASSERT_TRUE(b.h);
  BUFINFO info;
  ASSERT_TRUE(buf32GetInfo(b.h, &info));
  EXPECT_EQ(info.kind, BUF32_KIND_RSTRIPS);
  HBUF32 other = nullptr;
  // Kind 3 is not accepted and leaves the handle null.
  EXPECT_FALSE(buf32Alloc(&other, 24, 6, 5, 3, nullptr));
  EXPECT_FALSE(other);
}

TEST(K32Base, ReAllocKeepsTheSharedRowsUnderTheSameHandle) {
  struct Case {
    int bits, from, to;
    bool oneColour;
  };
  // Growing, shrinking, growing a 1-bit buffer past one cell, keeping the height, and growing a
  // one-colour buffer.
  for (const Case c : {Case{24, 3, 5, false}, Case{24, 5, 2, false}, Case{1, 4, 300, false},
                       Case{8, 4, 4, false}, Case{24, 2, 4, true}}) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.from << " -> " << c.to);
    const COLORREF colour = RGB(7, 8, 9);
    Buf b(c.bits, 16, c.from, c.oneColour ? BUF32_KIND_ONECOLOR : 0, &colour);
    const size_t stride = RowBytes(c.bits, 16);
    // For a one-colour buffer the pattern is replaced by the pixels read back, because writing it
    // would end the one-colour state that the test follows.
    auto rows = Pattern(stride * c.from, c.to);
    if (c.oneColour)
      ASSERT_TRUE(buf32GetMem(b.h, 0, 0, 16, c.from, rows.data()));
    else
      ASSERT_TRUE(buf32MergeMem(b.h, 0, 0, rows.data(), 16, c.from));

    ASSERT_TRUE(buf32ReAlloc(b.h, c.to));
    int w = 0, h = 0;
    ASSERT_TRUE(buf32GetWHU(b.h, &w, &h, nullptr));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, c.to);
    std::vector<BYTE> out(stride * c.to);
    ASSERT_TRUE(buf32GetMem(b.h, 0, 0, 16, c.to, out.data()));
    // The rows present both before and after must be unchanged.
    const size_t kept = stride * std::min(c.from, c.to);
    EXPECT_EQ(0, std::memcmp(out.data(), rows.data(), kept));
    // New rows are zero, or the colour 7, 8, 9 repeated; i % 3 picks the channel because a
    // 16-pixel row is 48 bytes.
    for (size_t i = kept; i < out.size(); ++i)
      ASSERT_EQ(out[i], c.oneColour ? BYTE(7 + i % 3) : 0) << i;
    BUFINFO info;
    ASSERT_TRUE(buf32GetInfo(b.h, &info));
    EXPECT_EQ(info.oneColor, c.oneColour ? 1u : 0u);
  }
}

TEST(K32Base, ReAllocIsRefusedWhileLockedAndForBadHeights) {
  Buf b(24, 4, 4);
  ASSERT_TRUE(buf32Lock(b.h, BUF32_LOCK_READ, nullptr));
  // A lock holder may still be using the address, so the height cannot change until the unlock.
  EXPECT_FALSE(buf32ReAlloc(b.h, 8));
  ASSERT_TRUE(buf32Unlock(b.h));
  EXPECT_FALSE(buf32ReAlloc(b.h, 0));
  EXPECT_FALSE(buf32ReAlloc(b.h, -3));
  EXPECT_FALSE(buf32ReAlloc(nullptr, 8));
  int h = 0;
  ASSERT_TRUE(buf32GetWHU(b.h, nullptr, &h, nullptr));
  // None of the refused calls changed the buffer.
  EXPECT_EQ(h, 4);
  EXPECT_TRUE(buf32ReAlloc(b.h, 8));
}

TEST(K32Base, PointAddExAndMemSpaceDescribeWhereAPixelLies) {
  struct Case {
    int bits, x, y;
  };
  // The rows lie around the cell borders: 255 ends the first cell, 256 starts the second and 511
  // ends it.
  for (const Case c : {Case{24, 0, 0}, Case{24, 6, 299}, Case{48, 3, 256}, Case{1, 13, 255},
                       Case{8, 6, 511}}) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits at " << c.x << "," << c.y);
    Buf b(c.bits, 14, 600);
    const int stride = static_cast<int>(RowBytes(c.bits, 14));
    BYTE *pixel = nullptr, *row = nullptr;
    int step = -1, line = -1;
    ASSERT_TRUE(buf32PointAddEx(b.h, c.x, c.y, &pixel, &row, &step, &line));
    EXPECT_EQ(pixel, buf32PointAddr(b.h, c.x, c.y));
    EXPECT_EQ(row, buf32PointAddr(b.h, 0, c.y));
    EXPECT_EQ(step, c.bits == 1 ? 0 : c.bits / 8);
    EXPECT_EQ(line, stride);

    void* block = nullptr;
    BYTE* at = nullptr;
    int left = -1;
    ASSERT_TRUE(buf32GetMemSpace(b.h, c.x, c.y, &block, &at, &left));
    // Row 299 belongs to the cell that starts at row 256.
    const int cellTop = c.y / 256 * 256;
    const int cellRows = std::min(256, 600 - cellTop);
    EXPECT_EQ(block, buf32PointAddr(b.h, 0, cellTop));
    EXPECT_EQ(at, pixel);
    // left counts the bytes from the pixel to the end of its cell: for pixel (0, 0) at 24 bits,
    // 256 rows of 42 bytes give 10752.
    EXPECT_EQ(at + left, static_cast<BYTE*>(block) + stride * cellRows);
    EXPECT_TRUE(buf32PointAddEx(b.h, c.x, c.y, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(buf32GetMemSpace(b.h, c.x, c.y, nullptr, nullptr, nullptr));
  }
  Buf b(24, 4, 4);
  BYTE* p = nullptr;
  // One step outside each of the four edges.
  for (const auto& [x, y] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 4}}) {
    EXPECT_FALSE(buf32PointAddEx(b.h, x, y, &p, nullptr, nullptr, nullptr));
    EXPECT_FALSE(buf32GetMemSpace(b.h, x, y, nullptr, &p, nullptr));
  }
  EXPECT_FALSE(buf32PointAddEx(nullptr, 0, 0, &p, nullptr, nullptr, nullptr));
}

}  // namespace
