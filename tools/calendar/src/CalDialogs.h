#pragma once
// The designer's small dialogs: text settings (fonts, bold, italic and
// colours of the five texts and the page colour), the caption, the
// background gradient and the number of copies to print.

#include <array>
#include <string>

#include <wx/window.h>

#include "calendar/CalStyle.h"

// The five sample texts: year, month name, Sunday's name, "1234567890", caption.
using CalSampleTexts = std::array<std::string, 5>;

// Text settings on `style`: IDOK with the changes kept, 0 after Cancel
// (the style as it was).
int RunTextSettingsDialog(wxWindow* parent, CALSTYLE& style, const CalSampleTexts& samples);
// The caption: IDOK with `caption` replaced (at most 99 characters), 0 after Cancel.
int RunCaptionDialog(wxWindow* parent, std::string& caption);
// The gradient: the chosen direction preset 1..4, or -1 after Cancel (the
// gradient as it was).
int RunGradientDialog(wxWindow* parent, CALGRADIENT& gradient, int preset);
// The copies: IDOK with `copies` 1..99, 0 after Cancel.
int RunCopiesDialog(wxWindow* parent, const std::string& printer, const std::string& paper, int& copies);
