// The open dialog: the desktop's file chooser with the picture types that
// the file-format library offers.

#include <wx/filedlg.h>

#include "DialogModule.h"
#include "VmbComm/FileDialogs.h"

// Runs the desktop's file chooser modally and passes each chosen path to add as UTF-8, together
// with the caller's data. Cancelling returns FALSE without a call to add.
extern "C" BOOL k32FileUiChooseFiles(const char* folder, const char* wildcard, BOOL multiple,
                                     k32file::ChosenPathProc add, void* data) {
  long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
  if (multiple) style |= wxFD_MULTIPLE;
  wxFileDialog dialog(nullptr, wxString::FromUTF8("Open"),
                      folder ? wxString::FromUTF8(folder) : wxString(), wxString(),
                      wxString::FromUTF8(vmbcomm::CaseFreeFilePatterns(wildcard ? wildcard : "")), style);
  if (dialog.ShowModal() != wxID_OK) return FALSE;
  wxArrayString paths;
  if (multiple)
    dialog.GetPaths(paths);
  else
    paths.push_back(dialog.GetPath());
  // The text lasts only for the duration of the call, so add must copy a path it wants to keep.
  for (const wxString& p : paths) add(p.utf8_string().c_str(), data);
  return paths.empty() ? FALSE : TRUE;
}
