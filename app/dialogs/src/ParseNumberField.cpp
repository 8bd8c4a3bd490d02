/*
 * Reads a number from a dialog field and checks it against a range, returning 0 for refused input
 * and nonzero for accepted input.
 */
#include "appdialogs/ParseNumberField.h"

#include <cstdlib>

#include "appcommon/AppText.h"
#include "appcommon/NameRules.h"
#include "platform/ui/MessageBox.h"

namespace {
constexpr UINT kRangeText = 25151;
constexpr UINT kInvalidText = 25152;
}  // namespace

int ParseNumberField(CDialogControls& dialog, int id, double* result, double minimum,
                     double maximum, BOOL report, BOOL allowEmpty) {
  using appcommon::NumberState;
  const std::string text = appcommon::TrimBlanks(dialog.GetDlgItemText(id));
  const NumberState state = appcommon::ClassifyNumberText(text);
  // With report off, a refusal shows no message and leaves the focus alone.
  auto refuse = [&](UINT textId, std::initializer_list<std::string_view> args) {
    if (report) {
      appcommon::ShowAppText(nullptr, textId, MB_OK | MB_ICONEXCLAMATION, args);
      dialog.GotoDlgCtrl(id);
    }
    return 0;
  };
  if (state == NumberState::Empty) {
    // An accepted empty field returns 1 without writing to result.
    if (allowEmpty) return 1;
    return refuse(kInvalidText, {});
  }
  if (state == NumberState::Invalid || (state == NumberState::LoneSign && !allowEmpty))
    return refuse(kInvalidText, {});
  // A lone sign gets this far only when empty input is allowed. It counts as 0 and must still lie
  // in range, so "-" is refused for 1 to 10.
  const double value = state == NumberState::LoneSign ? 0.0 : std::strtod(text.c_str(), nullptr);
  if (value < minimum || value > maximum) {
    const std::string lo = appcommon::FormatNumberBound(minimum);
    const std::string hi = appcommon::FormatNumberBound(maximum);
    return refuse(kRangeText, {lo, hi});
  }
  if (result) *result = value;
  return static_cast<int>(state);
}
