// The save dialog of a video file: the toolkit's file dialog with one
// filter for each offered format that can hold what the save record asks
// for; the chosen format's extension is put on a name that lacks it. A
// caller may add a page of its own (a check box, a list with its button and
// a help button) below it. A record with a callback gets a Help button that
// hands the callback the dialog's help code, unless the page brings its own.

#include <wx/filedlg.h>
#include <wx/filedlgcustomize.h>
#include <wx/filename.h>
#include <wx/wx.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "K32VIDEO/K32Video.h"
#include "K32VIDEO/SaveDialogPage.h"
#include "VmbComm/FileDialogs.h"

namespace {

k32video::SaveDialogChooser& Chooser() {
  static k32video::SaveDialogChooser chooser;
  return chooser;
}

// The help code the dialog hands its record's callback.
constexpr WPARAM kHelpCode = 52;

// The caller's page: its controls are added to the dialog, and read back
// once the user has confirmed the dialog.
class PageHook : public wxFileDialogCustomizeHook {
 public:
  PageHook(KVIDEOSAVEPAGE& page, KVIDEOSAVEHOOK callback) : m_page(page), m_callback(callback) {}
  void AddCustomControls(wxFileDialogCustomize& customize) override {
    if (m_page.checkLabel) {
      m_check = customize.AddCheckBox(wxString::FromUTF8(m_page.checkLabel));
      m_check->SetValue(m_page.checked != 0);
      m_check->Enable(m_page.checkEnabled != 0);
    }
    if (m_page.listLabel && m_page.items && m_page.itemCount > 0) {
      customize.AddStaticText(wxString::FromUTF8(m_page.listLabel));
      std::vector<wxString> items;
      for (int i = 0; i < m_page.itemCount; ++i) items.push_back(wxString::FromUTF8(m_page.items[i]));
      m_list = customize.AddChoice(items.size(), items.data());
      m_list->SetSelection(std::clamp(m_page.selected, 0, m_page.itemCount - 1));
      if (m_page.listButtonLabel && m_page.listButton) {
        wxFileDialogButton* button = customize.AddButton(wxString::FromUTF8(m_page.listButtonLabel));
        button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
          const int entry = m_page.listButton(m_page.listButtonContext, std::max(0, m_list->GetSelection()));
          if (entry >= 0 && entry < m_page.itemCount) m_list->SetSelection(entry);
        });
      }
    }
    if (m_page.helpLabel && m_page.help) {
      wxFileDialogButton* button = customize.AddButton(wxString::FromUTF8(m_page.helpLabel));
      button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_page.help(m_page.helpContext); });
    } else if (m_callback) {
      wxFileDialogButton* button = customize.AddButton("Help");
      button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_callback(nullptr, 0, kHelpCode, 0); });
    }
  }
  void TransferDataFromCustomControls() override {
    if (m_check) m_page.checked = m_check->GetValue() ? 1 : 0;
    if (m_list) m_page.selected = std::max(0, m_list->GetSelection());
  }

 private:
  KVIDEOSAVEPAGE& m_page;
  KVIDEOSAVEHOOK m_callback;
  wxFileDialogCheckBox* m_check = nullptr;
  wxFileDialogChoice* m_list = nullptr;
};

}  // namespace

namespace k32video {

SaveDialogChooser SetSaveDialogChooser(SaveDialogChooser chooser) {
  std::swap(Chooser(), chooser);
  return chooser;
}

}  // namespace k32video

extern "C" int kVideoGetSaveFileName(HWND owner, KVIDEOSAVEDLG* dialog) {
  return kVideoGetSaveFileNameWithPage(owner, dialog, nullptr);
}

extern "C" int kVideoGetSaveFileNameWithPage(HWND /*owner*/, KVIDEOSAVEDLG* dialog, KVIDEOSAVEPAGE* page) {
  if (!dialog || !dialog->pSaveInfo) return 0;
  if (Chooser()) return Chooser()(dialog, page);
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
                     dialog->pszInitialDir ? wxString::FromUTF8(dialog->pszInitialDir) : wxString(), name,
                     wxString::FromUTF8(vmbcomm::CaseFreeFilePatterns(filters.utf8_string())),
                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  files.SetFilterIndex(chosen);
  KVIDEOSAVEPAGE answer = page ? *page : KVIDEOSAVEPAGE{};
  PageHook hook(answer, dialog->pfnHook);
  if (page || dialog->pfnHook) files.SetCustomizeHook(hook);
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
  if (page) *page = answer;
  return 1;
}
