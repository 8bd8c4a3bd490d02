#include "KAboutbox/AboutBox.h"

#include <mutex>
#include <utility>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"

namespace {

std::mutex g_mutex;
kaboutbox::AboutBoxRunner g_runner;

wxString Text(const char* s) { return wxString::FromUTF8(s ? s : ""); }

}  // namespace

namespace kaboutbox {

AboutBoxRunner SetAboutBoxRunner(AboutBoxRunner runner) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::swap(g_runner, runner);
  return runner;
}

}  // namespace kaboutbox

extern "C" int ShowAboutBox(HWND, const ABOUTDLGINFO* info) {
  if (!info || info->cbSize != sizeof *info) return 0;
  if (!wxTheApp || !platform::ui::IsUiThread()) return 0;
  wxDialog dialog(nullptr, wxID_ANY, "About " + Text(info->pszProduct));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* product = new wxStaticText(&dialog, wxID_ANY, Text(info->pszProduct));
  wxFont big = product->GetFont();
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
  kaboutbox::AboutBoxRunner runner;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    runner = g_runner;
  }
  if (runner)
    runner(dialog);
  else
    dialog.ShowModal();
  return IDOK;
}
