/*
 * Runs the tabbed pane at the left of a browser: a notebook strip whose tabs hold the folder tree,
 * recent folders, favourites, and two pages supplied by the host. Tab clicks, drags over the strip
 * and posted messages go through SelectTab, which hides the old host page, switches the strip,
 * then fills the new page. The lists pass a chosen folder to BrowsePath, which tries the tree
 * first and then the host's browse callback. List rows share their index with the stored items
 * behind them, so each refill rebuilds both. m_pending carries the folder set aside while the
 * calendar is showing.
 */
#include "browsertreeui/LeftPane.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "browsertreeui/TreeTexts.h"
#include "browsertree/RecentFolders.h"
#include "browsertree/TreeRules.h"
#include "browserlist/FileTransfer.h"
#include "platform/Paths.h"
#include "platform/ResourceUi.h"
#include "platform/ui/ToolkitIds.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"
#include "res/Vmb_Res.h"
#include "vfs/VfsManager.h"

using namespace browsertree;

namespace {

// These three tables run in parallel and are indexed by tab number, so a new or moved tab needs
// the same change in each.
constexpr UINT kTabTitles[] = {res::Vmb_Res::text::Folders, res::Vmb_Res::text::Calendar, res::Vmb_Res::text::Favorites, res::Vmb_Res::text::Recent, res::Vmb_Res::text::Find};
const char* const kTabFallbacks[] = {"Folders", "Calendar", "Favorites", "Recent", "Find"};
// Positions in the image list built by the CTabContainer constructor, not tab numbers: the second
// tab takes image 4, the list view icon, and the third takes image 1, the bookmark.
constexpr int kTabImages[] = {0, 4, 1, 2, 3};

constexpr WPARAM kRefreshFromTabPane = 3;

wxString AppText(UINT id, const char*) { return wxString::FromUTF8(TreeText(id)); }

std::vector<std::string> ToPathList(const wxArrayString& files) {
  std::vector<std::string> out;
  for (const wxString& f : files) out.push_back(f.utf8_string());
  return out;
}

// Turns the BOOL into a bool, which also lets the function be handed to CollectRecentFolders as
// its folder test.
bool IsFolder(const std::string& path) { return CVfsManager::Instance().IsFolder(path) != FALSE; }

wxDragResult ToDrag(DWORD effect) {
  return effect == kDropEffectMove ? wxDragMove : effect == kDropEffectCopy ? wxDragCopy : wxDragNone;
}

// A file drop target that hands everything to its window.
template <class Wnd>
class CPageDropTarget : public wxFileDropTarget {
 public:
  // m_data is kept as a plain pointer for reading the file names, while SetDataObject gives its
  // ownership to the drop target.
  explicit CPageDropTarget(Wnd* wnd) : m_wnd(wnd) {
    m_data = new wxFileDataObject;
    SetDataObject(m_data);
  }
  // Fetches the file names while the drag is still moving, because the window needs them to choose
  // between copy and move. The answer is kept in m_effect, since OnDropFiles is not told the
  // effect.
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override {
    std::vector<std::string> files;
    if (GetData()) files = ToPathList(m_data->GetFilenames());
    m_effect = m_wnd->DragOver(wxPoint(x, y), files, wxGetKeyState(WXK_CONTROL), wxGetKeyState(WXK_SHIFT));
    return m_effect;
  }
  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override { return OnDragOver(x, y, def); }
  // A point with a negative x is the agreed signal for "no position": the window clears its
  // highlight. The result is ignored, so m_effect keeps the last real answer.
  void OnLeave() override { m_wnd->DragOver(wxPoint(-1, -1), {}, false, false); }
  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override {
    return m_wnd->DropAt(wxPoint(x, y), ToPathList(names), m_effect);
  }

 private:
  Wnd* m_wnd;
  wxFileDataObject* m_data;
  wxDragResult m_effect = wxDragNone;
};

// Dragging over the tab strip chooses the tab under the pointer; the strip
// takes no drop.
class CStripDropTarget : public wxDropTarget {
 public:
  explicit CStripDropTarget(CTabContainer* pane) : wxDropTarget(new wxFileDataObject), m_pane(pane) {}
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override {
    long flags = 0;
    const int tab = m_pane->GetStrip()->HitTest(wxPoint(x, y), &flags);
    if (tab == wxNOT_FOUND) return wxDragNone;
    // This runs again for each movement over the strip, but SelectTab returns at once when the tab
    // is already the current one.
    m_pane->SelectTab(tab);
    return wxGetKeyState(WXK_CONTROL) ? wxDragCopy : wxDragMove;
  }
  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override { return OnDragOver(x, y, def); }
  // Refusing here ends the drop before OnData is asked for anything.
  bool OnDrop(wxCoord, wxCoord) override { return false; }
  wxDragResult OnData(wxCoord, wxCoord, wxDragResult) override { return wxDragNone; }

