// Ready-made settings (the Stylebox presets), variations around a setting,
// and option blocks scaled for a thumbnail.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "EffectCore.h"
#include "k32FeUI_s/EffectDialogHost.h"

namespace k32feui {

namespace {

using Block = std::vector<int32_t>;

// Reads the size from the effect table when there is one and asks the engine otherwise. The table
// is indexed without a check, so the index must come from a successful lookup such as FindEffect.
int OptionSize(int index) {
  const DSFEITEM* table = EffectTable();
  if (table) return table[index].nOptionSize;
  int size = 0;
  k32FeGetInfo(index, &size, nullptr, nullptr, nullptr, nullptr);
  return size;
}

// Each block lists its fields in the order of the effect's option block, so a change of layout
// must be repeated here. Effects without a case, such as Stagger, give an empty list.
std::vector<Block> Presets(int index) {
  std::vector<Block> p;
  switch (index) {
    case K32FE_ADD_NOISE:
      for (auto [d, v] : {std::pair{0, 10}, {0, 15}, {0, 20}, {0, 25}, {1, 5}, {1, 10}, {1, 15}, {1, 20}, {1, 25}})
        p.push_back({K32FE_TAG_ADD_NOISE, d, v, 0});
      break;
    case K32FE_AVERAGE:
      for (int v = 2; v <= 8; ++v) p.push_back({v});
      break;
    case K32FE_BLUR:
      for (int v = 1; v <= 3; ++v) p.push_back({v});
      break;
    case K32FE_COOL:
      // Field 0 is the colour and field 1 the level: four levels of the first colour and five of
      // the second make nine blocks.
      for (int v : {3, 6, 9, 12}) p.push_back({3, v});
      for (int v : {2, 5, 8, 11, 14}) p.push_back({4, v});
      break;
    case K32FE_EMPHASIZE_EDGE:
      for (int v = 1; v <= 5; ++v) p.push_back({v});
      break;
    case K32FE_EMBOSS:
      for (int k = 0; k <= 7; ++k) p.push_back({k, 3, 0x808080});
      break;
    case K32FE_FACET:
      for (auto [s, t] : {std::pair{5, 20}, {10, 20}, {15, 20}, {20, 20}, {25, 20}, {5, 40}, {10, 40}, {15, 40}, {20, 40}})
        p.push_back({K32FE_TAG_2999, s, t, 0});
      break;
    case K32FE_FAT:
      for (int v = 2; v <= 18; v += 2) p.push_back({1, v});
      break;
    case K32FE_GAUSSIAN_BLUR:
      // The radii are in tenths, from 1 to 11.
      for (int v : {10, 20, 30, 40, 50, 60, 70, 90, 110}) p.push_back({K32FE_TAG_GAUSSIAN, v, 0, 0});
      break;
    case K32FE_MOSAIC:
      p = {{3, 3, 1}, {5, 5, 1}, {8, 8, 1}, {10, 10, 1}, {15, 15, 1}, {3, 5, 0}, {5, 3, 0}, {5, 8, 0}, {8, 10, 0}};
      break;
    case K32FE_MOTION_BLUR:
      // Three pairs of offset and angle, each with the kinds 0 to 2, make nine blocks.
      for (auto [m, a] : {std::pair{10, 230}, {20, 230}, {10, 50}})
        for (int k = 0; k <= 2; ++k) p.push_back({m, a, k, 0});
      break;
    case K32FE_PINCH:
    case K32FE_PUNCH:
      // Both effects share the powers 10 to 90 and differ in field 1, which is 1 for Pinch and 0
      // for Punch.
      for (int v = 10; v <= 90; v += 10) p.push_back({v, index == K32FE_PINCH ? 1 : 0});
      break;
    case K32FE_PUZZLE:
      for (int v = 10; v <= 50; v += 5) p.push_back({K32FE_TAG_2999, v, 0, 0});
      break;
    case K32FE_RIPPLE:
      p = {{100, 0, 0}, {100, 1, 0}, {100, 2, 0}, {100, 0, 1}, {100, 1, 1},
           {100, 2, 1}, {100, 2, 1}, {200, 0, 1}, {200, 2, 0}};
      break;
    case K32FE_SHARPEN:
      for (int v : {5, 10, 20, 40, 60}) p.push_back({K32FE_TAG_SHARPEN, v, 0, 1});
      break;
    case K32FE_SPHERE:
      p = {{0}, {1}, {2}};
      break;
    case K32FE_THIN:
      for (int v = 2; v <= 18; v += 2) p.push_back({0, v});
      break;
    case K32FE_TILE:
      for (int v = 5; v <= 45; v += 5) p.push_back({K32FE_TAG_2999, v, 20, 0, 0});
      break;
    case K32FE_WATERCOLOR:
      for (int v : {20, 35, 50, 65, 80}) p.push_back({0, v});
      for (int v : {20, 35, 50, 65}) p.push_back({1, v});
      break;
    case K32FE_WHIRLPOOL:
      for (int v : {50, 100, 150, 200, 250}) p.push_back({v, 0});
      for (int v : {50, 100, 150, 200}) p.push_back({v, 1});
      break;
    case K32FE_BLAST:
    case K32FE_WINDY: {
      // Field 1 tells the two effects apart, while field 2 holds the direction, which the two
      // loops below set to 0 and then 1.
      const int32_t a = index == K32FE_BLAST ? 1 : 0;
      for (int v : {10, 25, 40, 50, 60}) p.push_back({K32FE_TAG_2999, a, 0, v, 0});
      for (int v : {20, 35, 50, 60}) p.push_back({K32FE_TAG_2999, a, 1, v, 0});
      break;
    }
    case K32FE_WARM:
      for (int v : {3, 6, 9, 12, 15}) p.push_back({1, v});
      for (int v : {2, 5, 7, 10}) p.push_back({2, v});
      break;
    case K32FE_UNSHARP:
      for (auto [r, s] : {std::pair{10, 100}, {20, 100}, {50, 100}, {80, 250}, {100, 250}, {120, 250}, {200, 500},
                          {225, 500}, {250, 500}})
        p.push_back({K32FE_TAG_2999, r, s, 128});
      break;
    default:
      break;
  }
  return p;
}

// The number of blocks k32FeAskVariation offers for an effect. It should agree with what
// Variations builds, since the smaller of the two decides how many are written. Zero means that
// the effect has no variations.
int VariationCount(int index) {
  switch (index) {
    case 1: case 2: case 6: case 18: case 19: case 27:
      return 3;
    case 5: case 10: case 22: case 23: case 30: case 31: case 32: case 34: case 35:
      return 0;
    default:
      return 9;
  }
}

// Centres a run of n values `step` apart on v inside low..high: the centre
// and where v falls in the run.
struct Centred {
  int centre;
  // Counts from 0 at the low end of the run.
  int position;
};
// Moves the run away from a limit it would cross and adjusts the position to match, so a value
// inside the range stays in the run. `n` should be odd, so that the run has a middle.
Centred CenterVariationRange(int v, int low, int high, int n, int step) {
  const int half = n / 2;
  Centred c{v, half};
  // Rounds up, because one step too few would leave the end of the run outside the limit.
  auto ceilDiv = [](int a, int b) { return a <= 0 ? 0 : (a + b - 1) / b; };
  if (step <= 1) {
    if (v - half < low) {
      // With step 1 the run is laid against the limit. For 2 in 1..20 with nine values the centre
      // is 5 and the position 1: the run is 1 to 9 and 2 is its second value.
      c = {low + half, v - low};
    } else if (v + half > high) {
      c = {high - half, v - high + 2 * half};
    }
  } else if (v - half * step < low) {
    // With wider steps the run moves by whole steps, or the given value would fall between two
    // entries. For 10 in 1..100, nine values 5 apart, k is 11 / 5 rounded up, 3, so the centre is
    // 25, the position 1 and the run 5 to 45.
    const int k = ceilDiv(low - v + half * step, step);
    c = {v + k * step, half - k};
  } else if (v + half * step > high) {
    const int k = ceilDiv(v + half * step - high, step);
    c = {v - k * step, half + k};
  }
  return c;
}

// A value that changes from call to call (the scattering effects' seeds).
int32_t NextRandom() {
  // Shared by all threads, so each call gets its own number; the generator itself belongs to one
  // thread and needs no lock.
  static std::atomic<uint32_t> calls{0};
  static thread_local std::minstd_rand generator;
  static thread_local uint32_t seededAt = ~0u;
  const uint32_t call = calls.fetch_add(1);
  // Seeds anew on a thread's first call and whenever another thread has taken a number in between.
  // While one thread calls in a row the generator just runs on. Mixing in the call number makes
  // seeds differ within the same second.
  if (seededAt != call) generator.seed(uint32_t(std::time(nullptr)) ^ (call * 2654435761u));
  seededAt = call + 1;
  // Keeps the result in 0..32767.
  return int32_t(generator() % 32768);
}

// The blocks of the variations and the position of the given setting.
// `f` reads the given block's fields; older, shorter blocks are only read
// as far as their layout goes.
std::vector<Block> Variations(int index, const void* options, int& position) {
  auto f = [&](int i) { return BlockField(options, i); };
  std::vector<Block> out;
  // Sets the position and returns the centre for a single row of values. The loop that follows
  // must use the same count and step, or the position would point at another block. With nine
  // values 5 apart the first is the centre less 20.
  auto run = [&](int v, int low, int high, int n, int step) {
    const Centred c = CenterVariationRange(v, low, high, n, step);
    position = c.position;
    return c.centre;
  };
  // Lays two settings out as three columns by three rows, the first setting across and the second
  // down. The position follows the same row order: column 1 of row 2 is 7.
  auto grid = [&](Centred a, Centred b, auto make) {
    position = a.position + 3 * b.position;
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) out.push_back(make(col, row));
  };
  switch (index) {
    case K32FE_ADD_NOISE: {
      // A block of an older release is read as its converted form.
      const bool current = (f(0) & 0x8000) != 0;
      // An older block starts with the kind and the variance, so its fields 0 and 1 move up by one
      // behind the tag.
      const Block given = current ? Block{f(0), f(1), f(2), f(3)} : Block{K32FE_TAG_ADD_NOISE, f(0), f(1), 0};
      const int c = run(given[2], 1, 100, 9, 5);
      for (int j = 0; j < 9; ++j) out.push_back({given[0], given[1], c - 20 + 5 * j, given[3]});
      break;
    }
    case K32FE_AVERAGE:
    case K32FE_BLUR:
    case K32FE_EMPHASIZE_EDGE:
    case K32FE_SPHERE: {
      // Picks the limits for each effect. Average at 8 in 2..8 gives the centre 7, so the blocks
      // are 6, 7 and 8 and the position is 2.
      const int low = index == K32FE_AVERAGE ? 2 : index == K32FE_SPHERE ? 0 : 1;
      const int high = index == K32FE_AVERAGE ? 8 : index == K32FE_BLUR ? 3 : index == K32FE_SPHERE ? 2 : 5;
      const int c = run(f(0), low, high, 3, 1);
      for (int j = -1; j <= 1; ++j) out.push_back({c + j});
      break;
    }
    case K32FE_COOL:
    case K32FE_WARM: {
      const int c = run(f(1), 1, 20, 9, 1);
      for (int j = 0; j < 9; ++j) out.push_back({f(0), c - 4 + j});
      break;
    }
    case K32FE_CUSTOM_FILTER: {
      Block given(29);
      for (int i = 0; i < 29; ++i) given[size_t(i)] = f(i);
      for (int j = 0; j < 9; ++j) {
        Block b = given;
        int32_t sum = 0;
        for (int cell = 4; cell < 29; ++cell) {
          // Shifts the cells by -4 to 4 over the nine blocks. Cells at zero are skipped, so the
          // shape of the filter is kept.
          if (b[size_t(cell)] != 0) b[size_t(cell)] += j - 4;
          sum += b[size_t(cell)];
        }
        b[0] = sum;
        // A sum of zero is avoided by adding 1 to one cell and storing 1 in field 0, so that field
        // still equals the sum of the cells.
        if (sum == 0) {
          b[0] = 1;
          b[8] += 1;
        }
        // The fifth block is the given one unchanged, even where its field 0 differs from the sum.
        out.push_back(j == 4 ? given : b);
      }
      position = -1;  // set by the caller: the middle of what it asked for
      break;
    }
    case K32FE_EMBOSS: {
      // The direction does not wrap round: at 0 the columns hold 0, 1 and 2, and the position is
      // in the first column.
      const Centred a = CenterVariationRange(f(0), 0, 7, 3, 1), b = CenterVariationRange(f(1), 1, 5, 3, 1);
      grid(a, b, [&](int col, int row) { return Block{a.centre + col - 1, b.centre + row - 1, f(2)}; });
      break;
    }
    case K32FE_FACET: {
      const bool current = f(0) == K32FE_TAG_2999;
      // Without the tag the size and shift stand one field earlier.
      const int size = current ? f(1) : f(0), second = current ? f(2) : f(1);
      const Centred a = CenterVariationRange(size, 4, 50, 3, 1), b = CenterVariationRange(second, 1, 100, 3, 1);
      grid(a, b, [&](int col, int row) {
        return Block{K32FE_TAG_2999, a.centre + col - 1, b.centre + row - 1, NextRandom()};
      });
      // A value below its lower limit can make the position negative, which must not index the
      // list. With size 10 and shift 0 the column is 1 and the row -1, so -2 becomes 0.
      position = std::max(position, 0);
      // Puts the given size and shift into the block at that position, because a setting outside
      // the limits would otherwise be absent from the list.
      out[size_t(position)][1] = size;
      out[size_t(position)][2] = second;
      break;
    }
    case K32FE_FAT:
    case K32FE_THIN: {
      const int c = run(f(1), 1, 20, 9, 2);
      for (int j = 0; j < 9; ++j) out.push_back({f(0), c - 8 + 2 * j});
      break;
    }
    case K32FE_GAUSSIAN_BLUR: {
      // An older block holds one field, the radius in half pixels.
      const bool current = f(0) == K32FE_TAG_GAUSSIAN;
      // Five tenths make half a pixel, so an older value of 3 becomes 15. Zero is raised to 1, the
      // smallest radius.
      const int value = current ? f(1) : std::max(f(0) * 5, 1);
      const int32_t f2 = current ? f(2) : 0, f3 = current ? f(3) : 0;
      const int c = run(value, 1, 3000, 9, 100);
      for (int j = 0; j < 9; ++j) out.push_back({K32FE_TAG_GAUSSIAN, c - 400 + 100 * j, f2, f3});
      break;
    }
    case K32FE_MOSAIC:
      // Square cells vary as one run of nine sizes written to both fields. Otherwise width and
      // height vary apart in the grid.
      if (f(2) != 0) {
        const int c = run(f(0), 2, 50, 9, 1);
        for (int j = 0; j < 9; ++j) out.push_back({c - 4 + j, c - 4 + j, 1});
      } else {
        const Centred a = CenterVariationRange(f(0), 2, 50, 3, 1), b = CenterVariationRange(f(1), 2, 50, 3, 1);
        grid(a, b, [&](int col, int row) { return Block{a.centre + col - 1, b.centre + row - 1, 0}; });
      }
      break;
    case K32FE_MOTION_BLUR: {
      const int angle = std::clamp(f(1), 1, 999);  // on the copy only
      const Centred a = CenterVariationRange(f(0), 1, 999, 3, 1), b = CenterVariationRange(angle, 0, 359, 3, 5);
      grid(a, b, [&](int col, int row) { return Block{a.centre + col - 1, b.centre - 5 + 5 * row, f(2), f(3)}; });
      break;
    }
    case K32FE_PINCH:
    case K32FE_PUNCH: {
      const int c = run(f(0), 1, 100, 9, 5);
      for (int j = 0; j < 9; ++j) out.push_back({c - 20 + 5 * j, f(1)});
      break;
    }
    case K32FE_PUZZLE: {
      const bool current = f(0) == K32FE_TAG_2999;
      const int size = current ? f(1) : f(0), colour = current ? f(2) : f(1);
      const int c = run(size, 4, 50, 9, 1);
      // The piece size varies and the colour is kept, while each block gets a seed of its own.
      for (int j = 0; j < 9; ++j) out.push_back({K32FE_TAG_2999, c - 4 + j, colour, NextRandom()});
      break;
    }
    case K32FE_RIPPLE: {
      // The frequency has just the values 0 to 2, so the rows hold all three and the row equals
      // the given frequency. The block {100, 1, 0} gives amplitudes 20, 100 and 180 and position
      // 4.
      const Centred a = CenterVariationRange(f(0), 0, 999, 3, 80), b = CenterVariationRange(f(1), 0, 2, 3, 1);
      grid(a, b, [&](int col, int row) { return Block{a.centre - 80 + 80 * col, b.centre + row - 1, f(2)}; });
      break;
    }
    case K32FE_SHARPEN: {
      // An older block holds one field, the level 1..5.
      const Block given = f(0) == K32FE_TAG_SHARPEN ? Block{f(0), f(1), f(2), f(3)} : Block{16, f(0) * 20, 0, 1};
      const int c = run(given[1], 1, 100, 3, 1);
      for (int j = 0; j < 3; ++j) out.push_back({K32FE_TAG_SHARPEN, c - 20 + 20 * j, given[2], given[3]});
      break;
    }
    case K32FE_TILE: {
      const bool current = f(0) == K32FE_TAG_2999;
      const int size = current ? f(1) : f(0), shift = current ? f(2) : f(1), colour = current ? f(3) : f(2);
      const Centred a = CenterVariationRange(size, 4, 50, 3, 1), b = CenterVariationRange(shift, 1, 100, 3, 1);
      position = std::max(a.position + 3 * b.position, 0);
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
          out.push_back({K32FE_TAG_2999, a.centre - 2 + 2 * col, b.centre - 5 + 5 * row, colour, NextRandom()});
      break;
    }
    case K32FE_WATERCOLOR: {
      const int c = run(f(1), 0, 100, 9, 10);
      for (int j = 0; j < 9; ++j) out.push_back({f(0), c - 40 + 10 * j});
      break;
    }
    case K32FE_WHIRLPOOL: {
      // For 100 degrees the run would start at -20, so it moves up one step: the centre is 130,
      // the run 10 to 250 and the position 3.
      const int c = run(f(0), 1, 720, 9, 30);
      for (int j = 0; j < 9; ++j) out.push_back({c - 120 + 30 * j, f(1)});
      break;
    }
    case K32FE_BLAST:
    case K32FE_WINDY: {
      const bool current = f(0) == K32FE_TAG_2999;
      // An older block has no tag, so its strength is in field 2 rather than field 3.
      const int strength = current ? f(3) : f(2), a = current ? f(1) : f(0), b = current ? f(2) : f(1);
      const int c = run(strength, 2, 60, 9, 5);
      for (int j = 0; j < 9; ++j) out.push_back({K32FE_TAG_2999, a, b, c - 20 + 5 * j, NextRandom()});
      break;
    }
    case K32FE_STAGGER: {
      const bool current = f(0) == K32FE_TAG_2999;
      const int v = current ? f(2) : f(1), d = current ? f(1) : f(0);
      const int c = run(v, 0, 1, 3, 1);
      // For 1 the centre is 0 and the position 2; the values -1, 0 and 1 become 0, 0 and 1, so the
      // lower bound keeps the direction valid.
      for (int j = 0; j < 3; ++j) out.push_back({K32FE_TAG_2999, d, std::max(c - 1 + j, 0), 0, NextRandom()});
      break;
    }
    case K32FE_UNSHARP: {
      const bool current = f(0) == K32FE_TAG_2999;
      // The older layout holds the amount first and the radius second. The radius is multiplied by
      // 5 to reach the tenths used now, so 4 becomes 20.
      const int radius = current ? f(1) : f(1) * 5, amount = current ? f(2) : f(0), e = current ? f(3) : 0;
      const Centred a = CenterVariationRange(radius, 1, 2500, 3, 100), b = CenterVariationRange(amount, 1, 500, 3, 100);
      grid(a, b, [&](int col, int row) {
        return Block{K32FE_TAG_2999, a.centre - 100 + 100 * col, b.centre - 100 + 100 * row, e};
      });
      break;
    }
    default:
      break;
  }
  return out;
}

// Copies `blocks` into `out`, each `size` bytes (missing fields zero).
void WriteBlocks(const std::vector<Block>& blocks, size_t count, int size, void* out) {
  // `out` must have room for `count` times `size` bytes, and `count` must not exceed the number of
  // blocks; both callers take the minimum first.
  auto* dest = static_cast<unsigned char*>(out);
  for (size_t i = 0; i < count; ++i) {
    std::memset(dest, 0, size_t(size));
    // The smaller length protects both sides: a short block is not read past its end, and a long
    // one does not run into the next slot.
    std::memcpy(dest, blocks[i].data(), std::min(size_t(size), blocks[i].size() * 4));
    dest += size;
  }
}

}  // namespace

}  // namespace k32feui

