/*
 * Links the browser's list, tree, preview and viewer with the commands that work on the shown
 * folder. The panes are reached through callbacks that may be unset, and the folder model comes
 * from the list's callback; without them queries give neutral values and changes to the model are
 * skipped. Item records are read and changed inside the model's WithItem or WithItems, and callers
 * get copies. News goes out through Tell, at once and in the order of registration.
 */
#include "mainframe/BrowseSession.h"

#include <algorithm>
#include <cstdio>

#include "browser/FileSelection.h"
#include "browser/FolderModel.h"
#include "platform/Paths.h"
#include "vmbDesc/CvmbDescList.h"

template <class F, class... Args>
void CBrowseSession::Tell(const std::vector<Listener<F>>& listeners, Args&&... args) {
  // A listener may add or take away listeners while it is told: those there
  // at the start and still there when their turn comes are told.
  std::vector<ListenerId> ids;
  // Ids are gathered instead of iterators, because a listener that registers another can make the
  // vector move its elements and leave iterators dangling.
  for (const auto& l : listeners) ids.push_back(l.id);
  for (ListenerId id : ids) {
    const auto it = std::find_if(listeners.begin(), listeners.end(), [id](const auto& l) { return l.id == id; });
    if (it == listeners.end()) continue;
    // The function is copied before the call: a listener that removes itself would otherwise
    // destroy the function while it is running.
    const F call = it->call;
    // The arguments are not forwarded, since a moved-from value would reach the second listener.
    call(args...);
  }
}

void CBrowseSession::FolderShown() { Tell(m_folderListeners, m_folder); }

// Null when the list has set no callback or the callback itself returns null, so the result needs
// a test before use.
CFolderModel* CBrowseSession::Model() const { return m_list.model ? m_list.model() : nullptr; }

// An empty result can mean that there is no list as well as that nothing is selected.
std::vector<int32_t> CBrowseSession::SelectedIndexes() const {
  if (!Model() || !m_list.selectedIndexes) return {};
  return m_list.selectedIndexes();
}

bool CBrowseSession::IsListFocused() const { return m_list.focused && m_list.focused(); }

bool CBrowseSession::IsTreeFocused() const { return m_tree.focused && m_tree.focused(); }

std::string CBrowseSession::TreeContextPath() const {
  return m_tree.contextPath ? m_tree.contextPath() : std::string();
}

std::string CBrowseSession::PreviewPath() const { return m_preview.path ? m_preview.path() : std::string(); }

std::string CBrowseSession::ViewerPath() const { return m_viewer ? m_viewer() : std::string(); }

bool CBrowseSession::IsPreviewShowing() const { return m_preview.showing && m_preview.showing(); }

void CBrowseSession::ForgetTreeContext() const {
  if (m_tree.forgetContext) m_tree.forgetContext();
}

namespace {

// What a source answers; the neutral value without one.
template <class T>
T Ask(const std::function<T()>& source) {
  return source ? source() : T();
}

}  // namespace

bool CBrowseSession::HasList() const { return Ask(m_list.made); }

CBrowseSession::CellSize CBrowseSession::ThumbSize() const { return Ask(m_list.thumbSize); }

int CBrowseSession::FrameStyle() const { return Ask(m_list.frameStyle); }

bool CBrowseSession::HasLeftPane() const { return Ask(m_tree.made); }

bool CBrowseSession::IsLeftPaneShown() const { return Ask(m_tree.shown); }

bool CBrowseSession::CanDeleteInLeftPane() const { return Ask(m_tree.canDelete); }

bool CBrowseSession::CanRenameInLeftPane() const { return Ask(m_tree.canRename); }

int32_t CBrowseSession::FocusIndex() const {
  if (!Model() || !m_list.focusIndex) return -1;
  return m_list.focusIndex();
}

