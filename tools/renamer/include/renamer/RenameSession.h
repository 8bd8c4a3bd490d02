#pragma once
// The rename recipe at work: the list of files with their current and new
// names, the ordered rules, how one rule is applied to every file (undone
// whole when the user stops it), the check of every proposed name, the
// clash check of the new names, the renaming on disk in two passes, and the
// names reported back to the caller. No windows: questions and warnings go
// through the host, texts come from the host by number.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "renamer/RenameRule.h"

namespace renamer {

// Texts of the resource library.
namespace text {
constexpr UINT kOldNameHeader = 26200;
constexpr UINT kNewNameHeader = 26201;
constexpr UINT kRuleSheetTitle = 26202;
constexpr UINT kDescNameNumber = 26203;
constexpr UINT kDescRenumber = 26204;
constexpr UINT kDescUpper = 26206;
constexpr UINT kDescLower = 26208;
constexpr UINT kDescFirstCapital = 26210;
constexpr UINT kDescWords = 26212;
constexpr UINT kDescReplace = 26214;
constexpr UINT kDescBefore = 26215;
constexpr UINT kDescAfter = 26216;
constexpr UINT kDescAtPosition = 26217;
constexpr UINT kDescCutStart = 26218;
constexpr UINT kDescCutEnd = 26219;
constexpr UINT kCutWholeName = 26220;
constexpr UINT kCutWholeNameWhy = 26221;
constexpr UINT kCannotRename = 26222;
constexpr UINT kNameTooLong = 26223;
constexpr UINT kCauseBase = 26225;
constexpr UINT kBadCharacter = 26242;
constexpr UINT kReservedName = 26243;
constexpr UINT kCannotMoveAside = 26244;
constexpr UINT kRuleFileFilter = 26246;
constexpr UINT kClashOther = 26247;
constexpr UINT kClashList = 26248;
constexpr UINT kDescGroup = 26251;
constexpr UINT kWarningCaption = 26265;
constexpr UINT kDescRepad = 26271;
constexpr UINT kWordName = 26272;
constexpr UINT kWordExtension = 26273;
constexpr UINT kSourceDate = 26298;
constexpr UINT kSourceExif = 26299;
constexpr UINT kFlashOn = 26300;
constexpr UINT kFlashOff = 26301;
// The words for the number a re-pad rule pads.
constexpr UINT kWordFirstNumber = 26302;
constexpr UINT kWordLastNumber = 26303;
constexpr UINT kLoadFailed = 26240;
constexpr UINT kSaveFailed = 26241;
}  // namespace text

// Replaces the %s and %d of `format` in order with `args` (%% is a percent
// sign); missing arguments stay empty, spare ones are ignored.
std::string FormatText(const std::string& format, const std::vector<std::string>& args);

// One file of the list.
struct RENAMEFILE {
  std::string folder;        // without a trailing separator
  std::string currentName;   // without extension
  std::string newName;       // without extension
  std::string workingName;   // the new name before the rule being applied
  std::string currentExt;    // from the last "." on, dot included
  std::string newExt;
  std::string workingExt;
  int32_t renamed = 0;       // renamed on disk
  std::string diskName;      // name and extension as the file is on disk now
  size_t inputIndex = 0;     // position among the caller's paths
};

// What the session asks of the dialog that owns it.
class IRenameHost {
 public:
  virtual ~IRenameHost() = default;
  virtual std::string Text(UINT id) = 0;
  // The problem dialog: IDOK skips the file in question, anything else stops.
  virtual int Problem(const std::string& what, const std::string& why) = 0;
  // A warning box with a caption.
  virtual void Warn(const std::string& text, const std::string& caption) = 0;
};

// Where the add-or-replace operation reads a picture's data.
class IRenameMetadata {
 public:
  virtual ~IRenameMetadata() = default;
  // True when the file carries EXIF data.
  virtual bool HasExif(const std::string& path) = 0;
  virtual bool ShotDate(const std::string& path, std::time_t& when) = 0;
  // EXIF field 0 to 6 as text; false when it cannot be read.
  virtual bool ExifField(const std::string& path, int32_t field, std::string& value) = 0;
  virtual bool PixelSize(const std::string& path, int32_t& width, int32_t& height) = 0;
};
// Reads through VmbExif and k32File.
std::unique_ptr<IRenameMetadata> MakeFileMetadata();

// Process-wide switches that the entry point sets and the rule pages read.
struct RenameSwitches {
  int32_t allItemsAreFolders = 0;
  int32_t metadataSourcesAllowed = 1;
};
RenameSwitches& Switches();

class CRenameSession {
 public:
  CRenameSession(IRenameHost& host, IRenameMetadata& metadata);

  // Adds a file by its full path when it exists and has a folder part;
  // `inputIndex` is its position among the caller's paths.
  bool AddPath(const std::string& path, size_t inputIndex);
  // The paths of a "|"-separated list (empty pieces skipped).
  static std::vector<std::string> SplitList(const std::string& list);

  std::vector<RENAMEFILE>& Files() { return m_files; }
  const std::vector<CRenameRule>& Rules() const { return m_rules; }

  // Applies `rule` to every file; false when there is no file or the user
  // stopped it (then every file's new name is as before).
  bool ApplyRule(const CRenameRule& rule);
  // Applies a copy of `rule` and keeps it only when it was applied.
  bool AddRule(const CRenameRule& rule);
  // Replaces rule `index` and applies the whole list again.
  void ReplaceRule(size_t index, const CRenameRule& rule);
  void DeleteRule(size_t index);
  void ClearRules();
  // New names from the current ones through every rule in order, up to the
  // first that fails.
  void ReapplyRules();
  // The quick numbering rule from the first file's name (false without files).
  bool AddNumberRule();
  // The text before the first file's trailing digits and their count (3
  // when there are none); empty text and 3 without files.
  void NumberPrefill(std::string& text, int32_t& digits) const;

  // 0 use the name, 1 skip the file, 2 stop the rule.
  int CheckNewName(const RENAMEFILE& file, const std::string& proposed);
  // The one-line description of a rule.
  std::string DescribeRule(const CRenameRule& rule);

  // True when the new names may be used: none equals another entry of its
  // folder or an earlier file's new name (letter case aside). Shows the
  // first clash.
  bool CheckNameClashes();
  // Renames the files on disk in two passes (temporary names first, for
  // swaps and shifts). Never replaces an existing file.
  void RenameFilesOnDisk();
  // The caller's names after the renaming, one per input position: each
  // listed file's name as it is on disk, the others as given (no folder).
  std::vector<std::string> ResultNames(const std::vector<std::string>& inputs) const;

  // The rule file: number of rules, then each rule's block.
  bool SaveRuleFile(const std::string& path) const;
  // Replaces the rules by those of the file; false when the file cannot be
  // read whole (the rules read before the damage stay).
  bool LoadRuleFile(const std::string& path);

 private:
  friend class OperationRunner;
  bool RunOperation(const CRenameRule& rule);
  int Rename(const std::string& folder, const std::string& from, const std::string& to);
  std::string CauseText(int error);

  IRenameHost& m_host;
  IRenameMetadata& m_metadata;
  std::vector<RENAMEFILE> m_files;
  std::vector<CRenameRule> m_rules;
};


}  // namespace renamer
