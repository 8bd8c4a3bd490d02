#pragma once
// The list's chosen files as the drop-file lists read them: the selected
// items of the shown folder (every kind, shortcuts included; the ".." entry
// never), their paths in the folder the list shows, and their real files,
// which a virtual source (a zip archive, a camera) makes on first use and
// takes back when the set is refilled, released or destroyed.
//
// The list keeps one set: what a copy or a drag made real stays real until
// the next command refills it or a paste releases it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appcommon/DropFiles.h"

class CFileSelection;
class CFolderModel;

namespace browserui {

class CListDropSelection : public IDropFileSelection {
 public:
  // `model` gives the list's model (null: nothing is chosen), `selected`
  // its selected indexes in list order.
  CListDropSelection(std::function<CFolderModel*()> model, std::function<std::vector<int32_t>()> selected);
  ~CListDropSelection() override;
  CListDropSelection(const CListDropSelection&) = delete;
  CListDropSelection& operator=(const CListDropSelection&) = delete;

  void Refill(bool noFolders) override;
  int GetCount() const override;
  std::string GetName(int i) const override;
  std::string GetRealPath(int i, bool materialise) override;
  std::string GetFolderPath() const override;
  void ReleaseRealPaths() override;

 private:
  std::function<CFolderModel*()> m_model;
  std::function<std::vector<int32_t>()> m_selected;
  std::unique_ptr<CFileSelection> m_set;
  std::string m_folder;
};

// The paths of a drop-file block (headed or bare as said); empty for a
// malformed block or none.
std::vector<std::string> DropFilePaths(HGLOBAL block, size_t size, bool withHeader);

// While a drag out of a thumbnail list runs, its items by their paths in
// the list's folder; null otherwise. A drop target in the program takes
// these in place of the drag's data, which holds the items' real files.
const std::vector<std::string>* RunningListDragFiles();
void SetRunningListDragFiles(const std::vector<std::string>* files);

}  // namespace browserui
