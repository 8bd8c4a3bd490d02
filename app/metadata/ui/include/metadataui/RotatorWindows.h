#pragma once
// The windows of picture turning: the read-only question for several files
// (dialog 290) and the prompts that show the rotator's questions and
// messages in boxes owned by a window.

#include <string>

#include "metadata/ImageRotator.h"
#include "platform/uiframe/Dialog.h"

// Static 602 shows the question; 581 Yes (11), 582 Yes to all (12), 583 No
// (13); Cancel or Escape Cancel all (14).
class CReadOnlyQuestionDlg : public CDialog {
 public:
  CReadOnlyQuestionDlg(wxWindow* parent, std::string text);
  BOOL OnInitDialog() override;
  void OnCancel() override { EndDialog(metadata::kAnswerCancelAll); }

 private:
  std::string m_text;
};

class CRotatorWndPrompts : public metadata::CRotatorPrompts {
 public:
  explicit CRotatorWndPrompts(wxWindow* owner) : m_owner(owner) {}
  int Message(UINT id, const std::string& path, UINT style) override;
  void ReportLibraryError(UINT id, const std::string& path) override;
  int AskReadOnly(const std::string& path) override;

 private:
  wxWindow* m_owner;
};