// Leaves out ".." and items without a name, so the result can be shorter than SelectedIndexes and
// its places need not match.
std::vector<std::string> CBrowseSession::SelectedNames() const {
  std::vector<std::string> names;
  if (!m_list.nameAt) return names;
  for (int32_t i : SelectedIndexes()) {
    std::string name = m_list.nameAt(i);
    if (!name.empty() && name != "..") names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::string> CBrowseSession::SelectedPaths() const {
  std::vector<std::string> paths;
  CFolderModel* model = Model();
  if (!model) return paths;
  // These are the widest arguments used here: all eight low bits of the kind mask, and shortcuts
  // included.
  CFileSelection selection(*model, SelectedIndexes(), SELECT_SELECTED, 0xFF, TRUE);
  for (int32_t i = 0; i < selection.GetCount(); ++i) paths.push_back(selection.GetPath(i));
  return paths;
}

std::unique_ptr<CFileSelection> CBrowseSession::Selection(int mode, uint32_t kinds, bool withShortcuts) const {
  return Selection(SelectedIndexes(), mode, kinds, withShortcuts);
}

// Null without a model, where SelectedPaths gives an empty list, so the result must be tested.
std::unique_ptr<CFileSelection> CBrowseSession::Selection(std::vector<int32_t> indexes, int mode, uint32_t kinds,
                                                          bool withShortcuts) const {
  CFolderModel* model = Model();
  if (!model) return nullptr;
  return std::make_unique<CFileSelection>(*model, std::move(indexes), mode, kinds, withShortcuts ? TRUE : FALSE);
}

std::string CBrowseSession::ModelFolder() const {
  CFolderModel* model = Model();
  return model ? model->GetFolderPath() : std::string();
}

// A missing model gives -1 here, while SortKey answers 0 in the same case.
int CBrowseSession::SourceType() const {
  CFolderModel* model = Model();
  return model ? model->GetSourceType() : -1;
}

bool CBrowseSession::IsReadOnly() const {
  CFolderModel* model = Model();
  return model && model->IsReadOnly();
}

bool CBrowseSession::IsOnline() const {
  CFolderModel* model = Model();
  return model && model->IsOnline();
}

int32_t CBrowseSession::ItemCount() const {
  CFolderModel* model = Model();
  return model ? model->GetSize() : 0;
}

int32_t CBrowseSession::FindItem(const std::string& name) const {
  CFolderModel* model = Model();
  return model && !name.empty() ? model->FindItem(name.c_str()) : -1;
}

// Goes through Items, so an index without an item and a missing model both give default facts.
CBrowseSession::ItemFacts CBrowseSession::Item(int32_t index) const {
  std::vector<ItemFacts> one = Items({index});
  return one.empty() ? ItemFacts{} : std::move(one.front());
}

// Indexes without an item are skipped, so the result can be shorter than the list passed in. Match
// the facts by their own index, not by their place in the result.
std::vector<CBrowseSession::ItemFacts> CBrowseSession::Items(const std::vector<int32_t>& indexes) const {
  std::vector<ItemFacts> facts;
  CFolderModel* model = Model();
  if (!model) return facts;
  const std::string folder = model->GetFolderPath();
  model->WithItems([&] {
    for (const int32_t index : indexes) {
      if (const BROWSERITEM* item = model->GetItemAt(index)) facts.push_back(FactsOfItem(*item, index, folder));
    }
  });
  return facts;
}

std::vector<CBrowseSession::ItemFacts> CBrowseSession::AllItems() const {
  std::vector<ItemFacts> facts;
  CFolderModel* model = Model();
  if (!model) return facts;
  const std::string folder = model->GetFolderPath();
  model->WithItems([&] {
    // The count is read in the same WithItems call as the items, so that the two belong together.
    const int32_t count = model->GetSize();
    // A negative count cast to size_t would become huge and make reserve throw, so it is raised to
    // 0 first.
    facts.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t index = 0; index < count; ++index) {
      if (const BROWSERITEM* item = model->GetItemAt(index)) facts.push_back(FactsOfItem(*item, index, folder));
    }
  });
  return facts;
}

// False without a model, without a target or when the index has no item; *out then keeps its old
// content.
bool CBrowseSession::CopyRecord(int32_t index, BROWSERITEM* out) const {
  CFolderModel* model = Model();
  if (!model || !out) return false;
  return model->WithItem(index, [out](BROWSERITEM* item) {
    if (item) *out = CopyBrowserItemFacts(item);
    return item != nullptr;
  });
}

// Runs fn even when there is no model, so callers can put work in it that must happen in both
// cases.
void CBrowseSession::WithItems(const std::function<void()>& fn) const {
  if (CFolderModel* model = Model()) {
    model->WithItems(fn);
  } else {
    fn();
  }
}

std::string CBrowseSession::ItemPath(int32_t index) const { return Item(index).path; }

void CBrowseSession::RefreshItem(const std::string& name) const {
  CFolderModel* model = Model();
  if (model && !name.empty()) model->RefreshItemIfChanged(name);
}

void CBrowseSession::RefreshItems(const std::vector<int32_t>& indexes) const {
  CFolderModel* model = Model();
  if (!model) return;
  // Items copies the facts before the first refresh, so no refresh runs inside WithItems. Going by
  // name keeps the right item even if a refresh changes the indexes.
  for (const ItemFacts& item : Items(indexes)) model->RefreshItemIfChanged(item.name);
}

// The way back for facts got from Item or Items: flags, date taken and rank are written to the
// record, and changes to other fields of the copy are ignored.
void CBrowseSession::StoreItemFacts(const ItemFacts& facts) const {
  CFolderModel* model = Model();
  if (!model) return;
  model->WithItem(facts.index, [&](BROWSERITEM* item) {
    // The list can have changed since the facts were copied. If another item now stands at the
    // index, its name differs and it is left alone.
    if (!item || facts.name != item->szName) return;
    item->dwFlags = facts.flags;
    // The 64-bit tick count is split into two 32-bit halves: 0x100000002 gives the low part 2 and
    // the high part 1.
    item->ftTaken.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(facts.takenTicks));
    item->ftTaken.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(facts.takenTicks) >> 32);
    item->nRank = facts.rank;
  });
}

