#pragma once
// Decimal numbers in dialog edit fields: parsing and writing with the
// user's decimal separator, up-down controls that step in tenths, sliders,
// and the checked read that tells the user the allowed range.
//
// Each module that edits numbers keeps one CDialogNumbers: its separator is
// the module's own ("." until the module sets the user's).

#include <string>

#include "platform/WinTypes.h"

class wxWindow;

// The part of an up-down notification the step reads and writes.
struct DLGNUMSPIN {
  int iPos;    // position before the step (set from the field when read first)
  int iDelta;  // the step: +1 or -1 (in tenths, or units for integer fields)
};

// Half away from zero: 2.5 -> 3, -2.5 -> -3.
double RoundHalfAway(double value);

class CDialogNumbers {
 public:
  char Separator() const { return m_separator; }
  void SetSeparator(char separator) { m_separator = separator ? separator : '.'; }

  // Digits, "+", "-" and one separator; the whole text must convert. `out`
  // is written whenever the conversion began (so "1-2" stores 1 and fails).
  BOOL ParseDialogNumber(const char* text, double* out) const;
  // `decimals` digits after the separator; a leading "0" before it.
  std::string FormatDialogNumber(double value, int decimals) const;

  // Reads field `id`. An empty field answers 0. A text that is no number
  // answers 0 and, with `refocus`, focuses the field with its text selected.
  // With `integerOnly` a fractional value is rounded, or refused with
  // `refocus`.
  BOOL ReadDialogNumber(wxWindow* dialog, int id, double* out, BOOL refocus,
                        BOOL integerOnly) const;
  // A whole value as an integer, else with `decimals` digits.
  void WriteDialogNumber(wxWindow* dialog, int id, double value, BOOL integerOnly,
                         int decimals) const;
  void WriteDialogNumberTenths(wxWindow* dialog, int id, double value, BOOL integerOnly) const {
    WriteDialogNumber(dialog, id, value, integerOnly, 1);
  }
  // One up-down step of field `editId` in tenths (units for integer
  // fields), kept within min .. max, stored in *value and written back.
  void SpinDialogNumber(wxWindow* dialog, DLGNUMSPIN* spin, int editId, double* value, double min,
                        double max, BOOL integerOnly, BOOL readFirst) const;
  // Reads field `id` and answers 1 when it holds a number within min .. max;
  // otherwise shows `rangeText` (with %d for min and max) over the dialog,
  // selects the field's text, focuses it and answers 0.
  BOOL ReadRangedNumber(wxWindow* dialog, int id, int min, int max, double* out,
                        const std::string& rangeText) const;

 private:
  char m_separator = '.';
};

// Range, page size, tick frequency and position of slider `id`.
void SetupTrackbar(wxWindow* dialog, int id, int min, int max, int pageSize, int ticFrequency,
                   int position);
