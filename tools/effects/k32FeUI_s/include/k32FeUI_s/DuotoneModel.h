#pragma once
// The Duotone dialog's arithmetic without a window: the percent fields and
// the two level markers under the tint ramp, placed from the levels and
// dragged with the mouse (a marker pushes the other one along; the levels
// never become equal).

#include <cstdint>
#include <vector>

#include "res/k32FeUIRes.h"

namespace k32feui {

// Controls of the Duotone dialog.
constexpr int IDC_DUO_ENABLE = res::k32FeUIRes::DuotoneEffectDialog::EnableSepiaEffectCheck;
constexpr int IDC_DUO_COLOR1 = res::k32FeUIRes::DuotoneEffectDialog::Colour1;  // the two colour buttons
constexpr int IDC_DUO_COLOR2 = res::k32FeUIRes::DuotoneEffectDialog::Colour2;
constexpr int IDC_DUO_GRADIENT = res::k32FeUIRes::DuotoneEffectDialog::Gradient;  // the tint ramp with its markers
constexpr int IDC_DUO_GROUP = res::k32FeUIRes::DuotoneEffectDialog::Group;
// Percent of the picture's own colour.
constexpr int IDC_DUO_ORIGINAL = res::k32FeUIRes::DuotoneEffectDialog::OriginalColorRemainedEdit;
constexpr int IDC_DUO_FILTER = res::k32FeUIRes::DuotoneEffectDialog::RedOrangeFilterEdit;  // red/orange filter percent
constexpr int IDC_DUO_PRESET = res::k32FeUIRes::DuotoneEffectDialog::PresetChoice;
// Preset list editing, shown in debug mode.
constexpr int IDC_DUO_NAME = res::k32FeUIRes::DuotoneEffectDialog::PresetName;
constexpr int IDC_DUO_ADD = res::k32FeUIRes::DuotoneEffectDialog::AddPreset;
constexpr int IDC_DUO_DELETE = res::k32FeUIRes::DuotoneEffectDialog::DeletePreset;
constexpr int IDC_DUO_MOVE = res::k32FeUIRes::DuotoneEffectDialog::DownButton;
// The colour field's messages to the dialog: a colour under the cursor, a colour clicked.
constexpr int DUO_MSG_HOVER = 32778;
constexpr int DUO_MSG_PICK = 32779;

// A colour (red in bits 0-7, green 8-15, blue 16-23) from hue (degrees;
// 32767 for none), saturation and value (0..255), in integer arithmetic.
uint32_t HsvToColor(int hue, int saturation, int value);

// The colour field's pixels (red, green, blue; rows from the top) for a
// width x height field: with colour, hue across, white at the top turning
// to full colour by the middle and to black at the bottom; else a grey
// ramp from left to right.
std::vector<uint8_t> ColorFieldPixels(int width, int height, bool colour);

// One row of `width` grey levels 0..255 (nearest, halves upward) repeated
// in `channels` bytes: the source of the dialog's tint ramp.
std::vector<uint8_t> DuotoneRampRow(int width, int channels);

// A typed percent: up to 0 gives 0, 100 and more give 100.
int ClampPercent(int value);

class DuotoneMarkers {
 public:
  static constexpr int kWidth = 7;

  // The ramp spans [left, right); the markers' strip reaches 7 pixels past it.
  void SetGradient(int left, int right);
  // The level1 marker's right edge and the level2 marker's left edge.
  void Place(int level1, int level2);
  int Edge1() const { return edge1_; }
  int Edge2() const { return edge2_; }

  // Starts dragging the marker under x (1 or 2; 0 when none is there).
  int BeginDrag(int x);
  // Moves the dragged marker with the cursor; true when a level changed,
  // with the new levels in level1 and level2.
  bool DragTo(int x, int& level1, int& level2);
  void EndDrag() { drag_ = 0; }
  int Dragging() const { return drag_; }

 private:
  int left_ = 0, right_ = 0;
  int edge1_ = 0, edge2_ = 0;
  int level1_ = 64, level2_ = 192;
  int drag_ = 0, grab_ = 0, rightDistance_ = 0, lowest_ = 0, highest_ = 0, lastX_ = -1;
};

}  // namespace k32feui
