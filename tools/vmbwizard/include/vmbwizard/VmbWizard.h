#pragma once
// The task wizard library's exports. The host loads "vmbwizard" at run
// time and binds keasywizard by name; the wizard then posts the host's
// commands to `host` and asks it about its state through `query`.

#include "platform/WinTypes.h"
#include "vmbwizard/WizardLogic.h"

extern "C" {
// Shows the wizard (made when there is none, at page 0 again when the user
// hid it, as it was when shown); 1 when shown, 0 when it could not be made.
int keasywizard(int hostId, HWND host, wizard::WizardQueryProc query);
// 1 when a wizard exists (it is brought to the front), else 0.
int kenablewizard();
// 1 when a wizard existed and was destroyed, else 0.
int kdestorywizard();
}

namespace wizard {
using EasyWizardFn = int (*)(int, HWND, WizardQueryProc);
constexpr char kLibraryName[] = "vmbwizard";
constexpr char kEasyWizardExport[] = "keasywizard";
// The wizard's window's name among the host's windows.
constexpr char kSheetName[] = "TaskWizard";
}  // namespace wizard
