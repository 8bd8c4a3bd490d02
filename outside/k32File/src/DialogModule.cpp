// The dialog entry points of the library, forwarded to the dialog module,
// which is loaded from beside this library when a dialog is first shown.

#include "DialogModule.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "OpenResult.h"
#include "k32File/OpenChooser.h"
#include "k32File/k32File.h"
#include "platform/LastError.h"
#include "platform/Modules.h"

namespace k32file {
namespace {

// Taken for the first load alone: it keeps two threads from loading the module at once, and
// g_module is written only while it is held.
std::mutex g_loadLock;
DialogModule g_module;
// Turns true once, after g_module is complete. A reader that sees true with acquire order also
// sees all the bound pointers and needs no lock.
std::atomic<bool> g_loaded{false};

// The chooser is built on first use, so SetOpenChooser works even from another file's static
// initializer.
OpenChooser& Chooser() {
  static OpenChooser chooser;
  return chooser;
}

}  // namespace

// Hands back the chooser that was set before, so a caller can put it back later. Setting an empty
// one makes k32FileShowOpenDlg use the dialog module again.
OpenChooser SetOpenChooser(OpenChooser chooser) {
  std::swap(Chooser(), chooser);
  return chooser;
}

const DialogModule* LoadDialogModule() {
  if (g_loaded.load(std::memory_order_acquire)) return &g_module;
  std::lock_guard lock(g_loadLock);
  // Asked again under the lock, since another thread may have finished the load while this one
  // waited.
  if (g_loaded.load(std::memory_order_relaxed)) return &g_module;
  // The address of this very function leads to the library's own file, so the module is looked for
  // in that folder and not wherever the process was started.
  const std::filesystem::path self =
      platform::ModulePathOfAddress(reinterpret_cast<const void*>(&LoadDialogModule));
  if (self.empty()) {
    platform::FailWith(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  HMODULE module = LoadLibrary((self.parent_path() / kDialogModuleFile).c_str());
  if (!module) return nullptr;
  // Bound into a local first, so a module that lacks an entry point never leaves g_module half
  // filled.
  DialogModule found;
  found.chooseFiles = reinterpret_cast<ChooseFilesProc>(GetProcAddress(module, kChooseFilesName));
  found.showTreePreference =
      reinterpret_cast<ShowTreePreferenceProc>(GetProcAddress(module, kShowTreePreferenceName));
  found.setPageResult = reinterpret_cast<SetPageResultProc>(GetProcAddress(module, kSetPageResultName));
  found.showJpegOptions = reinterpret_cast<ShowJpegOptionsProc>(GetProcAddress(module, kShowJpegOptionsName));
  found.showFileData = reinterpret_cast<ShowFileDataProc>(GetProcAddress(module, kShowFileDataName));
  // All or nothing: the callers use these pointers without testing them.
  if (!found.chooseFiles || !found.showTreePreference || !found.setPageResult || !found.showJpegOptions ||
      !found.showFileData) {
    FreeLibrary(module);
    platform::FailWith(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // Kept for the life of the process: its windows and handlers may outlive
  // any one call.
  g_module = found;
  // Must follow the copy into g_module, or a reader without the lock could call through null
  // pointers.
  g_loaded.store(true, std::memory_order_release);
  return &g_module;
}

const DialogModule* LoadedDialogModule() {
  return g_loaded.load(std::memory_order_acquire) ? &g_module : nullptr;
}

}  // namespace k32file

extern "C" BOOL k32FileShowOpenDlg(HWND, const char* folder, DWORD flags, char* buffer, int size,
                                   DWORD) {
  if (!buffer || size <= 0) return platform::FailWith(ERROR_INVALID_PARAMETER);
  // A chooser that is set replaces the module altogether, and nothing is loaded. It gets "" for a
  // null folder, while the module gets the null itself.
  if (const k32file::OpenChooser& chooser = k32file::Chooser()) {
    std::vector<std::string> chosen;
    if (!chooser(folder ? folder : "", (flags & KFOPEN_MULTISELECT) != 0, chosen) || chosen.empty() ||
        chosen.front().empty())
      return platform::FailWith(ERROR_CANCELLED);
    return k32file::PackOpenResult(chosen, buffer, size);
  }
  const k32file::DialogModule* ui = k32file::LoadDialogModule();
  if (!ui) return FALSE;
  std::vector<std::string> chosen;
  // Captures nothing, so that it converts to the plain function pointer ChosenPathProc; the vector
  // travels through `data` instead.
  const auto add = [](const char* path, void* data) {
    static_cast<std::vector<std::string>*>(data)->emplace_back(path ? path : "");
  };
  const std::string wildcard = k32file::OpenDialogWildcard();
  if (!ui->chooseFiles(folder, wildcard.c_str(), (flags & KFOPEN_MULTISELECT) ? TRUE : FALSE, add,
                       &chosen) ||
      chosen.empty() || chosen.front().empty())
    return platform::FailWith(ERROR_CANCELLED);
  return k32file::PackOpenResult(chosen, buffer, size);
}

// -1 stands for an empty list, null entries or a module that cannot be loaded; otherwise the
// dialog's own result is returned.
extern "C" int k32ShowTreePreference(HWND parent, int count, PAGEENTRY* entries) {
  if (count <= 0 || !entries) return -1;
  const k32file::DialogModule* ui = k32file::LoadDialogModule();
  return ui ? ui->showTreePreference(parent, count, entries) : -1;
}

extern "C" void k32SetPageResult(HWND page, LRESULT result) {
  // Pages exist only once the dialog module runs a dialog.
  if (const k32file::DialogModule* ui = k32file::LoadedDialogModule()) ui->setPageResult(page, result);
}
