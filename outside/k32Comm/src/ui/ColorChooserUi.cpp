// The colour dialog of k32ChooseColor.

#include <type_traits>

#include <wx/cmndata.h>
#include <wx/colordlg.h>

#include "../DialogEntryPoints.h"
#include "platform/ui/Application.h"

// Writes *colour only after the dialog ended with OK and gave a valid colour, so any FALSE leaves
// the caller's value as it was.
extern "C" BOOL k32CommUiChooseColor(HWND, COLORREF* colour) {
  if (!colour || !wxTheApp || !platform::ui::IsUiThread()) return FALSE;
  wxColourData data;
  data.SetChooseFull(true);
  data.SetColour(wxColour(GetRValue(*colour), GetGValue(*colour), GetBValue(*colour)));
  wxColourDialog dialog(nullptr, &data);
  if (dialog.ShowModal() != wxID_OK) return FALSE;
  const wxColour chosen = dialog.GetColourData().GetColour();
  if (!chosen.IsOk()) return FALSE;
  *colour = RGB(chosen.Red(), chosen.Green(), chosen.Blue());
  return TRUE;
}

// Ties this function's signature to the pointer type K32COMMUI_CHOOSECOLOR: changing one alone
// stops the build.
static_assert(std::is_same_v<decltype(&k32CommUiChooseColor), K32COMMUI_CHOOSECOLOR>);