CBrowseSession::ListOrder CBrowseSession::Order() const {
  CFolderModel* model = Model();
  if (!model) return {};
  return {model->GetSortType(), model->GetAscending() != FALSE, model->GetDisplayTypes()};
}

void CBrowseSession::SortBy(int key) const {
  if (CFolderModel* model = Model()) model->Sort(key);
}

void CBrowseSession::SetAscending(bool ascending) const {
  if (CFolderModel* model = Model()) model->SetAscending(ascending ? TRUE : FALSE);
}

void CBrowseSession::SetShownKinds(uint32_t kinds) const {
  if (CFolderModel* model = Model()) model->SetDisplayTypes(kinds);
}

void CBrowseSession::SetReportMode(bool report) const {
  if (CFolderModel* model = Model()) model->SetReportMode(report);
}

// Passes no time limit, whereas PauseLoader hands on the caller's.
void CBrowseSession::RestLoader() const {
  if (CFolderModel* model = Model()) model->PauseLoader();
}

void CBrowseSession::DiscardThumbnails() const {
  if (CFolderModel* model = Model()) model->DiscardThumbnails();
}

void CBrowseSession::ApplyListingPreferences(const ListingPreferences& prefs) const {
  CFolderModel* model = Model();
  if (!model) return;
  // Starts from the settings in force and replaces only the five listing fields, so the others
  // keep their values.
  FolderModelSettings settings = model->GetSettings();
  settings.browseHidden = prefs.browseHidden;
  settings.showFolders = prefs.showFolders;
  settings.displayGoUpALevel = prefs.displayGoUpALevel;
  settings.useExifThumbnail = prefs.useExifThumbnail;
  settings.associateSound = prefs.associateSound;
  model->SetSettings(settings);
}