 private:
  CTabContainer* m_pane;
};

// The name of a new favourite: the name (suggested at first, all selected)
// and the folder it points at.
bool AskFavoriteName(wxWindow* parent, const CFavoriteStore& store, std::string& name, const std::string& target) {
  wxDialog dlg(parent, 261, AppText(res::Vmb_Res::text::Favorites, "Favorites"));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* edit = new wxTextCtrl(&dlg, 262, wxString::FromUTF8(name));
  // Leaves room for the store's folder and one separator within 255: a folder of 40 bytes allows
  // 255 - 40 - 1 = 214 characters. The lower bound of 1 matters because a limit of 0 would mean no
  // limit to the text control.
  edit->SetMaxLength(std::max(1, 255 - static_cast<int>(store.Folder().size()) - 1));
  sizer->Add(edit, 0, wxEXPAND | wxALL, 8);
  sizer->Add(new wxStaticText(&dlg, 263, wxString::FromUTF8(target)), 0, wxLEFT | wxRIGHT, 8);
  sizer->Add(dlg.CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  dlg.SetSizerAndFit(sizer);
  // The pair -1, -1 selects the whole text, so typing replaces the suggested name.
  edit->SetSelection(-1, -1);
  edit->SetFocus();
  // OK is enabled only while the text holds something other than blanks. The trimming works on a
  // copy, so the name is later taken exactly as typed.
  dlg.Bind(wxEVT_UPDATE_UI, [edit](wxUpdateUIEvent& e) { e.Enable(!edit->GetValue().Trim().Trim(false).empty()); },
           wxID_OK);
  // A bad name or a refused overwrite shows the same dialog again with the typed text still in it.
  // The caller's name is written only on acceptance, so cancelling leaves it as it was.
  while (dlg.ShowModal() == wxID_OK) {
    const std::string typed = edit->GetValue().utf8_string();
    if (!IsValidFavoriteName(typed)) {
      ShowTreeText(nullptr, kBadNameText, MB_ICONEXCLAMATION);
      continue;
    }
    if (store.ShortcutExists(typed) &&
        ShowTreeText(nullptr, kFavOverwriteText, MB_YESNO | MB_ICONQUESTION, {typed}) != IDYES)
      continue;
    name = typed;
    return true;
  }
  return false;
}

}  // namespace

// --- Recent folders -------------------------------------------------------------

CRecentWnd::CRecentWnd(CTabContainer* pane, wxWindow* parent)
    : wxPanel(parent, kId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "RecentWnd"), m_pane(pane) {
  m_list = new wxListCtrl(this, 1, wxDefaultPosition, wxDefaultSize,
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER | wxBORDER_NONE);
  m_list->InsertColumn(0, "Name");
  auto* images = new wxImageList(16, 16, true);
  images->Add(wxArtProvider::GetBitmap(wxART_FOLDER, wxART_OTHER, wxSize(16, 16)));
  // AssignImageList hands the image list to the control, which deletes it; SetImageList would
  // leave that to this class.
  m_list->AssignImageList(images, wxIMAGE_LIST_SMALL);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_list, 1, wxEXPAND);
  SetSizer(sizer);
  // The column is fitted after the size event has been fully handled, when the client width is the
  // new one.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    CallAfter([this] { Layout2(); });
  });
  // Opening waits until the list has dealt with the click, so that OpenSelected reads the
  // selection the click has made.
  m_list->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    e.Skip();
    CallAfter([this] { OpenSelected(); });
  });
  // No key is singled out: releasing an arrow key opens the row it moved to, and any other key
  // opens the selected row again.
  m_list->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
    e.Skip();
    OpenSelected();
  });
  m_list->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    int flags = 0;
    const long item = m_list->HitTest(e.GetPosition(), flags);
    m_list->SetToolTip(item >= 0 && item < static_cast<long>(m_paths.size()) ? wxString::FromUTF8(m_paths[item]) : "");
    e.Skip();
  });
  m_list->SetDropTarget(new CPageDropTarget<CRecentWnd>(this));
}

// Gives the column four fifths of the width but at least 120: a width of 500 gives 400, while 100
// would give 80 and so becomes 120. With no width of its own yet, the window borrows its parent's.
void CRecentWnd::Layout2() {
  int width = GetClientSize().x;
  if (width <= 0 && GetParent()) width = GetParent()->GetClientSize().x;
  m_list->SetColumnWidth(0, std::max(120, width * 4 / 5));
}

