/*
 * Declares the modal dialog that takes a caller's list of picture files through loading,
 * enhancement and saving. The enhancer's worker answers through two static callbacks, and the
 * current picture, its result and the control blocks are members so that they outlast the call
 * that starts a run.
 */
#pragma once
// The auto-enhance dialog (AutoEnhancerDialog of the library's resources) and
// the steps of one run: see AutoEnhancerDlg.cpp.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VMBAUTOENC/AutoEnhancerCore.h"
#include "platform/uiframe/Dialog.h"
#include "res/VmbAutoEnc_Res.h"

namespace autoenc {

class CCaptionedPicture;

class CAutoEnhancerDlg : public CDialog {
 public:
  static constexpr UINT kTemplate = res::VmbAutoEnc_Res::dialog::AutoEnhancerDialog;

  CAutoEnhancerDlg(HINSTANCE resources, LPARAM hostId, wxWindow* parent, IImgAutoEnhancer* enhancer, int id,
                   std::vector<std::string>* files, int mode);
  ~CAutoEnhancerDlg() override;

  BOOL OnInitDialog() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // Static with a void* so that they fit plain function pointers. A zero from the progress
  // function asks the run to stop; a zero answer to the started report ends it before any work is
  // done.
  static int ProgressProc(int code, int p1, int p2, void* data);
  static int ReportProc(int id, int status, void* data);

  int Message(UINT text, const std::string& path, UINT style);
  int FileCount() const;
  void SetBars(int file, int total);
  std::string EnhancerText(int (IImgAutoEnhancer::*method)(int, char*, int*));
  void ReleasePicture();
  bool LoadFile(const std::string& path);
  bool FindNextFile();
  void ShowCurrent();
  void ShowPreviews();
  void StartApply();
  void Save();
  bool AskNewName(std::string& target);
  bool WriterProgress(int done, int total);
  void OnSaved(int result, bool fromWriter = false);
  void GoOn(int result, bool saved);
  void Skip();

  HINSTANCE m_resources;
  IImgAutoEnhancer* m_enhancer;
  int m_id;
  // The caller's own list, not a copy: paths missing on disk are taken out of it, so {a, missing,
  // notes} comes back as {a, notes}.
  std::vector<std::string>* m_files;
  int m_mode;
  std::string m_caption;
  std::string m_counterFormat;

  int m_index = 0;
  std::string m_path;
  HBUF32 m_picture = nullptr;
  HPALETTE m_palette = nullptr;
  HBUF32 m_alpha = nullptr;
  DWORD m_imageType = IMGTYPE_RGB24;
  HGLOBAL m_fileData = nullptr;
  int m_formatId = 0;
  LONG m_xResolution = 0;
  LONG m_yResolution = 0;
  HBUF32 m_result = nullptr;
  HPALETTE m_resultPalette = nullptr;

  LONG m_busy = 0;                  // written by the enhancer's worker
  std::atomic<int> m_writing{0};
  std::atomic<int> m_cancel{0};
  // Apply keeps a pointer to its progress block, so the block must stay in place until the last
  // report; the report block is copied.
  DSAIK32PCB m_progress{};
  AUTOENHANCEREPORT m_report{};

  WriteJob m_job;
  std::string m_exifSegment;
  std::thread m_writer;

  std::unique_ptr<CCaptionedPicture> m_before;
  std::unique_ptr<CCaptionedPicture> m_after;
};

}  // namespace autoenc
