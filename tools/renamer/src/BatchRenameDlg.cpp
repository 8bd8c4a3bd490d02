/*
 * Shows the files with their old and new names, lets the user build a list of rename rules, and
 * saves or loads that list as a rule file. The files and rules live in m_session: handlers change
 * the session and then redraw both lists from it. A change of the rules is followed by
 * RefreshRules, RefreshFiles and UpdateButtons in that order, because the button states depend on
 * the rules and on the restored selection. The session calls back through Text, Problem and Warn
 * when it needs a resource text or the user. OK closes the dialog only with at least one rule and
 * no name clash.
 */
#include "renamer/BatchRenameDlg.h"

#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/utils.h>

#include "VmbComm/FileDialogs.h"
#include "platform/ResourceLibrary.h"
#include "platform/TextCodec.h"
#include "platform/ui/MessageBox.h"
#include "renamer/RuleSheet.h"
#include "res/Renamer_Res.h"
#include "settings/SettingsStore.h"

namespace renamer {

namespace {

namespace rid = res::Renamer_Res;
namespace dlg = rid::RenameDialog;
namespace problem = rid::ProblemDialog;
// OnSave stores the folder of the chosen file under this section and entry; StartFolder reads it
// for both the save and the load dialog.
constexpr char kDirSection[] = "Dir";
constexpr char kDirEntry[] = "Dir";

// The problem dialog: what could not be done and why; Skip and OK answer
// IDOK, Cancel IDCANCEL.
class CRenameProblemDlg : public CDialog {
 public:
  CRenameProblemDlg(wxWindow* parent, std::string what, std::string why)
      : CDialog(rid::dialog::ProblemDialog, parent, RenamerResources()),
        m_what(std::move(what)),
        m_why(std::move(why)) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetDlgItemText(problem::What, m_what.c_str());
    SetDlgItemText(problem::Why, m_why.c_str());
    OnControl(problem::Skip, BN_CLICKED, [this] { EndDialog(IDOK); });
    // Comes after the two texts are set, so that the window is sized to their real length.
    Fit();
    return TRUE;
  }

 private:
  std::string m_what, m_why;
};

// Shows the busy cursor for the length of a scope. Begin and end calls must balance, and the
// destructor sees to that on every way out of the scope.
class WaitCursor {
 public:
  WaitCursor() { wxBeginBusyCursor(); }
  ~WaitCursor() { wxEndBusyCursor(); }
};

// The file dialogs take a filter of null-separated parts closed by an empty one, so each "|"
// becomes a null: a label "Rules" gives "Rules", null, "*.aur", null, null. The result must stay a
// std::string, since a copy made through c_str() would stop at the first null.
std::string Filter() {
  std::string filter = RenamerText(text::kRuleFileFilter) + "|*.aur||";
  for (char& c : filter)
    if (c == '|') c = '\0';
  return filter;
}

}  // namespace

// The session is given a reference to the metadata object, so m_metadata must be declared before
// m_session in the class: members are built in the order of declaration, not in the order written
// here.
CBatchRenameDlg::CBatchRenameDlg(wxWindow* parent, std::string folder)
    : CDialog(rid::dialog::RenameDialog, parent, RenamerResources()),
      m_folder(std::move(folder)),
      m_metadata(MakeFileMetadata()),
      m_session(*this, *m_metadata) {}

std::string CBatchRenameDlg::Text(UINT id) { return RenamerText(id); }

// Blocks until the user answers. The session and the operations go on with the next file on IDOK
// and stop on anything else.
int CBatchRenameDlg::Problem(const std::string& what, const std::string& why) {
  CRenameProblemDlg dlg(this, what, why);
  return int(dlg.DoModal());
}

