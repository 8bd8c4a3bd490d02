#include "mainframeui/ColorManagementCommand.h"

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

#include "mainframeui/CommandHost.h"
#include "platform/ui/Messages.h"
#include "settings/SettingsStore.h"

namespace colormatch {

DWORD FlagsOfSettings(int disableIcm, int proofing) {
  // The base word carries the proofing bit; the stored choice decides it.
  DWORD flags = kBaseFlags & ~(kFlagDisableIcm | kFlagProofing);
  if (disableIcm) flags |= kFlagDisableIcm;
  if (proofing) flags |= kFlagProofing;
  return flags;
}

BOOL gfnColorMatchUI(HWND owner, COLORMATCHSETUP* setup) {
  if (!setup) return FALSE;
  wxWindow* parent = owner ? platform::ui::GetHandleWindow(owner) : nullptr;
  wxDialog dlg(parent, wxID_ANY,
               wxString::FromUTF8("Colour Management"));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* off = new wxCheckBox(&dlg, kIdDisableIcm,
                             wxString::FromUTF8("&Turn colour management off"));
  auto* proof = new wxCheckBox(
      &dlg, kIdProofing, wxString::FromUTF8("&Proof colours as the printer prints them"));
  off->SetValue((setup->dwFlags & kFlagDisableIcm) != 0);
  proof->SetValue((setup->dwFlags & kFlagProofing) != 0);
  sizer->Add(off, 0, wxALL, 8);
  sizer->Add(proof, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
  sizer->Add(dlg.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  dlg.SetSizerAndFit(sizer);
  if (dlg.ShowModal() != wxID_OK) return FALSE;
  DWORD flags = setup->dwFlags & ~(kFlagDisableIcm | kFlagProofing);
  if (off->GetValue()) flags |= kFlagDisableIcm;
  if (proof->GetValue()) flags |= kFlagProofing;
  setup->dwFlags = flags;
  return TRUE;
}

}  // namespace colormatch

CColorManagementCommand::CColorManagementCommand(CCommandHost& frame) : CFrameCommands(frame) {
  OnCommand(colormatch::kCmdColorManagement, [this] { RunColorManagement(); });
  OnUpdateCommandUI(colormatch::kCmdColorManagement, [](CCmdUI* ui) { ui->Enable(TRUE); });
}

void CColorManagementCommand::RunColorManagement() {
  using namespace colormatch;
  CSettingsStore store;
  COLORMATCHSETUP setup;
  setup.dwFlags = FlagsOfSettings(store.GetInt(kSection, kDisableIcm, 0), store.GetInt(kSection, kEnableProofing, 0));
  if (!gfnColorMatchUI(Frame().GetSafeHwnd(), &setup)) return;
  store.WriteInt(kSection, kDisableIcm, (setup.dwFlags & kFlagDisableIcm) ? 1 : 0);
  store.WriteInt(kSection, kEnableProofing, (setup.dwFlags & kFlagProofing) ? 1 : 0);
}
