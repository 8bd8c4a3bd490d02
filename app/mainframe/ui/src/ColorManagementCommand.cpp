/*
 * Keeps the user's colour management choices in the settings store and applies them to the
 * display. The command reads the stored values into a COLORMATCHSETUP, lets the dialog edit it,
 * writes the result back and then applies what is stored, so the store is the link between editing
 * and applying. The same apply step runs when the command object is constructed, so stored choices
 * take effect before the dialog is ever opened.
 */
#include "mainframeui/ColorManagementCommand.h"

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/filepicker.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "mainframe/BrowseSession.h"
#include "mainframeui/CommandWindow.h"
#include "platform/ui/Messages.h"
#include "platform/ui/MonitorProfile.h"
#include "platform/ui/WindowSystem.h"
#include "settings/SettingsStore.h"
#include "vmbBuf/vmbBuf.h"

namespace colormatch {

// Both bits are cleared from the base word first, so each ends up set only when its argument is
// nonzero: (0, 0) gives neither bit and (1, 0) gives only kFlagDisableIcm.
DWORD FlagsOfSettings(int disableIcm, int proofing) {
  // The base word carries the proofing bit; the stored choice decides it.
  DWORD flags = kBaseFlags & ~(kFlagDisableIcm | kFlagProofing);
  if (disableIcm) flags |= kFlagDisableIcm;
  if (proofing) flags |= kFlagProofing;
  return flags;
}

// Returns TRUE only after OK, and setup is written only then; Cancel leaves it as it was passed
// in. The controls are children of the dialog on the stack, which destroys them on return.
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
  auto* monitor = new wxFilePickerCtrl(&dlg, kIdMonitorProfile, wxString::FromUTF8(setup->monitorProfile),
                                      wxString::FromUTF8("Monitor profile"),
                                      wxString::FromUTF8("ICC profiles (*.icc;*.icm)|*.icc;*.ICC;*.icm;*.ICM|All files|*"),
                                      wxDefaultPosition, wxSize(360, -1),
                                      wxFLP_OPEN | wxFLP_FILE_MUST_EXIST | wxFLP_USE_TEXTCTRL);
  off->SetValue((setup->dwFlags & kFlagDisableIcm) != 0);
  proof->SetValue((setup->dwFlags & kFlagProofing) != 0);
  sizer->Add(off, 0, wxALL, 8);
  sizer->Add(proof, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
  // Wayland gives programs no way to read the screen's profile: there an
  // empty choice means sRGB, and the user is told so.
  const char* monitorLabel = platform::ui::OnWayland()
                                 ? "&Monitor profile (empty: sRGB; on Wayland the desktop's own cannot be read):"
                                 : "&Monitor profile (empty: the desktop's own):";
  sizer->Add(new wxStaticText(&dlg, wxID_ANY, wxString::FromUTF8(monitorLabel)), 0, wxLEFT | wxRIGHT, 8);
  sizer->Add(monitor, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  sizer->Add(dlg.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  dlg.SetSizerAndFit(sizer);
  if (dlg.ShowModal() != wxID_OK) return FALSE;
  // Other bits in dwFlags pass through unchanged; only the two shown as check boxes are replaced.
  DWORD flags = setup->dwFlags & ~(kFlagDisableIcm | kFlagProofing);
  if (off->GetValue()) flags |= kFlagDisableIcm;
  if (proof->GetValue()) flags |= kFlagProofing;
  setup->dwFlags = flags;
  // An empty path is a valid result: once stored, it makes ApplyStoredColorMatch fall back to the
  // desktop's profile.
  setup->monitorProfile = monitor->GetPath().utf8_string();
  return TRUE;
}

BOOL ApplyStoredColorMatch() {
  CSettingsStore store;
  const std::string profile = store.GetString(kSection, kMonitorProfile, "");
  const DWORD flags =
      FlagsOfSettings(store.GetInt(kSection, kDisableIcm, 0), store.GetInt(kSection, kEnableProofing, 0));
  if (!profile.empty()) return gfnSetDisplayColorMatch(flags, profile.c_str());
  // No profile of the user's own: the desktop's, else sRGB (shown as it is).
  const std::string desktop = platform::ui::DesktopMonitorProfile();
  // The profile goes as raw bytes with an explicit length, since binary data can hold zeros. The
  // pointer is into a local string and is valid only until this function returns.
  return gfnSetDisplayColorMatchProfile(flags, reinterpret_cast<const BYTE*>(desktop.data()), desktop.size());
}

}  // namespace colormatch

CColorManagementCommand::CColorManagementCommand(CBrowseSession& session, CCommandWindow& window) : CFrameCommands(session, window) {
  OnCommand(colormatch::kCmdColorManagement, [this] { RunColorManagement(); });
  OnUpdateCommandUI(colormatch::kCmdColorManagement, [](CCmdUI* ui) { ui->Enable(TRUE); });
  colormatch::ApplyStoredColorMatch();
}

void CColorManagementCommand::RunColorManagement() {
  using namespace colormatch;
  CSettingsStore store;
  COLORMATCHSETUP setup;
  setup.dwFlags = FlagsOfSettings(store.GetInt(kSection, kDisableIcm, 0), store.GetInt(kSection, kEnableProofing, 0));
  setup.monitorProfile = store.GetString(kSection, kMonitorProfile, "");
  // Cancel ends here, before the first write, so the store and the display stay as they were.
  if (!gfnColorMatchUI(Owner().WindowHandle(), &setup)) return;
  store.WriteInt(kSection, kDisableIcm, (setup.dwFlags & kFlagDisableIcm) ? 1 : 0);
  store.WriteInt(kSection, kEnableProofing, (setup.dwFlags & kFlagProofing) ? 1 : 0);
  store.WriteString(kSection, kMonitorProfile, setup.monitorProfile.c_str());
  // Reads its values from the store, not from setup, so it must follow the three writes.
  ApplyStoredColorMatch();
  // Pictures on screen are shown again in the new colours.
  for (wxWindow* w : wxTopLevelWindows) w->Refresh();
}
