#pragma once
// The auto-slicing settings: section "AutoSlicing" of the settings store,
// the values in force for the acquisition that the slicing command starts,
// and the rules of the options dialog's number fields.

#include <string_view>

#include "k32Base/k32Base.h"
#include "platform/WinTypes.h"

namespace scan {

constexpr char kAutoSlicingSection[] = "AutoSlicing";
constexpr int kMinImgNumber = 1;
constexpr int kMaxImgNumber = 48;
constexpr int kMaxTolerance = 10;
constexpr int kToleranceOutOfRange = 3;  // a stored tolerance outside 0..10 loads as this
constexpr int kMaxBackColor = 2;

struct AutoSlicingSettings {
  int Auto = 1;
  int Include = 0;
  int ImgNumber = 1;
  int Tolerance = 0;
  int BackColor = 0;

  // Reads the five values, each brought into its range.
  void Load();
  void Save() const;
};

// The program-wide slicing state: set by the slicing command for the
// acquisition it starts, clear for every other acquisition.
struct SlicingState {
  bool active = false;
  AutoSlicingSettings settings;
};
SlicingState& ProgramSlicingState();

// The numeric field rule: `text` gives a value in [min, max] into *out (1),
// or fails (0). An empty text gives emptyValue unless emptyFails. Integer
// mode skips leading blanks, tabs and zeros (a last "0" stays), reads a
// signed number when min is negative, else an unsigned one, and allows only
// blanks and tabs after it; decimal mode reads hundredths.
BOOL ValidateNumericText(std::string_view text, int* out, int min, int max, BOOL emptyFails, int emptyValue,
                         BOOL decimal);
// Every character a digit, a "-" in the first place, or (with allowDecimal)
// a single ".".
BOOL IsNumberText(std::string_view text, BOOL allowDecimal);
// The text's value in hundredths ("1.5" gives 150); 0 for anything else.
int ParseHundredths(std::string_view text);

// Cuts a scanned page into its photos and saves each (and, with Include,
// the whole page after them) through the acquisition manager. The page and
// its palette stay the caller's. 1 when every step succeeded.
class CAcquireManager;
BOOL SlicePage(CAcquireManager& manager, HBUF32 page, int resolution, DWORD dataType, HPALETTE palette);

}  // namespace scan
