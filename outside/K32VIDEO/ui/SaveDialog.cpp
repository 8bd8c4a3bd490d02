// The save dialog of a video file: the toolkit's file dialog with one
// filter for each offered format that can hold what the save record asks
// for; the chosen format's extension is put on a name that lacks it.

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/wx.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "K32VIDEO/K32Video.h"

extern "C" int kVideoGetSaveFileName(HWND /*owner*/, KVIDEOSAVEDLG* dialog) {
  if (!dialog || !dialog->pSaveInfo) return 0;
  std::vector<int> indexes;
  wxString filters;
  int chosen = 0;
  for (int i = 0; i < kVideoGetFileFmtNum(); ++i) {
    KVIDEOFORMATINFO f;
    if (!kVideoGetFormatInfo(i, &f) || !(dialog->dwFormatMask & f.dwFormatBit)) continue;
    // A file of pictures is offered only in the formats that hold pictures.
    if (dialog->pSaveInfo->bVideo && !(f.dwFlags & KVF_VIDEO)) continue;
    if (DWORD(i) == dialog->nFormatIndex) chosen = int(indexes.size());
    indexes.push_back(i);
    const wxString ext = wxString(f.szExt).Lower();
    if (!filters.empty()) filters += "|";
    filters += wxString::Format("%s (*.%s)|*.%s", f.szName, ext, ext);
  }
  if (indexes.empty()) return 0;
  wxString name;
  if (dialog->pszInitialName && *dialog->pszInitialName)
    name = wxFileName(wxString::FromUTF8(dialog->pszInitialName)).GetName();
  KVIDEOFORMATINFO first;
  kVideoGetFormatInfo(indexes[size_t(chosen)], &first);
  if (!name.empty()) name += "." + wxString(first.szExt).Lower();
  wxFileDialog files(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, "Save Video File",
                     dialog->pszInitialDir ? wxString::FromUTF8(dialog->pszInitialDir) : wxString(), name, filters,
                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  files.SetFilterIndex(chosen);
  if (files.ShowModal() != wxID_OK) return 0;
  const int index = indexes[size_t(std::clamp(files.GetFilterIndex(), 0, int(indexes.size()) - 1))];
  KVIDEOFORMATINFO format;
  kVideoGetFormatInfo(index, &format);
  wxFileName path(files.GetPath());
  if (path.GetExt().empty()) path.SetExt(wxString(format.szExt).Lower());
  const std::string utf8 = path.GetFullPath().utf8_string();
  if (utf8.size() >= sizeof dialog->pSaveInfo->szFileName) {
    wxMessageBox("The path of the video file is too long.", "Save Video File", wxOK | wxICON_EXCLAMATION);
    return 0;
  }
  std::memset(dialog->pSaveInfo->szFileName, 0, sizeof dialog->pSaveInfo->szFileName);
  std::memcpy(dialog->pSaveInfo->szFileName, utf8.data(), utf8.size());
  dialog->pSaveInfo->nFormatIndex = DWORD(index);
  dialog->nFormatIndex = DWORD(index);
  return 1;
}
