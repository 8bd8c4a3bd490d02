#pragma once
// The browse session: what the main window's command groups work on, apart
// from any window. It holds the shown folder and the model the list shows
// it from, and answers for that model what the groups read of it and do to
// it; it reads the list's selection and focus, the folder tree's focus and
// context folder, the preview's file and the viewer's file through sources
// the frame sets; it knows whether the viewer stands in place of the
// browser, owns the busy bracket and the undo history, and tells its listeners
// when the folder, the selection, the items or the viewer mode change, when
// files are about to change and what the status bar should say. The frame
// feeds it and answers its requests (read the folder again, show another
// folder); the command groups and the panes read it and listen to it, and
// need no pane handed out for what it holds.
//
// Used on the user-interface thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/ItemFacts.h"
#include "files/FileUndoHistory.h"
#include "mainframe/MetadataCommandLogic.h"
#include "notify/BusyBracket.h"

class CFileSelection;
class IBrowserProgress;
class CFolderModel;
class CvmbDescList;
struct BROWSERITEM;

class CBrowseSession {
 public:
  // The width and height of a thumbnail cell.
  struct CellSize {
    int width = 0;
    int height = 0;
    bool operator==(const CellSize&) const = default;
  };
  // What the list says of its model and selection (list and model share
  // their indexes).
  struct ListSource {
    std::function<CFolderModel*()> model;                   // null before the list has one
    std::function<std::vector<int32_t>()> selectedIndexes;  // in list order
    std::function<int32_t()> focusIndex;                    // -1 for none
    std::function<std::string(int32_t index)> nameAt;       // the item's name bytes
    std::function<bool()> focused;                          // the keyboard focus is in the list
    std::function<bool()> made;                             // the list is made
    std::function<CellSize()> thumbSize;                    // its thumbnail cells' size
    std::function<int()> frameStyle;                        // the frame drawn round its thumbnails
  };
  // What the left pane's folder tree says (the frame sets it with the panes).
  struct TreeSource {
    std::function<bool()> focused;              // the focus is in the left pane
    std::function<std::string()> contextPath;   // its selected folder, empty for none
    std::function<void()> forgetContext;        // a popup menu's folder is forgotten
    std::function<bool()> made;                 // the left pane is made
    std::function<bool()> shown;                // and shown
    std::function<bool()> canDelete;            // its shown tab's choice may be deleted
    std::function<bool()> canRename;            // and renamed
  };
  // What the preview pane holds: the path of its file (empty for none), and
  // whether it shows that file now.
  struct PreviewSource {
    std::function<std::string()> path;
    std::function<bool()> showing;
  };
  // The file the viewer shows (empty for none), shown or not.
  using ViewerSource = std::function<std::string()>;
  // What the frame does on the groups' behalf (each may be empty).
  struct Requests {
    std::function<void()> refresh;                        // posted: many make one
    std::function<bool(const std::string& folder)> browse;  // true when shown
  };
  using ListenerId = int;
  // What a command reads of one of the model's items (browser/ItemFacts.h).
  using ItemFacts = BrowserItemFacts;

  CBrowseSession() = default;
  CBrowseSession(const CBrowseSession&) = delete;
  CBrowseSession& operator=(const CBrowseSession&) = delete;

  // The shown folder (with its trailing '/'; empty before the first).
  const std::string& Folder() const { return m_folder; }
  // The frame shows `folder` now; nobody is told yet (the frame finishes its
  // own work first). Empty: no folder is shown.
  void SetFolder(const std::string& folder) { m_folder = folder; }
  // The folder's listeners hear of the shown folder.
  void FolderShown();

