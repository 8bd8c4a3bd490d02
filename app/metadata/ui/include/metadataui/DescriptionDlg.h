#pragma once
// The description dialog (231): steps through chosen files with a preview
// (601), shows each path (542) and edits its description (541, at most 1000
// characters); 721-724 first, previous, next, last; 583 gives every file
// the edit's text, 585 reverts the shown file, 581 saves every file into
// its EXIF comment and the description list and closes.

#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>

#include "metadata/DescriptionEdit.h"
#include "platform/uiframe/Dialog.h"

class CvmbDescList;

class CDescriptionDlg : public CDialog {
 public:
  explicit CDescriptionDlg(wxWindow* parent = nullptr);
  ~CDescriptionDlg() override;

  INT_PTR DoModalForFiles(const std::vector<std::string>& paths, CvmbDescList* list, int current);

  BOOL OnInitDialog() override;

 private:
  std::string EditText() const;
  void ShowCurrent();
  void Move(size_t index);
  void OnSaveAll();
  void ApplySelection();
  void SaveThisOne();
  void PaintPreview(wxWindow* area);

  CvmbDescList* m_list = nullptr;
  std::unique_ptr<metadata::CDescriptionSession> m_session;
  std::vector<std::string> m_paths;
  size_t m_start = 0;
  wxBitmap m_preview;
  bool m_bSaved = false;  // one description was saved from the edit's menu
};
