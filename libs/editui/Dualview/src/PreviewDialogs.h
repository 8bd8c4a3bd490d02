#pragma once
// The two modal dialogs of the preview server: naming the settings before
// they go to the preset palette, and the full-size preview window that
// stands in for the settings dialog while the document shows the result.

#include <wx/window.h>

#include "kpibase/KpViewServer.h"

namespace dualview {

// Control numbers.
constexpr int IDC_ADD_PICTURE = 299;
constexpr int IDC_ADD_LABEL = 361;
constexpr int IDC_ADD_NAME = 336;
constexpr int IDC_ADD_HELP = 303;
constexpr int IDC_PREVIEW_UNDO = 382;
constexpr int IDC_PREVIEW_CONTINUE = 381;
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kPreviewTemplate = 499;

// Texts of the server.
constexpr UINT IDS_UNDO = 504;
constexpr UINT IDS_REDO = 505;
constexpr UINT IDS_UPDATE_STYLEBOX = 701;
constexpr UINT IDS_EFFECT_FAILED = 732;
constexpr UINT IDS_NAME_NEEDED = 738;
constexpr int kServerModuleId = 30201;
constexpr size_t kMaxPresetName = 259;

// A text of the server's string table.
wxString ServerString(UINT id);

// Runs the add dialog over `settings` (the settings dialog, or null); IDOK
// (1) or IDCANCEL (2).
int RunAddDialog(KPVIEWADDREQUEST& request, wxWindow* settings, HINSTANCE settingsModule);

// Runs the full-size preview window; 1 for OK or Continue, 0 for Cancel.
int RunPreviewWindow(wxWindow* owner, DSAIK32PCB* pcb, POINT* id);

// The window being shown, for tests.
wxWindow* OpenServerDialog();

}  // namespace dualview
