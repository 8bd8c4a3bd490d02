/*
 * Serves the C entry points for the open and save dialogs. Run turns the caller's record into a
 * request, puts it to the installed chooser or else to a wxWidgets dialog, and passes the answer
 * to StoreResult, which fills the record. Cancelling, an unusable record, or a desktop dialog
 * asked for off the UI thread gives 0. The chooser is the shared state and is guarded by g_mutex.
 */
#include <mutex>
#include <utility>

#include <wx/filedlg.h>

#include "VmbComm/FileDialogs.h"
#include "platform/ui/Application.h"

namespace {

std::mutex g_mutex;
vmbcomm::FileChooser g_chooser;

bool ShowFileDialog(const vmbcomm::FileDialogRequest& r, std::string& path, int& filterIndex) {
  long style = r.save ? wxFD_SAVE : wxFD_OPEN;
  if (r.mustExist) style |= wxFD_FILE_MUST_EXIST;
  if (r.overwritePrompt) style |= wxFD_OVERWRITE_PROMPT;
  const wxString title = r.title.empty() ? wxString(wxFileSelectorPromptStr) : wxString::FromUTF8(r.title);
  const wxString wildcard = r.wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wxString::FromUTF8(vmbcomm::CaseFreeFilePatterns(r.wildcard));
  wxFileDialog dialog(nullptr, title, wxString::FromUTF8(r.folder), wxString::FromUTF8(r.name), wildcard, style);
  dialog.SetFilterIndex(r.filterIndex);
  dialog.Centre();
  if (dialog.ShowModal() != wxID_OK) return false;
  path = dialog.GetPath().utf8_string();
  // GTK gives no path for a save dialog whose name was set but never typed
  // into; its folder and name still say what was chosen.
  if (path.empty() && !dialog.GetFilename().empty())
    path = (dialog.GetDirectory() + "/" + dialog.GetFilename()).utf8_string();
  filterIndex = dialog.GetFilterIndex();
  return true;
}

int Run(OPENFILENAME* ofn, bool save) {
  vmbcomm::FileDialogRequest request;
  if (!ofn || !vmbcomm::BuildRequest(*ofn, save, request)) return 0;
  vmbcomm::FileChooser chooser;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Copied so that the chooser runs outside the lock; it can then call SetFileChooser itself
    // without a deadlock.
    chooser = g_chooser;
  }
  std::string path;
  int filterIndex = request.filterIndex;
  if (chooser) {
    if (!chooser(request, path, filterIndex)) return 0;
  } else {
    if (!wxTheApp || !platform::ui::IsUiThread()) return 0;
    if (!ShowFileDialog(request, path, filterIndex)) return 0;
  }
  return vmbcomm::StoreResult(*ofn, save, std::move(path), filterIndex);
}

}  // namespace

namespace vmbcomm {

FileChooser SetFileChooser(FileChooser chooser) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // After the swap the parameter holds the previous chooser, which the caller can install again
  // later. An empty chooser brings the desktop dialog back.
  std::swap(g_chooser, chooser);
  return chooser;
}

}  // namespace vmbcomm

extern "C" {

int kGetOpenFileName(OPENFILENAME* ofn) { return Run(ofn, false); }
int kGetSaveFileName(OPENFILENAME* ofn) { return Run(ofn, true); }
}
