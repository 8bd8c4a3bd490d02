/*
 * Carries out the commands that change how the browser list is shown, such as selection, sorting,
 * shown kinds and report view, along with a few for the folder pane tabs, tree properties and
 * sound volume. The constructor ties each command id to its handler, and the update handlers turn
 * facts from the session into the state of the menu entry. Changes of order or filter need both a
 * model and a list, and run through the list's KeepingSelection under a busy bracket. Only the
 * favorites entry uses m_cache, which a new folder or selection marks dirty.
 */
#include "mainframeui/ViewCommands.h"

#include <vector>

#include <wx/utils.h>

#include "appcommon/MasterVolume.h"
#include "browser/SortKeys.h"
#include "browserui/BrowserList.h"
#include "filesui/PropertyDlgs.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframeui/CommandFacts.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PictureCommandSupport.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsPath.h"

namespace viewcmd {

// One twentieth of the mixer's range a step.
constexpr int kVolumeSteps = 20;

// The frame's busy bracket for the length of a scope.
class BusyScope {
 public:
  // Begin and End have to balance, so End sits in the destructor and runs on every way out of the
  // scope. Copying is ruled out because a copy would call End a second time.
  explicit BusyScope(CCommandHost& frame) : m_frame(frame) { m_frame.Session().Busy().Begin(); }
  ~BusyScope() { m_frame.Session().Busy().End(); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  CCommandHost& m_frame;
};

}  // namespace viewcmd

CViewCommands::CViewCommands(CCommandHost& frame, const PaneOperations& panes)
    : CFrameCommands(frame), m_list(panes.list), m_folders(panes.folders) {
  using namespace browsecmd;
  OnCommand(kSelectAll, [this] { Select(kSelectAll); });
  OnCommand(kInvertSelection, [this] { Select(kInvertSelection); });
  OnCommandRange(kSelectRankFirst, kSelectRankLast, [this](UINT id) { Select(id); });
  OnCommand(kFindTab, [this] { SelectTab(CTabContainer::kFind); });
  OnCommand(kCalendarTab, [this] { SelectTab(CTabContainer::kCalendar); });
  OnCommand(kTreeProperties, [this] { ShowTreeProperties(); });
  OnCommand(kSortDirection, [this] { ToggleSortDirection(); });
  // Sort commands come from two places: rows of the key table that have a command of their own,
  // and the id range registered after this loop, where the key is derived from the id. Rows with
  // command 0 are skipped.
  for (const browser::SortKeyRow& row : browser::SortKeyTable()) {
    if (!row.command) continue;
    // The key is copied into the handler, so the handler does not depend on the loop's row
    // reference.
    OnCommand(row.command, [this, key = row.key] { SortBy(key); });
    OnUpdateCommandUI(row.command, [this](CCmdUI* ui) { UpdateCommand(ui); });
  }
  OnCommandRange(kSortByFirst, kSortByLast, [this](UINT id) { SortBy(*SortKeyOfCommand(id)); });
  OnCommandRange(kShownKindFirst, kShownKindLast, [this](UINT id) { ToggleShownKind(ShownKindOfCommand(id)); });
  OnCommand(kSwitchListView, [this] { SwitchListView(); });
  OnCommand(kFrameStyle, [this] { ToggleFrameStyle(); });
  OnCommand(kOnOffState, [this] { ToggleState(); });
  OnCommand(kMute, [] { SetMasterSoundOn(IsMasterSoundOn() ? FALSE : TRUE); });
  OnCommand(kVolumeUp, [] { IncreaseMasterVolume(viewcmd::kVolumeSteps); });
  OnCommand(kVolumeDown, [] { DecreaseMasterVolume(viewcmd::kVolumeSteps); });

  for (UINT id : {kSelectAll, kInvertSelection, kSortDirection, kFrameStyle})
    OnUpdateCommandUI(id, [this](CCmdUI* ui) { UpdateCommand(ui); });
  OnUpdateCommandUIRange(kShownKindFirst, kShownKindLast, [this](CCmdUI* ui) { UpdateCommand(ui); });
  OnUpdateCommandUI(kAddToFavorites, [this](CCmdUI* ui) { UpdateAddToFavorites(ui); });
  OnUpdateCommandUI(kOnOffState, [this](CCmdUI* ui) { ui->SetCheck(m_state ? 1 : 0); });
}

void CViewCommands::OnFolderShown(const std::string&) { m_cache.SetAllDirty(TRUE); }

void CViewCommands::OnSelectionChanged() { m_cache.SetAllDirty(TRUE); }

// Gathers the facts and leaves the decision to CommandStateOf. Without a model or a list the
// matching facts keep their defaults, so the session is not asked for an order it does not have.
void CViewCommands::UpdateCommand(CCmdUI* ui) {
  browsecmd::CommandFacts facts;
  if (Session().HasModel()) {
    const CBrowseSession::ListOrder order = Session().Order();
    facts.itemCount = Session().ItemCount();
    facts.sortKey = order.sortKey;
    facts.ascending = order.ascending;
    facts.shownKinds = order.shownKinds;
  }
  if (Session().HasList()) facts.frameStyle = Session().FrameStyle();
  const std::optional<browsecmd::CommandState> state = browsecmd::CommandStateOf(ui->m_nID, facts);
  // No state for this id means the entry is left untouched.
  if (!state) return;
  ui->Enable(state->enabled ? TRUE : FALSE);
  // A negative check means the command has no check mark to set.
  if (state->check >= 0) ui->SetCheck(state->check);
}

// The answer depends on where the focus is: with the list focused the selected items count as
// well, otherwise only the context path and the shown folder do.
void CViewCommands::UpdateAddToFavorites(CCmdUI* ui) {
  browsecmd::CommandFacts facts;
  facts.listFocused = piccmd::IsListFocused(Frame());
  int entry = -1;
  // From the list the answer looks at every chosen item: it is kept until
  // the selection changes. The other branch is cheap and asked every time.
  if (facts.listFocused && !m_cache.Lookup(ui, &entry)) return;
  // Asked only for the entry, which is marked dirty at the end. An answer worked out without the
  // list focused is therefore not reused when the focus returns there.
  if (!facts.listFocused) m_cache.Lookup(ui, &entry);
  const std::string context = browsecmd::ContextPath(Frame(), browsecmd::IsLeftPaneActive(Frame()));
  // The empty test comes first, so no file check is made without a path.
  facts.contextExists = !context.empty() && FileExists(context) != FALSE;
  facts.folderShown = !Session().ModelFolder().empty();
  if (facts.listFocused) {
    for (const CBrowseSession::ItemFacts& item : Session().SelectedItems())
      facts.selected.push_back({item.name, item.kind, item.flags});
  }
  const bool on = browsecmd::CommandStateOf(browsecmd::kAddToFavorites, facts)->enabled;
  ui->Enable(on ? TRUE : FALSE);
  if (facts.listFocused) m_cache.SetEnabled(entry, on ? TRUE : FALSE);
  else m_cache.SetDirty(entry, TRUE);
}

void CViewCommands::Select(UINT id) {
  // The list tells the frame of the new selection itself (1128); it
  // chooses nothing without a model.
  if (id == browsecmd::kSelectAll) {
    m_list.SelectAll();
  } else if (id == browsecmd::kInvertSelection) {
    // Ids that are neither of these two are read as a choice of ranks; one that yields no choice
    // does nothing.
    m_list.InvertSelection();
  } else if (const auto ranks = browsecmd::RankChoiceOfCommand(id)) {
    m_list.SelectByRank(ranks->rank1, ranks->rank2, ranks->rank3, ranks->unranked);
  }
}

void CViewCommands::SelectTab(int tab) {
  m_folders.SelectTab(tab);
}

void CViewCommands::ShowTreeProperties() {
  // The path is taken before the dialog opens and the context is dropped after it, even when the
  // path was empty, so a later call cannot pick up an old one.
  const std::string path = Session().TreeContextPath();
  if (!path.empty()) ShowFileProperties(Frame().Window(), CVfsManager::Instance(), path);
  Session().ForgetTreeContext();
}

void CViewCommands::ToggleSortDirection() {
  const CBrowseSession& session = Session();
  if (!session.HasModel() || !session.HasList()) return;
  viewcmd::BusyScope busy(Frame());
  // The order is read inside the callback, at the moment it is reversed.
  m_list.KeepingSelection([&session] { session.SetAscending(!session.Order().ascending); });
}

void CViewCommands::SortBy(int key) {
  const CBrowseSession& session = Session();
  if (!session.HasModel() || !session.HasList()) return;
  wxBusyCursor wait;
  viewcmd::BusyScope busy(Frame());
  // The chosen items stay chosen in their new places, the focused one in
  // sight.
  m_list.KeepingSelection([&session, key] { session.SortBy(key); });
}

void CViewCommands::ToggleShownKind(DWORD kind) {
  const CBrowseSession& session = Session();
  // A kind of 0 would flip nothing and still cost a pass over the list.
  if (!session.HasModel() || !session.HasList() || !kind) return;
  viewcmd::BusyScope busy(Frame());
  // Exclusive or flips just this kind's bit: shown kinds 5 with kind 4 become 1, and the same
  // command again brings back 5.
  m_list.KeepingSelection([&session, kind] { session.SetShownKinds(session.Order().shownKinds ^ kind); });
}

void CViewCommands::SwitchListView() {
  const CBrowseSession& session = Session();
  if (!session.HasModel() || !session.HasList()) return;
  // The list switches first and answers with its new mode, which the session and the loader then
  // follow.
  const bool toReport = m_list.ToggleReportView();
  // Rows need no thumbnails: the loader rests until the thumbnails are back.
  session.SetReportMode(toReport);
  if (toReport) {
    Frame().PostToFrame(WM_VMB_SELCHANGED, 0, 0);
    session.RestLoader();
  } else {
    session.WakeLoader();
  }
}

void CViewCommands::ToggleFrameStyle() {
  m_list.ToggleFrameStyle();
}

void CViewCommands::ToggleState() {
  // The update handler for this command reads the same flag for its check mark. The list is
  // redrawn after the flag has changed, not before.
  m_state = !m_state;
  m_list.Redraw();
}
