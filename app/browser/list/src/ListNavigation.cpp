/*
 * Handles keyboard movement, selection and type-ahead for a list laid out in rows.
 * NavigationTarget only computes an index from a key; CListSelection.MoveFocus applies such an
 * index to the selection according to the modifier keys. CTypeAhead collects typed characters as
 * UTF-8, the form in which FindByPrefix compares names. An empty result or -1 means there is
 * nowhere to go.
 */
#include "browserlist/ListNavigation.h"

#include <algorithm>

#include "platform/TextCodec.h"

namespace browserui {

// Here f is the current index, c the item count, r the items per row and p the rows per page.
std::optional<int32_t> NavigationTarget(NavKey key, int32_t f, int32_t c, int32_t r, int32_t p) {
  if (c <= 0) return std::nullopt;
  r = std::max(1, r);
  p = std::max(1, p);
  switch (key) {
    case NavKey::PageUp: {
      if (f < r) return std::nullopt;
      int32_t t = f;
      // Whole rows are taken so the column is kept: from 9 with r 4 and p 3 it goes 5, 1 and stops
      // there, in the top row.
      for (int32_t i = 0; i < p && t >= r; ++i) t -= r;
      return t;
    }
    case NavKey::PageDown: {
      if (f + r >= c) return std::nullopt;
      int32_t t = std::max(f, 0);
      // Stops before passing the last item: from 1 with c 10, r 4 and p 3 it goes 5, 9 and stops.
      for (int32_t i = 0; i < p && t + r <= c - 1; ++i) t += r;
      return t;
    }
    case NavKey::End:
      return c - 1;
    case NavKey::Home:
      return 0;
    case NavKey::Left:
      if (f <= 0) return std::nullopt;
      return f - 1;
    case NavKey::Up:
      if (f < r) return std::nullopt;
      return f - r;
    case NavKey::Right:
      if (f == c - 1) return std::nullopt;
      return f + 1;
    case NavKey::Down:
      if (f + r >= c) return std::nullopt;
      return f + r;
  }
  return std::nullopt;
}

void CListSelection::Resize(int32_t count) {
  count = std::max(0, count);
  if (count < Count()) {
    // The selected items about to be cut off must leave the count before resize discards their
    // flags.
    for (int32_t i = count; i < Count(); ++i) selectedCount_ -= selected_[i] ? 1 : 0;
  }
  selected_.resize(static_cast<size_t>(count), false);
  // A lost focus becomes none, but a lost anchor falls back to the first item, so a later shift
  // move still has a start.
  if (focus_ >= count) focus_ = -1;
  if (anchor_ >= count) anchor_ = 0;
}

void CListSelection::Select(int32_t i, bool on) {
  // Ignoring a call that changes nothing keeps selectedCount_ equal to the number of set flags.
  if (i < 0 || i >= Count() || selected_[i] == on) return;
  selected_[i] = on;
  selectedCount_ += on ? 1 : -1;
}

void CListSelection::DeselectAll() {
  std::fill(selected_.begin(), selected_.end(), false);
  selectedCount_ = 0;
}

std::vector<int32_t> CListSelection::SelectedIndexes() const {
  std::vector<int32_t> out;
  out.reserve(static_cast<size_t>(selectedCount_));
  for (int32_t i = 0; i < Count(); ++i)
    if (selected_[i]) out.push_back(i);
  return out;
}

// Replaces the selection but leaves anchor_ alone, so repeated shift moves grow and shrink the
// range from the same start.
void CListSelection::SelectRange(int32_t first, int32_t last, int32_t focus) {
  DeselectAll();
  first = std::max(0, first);
  last = std::min(Count() - 1, last);
  for (int32_t i = first; i <= last; ++i) Select(i, true);
  Select(focus, true);
  SetFocus(focus);
}

void CListSelection::MoveFocus(int32_t t, bool shift, bool ctrl) {
  if (shift) {
    SelectRange(std::min(anchor_, t), std::max(anchor_, t), t);
  } else if (ctrl) {
    // Only the focus moves; selection and anchor stay.
    SetFocus(t);
  } else {
    DeselectAll();
    Select(t, true);
    SetFocus(t);
    anchor_ = t;
  }
}

bool CTypeAhead::Add(char32_t ch, bool ctrl, bool shift) {
  if (ch == 0) return false;
  // The buffer holds UTF-8; names are compared in the same form.
  if (ch < 0x80) {
    buffer_ += static_cast<char>(ch);
  } else if (ch < 0x800) {
    // For example U+00E9 becomes the bytes C3 A9.
    buffer_ += static_cast<char>(0xC0 | (ch >> 6));
    buffer_ += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    buffer_ += static_cast<char>(0xE0 | (ch >> 12));
    buffer_ += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    buffer_ += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    buffer_ += static_cast<char>(0xF0 | (ch >> 18));
    buffer_ += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    buffer_ += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    buffer_ += static_cast<char>(0x80 | (ch & 0x3F));
  }
  // The character is already in the buffer here; the result only tells whether it was a plain
  // ASCII letter or digit without ctrl or shift.
  if (ctrl || shift) return false;
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
}

int32_t FindByPrefix(std::string_view prefix, int32_t anchor, int32_t count,
                     const std::function<std::string_view(int32_t)>& nameAt) {
  if (prefix.empty() || count <= 0) return -1;
  auto matches = [&](int32_t i) {
    const std::string_view name = nameAt(i);
    return name.size() >= prefix.size() && platform::EqualsNoCase(name.substr(0, prefix.size()), prefix);
  };
  // Searching starts after the anchor and wraps: with count 5 and anchor 2 the order is 3, 4, 0,
  // 1. The anchor itself is not tried, so -1 comes back if it is the only match. An invalid anchor
  // gives one pass over all items.
  const int32_t start = (anchor >= 0 && anchor < count) ? anchor : -1;
  for (int32_t i = start + 1; i < count; ++i)
    if (matches(i)) return i;
  for (int32_t i = 0; i < start; ++i)
    if (matches(i)) return i;
  return -1;
}

}  // namespace browserui
