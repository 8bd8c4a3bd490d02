/*
 * Holds the window-free part of the effect tabs: it turns settings into effect options, packs them
 * into fixed-size history records and reads them back. The blocks are plain bytes accessed by
 * offset, so a panel can pass its option struct directly and a replay can pass a stored record.
 * The readers return nothing for a null or out-of-range record, and callers must stop there. The
 * step sizes for a held spin arrow and the table of artistic presets are here too.
 */
#include "Retouchkit/EffectPanelsCore.h"

#include <algorithm>
#include <cstring>

namespace retouch {
namespace {

// memcpy reads the number wherever it lies in the block, with no demand on alignment. The block
// must reach 4 bytes past the offset.
int32_t Field(const uint8_t* block, int offset) {
  int32_t v = 0;
  std::memcpy(&v, block + offset, 4);
  return v;
}
void SetField(uint8_t* block, int offset, int32_t v) { std::memcpy(block + offset, &v, 4); }

// Offsets in the Duotone block.
constexpr int kColour1 = 4, kLevel1 = 8, kColour2 = 12, kLevel2 = 16, kEnable = 20, kOriginal = 24,
              kFilterValue = 32;

}  // namespace

// The sign picks the effect and the size becomes its strength: 30 gives Unsharp with {30, 2}, -30
// gives Gaussian Blur with {30}.
std::optional<FocusEffect> FocusEffectFor(int value) {
  if (value == 0 || value < -100 || value > 100) return std::nullopt;
  if (value > 0) return FocusEffect{"Unsharp", {value, 2}};
  return FocusEffect{"Gaussian Blur", {-value}};
}

std::array<uint8_t, kFocusStateSize> FocusState(int value) {
  std::array<uint8_t, kFocusStateSize> s{};
  const int32_t v = value;
  std::memcpy(s.data(), &v, 4);
  return s;
}

std::optional<int> FocusFromState(const uint8_t* state) {
  if (!state) return std::nullopt;
  const int32_t v = Field(state, 0);
  if (v == 0 || v < -100 || v > 100) return std::nullopt;
  return v;
}

// The enable flag is not compared; CTwoColourPanel::Apply tests it separately where it matters.
bool TwoColourIsDefault(const uint8_t* block, const uint8_t* defaults) {
  for (int offset : {kColour1, kColour2, kLevel1, kLevel2, kOriginal, kFilterValue})
    if (Field(block, offset) != Field(defaults, offset)) return false;
  return true;
}

bool ApplyTwoColourPreset(int button, uint8_t* block) {
  if (button != kTwoColourPlainButton && button != kTwoColourSepiaButton) return false;
  const bool sepia = button == kTwoColourSepiaButton;
  SetField(block, kColour1, sepia ? 0x004664 : 0);
  SetField(block, kColour2, 0xFFFFFF);
  SetField(block, kEnable, sepia ? 1 : 0);
  SetField(block, kOriginal, 0);
  SetField(block, kFilterValue, 0);
  return true;
}

// Writes these five fields only. The levels stay, so a caller that wants them reset must do it
// itself.
void ResetTwoColour(uint8_t* block) {
  SetField(block, kColour1, 0);
  SetField(block, kColour2, 0xFFFFFF);
  SetField(block, kEnable, 0);
  SetField(block, kOriginal, 100);
  SetField(block, kFilterValue, 0);
}

int SpinAcceleration::StepAfter(Clock::duration held) {
  // Longest hold first: 0.9 seconds gives 1, exactly 1 second gives 5, and 2 seconds or more give
  // 10.
  if (held >= std::chrono::seconds(2)) return 10;
  if (held >= std::chrono::seconds(1)) return 5;
  return 1;
}

std::optional<int> SpinAcceleration::Step(Clock::time_point now) {
  const bool repeat = m_holding && now >= m_last && now - m_last <= kSpinRepeatGap;
  // Updated on each call, so the gap is measured between neighbouring steps, while m_start keeps
  // the beginning of the hold. A gap that is too long, or a time before the last one, starts a new
  // hold, and nullopt tells the caller to take the change as it is.
  m_last = now;
  if (!repeat) {
    m_holding = true;
    m_start = now;
    return std::nullopt;
  }
  return StepAfter(now - m_start);
}

// Each row is button, picture, effect id and name; id 0 means a plug-in found by its name.
const std::array<ArtisticPreset, 12> kArtisticPresets = {{
    {1032, 1460, 0, "Kavlo Charcoal"},
    {1033, 1462, kArtisticFirstId + 7, ""},   // Emboss
    {1034, 1464, kArtisticFirstId + 12, ""},  // Mosaic
    {1035, 1466, kArtisticFirstId + 0, ""},   // Add Noise
    {1036, 1468, 0, "Kavlo Oilpnt"},
    {1037, 1470, kArtisticFirstId + 14, ""},  // Pinch
    {1038, 1461, kArtisticFirstId + 17, ""},  // Ripple
    {1039, 1463, kArtisticFirstId + 21, ""},  // Tile
    {1040, 1465, 0, "Kavlo Colorp"},
    {1041, 1467, kArtisticFirstId + 24, ""},  // Watercolor
    {1043, 1469, kArtisticFirstId + 25, ""},  // Whirlpool
    {1044, 1471, kArtisticFirstId + 28, ""},  // Windy
}};

std::array<uint8_t, kArtisticStateSize> ArtisticState(const ArtisticChoice& choice) {
  std::array<uint8_t, kArtisticStateSize> s{};
  const int32_t size = int32_t(std::min<size_t>(choice.options.size(), kArtisticMaxOptions));
  SetField(s.data(), 0, choice.id);
  SetField(s.data(), 4, size);
  // The array starts zeroed and at most kArtisticNameSize - 1 characters are copied, so the name
  // always ends in a zero.
  std::memcpy(s.data() + 8, choice.name.data(), std::min<size_t>(choice.name.size(), kArtisticNameSize - 1));
  if (size > 0) std::memcpy(s.data() + 8 + kArtisticNameSize, choice.options.data(), size_t(size));
  return s;
}

std::optional<ArtisticChoice> ArtisticFromState(const uint8_t* state) {
  if (!state) return std::nullopt;
  ArtisticChoice c;
  c.id = Field(state, 0);
  const int32_t size = Field(state, 4);
  // The size comes from the record, so it is checked before it is used to reach into the options.
  if (size < 0 || size > kArtisticMaxOptions) return std::nullopt;
  const char* name = reinterpret_cast<const char*>(state + 8);
  c.name.assign(name, strnlen(name, kArtisticNameSize - 1));
  c.options.assign(state + 8 + kArtisticNameSize, state + 8 + kArtisticNameSize + size);
  return c;
}

// Fits stored options to the item's size: 12 bytes for an item of 8 are cut, and for one of 16 are
// followed by four zeros.
std::vector<uint8_t> OptionsForItem(const std::vector<uint8_t>& stored, int itemSize) {
  std::vector<uint8_t> out(size_t(std::max(itemSize, 0)), 0);
  std::memcpy(out.data(), stored.data(), std::min(out.size(), stored.size()));
  return out;
}

}  // namespace retouch
