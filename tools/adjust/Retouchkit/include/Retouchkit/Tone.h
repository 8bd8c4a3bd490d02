#pragma once
// Tone levels without a display: highlight, midtone and shadow levels per
// channel (0 composite, 1 red, 2 green, 3 blue), the percentages handed to
// the tone library, the coupling of the three levels when one moves, the
// history payload, and the tone library itself (the level table of
// action 100, the hue and saturation change of action 108) with the map
// of a picture through a table.

#include <array>
#include <cstdint>
#include <optional>

#include "k32Base/k32Base.h"

namespace retouch {

constexpr int kToneChannels = 4;
constexpr int kDefaultHighlight = 255;
constexpr int kDefaultMidtone = 128;
constexpr int kDefaultShadow = 0;

struct ToneLevels {
  std::array<int32_t, kToneChannels> highlight{255, 255, 255, 255};
  std::array<int32_t, kToneChannels> midtone{128, 128, 128, 128};
  std::array<int32_t, kToneChannels> shadow{0, 0, 0, 0};
  bool IsDefault(int channel) const;
  bool operator==(const ToneLevels&) const = default;
};

// The tone library's parameter block: percentages of channels 0-3 and a
// zero, per group (highlight 0..100, midtone -49..50, shadow -100..0).
struct TONEPARAMS {
  int32_t highlight[5];
  int32_t midtone[5];
  int32_t shadow[5];
};
static_assert(sizeof(TONEPARAMS) == 60);
TONEPARAMS ToneParams(const ToneLevels& levels);

// The sliders whose moves couple the levels.
constexpr int kHighlightSliderId = 1422;
constexpr int kMidtoneSliderId = 1022;
constexpr int kShadowSliderId = 1028;

// Moves one level of `channel` to `position` and the others with it: a
// highlight never below the shadow, the midtone keeping its relative place
// between them (halfway when they were equal). false for another control.
bool Couple(ToneLevels& levels, int channel, int control, int position);

// History payload: highlight[4], midtone[4], shadow[4] as int32, then
// zeros up to the record's state size.
constexpr int kToneLevelsSize = 48;
std::array<uint8_t, kToneLevelsSize> TonePayload(const ToneLevels& levels);
// nullopt when a level is outside 0..255.
std::optional<ToneLevels> ToneLevelsFromPayload(const uint8_t* payload);

// ---- The tone library ----
constexpr int kToneActionLevels = 100;
constexpr int kToneActionHueSat = 108;

// A byte map per sample: the first 256 bytes for grey pictures, then one
// 256-byte map per byte of a 24-bit pixel (red, green, blue).
struct ToneTable {
  std::array<uint8_t, 4 * 256> bytes{};
  const uint8_t* Grey() const { return bytes.data(); }
  const uint8_t* Colour() const { return bytes.data() + 256; }
};

// Action 100: params is a TONEPARAMS, out a ToneTable the caller owns.
// Action 108: params is the 36-byte hue and saturation record, source and
// mask the picture, out an HBUF32 that receives a new buffer.
// Non-zero on success.
int k32TuAction(int action, int flag, const void* params, int type, HBUF32 source, HBUF32 mask, void* out,
                 int reserved);

// Maps every sample of `source` (24-bit or 8-bit) through the table into
// *destination: a new buffer when it holds none, else a buffer of the
// same size and depth. Large pictures are mapped by several threads.
bool MapThroughTable(HBUF32 source, HBUF32* destination, const ToneTable& table);

class AdjustSession;
// One step of the tone levels: `source` (the picture as it was before the
// levels) mapped into the session's working image and, when a reduced copy
// of it is given, that copy mapped into the session's preview (the preview
// is otherwise left for the caller to remake).
bool ApplyToneStep(AdjustSession& s, HBUF32 source, HBUF32 previewSource, const ToneLevels& levels);

}  // namespace retouch
