/*
 * Keeps the viewer's list of paths with a current index, and fills such a list from browser items.
 * Stepping, inserting and removing all move the index along with the paths, and -1 stands for no
 * current file. LoadViewerFileList picks the images from the selection or the whole folder and
 * reports where to start.
 */
#include "viewer/ViewerFileList.h"

#include <algorithm>
#include <utility>

#include "platform/TextCodec.h"

// The pointer leads into paths_, so inserting, removing or clearing can leave it dangling.
const std::string* CViewerFileList::Current() const {
  return index_ >= 0 && index_ < Count() ? &paths_[static_cast<size_t>(index_)] : nullptr;
}

// With five files and wrapping, index 0 steps to (5 + 0 - 1) % 5 = 4. Without wrapping it stays at
// 0, and an empty list gives -1.
int CViewerFileList::StepBack(bool forceWrap) {
  if ((wrap_ || forceWrap) && HasFiles())
    index_ = (Count() + index_ - 1) % Count();
  else
    index_ = std::max(index_ - 1, HasFiles() ? 0 : -1);
  return index_;
}

int CViewerFileList::StepForward(bool forceWrap) {
  if ((wrap_ || forceWrap) && HasFiles())
    index_ = (index_ + 1) % Count();
  else
    index_ = std::min(index_ + 1, Count() - 1);
  return index_;
}

// An index of -1 becomes 0, so inserting also works on an empty list.
int CViewerFileList::InsertPosition() const { return std::clamp(index_, 0, Count()); }

// The new file becomes the current one, and the file that was current moves behind it.
int CViewerFileList::InsertAtCurrent(const std::string& path) {
  index_ = InsertPosition();
  paths_.insert(paths_.begin() + index_, path);
  return index_;
}

int CViewerFileList::InsertListAtCurrent(const std::vector<std::string>& paths) {
  if (paths.empty()) return -1;
  index_ = InsertPosition();
  paths_.insert(paths_.begin() + index_, paths.begin(), paths.end());
  return index_;
}

void CViewerFileList::RemoveCurrent() {
  if (!Current()) return;
  paths_.erase(paths_.begin() + index_);
  // The following file takes the place of the removed one. After the last of three is removed,
  // index 2 falls back to 1.
  index_ = paths_.empty() ? -1 : std::min(index_, Count() - 1);
}

bool CViewerFileList::ReplaceCurrent(std::string path) {
  if (!Current()) return false;
  paths_[static_cast<size_t>(index_)] = std::move(path);
  return true;
}

void CViewerFileList::Clear() {
  paths_.clear();
  index_ = -1;
}

namespace {

std::string SourcePath(const ViewerSourceItem& item, const std::string& folder) {
  if (!item.target.empty()) return item.target;
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + item.name;
}

bool IsEditorObject(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && platform::EqualsNoCaseAscii(std::string_view(name).substr(dot + 1), "kfo");
}

}  // namespace

// False means there is nothing to view: no image at all, or a selection of several items without
// one. True can still come with an empty path list, when the images are all editor objects.
bool LoadViewerFileList(const std::vector<ViewerSourceItem>& items, int focus, const std::string& folder,
                        ViewerListLoad* out) {
  *out = ViewerListLoad{};
  const bool anyImage = std::any_of(items.begin(), items.end(), [](const ViewerSourceItem& i) { return i.image; });
  if (!anyImage) return false;
  const auto selected = std::count_if(items.begin(), items.end(), [](const ViewerSourceItem& i) { return i.selected; });
  // A single selected item does not count as a selection; the whole folder is then listed and the
  // focused item gives the start.
  out->fromSelection = selected > 1;
  if (out->fromSelection &&
      std::none_of(items.begin(), items.end(), [](const ViewerSourceItem& i) { return i.selected && i.image; }))
    return false;
  std::string start;
  if (!out->fromSelection && focus >= 0 && focus < static_cast<int>(items.size()))
    start = SourcePath(items[static_cast<size_t>(focus)], folder);
  for (const ViewerSourceItem& item : items) {
    if (!item.image || IsEditorObject(item.name) || (out->fromSelection && !item.selected)) continue;
    std::string path = SourcePath(item, folder);
    // Names on disk differ by case: the focused file is the one of exactly that path.
    if (out->current < 0 && !start.empty() && path == start) out->current = static_cast<int>(out->paths.size());
    out->paths.push_back(std::move(path));
  }
  // Without a match, as with a selection or a focus on something other than an image, viewing
  // starts at the first file.
  if (!out->paths.empty() && out->current < 0) out->current = 0;
  return true;
}
