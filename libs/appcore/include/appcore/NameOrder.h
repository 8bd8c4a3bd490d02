#pragma once
// The natural order of file names used by the browser's name sort: digit
// runs compare by their value ("img2" before "img10"), letters without case,
// and names are compared up to their first '.' before they are compared
// whole, so "a" comes before "a.txt" and "x.b.jpg" after "x.a.png".

namespace appcore {

// -1, 0 or 1.
int CompareNamesNatural(const char* a, const char* b);
// Compares the segments of a and b that end at the zero or at `stop`.
int CompareNameSegments(const char* a, const char* b, char stop);

// 'a'..'z' folded to upper case, then compared as signed bytes (so bytes of
// 128 and above sort before ASCII). -1, 0 or 1.
int CompareCharNoCase(char a, char b);
bool IsNameSegmentEnd(char c, char stop);
// '0'..'9' only; bytes of 128 and above are never digits.
bool IsDigitChar(char c);

}  // namespace appcore
