#pragma once
// Small questions around writing files: replacing a voice note's WAV file
// with an answer for all later files (301), a file that exists (289) and
// how several chosen pictures are adjusted (284).

#include <functional>
#include <string>

#include "appcommon/DestOptions.h"

#include "platform/uiframe/Dialog.h"

// Answers of CApplyToAllDlg::Ask.
constexpr int kApplyThis = 1;
constexpr int kApplyAll = 2;
constexpr int kApplySkip = 3;
constexpr int kApplyStop = 4;

// Text 541; 581 this file, 582 this and all later files, 583 skip, Cancel
// stop. After "all" the later questions answer "this file" unasked.
class CApplyToAllDlg : public CDialog {
 public:
  explicit CApplyToAllDlg(wxWindow* parent = nullptr);
  int Ask(const char* text, const char* title);
  BOOL OnInitDialog() override;
  void OnCancel() override { EndDialog(kApplyStop); }

  int m_nLastAnswer = kApplyThis;

 private:
  std::string m_text, m_title;
};

// The file exists: OK overwrites (IDOK), 582 another name (IDNO), Cancel.
class CPathMessageDlg : public CDialog {
 public:
  explicit CPathMessageDlg(wxWindow* parent = nullptr);
  INT_PTR DoModal(const std::string& path);
  using CDialog::DoModal;
  BOOL OnInitDialog() override;

 private:
  std::string m_path;
};

// One choice of the radio group 501 (0), 502 (1) and 503 (2); starts at 2.
// Adjust Image asks with it how several pictures are treated: the first
// only, each in the tool's window, or the first in the window and the same
// on the others.
class CDestinationDlg : public CDialog {
 public:
  explicit CDestinationDlg(wxWindow* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_nChoice = 2;
};

class CDestOptionsPanel;

// Chooses an output format (list 671: first "keep each file's format", then
// the library's writable formats; 582 the format's save options, enabled
// when it has some) and a destination with naming options (the destination
// panel in the place of 601). OK stays open while the panel refuses its
// options.
class CFileFormatDlg : public CDialog {
 public:
  // `browsedFolder`: the local folder the browser shows; the destination
  // starts there, else in the pictures folder, else in the documents folder.
  explicit CFileFormatDlg(wxWindow* parent = nullptr, const std::string& browsedFolder = {});
  ~CFileFormatDlg() override;
  void GetOptions(DESTOPTIONS& options) const { options = m_options; }
  int GetFormatId() const { return m_nFormat; }
  BOOL OnInitDialog() override;
  void OnOK() override;

  // Shows the save options of a format (the batch writer's dialog).
  std::function<void(wxWindow* owner, int format)> m_showSaveOptions;

 private:
  void OnFormatChanged();

  DESTOPTIONS m_options;
  int m_nFormat = -1;
  CDestOptionsPanel* m_panel = nullptr;
};
