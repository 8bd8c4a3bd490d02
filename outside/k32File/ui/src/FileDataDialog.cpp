// The file information dialog: label and value rows and a close button.

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {
// The value of row i is control kFirstValue + i, for the tests that read it.
constexpr int kFirstValue = 1101;
}  // namespace

extern "C" void k32FileUiShowFileData(const char* title, int count, const char* const* labels,
                                      const char* const* values) {
  wxDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxID_ANY, wxString::FromUTF8(title ? title : ""));
  auto* grid = new wxFlexGridSizer(2, wxSize(12, 6));
  for (int i = 0; labels && values && i < count; ++i) {
    grid->Add(new wxStaticText(&dialog, wxID_ANY, wxString::FromUTF8(labels[i] ? labels[i] : "")));
    grid->Add(new wxStaticText(&dialog, kFirstValue + i, wxString::FromUTF8(values[i] ? values[i] : "")));
  }
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 0, wxEXPAND | wxALL, 12);
  top->Add(dialog.CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  dialog.SetSizerAndFit(top);
  dialog.CentreOnParent();
  dialog.ShowModal();
}