// Rebuilds rows and m_paths together, because row i must stand for m_paths[i]: opening, tooltips
// and drops all use the row number as an index. Without a recent source in the host, both stay
// empty.
void CRecentWnd::Fill() {
  m_list->DeleteAllItems();
  m_paths.clear();
  if (!m_pane->Host().recent) return;
  m_paths = CollectRecentFolders(*m_pane->Host().recent, IsFolder);
  for (size_t i = 0; i < m_paths.size(); ++i)
    m_list->InsertItem(static_cast<long>(i), wxString::FromUTF8(m_paths[i]), 0);
  Layout2();
}

void CRecentWnd::OpenSelected() {
  const long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (item < 0 || item >= static_cast<long>(m_paths.size())) return;
  m_list->SetItemState(item, 0, wxLIST_STATE_DROPHILITED);
  // A copy, because Fill clears m_paths and a reference into it would not outlast a refill.
  const std::string path = m_paths[item];
  // The folder may have gone since the list was filled; the list is then collected afresh and
  // nothing is opened.
  if (!IsFolder(path)) {
    Fill();
    return;
  }
  m_pane->BrowsePath(path);
}

// Moves the highlight to the row under the pointer and answers with the effect a drop would have
// there. The old highlight is removed first, so a negative x, sent on leaving, does nothing but
// clear it.
wxDragResult CRecentWnd::DragOver(const wxPoint& point, const std::vector<std::string>& files, bool ctrl, bool shift) {
  if (m_dropItem >= 0) m_list->SetItemState(m_dropItem, 0, wxLIST_STATE_DROPHILITED);
  m_dropItem = -1;
  int flags = 0;
  const long item = point.x < 0 ? -1 : m_list->HitTest(point, flags);
  if (item < 0 || item >= static_cast<long>(m_paths.size())) return wxDragNone;
  m_list->SetItemState(item, wxLIST_STATE_DROPHILITED, wxLIST_STATE_DROPHILITED);
  m_dropItem = static_cast<int>(item);
  // Only the first file is compared with the target's drive; its answer stands for the whole set.
  const bool same = !files.empty() && SameDrive(files.front(), m_paths[item]);
  return ToDrag(TreeDropEffect(same, ctrl, shift, kDropEffectCopy | kDropEffectMove));
}

bool CRecentWnd::DropAt(const wxPoint& point, const std::vector<std::string>& files, wxDragResult effect) {
  int flags = 0;
  const long item = m_list->HitTest(point, flags);
  // Clears the highlight through the leaving signal. The row was found beforehand, so this does
  // not affect where the files go.
  DragOver(wxPoint(-1, -1), {}, false, false);
  if (item < 0 || item >= static_cast<long>(m_paths.size()) || files.empty()) return false;
  const bool ok = browserui::DropIntoFolder(files, m_paths[item], effect == wxDragMove, false);
  // The refresh is posted even when the transfer reports failure, as some of the files may already
  // have been handled.
  m_pane->PostToMain(WM_VMB_TREE_REFRESH, 0, 0);
  return ok;
}

// --- Favourites -------------------------------------------------------------------

CFavoriteWnd::CFavoriteWnd(CTabContainer* pane, wxWindow* parent)
    : wxPanel(parent, kId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "Favorite"),
      m_pane(pane),
      m_store(pane->Host().favoritesFolder) {
  // The toolkit takes control numbers below 32768 only; the list is the
  // page's one child.
  m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER | wxLC_EDIT_LABELS | wxBORDER_NONE);
  m_list->InsertColumn(0, "Name");
  auto* images = new wxImageList(16, 16, true);
  images->Add(wxArtProvider::GetBitmap(wxART_FOLDER, wxART_OTHER, wxSize(16, 16)));
  // Image 1 marks a favourite whose folder is not available; Reload chooses between 0 and 1.
  images->Add(wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_OTHER, wxSize(16, 16)));
  m_list->AssignImageList(images, wxIMAGE_LIST_SMALL);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_list, 1, wxEXPAND);
  SetSizer(sizer);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    CallAfter([this] { FitColumn(); });
  });
  m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OpenSelected(); });
  m_list->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    e.Skip();
    CallAfter([this] { OpenSelected(); });
  });
  // The control's own change is vetoed, so a row never shows a name that the store refused:
  // ApplyName sets the text once the rename has succeeded. Index and text are copied because the
  // event no longer exists when the deferred call runs.
  m_list->Bind(wxEVT_LIST_END_LABEL_EDIT, [this](wxListEvent& e) {
    e.Veto();
    if (e.IsEditCancelled()) return;
    const int index = static_cast<int>(e.GetIndex());
    const std::string typed = e.GetLabel().utf8_string();
    CallAfter([this, index, typed] { ApplyName(index, typed); });
  });
  m_list->Bind(wxEVT_LIST_BEGIN_DRAG, [this](wxListEvent& e) {
    const int index = static_cast<int>(e.GetIndex());
    if (index < 0 || index >= static_cast<int>(m_store.Items().size())) return;
    // The drag carries the target folder as a file, so other windows can take it like any dragged
    // folder.
    wxFileDataObject data;
    data.AddFile(wxString::FromUTF8(m_store.Items()[index].target));
    wxDropSource source(data, m_list);
    // DoDragDrop returns only when the drag has ended. Meanwhile m_dragIndex tells DragOver and
    // DropAt that the drag began in this list and means reordering; it must go back to -1, or
    // later drags from elsewhere would be taken for moves within the list.
    m_dragIndex = index;
    source.DoDragDrop(wxDrag_AllowMove);
    m_dragIndex = -1;
  });
  m_list->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    int flags = 0;
    const long item = m_list->HitTest(e.GetPosition(), flags);
    const auto& items = m_store.Items();
    m_list->SetToolTip(item >= 0 && item < static_cast<long>(items.size()) ? wxString::FromUTF8(items[item].target) : "");
    e.Skip();
  });
  m_list->SetDropTarget(new CPageDropTarget<CFavoriteWnd>(this));
  m_list->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent& e) {
    ShowContextMenu(static_cast<int>(e.GetIndex()), e.GetPoint());
  });
}

