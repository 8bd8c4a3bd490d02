// The profile editor: the profiles of the user's profile folder, new ones,
// copies, changes and deletions. The profiles that come with the program are
// kept as they are; a copy of one can be changed.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "../src/ProfileCatalog.h"
#include "ProfileUi.h"
#include "platform/ResourceUi.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"
#include "res/kvCaptureRC.h"

namespace kvp::ui {
namespace {

namespace fs = std::filesystem;

// The editor lists the readable profiles of one folder and acts on the selected row, which stands
// for the record at the same index in m_records. New, copy and edit all pass through Make, which
// runs the form over its own copy of a profile, writes the file and then reloads the list. The
// form hands values back only when OK accepts them, so a cancelled or incomplete form changes
// nothing on disk. Editing and deleting first turn away the profiles that come with the program,
// while copying is open to all.
constexpr int kIdsShipped = res::kvCaptureRC::text::Shipped, kIdsDelete = res::kvCaptureRC::text::DeleteProfile, kIdsIncomplete = res::kvCaptureRC::text::Incomplete, kIdsSaveFailed = res::kvCaptureRC::text::SaveFailed,
              kIdsCopyOf = res::kvCaptureRC::text::CopyOf;

// Replaces the first "%s" by hand instead of formatting, so a percent sign in a profile name is
// copied as it is. The pattern "A %s B" with "Mine" gives "A Mine B"; a pattern without "%s" is
// returned unchanged.
std::string WithName(const std::string& pattern, const std::string& name) {
  const size_t at = pattern.find("%s");
  return at == std::string::npos ? pattern : pattern.substr(0, at) + name + pattern.substr(at + 2);
}

// Stores trimmed text in a fixed field. The field is zeroed first and at most N - 1 bytes are
// copied, so it always ends in a zero and keeps nothing of a longer earlier value.
template <size_t N>
void Put(char (&dst)[N], const wxString& value) {
  std::string s = value.utf8_string();
  // For text of blanks only, the search finds nothing and this erases everything. In the next line
  // the same "not found" value plus 1 wraps to 0, which is valid for an empty string.
  s.erase(0, s.find_first_not_of(" \t"));
  s.erase(s.find_last_not_of(" \t") + 1);
  std::fill(dst, dst + N, 0);
  s.copy(dst, N - 1);
}

// Text that does not begin with a number gives 0, and anything after the digits is ignored:
// "800px" is 800, "-5" becomes 0 and "5000000000" is held at 1000000000.
int Number(const wxString& value) {
  const long n = std::strtol(value.utf8_string().c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(n, 0, 1000000000L));
}

// The name is left empty on purpose of the check in the form: OK is refused until the user enters
// one.
KVPROFILE NewProfile() {
  KVPROFILE p{};
  Put(p.container, "avi");
  Put(p.extension, "avi");
  Put(p.videoCodec, "mpeg4");
  p.width = 640;
  p.height = 480;
  p.bits = 24;
  p.videoBitRate = 2000000;
  Put(p.audioCodec, "mp2");
  p.sampleRate = 44100;
  p.channels = 2;
  p.sampleBits = 16;
  p.audioBitRate = 192000;
  return p;
}

// One profile's fields; OK only with a name, a container and an encoder.
class ProfileForm : public wxDialog {
 public:
  ProfileForm(HINSTANCE resources, KVPROFILE& profile) : m_resources(resources), m_profile(profile) {}

  bool Create(wxWindow* parent) {
    if (!platform::LoadDialogTemplate(m_resources, "PROFILE_EDIT", this, parent)) return false;
    SetAffirmativeId(kOk);
    SetEscapeId(kCancel);
    const KVPROFILE& p = m_profile;
    SetField(kFieldName, p.name);
    SetField(kFieldDescription, p.description);
    SetField(kFieldContainer, p.container);
    SetField(kFieldExtension, p.extension);
    SetField(kFieldVideoCodec, p.videoCodec);
    SetField(kFieldWidth, std::to_string(p.width));
    SetField(kFieldHeight, std::to_string(p.height));
    SetField(kFieldVideoBitRate, std::to_string(p.videoBitRate));
    SetField(kFieldAudioCodec, p.audioCodec);
    SetField(kFieldAudioBitRate, std::to_string(p.audioBitRate));
    if (auto* vbr = dynamic_cast<wxCheckBox*>(FindWindow(kFieldVbr))) vbr->SetValue(p.videoVbr || p.audioVbr);
    // OK has its own handler, so a refused entry can leave the form open; only OnOk decides
    // whether it closes.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, kOk);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kCancel); }, kCancel);
    CentreOnParent();
    return true;
  }

