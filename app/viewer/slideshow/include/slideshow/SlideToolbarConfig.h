#pragma once
// The order pane's toolbar: its fixed table of 24 commands (the position in
// the table is a command's index, which also picks its image), and the two
// button layouts read from the installation settings, "LongToolbar" and
// "ShortToolbar" under "Slideshow". A layout is a list of command indexes
// and codes: -1 a separator, -2 the start and -3 the end of a drop-down
// group, whose first command is the button and whose menu lists the whole
// group.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace slideshow {

constexpr int kLayoutSeparator = -1;
constexpr int kLayoutGroupStart = -2;
constexpr int kLayoutGroupEnd = -3;
// Desktops wider than this get the long layout.
constexpr int kLongToolbarMinWidth = 800;
// The toolbar's images: 22 x 20 cells, ten to a row, of bitmap 65.
constexpr UINT kToolbarImageBitmap = 65;
constexpr int kToolbarImageWidth = 22;
constexpr int kToolbarImageHeight = 20;
constexpr int kToolbarImagesPerRow = 10;

// The command table and its texts.
std::span<const UINT> SlideToolbarCommands();
std::span<const UINT> SlideToolbarTexts();

// The numbers of a ";"-separated text (empty pieces skipped).
std::vector<int> ParseLayoutText(const std::string& text);

class CSlideToolbarConfig {
 public:
  // The drop-down groups of a layout: -2, then each command's id and text
  // id, -1 for a separator, and -3; items outside groups are left out.
  static std::vector<int> MakeDropDowns(const std::vector<int>& layout);
  // The buttons of a layout: command ids, 0 for a separator; a group gives
  // its first command.
  static std::vector<UINT> MakeButtons(const std::vector<int>& layout);
  // The built-in layout as command indexes.
  static std::vector<int> DefaultLayout();

  // Reads both layouts (the built-in one where the settings give none) and
  // picks the long one for a desktop wider than 800 pixels (0: unknown,
  // which picks the short one).
  void Load(int desktopWidth);
  // The same from the two stored texts.
  void LoadFrom(const std::string& longText, const std::string& shortText, int desktopWidth);

  // The menu entries of the group whose button is `command`: ids, 0 for a
  // separator; empty when the button has no group.
  std::vector<UINT> GroupOf(UINT command) const;
  bool IsDropDown(UINT command) const { return !GroupOf(command).empty(); }
  // The index of a command in the table, -1 when it is not there.
  static int IndexOf(UINT command);
  // The text id of a command of the table, 0 for others.
  static UINT TextOf(UINT command);
  // The freedesktop icon of a command's button ("" for none) and the short
  // label drawn in its place where the theme has no such icon.
  static std::string_view IconOf(UINT command);
  static std::string_view BadgeOf(UINT command);

  std::vector<UINT> m_longButtons, m_shortButtons;
  std::vector<int> m_longDropDowns, m_shortDropDowns;
  std::vector<UINT> m_buttons;   // the chosen layout
  std::vector<int> m_dropDowns;  // the chosen layout's groups
  bool m_long = false;
};

}  // namespace slideshow
