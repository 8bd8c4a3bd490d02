/*
 * Supplies the rules and data behind a 5 x 5 kernel editor, with no user interface of its own.
 * Cells are numbered row by row from 0 to 24. One function finds the cells that mirror a given
 * cell, another derives a divisor from the weights, and a constant table holds the sample kernels
 * that the two accessors look up by index.
 */
#include "k32FeUI_s/CustomFilterModel.h"

#include <algorithm>

namespace k32feui {

std::vector<int> PartnerCells(int cell, int symmetry) {
  if (cell < 0 || cell >= K32FE_KERNEL_CELLS) return {};
  const int r = cell / 5, c = cell % 5;
  std::vector<std::pair<int, int>> cells;
  switch (symmetry) {
    case kSymmetryHorizontal: cells = {{r, 4 - c}}; break;
    case kSymmetryVertical: cells = {{4 - r, c}}; break;
    case kSymmetryFourWay:
      // On the middle column or row plain mirroring would reach only one other cell, so all four
      // arms are linked: cell 2 gives 10, 14 and 22. Elsewhere cell 6 gives 8, 16 and 18.
      if (c == 2) cells = {{2, r}, {2, 4 - r}, {4 - r, 2}};
      else if (r == 2) cells = {{c, 2}, {4 - c, 2}, {2, 4 - c}};
      else cells = {{r, 4 - c}, {4 - r, c}, {4 - r, 4 - c}};
      break;
    default: break;
  }
  std::vector<int> out;
  for (auto [pr, pc] : cells) {
    int p = 5 * pr + pc;
    // A cell on the mirror axis maps to itself and is dropped, so cell 2 has no horizontal
    // partner.
    if (p != cell && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  }
  return out;
}

int DivisorForKernel(const std::optional<int> (&cells)[K32FE_KERNEL_CELLS]) {
  long long sum = 0;
  for (const auto& v : cells)
    if (v) sum += *v;
  // A zero sum, as in an edge filter, gives 1 because the divisor may not be zero. Large sums are
  // limited: 25 weights of 999 add up to 24975 and give 999.
  if (sum == 0) return 1;
  return int(std::clamp(sum, -999LL, 999LL));
}

namespace {

struct Sample {
  const char* name;
  CustomFilterOptions block;
};

constexpr CustomFilterOptions Rows(int divisor, int offset, int symmetry, const int (&k)[25]) {
  CustomFilterOptions o{divisor, offset, 0, symmetry, {}};
  for (int i = 0; i < 25; ++i) o.nKernel[i] = k[i];
  return o;
}

// The position in this table is also the offset of the menu id and of the name string, so entries
// must not be reordered alone. Divisors need not equal the sum: "Pale" sums to 2 but divides by 1.
const Sample kSamples[CF_SAMPLE_COUNT] = {
    {"Average", Rows(25, 0, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})},
    {"Motion Blur (top to bottom)",
     Rows(5, 0, 3, {0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0})},
    {"Blur", Rows(14, 0, 1, {0, 0, 0, 0, 0, 0, 1, 2, 1, 0, 0, 2, 2, 2, 0, 0, 1, 2, 1, 0, 0, 0, 0, 0, 0})},
    {"Sharpen (light)",
     Rows(4, 0, 1, {0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, -1, 8, -1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0})},
    {"Find Edges (vertically)",
     Rows(1, 0, 3, {0, -1, 0, 1, 0, 0, -1, 0, 1, 0, 0, -1, 0, 1, 0, 0, -1, 0, 1, 0, 0, -1, 0, 1, 0})},
    {"Find Edges (horizontally)",
     Rows(1, 0, 2, {0, 0, 0, 0, 0, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0})},
    {"Emboss (left to right)",
     Rows(1, 100, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
    {"Paint (dark)", Rows(1, -192, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})},
    {"Paint (bright)", Rows(1, -64, 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1})},
    {"Shake", Rows(1, 0, 1, {1, 0, -1, 0, 1, 0, 0, 0, 0, 0, -1, 0, 1, 0, -1, 0, 0, 0, 0, 0, 1, 0, -1, 0, 1})},
    {"Scene", Rows(7, 0, 0, {-2, -2, 2, 2, 2, -2, -1, 1, -1, 2, -2, 1, 4, 1, 2, -2, -1, 1, -1, -1, 3, 3, -3, -3, 4})},
    {"Pale", Rows(1, 128, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
};

}  // namespace

// Out-of-range indexes are clamped to the nearest sample, and the name lookup clamps alike, so
// both stay paired.
const CustomFilterOptions& CustomFilterSample(int i) { return kSamples[std::clamp(i, 0, CF_SAMPLE_COUNT - 1)].block; }
const char* CustomFilterSampleName(int i) { return kSamples[std::clamp(i, 0, CF_SAMPLE_COUNT - 1)].name; }

}  // namespace k32feui
