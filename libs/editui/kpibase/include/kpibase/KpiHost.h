#pragma once
// The host side of the plug-in protocol: one run of a plug-in in the order
// every host keeps. Load the library by absolute path, query its item, get
// default options (overlaid by settings the host saved, when they fit), check
// the entry points and the image type, run the action with the host's
// callback record and collect the result. Display-free: the host shows the
// error that a run answers.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kpibase/KpiProtocol.h"

// The plug-in file "<program folder>/plugin/<name>.kpi"; empty for a name
// that is not a plain file name (a folder part, "..", an empty name).
std::filesystem::path KpiPluginPath(std::string_view name);

struct KPIHOSTRUN {
  HWND owner = nullptr;
  void* src = nullptr;       // the image buffer (the host keeps it)
  int imageType = 0;         // its buffer type code
  void* srcMask = nullptr;   // a selection mask buffer or null, never anything else
  bool wantResult = true;    // false: the action gets no destination slot
  // True for a command that runs the plug-in on a chosen picture (the main
  // window's calendar command): the picture goes in even when the item says
  // it makes its own output.
  bool onChosenPicture = false;
  int flags = KPIACT_PREVIEW;
  KPI_PROCESS_CB callback = nullptr;  // may be null
  void* callbackData = nullptr;
  BOOL interruptable = FALSE;
  LONG startPercent = 0;
  LONG endPercent = 0;
  int mailAvailable = 0;
  // Settings saved earlier; used only when their size is the item's option size.
  std::vector<uint8_t> savedOptions;
  // Laid over the defaults (and the saved settings) before the action: the
  // block and its size.
  std::function<void(void* block, size_t size)> overlayOptions;
};

struct KPIHOSTRESULT {
  // 0 on success; KPIERR_LOAD (4029), KPIERR_ENTRY (21010),
  // KPIERR_IMAGE_TYPE (21011), or the code the plug-in recorded (0 when the
  // action failed or was cancelled without one).
  int error = 0;
  bool actionRan = false;
  int actionResult = 0;
  std::string why;  // what went wrong, for the host's message
  tagDSPiItem item{};
  std::vector<uint8_t> options;  // the option block after the run
  void* dest = nullptr;          // the result buffer, now the host's
  int resultKind = KPI_RESULT_KEEP;
  int showResult = 0;
};

// Plug-in dialogs show their previews through the before/after preview
// server, which they create by its class id. When no server is registered
// for that class (or the registered module is gone), registers the one in
// `module` as its installer would: S_OK. S_FALSE when a server is registered
// already; the module's failure, or CO_E_DLLNOTFOUND, when it cannot be.
HRESULT KpiRegisterPreviewServer(const std::filesystem::path& module);

// Runs the plug-in in `file` once (first registering the program folder's
// preview server when none is). The library is unloaded before the
// answer; a result buffer in `out.dest` belongs to the caller.
int KpiRunPlugin(const std::filesystem::path& file, const KPIHOSTRUN& run, KPIHOSTRESULT& out);
