#include "KAboutbox/AboutBox.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"

namespace {

// A null text becomes an empty string, so a record with missing texts can still be shown.
wxString Text(const char* s) { return wxString::FromUTF8(s ? s : ""); }

}  // namespace

extern "C" int ShowAboutBox(HWND, const ABOUTDLGINFO* info) {
  // The size doubles as the mark of a filled record: a zeroed one has 0 here and is refused.
  if (!info || info->cbSize != sizeof *info) return 0;
  if (!wxTheApp || !platform::ui::IsUiThread()) return 0;
  wxDialog dialog(nullptr, wxID_ANY, "About " + Text(info->pszProduct));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* product = new wxStaticText(&dialog, wxID_ANY, Text(info->pszProduct));
  wxFont big = product->GetFont();
  // Integer arithmetic rounds down: 9 points become 13.
  big.SetPointSize(big.GetPointSize() * 3 / 2);
  big.MakeBold();
  product->SetFont(big);
  sizer->Add(product, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxTOP, 16);
  sizer->Add(new wxStaticText(&dialog, wxID_ANY, "Version " + Text(info->pszVersion)), 0,
             wxALIGN_CENTER | wxALL, 6);
  sizer->Add(new wxStaticText(&dialog, wxID_ANY, Text(info->pszCopyright)), 0,
             wxALIGN_CENTER | wxLEFT | wxRIGHT, 16);
  sizer->Add(new wxButton(&dialog, wxID_OK), 0, wxALIGN_CENTER | wxALL, 12);
  dialog.SetSizerAndFit(sizer);
  dialog.Centre();
  dialog.ShowModal();
  return IDOK;
}
