#pragma once
// Windows made from a resource library's numbered resources: dialog
// templates (XRC wxDialog objects named by their number, controls named by
// their numbers), page templates (wxPanel objects, or dialog templates used
// as pages), menus (wxMenuBar or wxMenu objects named by their number, items
// named by their command numbers), accelerator tables, bitmaps and icons.
// User-interface thread only. A missing resource gives false / null / an
// invalid object with the last error set, never a log window or a crash.

#include <memory>
#include <span>
#include <string>

#include <wx/accel.h>
#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>

#include "platform/ResourceLibrary.h"

class wxDialog;
class wxPanel;
class wxWindow;
class wxMenu;
class wxMenuBar;

namespace platform {

// XRC class of the template named `id` ("wxDialog", "wxPanel", "wxMenuBar",
// ...), or "" when the library has none.
std::string ResourceTemplateClass(HINSTANCE lib, UINT id);

// Creates `dlg` (constructed but not yet created) from dialog template `id`.
bool LoadDialogTemplate(HINSTANCE lib, UINT id, wxDialog* dlg, wxWindow* parent);
// The same for a template named by a word instead of a number.
bool LoadDialogTemplate(HINSTANCE lib, const std::string& name, wxDialog* dlg, wxWindow* parent);
// Creates `panel` from page template `id` (a wxPanel, or a wxDialog's content).
bool LoadPanelTemplate(HINSTANCE lib, UINT id, wxPanel* panel, wxWindow* parent);

// Menu bar `id` (the caller owns it), or null.
wxMenuBar* LoadMenuBar(HINSTANCE lib, UINT id);
// Popup menu: submenu `sub` of menu bar `id`, or menu `id` itself; null when missing.
std::unique_ptr<wxMenu> LoadPopupMenu(HINSTANCE lib, UINT id, int sub = 0);

// Accelerators: wx entries for the Windows-shaped ones.
bool AccelToEntry(const ACCEL& a, wxAcceleratorEntry& out);
wxAcceleratorTable MakeAcceleratorTable(std::span<const ACCEL> entries);
// Table `id` (not IsOk() when missing).
wxAcceleratorTable LoadAcceleratorTable(HINSTANCE lib, UINT id);

// Bitmaps and icons by number (not IsOk() when missing or undecodable).
// LoadResourceImage needs no display.
wxImage LoadResourceImage(HINSTANCE lib, uint32_t type, UINT id);
wxBitmap LoadResourceBitmap(HINSTANCE lib, UINT id);
wxIcon LoadResourceIcon(HINSTANCE lib, UINT id);

}  // namespace platform
