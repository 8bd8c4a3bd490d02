#include "mainframe/BrowseSession.h"

#include <algorithm>

#include "browser/FileSelection.h"
#include "browser/FolderModel.h"

template <class F, class... Args>
void CBrowseSession::Tell(const std::vector<Listener<F>>& listeners, Args&&... args) {
  // A listener may add or take away listeners while it is told: those there
  // at the start and still there when their turn comes are told.
  std::vector<ListenerId> ids;
  for (const auto& l : listeners) ids.push_back(l.id);
  for (ListenerId id : ids) {
    const auto it = std::find_if(listeners.begin(), listeners.end(), [id](const auto& l) { return l.id == id; });
    if (it == listeners.end()) continue;
    const F call = it->call;
    call(args...);
  }
}

void CBrowseSession::FolderShown() { Tell(m_folderListeners, m_folder); }

CFolderModel* CBrowseSession::Model() const { return m_list.model ? m_list.model() : nullptr; }

std::vector<int32_t> CBrowseSession::SelectedIndexes() const {
  if (!Model() || !m_list.selectedIndexes) return {};
  return m_list.selectedIndexes();
}

int32_t CBrowseSession::FocusIndex() const {
  if (!Model() || !m_list.focusIndex) return -1;
  return m_list.focusIndex();
}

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
  CFileSelection selection(*model, SelectedIndexes(), SELECT_SELECTED, 0xFF, TRUE);
  for (int32_t i = 0; i < selection.GetCount(); ++i) paths.push_back(selection.GetPath(i));
  return paths;
}

void CBrowseSession::SelectionChanged() { Tell(m_selectionListeners); }

void CBrowseSession::ItemsChanged() { Tell(m_itemListeners); }

void CBrowseSession::SetViewerMode(bool viewer) {
  if (viewer == m_viewerMode) return;
  m_viewerMode = viewer;
  Tell(m_viewerListeners, viewer);
}

CBrowseSession::CommandBracket::CommandBracket(CBrowseSession& session)
    : m_session(session), m_model(session.Model()) {
  m_session.Busy().Begin();
  if (m_model) m_model->EnableWatch(FALSE);
}

CBrowseSession::CommandBracket::~CommandBracket() {
  if (m_model) m_model->EnableWatch(TRUE);
  m_session.Busy().End();
}

void CBrowseSession::RequestRefresh() const {
  if (m_requests.refresh) m_requests.refresh();
}

bool CBrowseSession::RequestBrowse(const std::string& folder) const {
  return m_requests.browse && m_requests.browse(folder);
}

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

void CBrowseSession::RemoveListener(ListenerId id) {
  const auto drop = [id](auto& list) { std::erase_if(list, [id](const auto& l) { return l.id == id; }); };
  drop(m_folderListeners);
  drop(m_selectionListeners);
  drop(m_viewerListeners);
  drop(m_itemListeners);
}
