#pragma once
// Up-down buttons at the size a dialog template gives them. The toolkit's
// vertical spin button stacks an entry (hidden by wxWidgets, but still
// measured at a text line's height) between its two buttons, so it cannot
// take the 30 or so pixels an up-down control beside an edit has, and the
// toolkit warns on every layout. This lets the entry and the buttons shrink
// to their pictures and makes each such button at least as tall as that.

class wxWindow;

namespace platform::ui {

// Every vertical wxSpinButton in `root` (itself included) and below it.
void FitSpinButtons(wxWindow* root);

}  // namespace platform::ui
