#pragma once
// What the parameter dialogs of the effects know without a window: one
// description per dialog (its values with their fields, ranges and slider
// set-up, its radio groups, check boxes, colour, direction and seed, the
// fields whose change renders the preview again, the Stylebox title and the
// stored window size), and the model that one open dialog works on: the
// private option block, the pending and last rendered values, the block of
// the last preview into the document, and the checks of typed values.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "res/k32FeUIRes.h"

namespace k32feui {

// Control numbers shared by the effect dialog templates: every template
// that has one of these controls numbers it alike, so one template's name
// stands for them all.
namespace fe = res::k32FeUIRes;
constexpr int IDC_FE_PREVIEW_FRAME = fe::AddNoiseDialog::PreviewFrame;
constexpr int IDC_FE_PREVIEW = fe::AddNoiseDialog::Preview;
constexpr int IDC_FE_THUMBNAIL = fe::AddNoiseDialog::Thumbnail;
constexpr int IDC_FE_STYLEBOX = fe::AddNoiseDialog::Stylebox;
constexpr int IDC_FE_HELP = fe::AddNoiseDialog::HelpButton;
constexpr int IDC_FE_RANDOM = fe::PuzzleDialog::RandomButton;
constexpr int IDC_FE_PICK = fe::AddNoiseDialog::Pick;
constexpr int IDC_FE_COLOUR = fe::EmbossDialog::Colour;
constexpr int IDC_FE_DIRECTION = fe::EmbossDialog::Direction;
constexpr int IDC_FE_KNOB = fe::MotionBlurDialog::Knob;
// Trio n: trackbar IDC_FE_TRACKBAR1 - 1 + n, edit IDC_FE_EDIT1 - 1 + n,
// spin IDC_FE_SPIN1 - 1 + n.
constexpr int IDC_FE_TRACKBAR1 = fe::AverageDialog::SquareSize2Slider;
constexpr int IDC_FE_EDIT1 = fe::AddNoiseDialog::Edit1;
constexpr int IDC_FE_SPIN1 = fe::AddNoiseDialog::Spin1;
constexpr int IDC_FE_SLIDER1 = fe::AverageDialog::Slider1;  // slider buttons IDC_FE_SLIDER1 and up
constexpr int IDC_FE_CHECK1 = fe::AddNoiseDialog::MonochromaticCheck;
// Timer of the pending-change refresh.
constexpr int FE_REFRESH_TIMER = 101;
// Texts.
constexpr int FE_TEXT_RANGE = 509;   // "The value must be from %d to %d."
constexpr int FE_TEXT_FAILED = 732;  // "Unable to perform the specified effect."
constexpr int FE_HELP_BASE = 2300;   // help topic of effect i: 2300 + i

// One number of a dialog: trio `trio` (1..3), the block field (by 32-bit
// index) it edits, its range and slider set-up. A tenths value shows the
// field divided by ten with one decimal.
struct EffectValueSpec {
  int trio;
  int field;
  int min, max, page, tic, textLimit;
  bool tenths;
  const char* label;
};

// A radio group: buttons firstId.. (one per value), and the block value of
// each button.
struct EffectChoiceSpec {
  int field;
  int firstId;
  int count;
  int values[4];
  const char* labels[4];
  const char* group;
};

struct EffectCheckSpec {
  int field;
  int id;
  const char* label;
};

// How the Stylebox title is made.
enum class EffectTitleKind {
  Values,      // the format with the value fields in order (%d each)
  WordValue,   // a word of the first choice, then the first value
  Word,        // only a word of the first choice
  Custom,      // made by the model (Add Noise, Blur, Emboss, Gaussian Blur, Motion Blur, Ripple)
};

struct EffectDialogSpec {
  int index;                 // effect 0..35; the template is Add Noise's + index
  const char* resizeKey;     // stored size; null for a fixed-size dialog
  int timerMs;
  int optionSize;            // bytes of the block
  EffectValueSpec values[3];
  int valueCount;
  EffectChoiceSpec choices[2];
  int choiceCount;
  EffectCheckSpec check;     // id 0: none
  int colourField;           // -1: none
  int directionField;        // -1: none
  int seedField;             // -1: none (with a "Random" button)
  uint32_t comparedFields;   // bit i: field i renders again / counts against the last preview
  const char* titleFormat;
  EffectTitleKind titleKind;
  const char* words[2][4];   // title words by the choice's button position
  bool usesActionEx;         // the preview calls k32FeActionEx (engine flag 8)
};

// The description of effect `index`'s parameter dialog; null when the
// effect has none here.
const EffectDialogSpec* FindDialogSpec(int index);
// All of them (in effect order).
const std::vector<const EffectDialogSpec*>& DialogSpecs();

// Whole number typed into an edit: digits only, no sign; nullopt otherwise.
std::optional<int> ReadUnsigned(std::string_view text);
// A decimal with "." as its point (sign, digits and one point); nullopt otherwise.
std::optional<double> ReadDecimal(std::string_view text);
// The text of an edit of decimals after a keystroke: at most one digit
// behind the point, above `high` the high bound, below `low` the low bound
// once the beginning cannot grow into a valid value; nullopt leaves it.
std::optional<std::string> FilterDecimalText(std::string_view text, double low, double high);
// One spin or slider step of a tenths value: (position + step) / 10 within low .. high.
double StepTenths(int position, int step, double low, double high);
// A tenths field as the edit shows it ("2.5", "300").
std::string FormatTenths(int tenths);

// The open dialog's state.
class EffectDialogModel {
 public:
  // `callerOptions` null: the engine's defaults. The caller's block is read
  // for the block's size; Motion Blur writes its normalised angle back.
  EffectDialogModel(const EffectDialogSpec& spec, void* callerOptions);

