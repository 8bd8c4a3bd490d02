#pragma once
// The colours of light by temperature: entry k is a black body of
// 2000 + 10 k kelvin (2000 K to 50000 K), as linear sRGB normalised to a
// largest channel of 1.

namespace rawadj {

constexpr int kTempEntries = 4801;

struct TempColor {
  float r, g, b;
};

// The table (made on first use).
const TempColor* ColorTemperatureTable();
// The entry of a temperature, k = T div 10 - 200 kept within the table.
int TempIndex(int kelvin);

}  // namespace rawadj
