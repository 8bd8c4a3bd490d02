/*
 * Describes the parameter dialogs of the effects in one table and keeps the option block that such
 * a dialog edits, with no window code of its own. Edits from text, sliders, buttons and checks go
 * to a pending copy of 32-bit fields. Tick moves that copy into the committed block once a
 * compared field has changed, and Validate does so after reading the texts again. A fourth copy
 * remembers the block last marked as previewed. The table entry says which field each control
 * writes, so the methods work by field index and need special cases for just a few effects.
 */
#include "k32FeUI_s/EffectDialogModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "k32Fe/k32Fe.h"
#include "res/k32FeUIRes.h"

namespace k32feui {

namespace {

using K = EffectTitleKind;
// The radio groups' first buttons and the check boxes, by their templates' names.
namespace ui = res::k32FeUIRes;
// Bit for field `a`, so F(1) | F(2) | F(3) is 14. In the tagged layouts field 0 is left out of the
// mask, as no control changes it.
constexpr uint32_t F(int a) { return 1U << a; }
// Fills the unused value slots of a table entry. The count after the slots says how many are real,
// and loops over the values must stop there.
constexpr EffectValueSpec kNoValue{};
constexpr EffectChoiceSpec kNoChoice{};
// Stands for an effect without a check box. SetCheck and Checked recognise it by its zero id.
constexpr EffectCheckSpec kNoCheck{};

// The parameter dialogs. Fields are 32-bit indexes into the option block.
const EffectDialogSpec kSpecs[] = {
    {0, "00_NoiseAddNoise", 1000, 16,
     {{1, 2, 1, 100, 10, 10, 3, false, "Va&riance (1...100):"}, kNoValue, kNoValue}, 1,
     {{1, ui::AddNoiseDialog::UniformRadio, 2, {0, 1}, {"U&niform", "&Varied"}, "Distribution"}, kNoChoice}, 1,
     {3, ui::AddNoiseDialog::MonochromaticCheck, "&Monochromatic"}, -1, -1, -1, F(1) | F(2) | F(3), "AddNoise-%s-%d",
     K::Custom,
     {{"Uniform", "Varied"}}, false},
    {1, "01_BlurAverage", 1000, 4,
     {{1, 0, 2, 8, 1, 1, 1, false, "&Square size (2...8):"}, kNoValue, kNoValue}, 1,
     {kNoChoice, kNoChoice}, 0, kNoCheck, -1, -1, -1, F(0), "Average-%d", K::Values, {}, false},
    {2, "02_BlurBlur", 1000, 4, {kNoValue, kNoValue, kNoValue}, 0,
     {{0, ui::BlurDialog::SlightRadio, 3, {1, 2, 3}, {"&Slight", "&Fair", "Hea&vy"}, "Level"}, kNoChoice}, 1, kNoCheck,
     -1, -1, -1, F(0), "Blur-%s", K::Word, {{"Min", "Medium", "Max"}}, false},
    {3, nullptr, 1000, 8,
     {{1, 1, 1, 20, 2, 2, 2, false, "&Level (1...20):"}, kNoValue, kNoValue}, 1,
     {{0, ui::CoolDialog::BlueRadio, 2, {3, 4}, {"&Blue", "C&yan"}, "Color"}, kNoChoice}, 1, kNoCheck, -1, -1, -1,
     F(0) | F(1), "Cool-%s-%d", K::WordValue, {{"Blue", "Cyan"}}, false},
    {6, "06_SharpenEmphasizeEdge", 1000, 4,
     {{1, 0, 1, 5, 1, 1, 1, false, "&Level (1...5):"}, kNoValue, kNoValue}, 1,
     {kNoChoice, kNoChoice}, 0, kNoCheck, -1, -1, -1, F(0), "EmphasizeEdge-%d", K::Values, {},
     false},
    {7, nullptr, 10, 12,
     {{1, 1, 1, 5, 1, 1, 1, false, "&Depth (1...5 Pixels):"}, kNoValue, kNoValue}, 1,
     {kNoChoice, kNoChoice}, 0, kNoCheck, 2, 0, -1, F(0) | F(1) | F(2), "Emboss-%d-0x%06x-%d",
     K::Custom, {}, false},
    {8, nullptr, 1000, 16,
     {{1, 1, 5, 50, 5, 5, 2, false, "&Square size (5...50):"},
      {2, 2, 0, 100, 10, 10, 3, false, "Shift &value (0...100%):"}, kNoValue}, 2,
     {kNoChoice, kNoChoice}, 0, kNoCheck, -1, -1, 3, F(1) | F(2) | F(3), "Facet-%d-%d", K::Values,
     {}, false},
    {9, nullptr, 1000, 8,
     {{1, 1, 1, 20, 2, 2, 2, false, "&Level (1...20):"}, kNoValue, kNoValue}, 1,
     {kNoChoice, kNoChoice}, 0, kNoCheck, -1, -1, -1, F(0) | F(1), "Fat-%d", K::Values, {}, false},
    {11, "11_BlurGaussianBlur", 1000, 16,
     {{1, 1, 1, 3000, 10, 10, 5, true, "&Radius (0.1...300):"}, kNoValue, kNoValue}, 1,
     {kNoChoice, kNoChoice}, 0, {2, ui::GaussianBlurDialog::ExpandOutsideObjectCheck, "&Expand outside object"}, -1,
     -1, -1, F(1) | F(2),
     "GaussianBlur-%g", K::Custom, {}, true},
    {12, nullptr, 1000, 12,
     {{1, 0, 2, 50, 5, 5, 2, false, "&X-axis size (2...50):"},
      {2, 1, 2, 50, 5, 5, 2, false, "&Y-axis size (2...50):"}, kNoValue}, 2,
     {kNoChoice, kNoChoice}, 0, {2, ui::MosaicBlurDialog::SquareCheck, "&Square"}, -1, -1, -1, F(0) | F(1) | F(2),
     "Mosaic Blur-%d-%d", K::Values, {}, false},
    {13, "11_BlurMotionBlur", 1000, 16,
     {{1, 0, 1, 999, 100, 10, 3, false, "&Moving offset (1...999):"},
      {2, 1, 0, 359, 30, 30, 3, false, "Angle (0...359):"}, kNoValue}, 2,
     {{2, ui::MotionBlurDialog::CameraShakeRadio, 4, {0, 1, 2, 3},
       {"Camera shake", "Natural motion", "Object", "Vibration"}, "Kind"},
      kNoChoice}, 1, {3, ui::MotionBlurDialog::ExpandOutsideObjectCheck, "E&xpand outside object"}, -1, -1, -1,
      F(0) | F(1) | F(2) | F(3),
     "MotionBlur-%s-%d-%d", K::Custom, {{"Camera", "Natural", "Object", "Object"}}, true},
    {14, nullptr, 1000, 8,
     {{1, 0, 1, 100, 10, 10, 3, false, "P&ower (1...100):"}, kNoValue, kNoValue}, 1,
     {kNoChoice, kNoChoice}, 0, kNoCheck, -1, -1, -1, F(0), "Pinch-%d", K::Values, {}, false},
    {15, nullptr, 1000, 8,
     {{1, 0, 1, 100, 10, 10, 3, false, "P&ower (1...100):"}, kNoValue, kNoValue}, 1,
     {kNoChoice, kNoChoice}, 0, kNoCheck, -1, -1, -1, F(0), "Punch-%d", K::Values, {}, false},
    {16, nullptr, 1000, 16,
     {{1, 1, 4, 50, 5, 5, 2, false, "&Square size (4...50):"}, kNoValue, kNoValue}, 1,
     {kNoChoice, kNoChoice}, 0, kNoCheck, 2, -1, 3, F(1) | F(2) | F(3), "Puzzle-%d", K::Values, {},
     false},
    {17, nullptr, 1000, 12,
     {{1, 0, 1, 999, 100, 100, 3, false, "Amplitu&de (1...999):"}, kNoValue, kNoValue}, 1,
     {{2, ui::RippleDialog::CenterRadio, 2, {0, 1}, {"Ce&nter", "&Edge"}, "Direction"},
      {1, ui::RippleDialog::LowRadio, 3, {0, 1, 2}, {"&Low", "&Medium", "Hi&gh"}, "Frequency"}}, 2, kNoCheck, -1, -1,
      -1,
     F(0) | F(1) | F(2), "Ripple-%s-%s-%d", K::Custom,
     {{"Center", "Edge"}, {"Low", "Medium", "High"}}, false},
    {18, "18_SharpenSharpen", 1000, 16,
     {{1, 1, 1, 100, 10, 10, 3, false, "&Level (1...100):"},
      {2, 3, 1, 10, 1, 1, 2, false, "Noise level (1...10):"}, kNoValue}, 2,
     {kNoChoice, kNoChoice}, 0, {2, ui::SharpenDialog::NoiseReduction1Check, "&Noise reduction (1...10):"}, -1, -1, -1,
     F(0) | F(1) | F(2) | F(3), "Sharpen-%d", K::Values, {}, false},
    {19, nullptr, 1000, 4, {kNoValue, kNoValue, kNoValue}, 0,
     {{0, ui::SphereDialog::NoneRadio, 3, {0, 1, 2}, {"&None", "Cente&r", "&Boundary"}, "Light direction"},
     kNoChoice}, 1,
     kNoCheck, -1, -1, -1, F(0), "Sphere-%s", K::Word, {{"None", "Center", "Boundary"}}, false},
    {20, nullptr, 1000, 8,
     {{1, 1, 1, 20, 2, 2, 2, false, "&Level (1...20):"}, kNoValue, kNoValue}, 1,
     {kNoChoice, kNoChoice}, 0, kNoCheck, -1, -1, -1, F(1), "Thin-%d", K::Values, {}, false},
    {21, nullptr, 1000, 20,
     {{1, 1, 5, 50, 5, 5, 2, false, "&Square size (5...50):"},
      {2, 2, 0, 100, 10, 10, 3, false, "Shift &value (0...100%):"}, kNoValue}, 2,
     {kNoChoice, kNoChoice}, 0, kNoCheck, 3, -1, 4, F(1) | F(2) | F(3) | F(4), "Tile-%d-%d",
     K::Values, {}, false},
    {24, nullptr, 1000, 8,
     {{1, 1, 0, 100, 5, 10, 3, false, "&Moisture level (0...100):"}, kNoValue, kNoValue}, 1,
     {{0, ui::WatercolorDialog::SmallRadio, 2, {0, 1}, {"&Small", "&Large"}, "Stroke size"}, kNoChoice}, 1, kNoCheck,
     -1, -1, -1,
     F(0) | F(1), "Watercolor-%s-%d", K::WordValue, {{"Small", "Large"}}, false},
    {25, nullptr, 1000, 8,
     {{1, 0, 1, 720, 30, 60, 3, false, "Twist &degrees (1...720):"}, kNoValue, kNoValue}, 1,
     {{1, ui::WhirlpoolDialog::CounterclockwiseRadio, 2, {0, 1}, {"Counterclock&wise", "C&lockwise"}, "Direction"},
     kNoChoice}, 1, kNoCheck,
     -1, -1, -1, F(0) | F(1), "Whirlpool-%s-%d", K::WordValue, {{"CCW", "CW"}}, false},
    {26, nullptr, 1000, 20,
     {{1, 3, 2, 60, 5, 5, 2, false, "&Moving offset (2...60):"}, kNoValue, kNoValue}, 1,
     {{2, ui::BlastDialog::ToLeftRadio, 2, {0, 1}, {"To the &left", "To the &right"}, "Direction"}, kNoChoice}, 1,
     kNoCheck,
     -1, -1, 4, F(2) | F(3) | F(4), "Blast-%s-%d", K::WordValue, {{"Left", "Right"}}, false},
    {27, nullptr, 1000, 20, {kNoValue, kNoValue, kNoValue}, 0,
     {{2, ui::StaggerDialog::ToLeftRadio, 2, {0, 1}, {"To the &left", "To the &right"}, "Direction"}, kNoChoice}, 1,
     kNoCheck,
     -1, -1, 4, F(2) | F(4), "Stagger-%s", K::Word, {{"Left", "Right"}}, false},
    {28, nullptr, 1000, 20,
     {{1, 3, 2, 60, 5, 5, 2, false, "&Moving offset (2...60):"}, kNoValue, kNoValue}, 1,
     {{2, ui::WindDialog::ToLeftRadio, 2, {0, 1}, {"To the &left", "To the &right"}, "Direction"}, kNoChoice}, 1,
     kNoCheck,
     -1, -1, 4, F(2) | F(3) | F(4), "Wind-%s-%d", K::WordValue, {{"Left", "Right"}}, false},
    {29, nullptr, 1000, 8,
     {{1, 1, 1, 20, 2, 2, 2, false, "&Level (1...20):"}, kNoValue, kNoValue}, 1,
     {{0, ui::WarmDialog::RedRadio, 2, {2, 1}, {"&Red", "&Yellow"}, "Color"}, kNoChoice}, 1, kNoCheck, -1, -1, -1,
     F(0) | F(1), "Warm-%s-%d", K::WordValue, {{"Red", "Yellow"}}, false},
    {33, "33_SharpenUnsharpMask", 1000, 16,
     {{1, 1, 1, 2500, 10, 10, 5, true, "&Radius (0.1...250):"},
      {2, 2, 1, 500, 10, 10, 3, false, "&Amount (1...500):"},
      {3, 3, 0, 255, 10, 10, 3, false, "&Threshold (0...255):"}}, 3,
     {kNoChoice, kNoChoice}, 0, kNoCheck, -1, -1, -1, F(1) | F(2) | F(3), "UnsharpMask-%g-%d-%d",
     K::Custom, {}, false},
};

// The arguments must match the format by type, since snprintf cannot convert them: a double for
// %g, an unsigned for %06x. Text beyond 127 characters is cut off.
std::string FormatTitle(const char* format, auto... args) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// Maps a stored value back to its button's place in the group. The two can differ: Cool stores 3
// and 4, so 4 gives position 1, and Warm stores 2 for its first button. A value outside the group
// gives -1, which the callers raise to 0.
int ChoicePosition(const EffectChoiceSpec& c, int32_t value) {
  for (int i = 0; i < c.count; ++i)
    if (c.values[i] == value) return i;
  return -1;
}

}  // namespace

// Searches by the entry's own index, because effect numbers have gaps and do not match table
// positions. Null means that the effect has no entry in this table.
const EffectDialogSpec* FindDialogSpec(int index) {
  for (const EffectDialogSpec& s : kSpecs)
    if (s.index == index) return &s;
  return nullptr;
}

// Built on the first call and shared by later ones. The pointers stay valid because kSpecs lives
// as long as the program.
const std::vector<const EffectDialogSpec*>& DialogSpecs() {
  static const std::vector<const EffectDialogSpec*> all = [] {
    std::vector<const EffectDialogSpec*> v;
    for (const EffectDialogSpec& s : kSpecs) v.push_back(&s);
    return v;
  }();
  return all;
}

// Takes bare digits, so a sign, a space or a point makes it fail. The limit of nine characters
// keeps the largest result at 999999999, which fits an int without an overflow check in the loop.
std::optional<int> ReadUnsigned(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Checks the whole text before strtod sees it, because strtod would accept exponents and ignore
// trailing letters. One sign at the front and one point are allowed, so "-.5" and "5." pass.
std::optional<double> ReadDecimal(std::string_view text) {
  if (text.empty() || text.size() > 99) return std::nullopt;
  size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  int points = 0, digits = 0;
  for (size_t k = i; k < text.size(); ++k) {
    if (text[k] == '.') {
      if (++points > 1) return std::nullopt;
    } else if (text[k] >= '0' && text[k] <= '9') {
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  // Catches texts such as "." or "-", which hold no forbidden character but no number either.
  if (!digits) return std::nullopt;
  return std::strtod(std::string(text).c_str(), nullptr);
}

// Corrects a decimal while it is being typed and returns the replacement text. An empty result
// means the text can stay, so the caller need not rewrite the box.
std::optional<std::string> FilterDecimalText(std::string_view typed, double low, double high) {
  if (typed.empty()) return std::nullopt;
  std::string text(typed.substr(0, 99));
  bool changed = false;
  if (const size_t point = text.find('.'); point != std::string::npos) {
    // Keeps one digit after the point: "12.34" has its point at 2 and five characters, so it is
    // cut to four, "12.3". The next branch turns "12.." into "12.".
    if (text.size() > point + 2) {
      text.resize(point + 2);
      changed = true;
    } else if (text.size() == point + 2 && text[point + 1] == '.') {
      text.resize(point + 1);
      changed = true;
    }
  }
  // Text that cannot be read counts as 0, so it falls under the same low limit as a number that is
  // too small.
  const double value = ReadDecimal(text).value_or(0.0);
  if (value > high) {
    text = FormatTitle("%.0f", high);
    changed = true;
  } else if (value < low && (text.size() > 2 || (text.size() > 1 && text[1] == '0') || text[0] == '-')) {
    text = FormatTitle("%1g", low);
    changed = true;
  }
  if (!changed) return std::nullopt;
  return text;
}

// The position and step are in tenths but the limits are in whole units. Position 15 with step 10
// gives 2.5; position 5 with step -10 gives -0.5, which a low limit of 0.1 raises to 0.1.
double StepTenths(int position, int step, double low, double high) {
  const double v = (position + step) / 10.0;
  return std::clamp(v, low, high);
}

// Whole numbers lose their decimal, so 30 becomes "3" and 25 becomes "2.5".
std::string FormatTenths(int tenths) {
  if (tenths % 10 == 0) return std::to_string(tenths / 10);
  return FormatTitle("%.1f", tenths / 10.0);
}

// ---- the model -------------------------------------------------------------------------

EffectDialogModel::EffectDialogModel(const EffectDialogSpec& spec, void* callerOptions)
    : m_spec(&spec), m_block(static_cast<size_t>(spec.optionSize / 4), 0) {
  // A caller's block must hold at least optionSize bytes, as that many are copied whatever its
  // content. The vector has optionSize / 4 fields, so the copy fits exactly.
  if (callerOptions) {
    std::memcpy(m_block.data(), callerOptions, static_cast<size_t>(spec.optionSize));
  } else if (spec.index == 17) {
    // The assignment replaces the whole vector, so this list must keep as many fields as the
    // 12-byte option size gives.
    m_block = {100, 1, 0};  // Ripple opens on its own defaults whatever the engine says
  } else {
    k32FeGetInfo(spec.index, nullptr, m_block.data(), nullptr, nullptr, nullptr);
  }
  if (spec.index == 13 && m_block[1] < 0) {
    // A negative angle is the same direction a full turn on.
    m_block[1] += 360;
    // Byte 4 is field 1, the angle. An angle of -90 is now 270 in the caller's block too, so both
    // sides agree even if the dialog changes nothing.
    if (callerOptions) std::memcpy(static_cast<char*>(callerOptions) + 4, &m_block[1], 4);
  }
  // The two radio buttons store 0 and 1, so any positive number, say 40, becomes 1 and the rest 0.
  // Otherwise ChoiceButton would find no match and show the first button.
  if (spec.index == 27) m_block[2] = m_block[2] > 0 ? 1 : 0;
  // Pending and refreshed start equal, so the first Tick asks for nothing until a setting is
  // edited.
  m_pending = m_refreshed = m_block;
  ResetPreviewed();
}

std::string EffectDialogModel::ValueText(int v) const {
  const EffectValueSpec& s = m_spec->values[v];
  const int value = Pending(v);
  return s.tenths ? FormatTenths(value) : std::to_string(value);
}

// Stores a typed value if it is readable and in range. On a false result the pending block is
// unchanged and `mirrored` is -1.
bool EffectDialogModel::TypeValue(int v, std::string_view text, int* mirrored) {
  if (mirrored) *mirrored = -1;
  const EffectValueSpec& s = m_spec->values[v];
  int value = 0;
  if (s.tenths) {
    const std::optional<double> d = ReadDecimal(text);
    // The limits of a decimal value are kept in tenths, so the number is scaled before the test:
    // 300 becomes 3000, the top of the Gaussian Blur radius.
    if (!d || *d * 10 < s.min || *d * 10 > s.max) return false;
    // The cast cuts towards zero, and the tiny addition keeps a product just below a whole number
    // from losing a tenth. Further decimals are dropped: 2.57 gives 25.
    value = static_cast<int>(*d * 10 + 1e-9);
  } else {
    const std::optional<int> n = ReadUnsigned(text);
    if (!n || *n < s.min || *n > s.max) return false;
    value = *n;
  }
  // Text that arrives while the drag flag is set is checked but not stored. SlideValue clears the
  // flag when it takes over the final position.
  if (m_dragging) return false;
  m_pending[static_cast<size_t>(s.field)] = value;
  m_changed = true;
  // Square mosaic cells: both sizes follow the one typed.
  if (m_spec->index == 12 && m_pending[2]) {
    const int other = v == 0 ? 1 : 0;
    m_pending[static_cast<size_t>(m_spec->values[other].field)] = value;
    // Tells the caller which other box to rewrite. Typing 12 as the X size sets fields 0 and 1 to
    // 12 and reports value 1.
    if (mirrored) *mirrored = other;
  }
  return true;
}

// The position is in the field's own unit, so tenths for a decimal value, and is clamped rather
// than refused as typed text is.
void EffectDialogModel::SlideValue(int v, int position) {
  m_dragging = false;
  const EffectValueSpec& s = m_spec->values[v];
  m_pending[static_cast<size_t>(s.field)] = std::clamp(position, s.min, s.max);
  if (m_spec->index == 12 && m_pending[2]) m_pending[0] = m_pending[1] = m_pending[static_cast<size_t>(s.field)];
  m_changed = true;
}

// Turns a button id into the stored value by its distance from the first id, so a group's ids must
// be consecutive. For Cool, the second button stores 4. An id outside the group changes nothing.
void EffectDialogModel::Choose(int c, int id) {
  const EffectChoiceSpec& s = m_spec->choices[c];
  const int i = id - s.firstId;
  if (i < 0 || i >= s.count) return;
  m_pending[static_cast<size_t>(s.field)] = s.values[i];
  m_changed = true;
}

// The reverse of Choose. An unknown value selects the first button, but the pending field keeps
// that value until a button is chosen.
int EffectDialogModel::ChoiceButton(int c) const {
  const EffectChoiceSpec& s = m_spec->choices[c];
  const int i = ChoicePosition(s, m_pending[static_cast<size_t>(s.field)]);
  return s.firstId + std::max(i, 0);
}

void EffectDialogModel::SetCheck(bool on) {
  if (!m_spec->check.id) return;
  m_pending[static_cast<size_t>(m_spec->check.field)] = on ? 1 : 0;
  // Turning square cells on makes the width follow the height.
  if (m_spec->index == 12 && on) m_pending[0] = m_pending[1];
  m_changed = true;
}

bool EffectDialogModel::Checked() const {
  return m_spec->check.id && m_pending[static_cast<size_t>(m_spec->check.field)] != 0;
}

// A field index of -1 marks an effect without a colour, and the call is then ignored. SetDirection
// and SetSeed follow the same rule with their own fields.
void EffectDialogModel::SetColour(int32_t colour) {
  if (m_spec->colourField < 0) return;
  m_pending[static_cast<size_t>(m_spec->colourField)] = colour;
  m_changed = true;
}

void EffectDialogModel::SetDirection(int32_t direction) {
  if (m_spec->directionField < 0) return;
  m_pending[static_cast<size_t>(m_spec->directionField)] = direction;
  m_changed = true;
}

void EffectDialogModel::SetSeed(int32_t seed) {
  if (m_spec->seedField < 0) return;
  m_pending[static_cast<size_t>(m_spec->seedField)] = seed;
  m_changed = true;
}

// Commits the pending block and returns true when a new rendering is due. A setting changed and
// put back between two calls counts as unchanged, because the comparison is with the last
// refreshed copy and not with each edit.
bool EffectDialogModel::Tick() {
  // Only a compared field asks for a new rendering; the others are written
  // quietly with it.
  bool differs = false;
  for (size_t i = 0; i < m_pending.size(); ++i)
    if (m_pending[i] != m_refreshed[i] && Compared(static_cast<int>(i))) differs = true;
  if (!differs) return false;
  m_refreshed = m_pending;
  m_block = m_pending;
  m_changed = false;
  return true;
}

// Reads the texts of all values again and returns the number of the first bad one, or -1 once
// everything is committed. Nothing is written before the last text has passed, so a failure leaves
// both blocks as they were.
int EffectDialogModel::Validate(const std::vector<std::string>& texts) {
  std::vector<int32_t> values(static_cast<size_t>(m_spec->valueCount));
  for (int v = 0; v < m_spec->valueCount; ++v) {
    const EffectValueSpec& s = m_spec->values[v];
    // A missing text is treated as empty, which both readers refuse, so too short a list fails
    // instead of keeping an old value.
    const std::string text = v < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(v)] : "";
    if (s.tenths) {
      const std::optional<double> d = ReadDecimal(text);
      if (!d || *d * 10 < s.min || *d * 10 > s.max) return v;
      // Rounds exactly as TypeValue does, so confirming a text cannot give a different number from
      // typing it.
      values[static_cast<size_t>(v)] = static_cast<int>(*d * 10 + 1e-9);
    } else {
      const std::optional<int> n = ReadUnsigned(text);
      if (!n || *n < s.min || *n > s.max) return v;
      values[static_cast<size_t>(v)] = *n;
    }
  }
  for (int v = 0; v < m_spec->valueCount; ++v)
    m_pending[static_cast<size_t>(m_spec->values[v].field)] = values[static_cast<size_t>(v)];
  // Copies every field, including those outside the compared mask that Tick leaves waiting when
  // they change alone.
  for (size_t i = 0; i < m_pending.size(); ++i) m_block[i] = m_pending[i];
  return -1;
}

// No value range or choice in the table includes -1, so a block with normal settings does not
// match until MarkPreviewed is called.
void EffectDialogModel::ResetPreviewed() { m_previewed.assign(m_block.size(), -1); }

// Takes the committed block, not the pending one, so edits that have not passed through Tick or
// Validate are not counted as previewed.
void EffectDialogModel::MarkPreviewed() { m_previewed = m_block; }

bool EffectDialogModel::MatchesPreviewed() const {
  for (size_t i = 0; i < m_block.size(); ++i)
    if (Compared(static_cast<int>(i)) && m_block[i] != m_previewed[i]) return false;
  return true;
}

// Builds the title from the table's format. The simple kinds share one call each, while Custom
// entries are handled by index because their field order or scaling differs.
std::string EffectDialogModel::StyleboxTitle() const {
  const EffectDialogSpec& s = *m_spec;
  auto word = [&](int c) -> const char* {
    const int i = ChoicePosition(s.choices[c], Field(s.choices[c].field));
    // The words stand in the same order as the choice values: Blur's value 2 is at position 1 and
    // reads "Medium". An unknown value takes the first word, and a null word becomes empty text.
    return s.words[c][std::max(i, 0)] ? s.words[c][std::max(i, 0)] : "";
  };
  auto value = [&](int v) { return Field(s.values[v].field); };
  switch (s.titleKind) {
    case K::Word: return FormatTitle(s.titleFormat, word(0));
    case K::WordValue: return FormatTitle(s.titleFormat, word(0), value(0));
    case K::Values:
      // Sharpen has two values but one %d in its format; printf ignores surplus arguments, so its
      // title shows just the level.
      return s.valueCount > 1 ? FormatTitle(s.titleFormat, value(0), value(1)) : FormatTitle(s.titleFormat, value(0));
    case K::Custom: break;
  }
  switch (s.index) {
    case 0: return FormatTitle(s.titleFormat, word(0), value(0));
    case 7: return FormatTitle(s.titleFormat, Field(0), static_cast<unsigned>(Field(2)), Field(1));
    // The radius is stored in tenths, so 25 is shown as 2.5. Dividing by 10.0 also gives %g the
    // double it needs.
    case 11: return FormatTitle(s.titleFormat, Field(1) / 10.0);
    case 13: return FormatTitle(s.titleFormat, word(0), Field(0), Field(1));
    // The first choice is the direction in field 2 and the second the frequency in field 1, so
    // {100, 1, 0} reads "Ripple-Center-Medium-100".
    case 17: return FormatTitle(s.titleFormat, word(0), word(1), Field(0));
    case 33: return FormatTitle(s.titleFormat, Field(1) / 10.0, Field(2), Field(3));
    default: return s.titleFormat;
  }
}

}  // namespace k32feui
