#include "mainframe/BrowseSession.h"

#include <algorithm>

#include "browser/FileSelection.h"
#include "browser/FolderModel.h"
#include "platform/Paths.h"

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

std::string CBrowseSession::ModelFolder() const {
  CFolderModel* model = Model();
  return model ? model->GetFolderPath() : std::string();
}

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

BROWSERITEM* CBrowseSession::ItemAt(int32_t index) const {
  CFolderModel* model = Model();
  return model ? model->GetItemAt(index) : nullptr;
}

int32_t CBrowseSession::FindItem(const std::string& name) const {
  CFolderModel* model = Model();
  return model && !name.empty() ? model->FindItem(name.c_str()) : -1;
}

void CBrowseSession::WithItems(const std::function<void()>& fn) const {
  if (CFolderModel* model = Model()) {
    model->WithItems(fn);
  } else {
    fn();
  }
}

std::string CBrowseSession::ItemPath(int32_t index) const {
  const BROWSERITEM* item = ItemAt(index);
  if (!item) return {};
  if ((item->dwFlags & BI_FLAG_SHORTCUT) && item->szTarget[0]) return item->szTarget;
  return platform::JoinPath(Model()->GetFolderPath(), item->szName);
}

void CBrowseSession::WithItem(int32_t index, const std::function<void(BROWSERITEM*)>& fn) const {
  if (CFolderModel* model = Model()) {
    model->WithItem(index, fn);
  } else {
    fn(nullptr);
  }
}

void CBrowseSession::RefreshItem(const std::string& name) const {
  CFolderModel* model = Model();
  if (model && !name.empty()) model->RefreshItemIfChanged(name);
}

void CBrowseSession::RefreshItem(BROWSERITEM* item) const {
  CFolderModel* model = Model();
  if (model && item) model->RefreshItemIfChanged(item);
}

int32_t CBrowseSession::FindFirstItem(const std::string& name) const {
  CFolderModel* model = Model();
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

void CBrowseSession::LetGoOfFiles() { Tell(m_letGoListeners); }

void CBrowseSession::ShowStatus(StatusPart part, const std::string& text, bool now) {
  Tell(m_statusListeners, part, text, now);
}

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

CBrowseSession::ListenerId CBrowseSession::OnLetGoOfFiles(std::function<void()> listener) {
  m_letGoListeners.push_back({m_nextId, std::move(listener)});
  return m_nextId++;
}

CBrowseSession::ListenerId CBrowseSession::OnStatus(
    std::function<void(StatusPart, const std::string&, bool)> listener) {
  m_statusListeners.push_back({m_nextId, std::move(listener)});
  return m_nextId++;
}

void CBrowseSession::RemoveListener(ListenerId id) {
  const auto drop = [id](auto& list) { std::erase_if(list, [id](const auto& l) { return l.id == id; }); };
  drop(m_folderListeners);
  drop(m_selectionListeners);
  drop(m_viewerListeners);
  drop(m_itemListeners);
  drop(m_letGoListeners);
  drop(m_statusListeners);
}
