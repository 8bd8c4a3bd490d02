#include "scanui/ScanSourceChooser.h"

#include "scanui/SaveFormatDlg.h"

#include <wx/app.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>

#include <algorithm>

#include <cstring>

namespace scanui {
namespace {
constexpr int kVisibleRows = 8;
constexpr int kListWidth = 280;
}  // namespace

int ChooseScanSource(const K32SCANSOURCE* list, int count, const char* current) {
  if (!list || count < 1) return -1;
  wxArrayString names;
  int selected = 0;
  for (int i = 0; i < count; ++i) {
    // Entries are zero-terminated within their field; read no further.
    const size_t len = strnlen(list[i].name, K32SCAN_NAME_CHARS);
    names.Add(wxString::FromUTF8(list[i].name, len));
    if (current && std::strncmp(current, list[i].name, K32SCAN_NAME_CHARS) == 0) selected = i;
  }
  wxSingleChoiceDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, "Choose the scanner to use:",
                              "Select Source", names);
  dialog.SetSelection(selected);
  // Room for every source up to eight, and for the longest name.
  for (wxWindow* child : dialog.GetChildren())
    if (auto* listBox = dynamic_cast<wxListBox*>(child)) {
      const int rows = std::min(count, kVisibleRows) + 1;
      listBox->SetMinSize(wxSize(dialog.FromDIP(kListWidth), rows * listBox->GetCharHeight() * 3 / 2));
    }
  dialog.Fit();
  return dialog.ShowModal() == wxID_OK ? dialog.GetSelection() : -1;
}

void InstallScanSourceChooser() {
  k32ScanSetChooser(ChooseScanSource);
  // The acquisition's other question, the file format of its pages.
  InstallSaveFormatDialog();
}

}  // namespace scanui
