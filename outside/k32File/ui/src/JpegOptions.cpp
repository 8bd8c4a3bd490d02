// The JPEG writer's options: quality, chroma sampling and the JFIF header.

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "platform/WinTypes.h"

namespace {
// Control numbers, for the tests that drive the dialog.
constexpr int kQualitySpin = 1001;
constexpr int kSamplingChoice = 1002;
constexpr int kJfifCheck = 1003;
}  // namespace

// The three pointers carry the starting values in and the chosen ones out. They are written only
// after OK, which returns 1; Cancel, or a null among them, returns 0 and leaves the caller's
// values as they were.
extern "C" int k32FileUiShowJpegOptions(int* quality, int* sample, int* jfif) {
  if (!quality || !sample || !jfif) return 0;
  wxDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxID_ANY, "JPEG Options");
  auto* grid = new wxFlexGridSizer(2, wxSize(8, 8));
  grid->Add(new wxStaticText(&dialog, wxID_ANY, "Quality (1 to 100):"), 0, wxALIGN_CENTER_VERTICAL);
  // The starting quality is brought into the spin control's range first: 0 shows as 1 and 250 as
  // 100.
  auto* spin = new wxSpinCtrl(&dialog, kQualitySpin, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxSP_ARROW_KEYS, 1, 100, *quality < 1 ? 1 : *quality > 100 ? 100 : *quality);
  grid->Add(spin, 0, wxEXPAND);
  grid->Add(new wxStaticText(&dialog, wxID_ANY, "Colour sampling:"), 0, wxALIGN_CENTER_VERTICAL);
  auto* sampling = new wxChoice(&dialog, kSamplingChoice);
  // The position in this list is the number passed in and out through sample, so the order of the
  // three entries must stay.
  sampling->Append("Full colour detail");
  sampling->Append("Half across");
  sampling->Append("Half across and down");
  // A number outside 0 to 2, say 5, selects the last entry.
  sampling->SetSelection(*sample >= 0 && *sample <= 2 ? *sample : 2);
  grid->Add(sampling, 0, wxEXPAND);
  auto* jfifBox = new wxCheckBox(&dialog, kJfifCheck, "Write a JFIF header");
  jfifBox->SetValue(*jfif != 0);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(grid, 0, wxEXPAND | wxALL, 10);
  top->Add(jfifBox, 0, wxLEFT | wxRIGHT, 10);
  top->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  dialog.SetSizerAndFit(top);
  dialog.CentreOnParent();
  // The controls belong to the dialog, which lives until the function returns, so they can still
  // be read after it closes.
  if (dialog.ShowModal() != wxID_OK) return 0;
  *quality = spin->GetValue();
  *sample = sampling->GetSelection() < 0 ? 2 : sampling->GetSelection();
  *jfif = jfifBox->GetValue() ? 1 : 0;
  return 1;
}
