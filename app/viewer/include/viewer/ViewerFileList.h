#pragma once
// The paths the viewer pages through, the current one and whether moving
// past either end wraps around.

#include <string>
#include <vector>

class CViewerFileList {
 public:
  int Count() const { return static_cast<int>(paths_.size()); }
  const std::string& At(int i) const { return paths_.at(static_cast<size_t>(i)); }
  void Append(std::string path) { paths_.push_back(std::move(path)); }

  int CurrentIndex() const { return index_; }
  // The current path, or null when there is none.
  const std::string* Current() const;
  void SetCurrentIndex(int i) { index_ = i; }
  bool Wrap() const { return wrap_; }
  void SetWrap(bool wrap) { wrap_ = wrap; }

  bool HasFiles() const { return !paths_.empty(); }
  bool HasPrevious() const { return HasFiles() && index_ > 0; }
  bool HasNext() const { return HasFiles() && index_ < Count() - 1; }

  // One step; without wrap the index stops at the ends. `forceWrap` wraps
  // for this step whatever the flag says. Answer the new index.
  int StepBack(bool forceWrap = false);
  int StepForward(bool forceWrap = false);
  void SetFirst() { index_ = HasFiles() ? 0 : -1; }
  void SetLast() { index_ = Count() - 1; }

  // Inserts before the current path; the inserted path becomes current.
  // Answers its index.
  int InsertAtCurrent(const std::string& path);
  // Inserts the paths in order before the current path; the first of them
  // becomes current. Answers its index, or -1 for an empty argument.
  int InsertListAtCurrent(const std::vector<std::string>& paths);
  void RemoveCurrent();
  // The current file goes by another path now (renamed); false without one.
  bool ReplaceCurrent(std::string path);
  void Clear();

 private:
  int InsertPosition() const;

  std::vector<std::string> paths_;
  int index_ = -1;
  bool wrap_ = false;
};

// One entry of the browser's list, as the viewer's list is built from it.
struct ViewerSourceItem {
  std::string name;
  std::string target;  // a shortcut's target, empty for a plain entry
  bool image = false;
  bool selected = false;
};

// What the viewer pages through when it opens from the browser.
struct ViewerListLoad {
  std::vector<std::string> paths;
  int current = -1;
  bool fromSelection = false;  // the selected pictures, not the whole folder
};

// With several items selected, the selected pictures; otherwise every
// picture of the folder, starting at the focused item. Editor object files
// (".kfo") are left out. False when the folder holds no picture, or several
// items are selected and none of them is a picture.
bool LoadViewerFileList(const std::vector<ViewerSourceItem>& items, int focus, const std::string& folder,
                        ViewerListLoad* out);
