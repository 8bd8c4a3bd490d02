/*
 * Builds a dialog with one row per scanner option and reports the values the user changed. The
 * constructor makes a list or a text field for each option and remembers it under the option's
 * index; Changed walks the same indexes and compares the controls with the original values.
 * ShowScanOptions fetches the options, runs the dialog and, after OK, sends only the differences
 * to the scan library.
 */
#include "scanui/ScanOptionsDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace scanui {
namespace {
constexpr int kFieldWidth = 180;
constexpr int kMaxVisibleRows = 14;
}  // namespace

CScanOptionsDlg::CScanOptionsDlg(wxWindow* parent, std::vector<K32SCANOPTION> options)
    : wxDialog(parent, wxID_ANY, "Scanner Options", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      options_(std::move(options)) {
  auto* scroller = new wxScrolledWindow(this, wxID_ANY);
  auto* grid = new wxFlexGridSizer(2, FromDIP(6), FromDIP(10));
  grid->AddGrowableCol(1);
  // Loops over the member, since the parameter has been moved from. Each row adds one entry to
  // both choices_ and fields_, one of them null, so that index i means the same option in all
  // three vectors.
  for (const K32SCANOPTION& o : options_) {
    grid->Add(new wxStaticText(scroller, wxID_ANY, wxString::FromUTF8(o.title) + ":"), 0, wxALIGN_CENTER_VERTICAL);
    if (!o.choices.empty()) {
      auto* choice = new wxChoice(scroller, wxID_ANY);
      // Only the shown words differ for a boolean: position 0 reads "No" and 1 reads "Yes", but
      // the value is still taken from o.choices at that position, so the "off" value must come
      // first.
      if (o.boolean) {
        choice->Append("No");
        choice->Append("Yes");
      } else {
        for (const std::string& c : o.choices) choice->Append(wxString::FromUTF8(c));
      }
      const auto at = std::find(o.choices.begin(), o.choices.end(), o.value);
      // A value that is not in the list leaves nothing selected, and Changed then treats the
      // option as unchanged.
      if (at != o.choices.end()) choice->SetSelection(static_cast<int>(at - o.choices.begin()));
      choice->SetMinSize(wxSize(FromDIP(kFieldWidth), -1));
      grid->Add(choice, 1, wxEXPAND);
      choices_.push_back(choice);
      fields_.push_back(nullptr);
    } else {
      auto* field = new wxTextCtrl(scroller, wxID_ANY, wxString::FromUTF8(o.value));
      field->SetMinSize(wxSize(FromDIP(kFieldWidth), -1));
      grid->Add(field, 1, wxEXPAND);
      choices_.push_back(nullptr);
      fields_.push_back(field);
    }
  }
  auto* inner = new wxBoxSizer(wxVERTICAL);
  inner->Add(grid, 1, wxEXPAND | wxALL, FromDIP(10));
  scroller->SetSizer(inner);
  scroller->SetScrollRate(0, FromDIP(10));
  const wxSize full = inner->GetMinSize();
  // The lower limit of 1 avoids a division by zero when there are no options. For 20 rows 600
  // pixels high in all, a row is 30 and the area asks for 14 * 30 = 420; the rest is scrolled.
  const int rowHeight = full.y / std::max<int>(1, static_cast<int>(options_.size()));
  scroller->SetMinSize(wxSize(full.x + FromDIP(20), std::min(full.y, rowHeight * kMaxVisibleRows)));

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(scroller, 1, wxEXPAND);
  top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, FromDIP(10));
  SetSizerAndFit(top);
}

std::vector<K32SCANOPTION> CScanOptionsDlg::Changed() const {
  std::vector<K32SCANOPTION> out;
  for (size_t i = 0; i < options_.size(); ++i) {
    std::string now = options_[i].value;
    if (choices_[i] && choices_[i]->GetSelection() != wxNOT_FOUND)
      now = options_[i].choices[static_cast<size_t>(choices_[i]->GetSelection())];
    else if (fields_[i])
      now = fields_[i]->GetValue().utf8_string();
    if (now != options_[i].value) {
      K32SCANOPTION o = options_[i];
      o.value = now;
      out.push_back(std::move(o));
    }
  }
  return out;
}

// TRUE means that OK was pressed, even if no value differed.
BOOL ShowScanOptions(wxWindow* parent) {
  std::vector<K32SCANOPTION> options;
  if (!k32ScanGetOptions(&options)) return FALSE;
  CScanOptionsDlg dialog(parent, std::move(options));
  if (dialog.ShowModal() != wxID_OK) return FALSE;
  for (const K32SCANOPTION& o : dialog.Changed()) k32ScanSetOption(o.name.c_str(), o.value.c_str());
  return TRUE;
}

}  // namespace scanui