void CBrowseSession::EnableCache(bool enable) const {
  if (CFolderModel* model = Model()) model->EnableCache(enable ? TRUE : FALSE);
}

void CBrowseSession::SetCacheFolder(const std::string& folder, bool sameFolder) const {
  if (CFolderModel* model = Model()) model->SetCacheFolder(folder, sameFolder ? TRUE : FALSE);
}

void CBrowseSession::SetCacheLimit(int64_t limitK) const {
  if (CFolderModel* model = Model()) model->SetCacheLimit(limitK);
}

void CBrowseSession::ClearCache() const {
  if (CFolderModel* model = Model()) model->ClearCache();
}

void CBrowseSession::ClearHistory(const std::function<void(const char* key)>& emptied) const {
  if (CFolderModel* model = Model()) model->ClearHistory(emptied);
}

void CBrowseSession::ForceThumbnails(bool force) const {
  if (CFolderModel* model = Model()) model->SetForceThumbnails(force ? TRUE : FALSE);
}

int CBrowseSession::BuildThumbnailsRecursive(const std::string& folder, IBrowserProgress* progress,
                                             const std::function<void(const std::string& folder)>& browseTo) const {
  CFolderModel* model = Model();
  return model ? model->BuildThumbnailsRecursive(folder, 0, TRUE, progress, browseTo) : 0;
}

int CBrowseSession::ClearThumbnailsRecursive(const std::string& folder, bool withSubfolders, bool keepRecords,
                                             int32_t total, IBrowserProgress* progress) const {
  CFolderModel* model = Model();
  return model ? model->ClearThumbnailsRecursive(folder, withSubfolders ? TRUE : FALSE, keepRecords ? TRUE : FALSE,
                                                 total, TRUE, progress)
               : 0;
}

// Changes the item records and their description entries; it renames no file on disk. Indexes and
// names are paired by place, and what the longer list has in excess is ignored. True means that at
// least one description entry changed; storing the descriptions is left to the caller.
bool CBrowseSession::RenameItems(const std::vector<int32_t>& indexes, const std::vector<std::string>& names) const {
  CFolderModel* model = Model();
  if (!model) return false;
  bool described = false;
  CvmbDescList& list = model->Descriptions();
  model->WithItems([&] {
    for (size_t i = 0; i < indexes.size() && i < names.size(); ++i) {
      BROWSERITEM* item = model->GetItemAt(indexes[i]);
      if (!item) continue;
      // A name longer than the field is cut to fit and still ends in a zero.
      std::snprintf(item->szName, sizeof item->szName, "%s", names[i].c_str());
      // A negative index means that the item has no description entry; ApplyRank adds one in that
      // case, renaming does not.
      if (item->nKind != BI_KIND_FOLDER && item->nDescIndex >= 0) {
        if (CvmbDescItem* entry = list.fnGetAt(item->nDescIndex, 1)) {
          entry->fnSetFileName(names[i].c_str());
          described = true;
        }
      }
    }
  });
  return described;
}

