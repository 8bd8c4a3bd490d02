/*
 * Asks for a folder and returns it as malloc'd text. kbFindFile checks its arguments, has
 * StartFolder turn the given path into a start folder, then calls the chooser set through
 * SetFolderChooser or, without one, the desktop dialog. Whichever answered, the folder must exist
 * before a block is made for it.
 */
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

#include <wx/dirdlg.h>

#include "K32BROWS/k32Brows.h"
#include "platform/KnownFolders.h"
#include "platform/ui/Application.h"

namespace fs = std::filesystem;

namespace {

std::mutex g_mutex;
k32brows::FolderChooser g_chooser;

bool ShowFolderDialog(const std::string& start, std::string& chosen) {
  // Without a wx application, or off its thread, no dialog is opened and kbFindFile answers as for
  // a cancel.
  if (!wxTheApp || !platform::ui::IsUiThread()) return false;
  wxDirDialog dialog(nullptr, wxDirSelectorPromptStr, wxString::FromUTF8(start),
                     wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  dialog.Centre();
  if (dialog.ShowModal() != wxID_OK) return false;
  chosen = dialog.GetPath().utf8_string();
  // Confirmed without a selection: the folder it was showing, which GTK
  // does not report back unless the user moved.
  if (chosen.empty()) chosen = start;
  return true;
}

}  // namespace

namespace k32brows {

std::string StartFolder(const char* path) {
  std::error_code ec;
  if (path) {
    const fs::path given(std::string(path, strnlen(path, MAX_PATH)));
    if (!given.empty() && fs::is_directory(given, ec)) return given.string();
    if (given.has_parent_path() && fs::is_directory(given.parent_path(), ec)) return given.parent_path().string();
  }
  return platform::HomeFolder().string();
}

FolderChooser SetFolderChooser(FolderChooser chooser) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::swap(g_chooser, chooser);
  return chooser;
}

}  // namespace k32brows

extern "C" int kbFindFile(HWND, HINSTANCE, HWND, const char* path, int mode, HGLOBAL* result, int, int) {
  if (!result) return 0;
  *result = nullptr;
  if (mode != KB_MODE_FOLDER && mode != KB_MODE_FOLDER_FROM_PATTERN) return 0;
  k32brows::FolderChooser chooser;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Copied so that the chooser, which may stay open for long, runs without the lock held.
    chooser = g_chooser;
  }
  const std::string start = k32brows::StartFolder(path);
  std::string chosen;
  if (!(chooser ? chooser(start, chosen) : ShowFolderDialog(start, chosen))) return 0;
  std::error_code ec;
  if (chosen.empty() || !fs::is_directory(chosen, ec)) return 0;
  char* block = static_cast<char*>(std::malloc(chosen.size() + 1));
  if (!block) return 0;
  // The extra byte carries the ending zero.
  std::memcpy(block, chosen.c_str(), chosen.size() + 1);
  *result = block;
  return 1;
}
