// The open dialog: the desktop's file chooser with the picture types.

#include <wx/filedlg.h>

#include <string>
#include <vector>

#include "OpenResult.h"
#include "k32File/k32File.h"
#include "platform/LastError.h"

extern "C" BOOL k32FileShowOpenDlg(HWND, const char* folder, DWORD flags, char* buffer, int size,
                                   DWORD) {
  if (!buffer || size <= 0) return platform::FailWith(ERROR_INVALID_PARAMETER);
  const bool multiple = flags & KFOPEN_MULTISELECT;
  long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
  if (multiple) style |= wxFD_MULTIPLE;
  wxFileDialog dialog(nullptr, wxString::FromUTF8("Open"),
                      folder ? wxString::FromUTF8(folder) : wxString(), wxString(),
                      wxString::FromUTF8(k32file::OpenDialogWildcard()), style);
  if (dialog.ShowModal() != wxID_OK) return platform::FailWith(ERROR_CANCELLED);
  std::vector<std::string> chosen;
  if (multiple) {
    wxArrayString paths;
    dialog.GetPaths(paths);
    for (const wxString& p : paths) chosen.push_back(p.utf8_string());
  } else {
    chosen.push_back(dialog.GetPath().utf8_string());
  }
  if (chosen.empty() || chosen.front().empty()) return platform::FailWith(ERROR_CANCELLED);
  return k32file::PackOpenResult(chosen, buffer, size);
}
