/*
 * Ties the folder list and the buttons to a CManageAlbumModel, which holds the rows and does the
 * album work. A command changes the model first and then redraws the list from its cells, so row
 * numbers in both have to match. Updates hand the model a CAlbumSyncProgress, whose window lives
 * from a Begin with files to End. OnInitDialog sets up the list and loads the model; a dialog
 * object that skips it has a null m_list, and SyncFolders then does its work without touching a
 * row.
 */
#include "res/Vmb_Res.h"
#include "vfsalbumui/ManageAlbumDialog.h"

#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/listctrl.h>

#include "appcommon/AppText.h"
#include "appdialogs/ProgressDlg.h"
#include "platform/MessageBoxCodes.h"
#include "settings/SettingsStore.h"
#include "vfs/VfsManager.h"

namespace {

constexpr UINT kProgressDialog = res::Vmb_Res::dialog::AddingDiscDialog;
constexpr int kProgressBar = res::Vmb_Res::AddingDiscDialog::ProgressBar,
              kPercentText = res::Vmb_Res::AddingDiscDialog::PercentText,
              kItemText = res::Vmb_Res::AddingDiscDialog::ItemText;
constexpr char kSection[] = "ManageAlbumDialog";
constexpr char kAutoSyncKey[] = "AutoSync";
constexpr int kColumnAlign[CManageAlbumModel::kColumns] = {wxLIST_FORMAT_LEFT, wxLIST_FORMAT_LEFT,
                                                           wxLIST_FORMAT_RIGHT};

// The path passed in sets the folder the picker starts at. It stays unchanged on cancel, and an
// empty result counts as no choice.
bool PickFolder(wxWindow* owner, std::string& path) {
  wxDirDialog dialog(owner, wxString(), wxString::FromUTF8(path), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return false;
  path = dialog.GetPath().utf8_string();
  return !path.empty();
}

// The update's progress window: the template is shared with other long
// operations and carries their title, so the album's name is set before the
// window first shows.
class AlbumProgressDlg : public CProgressDlg {
 public:
  using CProgressDlg::CProgressDlg;
  BOOL OnInitDialog() override {
    CProgressDlg::OnInitDialog();
    SetTitle(wxString::FromUTF8(AlbumText(IDS_ALBUM_ROOT_NAME)));
    return TRUE;
  }
};

}  // namespace

std::string AlbumText(UINT id) { return appcommon::LoadAppText(id); }

CVfsAlbumSource* GetProgramAlbumSource() {
  // The cast gives null both for an empty slot and for a source of another type, so one check
  // covers the two cases.
  return dynamic_cast<CVfsAlbumSource*>(CVfsManager::Instance().GetSource(VFS_SOURCE_ALBUM));
}

// --- Progress -------------------------------------------------------------------

CAlbumSyncProgress::CAlbumSyncProgress(wxWindow* parent) : m_parent(parent) {}

CAlbumSyncProgress::~CAlbumSyncProgress() { End(); }

void CAlbumSyncProgress::Begin(int total) {
  // Folders without files take no time: no window flashes up for them.
  if (total <= 0) return;
  m_dlg = std::make_unique<AlbumProgressDlg>(kProgressDialog, m_parent);
  // Without a window the update can still run: ShowItem and Step then do nothing and IsCancelled
  // answers false.
  if (!m_dlg->Create(kProgressDialog, m_parent, kProgressBar, kPercentText)) {
    m_dlg.reset();
    return;
  }
  m_dlg->SetRange(0, total, nullptr);
  m_dlg->Show();
  m_dlg->PumpMessages();
}

void CAlbumSyncProgress::ShowItem(const std::string& path) {
  if (m_dlg) m_dlg->SetItemText(kItemText, path.c_str());
}

void CAlbumSyncProgress::Step() {
  if (m_dlg) m_dlg->Step(1);
}

bool CAlbumSyncProgress::IsCancelled() { return m_dlg && m_dlg->IsCancelled(); }

// May be called twice: the first call clears m_dlg, so the one from the destructor finds nothing
// to do.
void CAlbumSyncProgress::End() {
  if (m_dlg) m_dlg->DestroyWindow();
  m_dlg.reset();
}

// --- The dialog --------------------------------------------------------------------

CManageAlbumDialog::CManageAlbumDialog(wxWindow* parent, CVfsAlbumSource* album)
    : CDialog(IDD, parent), m_album(album ? album : GetProgramAlbumSource()), m_model(m_album, AlbumText) {
  browseForFolder = PickFolder;
}

CManageAlbumDialog::~CManageAlbumDialog() = default;

BOOL CManageAlbumDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CSettingsStore store;
  CheckDlgButton(kAutoSync, store.GetInt(kSection, kAutoSyncKey, 0) ? BST_CHECKED : BST_UNCHECKED);
  m_list = dynamic_cast<wxListCtrl*>(GetDlgItem(kList));
  if (m_list) {
    const int client = m_list->GetClientSize().GetWidth();
    for (int c = 0; c < CManageAlbumModel::kColumns; ++c)
      m_list->InsertColumn(c, wxString::FromUTF8(m_model.GetColumnTitle(c)), kColumnAlign[c],
                           m_model.GetColumnWidth(c, client));
    m_list->Bind(wxEVT_LIST_COL_CLICK, &CManageAlbumDialog::OnColumnClick, this);
    m_list->Bind(wxEVT_LIST_KEY_DOWN, &CManageAlbumDialog::OnListKey, this);
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
      SetButtons();
      e.Skip();
    });
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& e) {
      SetButtons();
      e.Skip();
    });
  }
  // The columns exist by now, which UpdateRow needs for its cells 1 and 2. Load has to come before
  // FillRows, as the rows are read from the model.
  m_model.Load();
  FillRows();
  OnControl(kAdd, BN_CLICKED, [this] { OnAdd(); });
  OnControl(kRemove, BN_CLICKED, [this] { OnRemove(); });
  OnControl(kSyncSelected, BN_CLICKED, [this] { OnSyncSelected(); });
  OnControl(kSyncAll, BN_CLICKED, [this] { SyncFolders(true, true); });
  SetButtons();
  return TRUE;
}

