#pragma once
// The window layer of the effect settings library: its resource library,
// the parameter dialogs (installed as the core's dialog runner at load) and
// the message boxes the dialogs share.

#include <memory>
#include <string>

#include "kpibase/KpViewServer.h"
#include "k32FeUI_s/EffectDialogHost.h"

class wxWindow;
class wxDialog;

namespace k32feui {

// The library's texts and dialog templates ("k32FeUIRes" in the program folder).
HINSTANCE EffectResources();
std::string EffectString(UINT id, const char* fallback);
// The tips of a settings dialog's preview, Stylebox and pick buttons; the
// pick button is hidden unless several objects are selected.
void AddEffectButtonTips(wxWindow* dialog, bool severalObjects);
// The owner window of a dialog: `parent` when it names a live window.
wxWindow* OwnerWindow(HWND parent);

// Runs the parameter dialog of effect `index` on `record` (the runner).
INT_PTR RunEffectDialog(int index, HWND parent, tagKPVIEWPARAM* record);
// The Custom Filter dialog (effect 4).
INT_PTR RunCustomFilterDialog(HWND parent, tagKPVIEWPARAM* record);
// The Custom Effect dialog (effect 22).
INT_PTR RunCustomEffectDialog(HWND parent, tagKPVIEWPARAM* record);
// The Warp with Grid dialog (effect 23); its OK applies the warp itself.
INT_PTR RunWarpDialog(HWND parent, tagKPVIEWPARAM* record);
// The Duotone dialog (effect 34).
INT_PTR RunDuotoneDialog(HWND parent, tagKPVIEWPARAM* record);

// The before/after preview server of one dialog.
struct ProxyRelease {
  void operator()(IKpViewProxy* p) const {
    if (p) p->Release();
  }
};
using ProxyPtr = std::unique_ptr<IKpViewProxy, ProxyRelease>;
// Starts the preview server in frame 360 of `dialog` on `block` of effect
// `index`; false when the server, its utilities or its start fail.
bool StartEffectPreview(HWND dialog, tagKPVIEWPARAM* record, int index, void* block, bool actionEx,
                        ProxyPtr& proxy);
// A title as the preview server takes it (at most 128 characters).
std::u16string Wide(const std::string& text);

// The open (save false) or save dialog of custom filter (effect 4) or
// custom effect files. On a choice `path` holds the name to use: a save's
// name has its extension put right, and when that name is another existing
// file the user is asked again. False when cancelled.
bool ChooseFilterFile(wxWindow* owner, bool save, int index, std::string& path);

// "The value must be from %d to %d." over `dialog` with the effect's title
// and help topic; a decimal range is written with "%g".
void ShowRangeMessage(HWND dialog, int index, double low, double high, bool decimals);

// Opens the effects' help file (beside this library) at `topic` when it is installed.
void ShowEffectHelp(int topic);
// The topic of the last help request (for the tests), 0 before any.
int LastHelpTopic();

// The open parameter dialog's refresh count (for the tests), -1 when none is open.
int OpenDialogRefreshes();

// The open dialogs as the tests drive them (false or -1 when none is open).
namespace testing_hooks {
bool CustomEffectMethod(int command);
bool CustomEffectLoad(const std::string& path);
bool CustomEffectSave(const std::string& path);
int CustomEffectRefreshes();
// Drags inner point (i, j) of the open Warp with Grid dialog to (x, y) in image pixels.
bool WarpDragPoint(int i, int j, double x, double y);
bool WarpPointAt(int i, int j, double& x, double& y);
int WarpColumns();
int WarpRenders();
wxDialog* WarpResultWindow();
// The open Duotone dialog: a marker (1, 2) dragged by dx pixels, a colour
// button's swatch or arrow clicked, the colour field's mouse, its closing.
bool DuotoneDragMarker(int which, int dx);
bool DuotoneClickButton(int slot, bool arrow, bool right);
bool DuotoneFieldOpen();
wxWindow* DuotoneFieldWindow();
bool DuotoneFieldMouse(int x, int y, bool click);
bool DuotoneFieldDismiss();
bool DuotoneBlock(DuotoneOptions& block);
int DuotoneRampRenders();
}  // namespace testing_hooks

}  // namespace k32feui
