#pragma once
// Laying out a tabbed book so that every tab shows: the toolkit scrolls a
// tab strip that does not fit and its arrows then switch tabs, hiding the
// tabs past the edge.

class wxNotebook;

namespace platform::ui {

// Gives the book at least the width its whole tab strip takes in the tabs'
// font, as the toolkit lays it out (labels, icons, padding and borders).
// Call once the pages and the tab font are set, before the window is fitted.
// Returns that width, 0 when it cannot be measured.
int FitAllTabs(wxNotebook* book);

}  // namespace platform::ui
