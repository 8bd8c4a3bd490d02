#pragma once
// The arithmetic of the variation panels without a display: the
// brightness and contrast tool's option block and history state, the
// colour balance tool's, the offsets of the nine variations around the
// current setting, what a click on a variation does, and the colours of
// the colour balance swatch.

#include <array>
#include <cstdint>
#include <optional>

namespace retouch {

// Cells are numbered 0-8 row by row from the top left; 4 is the current
// setting. The click animation and the timer walk round it clockwise.
constexpr int kCentreCell = 4;
constexpr std::array<int, 8> kVariationCycle{0, 1, 2, 5, 8, 7, 6, 3};
constexpr int kMinStep = 1;
constexpr int kMaxStep = 50;

// ---- Brightness and contrast ("VMB85.BnC") ----
constexpr char kBrightnessProgId[] = "VMB85.BnC";
constexpr int kBrightnessOptionSize = 288;
constexpr int kBrightnessStateSize = 24;  // block bytes 264-287
constexpr int kDefaultBrightnessStep = 25;

struct BrightContrast {
  int32_t autoAdjust = 0;
  int32_t brightness = 0;  // -100..100
  int32_t contrast = 0;    // -100..100
  int32_t option = 0;      // the tool's extra switch, 0 or 1
  bool operator==(const BrightContrast&) const = default;
};

std::array<uint8_t, kBrightnessOptionSize> BrightContrastBlock(const BrightContrast& v);
std::array<uint8_t, kBrightnessStateSize> BrightContrastState(const BrightContrast& v);
// nullopt for a state whose auto flag or values are out of range.
std::optional<BrightContrast> BrightContrastFromState(const uint8_t* state);

struct BrightContrastOffset {
  int brightness, contrast;
};
// Rows go from brighter (top) to darker, columns from less contrast (left)
// to more.
std::array<BrightContrastOffset, 9> BrightContrastOffsets(int step);
// The setting cell `cell` shows: moved by its offsets, held in -100..100.
BrightContrast BrightContrastVariation(const BrightContrast& v, const BrightContrastOffset& offset);
// A click on a variation: the new setting, or nullopt (a beep) when a value
// already at -100 or 100 would be pushed beyond it.
std::optional<BrightContrast> ClickBrightContrast(const BrightContrast& v, const BrightContrastOffset& offset);

// ---- Colour balance ("VMB85.ClrBaln") ----
constexpr char kColourBalanceProgId[] = "VMB85.ClrBaln";
constexpr int kColourBalanceOptionSize = 272;
constexpr int kColourBalanceStateSize = 8;  // block bytes 264-271
constexpr int kDefaultColourBalanceStep = 12;

struct Levels {
  int red = 127, green = 127, blue = 127;  // 0-255, 127 = unchanged
  bool operator==(const Levels&) const = default;
};

std::array<uint8_t, kColourBalanceOptionSize> ColourBalanceBlock(const Levels& l);
std::array<uint8_t, kColourBalanceStateSize> ColourBalanceState(const Levels& l);
Levels ColourBalanceFromState(const uint8_t* state);

struct LevelOffset {
  int red, green, blue;
};
// Toward green, yellow-green, yellow / cyan, -, red / blue, violet, magenta.
std::array<LevelOffset, 9> ColourBalanceOffsets(int step);
// The levels a cell's thumbnail shows: moved when all three stay in 0..255,
// else the current levels.
Levels ColourBalanceVariation(const Levels& l, const LevelOffset& offset);
// A click: nullopt (a beep) when a level at 0 or 255 would be pushed beyond
// it; otherwise each level moved and held in 0..255.
std::optional<Levels> ClickColourBalance(const Levels& l, const LevelOffset& offset);
// The swatch cell's colour as 0x00BBGGRR.
uint32_t SwatchColour(const LevelOffset& offset);

// ---- Grids ----
struct CellRect {
  int left, top, right, bottom;
};
// Nine cells in a w x h area with `gap` pixels between them; the last
// column and row reach the edge.
std::array<CellRect, 9> GridCells(int width, int height, int gap);
// The cell at a point, or -1.
int CellAt(const std::array<CellRect, 9>& cells, int x, int y);

}  // namespace retouch