void CFavoriteWnd::OnListCommand(UINT id) {
  switch (id) {
    case fav_cmd::kOpen: OpenSelected(); break;
    case fav_cmd::kRefresh: RefreshAll(); break;
    case fav_cmd::kDelete: DeleteSelected(); break;
    case fav_cmd::kRename: RenameSelected(); break;
    // The post reaches SelectTab through OnSelectTabMessage, after the present command has
    // finished.
    case fav_cmd::kShowTree: m_pane->PostMessage(WM_VMB_SELECTTAB, CTabContainer::kTree, 0); break;
    default: break;
  }
}

// Selects the row for as long as the menu is open, then carries out the choice. A caller can pass
// choose to supply the answer in place of the popup; a result of zero or less counts as no choice.
void CFavoriteWnd::ShowContextMenu(int index, const wxPoint& point, const std::function<int(wxMenu&)>& choose) {
  if (index < 0 || index >= m_list->GetItemCount()) return;
  std::unique_ptr<wxMenu> menu = platform::LoadPopupMenu(AfxGetResourceHandle(), kFavoriteContextMenu, 0);
  if (!menu) return;
  // Must be read before Select(index), which replaces the selection in this single-selection list.
  const int before = Selected();
  m_list->SetFocus();
  Select(index);
  const int chosen = choose ? choose(*menu) : m_list->GetPopupMenuSelectionFromUser(*menu, point);
  const UINT id = chosen > 0 ? platform::ui::ProgramId(chosen) : 0;
  // Only open, delete and rename keep the item chosen; otherwise the
  // selection goes back to where it was.
  if (id != fav_cmd::kOpen && id != fav_cmd::kDelete && id != fav_cmd::kRename) {
    if (before >= 0) Select(before);
    else m_list->SetItemState(index, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  }
  // The command is posted, so that it runs once the menu has gone (a label
  // edit started while the menu still holds the pointer ends at once).
  if (id != 0) CallAfter([this, id] { OnListCommand(id); });
}

int CFavoriteWnd::Selected() const {
  return static_cast<int>(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

bool CFavoriteWnd::HasSelection() const { return Selected() >= 0; }

void CFavoriteWnd::Select(int index) {
  if (index < 0 || index >= m_list->GetItemCount()) return;
  m_list->SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_list->EnsureVisible(index);
}

// Reads the store again and rebuilds the rows in its order, so row i stands for Items()[i].
// Deleting the rows drops the selection; callers that need it must set it again.
void CFavoriteWnd::Reload() {
  m_list->DeleteAllItems();
  m_store.Reload();
  const auto& items = m_store.Items();
  const wxColour grey = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
  for (size_t i = 0; i < items.size(); ++i) {
    const long at = m_list->InsertItem(static_cast<long>(i), wxString::FromUTF8(items[i].name), items[i].available ? 0 : 1);
    // A favourite whose folder is away (a disc, a share) stays, greyed.
    if (!items[i].available) m_list->SetItemTextColour(at, grey);
  }
  FitColumn();
}

void CFavoriteWnd::FitColumn() {
  // Before the first layout the window has no width yet: the parent's.
  int width = GetClientSize().x;
  if (width <= 0 && GetParent()) width = GetParent()->GetClientSize().x;
  m_list->SetColumnWidth(0, std::max(120, width * 4 / 5));
}

void CFavoriteWnd::RefreshAll(bool tellMain) {
  // A reload would delete the row whose label is being edited, so the refresh is skipped until the
  // edit is over.
  if (m_list->GetEditControl()) return;
  const int selected = Selected();
  // The selection is remembered by name, since the reload may put the same favourite at another
  // index or find it gone.
  const std::string name = selected >= 0 ? m_store.Items()[selected].name : std::string();
  Reload();
  const int again = name.empty() ? -1 : m_store.IndexOf(name);
  if (again >= 0) {
    if (CDirTree* tree = m_pane->GetTree()) tree->RefreshPath(m_store.Items()[again].target, false);
    Select(again);
  }
  if (tellMain) m_pane->PostToMain(WM_VMB_TREE_REFRESH, 0, 0);
}

// Browses to the selected favourite if CheckUsable returns 0. A favourite without its shortcut is
// deleted after the message, and DeleteSelected then opens its neighbour through this method
// again. That chain ends, because each successful round removes an entry and a failed removal
// stops it.
void CFavoriteWnd::OpenSelected() {
  const int index = Selected();
  if (index < 0) return;
  const UINT problem = m_store.CheckUsable(index);
  if (problem == kFavNoShortcutText) {
    ShowTreeText(nullptr, problem, MB_ICONEXCLAMATION);
    DeleteSelected();
    return;
  }
  if (problem) {
    // The folder is away: the favourite stays for when it is back.
    ShowTreeText(nullptr, problem, MB_ICONEXCLAMATION);
    return;
  }
  m_pane->BrowsePath(m_store.Items()[index].target);
}

void CFavoriteWnd::DeleteSelected() {
  const int index = Selected();
  if (index < 0) return;
  // The path is worked out before Remove, because afterwards the index would stand for another
  // favourite or none.
  const std::string link = m_store.ShortcutPath(m_store.Items()[index].name);
  if (m_store.Remove(index) != 0) {
    ShowTreeText(nullptr, kFavDeleteFailedText, MB_ICONEXCLAMATION, {link});
    return;
  }
  Reload();
  const int count = m_list->GetItemCount();
  if (count == 0) return;
  // The next favourite moves up into the freed row. After deleting the last of five, index 4, four
  // rows remain and min(4, 3) selects the new last one.
  Select(std::min(index, count - 1));
  OpenSelected();
}

// Opens the favourite where possible and then starts the label edit, whose end leads to ApplyName.
// A favourite with another problem, such as a folder that is away, is not browsed to but can still
// be renamed.
void CFavoriteWnd::RenameSelected() {
  const int index = Selected();
  if (index < 0) return;
  const UINT problem = m_store.CheckUsable(index);
  if (problem == kFavNoShortcutText) {
    DeleteSelected();
    return;
  }
  if (!problem) m_pane->BrowsePath(m_store.Items()[index].target);
  m_list->EditLabel(index);
}

// Renames in the store first and touches the row only on success, where the result is 0. The rows
// are not reloaded, so the favourite keeps its place.
bool CFavoriteWnd::ApplyName(int index, const std::string& typed) {
  if (typed.empty()) return false;
  const UINT result = m_store.Rename(index, typed);
  if (result) {
    ShowTreeText(nullptr, result, MB_ICONEXCLAMATION, {typed});
    return false;
  }
  m_list->SetItemText(index, wxString::FromUTF8(typed));
  return true;
}

// Asks for a name for each folder in turn; a cancelled or failed one is skipped and the rest still
// follow. The list is refreshed once, after the last.
void CFavoriteWnd::AddFolders(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    const std::string target = platform::RemoveTrailingSeparator(folder);
    std::string name(platform::PathName(target));
    // A path without a last part, such as a root, is suggested under its whole text.
    if (name.empty()) name = target;
    // The host's askName replaces the built-in dialog when it is set. Either way, name goes in as
    // the suggestion and comes back as the accepted text.
    const bool ok = m_pane->Host().askName ? m_pane->Host().askName(name, target)
                                           : AskFavoriteName(this, m_store, name, target);
    if (!ok) continue;
    if (const UINT result = m_store.Add(name, target)) {
      ShowTreeText(nullptr, result == kBadNameText ? kBadNameText : kFavAddFailedText, MB_ICONEXCLAMATION,
                             {name});
    }
  }
  RefreshAll();
}

// Moves a favourite before or after another in the store; if the store refuses, the rows stay
// untouched.
bool CFavoriteWnd::DropFavorite(int from, int to, bool after) {
  if (!m_store.MoveTo(from, to, after)) return false;
  Reload();
  return true;
}

wxDragResult CFavoriteWnd::DragOver(const wxPoint& point, const std::vector<std::string>& files, bool ctrl,
                                    bool shift) {
  // The row count is checked too, because a reload between two drag events may have left fewer
  // rows than m_dropItem.
  if (m_dropItem >= 0 && m_dropItem < m_list->GetItemCount()) m_list->SetItemState(m_dropItem, 0, wxLIST_STATE_DROPHILITED);
  m_dropItem = -1;
  if (point.x < 0) return wxDragNone;
  int flags = 0;
  const long item = m_list->HitTest(point, flags);
  const auto& items = m_store.Items();
  if (item >= 0 && item < static_cast<long>(items.size())) {
    m_list->SetItemState(item, wxLIST_STATE_DROPHILITED, wxLIST_STATE_DROPHILITED);
    m_dropItem = static_cast<int>(item);
    // A favourite dragged within the list only changes its place, so the modifier keys do not
    // count, and dropping it on itself is refused.
    if (m_dragIndex >= 0) return m_dragIndex == item ? wxDragNone : wxDragMove;
    const bool same = !files.empty() && SameDrive(files.front(), items[item].target);
    return ToDrag(TreeDropEffect(same, ctrl, shift, kDropEffectCopy | kDropEffectMove));
  }
  // Away from the rows the drop adds favourites, so one real folder among the files is enough to
  // accept it; the parent entry ".." does not count.
  for (const std::string& f : files)
    if (platform::PathName(f) != ".." && IsFolder(f)) return wxDragCopy;
  return wxDragNone;
}

// Has three outcomes: a favourite from this list is moved, files dropped on a row go into that
// favourite's folder, and folders dropped on free space become new favourites.
bool CFavoriteWnd::DropAt(const wxPoint& point, const std::vector<std::string>& files, wxDragResult effect) {
  int flags = 0;
  const long item = m_list->HitTest(point, flags);
  DragOver(wxPoint(-1, -1), {}, false, false);
  const auto& items = m_store.Items();
  if (item >= 0 && item < static_cast<long>(items.size())) {
    if (m_dragIndex >= 0) {
      wxRect rect;
      m_list->GetItemRect(item, rect);
      // The upper half of the row means before it, the lower half after it: for a row at y 40 with
      // height 20, a drop at 49 goes before and one at 50 goes after.
      return DropFavorite(m_dragIndex, static_cast<int>(item), point.y >= rect.y + rect.height / 2);
    }
    const bool ok = browserui::DropIntoFolder(files, items[item].target, effect == wxDragMove, false);
    m_pane->PostToMain(WM_VMB_TREE_REFRESH, 0, 0);
    return ok;
  }
  std::vector<std::string> folders;
  for (const std::string& f : files)
    if (platform::PathName(f) != ".." && IsFolder(f)) folders.push_back(f);
  if (folders.empty()) return false;
  // Brings the window to the front before AddFolders asks for names, as the drag may have come
  // from another application.
  if (wxWindow* top = wxGetTopLevelParent(this)) top->Raise();
  AddFolders(folders);
  return true;
}

// --- The pane ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTabContainer, platform::ui::MessageTarget)
  ON_MESSAGE(WM_VMB_SELECTTAB, OnSelectTabMessage)
END_MESSAGE_MAP()

CTabContainer::CTabContainer(wxWindow* parent, TreeWorld world, DirTreeHost treeHost, LeftPaneHost host)
    : wxPanel(parent, wxID_ANY), m_host(std::move(host)) {
  AttachWindow(this);
  m_strip = new wxNotebook(this, kStripId);
  auto* images = new wxImageList(16, 16, true);
  // The order of these icons is what the numbers in kTabImages refer to.
  for (const char* art : {wxART_FOLDER, wxART_ADD_BOOKMARK, wxART_FILE_OPEN, wxART_FIND, wxART_LIST_VIEW})
    images->Add(wxArtProvider::GetBitmap(art, wxART_OTHER, wxSize(16, 16)));
  m_strip->AssignImageList(images);
  for (int tab = 0; tab < kTabCount; ++tab) {
    auto* page = new wxPanel(m_strip);
    page->SetSizer(new wxBoxSizer(wxVERTICAL));
    m_strip->AddPage(page, AppText(kTabTitles[tab], kTabFallbacks[tab]), tab == 0, kTabImages[tab]);
  }
  // The tree's "add to favourites" comes here unless the main window takes
  // its commands.
  if (!treeHost.command) {
    treeHost.command = [this](UINT id) {
      if (id == fav_cmd::kAddFromTree) OnCommand(id);
    };
  }
  // The notebook pages must exist by now, since the tree is created as a child of its page. Both
  // arguments are moved from, so treeHost has to be complete before this line.
  m_tree = new CDirTree(Page(kTree), std::move(world), std::move(treeHost));
  Page(kTree)->GetSizer()->Add(m_tree, 1, wxEXPAND);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_strip, 1, wxEXPAND);
  SetSizer(sizer);
  m_strip->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &CTabContainer::OnPageChanging, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    UpdateTabTitles();
  });
  m_strip->SetDropTarget(new CStripDropTarget(this));
}