// Writes a rank by one of two routes. In search and album lists the caller's writers save it item
// by item; in other modes it goes into the model's description list. Both routes also set the rank
// in the item record. Each writer may be unset and is then passed over.
void CBrowseSession::ApplyRank(const std::vector<int32_t>& indexes, int rank, int browseMode,
                               const metacmd::RankWriters& writers) const {
  CFolderModel* model = Model();
  if (!model) return;
  if (browseMode == metacmd::kModeSearch || browseMode == metacmd::kModeAlbum) {
    for (const int32_t index : indexes) {
      // This call only checks that the index has an item. The writers then run between two short
      // WithItem calls, not inside one, so slow file work does not happen within the model's
      // access to its items.
      if (!model->WithItem(index, [](BROWSERITEM* item) { return item != nullptr; })) continue;
      if (browseMode == metacmd::kModeSearch && writers.searchResult) writers.searchResult(index, rank);
      const std::string real = writers.realPath ? writers.realPath(index) : std::string();
      // Without a real path nothing is saved beside a file, but the item in the list still gets
      // its rank below.
      if (!real.empty()) {
        if (writers.saveBeside) writers.saveBeside(real, rank);
        // Release runs for each path that is not empty, even when saveBeside is unset.
        if (writers.release) writers.release(real);
      }
      // The item is looked up anew because the list can have changed while the writers ran, hence
      // the second null test.
      model->WithItem(index, [rank](BROWSERITEM* item) {
        if (item) item->nRank = rank;
      });
    }
  } else {
    CvmbDescList& list = model->Descriptions();
    const auto descRank = static_cast<emDescRank>(rank);
    model->WithItems([&] {
      for (const int32_t index : indexes) {
        BROWSERITEM* item = model->GetItemAt(index);
        if (!item) continue;
        CvmbDescItem* entry = item->nDescIndex >= 0 ? list.fnGetAt(item->nDescIndex, 0) : nullptr;
        if (entry) {
          entry->fnSetRank(descRank);
        } else {
          // The new entry's index is kept in the record, so that ranking the item again finds this
          // entry instead of adding another.
          item->nDescIndex = list.fnAdd(item->szName, descRank, nullptr);
        }
        item->nRank = rank;
      }
    });
  }
  // Both routes come through here, even when none of the indexes had an item.
  model->SetDescriptionsDirty();
  model->StoreDescriptions();
}

void CBrowseSession::DropThumbnails(const std::vector<int32_t>& indexes) const {
  CFolderModel* model = Model();
  if (!model) return;
  model->WithItems([&] {
    for (const int32_t index : indexes) {
      // A missing item must not be passed on as null, because null is what DropAllThumbnails
      // passes for its wider request.
      if (BROWSERITEM* item = model->GetItemAt(index)) model->DropThumbnails(item);
    }
  });
}

void CBrowseSession::DropAllThumbnails() const {
  if (CFolderModel* model = Model()) model->DropThumbnails(nullptr);
}

int32_t CBrowseSession::FindFirstItem(const std::string& name) const {
  CFolderModel* model = Model();
  // The search starts at index 0 and, unlike FindItem, hands an empty name on to the model.
  return model ? model->FindItemFrom(name.c_str(), 0) : -1;
}

int32_t CBrowseSession::FindLinkTarget(const std::string& path) const {
  CFolderModel* model = Model();
  return model ? model->FindLinkTarget(path) : -1;
}

void CBrowseSession::EnableWatch(bool on) const {
  if (CFolderModel* model = Model()) model->EnableWatch(on ? TRUE : FALSE);
}

void CBrowseSession::ReadDescriptions() const {
  if (CFolderModel* model = Model()) model->ReadDescriptions();
}

// The pointer leads to the model's own list, so it must not be kept beyond the model's life.
CvmbDescList* CBrowseSession::Descriptions() const {
  CFolderModel* model = Model();
  return model ? &model->Descriptions() : nullptr;
}

void CBrowseSession::StoreDescriptions() const {
  if (CFolderModel* model = Model()) model->StoreDescriptions();
}

void CBrowseSession::PauseLoader(std::chrono::milliseconds limit) const {
  if (CFolderModel* model = Model()) model->PauseLoader(limit);
}

void CBrowseSession::WakeLoader() const {
  if (CFolderModel* model = Model()) model->WakeLoader();
}

std::vector<uint8_t> CBrowseSession::MakeThumbnail(const std::string& path, bool video, int cellWidth,
                                                   int cellHeight) const {
  CFolderModel* model = Model();
  if (!model) return {};
  return video ? model->MakeVideoThumbnail(path, cellWidth, cellHeight) : model->MakeThumbnail(path, cellWidth, cellHeight);
}

int CBrowseSession::SortKey() const {
  CFolderModel* model = Model();
  return model ? model->GetSortType() : 0;
}

void CBrowseSession::SortOnceByDateTaken() const {
  if (CFolderModel* model = Model()) model->SortOnceByDateTaken();
}

