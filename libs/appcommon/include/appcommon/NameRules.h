#pragma once
// Rules that the dialogs apply to what users type: file names, numbers in
// edit fields. Display-free so that they are tested without a screen.

#include <string>
#include <string_view>

#include "appcore/ProgramIds.h"
#include "platform/WinTypes.h"

namespace appcommon {

// The nine characters not allowed in file names: \ / : * ? " < > |
bool IsForbiddenNameChar(char c);
bool HasForbiddenNameChar(std::string_view text);

// Text ids of the rename dialog's refusals.
constexpr UINT kRenameEmptyText = 25135;
constexpr UINT kRenameLeadingBlankText = 25136;

// Checks a new name typed in the rename dialog: 0 when it is acceptable,
// else the text id of the refusal (empty, a forbidden character or a leading
// ".", a leading blank).
UINT CheckNewFileName(std::string_view name);
// Splits a current name into the part before its last "." and the extension
// from that "." on (empty when there is none).
void SplitNameExtension(std::string_view name, std::string& base, std::string& extension);

// Walk of a number field's text (see ParseNumberText).
enum class NumberState { Invalid = 0, Digits = 1, Point = 2, LoneSign = 3, Empty = 4 };
// Classifies trimmed text: digits, digits with a point, or a lone "-" (a
// sign followed by digits counts as digits); Empty for no text; Invalid for
// anything else (a second point, exponents, commas, letters).
NumberState ClassifyNumberText(std::string_view trimmed);
// Blanks (spaces and tabs) removed at both ends.
std::string TrimBlanks(std::string_view text);
// "%.9f"-style text with the trailing zeros (and a bare point) dropped:
// 1.500000000 -> 1.5, 10.000000000 -> 10, 0.000000000 -> 0.
std::string TrimNumberText(std::string_view text);
// A bound for message 25151: "%.9f" trimmed.
std::string FormatNumberBound(double value);

}  // namespace appcommon