void CTabContainer::OnPageChanging(wxBookCtrlEvent& e) {
  // Page changes of a notebook inside a page (the find pane's tabs) come
  // up through the strip too: they are that notebook's own.
  if (e.GetEventObject() != m_strip) {
    e.Skip();
    return;
  }
  // A change made by SelectTab or ShowFavoritesPage passes without a veto; otherwise the pane
  // would block its own switch.
  if (m_switching) return;
  // The pane switches itself, so that every way to a tab does the same.
  e.Veto();
  const int tab = e.GetSelection();
  // The switch is deferred so that the notebook has finished with the vetoed change before its
  // selection is set.
  CallAfter([this, tab] { SelectTab(tab); });
}

LRESULT CTabContainer::OnSelectTabMessage(WPARAM wParam, LPARAM) {
  SelectTab(static_cast<int>(wParam));
  return 0;
}

// The main window is known through the tree's host; without a tree or a main window the message is
// dropped.
void CTabContainer::PostToMain(UINT msg, WPARAM wParam, LPARAM lParam) {
  const HWND main = m_tree ? m_tree->Host().mainWnd : nullptr;
  if (main) platform::ui::PostMessageCollapsed(main, msg, wParam, lParam);
}

void CTabContainer::BrowsePath(const std::string& path) {
  // Leaving the calendar may first browse to the folder held in m_pending, by way of
  // RestoreLayout. Since the requested path is browsed afterwards, it is the one that remains.
  if (m_current == kCalendar && IsFolder(path)) SelectTab(kTree);
  if (m_tree && m_tree->BrowseTo(path)) return;
  if (m_tree && m_tree->Host().browse) m_tree->Host().browse(path, false);
}

