#pragma once
// What the settings dialogs of the effect library see of its core: the
// texts of each effect, whether it has a settings dialog, the one runner
// that opens a dialog, and the module state set around a dialog.
//
// The core (display-free) decides when a dialog runs (k32FeDoAction); the
// dialogs register one runner at load and are handed the start record.

#include "k32FeUI_s/k32FeUI.h"
#include "kpibase/KpViewParam.h"

namespace k32feui {

// The texts of one effect: name (what hosts pass), menu text, the title of
// its dialog, previews and messages, its menu group, and the resource
// number of its dialog (400 + index; 0 when it has none).
struct EffectText {
  const char* name;
  const char* menuText;
  const char* title;
  int group;
  int dialogTemplate;
};
const EffectText& TextOf(int index);  // index 0..35
// Group texts ("&Focus" .. "&Others") by group number 0..7.
const char* GroupText(int group);

// Index of the effect with exactly this name (case-sensitive); -1 when none.
int FindEffect(const char* name);

// Runs the settings dialog of effect `index` modally on `record` (template
// 400 + index, owner `parent`). Answers the dialog's result: 1 on OK, 0 on
// cancel or failure (-1 counts as failure). On OK the dialog has written
// the option block of the record in place.
using DialogRunner = INT_PTR (*)(int index, HWND parent, tagKPVIEWPARAM* record);
// Installs the runner (null removes it). Without a runner every effect
// with a dialog answers 0 where its dialog would open.
void SetDialogRunner(DialogRunner runner);

// Module state while a dialog of k32FeDoAction runs: the options-only flag
// (action flag 1) and the Stylebox mode number (1 with action flag 1, else
// 0; also set by the Stylebox sample dialog).
bool OptionsOnly();
int StyleboxMode();
void SetStyleboxMode(int mode);

// Records an error in the module error record with the library's module
// number and the three reference numbers.
void RecordError(int code, int ref1, int ref2, int ref3);

}  // namespace k32feui
