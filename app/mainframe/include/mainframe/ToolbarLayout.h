#pragma once
// The button arrangement of a customisable toolbar: the fixed table of
// buttons it offers, the defaults (machine-wide or built in) per desktop
// width class, the user's current layout and the text/large button style.
// A layout is stored as positions in the full table as loaded, so commands
// removed from the table later (hidden by the product data file) keep the
// other positions stable.

#include <span>
#include <string>
#include <vector>

#include "mainframe/FrameKeys.h"
#include "platform/WinTypes.h"

// Desktops wider than this use the "LongToolbar" layouts.
constexpr int kWideDesktopWidth = 800;

// Appends the numbers of a ";"-separated text (empty pieces skipped) to `out`.
void ParseIntList(const std::string& text, std::vector<int>& out);

// Process-wide button style shared by both toolbars.
struct ToolbarButtonStyle {
  int textButtons = 0;
  int largeButtons = 1;
};
ToolbarButtonStyle& ToolbarStyleValues();

class CToolbarLayout {
 public:
  virtual ~CToolbarLayout() = default;

  // Fill the record and the process-wide style from the settings for a
  // desktop of the given width.
  void LoadBrowser(int desktopWidth);
  void LoadViewer(int desktopWidth);
  void PersistBrowser() const { Persist("Browser"); }
  void PersistViewer() const { Persist("Viewer"); }

  // Takes every entry of a command out of the full table (with its label)
  // and out of the current layout.
  void RemoveButton(UINT commandId);
  // The stored numbering of a position in the reduced table (-1: beyond it).
  int ToStoredIndex(int position) const;
  void RecordRemovedIndex(int position);

  // The stored text of the current layout ("1;2;-1;3").
  std::string LayoutText() const;
  // Maps stored positions to commands (out of range: a separator).
  std::vector<UINT> MapPositions(const std::vector<int>& positions) const;
  // The position of a command in the (reduced) full table, or -1.
  int TablePosition(UINT commandId) const;

  bool IsWide() const { return m_wide; }
  const std::vector<UINT>& DefaultLayout() const { return m_wide ? m_wideDefault : m_narrowDefault; }

  std::string m_title;
  std::vector<UINT> m_buttons;          // full table
  std::vector<int> m_removed;           // stored positions taken out, ascending
  std::vector<UINT> m_wideDefault;
  std::vector<UINT> m_narrowDefault;
  std::vector<UINT> m_layout;           // current layout, 0 = separator
  std::vector<UINT> m_labels;           // label text ids, parallel to m_buttons
  UINT m_bitmaps[8] = {};               // small, large, small mask, large mask, hot ...
  SIZE m_smallImage{16, 16};
  SIZE m_largeImage{32, 32};
  UINT m_firstLabel = 0;
  std::span<const TOOLIMAGEPOS> m_imagePositions;

 private:
  void Load(const char* value, UINT titleId, std::span<const UINT> table, std::span<const UINT> builtIn,
            UINT firstLabel, const UINT (&bitmaps)[8], UINT strip, int desktopWidth);
  void Persist(const char* value) const;
  bool m_wide = true;
};

// The built-in tables of the two toolbars.
std::span<const UINT> BrowserToolbarTable();
std::span<const UINT> ViewerToolbarTable();
std::span<const UINT> BrowserToolbarDefault();
std::span<const UINT> ViewerToolbarDefault();