void CTabContainer::UpdateTabTitles() {
  // A narrow pane shows the other tabs by their icons alone, so that every
  // tab stays in sight.
  int wide = 0;
  for (int tab = 0; tab < kTabCount; ++tab)
    wide += GetTextExtent(AppText(kTabTitles[tab], kTabFallbacks[tab])).x + 40;
  const bool narrow = GetClientSize().x < wide;
  for (int tab = 0; tab < kTabCount; ++tab) {
    const wxString title = !narrow || tab == m_current ? AppText(kTabTitles[tab], kTabFallbacks[tab]) : wxString();
    // Unchanged titles are left alone, which spares the strip a new layout on each resize.
    if (m_strip->GetPageText(static_cast<size_t>(tab)) != title) m_strip->SetPageText(static_cast<size_t>(tab), title);
  }
}

// Returns null for a tab number out of range as well as for a page the host has not made yet.
wxWindow* CTabContainer::GetHostPage(int tab) const {
  return tab >= 0 && tab < kTabCount ? m_hostPages[tab] : nullptr;
}

void CTabContainer::SelectTab(int tab) {
  if (tab == m_current || tab < 0 || tab >= kTabCount) return;
  const int left = m_current;
  // The old page is told it is hidden while m_current still names it, before the strip changes.
  if (m_hostPages[left] && m_host.pageShown) m_host.pageShown(left, m_hostPages[left], false);
  m_current = tab;
  m_switching = true;
  m_strip->ChangeSelection(static_cast<size_t>(tab));
  m_switching = false;
  // The pages share one place: a page shown for the first time takes the
  // place of the one it replaces at once, so that what it is filled with
  // below is laid out in it, not in the small size it was made with (the
  // toolkit then sized the find pane's tabs below what they need).
  if (Page(tab)->GetSize() != Page(left)->GetSize()) Page(tab)->SetSize(Page(left)->GetRect());
  UpdateTabTitles();
  switch (tab) {
    case kTree:
      RestoreLayout();
      break;
    case kCalendar: {
      // The calendar takes the list over for the album; the folder shown
      // comes back with the next folder tab.
      const std::string album = m_host.albumRoot ? m_host.albumRoot() : std::string();
      const std::string shown = platform::RemoveTrailingSeparator(
          m_tree && m_tree->Host().currentFolder ? m_tree->Host().currentFolder() : std::string());
      if (!album.empty() && shown != album) {
        // Kept until a folder tab calls RestoreLayout, so going from the calendar to the find tab
        // does not lose it. An empty folder here simply means there is nothing to go back to.
        m_pending = shown;
        if (m_tree) m_tree->BrowseTo(album);
      }
      break;
    }
    case kFavorites:
      ShowFavoritesPage();
      RestoreLayout();
      break;
    case kRecent:
      // The list is created on the first visit and kept, but filled on each one, so it shows the
      // folders as they are now.
      if (!m_recent) {
        m_recent = new CRecentWnd(this, Page(kRecent));
        Page(kRecent)->GetSizer()->Add(m_recent, 1, wxEXPAND);
        Page(kRecent)->Layout();
      }
      m_recent->Fill();
      RestoreLayout();
      break;
    default:
      break;
  }
  // The calendar and find pages are the host's.
  if ((tab == kCalendar || tab == kFind) && !m_hostPages[tab] && m_host.makePage) {
    // A page is made once, on the first visit to its tab. If makePage returns null, nothing is
    // stored and the next visit asks again.
    if ((m_hostPages[tab] = m_host.makePage(tab, Page(tab)))) {
      Page(tab)->GetSizer()->Add(m_hostPages[tab], 1, wxEXPAND);
      Page(tab)->Layout();
    }
  }
  if (m_hostPages[tab] && m_host.pageShown) m_host.pageShown(tab, m_hostPages[tab], true);
}