  // The list's model and selection, read from the source when asked (null
  // and empty without a source or a model).
  void SetListSource(ListSource source) { m_list = std::move(source); }
  void SetTreeSource(TreeSource source) { m_tree = std::move(source); }
  void SetPreviewSource(PreviewSource source) { m_preview = std::move(source); }
  void SetViewerSource(ViewerSource source) { m_viewer = std::move(source); }
  // The viewer's file (empty without a source or a file).
  std::string ViewerPath() const;
  // The preview's file and whether it is shown (empty and false without a
  // source).
  std::string PreviewPath() const;
  bool IsPreviewShowing() const;
  // Where the keyboard focus is: in the list, in the left pane (false
  // without a source); the tree's context folder as it gives it.
  bool IsListFocused() const;
  bool IsTreeFocused() const;
  std::string TreeContextPath() const;
  // The tree forgets the folder its popup menu was opened on, once a
  // command has taken it.
  void ForgetTreeContext() const;
  // Whether the list is made, its thumbnail cells' size and the frame
  // drawn round them (a zero size and 0 without a source or a list).
  bool HasList() const;
  CellSize ThumbSize() const;
  int FrameStyle() const;
  // Whether the left pane is made and shown, and whether the choice of its
  // shown tab (the tree's folder, a favourite) may be deleted or renamed
  // (false without a source or a pane).
  bool HasLeftPane() const;
  bool IsLeftPaneShown() const;
  bool CanDeleteInLeftPane() const;
  bool CanRenameInLeftPane() const;
  CFolderModel* Model() const;
  // Whether the list shows a model now.
  bool HasModel() const { return Model() != nullptr; }
  std::vector<int32_t> SelectedIndexes() const;
  int32_t FocusIndex() const;
  // The selected items' names, ".." and empty names left out.
  std::vector<std::string> SelectedNames() const;
  // The selected items' paths in the model's source, every kind and
  // shortcuts included, in list order.
  std::vector<std::string> SelectedPaths() const;
  // What the shown model says of its folder: the path it lists (its
  // source's name, which a search or an album gives too), the source's kind
  // (VFS_SOURCE_*), whether its files may change and whether they are at
  // hand. Empty, -1 and false without a model.
  std::string ModelFolder() const;
  int SourceType() const;
  bool IsReadOnly() const;
  bool IsOnline() const;
  // The model's items: their count, the index of the item named `name` (-1
  // when none or the name is empty), and the file an item stands for (a
  // shortcut's target, else the item in the model's folder; empty outside).
  int32_t ItemCount() const;
  int32_t FindItem(const std::string& name) const;
  std::string ItemPath(int32_t index) const;
  // The first item of that name in list order, where a search's results
  // may list one name from several folders (-1 when none).
  int32_t FindFirstItem(const std::string& name) const;
  // The index of the shortcut whose target is `path` (-1 when none).
  int32_t FindLinkTarget(const std::string& path) const;
  // The facts of the item at `index` (index -1 outside), of the items at
  // `indexes` (those outside left out), of the selected items in list order,
  // and of every item; each list is read under one hold of the model's lock.
  ItemFacts Item(int32_t index) const;
  std::vector<ItemFacts> Items(const std::vector<int32_t>& indexes) const;
  std::vector<ItemFacts> SelectedItems() const { return Items(SelectedIndexes()); }
  std::vector<ItemFacts> AllItems() const;
  // The focused item's facts (index -1 for none).
  ItemFacts FocusedItem() const { return Item(FocusIndex()); }
  // The entries a command works on (browser/FileSelection.h), taken by
  // `mode` from the model and the list's selection, or from `indexes`; null
  // without a model. The set must not outlive a change of the model.
  std::unique_ptr<CFileSelection> Selection(int mode, uint32_t kinds, bool withShortcuts) const;
  std::unique_ptr<CFileSelection> Selection(std::vector<int32_t> indexes, int mode, uint32_t kinds,
                                            bool withShortcuts) const;
  // A copy of the record at `index` without its thumbnail, for a pane that
  // shows the item (the preview): false, and `out` untouched, outside.
  bool CopyRecord(int32_t index, BROWSERITEM* out) const;
  // Runs `fn` while the thumbnail loader keeps off the items, for steps that
  // read or change several items together (alone without a model).
  void WithItems(const std::function<void()>& fn) const;
  // Reads the item named `name` again when its file changed. By name, after
  // a tool ran: a dialog's loop may have reloaded the folder meanwhile,
  // leaving earlier item pointers pointing at freed records.
  void RefreshItem(const std::string& name) const;
  // The items at `indexes` read again where their file changed (by name:
  // a shortcut's target is compared too).
  void RefreshItems(const std::vector<int32_t>& indexes) const;
  // The thumbnails of the items at `indexes` freed, or of every item with
  // `all`, for the loader to make them again.
  void DropThumbnails(const std::vector<int32_t>& indexes) const;
  void DropAllThumbnails() const;
  // What a command found out about an item goes back into its record: its
  // flags, date taken and rank, at `facts.index` (nothing when the index is
  // outside).
  void StoreItemFacts(const ItemFacts& facts) const;
  // How the list shows the model: its sort key and direction, the kinds it
  // shows (BI_KIND_* bits); changed through these, which sort or filter the
  // items at once.
  struct ListOrder {
    int sortKey = 0;
    bool ascending = true;
    uint32_t shownKinds = 0;
  };
  ListOrder Order() const;
  void SortBy(int key) const;
  void SetAscending(bool ascending) const;
  void SetShownKinds(uint32_t kinds) const;
  // The list shows rows (no thumbnails needed) or thumbnails.
  void SetReportMode(bool report) const;
  // The loader rests until woken (WakeLoader), once it is between items.
  void RestLoader() const;
  // Every thumbnail in memory dropped, for the loader to make again.
  void DiscardThumbnails() const;
  // The preferences that decide what the listing holds.
  struct ListingPreferences {
    bool browseHidden = false;
    bool showFolders = true;
    bool displayGoUpALevel = false;
    bool useExifThumbnail = true;
    bool associateSound = false;
  };
  void ApplyListingPreferences(const ListingPreferences& prefs) const;
  // The thumbnail cache's switches and care (nothing without a model).
  void EnableCache(bool enable) const;
  void SetCacheFolder(const std::string& folder, bool sameFolder) const;
  void SetCacheLimit(int64_t limitK) const;
  void ClearCache() const;
  // Deletes the recent lists and histories; `emptied` hears each key.
  void ClearHistory(const std::function<void(const char* key)>& emptied) const;
  // Thumbnails are made even while the list shows rows (a tree-wide build).
  void ForceThumbnails(bool force) const;
  // The tree-wide thumbnail commands (-1 when cancelled, 0 without a model).
  int BuildThumbnailsRecursive(const std::string& folder, IBrowserProgress* progress,
                               const std::function<void(const std::string& folder)>& browseTo) const;
  int ClearThumbnailsRecursive(const std::string& folder, bool withSubfolders, bool keepRecords, int32_t total,
                               IBrowserProgress* progress) const;
  // The items at `indexes` take the names `names` (one each, as a rename
  // left them); a file's description entry follows its name. True when an
  // entry moved (the descriptions are then to be stored).
  bool RenameItems(const std::vector<int32_t>& indexes, const std::vector<std::string>& names) const;
  // Gives each item (model indexes) the rank by the browse mode: search
  // results store it for the result and beside the real file, album items
  // beside the real file (a file that cannot be materialised still gets the
  // item's rank), other modes in the folder's description list (a new entry
  // for an item without one). Then the description list is stored.
  void ApplyRank(const std::vector<int32_t>& indexes, int rank, int browseMode,
                 const metacmd::RankWriters& writers) const;
  // The shown folder's watch off or on, around work that changes the folder
  // itself (CommandBracket does this with the busy bracket).
  void EnableWatch(bool on) const;
  // The folder's descriptions and ranks read again, after work that moved,
  // renamed or deleted its files.
  void ReadDescriptions() const;
  // The folder's descriptions and ranks as the model holds them (null
  // without a model).
  CvmbDescList* Descriptions() const;
  void StoreDescriptions() const;
  // The model's sort key (0 without a model), and one sort by the date
  // taken that keeps the key and direction.
  int SortKey() const;
  void SortOnceByDateTaken() const;

