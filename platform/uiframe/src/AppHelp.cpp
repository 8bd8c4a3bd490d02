/*
 * Answers the help key by pressing the window's own Help button when a usable one is found, and
 * otherwise by opening the program's help file at the given topic.
 */
#include "platform/uiframe/AppHelp.h"

#include <wx/button.h>
#include <wx/window.h>

#include "platform/HelpFile.h"
#include "platform/KnownFolders.h"

namespace platform::uiframe {

namespace {

// Depth-first search in child order. Top-level children are skipped, so a dialog's button never
// answers for its parent window.
wxWindow* FindHelpButtonBelow(wxWindow* window) {
  for (wxWindow* child : window->GetChildren()) {
    if (child->IsTopLevel()) continue;
    if (auto* button = dynamic_cast<wxButton*>(child)) {
      // A label of "&Help" matches once its mnemonic is removed; a hidden or disabled button is
      // passed over.
      if (wxControl::RemoveMnemonics(button->GetLabel()) == "Help" && button->IsShownOnScreen() &&
          button->IsEnabled())
        return button;
      continue;
    }
    if (wxWindow* found = FindHelpButtonBelow(child)) return found;
  }
  return nullptr;
}

}  // namespace

bool ShowAppHelp(unsigned long topic) {
  return platform::ShowHelpFile(platform::ProgramFolder(), std::string(kAppHelpFile) + " >d", topic);
}

bool ShowAppHelpPopup(unsigned long topic) {
  return platform::ShowHelpPopup(platform::ProgramFolder(), std::string(kAppHelpFile) + " >d", topic);
}

wxWindow* FindHelpButton(wxWindow* window) { return window ? FindHelpButtonBelow(window) : nullptr; }

void HelpKeyPressed(wxWindow* window, unsigned long topic) {
  if (wxWindow* button = FindHelpButton(window)) {
    // Processed at once, so the button's handlers have run when this returns.
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    return;
  }
  ShowAppHelp(topic);
}

}  // namespace platform::uiframe