 private:
  void SetField(int id, const std::string& value) {
    // ChangeValue sets the text without sending a change event. A control that the template lacks
    // is skipped here and reads as empty in Field.
    if (auto* t = dynamic_cast<wxTextCtrl*>(FindWindow(id))) t->ChangeValue(wxString::FromUTF8(value));
  }
  wxString Field(int id) const {
    auto* t = dynamic_cast<wxTextCtrl*>(FindWindow(id));
    return t ? t->GetValue() : wxString();
  }

  // Works on a copy, so values with no field on the form, such as sample rate and channels, carry
  // over, and m_profile stays untouched if the entries are refused.
  void OnOk() {
    KVPROFILE p = m_profile;
    Put(p.name, Field(kFieldName));
    Put(p.description, Field(kFieldDescription));
    Put(p.container, Field(kFieldContainer));
    Put(p.extension, Field(kFieldExtension));
    // An empty extension takes the container's name. Put has just zeroed the field and the copy
    // stops one byte short, so the ending zero remains.
    if (!p.extension[0]) std::copy(p.container, p.container + sizeof p.extension - 1, p.extension);
    Put(p.videoCodec, Field(kFieldVideoCodec));
    p.width = Number(Field(kFieldWidth));
    p.height = Number(Field(kFieldHeight));
    p.videoBitRate = Number(Field(kFieldVideoBitRate));
    Put(p.audioCodec, Field(kFieldAudioCodec));
    p.audioBitRate = Number(Field(kFieldAudioBitRate));
    auto* vbr = dynamic_cast<wxCheckBox*>(FindWindow(kFieldVbr));
    const int variable = vbr && vbr->GetValue() ? 1 : 0;
    // Constant quality applies to the pictures when there are any.
    p.videoVbr = HasVideo(p) ? variable : 0;
    p.audioVbr = HasVideo(p) ? 0 : variable;
    // The encoders' middle quality unless the profile names one.
    if (p.videoVbr && p.videoQuality <= 0) p.videoQuality = 4;
    if (p.bits == 0) p.bits = 24;
    // Tests the trimmed fields, so a name of blanks counts as missing. Returning without EndModal
    // keeps the form and its entries on the screen.
    if (!p.name[0] || !p.container[0] || (!HasVideo(p) && !HasAudio(p))) {
      MessageBox(nullptr, ResourceText(m_resources, kIdsIncomplete).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    m_profile = p;
    EndModal(kOk);
  }

  HINSTANCE m_resources;
  // Refers to the caller's profile, which must outlive the form and is assigned only when OK
  // succeeds.
  KVPROFILE& m_profile;
};

class EditorDialog : public wxDialog {
 public:
  EditorDialog(HINSTANCE resources, fs::path folder) : m_resources(resources), m_folder(std::move(folder)) {}

  bool Create(wxWindow* parent) {
    if (!platform::LoadDialogTemplate(m_resources, "PROFILE_EDITOR", this, parent)) return false;
    m_list = dynamic_cast<wxListBox*>(FindWindow(kEditorList));
    // The list is the one control the editor cannot do without, since Fill and Chosen use m_list
    // without checking it.
    if (!m_list) return false;
    SetEscapeId(kCancel);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kCancel); }, kCancel);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Make(NewProfile(), {}); }, kEditorNew);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCopy(); }, kEditorCopy);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEdit(); }, kEditorEdit);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, kEditorDelete);
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnEdit(); });
    Fill();
    CentreOnParent();
    return true;
  }

 private:
  // Reads the folder again and rebuilds records and rows together. Unreadable files are dropped
  // before the rows are made, so the indexes agree. The row of `select` is chosen, or else the
  // first; an empty list gets no selection.
  void Fill(const fs::path& select = {}) {
    m_records.clear();
    for (ProfileRecord& r : LoadCatalogue(m_folder))
      if (r.readable) m_records.push_back(std::move(r));
    wxArrayString names;
    int selected = m_records.empty() ? -1 : 0;
    for (size_t i = 0; i < m_records.size(); ++i) {
      names.Add(wxString::FromUTF8(m_records[i].profile.name));
      if (!select.empty() && m_records[i].file == select) selected = static_cast<int>(i);
    }
    m_list->Set(names);
    if (selected >= 0) m_list->SetSelection(selected);
  }

  // The pointer leads into m_records and is valid only until the next Fill. It is null when no row
  // is selected.
  const ProfileRecord* Chosen() const {
    const int i = m_list->GetSelection();
    return i >= 0 && i < static_cast<int>(m_records.size()) ? &m_records[size_t(i)] : nullptr;
  }

  bool RefuseShipped(const ProfileRecord& r) {
    if (!IsShipped(r.file)) return false;
    MessageBox(nullptr, ResourceText(m_resources, kIdsShipped).c_str(), nullptr, MB_OK | MB_ICONINFORMATION);
    return true;
  }

  // Runs the form over `profile`; writes it to `file`, or a new file when empty.
  void Make(KVPROFILE profile, fs::path file) {
    // Both parameters are copies for a reason: callers pass parts of a record in m_records, and
    // the Fill at the end clears that list while `file` is still needed.
    ProfileForm form(m_resources, profile);
    if (!form.Create(this) || form.ShowModal() != kOk) return;
    // The path can be chosen only now, because it is built from the name entered in the form.
    if (file.empty()) file = NewProfilePath(m_folder, profile.name);
    if (!WriteProfile(file, profile)) {
      MessageBox(nullptr, ResourceText(m_resources, kIdsSaveFailed).c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    Fill(file);
  }

  void OnCopy() {
    const ProfileRecord* r = Chosen();
    if (!r) return;
    KVPROFILE copy = r->profile;
    const std::string name = WithName(ResourceText(m_resources, kIdsCopyOf), r->profile.name);
    // Clears the whole old name first, so the shortened copy in the next line is sure to end in a
    // zero.
    std::fill(std::begin(copy.name), std::end(copy.name), 0);
    name.copy(copy.name, sizeof copy.name - 1);
    Make(copy, {});
  }

  void OnEdit() {
    const ProfileRecord* r = Chosen();
    if (!r || RefuseShipped(*r)) return;
    Make(r->profile, r->file);
  }

  void OnDelete() {
    const ProfileRecord* r = Chosen();
    if (!r || RefuseShipped(*r)) return;
    const std::string question = WithName(ResourceText(m_resources, kIdsDelete), r->profile.name);
    if (MessageBox(nullptr, question.c_str(), nullptr, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // With an error code, a failed removal does not throw. The Fill that follows reads the folder
    // again, so a file that could not be removed is still listed.
    std::error_code ec;
    fs::remove(r->file, ec);
    Fill();
  }

  HINSTANCE m_resources;
  fs::path m_folder;
  // Owned by the dialog as its child window, so it is not deleted here.
  wxListBox* m_list = nullptr;
  std::vector<ProfileRecord> m_records;
};

}  // namespace
}  // namespace kvp::ui

// Returns -1 when the folder is null or the dialog cannot be created, and 1 once it has been
// shown, however it was closed.
extern "C" int kvpUiEditProfiles(HWND owner, HINSTANCE resources, const char* folder) {
  if (!folder) return -1;
  wxWindow* parent = owner ? platform::ui::GetHandleWindow(owner) : nullptr;
  kvp::ui::EditorDialog dialog(resources, folder);
  if (!dialog.Create(parent)) return -1;
  dialog.ShowModal();
  return 1;
}