// Also reached directly from OnCommand, so it does the hiding and switching itself. When SelectTab
// calls it, m_current is already kFavorites and the old page is not told twice.
void CTabContainer::ShowFavoritesPage() {
  if (m_current != kFavorites && m_hostPages[m_current] && m_host.pageShown)
    m_host.pageShown(m_current, m_hostPages[m_current], false);
  m_current = kFavorites;
  m_switching = true;
  m_strip->ChangeSelection(kFavorites);
  m_switching = false;
  UpdateTabTitles();
  EnsureFavorites();
  Page(kFavorites)->Layout();
  m_favorites->Reload();
}

void CTabContainer::EnsureFavorites() {
  if (m_favorites) return;
  m_favorites = new CFavoriteWnd(this, Page(kFavorites));
  Page(kFavorites)->GetSizer()->Add(m_favorites, 1, wxEXPAND);
  Page(kFavorites)->Layout();
}

// Called on entering a folder tab: browses back to the folder set aside for the calendar or, if
// there is none, asks the main window to refresh.
void CTabContainer::RestoreLayout() {
  Refresh();
  if (!m_pending.empty()) {
    const std::string pending = m_pending;
    // Cleared before browsing, because BrowsePath can lead back here through SelectTab and must
    // not find the same folder again.
    m_pending.clear();
    BrowsePath(pending);
  } else {
    PostToMain(WM_VMB_TREE_REFRESH, kRefreshFromTabPane, 0);
  }
}

