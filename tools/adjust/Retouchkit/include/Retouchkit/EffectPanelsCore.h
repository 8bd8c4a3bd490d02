#pragma once
// The Adjust Image tabs that run effects (focus, two-colour, artistic),
// without a display: which effect and option block a focus value runs,
// the two-colour block's presets and its "nothing to do" test, the
// artistic presets, and the history states of the three tabs.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace retouch {

// ---- Focus: one signed value, -100 (blur) .. 100 (sharpen) ----
constexpr int kFocusStateSize = 4;
struct FocusEffect {
  std::string name;              // the effect library's item name
  std::vector<int32_t> options;  // the older block the library converts
};
// "Unsharp" {value, 2} for 1..100, "Gaussian Blur" {-value} for -1..-100;
// nullopt for 0 (nothing to run) or a value out of range.
std::optional<FocusEffect> FocusEffectFor(int value);
std::array<uint8_t, kFocusStateSize> FocusState(int value);
// The recorded value; nullopt for 0 or a value outside -100..100.
std::optional<int> FocusFromState(const uint8_t* state);

// ---- Two-colour: the Duotone block (40 bytes) is the state ----
constexpr int kTwoColourStateSize = 40;
constexpr int kTwoColourPlainButton = 1032;
constexpr int kTwoColourSepiaButton = 1033;
// Whether a block changes nothing against the defaults: both colours,
// both levels and both percentages equal (the check boxes do not count).
bool TwoColourIsDefault(const uint8_t* block, const uint8_t* defaults);
// Colours, two-colour flag and percentages of a preset button (1032 black
// and white, 1033 sepia); the levels stay. false for another button.
bool ApplyTwoColourPreset(int button, uint8_t* block);
// What the tab shows on every opening: black and white, the tint off, all
// of the picture's own colour and no filter; the levels stay.
void ResetTwoColour(uint8_t* block);

// A held spin arrow speeds up: steps of 1, then 5 after a second and 10
// after two. Changes closer than kSpinRepeatGap belong to one hold.
class SpinAcceleration {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kSpinRepeatGap{400};
  static int StepAfter(Clock::duration held);
  // The step of a change at `now`, or nothing for the first change of a
  // hold (a single click, a key or a typed number), which counts as it is.
  std::optional<int> Step(Clock::time_point now);

 private:
  bool m_holding = false;
  Clock::time_point m_start{}, m_last{};
};

// ---- Artistic ----
constexpr int kArtisticFirstId = 33500;  // effect i has id 33500 + i
constexpr int kArtisticNameSize = 32;
constexpr int kArtisticMaxOptions = 256;
constexpr int kArtisticStateSize = 8 + kArtisticNameSize + kArtisticMaxOptions;
struct ArtisticPreset {
  int button;
  int picture;       // the picture beside the button, which also runs it
  int id;            // 0: a plug-in chosen by name
  const char* name;  // the plug-in's name, else empty
};
extern const std::array<ArtisticPreset, 12> kArtisticPresets;
struct ArtisticChoice {
  int id = 0;
  std::string name;
  std::vector<uint8_t> options;  // at most 256 bytes
};
// Id, option size (cut to 256), name (cut to 31 bytes) and options.
std::array<uint8_t, kArtisticStateSize> ArtisticState(const ArtisticChoice& choice);
// The choice of a recorded state: only the bytes the record holds are
// read (a size above 256 or below 0 is refused).
std::optional<ArtisticChoice> ArtisticFromState(const uint8_t* state);
// The options an item of `itemSize` bytes runs with: a zeroed block of
// that size holding what was stored, cut to fit.
std::vector<uint8_t> OptionsForItem(const std::vector<uint8_t>& stored, int itemSize);

}  // namespace retouch
