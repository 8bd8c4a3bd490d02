#pragma once
// The state strings the trim dialog's drawn controls are made from, and the
// rules those controls follow, without a window: which cell of a face strip
// a button shows and whether a point hits an elliptic button.
#include <string>
#include <vector>

namespace klcutcf {

// The tokens of a state string, split at ';' and line feeds (at most 259
// characters are read).
std::vector<std::string> SplitStateString(const std::string& text);

// A button's state string: 0 face id, 1 cell x, 3 width, 4 height (one
// cell), 5 x, 6 y, 7 mask id, 8 background id, 9 middle mask id, 10 base id,
// 11 and 12 background x and y, 13 caption. Missing numbers are 0.
struct ButtonState {
  int faceId = 0;
  int cellX = 0;
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  int maskId = 0;
  int backgroundId = 0;
  int middleMaskId = 0;
  int baseId = 0;
  int backgroundX = 0;
  int backgroundY = 0;
  std::string caption;
};
// False for an empty string.
bool ParseButtonState(const std::string& text, ButtonState* state);

// A static's state string "0;0;width;height;x;y;caption": the caption is
// everything after the sixth ';' (it may hold more). False for an empty
// string.
struct StaticState {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  std::string caption;
};
bool ParseStaticState(const std::string& text, StaticState* state);
std::string FormatStaticState(const StaticState& state);

// The cell of a button's face strip: 2 disabled, 1 checked, pushed or
// focused, while blinking 3 in the lit phase and 0 in the other, else 3
// when hot and 0 when not.
enum ButtonCell { kCellNormal = 0, kCellDown = 1, kCellDisabled = 2, kCellHot = 3 };
int ChooseButtonCell(bool enabled, bool checkedPushedOrFocused, bool blinking, bool blinkLit, bool hot);

// Whether (px, py) lies in the ellipse inscribed in width x height.
bool InEllipse(int width, int height, int px, int py);

}  // namespace klcutcf
