/*
 * Presents the list's chosen items as a set of files for a drag or copy, and turns drop-files
 * blocks into paths. Refill takes a snapshot through the two callbacks, and the other methods
 * answer from it until the next Refill. The file also holds the pointer to the files of a drag
 * that is running.
 */
#include "browserui/ListDropSelection.h"

#include <span>

#include "browser/FileSelection.h"
#include "browser/FolderModel.h"

namespace browserui {

CListDropSelection::CListDropSelection(std::function<CFolderModel*()> model,
                                       std::function<std::vector<int32_t>()> selected)
    : m_model(std::move(model)), m_selected(std::move(selected)) {}

CListDropSelection::~CListDropSelection() = default;

// The old set goes first, so without a model the selection ends up empty and the getters return 0
// or empty strings.
void CListDropSelection::Refill(bool noFolders) {
  m_set.reset();
  m_folder.clear();
  CFolderModel* model = m_model ? m_model() : nullptr;
  if (!model) return;
  // The parent entry stands for no file of the folder: it is never handed
  // on (nor deleted).
  std::vector<int32_t> chosen;
  for (int32_t index : m_selected ? m_selected() : std::vector<int32_t>{}) {
    const BROWSERITEM* item = model->GetItemAt(index);
    // An index the model no longer knows gives a null item and is passed over.
    if (item && std::string_view(item->szName) != "..") chosen.push_back(index);
  }
  const DWORD kinds = noFolders ? kSelectAllKinds & ~static_cast<DWORD>(BI_KIND_FOLDER) : kSelectAllKinds;
  m_set = std::make_unique<CFileSelection>(*model, std::move(chosen), SELECT_SELECTED, kinds, TRUE);
  // Copied now, so GetFolderPath keeps naming the folder the set was made from.
  m_folder = model->GetFolderPath();
}

int CListDropSelection::GetCount() const { return m_set ? m_set->GetCount() : 0; }

std::string CListDropSelection::GetName(int i) const { return m_set ? m_set->GetName(i) : std::string(); }

std::string CListDropSelection::GetRealPath(int i, bool /*materialise*/) {
  // The set makes an entry real once and keeps it: asked again it answers
  // with the same file.
  return m_set ? m_set->GetRealPath(i) : std::string();
}

std::string CListDropSelection::GetFolderPath() const { return m_folder; }

void CListDropSelection::ReleaseRealPaths() {
  if (m_set) m_set->ReleaseRealPaths(FALSE);
}

// Only reads the block; freeing it stays with the caller. A null block gives no paths, and size
// must be the block's true length.
std::vector<std::string> DropFilePaths(HGLOBAL block, size_t size, bool withHeader) {
  std::vector<std::string> paths;
  if (!block) return paths;
  ParseDropFiles(std::span<const uint8_t>(static_cast<const uint8_t*>(block), size), withHeader, paths);
  return paths;
}

namespace {
const std::vector<std::string>* g_listDragFiles = nullptr;
}  // namespace

const std::vector<std::string>* RunningListDragFiles() { return g_listDragFiles; }
// Only the pointer is kept, so the vector must outlive its use here and be reset to null before it
// goes.
void SetRunningListDragFiles(const std::vector<std::string>* files) { g_listDragFiles = files; }

}  // namespace browserui
