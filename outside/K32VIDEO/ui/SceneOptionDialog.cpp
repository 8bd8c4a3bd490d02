// The scene detection options: how much of the picture must change from one
// frame to the next for a new scene to start.

#include <wx/spinctrl.h>
#include <wx/wx.h>

#include "K32VIDEO/K32Video.h"
#include "platform/MessageBoxCodes.h"

namespace {
// The threshold field.
constexpr int kThresholdId = 1001;
}  // namespace

extern "C" int kVideoShowSceneOptionDB(HWND /*owner*/, KVIDEOFILEINFO* /*info*/, int) {
  const int now = kVideoGetSceneThreshold();
  wxDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxID_ANY, "Scene Detection Options");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(&dialog, wxID_ANY,
                              "A new scene starts where this share of the picture changes\n"
                              "its brightness from one frame to the next (lower finds more scenes):"),
             0, wxALL, 10);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* spin = new wxSpinCtrl(&dialog, kThresholdId, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                              99, now);
  row->Add(spin, 0, wxALIGN_CENTER_VERTICAL);
  row->Add(new wxStaticText(&dialog, wxID_ANY, "%"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
  sizer->Add(row, 0, wxLEFT | wxRIGHT, 10);
  // The buttons carry the system's own numbers, as every dialog here does.
  auto* buttons = new wxStdDialogButtonSizer;
  auto* ok = new wxButton(&dialog, IDOK, "OK");
  ok->SetDefault();
  buttons->SetAffirmativeButton(ok);
  buttons->SetCancelButton(new wxButton(&dialog, IDCANCEL, "Cancel"));
  buttons->Realize();
  dialog.SetAffirmativeId(IDOK);
  dialog.SetEscapeId(IDCANCEL);
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 10);
  dialog.SetSizerAndFit(sizer);
  if (dialog.ShowModal() != IDOK || spin->GetValue() == now) return 0;
  return kVideoSetSceneThreshold(spin->GetValue()) ? 1 : 0;
}
