// The profile selection dialogs: the full one with the description, the
// details that More and Less show and hide, the import of profile files and
// the way to the profile editor; and the short one with a drop-down list.

#include <filesystem>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "../src/ProfileCatalog.h"
#include "VmbComm/FileDialogs.h"
#include "ProfileUi.h"
#include "platform/HelpFile.h"
#include "platform/ResourceUi.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"

namespace kvp::ui {
namespace {

namespace fs = std::filesystem;


// Whether the full dialog shows the details; kept while the library is loaded.
bool g_detailsShown = false;

// Drops the CR of each CR LF pair, so the controls get bare line feeds: "a\r\nb" is shown as
// "a\nb". A CR with no line feed after it stays.
wxString Ui(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
  return wxString::FromUTF8(out);
}

std::string Details(int index) {
  KVPROFILEINFO info{};
  return kvWMEGetWMFProfileInfo(index, &info, KVP_INFO_DETAILS) ? std::string(info.details) : std::string();
}

// The text is copied out at once, so no pointer into the catalogue is kept across a reload. A
// profile that cannot be had gives an empty text.
std::string Description(int index) {
  const KVPROFILE* p = nullptr;
  return kvWMEGetProfile(index, &p) ? std::string(p->description) : std::string();
}

std::string Name(int index) {
  const KVPROFILE* p = nullptr;
  return kvWMEGetProfile(index, &p) ? std::string(p->name) : std::string();
}

// The indexes of the profiles the filter lets through, in catalogue order.
std::vector<int> Accepted(DWORD flags) {
  // Positions in the answer differ from catalogue indexes: when only profiles 1 and 3 pass, it is
  // {1, 3} and entry 1 means profile 3.
  std::vector<int> out;
  for (int i = 0; i < kvWMEGetProfileCount(); ++i)
    if (kvWMEProfileAccepted(i, flags)) out.push_back(i);
  return out;
}

// The entry to select: the current profile's, else the first.
int EntryOfCurrent(const std::vector<int>& listed) {
  // Answers a position in `listed`, not a catalogue index. An empty list also gives 0, so Fill
  // checks for entries before it selects.
  const int current = kvWMEGetCurProfileIndex();
  for (size_t i = 0; i < listed.size(); ++i)
    if (listed[i] == current) return static_cast<int>(i);
  return 0;
}

// One class serves both templates. Create must succeed before ShowModal, since it finds the
// controls that the handlers use without checking them. Fill then pairs the visible entries with
// catalogue indexes, and Chosen turns a selection back into such an index.
class SelectionDialog : public wxDialog {
 public:
  SelectionDialog(HWND owner, HINSTANCE resources, const char* helpPath, DWORD flags)
      : m_owner(owner), m_resources(resources), m_help(helpPath ? helpPath : ""), m_flags(flags) {}

