#pragma once
// The question of a name clash: the file being copied and the
// existing file side by side with their paths, pixel sizes, file sizes and
// dates, each compared with the other, and, on request, both pictures in two
// previews of the embedded viewer. Ends with one of the copier's answers.

#include <functional>
#include <string>

#include "files/ReplaceInfo.h"
#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"

class CVfsManager;
class CPreviewHost;

constexpr UINT kReplaceDialog = res::Vmb_Res::dialog::ReplaceDialog;

class CFileReplaceDlg : public CDialog {
 public:
  explicit CFileReplaceDlg(wxWindow* parent, CVfsManager& vfs);
  ~CFileReplaceDlg() override;

  // Shows the clash of `source` over `target`; `name` is the file name and,
  // after kAnswerRename, the new one. kAnswerCancel at once when either file
  // cannot be had as a local file.
  int Run(const std::string& source, const std::string& target, std::string& name);

  // Deletes the source file to the trash (its own button); true when it went.
  std::function<bool(const std::string& source)> m_deleteSource;

  BOOL OnInitDialog() override;

  // The zoom level of both previews, 0 to 30.
  int GetZoomLevel() const { return m_nZoom; }
  // The show-previews choice of this run of the program.
  static bool PreviewsShown();
  static void ShowPreviews(bool on);

 private:
  void FillTexts();
  void ApplyPreviewLayout();
  void OpenFirstPreview();
  void OnPreviewDecoded(int which);
  void UpdateZoomButtons();
  void Zoom(int button);
  void OnRename();
  void OnDeleteSource();
  void SetComparison(int id, const Comparison& c);

  CVfsManager& m_vfs;
  std::string m_source, m_target, m_realSource, m_realTarget;
  std::string* m_pName = nullptr;
  ReplaceFileInfo m_sourceInfo, m_targetInfo;
  int m_nZoom = 15;
  bool m_firstOpened = false;
  bool m_destroying = false;
  CPreviewHost* m_preview[2] = {nullptr, nullptr};
};
