#pragma once
// Which lines of the pane frames are shown, and how the toggles of the tab
// container and the preview change them, without windows. The upper frame
// has three columns (left frame, middle column, right frame), the left frame
// two rows (tab container over preview) and the right frame two rows (top
// row over the file view). The preview sits in the left frame's lower row
// (mode 0), in the middle column (mode 1) or in the right frame's top row
// (mode 2). The main frame keeps one CPaneModel and makes its splitters
// follow it after every change.

#include <vector>

#include "platform/WinTypes.h"

class CPaneModel {
 public:
  // Width given to a left column that comes back.
  static constexpr int kLeftColumnWidth = 200;

  enum Op {
    LeftShowAllRows,
    LeftHideRow0,
    LeftHideRow1,
    UpperShowAllColumns,
    UpperHideColumn0,
    UpperHideColumn1,
    UpperSetColumn0Width,  // kLeftColumnWidth
    RightShowAllRows,
    RightHideRow0,
  };

  // The lines as the frames create them: the middle column and the right
  // frame's top row hidden, everything else shown.
  CPaneModel() = default;

  // Enters a layout mode's starting lines: mode 1 shows the middle column,
  // mode 2 the right frame's top row; the left frame's lower row holds a
  // placeholder (hidden) in both.
  void SetMode(int mode);
  int Mode() const { return m_mode; }

  // Switching modes while the program runs. Entering leaves the current
  // alternate mode first; mode 1 then shows every column, mode 2 every row
  // of the right frame, and the left frame's lower row gets the
  // placeholder. Leaving hides the line that held the preview again.
  void EnterAlternateMode(bool threeColumns);
  void LeaveAlternateMode();
  // The left frame's lower row holds a preview again and is shown.
  void ShowPreviewInLeftFrame() { m_leftHidden[1] = false; }

  // Toggles with the layout's flags (updated in place, as the main frame
  // keeps them): showTab, showPreview and the left-column flag. Answers
  // the operations in order; they are already applied to the model.
  std::vector<Op> ToggleTabContainer(BOOL& showTab, BOOL& showPreview, BOOL& leftColumn);
  std::vector<Op> TogglePreview(BOOL& showTab, BOOL& showPreview, BOOL& leftColumn);

  void Apply(Op op);

  bool UpperColumnHidden(int c) const { return m_upperHidden[c]; }
  bool LeftRowHidden(int r) const { return m_leftHidden[r]; }
  bool RightRowHidden(int r) const { return m_rightHidden[r]; }
  int Column0Width() const { return m_column0Width; }  // -1 until set

  // What the user sees.
  bool IsTabContainerVisible() const;
  bool IsPreviewVisible() const;

 private:
  int m_mode = 0;
  bool m_upperHidden[3] = {false, true, false};
  bool m_leftHidden[2] = {false, false};
  bool m_rightHidden[2] = {true, false};
  int m_column0Width = -1;
};

// Heights of the main splitter's rows and the left frame's rows for a main
// splitter of height `height` (-1: a row is left as it is).
struct PaneHeights {
  int upper = -1;      // main row 0
  int orderPane = -1;  // main row 1, -1 when the slideshow tray is hidden
  int tabRow = -1;     // left frame row 0
  int previewRow = -1; // left frame row 1
};
PaneHeights ComputePaneHeights(int height, BOOL showSlideShow, int trayPreferredHeight,
                               BOOL showPreview, BOOL showTab, int alternateMode);

// Sizes of the two lines that share the preview and the file view in an
// alternate mode: the upper frame's columns 1 and 2 (mode 1) or the right
// frame's rows 0 and 1 (mode 2). -1: the line keeps its size.
struct AlternateLines {
  int preview = -1;
  int fileView = -1;
};

// What entering an alternate mode sizes its lines from.
struct AlternateEntry {
  int mode = 1;               // 1 or 2
  int clientExtent = 0;       // the upper frame's client width (1) or height (2)
  int frameRectExtent = 0;    // the same taken from the layout's window rectangle
  bool firstInProcess = false;  // the window may not have its final size yet
  int column0 = 0;            // width of the left column (mode 1)
  int thumbExtent = 0;        // the thumbnail cell's width (1) or height (2)
  int border = 1;             // width of a thin window border
  int storedPreview = -1;     // the layout's kept sizes of the mode, -1: none
  int storedFileView = -1;
};
AlternateLines EnterAlternateLines(const AlternateEntry& e);

// The two lines share their present total so that the file view keeps its
// kept size and the preview takes the rest (nothing when no size is kept).
AlternateLines ShareAlternateLines(int total, int storedFileView);

// Whether a window's new rectangle differs from the old one only by its
// right edge.
bool OnlyRightEdgeMoved(const RECT& before, const RECT& after);
