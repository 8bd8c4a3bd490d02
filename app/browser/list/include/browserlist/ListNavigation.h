#pragma once
// Keyboard navigation over the list's grid, the range selection it makes,
// and the search by typed letters. Windowless; the list applies the results.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace browserui {

enum class NavKey { PageUp, PageDown, End, Home, Left, Up, Right, Down };

// The index the key moves the focus to, or nothing when the key must be
// swallowed without a change. `focus` -1 when no item has the focus,
// `perRow` items per row, `rowsPerPage` whole rows in the window.
std::optional<int32_t> NavigationTarget(NavKey key, int32_t focus, int32_t count, int32_t perRow,
                                        int32_t rowsPerPage);

// Selection states of the list's items with the focus and the range anchor.
class CListSelection {
 public:
  void Resize(int32_t count);  // new items come unselected
  int32_t Count() const { return static_cast<int32_t>(selected_.size()); }
  bool IsSelected(int32_t i) const { return i >= 0 && i < Count() && selected_[i]; }
  void Select(int32_t i, bool on);
  void DeselectAll();
  int32_t SelectedCount() const { return selectedCount_; }
  std::vector<int32_t> SelectedIndexes() const;
  int32_t Focus() const { return focus_; }
  void SetFocus(int32_t i) { focus_ = (i >= 0 && i < Count()) ? i : -1; }
  int32_t Anchor() const { return anchor_; }
  void SetAnchor(int32_t i) { anchor_ = i; }
  // Selects first..last, deselects the rest, focuses `focus`.
  void SelectRange(int32_t first, int32_t last, int32_t focus);
  // Moves the focus to `target` as the navigation keys do: with Shift a
  // range from the anchor, with Ctrl the focus alone, else the single item
  // (which becomes the anchor).
  void MoveFocus(int32_t target, bool shift, bool ctrl);

 private:
  std::vector<bool> selected_;
  int32_t selectedCount_ = 0;
  int32_t focus_ = -1;
  int32_t anchor_ = 0;
};

// The characters typed for the search by name; emptied by the host's timer.
class CTypeAhead {
 public:
  // Adds the character; true when a search should follow (a letter or digit
  // typed without Ctrl and Shift).
  bool Add(char32_t ch, bool ctrl, bool shift);
  void Clear() { buffer_.clear(); }
  const std::string& Text() const { return buffer_; }

 private:
  std::string buffer_;
};

// The first item after `anchor` (wrapping to the start, the anchor's own
// item never a candidate) whose name starts with `prefix` without regard to
// case; -1 when none.
int32_t FindByPrefix(std::string_view prefix, int32_t anchor, int32_t count,
                     const std::function<std::string_view(int32_t)>& nameAt);

}  // namespace browserui
