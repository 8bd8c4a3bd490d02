#pragma once
// One step of a rename recipe: an operation with its parameters. One record
// holds the parameters of every kind; only those of its own kind mean
// anything, the others keep their initial values.

#include <cstdint>
#include <ctime>
#include <string>

namespace renamer {

enum RuleKind : int32_t {
  kNameNumber = 0,  // text, a padded number, text after
  kRenumber = 1,    // one run of digits replaced by a padded number
  kCase = 2,        // letter case of the name and the extension
  kAddReplace = 3,  // a text (typed, shooting date, EXIF field) added or replacing
  kCrop = 4,        // characters cut from the start or the end
  kRepad = 5,       // the first or last number padded again
};

class CRenameRule {
 public:
  virtual ~CRenameRule() = default;

  int32_t kind = 0;
  // Name and number.
  int32_t nnStart = 0;
  int32_t nnDigits = 0;
  std::string nnText;
  int32_t nnStep = 0;
  std::string nnTextAfter;
  // Renumber.
  int32_t rnStart = 0;
  int32_t rnGroup = 0;
  int32_t rnDigits = 0;
  int32_t rnStep = 0;
  // Letter case.
  int32_t nameCase = 0;
  int32_t extCase = 0;
  // Add or replace.
  int32_t source = 0;
  std::string arText;
  int32_t dateFormat = 0;
  int32_t exifField = 0;
  int32_t placement = 0;
  int32_t position = 0;
  std::string replacement;
  // Cut characters.
  int32_t cropCount = 0;
  int32_t cropFromStart = 0;
  int32_t cropFromEnd = 0;
  int32_t cropDirection = 0;
  // Re-pad number.
  int32_t whichNumber = 0;
  int32_t width = 0;

  std::string description;

  // The setters store the kind and its parameters; the caller then rebuilds
  // the description (CRenameSession::DescribeRule needs the texts).
  void SetNameNumber(int32_t start, int32_t digits, std::string text, int32_t step, std::string textAfter);
  void SetRenumber(int32_t start, int32_t group, int32_t digits, int32_t step);
  void SetCase(int32_t nameCaseValue, int32_t extCaseValue);
  void SetAddReplace(int32_t sourceValue, std::string text, int32_t dateFormatValue, int32_t exifFieldValue,
                     int32_t placementValue, int32_t positionValue, std::string replacementValue);
  void SetCrop(int32_t count, int32_t fromStart, int32_t fromEnd, int32_t direction);
  void SetRepad(int32_t which, int32_t widthValue);
};

// n in decimal with zeros in front up to `digits` characters; a negative n
// has its minus sign count as one of them. Never cut; digits beyond 16 are
// taken as 16.
std::string PaddedNumber(int64_t n, int32_t digits);

// The shooting date in date format `index` (0 to 18; any other index gives
// an empty text), with the locale's month and weekday names.
std::string FormatShotDate(std::time_t when, int32_t index);
constexpr int32_t kDateFormatCount = 19;
constexpr int32_t kExifFieldCount = 8;

}  // namespace renamer
