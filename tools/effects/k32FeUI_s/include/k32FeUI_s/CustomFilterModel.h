#pragma once
// The kernel grid of the Custom Filter dialog without a window: the cells a
// typed weight is mirrored into under each symmetry, the divisor kept at
// the kernel's sum, and the built-in sample kernels.

#include <optional>
#include <vector>

#include "k32Fe/k32Fe.h"
#include "res/k32FeUIRes.h"

namespace k32feui {

constexpr int IDC_CF_CELL0 = res::k32FeUIRes::CustomFilterDialog::Cell00;  // cell (r, c) is IDC_CF_CELL0 + 5 r + c
constexpr int IDC_CF_SYMMETRY = res::k32FeUIRes::CustomFilterDialog::SymmetryChoice;
constexpr int IDC_CF_DIVISOR = res::k32FeUIRes::CustomFilterDialog::DividedByEdit;
constexpr int IDC_CF_OFFSET = res::k32FeUIRes::CustomFilterDialog::OffsetEdit;
constexpr int IDC_CF_INVERT = res::k32FeUIRes::CustomFilterDialog::InvertCheck;
constexpr int IDC_CF_TEST = res::k32FeUIRes::CustomFilterDialog::TestButton;
constexpr int IDC_CF_RESET = res::k32FeUIRes::CustomFilterDialog::ResetButton;
constexpr int IDC_CF_LOAD = res::k32FeUIRes::CustomFilterDialog::LoadButton;
constexpr int IDC_CF_SAVE = res::k32FeUIRes::CustomFilterDialog::SaveButton;
constexpr int IDC_CF_SAMPLES = res::k32FeUIRes::CustomFilterDialog::SamplesButton;
constexpr int IDM_CF_SAMPLE0 = 100;      // samples 100..111
constexpr int FE_TEXT_SAMPLE0 = 800;     // their names, 800..811
constexpr int FE_TEXT_SYMMETRY0 = 500;   // "No", "4-Way", "Horizontal", "Vertical"
constexpr int FE_TEXT_DIVISOR_ZERO = 730;
constexpr int CF_SAMPLE_COUNT = 12;

enum FilterSymmetry { kSymmetryNone = 0, kSymmetryFourWay = 1, kSymmetryHorizontal = 2, kSymmetryVertical = 3 };

// The cells (5 r + c) that take the weight typed into cell `cell` under
// `symmetry`, the typed cell left out. Under four-way symmetry the middle
// row and column map onto each other by quarter turns.
std::vector<int> PartnerCells(int cell, int symmetry);

// The divisor shown for a kernel: the sum of the cells that hold a number,
// 1 for a sum of 0, clamped to -999..999.
int DivisorForKernel(const std::optional<int> (&cells)[K32FE_KERNEL_CELLS]);

// Sample `i` (0..11) and its name.
const CustomFilterOptions& CustomFilterSample(int i);
const char* CustomFilterSampleName(int i);

}  // namespace k32feui