  const EffectDialogSpec& Spec() const { return *m_spec; }
  int32_t Field(int i) const { return m_block[static_cast<size_t>(i)]; }
  void SetField(int i, int32_t v) { m_block[static_cast<size_t>(i)] = v; }
  // The private block, as registered with the preview server.
  void* Block() { return m_block.data(); }
  int BlockSize() const { return m_spec->optionSize; }

  // The pending value of value `v` (what the controls show).
  int Pending(int v) const { return m_pending[static_cast<size_t>(m_spec->values[v].field)]; }
  // The text of value `v` in its edit.
  std::string ValueText(int v) const;

  // Text typed into value `v`'s edit: taken when it is a number within the
  // range and no slider drag is under way. Mosaic with square cells copies
  // a size into the other one; `mirrored` then names that value's index.
  bool TypeValue(int v, std::string_view text, int* mirrored = nullptr);
  // A slider or spin position of value `v` (ends a drag).
  void SlideValue(int v, int position);
  void SetDragging(bool on) { m_dragging = on; }
  bool Dragging() const { return m_dragging; }
  // Radio button `id` of choice `c` clicked; check box state; colour;
  // direction; a new seed.
  void Choose(int c, int id);
  int ChoiceButton(int c) const;  // the button that shows the pending value
  void SetCheck(bool on);
  bool Checked() const;
  void SetColour(int32_t colour);
  void SetDirection(int32_t direction);
  void SetSeed(int32_t seed);

  // A timer tick: when a compared field differs from what the preview was
  // last rendered with, the pending values go into the block: true (the
  // caller refreshes the preview).
  bool Tick();
  bool Changed() const { return m_changed; }

  // Checks every edit text (`texts`, one per value); the first that is not a
  // whole number in range (a decimal for tenths) answers its value index;
  // -1 when all are good, and they are then written into the block.
  int Validate(const std::vector<std::string>& texts);

  // The block of the last preview into the document: reset (nothing
  // previewed), taken after a successful preview, compared on OK.
  void ResetPreviewed();
  void MarkPreviewed();
  bool MatchesPreviewed() const;

  std::string StyleboxTitle() const;

 private:
  bool Compared(int field) const { return (m_spec->comparedFields >> field) & 1U; }

  const EffectDialogSpec* m_spec;
  std::vector<int32_t> m_block;
  std::vector<int32_t> m_pending;
  std::vector<int32_t> m_refreshed;
  std::vector<int32_t> m_previewed;
  bool m_dragging = false;
  bool m_changed = false;
};

}  // namespace k32feui
