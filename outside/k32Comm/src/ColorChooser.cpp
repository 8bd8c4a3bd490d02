#include "k32Comm/ColorChooser.h"

#include <mutex>
#include <utility>

#include <wx/colordlg.h>
#include <wx/cmndata.h>

#include "platform/ui/Application.h"

namespace {

std::mutex g_runnerMutex;
k32comm::ColorDialogRunner g_runner;

}  // namespace

namespace k32comm {

ColorDialogRunner SetColorDialogRunner(ColorDialogRunner runner) {
  std::lock_guard<std::mutex> lock(g_runnerMutex);
  std::swap(g_runner, runner);
  return runner;
}

}  // namespace k32comm

extern "C" BOOL k32ChooseColor(HWND, COLORREF* colour) {
  if (!colour || !wxTheApp || !platform::ui::IsUiThread()) return FALSE;
  wxColourData data;
  data.SetChooseFull(true);
  data.SetColour(wxColour(GetRValue(*colour), GetGValue(*colour), GetBValue(*colour)));
  wxColourDialog dialog(nullptr, &data);
  k32comm::ColorDialogRunner runner;
  {
    std::lock_guard<std::mutex> lock(g_runnerMutex);
    runner = g_runner;
  }
  const int answer = runner ? runner(dialog) : dialog.ShowModal();
  if (answer != wxID_OK) return FALSE;
  const wxColour chosen = dialog.GetColourData().GetColour();
  if (!chosen.IsOk()) return FALSE;
  *colour = RGB(chosen.Red(), chosen.Green(), chosen.Blue());
  return TRUE;
}