void CTabContainer::RefreshActiveTab() {
  if (m_hostPages[m_current] && m_host.pageRefresh) m_host.pageRefresh(m_current, m_hostPages[m_current]);
  // With false the favourites are reloaded without posting a refresh to the main window.
  if (m_current == kFavorites && m_favorites) m_favorites->RefreshAll(false);
  if (m_current == kRecent && m_recent) m_recent->Fill();
}

void CTabContainer::DeleteSelected() {
  // Passes on whether Shift is held at this moment, so it must be called while the key press is
  // still being handled.
  if (m_current == kTree) m_tree->DeleteFolder(wxGetKeyState(WXK_SHIFT));
  if (m_current == kFavorites && m_favorites) m_favorites->DeleteSelected();
}

bool CTabContainer::CanDeleteSelected() const {
  if (m_current == kTree) return m_tree->CanDeleteContext();
  if (m_current == kFavorites && m_favorites) return m_favorites->HasSelection();
  return false;
}

void CTabContainer::RenameSelected() {
  if (m_current == kTree) m_tree->StartRename();
  if (m_current == kFavorites && m_favorites) m_favorites->RenameSelected();
}

bool CTabContainer::CanRenameSelected() const { return m_current == kTree && m_tree->CanRenameContext(); }

void CTabContainer::OnCommand(UINT id) {
  switch (id) {
    case fav_cmd::kShowFavorites:
      ShowFavoritesPage();
      break;
    case fav_cmd::kAddFromFrame:
    case fav_cmd::kAddFromTree: {
      // Adding needs the favourites list even if its tab was never opened; it is created here
      // without switching to it.
      EnsureFavorites();
      // A context item left over from the tree must not decide what a command from the frame adds.
      if (id == fav_cmd::kAddFromFrame) m_tree->ClearContextItem();
      std::vector<std::string> folders = m_host.listFolders ? m_host.listFolders() : std::vector<std::string>{};
      // Folders given by the host's listFolders take precedence; the tree's context path is used
      // only when there are none. If that gives nothing either, AddFolders gets an empty list and
      // merely refreshes.
      if (folders.empty()) {
        std::string path;
        if (m_tree->GetContextPath(path)) folders.push_back(path);
        m_tree->ClearContextItem();
      }
      m_favorites->AddFolders(folders);
      break;
    }
    default:
      break;
  }
}
