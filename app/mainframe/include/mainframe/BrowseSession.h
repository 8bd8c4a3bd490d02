#pragma once
// The browse session: what the main window's command groups work on, apart
// from any window. It holds the shown folder and the model the list shows
// it from, reads the list's model and selection through a source the frame
// sets,
// knows whether the viewer stands in place of the browser, owns the busy
// bracket and the undo state, and tells its listeners when the folder, the
// selection or the viewer mode changes. The frame feeds it and answers its
// requests (read the folder again, show another folder); the command groups
// and the panes read it and listen to it, and need no pane handed out for
// what it holds.
//
// Used on the user-interface thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "notify/BusyBracket.h"

class CFolderModel;

class CBrowseSession {
 public:
  // What the list says of its model and selection (list and model share
  // their indexes).
  struct ListSource {
    std::function<CFolderModel*()> model;                   // null before the list has one
    std::function<std::vector<int32_t>()> selectedIndexes;  // in list order
    std::function<int32_t()> focusIndex;                    // -1 for none
    std::function<std::string(int32_t index)> nameAt;       // the item's name bytes
  };
  // What the frame does on the groups' behalf (each may be empty).
  struct Requests {
    std::function<void()> refresh;                        // posted: many make one
    std::function<bool(const std::string& folder)> browse;  // true when shown
  };
  using ListenerId = int;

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
  CFolderModel* Model() const;
  std::vector<int32_t> SelectedIndexes() const;
  int32_t FocusIndex() const;
  // The selected items' names, ".." and empty names left out.
  std::vector<std::string> SelectedNames() const;
  // The selected items' paths in the model's source, every kind and
  // shortcuts included, in list order.
  std::vector<std::string> SelectedPaths() const;
  // The list's selection or focus changed: its listeners hear of it.
  void SelectionChanged();
  // Items of the shown folder changed in place (descriptions, ranks,
  // thumbnails): the views that show them draw them again.
  void ItemsChanged();

  // The viewer in place of the browser: set when the frame's switch is done,
  // and the viewer mode's listeners hear of a change.
  bool IsViewerMode() const { return m_viewerMode; }
  void SetViewerMode(bool viewer);

  // The thumbnail loader and the preview wait while files change.
  CBusyBracket& Busy() { return m_busy; }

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

  // How the last file operation is undone: 1 with Ctrl+Y, 2 with Ctrl+Z, 0 not at all.
  int UndoState() const { return m_undoState; }
  void SetUndoState(int state) { m_undoState = state; }

  // Requests to the frame.
  void SetRequests(Requests requests) { m_requests = std::move(requests); }
  void RequestRefresh() const;
  bool RequestBrowse(const std::string& folder) const;

  // Listeners, told in the order they were added; an id takes one away.
  ListenerId OnFolderChanged(std::function<void(const std::string& folder)> listener);
  ListenerId OnSelectionChanged(std::function<void()> listener);
  ListenerId OnViewerModeChanged(std::function<void(bool viewer)> listener);
  ListenerId OnItemsChanged(std::function<void()> listener);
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
  Requests m_requests;
  CBusyBracket m_busy;
  bool m_viewerMode = false;
  int m_undoState = 0;
  ListenerId m_nextId = 1;
  std::vector<Listener<std::function<void(const std::string&)>>> m_folderListeners;
  std::vector<Listener<std::function<void()>>> m_selectionListeners;
  std::vector<Listener<std::function<void(bool)>>> m_viewerListeners;
  std::vector<Listener<std::function<void()>>> m_itemListeners;
};