  // The list's selection or focus changed: its listeners hear of it.
  void SelectionChanged();
  // Items of the shown folder changed in place (descriptions, ranks,
  // thumbnails): the views that show them draw them again.
  void ItemsChanged();

  // Work is about to move or change files: the views that hold one open
  // (the preview's picture or a playing file) let go of it.
  void LetGoOfFiles();

  // What the status bar shows while work runs: the message (kept, and shown
  // again after a passing text), a passing text in the message's place, or
  // the progress beside it. Empty clears; `now`: painted before the work
  // goes on.
  enum class StatusPart { Message, Passing, Progress };
  void ShowStatus(StatusPart part, const std::string& text, bool now = false);

  // The viewer in place of the browser: set when the frame's switch is done,
  // and the viewer mode's listeners hear of a change.
  bool IsViewerMode() const { return m_viewerMode; }
  void SetViewerMode(bool viewer);

  // The thumbnail loader and the preview wait while files change.
  CBusyBracket& Busy() { return m_busy; }
  // The model's thumbnail loader held between items (waiting at most
  // `limit` for one inside a file) and let go on; a thumbnail of any file
  // made at once for a cell of that size (empty without a model or when
  // none can be had).
  void PauseLoader(std::chrono::milliseconds limit) const;
  void WakeLoader() const;
  std::vector<uint8_t> MakeThumbnail(const std::string& path, bool video, int cellWidth, int cellHeight) const;