  bool Create(wxWindow* parent, bool full) {
    m_full = full;
    if (!platform::LoadDialogTemplate(m_resources, full ? "PROFILE_SELECTION" : "SELECTPROFILE_SIMPLE", this,
                                      parent))
      return false;
    SetAffirmativeId(kOk);
    SetEscapeId(kCancel);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, kOk);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kCancel); }, kCancel);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnHelp(); }, kHelp);
    if (wxWindow* help = FindWindow(kHelp)) help->Enable(!m_help.empty());
    wxBusyCursor wait;
    if (full) {
      m_list = dynamic_cast<wxListBox*>(FindWindow(kList));
      m_details = dynamic_cast<wxTextCtrl*>(FindWindow(kDetails));
      // The cast gives null for a control that is missing or of another kind, and the caller then
      // answers -1 as for a missing template.
      if (!m_list || !m_details) return false;
      if (auto* folder = dynamic_cast<wxStaticText*>(FindWindow(kFolder))) {
        char buf[MAX_PATH] = {};
        if (kvWMEGetProfileFolder(buf, sizeof buf)) folder->SetLabel(wxString::FromUTF8(buf));
      }
      m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { ShowChosen(); });
      m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnOk(); });
      Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnManager(); }, kManager);
      Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnImport(); }, kImport);
      Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetExpanded(true); }, kMore);
      Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetExpanded(false); }, kLess);
      // Sized before any collapse, because SetExpanded takes the height of the details off the
      // size the dialog has at that moment.
      Fit();
      // The template is laid out expanded.
      m_expanded = true;
      // Collapsing already runs ShowChosen while m_listed is empty; Chosen then gives -1 and the
      // texts stay blank until Fill.
      if (!g_detailsShown) SetExpanded(false);
    } else {
      m_combo = dynamic_cast<wxChoice*>(FindWindow(kCombo));
      // In the short dialog m_details is the description control, and ShowChosen writes the
      // details text into it.
      m_details = dynamic_cast<wxTextCtrl*>(FindWindow(kDescription));
      if (!m_combo || !m_details) return false;
      m_combo->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ShowChosen(); });
    }
    Fill();
    CentreOnParent();
    return true;
  }

  // The distance the dialog grows by when it shows the details.
  int HeightStep() const { return m_details->GetSize().y + kDetailsGap; }

 private:
  // The catalogue index of the selected entry, or -1. wxWidgets reports "no selection" as -1,
  // which the range check catches as well.
  int Chosen() const {
    const int entry = m_full ? m_list->GetSelection() : m_combo->GetSelection();
    return entry >= 0 && entry < static_cast<int>(m_listed.size()) ? m_listed[size_t(entry)] : -1;
  }

  // Rebuilds m_listed and the visible names in the same order, which Chosen relies on. Setting a
  // selection from code raises no event in wxWidgets, so ShowChosen is called directly.
  void Fill() {
    m_listed = Accepted(m_flags);
    wxArrayString names;
    for (int index : m_listed) names.Add(wxString::FromUTF8(Name(index)));
    if (m_full) {
      m_list->Set(names);
      if (!m_listed.empty()) m_list->SetSelection(EntryOfCurrent(m_listed));
    } else {
      m_combo->Set(names);
      if (!m_listed.empty()) m_combo->SetSelection(EntryOfCurrent(m_listed));
    }
    ShowChosen();
  }

  void ShowChosen() {
    const int index = Chosen();
    if (!m_full) {
      m_details->SetValue(index >= 0 ? Ui(Details(index)) : wxString());
      return;
    }
    if (auto* description = dynamic_cast<wxStaticText*>(FindWindow(kDescription)))
      description->SetLabel(index >= 0 ? Ui(Description(index)) : wxString());
    // Details are fetched only while they are shown, so SetExpanded has to set g_detailsShown
    // before it calls this method.
    m_details->SetValue(index >= 0 && g_detailsShown ? Ui(Details(index)) : wxString());
  }

  void OnOk() {
    const int index = Chosen();
    // With nothing selected, or when the profile cannot be made current, the dialog stays open.
    if (index < 0 || !kvWMESetCurProfileIndex(index)) return;
    EndModal(kOk);
  }

  void OnHelp() {
    if (m_help.empty()) return;
    const fs::path help(m_help);
    platform::ShowHelpFile(help.parent_path(), help.filename().string(), kHelpContext);
  }

  void OnManager() {
    const int chosen = Chosen();
    if (!kvWMEProfileManager(m_owner)) return;
    // Fill selects the current profile, so the entry chosen before the editor ran is made current
    // first.
    if (chosen >= 0) kvWMESetCurProfileIndex(chosen);
    Fill();
  }

  void OnImport() {
    const std::string title = ResourceText(m_resources, IDS_KVP_IMPORT_TITLE);
    // wxWidgets takes texts and patterns as pairs parted by bars, so closing bars are cut off:
    // "A|*.x||" becomes "A|*.x".
    std::string filter = ResourceText(m_resources, IDS_KVP_IMPORT_FILTER);
    while (!filter.empty() && filter.back() == '|') filter.pop_back();
    wxFileDialog open(this, wxString::FromUTF8(title), wxEmptyString, wxEmptyString,
                      wxString::FromUTF8(vmbcomm::CaseFreeFilePatterns(filter)),
                      wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
    if (open.ShowModal() != wxID_OK) return;
    wxArrayString paths;
    open.GetPaths(paths);
    char folder[MAX_PATH] = {};
    if (!kvWMEGetProfileFolder(folder, sizeof folder)) return;
    bool imported = false;
    for (const wxString& path : paths) {
      const fs::path source(path.utf8_string());
      // The first try is made without overwriting. Only a yes to the question repeats it with
      // overwriting; after a no this file is skipped and the loop goes on.
      ImportResult result = ImportProfile(source, folder, false);
      if (result == kImportExists) {
        const std::string question = ResourceText(m_resources, IDS_KVP_IMPORT_OVERWRITE) + " " +
                                     source.filename().string() + " \r\n exist in the " + folder + "\r\n";
        if (MessageBox(m_owner, question.c_str(), title.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES)
          result = ImportProfile(source, folder, true);
      }
      imported = imported || result == kImported;
    }
    if (!imported) return;
    const int chosen = Chosen();
    // The old index is reused only when the reload leaves the count as it was. Replacing one of 5
    // profiles keeps index 2; a sixth profile may shift the indexes, so Fill then goes by whatever
    // is current after the reload.
    const int before = kvWMEGetProfileCount();
    kvWMEReloadProfiles();
    if (kvWMEGetProfileCount() == before && chosen >= 0) kvWMESetCurProfileIndex(chosen);
    Fill();
  }

  void SetExpanded(bool expanded) {
    // Without this test a second call with the same state would add or take off the step again.
    if (expanded == m_expanded) return;
    // Measured before anything is hidden or laid out. Details 120 high give a step of 129, so a
    // dialog 400 high shrinks to 271.
    const int step = HeightStep();
    g_detailsShown = expanded;
    m_expanded = expanded;
    for (int id : {kDetailsCaption, kLess}) {
      if (wxWindow* w = FindWindow(id)) {
        w->Show(expanded);
        w->Enable(expanded);
      }
    }
    if (wxWindow* more = FindWindow(kMore)) {
      more->Show(!expanded);
      more->Enable(!expanded);
    }
    m_details->Show(expanded);
    const wxSize size = GetSize();
    if (expanded) {
      SetMinSize(wxDefaultSize);
      SetSize(size.x, size.y + step);
    } else {
      // The minimum is lowered before the size, since the old minimum could keep the dialog from
      // shrinking.
      SetMinSize(wxSize(size.x, size.y - step));
      SetSize(size.x, size.y - step);
    }
    Layout();
    ShowChosen();
  }

  HWND m_owner;
  HINSTANCE m_resources;
  std::string m_help;
  DWORD m_flags;
  bool m_full = true;
  bool m_expanded = true;
  // Only the control of the template in use is set and the other stays null, so m_full decides
  // which may be touched.
  wxListBox* m_list = nullptr;
  wxChoice* m_combo = nullptr;
  wxTextCtrl* m_details = nullptr;
  // The catalogue index of each visible entry, by position.
  std::vector<int> m_listed;
};

}  // namespace
}  // namespace kvp::ui

// A null owner gives a dialog without a parent. Any end other than OK is answered as 2.
extern "C" int kvpUiSelectProfile(HWND owner, HINSTANCE resources, const char* helpPath, DWORD flags, int full) {
  wxWindow* parent = owner ? platform::ui::GetHandleWindow(owner) : nullptr;
  kvp::ui::SelectionDialog dialog(owner, resources, helpPath, flags);
  if (!dialog.Create(parent, full != 0)) return -1;
  return dialog.ShowModal() == 1 ? 1 : 2;
}
