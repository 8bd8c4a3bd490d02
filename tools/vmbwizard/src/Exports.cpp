// The task wizard's three exports.

#include <wx/msgdlg.h>

#include "WizardSheet.h"
#include "platform/Export.h"
#include "platform/ResourceLibrary.h"
#include "res/vmbwizard_RES.h"
#include "vmbwizard/VmbWizard.h"

using namespace wizard;

extern "C" VMB_EXPORT int keasywizard(int hostId, HWND host, WizardQueryProc query) {
  // An empty text is taken to mean that the resources did not load. Leaving here, before Easy(),
  // keeps the lifecycle from recording a sheet as shown.
  if (Text(res::vmbwizard_RES::text::WhatDoYouWant).empty()) {
    wxMessageBox("Load Vmb_Res.dll fail!");
    return 0;
  }
  // A reference, so that the assignment further down also updates the pointer the other two
  // exports read.
  CWizardSheet*& sheet = CurrentSheet();
  // With no sheet the state must be None before Easy() is asked; a stale Shown or Hidden would
  // lead to a case that dereferences the null pointer.
  if (!sheet) Lifecycle().Destroyed();
  switch (Lifecycle().Easy()) {
    case WizardLifecycle::Show::Reshow:
      sheet->PlaceOverHost();
      sheet->SwitchPage(kStartPage);
      sheet->Iconize(false);
      sheet->Show();
      sheet->Raise();
      return 1;
    case WizardLifecycle::Show::ShowAsIs:
      sheet->Iconize(false);
      sheet->Show();
      sheet->Raise();
      return 1;
    case WizardLifecycle::Show::Create: break;
  }
  // Only this process's own sheet counts; one that was closed is already
  // on its way out and forgotten.
  sheet = new CWizardSheet(hostId, host, query);
  sheet->PlaceOverHost();
  sheet->Show();
  return 1;
}

extern "C" VMB_EXPORT int kenablewizard() {
  CWizardSheet* sheet = CurrentSheet();
  if (!sheet || !Lifecycle().Exists()) return 0;
  sheet->Enable();
  sheet->Raise();
  return 1;
}

extern "C" VMB_EXPORT int kdestorywizard() {
  CWizardSheet* sheet = CurrentSheet();
  if (!sheet || !Lifecycle().Exists()) return 0;
  sheet->Destroy();
  return 1;
}
