#include "renamer/BatchRenameDlg.h"

#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/utils.h>

#include "VmbComm/FileDialogs.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/MessageBox.h"
#include "renamer/RuleSheet.h"
#include "settings/SettingsStore.h"

namespace renamer {

namespace {

constexpr UINT kTemplate = 129;
constexpr UINT kProblemTemplate = 138;
constexpr int kRules = 1003, kFiles = 1004, kAdd = 1005, kEdit = 1006, kDelete = 1007, kClear = 1008,
              kSave = 1011, kLoad = 1013, kNumber = 1033, kHelp = 3;
constexpr char kDirSection[] = "Dir";
constexpr char kDirEntry[] = "Dir";

// The problem dialog: what could not be done and why; Skip and OK answer
// IDOK, Cancel IDCANCEL.
class CRenameProblemDlg : public CDialog {
 public:
  CRenameProblemDlg(wxWindow* parent, std::string what, std::string why)
      : CDialog(kProblemTemplate, parent, RenamerResources()), m_what(std::move(what)), m_why(std::move(why)) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetDlgItemText(1028, m_what.c_str());
    SetDlgItemText(1029, m_why.c_str());
    OnControl(1027, BN_CLICKED, [this] { EndDialog(IDOK); });
    Fit();
    return TRUE;
  }

 private:
  std::string m_what, m_why;
};

class WaitCursor {
 public:
  WaitCursor() { wxBeginBusyCursor(); }
  ~WaitCursor() { wxEndBusyCursor(); }
};

std::string Filter() {
  std::string filter = RenamerText(text::kRuleFileFilter) + "|*.aur||";
  for (char& c : filter)
    if (c == '|') c = '\0';
  return filter;
}

}  // namespace

CBatchRenameDlg::CBatchRenameDlg(wxWindow* parent, std::string folder)
    : CDialog(kTemplate, parent, RenamerResources()),
      m_folder(std::move(folder)),
      m_metadata(MakeFileMetadata()),
      m_session(*this, *m_metadata) {}

std::string CBatchRenameDlg::Text(UINT id) { return RenamerText(id); }

int CBatchRenameDlg::Problem(const std::string& what, const std::string& why) {
  CRenameProblemDlg dlg(this, what, why);
  return int(dlg.DoModal());
}

