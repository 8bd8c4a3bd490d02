/*
 * Keeps text and windows within the room they have. WrapText breaks text into lines by the pixel
 * width the given window measures, and KeepOnScreen shrinks, then moves, a top-level window into
 * its display's client area.
 */
#include "platform/ui/ScreenFit.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/toplevel.h>

namespace platform::ui {

wxString WrapText(const wxWindow* window, const wxString& text, int width) {
  auto fits = [&](const wxString& line) { return window->GetTextExtent(line).GetWidth() <= width; };
  wxString out, line, word;
  auto endLine = [&] {
    if (!out.empty()) out += '\n';
    out += line;
    line.clear();
  };
  auto addWord = [&] {
    if (word.empty()) return;
    const wxString joined = line.empty() ? word : line + ' ' + word;
    if (fits(joined)) {
      line = joined;
      word.clear();
      return;
    }
    if (!line.empty()) endLine();
    while (word.length() > 1 && !fits(word)) {
      // The longest head that fits, cut after its last separator if it has one.
      size_t n = 1;
      while (n < word.length() && fits(word.Left(n + 1))) ++n;
      // If the longest fitting head of "/usr/share" is "/usr/sh", the cut falls after "/usr/". A
      // slash at position 0 is passed over, as it would leave a line of "/" alone.
      const size_t slash = word.Left(n).find_last_of('/');
      if (slash != wxString::npos && slash > 0) n = slash + 1;
      line = word.Left(n);
      endLine();
      word = word.Mid(n);
    }
    line = word;
    word.clear();
  };
  bool any = false;
  for (wxUniChar c : text) {
    any = true;
    if (c == '\n') {
      addWord();
      endLine();
    } else if (c == ' ') {
      addWord();
    } else {
      word += c;
    }
  }
  addWord();
  if (!line.empty() || (any && text.Last() == '\n')) endLine();
  return out;
}

void KeepOnScreen(wxTopLevelWindow* window) {
  if (!window) return;
  const int index = wxDisplay::GetFromWindow(window);
  const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
  wxRect r = window->GetRect();
  if (r.width > area.width || r.height > area.height) {
    r.width = std::min(r.width, area.width);
    r.height = std::min(r.height, area.height);
    window->SetSize(r.GetSize());
  }
  // The shrinking above keeps the upper bound from falling below the lower one, which std::clamp
  // requires. In an area 1920 wide starting at 0, a window 400 wide gets x 1520 at most.
  r.x = std::clamp(r.x, area.x, area.GetRight() + 1 - r.width);
  r.y = std::clamp(r.y, area.y, area.GetBottom() + 1 - r.height);
  if (r.GetPosition() != window->GetPosition()) window->Move(r.GetPosition());
}

}  // namespace platform::ui
