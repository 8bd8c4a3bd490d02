#pragma once
// Naming and destination options of batch commands that write new files,
// and the rules the destination options panel applies before it hands them
// back. The checks run here without a display; the panel shows their
// refusals and the question of creating a missing folder.

#include <functional>
#include <memory>
#include <string>

#include "platform/WinTypes.h"

struct DESTOPTIONS {
  int nMode = 1;            // 0, 1 or 2: the checked radio
  std::string strPrefix;    // put before each new name
  std::string strSuffix;    // put after each new name, before its extension
  std::string strFolder;    // mode 1: a full path ending with a separator
  int bFlag1 = 0;           // check box 15160
  int bFlag2 = 0;           // check box 15161
};

namespace appcommon {

// Text ids of the refusals and the question.
constexpr UINT kDestBadPrefixText = 28351;
constexpr UINT kDestBadSuffixText = 28352;
constexpr UINT kDestBadPathText = 25033;
constexpr UINT kDestBadDriveText = 25034;
constexpr UINT kDestRootNotFolderText = 25035;
constexpr UINT kDestCreateQuestionText = 25038;
constexpr UINT kDestCreateFailedText = 25039;
constexpr UINT kDestReadOnlyText = 25040;
constexpr UINT kDestNoBrowserText = 25041;

// What the checks ask of the file system; the program answers through the
// file system manager (MakeVfsDestEnvironment), tests through a fixture.
class IDestEnvironment {
 public:
  virtual ~IDestEnvironment() = default;
  virtual bool IsFolder(const std::string& path) = 0;
  virtual bool IsReadOnly(const std::string& path) = 0;
  // Checks the drive (mount point) a destination lies on; false after
  // recording the reason in the module error record.
  virtual bool CheckDestinationDrive(const std::string& root) = 0;
  virtual bool CreateDirectory(const std::string& path) = 0;
  // Asks text `textId` formatted with `argument`, Yes and No; true for Yes.
  virtual bool AskYesNo(UINT textId, const std::string& argument) = 0;
  // Shows the new folder under `parent` in the folder tree.
  virtual void RefreshFolderTree(const std::string& parent) = 0;
};

// The program's environment: the file system manager, the drive check, the
// message box with Yes and No, and `refresh` for the folder tree.
std::unique_ptr<IDestEnvironment> MakeVfsDestEnvironment(
    std::function<void(const std::string& parent)> refresh = {});

enum class DestField { None, Prefix, Suffix, Folder };

// How one look at the panel's controls ended.
struct DestCheck {
  bool accepted = false;
  UINT textId = 0;            // refusal text (0 when accepted or refused by No)
  std::string argument;       // formatted into the text
  DestField field = DestField::None;  // field that gets the focus back
  bool withPendingError = false;  // shown with the pending library error
  std::string folderText;     // mode 1: the cleaned text to put back in the combo
  std::string folder;         // accepted: the destination folder as stored
};

// The folder text cleaned: blanks at both ends and every double quote
// removed, then (unless it is only a root) the full normalised path.
std::string CleanDestFolderText(const std::string& text);
// A destination path: absolute, shorter than MAX_PATH, and no name part
// holding a character not allowed in file names.
bool IsValidDestPath(const std::string& path);
// The deepest folder of `path` (or `path` itself) that exists.
std::string FindExistingParentFolder(IDestEnvironment& env, const std::string& path);

// Applies the rules in the panel's order: the prefix (28351) and the suffix
// (28352) must hold no forbidden character; in mode 1 the folder must be a
// valid path (25033) on a drive that passes its check (25034) whose root is
// a folder (25035), and be writable (25040) or, when missing, created after
// the question 25038 (25039 when that fails; No refuses silently).
DestCheck CheckDestOptions(int mode, const std::string& prefix, const std::string& suffix,
                           const std::string& folderText, IDestEnvironment& env);

}  // namespace appcommon