void CBatchRenameDlg::Warn(const std::string& text, const std::string& caption) {
  ::MessageBox(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

BOOL CBatchRenameDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (auto* files = dynamic_cast<wxListCtrl*>(GetDlgItem(kFiles))) {
    const int width = (files->GetClientSize().GetWidth() - 10) / 2;
    files->InsertColumn(0, wxString::FromUTF8(Text(text::kOldNameHeader)), wxLIST_FORMAT_LEFT, width);
    files->InsertColumn(1, wxString::FromUTF8(Text(text::kNewNameHeader)), wxLIST_FORMAT_LEFT, width);
  }
  RefreshFiles();
  OnControl(kRules, LBN_SELCHANGE, [this] { UpdateButtons(); });
  OnControl(kRules, LBN_DBLCLK, [this] { OnEdit(); });
  OnControl(kAdd, BN_CLICKED, [this] { OnAdd(); });
  OnControl(kEdit, BN_CLICKED, [this] { OnEdit(); });
  OnControl(kDelete, BN_CLICKED, [this] { OnDelete(); });
  OnControl(kClear, BN_CLICKED, [this] { OnClear(); });
  OnControl(kNumber, BN_CLICKED, [this] { OnNumber(); });
  OnControl(kSave, BN_CLICKED, [this] { OnSave(); });
  OnControl(kLoad, BN_CLICKED, [this] { OnLoad(); });
  OnControl(kHelp, BN_CLICKED, [] { ShowRenamerHelp(kTemplate); });
  UpdateButtons();
  return TRUE;
}

void CBatchRenameDlg::RefreshFiles() {
  // The check shows its message; its answer counts only at OK.
  m_session.CheckNameClashes();
  auto* files = dynamic_cast<wxListCtrl*>(GetDlgItem(kFiles));
  if (!files) return;
  const auto& list = m_session.Files();
  if (files->GetItemCount() != long(list.size())) {
    files->DeleteAllItems();
    for (size_t i = 0; i < list.size(); ++i) files->InsertItem(long(i), wxString());
  }
  for (size_t i = 0; i < list.size(); ++i) {
    files->SetItem(long(i), 0, wxString::FromUTF8(list[i].currentName + list[i].currentExt));
    files->SetItem(long(i), 1, wxString::FromUTF8(list[i].newName + list[i].newExt));
  }
}

void CBatchRenameDlg::RefreshRules() {
  auto* rules = dynamic_cast<wxListBox*>(GetDlgItem(kRules));
  if (!rules) return;
  const int selected = rules->GetSelection();
  rules->Clear();
  for (const CRenameRule& r : m_session.Rules()) rules->Append(wxString::FromUTF8(r.description));
  if (selected >= 0 && selected < int(rules->GetCount())) rules->SetSelection(selected);
}

int CBatchRenameDlg::SelectedRule() const {
  auto* rules = dynamic_cast<wxListBox*>(GetDlgItem(kRules));
  return rules ? rules->GetSelection() : -1;
}

void CBatchRenameDlg::UpdateButtons() {
  const bool any = !m_session.Rules().empty();
  EnableDlgItem(IDOK, any);
  EnableDlgItem(kClear, any);
  EnableDlgItem(kSave, any);
  EnableDlgItem(kNumber, !any);
  const bool selected = any && SelectedRule() >= 0;
  EnableDlgItem(kEdit, selected);
  EnableDlgItem(kDelete, selected);
}

void CBatchRenameDlg::OnAdd() {
  COpertion sheet(this);
  if (!m_session.Files().empty()) {
    std::string prefix;
    int32_t digits = 3;
    m_session.NumberPrefill(prefix, digits);
    sheet.m_name.text = prefix;
    sheet.m_name.digits = digits;
  }
  if (sheet.DoModal() != IDOK) return;
  WaitCursor wait;
  if (m_session.AddRule(sheet.m_rule)) {
    RefreshRules();
    RefreshFiles();
  }
  UpdateButtons();
}

void CBatchRenameDlg::OnEdit() {
  const int index = SelectedRule();
  if (index < 0 || size_t(index) >= m_session.Rules().size()) return;
  COpertion sheet(this, &m_session.Rules()[size_t(index)]);
  if (sheet.DoModal() != IDOK) return;
  WaitCursor wait;
  m_session.ReplaceRule(size_t(index), sheet.m_rule);
  RefreshRules();
  RefreshFiles();
  UpdateButtons();
}

void CBatchRenameDlg::OnDelete() {
  const int index = SelectedRule();
  if (index < 0) return;
  m_session.DeleteRule(size_t(index));
  if (auto* rules = dynamic_cast<wxListBox*>(GetDlgItem(kRules))) rules->SetSelection(wxNOT_FOUND);
  RefreshRules();
  RefreshFiles();
  UpdateButtons();
}

void CBatchRenameDlg::OnClear() {
  m_session.ClearRules();
  RefreshRules();
  RefreshFiles();
  UpdateButtons();
}

void CBatchRenameDlg::OnNumber() {
  if (!m_session.Rules().empty()) return;
  WaitCursor wait;
  if (m_session.AddNumberRule()) {
    RefreshRules();
    RefreshFiles();
  }
  UpdateButtons();
}

std::string CBatchRenameDlg::StartFolder() const {
  const std::string remembered = CSettingsStore().GetString(kDirSection, kDirEntry);
  return remembered.empty() ? m_folder : remembered;
}

void CBatchRenameDlg::OnSave() {
  const std::string filter = Filter();
  const std::string start = StartFolder();
  char file[MAX_PATH] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = 76;
  ofn.hwndOwner = GetSafeHwnd();
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST;
  ofn.lpstrDefExt = "aur";
  ofn.lpstrInitialDir = start.c_str();
  if (kGetSaveFileName(&ofn) != 1) return;
  if (!m_session.SaveRuleFile(file))
    Warn(Text(text::kSaveFailed), Text(text::kWarningCaption));
  const std::string path = file;
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) CSettingsStore().WriteString(kDirSection, kDirEntry, path.substr(0, slash).c_str());
}

void CBatchRenameDlg::OnLoad() {
  const std::string filter = Filter();
  const std::string start = StartFolder();
  char file[MAX_PATH] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = 76;
  ofn.hwndOwner = GetSafeHwnd();
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_ENABLEHOOK | OFN_HIDEREADONLY;
  ofn.lpstrInitialDir = start.c_str();
  if (kGetOpenFileName(&ofn) != 1) return;
  bool ok = false;
  {
    WaitCursor wait;
    ok = m_session.LoadRuleFile(file);
    RefreshRules();
    RefreshFiles();
  }
  UpdateButtons();
  if (!ok) Warn(Text(text::kLoadFailed), Text(text::kWarningCaption));
}

void CBatchRenameDlg::OnOK() {
  if (m_session.Rules().empty() || !m_session.CheckNameClashes()) return;
  EndDialog(IDOK);
}

}  // namespace renamer