void CBatchRenameDlg::Warn(const std::string& text, const std::string& caption) {
  ::MessageBox(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

BOOL CBatchRenameDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (auto* files = dynamic_cast<wxListCtrl*>(GetDlgItem(dlg::Files))) {
    // Each column gets half of the list's inner width less 10 pixels: 410 pixels give two columns
    // of 200.
    const int width = (files->GetClientSize().GetWidth() - 10) / 2;
    files->InsertColumn(0, wxString::FromUTF8(Text(text::kOldNameHeader)), wxLIST_FORMAT_LEFT, width);
    files->InsertColumn(1, wxString::FromUTF8(Text(text::kNewNameHeader)), wxLIST_FORMAT_LEFT, width);
  }
  RefreshFiles();
  OnControl(dlg::Rules, LBN_SELCHANGE, [this] { UpdateButtons(); });
  OnControl(dlg::Rules, LBN_DBLCLK, [this] { OnEdit(); });
  OnControl(dlg::Add, BN_CLICKED, [this] { OnAdd(); });
  OnControl(dlg::Edit, BN_CLICKED, [this] { OnEdit(); });
  OnControl(dlg::Delete, BN_CLICKED, [this] { OnDelete(); });
  OnControl(dlg::Clear, BN_CLICKED, [this] { OnClear(); });
  OnControl(dlg::Number, BN_CLICKED, [this] { OnNumber(); });
  OnControl(dlg::Save, BN_CLICKED, [this] { OnSave(); });
  OnControl(dlg::Load, BN_CLICKED, [this] { OnLoad(); });
  OnControl(dlg::Help, BN_CLICKED, [] { ShowRenamerHelp(rid::dialog::RenameDialog); });
  UpdateButtons();
  return TRUE;
}

void CBatchRenameDlg::RefreshFiles() {
  // The check shows its message; its answer counts only at OK.
  m_session.CheckNameClashes();
  auto* files = dynamic_cast<wxListCtrl*>(GetDlgItem(dlg::Files));
  if (!files) return;
  const auto& list = m_session.Files();
  // Rows are rebuilt only when the number of files differs. Otherwise just the cell texts are set,
  // which leaves the user's scroll position and selection alone.
  if (files->GetItemCount() != long(list.size())) {
    files->DeleteAllItems();
    for (size_t i = 0; i < list.size(); ++i) files->InsertItem(long(i), wxString());
  }
  // A name that is not UTF-8 (written by an older system) shows as the file
  // list shows it; the toolkit would make an empty cell of it.
  for (size_t i = 0; i < list.size(); ++i) {
    files->SetItem(long(i), 0, wxString::FromUTF8(platform::ToUtf8Lenient(list[i].currentName + list[i].currentExt)));
    files->SetItem(long(i), 1, wxString::FromUTF8(platform::ToUtf8Lenient(list[i].newName + list[i].newExt)));
  }
}

void CBatchRenameDlg::RefreshRules() {
  auto* rules = dynamic_cast<wxListBox*>(GetDlgItem(dlg::Rules));
  if (!rules) return;
  // Clear drops the selection, so its index is kept and set again if it still exists. With index 2
  // selected and only two rules left, nothing is selected afterwards.
  const int selected = rules->GetSelection();
  rules->Clear();
  for (const CRenameRule& r : m_session.Rules()) rules->Append(wxString::FromUTF8(r.description));
  if (selected >= 0 && selected < int(rules->GetCount())) rules->SetSelection(selected);
}

// Answers -1 when no rule is selected or the list box is not there, so callers must test the index
// before they turn it into a size_t.
int CBatchRenameDlg::SelectedRule() const {
  auto* rules = dynamic_cast<wxListBox*>(GetDlgItem(dlg::Rules));
  return rules ? rules->GetSelection() : -1;
}

// Has to run after each change of the rules or of the selection. Number is offered only while
// there are no rules, the same condition that OnNumber checks again.
void CBatchRenameDlg::UpdateButtons() {
  const bool any = !m_session.Rules().empty();
  EnableDlgItem(IDOK, any);
  EnableDlgItem(dlg::Clear, any);
  EnableDlgItem(dlg::Save, any);
  EnableDlgItem(dlg::Number, !any);
  const bool selected = any && SelectedRule() >= 0;
  EnableDlgItem(dlg::Edit, selected);
  EnableDlgItem(dlg::Delete, selected);
}

void CBatchRenameDlg::OnAdd() {
  COpertion sheet(this);
  // The name page starts with a text and a digit count that the session derives from the files;
  // digits stays 3 if NumberPrefill does not set it.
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
  // A double click on the list also leads here, possibly with nothing selected, so the index is
  // checked at both ends.
  if (index < 0 || size_t(index) >= m_session.Rules().size()) return;
  // The sheet starts from the session's own rule; that rule is replaced only after OK, so Cancel
  // leaves it as it was.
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
  // Without this, RefreshRules would select the rule that moved up into the deleted one's place,
  // and a second press of Delete would remove that one too.
  if (auto* rules = dynamic_cast<wxListBox*>(GetDlgItem(dlg::Rules))) rules->SetSelection(wxNOT_FOUND);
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

// The remembered folder wins; the folder given by the caller serves until one has been stored.
std::string CBatchRenameDlg::StartFolder() const {
  const std::string remembered = CSettingsStore().GetString(kDirSection, kDirEntry);
  return remembered.empty() ? m_folder : remembered;
}

void CBatchRenameDlg::OnSave() {
  // Both strings are held in locals because ofn keeps only raw pointers into them, which must stay
  // valid until the dialog returns.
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
  // Keeps what stands before the last slash: "/data/rules/a.aur" stores "/data/rules".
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
  // The inner block ends the busy cursor before a warning can appear. The lists are redrawn after
  // a failed load too, so they show whatever rules the session holds then.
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
  // On a clash CheckNameClashes has already told the user why, so the dialog just stays open for
  // the rules to be changed.
  if (m_session.Rules().empty() || !m_session.CheckNameClashes()) return;
  EndDialog(IDOK);
}

}  // namespace renamer