  // Opens the busy bracket and switches the shown folder's watch off; both
  // are undone when it goes, on every way out of a command.
  class CommandBracket {
   public:
    explicit CommandBracket(CBrowseSession& session);
    ~CommandBracket();
    CommandBracket(const CommandBracket&) = delete;
    CommandBracket& operator=(const CommandBracket&) = delete;

   private:
    CBrowseSession& m_session;
    CFolderModel* m_model;
  };

  // The last deletion to the trash, which Edit Undo brings back: one record
  // for every command that deletes, cleared by those that change files in
  // ways it cannot follow.
  CFileUndoHistory& UndoHistory() { return m_undoHistory; }
  // How the last file operation is undone: 1 with Ctrl+Y, 2 with Ctrl+Z, 0 not at all.
  int UndoState() const { return m_undoHistory.GetState(); }

  // Requests to the frame.
  void SetRequests(Requests requests) { m_requests = std::move(requests); }
  void RequestRefresh() const;
  bool RequestBrowse(const std::string& folder) const;

  // Listeners, told in the order they were added; an id takes one away.
  ListenerId OnFolderChanged(std::function<void(const std::string& folder)> listener);
  ListenerId OnSelectionChanged(std::function<void()> listener);
  ListenerId OnViewerModeChanged(std::function<void(bool viewer)> listener);
  ListenerId OnItemsChanged(std::function<void()> listener);
  ListenerId OnLetGoOfFiles(std::function<void()> listener);
  ListenerId OnStatus(std::function<void(StatusPart part, const std::string& text, bool now)> listener);
  void RemoveListener(ListenerId id);

 private:
  template <class F>
  struct Listener {
    ListenerId id;
    F call;
  };
  template <class F, class... Args>
  static void Tell(const std::vector<Listener<F>>& listeners, Args&&... args);

  std::string m_folder;
  ListSource m_list;
  TreeSource m_tree;
  PreviewSource m_preview;
  ViewerSource m_viewer;
  Requests m_requests;
  CBusyBracket m_busy;
  bool m_viewerMode = false;
  CFileUndoHistory m_undoHistory;
  ListenerId m_nextId = 1;
  std::vector<Listener<std::function<void(const std::string&)>>> m_folderListeners;
  std::vector<Listener<std::function<void()>>> m_selectionListeners;
  std::vector<Listener<std::function<void(bool)>>> m_viewerListeners;
  std::vector<Listener<std::function<void()>>> m_itemListeners;
  std::vector<Listener<std::function<void()>>> m_letGoListeners;
  std::vector<Listener<std::function<void(StatusPart, const std::string&, bool)>>> m_statusListeners;
};
