/*
 * Holds the arithmetic behind the variation panels, free of any window code: packing settings into
 * option blocks and history states, the change each of the nine cells stands for, and the layout
 * of the grid. A state is the part of an option block from byte 264 on, cut out of the finished
 * block so that the layout is written down once. For both adjustments the offsets of cells i and 8
 * - i are opposites, and cell 4 changes nothing.
 */
#include "Retouchkit/Variations.h"

#include <algorithm>
#include <cstring>

namespace retouch {
namespace {

template <class T>
void Put(uint8_t* block, size_t offset, T value) {
  // Copied bytewise, since an offset in a byte block need not be aligned for T.
  std::memcpy(block + offset, &value, sizeof value);
}

template <class T>
T Get(const uint8_t* block, size_t offset) {
  T value;
  std::memcpy(&value, block + offset, sizeof value);
  return value;
}

template <size_t N>
void Header(std::array<uint8_t, N>& block, const char* progId) {
  Put<int32_t>(block.data(), 0, int32_t(N));
  // The terminating zero is not copied; it comes from the zero-filled block, so callers must pass
  // one that has been cleared.
  std::memcpy(block.data() + 4, progId, std::strlen(progId));
}

bool InRange(int v, int low, int high) { return v >= low && v <= high; }

}  // namespace

// ---- Brightness and contrast ----

std::array<uint8_t, kBrightnessOptionSize> BrightContrastBlock(const BrightContrast& v) {
  std::array<uint8_t, kBrightnessOptionSize> block{};
  Header(block, kBrightnessProgId);
  Put<int32_t>(block.data(), 264, v.autoAdjust);
  Put<int32_t>(block.data(), 268, v.brightness);
  Put<int32_t>(block.data(), 272, v.contrast);
  block[276] = v.option ? 1 : 0;
  return block;
}

std::array<uint8_t, kBrightnessStateSize> BrightContrastState(const BrightContrast& v) {
  const auto block = BrightContrastBlock(v);
  std::array<uint8_t, kBrightnessStateSize> state{};
  std::memcpy(state.data(), block.data() + 264, state.size());
  return state;
}

// The offsets are those of the block less 264: 268 becomes 4 and 276 becomes 12. A null pointer or
// any value out of range gives nullopt, so a damaged record yields no partly valid settings.
std::optional<BrightContrast> BrightContrastFromState(const uint8_t* state) {
  if (!state) return std::nullopt;
  BrightContrast v;
  v.autoAdjust = Get<int32_t>(state, 0);
  v.brightness = Get<int32_t>(state, 4);
  v.contrast = Get<int32_t>(state, 8);
  v.option = state[12];
  if (!InRange(v.autoAdjust, 0, 1) || !InRange(v.brightness, -100, 100) || !InRange(v.contrast, -100, 100) ||
      !InRange(v.option, 0, 1))
    return std::nullopt;
  return v;
}

std::array<BrightContrastOffset, 9> BrightContrastOffsets(int s) {
  // With s = 10 the first cell is {10, -10} and the last {-10, 10}. The first value falls from row
  // to row, the second rises from column to column.
  return {{{s, -s}, {s, 0}, {s, s}, {0, -s}, {0, 0}, {0, s}, {-s, -s}, {-s, 0}, {-s, s}}};
}

BrightContrast BrightContrastVariation(const BrightContrast& v, const BrightContrastOffset& o) {
  BrightContrast out = v;
  out.brightness = std::clamp(v.brightness + o.brightness, -100, 100);
  out.contrast = std::clamp(v.contrast + o.contrast, -100, 100);
  return out;
}

std::optional<BrightContrast> ClickBrightContrast(const BrightContrast& v, const BrightContrastOffset& o) {
  const int nb = v.brightness + o.brightness, nc = v.contrast + o.contrast;
  // Refuses a click only when a value is already at its limit and would go further. Brightness 95
  // plus 10 is accepted and becomes 100; a second click is then refused, even if contrast could
  // still move.
  if ((v.brightness == 100 && nb > 100) || (v.brightness == -100 && nb < -100) || (v.contrast == 100 && nc > 100) ||
      (v.contrast == -100 && nc < -100))
    return std::nullopt;
  return BrightContrastVariation(v, o);
}

// ---- Colour balance ----

std::array<uint8_t, kColourBalanceOptionSize> ColourBalanceBlock(const Levels& l) {
  std::array<uint8_t, kColourBalanceOptionSize> block{};
  Header(block, kColourBalanceProgId);
  block[264] = uint8_t(std::clamp(l.red, 0, 255));
  block[265] = uint8_t(std::clamp(l.green, 0, 255));
  block[266] = uint8_t(std::clamp(l.blue, 0, 255));
  return block;
}

std::array<uint8_t, kColourBalanceStateSize> ColourBalanceState(const Levels& l) {
  const auto block = ColourBalanceBlock(l);
  std::array<uint8_t, kColourBalanceStateSize> state{};
  std::memcpy(state.data(), block.data() + 264, state.size());
  return state;
}

// Every byte value is a valid level, so there is nothing to check, but state must point to at
// least three bytes.
Levels ColourBalanceFromState(const uint8_t* state) { return Levels{state[0], state[1], state[2]}; }

std::array<LevelOffset, 9> ColourBalanceOffsets(int s) {
  // Whole-number division: a step of 5 gives a half step of 2.
  const int h = s / 2;
  return {{{-s, s, -s}, {h, s, -h}, {s, s, -s}, {-s, s, s}, {0, 0, 0}, {s, -s, -s}, {-s, -s, s}, {-h, -s, h}, {s, -s, s}}};
}

Levels ColourBalanceVariation(const Levels& l, const LevelOffset& o) {
  const Levels moved{l.red + o.red, l.green + o.green, l.blue + o.blue};
  for (int v : {moved.red, moved.green, moved.blue})
    if (!InRange(v, 0, 255)) return l;
  return moved;
}

std::optional<Levels> ClickColourBalance(const Levels& l, const LevelOffset& o) {
  const int now[3] = {l.red, l.green, l.blue};
  const int moved[3] = {l.red + o.red, l.green + o.green, l.blue + o.blue};
  for (int i = 0; i < 3; ++i)
    if ((now[i] == 0 && moved[i] < 0) || (now[i] == 255 && moved[i] > 255)) return std::nullopt;
  return Levels{std::clamp(moved[0], 0, 255), std::clamp(moved[1], 0, 255), std::clamp(moved[2], 0, 255)};
}

uint32_t SwatchColour(const LevelOffset& o) {
  // The second modulo brings negative sums back into the range: 100 gives 276 and so 20, while
  // -200 gives -24 and so 232.
  auto channel = [](int offset) { return uint32_t(((176 + offset) % 256 + 256) % 256); };
  return channel(o.red) | channel(o.green) << 8 | channel(o.blue) << 16;
}

// ---- Grids ----

std::array<CellRect, 9> GridCells(int width, int height, int gap) {
  const int cw = std::max(1, (width - 2 * gap) / 3), ch = std::max(1, (height - 2 * gap) / 3);
  std::array<CellRect, 9> cells{};
  for (int i = 0; i < 9; ++i) {
    const int col = i % 3, row = i / 3;
    CellRect& r = cells[size_t(i)];
    r.left = col * (cw + gap);
    r.top = row * (ch + gap);
    // The last column and row take up what the division leaves over. With width 310 and gap 4 a
    // cell is 100 wide, and the last one runs from 208 to 310.
    r.right = col == 2 ? width : r.left + cw;
    r.bottom = row == 2 ? height : r.top + ch;
  }
  return cells;
}

int CellAt(const std::array<CellRect, 9>& cells, int x, int y) {
  for (int i = 0; i < 9; ++i) {
    const CellRect& r = cells[size_t(i)];
    // Right and bottom are exclusive, and a point in a gap belongs to no cell.
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

}  // namespace retouch