void CManageAlbumDialog::FillRows() {
  if (!m_list) return;
  m_list->DeleteAllItems();
  for (int row = 0; row < m_model.GetRowCount(); ++row) {
    m_list->InsertItem(row, wxString::FromUTF8(m_model.GetCellText(row, 0)));
    UpdateRow(row);
  }
}

// A negative row means every row. It rewrites items already in the list and inserts none, so the
// selection survives, unlike in FillRows.
void CManageAlbumDialog::UpdateRow(int row) {
  if (!m_list) return;
  if (row < 0) {
    for (int r = 0; r < m_model.GetRowCount(); ++r) UpdateRow(r);
    return;
  }
  m_list->SetItemData(row, m_model.GetRowPosition(row));
  m_list->SetItem(row, 0, wxString::FromUTF8(m_model.GetCellText(row, 0)));
  m_list->SetItem(row, 1, wxString::FromUTF8(m_model.GetCellText(row, 1)));
  m_list->SetItem(row, 2, wxString::FromUTF8(m_model.GetCellText(row, 2)));
}

std::vector<int> CManageAlbumDialog::SelectedRows() const {
  std::vector<int> rows;
  if (!m_list) return rows;
  for (long i = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
       i = m_list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    rows.push_back(static_cast<int>(i));
  return rows;
}

void CManageAlbumDialog::SetButtons() {
  const BOOL enable = CManageAlbumModel::RowButtonsEnabled(static_cast<int>(SelectedRows().size())) ? TRUE : FALSE;
  EnableDlgItem(kRemove, enable);
  EnableDlgItem(kSyncSelected, enable);
}

wxWindow* CManageAlbumDialog::ProgressParent() { return IsShown() ? static_cast<wxWindow*>(this) : GetParent(); }

void CManageAlbumDialog::OnAdd() {
  std::string path;
  if (!browseForFolder || !browseForFolder(this, path)) return;
  if (!m_model.Add(path) || !m_list) return;
  // Relies on Add appending: with three rows before, the new one is row 3. Inserting just that row
  // keeps the selection.
  const int row = m_model.GetRowCount() - 1;
  m_list->InsertItem(row, wxString::FromUTF8(m_model.GetCellText(row, 0)));
  UpdateRow(row);
  SetButtons();
}

void CManageAlbumDialog::OnRemove() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  if (appcommon::ShowAppText(GetSafeHwnd(), IDS_ALBUM_CONFIRM_REMOVE, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  m_model.Remove(rows);
  // Removed rows shift those below them, so the list is rebuilt; this drops the selection, and
  // SetButtons must look again.
  FillRows();
  SetButtons();
}

void CManageAlbumDialog::OnSyncSelected() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  CAlbumSyncProgress progress(ProgressParent());
  m_model.SyncRows(rows, &progress);
  // Takes the progress window down before the rows are refreshed; the destructor would do it only
  // afterwards.
  progress.End();
  UpdateRow(-1);
}

BOOL CManageAlbumDialog::SyncFolders(bool all, bool refresh) {
  CAlbumSyncProgress progress(ProgressParent());
  const BOOL ok = m_model.SyncFolders(all, &progress);
  progress.End();
  if (refresh) UpdateRow(-1);
  return ok;
}

void CManageAlbumDialog::OnColumnClick(wxListEvent& event) {
  const std::vector<int> selected = SelectedRows();
  // Remembers the chosen folders by position, since Sort changes row numbers. If row 0 with
  // position 2 is selected and the sort moves that folder to row 3, the loop below selects row 3
  // and clears row 0, whose state the list itself would have kept.
  std::vector<int> positions;
  for (int row : selected) positions.push_back(m_model.GetRowPosition(row));
  m_model.Sort(event.GetColumn());
  UpdateRow(-1);
  // The same folders stay selected.
  for (int row = 0; m_list && row < m_model.GetRowCount(); ++row) {
    const bool chosen = std::find(positions.begin(), positions.end(), m_model.GetRowPosition(row)) != positions.end();
    m_list->SetItemState(row, chosen ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
  }
}

void CManageAlbumDialog::OnListKey(wxListEvent& event) {
  // Delete takes the same path as the Remove button, question included, and the key goes no
  // further. Other keys are skipped on so that the list still handles them.
  if (event.GetKeyCode() == WXK_DELETE) {
    OnRemove();
    return;
  }
  SetButtons();
  event.Skip();
}

void CManageAlbumDialog::OnCancel() {
  // Read while the dialog is still up. The value decides whether Close updates and is then stored
  // as 1 or 0 for the next OnInitDialog.
  const bool autoSync = IsDlgButtonChecked(kAutoSync) == BST_CHECKED;
  CAlbumSyncProgress progress(ProgressParent());
  m_model.Close(autoSync, &progress);
  progress.End();
  CSettingsStore store;
  store.WriteInt(kSection, kAutoSyncKey, autoSync ? 1 : 0);
  CDialog::OnCancel();
}

INT_PTR RunAlbumFoldersDialog(wxWindow* parent) {
  CVfsAlbumSource* album = GetProgramAlbumSource();
  if (!album) return -1;
  CManageAlbumDialog dialog(parent, album);
  return dialog.DoModal();
}

BOOL UpdateWholeAlbum(wxWindow* parent) {
  CVfsAlbumSource* album = GetProgramAlbumSource();
  if (!album) return FALSE;
  // Not shown, so ProgressParent gives this dialog's parent to the progress window, and refresh is
  // false because there are no rows.
  CManageAlbumDialog hidden(parent, album);
  return hidden.SyncFolders(true, false);
}
