// Playback calls of the video library: they run in the library's window
// module K32VIDEOUi, loaded when the first playback opens, so that the
// library itself needs no toolkit.

#include <mutex>

#include "K32VIDEO/K32Video.h"
#include "platform/Modules.h"

namespace {

using BeginFn = int (*)(KVIDEOFILEINFO*, HWND, HWND, HANDLE*, int);
using ActionFn = int (*)(KVIDEOFILEINFO*, int, INT_PTR, int, int, HANDLE);
using EndFn = int (*)(KVIDEOFILEINFO*, HANDLE);

// The three entry points are taken together or not at all, because Loaded copies them in only when
// each one was found. One null member therefore means that all three are null.
struct Ui {
  BeginFn begin = nullptr;
  ActionFn action = nullptr;
  EndFn end = nullptr;
};

const Ui& Loaded() {
  static Ui ui;
  static std::once_flag once;
  // The load is tried once per process, and other threads wait for it. A failed attempt is not
  // repeated, so later calls find null pointers.
  std::call_once(once, [] {
    const auto folder = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&Loaded)).parent_path();
    // With an empty folder the path would shrink to a bare file name, no longer tied to this
    // library's own folder.
    if (folder.empty()) return;
    HMODULE m = LoadLibrary((folder / "libK32VIDEOUi.so").c_str());
    if (!m) return;
    Ui found;
    found.begin = reinterpret_cast<BeginFn>(GetProcAddress(m, "kVideoUiPlayBeginEx"));
    found.action = reinterpret_cast<ActionFn>(GetProcAddress(m, "kVideoUiPlayAction"));
    found.end = reinterpret_cast<EndFn>(GetProcAddress(m, "kVideoUiPlayEnd"));
    if (found.begin && found.action && found.end) ui = found;
  });
  return ui;
}

}  // namespace

extern "C" {

int kVideoPlayBeginEx(KVIDEOFILEINFO* info, HWND video, HWND notify, HANDLE* handle, int flags) {
  const Ui& ui = Loaded();
  // Without the module the answer is 0 and handle is left unwritten.
  return ui.begin ? ui.begin(info, video, notify, handle, flags) : 0;
}

int kVideoPlayAction(KVIDEOFILEINFO* info, int action, INT_PTR a, int b, int c, HANDLE handle) {
  const Ui& ui = Loaded();
  return ui.action ? ui.action(info, action, a, b, c, handle) : 0;
}

int kVideoPlayEnd(KVIDEOFILEINFO* info, HANDLE handle) {
  const Ui& ui = Loaded();
  return ui.end ? ui.end(info, handle) : 0;
}
}
