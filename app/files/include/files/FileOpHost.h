#pragma once
// What the file operation engine asks of the program's windows: its
// questions, its messages and its progress. The engine runs without a
// display; the windows implement this (on the user-interface thread, when
// the engine runs on a worker) and the tests script it.

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

// The copier's answers to a name clash: the replace dialog's buttons.
constexpr int kAnswerReplace = res::Vmb_Res::ReplaceDialog::ReplaceButton;  // also the starting value
constexpr int kAnswerRename = res::Vmb_Res::ReplaceDialog::RenameButton;    // the user typed a new name
constexpr int kAnswerReplaceAll = res::Vmb_Res::ReplaceDialog::ReplaceAllButton;
constexpr int kAnswerSkipAll = res::Vmb_Res::ReplaceDialog::SkipAllButton;
constexpr int kAnswerSkip = res::Vmb_Res::ReplaceDialog::SkipButton;
constexpr int kAnswerCancel = res::Vmb_Res::ReplaceDialog::CancelButton;

// Texts of the copier.
constexpr UINT kIdsFolderTargetIsFile = res::Vmb_Res::text::FolderTargetIsFile;  // "%s" exists as a file
constexpr UINT kIdsMergeFolder = res::Vmb_Res::text::MergeFolder;         // "%s" exists: merge?
constexpr UINT kIdsTargetInsideSource = res::Vmb_Res::text::TargetInsideSource;  // a folder into its own sub-folder
constexpr UINT kIdsCopyCaption = res::Vmb_Res::text::CopyCaption;
constexpr UINT kIdsMoveCaption = res::Vmb_Res::text::MoveCaption;

class IFileOpHost {
 public:
  virtual ~IFileOpHost() = default;

  // A name clash: the replace question for `source` over the existing
  // `target`; `name` holds the file name and, after kAnswerRename, the new
  // name. Answers one of the kAnswer values.
  virtual int AskReplace(const std::string& source, const std::string& target, std::string& name) = 0;
  // A message of the copier, `argument` formatted into text `textId`;
  // `style` is MB_OK or MB_YESNOCANCEL. Answers IDOK, IDYES, IDNO or IDCANCEL.
  virtual int ShowMessage(UINT textId, UINT style, const std::string& argument) = 0;
  // The system's text for an error code.
  virtual void ShowSystemError(DWORD code) = 0;
  // Source and target name one file.
  virtual void ShowSameFileError(const std::string& source, const std::string& target) = 0;

  // Progress of one operation: begun at its first file, stepped by each
  // file's length, ended once. Begin answers false when no progress can be
  // shown (the operation goes on without).
  virtual bool BeginProgress(UINT captionId, int files, int64_t bytes, const std::string& source) = 0;
  virtual void ShowProgressItems(const std::string& source, const std::string& target) = 0;
  virtual void StepProgress(int64_t bytes) = 0;
  virtual bool IsCancelled() = 0;
  virtual void EndProgress() = 0;

  // Text `id` of the program's resource library.
  virtual std::string LoadText(UINT id) = 0;
};