void CBrowseSession::SelectionChanged() { Tell(m_selectionListeners); }

void CBrowseSession::ItemsChanged() { Tell(m_itemListeners); }

// The listeners have all run when this returns, so a caller can go straight on to its work on the
// files.
void CBrowseSession::LetGoOfFiles() { Tell(m_letGoListeners); }

void CBrowseSession::ShowStatus(StatusPart part, const std::string& text, bool now) {
  Tell(m_statusListeners, part, text, now);
}

// The new mode is stored before the listeners are told. One that reads the mode sees the new
// value, and one that sets the same mode again returns at the first line instead of starting an
// endless round.
void CBrowseSession::SetViewerMode(bool viewer) {
  if (viewer == m_viewerMode) return;
  m_viewerMode = viewer;
  Tell(m_viewerListeners, viewer);
}

// Keeps the model found at the start, so the destructor switches the watch on at the same model
// even if the session has another by then. That model must outlive the bracket.
CBrowseSession::CommandBracket::CommandBracket(CBrowseSession& session)
    : m_session(session), m_model(session.Model()) {
  m_session.Busy().Begin();
  if (m_model) m_model->EnableWatch(FALSE);
}

// Undoes the constructor's steps in reverse order, so the watch is back on before the busy state
// ends. As a destructor it also runs when a command returns early or throws.
CBrowseSession::CommandBracket::~CommandBracket() {
  if (m_model) m_model->EnableWatch(TRUE);
  m_session.Busy().End();
}

void CBrowseSession::RequestRefresh() const {
  if (m_requests.refresh) m_requests.refresh();
}

// False can mean that no browse callback is set as well as that the callback reported failure.
bool CBrowseSession::RequestBrowse(const std::string& folder) const {
  return m_requests.browse && m_requests.browse(folder);
}

// One counter serves all six listener lists, so an id is unique within the session and
// RemoveListener needs no kind. The id returned is the one stored with the listener; the counter
// moves on afterwards.
CBrowseSession::ListenerId CBrowseSession::OnFolderChanged(std::function<void(const std::string&)> listener) {
  m_folderListeners.push_back({m_nextId, std::move(listener)});
  return m_nextId++;
}

CBrowseSession::ListenerId CBrowseSession::OnSelectionChanged(std::function<void()> listener) {
  m_selectionListeners.push_back({m_nextId, std::move(listener)});
  return m_nextId++;
}

CBrowseSession::ListenerId CBrowseSession::OnViewerModeChanged(std::function<void(bool)> listener) {
  m_viewerListeners.push_back({m_nextId, std::move(listener)});
  return m_nextId++;
}

CBrowseSession::ListenerId CBrowseSession::OnItemsChanged(std::function<void()> listener) {
  m_itemListeners.push_back({m_nextId, std::move(listener)});
  return m_nextId++;
}

CBrowseSession::ListenerId CBrowseSession::OnLetGoOfFiles(std::function<void()> listener) {
  m_letGoListeners.push_back({m_nextId, std::move(listener)});
  return m_nextId++;
}

CBrowseSession::ListenerId CBrowseSession::OnStatus(
    std::function<void(StatusPart, const std::string&, bool)> listener) {
  m_statusListeners.push_back({m_nextId, std::move(listener)});
  return m_nextId++;
}

// An id stands in one list at most, and an unknown id changes nothing. A listener may call this
// while it is being told: Tell looks up each id before its turn, so a removed listener is no
// longer called.
void CBrowseSession::RemoveListener(ListenerId id) {
  const auto drop = [id](auto& list) { std::erase_if(list, [id](const auto& l) { return l.id == id; }); };
  // A new kind of listener needs its own line here, or its entries could not be removed.
  drop(m_folderListeners);
  drop(m_selectionListeners);
  drop(m_viewerListeners);
  drop(m_itemListeners);
  drop(m_letGoListeners);
  drop(m_statusListeners);
}
