// What a window shows badly: controls outside the window that holds them,
// and labels given less room than their text needs (cut, or at a larger
// desktop text size under the next control).
#include <algorithm>
#include <sstream>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/control.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>

#include "vmbuitest/UiTest.h"

namespace vmbuitest {

namespace {

// The room the control's label needs (nothing for controls without one).
// A button needs its text and a little padding (its usual size is wider
// than that and may be given less); a text in a sizer grows as tall as
// the lines it is wrapped into, so it only needs room for its longest word;
// a text placed by a template needs room for its lines wrapped at its
// width; a check box or radio button needs its whole best size.
wxSize LabelNeeds(wxWindow* w) {
  const wxString label = w->GetLabel();
  if (label.empty()) return {};
  const wxString shown = wxControl::RemoveMnemonics(label);
  if (dynamic_cast<wxButton*>(w)) {
    // A picture button's template label is the address of its picture
    // (digits and punctuation), which the window replaces.
    if (std::none_of(label.begin(), label.end(), [](wxUniChar c) { return wxIsalpha(c); })) return {};
    // A button fitted to its text has none to spare.
    const int padding = w->HasFlag(wxBU_EXACTFIT) ? 0 : 12;
    const wxSize text = w->GetTextExtent(shown);
    return {text.x + padding, text.y + padding / 3};
  }
  if (dynamic_cast<wxCheckBox*>(w) || dynamic_cast<wxRadioButton*>(w)) return w->GetBestSize();
  if (!dynamic_cast<wxStaticText*>(w) || w->HasFlag(wxST_ELLIPSIZE_START | wxST_ELLIPSIZE_MIDDLE | wxST_ELLIPSIZE_END))
    return {};
  const int width = w->GetSize().x;
  int widest = 0, lines = 0, lineHeight = 0;
  wxStringTokenizer paragraphs(shown, "\n", wxTOKEN_RET_EMPTY_ALL);
  while (paragraphs.HasMoreTokens()) {
    wxString line;
    ++lines;
    wxStringTokenizer words(paragraphs.GetNextToken(), " ");
    while (words.HasMoreTokens()) {
      const wxString word = words.GetNextToken();
      const wxSize extent = w->GetTextExtent(word);
      lineHeight = std::max(lineHeight, extent.y);
      widest = std::max(widest, extent.x);
      const wxString joined = line.empty() ? word : line + " " + word;
      if (!line.empty() && w->GetTextExtent(joined).x > width) {
        ++lines;
        line = word;
      } else {
        line = joined;
      }
    }
  }
  if (lineHeight == 0) lineHeight = w->GetTextExtent("Ag").y;
  if (w->GetContainingSizer()) return {widest, 0};
  return {widest, lines * lineHeight};
}

// The controls under `parent` that lie outside it, or with `labels` those
// with too little room for their label.
void FindFaults(wxWindow* parent, const std::string& path, bool labels, std::vector<std::string>& faults) {
  const wxRect inside(wxPoint(0, 0), parent->GetClientSize());
  for (wxWindow* w : parent->GetChildren()) {
    if (!w->IsShown() || w->IsTopLevel()) continue;
    const std::string name =
        path + "/" + std::to_string(w->GetId()) + " " + wxString(w->GetClassInfo()->GetClassName()).ToStdString();
    const wxRect r = w->GetRect();
    if (!labels && !inside.Contains(r)) {
      std::ostringstream s;
      s << name << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height << " outside " << inside.width
        << "x" << inside.height;
      faults.push_back(s.str());
    }
    if (labels) {
      const wxSize need = LabelNeeds(w);
      if (need.x > r.width || need.y > r.height) {
        std::ostringstream s;
        s << name << " \"" << w->GetLabel().ToStdString() << "\" needs " << need.x << "x" << need.y << ", has "
          << r.width << "x" << r.height;
        faults.push_back(s.str());
      }
    }
    FindFaults(w, name, labels, faults);
  }
}

}  // namespace

std::vector<std::string> ControlsOutside(wxWindow* window, const std::string& where) {
  std::vector<std::string> faults;
  FindFaults(window, where, false, faults);
  return faults;
}

std::vector<std::string> CutLabels(wxWindow* window, const std::string& where) {
  std::vector<std::string> faults;
  FindFaults(window, where, true, faults);
  return faults;
}

}  // namespace vmbuitest
