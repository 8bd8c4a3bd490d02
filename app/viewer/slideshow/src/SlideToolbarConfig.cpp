/*
 * Turns two layout settings into the toolbar's buttons and drop-down menus. A layout is a list of
 * numbers: a position in the command table, or a mark for a group's start, its end or a separator.
 * ParseLayoutText reads the text, then MakeButtons and MakeDropDowns each walk the same layout,
 * one for the bar and one for the menus. LoadFrom does this for the long and the short toolbar and
 * picks one pair by the desktop's width; GroupOf then looks a button's menu up in the picked
 * drop-downs.
 */
#include "res/Vmb_Res.h"
#include "slideshow/SlideToolbarConfig.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "settings/SettingsStore.h"

namespace slideshow {

namespace {

// Stored layouts hold positions in this table, not command ids, so moving or removing an entry
// changes what a saved layout means. The pictures and the texts follow the same positions.
constexpr UINT kCommands[] = {1004, 1005, 1006, 1017, 1008, 1009, 1010, 1011, 1060, 1042, 1043, 1018,
                              1027, 1007, 1023, 1044, 1045, 1061, 1048, 1019, 1020, 1022, 1012, 1013};
static_assert(std::size(kCommands) == 24);

// The buttons' pictures, in the order of the commands above: an icon of the
// desktop's theme and a label for a theme without it.
struct ButtonPicture {
  std::string_view icon;
  std::string_view badge;
};
constexpr ButtonPicture kPictures[] = {
    {"document-new-symbolic", "New"},          // 1004
    {"document-open-symbolic", "Open"},        // 1005
    {"document-save-symbolic", "Save"},        // 1006
    {"document-save-as-symbolic", "As"},       // 1017
    {"list-add-symbolic", "Add"},              // 1008
    {"list-remove-symbolic", "Del"},           // 1009
    {"go-jump-symbolic", "Move"},              // 1010
    {"object-rotate-right-symbolic", "RotR"},  // 1011
    {"object-rotate-left-symbolic", "RotL"},   // 1060
    {"audio-volume-high-symbolic", "Hear"},    // 1042
    {"audio-input-microphone-symbolic", "Rec"},            // 1043
    {"document-properties-symbolic", "Prop"},              // 1018
    {"preferences-desktop-screensaver-symbolic", "Scr"},  // 1027
    {"mail-send-symbolic", "Mail"},                        // 1007
    {"edit-copy-symbolic", "Copy"},                        // 1023
    {"media-optical-cd-symbolic", "CD"},                   // 1044
    {"media-optical-dvd-symbolic", "DVD"},                 // 1045
    {"video-x-generic-symbolic", "Vid"},                   // 1061
    {"send-to-symbolic", "Exp"},                           // 1048
    {"", "Pano"},                                          // 1019
    {"network-transmit-symbolic", "Web"},                  // 1020
    {"preferences-system-symbolic", "Set"},                // 1022
    {"media-playback-start-symbolic", "Play"},             // 1012
    {"window-close-symbolic", "X"},                        // 1013
};
// This catches a missing or surplus row but not two swapped ones, so a new command needs its
// picture at the same position.
static_assert(std::size(kPictures) == std::size(kCommands));
// The text of a command is this id plus the command's position, so the text resources must run on
// from here without gaps, in the order of kCommands.
constexpr UINT kFirstText = res::Vmb_Res::text::NewSlideshow;

// The built-in layout, with command ids for commands.
constexpr int kDefaultIds[] = {-2, 1004, 1005, -3, -2, 1006, 1017, -3, -1, 1008, -2,   1009, 1010, -3,
                               -2, 1011, 1060, -3, -2, 1043, 1042, -3, -1, -2, 1027, 1007, 1023, 1019,
                               -3, -2, 1044, 1045, -3, 1061, -1, 1018, 1022, 1012, -1, 1013};

constexpr char kSection[] = "Slideshow";

// False for the negative marks as well as for a number past the end, such as the 1000000 that
// ParseLayoutText puts in for an unreadable piece.
bool InTable(int index) { return index >= 0 && index < int(std::size(kCommands)); }

}  // namespace

std::span<const UINT> SlideToolbarCommands() { return kCommands; }

std::span<const UINT> SlideToolbarTexts() {
  // Built on the first call and kept until the program ends, so the returned span stays valid.
  static const std::vector<UINT> texts = [] {
    std::vector<UINT> t;
    for (size_t i = 0; i < std::size(kCommands); ++i) t.push_back(kFirstText + UINT(i));
    return t;
  }();
  return texts;
}

// Splits at semicolons and skips empty pieces: "4;;-2;x" gives 4, -2 and 1000000. Digits followed
// by other characters count up to the first of these, so "12ab" gives 12.
std::vector<int> ParseLayoutText(const std::string& text) {
  std::vector<int> out;
  size_t start = 0;
  // Start may equal the size, as after a closing semicolon; that pass finds an empty piece, and
  // the step past the end then stops the loop.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) {
      const std::string piece = text.substr(start, end - start);
      char* stop = nullptr;
      // strtol reports an overflow through errno but does not clear it on success, so an older
      // error would spoil a good number.
      errno = 0;
      const long v = std::strtol(piece.c_str(), &stop, 10);
      // A piece that is no number, or one out of range, counts as an index
      // outside the table: a separator.
      out.push_back(stop != piece.c_str() && errno == 0 && v >= -1000000 && v <= 1000000 ? int(v) : 1000000);
    }
    start = end + 1;
  }
  return out;
}

int CSlideToolbarConfig::IndexOf(UINT command) {
  const auto it = std::find(std::begin(kCommands), std::end(kCommands), command);
  return it == std::end(kCommands) ? -1 : int(it - std::begin(kCommands));
}

