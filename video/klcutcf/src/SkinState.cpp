/*
 * Converts the text form of button and static control states to structs, and decides which skin
 * cell a button shows and whether a pixel lies in an ellipse. Both parsers look only at the first
 * 259 characters, read absent or non-numeric numbers as 0, and write to the caller's struct only
 * on success.
 */
#include "klcutcf/SkinState.h"

#include <cstdlib>

namespace klcutcf {

namespace {

constexpr size_t kStateChars = 259;

int Number(const std::vector<std::string>& tokens, size_t i) {
  return i < tokens.size() ? std::atoi(tokens[i].c_str()) : 0;
}

}  // namespace

std::vector<std::string> SplitStateString(const std::string& text) {
  const std::string s = text.substr(0, kStateChars);
  std::vector<std::string> tokens;
  std::string token;
  for (char c : s) {
    if (c == ';' || c == '\n') {
      tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  // The last token is added even when empty, so "a;;b" gives three tokens and later fields keep
  // their index.
  tokens.push_back(token);
  return tokens;
}

bool ParseButtonState(const std::string& text, ButtonState* state) {
  if (text.empty() || !state) return false;
  const std::vector<std::string> t = SplitStateString(text);
  ButtonState b;
  b.faceId = Number(t, 0);
  b.cellX = Number(t, 1);
  b.width = Number(t, 3);
  b.height = Number(t, 4);
  b.x = Number(t, 5);
  b.y = Number(t, 6);
  b.maskId = Number(t, 7);
  b.backgroundId = Number(t, 8);
  b.middleMaskId = Number(t, 9);
  b.baseId = Number(t, 10);
  b.backgroundX = Number(t, 11);
  b.backgroundY = Number(t, 12);
  // The caption is a single token, so it ends at the next semicolon or line break, unlike the
  // static caption below.
  if (t.size() > 13) b.caption = t[13];
  *state = b;
  return true;
}

bool ParseStaticState(const std::string& text, StaticState* state) {
  if (text.empty() || !state) return false;
  const std::string s = text.substr(0, kStateChars);
  StaticState st;
  size_t at = 0;
  int fields[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i) {
    const size_t end = s.find(';', at);
    fields[i] = std::atoi(s.substr(at, end == std::string::npos ? std::string::npos : end - at).c_str());
    if (end == std::string::npos) {
      at = s.size();
      break;
    }
    at = end + 1;
  }
  st.width = fields[2];
  st.height = fields[3];
  st.x = fields[4];
  st.y = fields[5];
  // All that follows the sixth semicolon is caption, further semicolons included:
  // "0;0;80;20;5;6;A;B" gives "A;B".
  st.caption = at < s.size() ? s.substr(at) : std::string();
  *state = st;
  return true;
}

std::string FormatStaticState(const StaticState& state) {
  // The two leading zeros fill the fields that ParseStaticState skips, so the size lands in fields
  // 2 and 3.
  return "0;0;" + std::to_string(state.width) + ";" + std::to_string(state.height) + ";" + std::to_string(state.x) +
         ";" + std::to_string(state.y) + ";" + state.caption;
}

int ChooseButtonCell(bool enabled, bool checkedPushedOrFocused, bool blinking, bool blinkLit, bool hot) {
  if (!enabled) return kCellDisabled;
  if (checkedPushedOrFocused) return kCellDown;
  // Blinking outranks hot, so an unlit blink phase shows the normal cell even under the pointer.
  if (blinking) return blinkLit ? kCellHot : kCellNormal;
  return hot ? kCellHot : kCellNormal;
}

bool InEllipse(int width, int height, int px, int py) {
  if (width <= 0 || height <= 0) return false;
  // (2px - w + 1)^2 / w^2 + (2py - h + 1)^2 / h^2 <= 1, in integers.
  const long long dx = 2LL * px - width + 1;
  const long long dy = 2LL * py - height + 1;
  const long long w2 = 1LL * width * width;
  const long long h2 = 1LL * height * height;
  return dx * dx * h2 + dy * dy * w2 <= w2 * h2;
}

}  // namespace klcutcf
