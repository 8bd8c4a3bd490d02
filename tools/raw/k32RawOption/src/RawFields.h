#pragma once
// The rule of the options dialog's integer fields.

#include <string>

// An integer field's text: a whole number within its range, nothing to
// take (blanks or a lone sign where that keeps the value), or invalid.
enum class RawFieldCheck { Valid, Keep, Invalid };
RawFieldCheck CheckRawIntField(const std::string& text, int lo, int hi, bool emptyKeeps, int* value);