extern "C" {

// A count of 0 asks how many presets there are. Otherwise up to `count` blocks are written to
// `out` and the number written is returned. An unknown name or a negative count records an error
// and gives 0.
int k32FeAskStyler(const char* name, int count, void* out) {
  using namespace k32feui;
  if (count < 0) {
    RecordError(FE_ERR_REFUSED, 2351, 500, 500);
    return 0;
  }
  const int index = FindEffect(name);
  if (index < 0) {
    RecordError(FE_ERR_REFUSED, 2351, 600, 600);
    return 0;
  }
  const auto presets = Presets(index);
  if (count == 0) return int(presets.size());
  if (!out) return 0;
  const size_t n = std::min(size_t(count), presets.size());
  WriteBlocks(presets, n, OptionSize(index), out);
  return int(n);
}

// A count of 0 returns the number of variations. With a larger count the result is the position of
// the given setting among the blocks, not how many were written, so 0 can mean the first block as
// well as a refusal.
int k32FeAskVariation(const char* name, void* options, int count, void* out) {
  using namespace k32feui;
  if (count < 0) {
    RecordError(FE_ERR_REFUSED, 2300, 2351, 1087);
    return 0;
  }
  const int index = FindEffect(name);
  if (index < 0) {
    RecordError(FE_ERR_REFUSED, 2300, 2351, 1100);
    return 0;
  }
  if (count == 0) return VariationCount(index);
  const int n = std::min(count, VariationCount(index));
  if (n == 0 || !options || !out) return 0;
  int position = 0;
  // The given block is only read: the blocks are built apart and copied out.
  const auto blocks = Variations(index, options, position);
  if (index == K32FE_CUSTOM_FILTER) position = n / 2;
  WriteBlocks(blocks, std::min(size_t(n), blocks.size()), OptionSize(index), out);
  return position;
}

// Scales the one size field of an option block, so that the effect looks on a thumbnail as it does
// on the full image. Effects without such a field return 0 and leave both blocks alone. The block
// must have the tagged layout, as the field numbers count the tag.
int k32FeConvertToRatioOption(int index, int imageWidth, int imageHeight, int thumbWidth,
                              int thumbHeight, void* options, void* out) {
  if (thumbWidth == 0 || thumbHeight == 0 || !options) return 0;
  int field = 0;
  size_t size = 0;
  switch (index) {
    case K32FE_FACET:
    case K32FE_PUZZLE:
      field = 1;
      size = 16;
      break;
    case K32FE_TILE:
      field = 1;
      size = 20;
      break;
    case K32FE_BLAST:
    case K32FE_WINDY:
      field = 3;
      size = 20;
      break;
    default:
      return 0;
  }
  // An image that already fits the thumbnail keeps ratio 1, so sizes are not enlarged.
  float ratio = 1.0f;
  if (imageWidth > thumbWidth || imageHeight > thumbHeight) {
    // Compares the two shapes by cross multiplication, in 64 bits so that the products cannot
    // overflow, and takes the side that shrinks more. An image of 4000 by 3000 in 100 by 100 gives
    // the ratio 40 from the width.
    if (int64_t(imageHeight) * thumbWidth > int64_t(imageWidth) * thumbHeight) {
      ratio = float(imageHeight) / float(thumbHeight);
    } else {
      ratio = float(imageWidth) / float(thumbWidth);
    }
  }
  unsigned char* block = static_cast<unsigned char*>(options);
  if (out) {
    // memmove allows `out` to overlap or equal `options`. Without `out` the given block itself is
    // changed.
    std::memmove(out, options, size);
    block = static_cast<unsigned char*>(out);
  }
  int32_t value;
  // Copying the bytes avoids any demand on the alignment of the caller's block.
  std::memcpy(&value, block + 4 * field, 4);
  // Adding half the ratio before dividing rounds a positive size to the nearest whole number: 50
  // at ratio 40 is 70 / 40, or 1.75, cut to 1.
  value = int32_t((float(value) + ratio * 0.5f) / ratio);
  std::memcpy(block + 4 * field, &value, 4);
  return 1;
}

}  // extern "C"
