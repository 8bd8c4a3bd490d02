#include "viewer/ViewerFileList.h"

#include <algorithm>

const std::string* CViewerFileList::Current() const {
  return index_ >= 0 && index_ < Count() ? &paths_[static_cast<size_t>(index_)] : nullptr;
}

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

int CViewerFileList::InsertPosition() const { return std::clamp(index_, 0, Count()); }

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
  index_ = paths_.empty() ? -1 : std::min(index_, Count() - 1);
}

void CViewerFileList::Clear() {
  paths_.clear();
  index_ = -1;
}
