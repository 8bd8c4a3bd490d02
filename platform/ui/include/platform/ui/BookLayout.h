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

// Sets the labels of a book whose tabs stand in a column at its side
// (wxNB_LEFT, wxNB_RIGHT) upright, read across as on top, instead of turned
// a quarter: the column is as wide as the widest label and every tab shows.
// Call once the pages are added, before the window is fitted.
void UprightSideTabs(wxNotebook* book);

}  // namespace platform::ui