UINT CSlideToolbarConfig::TextOf(UINT command) {
  const int i = IndexOf(command);
  return i < 0 ? 0 : kFirstText + UINT(i);
}

std::string_view CSlideToolbarConfig::IconOf(UINT command) {
  const int i = IndexOf(command);
  return i < 0 ? std::string_view() : kPictures[i].icon;
}

std::string_view CSlideToolbarConfig::BadgeOf(UINT command) {
  const int i = IndexOf(command);
  return i < 0 ? std::string_view() : kPictures[i].badge;
}

// Gives the built-in layout the form of a parsed one: marks stay as they are and ids become
// positions, so 1006 turns into 2.
std::vector<int> CSlideToolbarConfig::DefaultLayout() {
  std::vector<int> layout;
  for (int v : kDefaultIds) layout.push_back(v < 0 ? v : IndexOf(UINT(v)));
  return layout;
}

// The result is one flat list: a start mark, an id and its text for each command, single
// separators, an end mark. Positions 0 and 1 in a group give start, 1004, first text, 1005, second
// text, end. Items outside a group have no menu and are left out.
std::vector<int> CSlideToolbarConfig::MakeDropDowns(const std::vector<int>& layout) {
  std::vector<int> out;
  bool inGroup = false;
  for (int item : layout) {
    if (item == kLayoutGroupStart) {
      if (inGroup) out.push_back(kLayoutGroupEnd);  // a group opened inside another closes it
      out.push_back(kLayoutGroupStart);
      inGroup = true;
    } else if (!inGroup) {
      continue;
    } else if (item == kLayoutGroupEnd) {
      out.push_back(kLayoutGroupEnd);
      inGroup = false;
    } else if (item == kLayoutSeparator) {
      out.push_back(kLayoutSeparator);
    } else if (InTable(item)) {
      // Id and text go in as a pair, which GroupOf relies on when it steps by two. A position
      // outside the table adds nothing here, while MakeButtons makes a 0 of it.
      out.push_back(int(kCommands[item]));
      out.push_back(int(kFirstText) + item);
    }
  }
  // A layout that ends inside a group still gets its end mark, so the groups in the result are
  // closed.
  if (inGroup) out.push_back(kLayoutGroupEnd);
  return out;
}

// A group shows as one button, that of its first item; the rest appear in the drop-down. A 0
// stands for whatever is not in the command table, separators included.
std::vector<UINT> CSlideToolbarConfig::MakeButtons(const std::vector<int>& layout) {
  std::vector<UINT> out;
  for (size_t i = 0; i < layout.size(); ++i) {
    const int item = layout[i];
    if (item == kLayoutGroupStart) {
      // A start mark with nothing after it yields no button.
      if (i + 1 >= layout.size()) break;
      const int first = layout[++i];
      out.push_back(InTable(first) ? kCommands[first] : 0);
      while (i + 1 < layout.size() && layout[i] != kLayoutGroupEnd) ++i;
    } else if (item == kLayoutGroupEnd) {
      // The skip over a group stops on its end mark and the loop steps past it, so an end mark
      // seen here closes no open group.
      continue;
    } else {
      out.push_back(InTable(item) ? kCommands[item] : 0);
    }
  }
  return out;
}

// A text without a single piece, empty or nothing but semicolons, falls back to the built-in
// layout, separately for the long and the short toolbar.
void CSlideToolbarConfig::LoadFrom(const std::string& longText, const std::string& shortText, int desktopWidth) {
  std::vector<int> longLayout = ParseLayoutText(longText);
  if (longLayout.empty()) longLayout = DefaultLayout();
  std::vector<int> shortLayout = ParseLayoutText(shortText);
  if (shortLayout.empty()) shortLayout = DefaultLayout();
  m_longButtons = MakeButtons(longLayout);
  m_longDropDowns = MakeDropDowns(longLayout);
  m_shortButtons = MakeButtons(shortLayout);
  m_shortDropDowns = MakeDropDowns(shortLayout);
  // A desktop exactly kLongToolbarMinWidth wide gets the short toolbar.
  m_long = desktopWidth > kLongToolbarMinWidth;
  m_buttons = m_long ? m_longButtons : m_shortButtons;
  m_dropDowns = m_long ? m_longDropDowns : m_shortDropDowns;
}

void CSlideToolbarConfig::Load(int desktopWidth) {
  CSettingsStore store;
  LoadFrom(store.GetString("LongToolbar", kSection, nullptr, nullptr, TRUE),
           store.GetString("ShortToolbar", kSection, nullptr, nullptr, TRUE), desktopWidth);
}

// Finds the first group whose leading entry is the command and returns its ids, the command itself
// included, with 0 for a separator. The result is empty if no group starts with the command.
std::vector<UINT> CSlideToolbarConfig::GroupOf(UINT command) const {
  std::vector<UINT> entries;
  for (size_t i = 0; i < m_dropDowns.size(); ++i) {
    if (m_dropDowns[i] != kLayoutGroupStart || i + 1 >= m_dropDowns.size()) continue;
    if (m_dropDowns[i + 1] != int(command)) continue;
    for (size_t k = i + 1; k < m_dropDowns.size() && m_dropDowns[k] != kLayoutGroupEnd;) {
      if (m_dropDowns[k] == kLayoutSeparator) {
        entries.push_back(0);
        ++k;
      } else {
        entries.push_back(UINT(m_dropDowns[k]));
        k += 2;  // the id and its text
      }
    }
    return entries;
  }
  return entries;
}

}  // namespace slideshow
