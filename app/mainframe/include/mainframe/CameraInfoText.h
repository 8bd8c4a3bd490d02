#pragma once
// Texts and places of the shot-information bar, without windows: where the
// floating bar goes, when it comes back to the middle of the desktop, the
// zoom factor of a lens, the copied text and the web address of the logo.

#include <ctime>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace camera_info {

// Value fields and what they show; each field's caption is its id + 60.
constexpr UINT kFirstField = 541;
constexpr UINT kLastField = 550;
constexpr UINT kCaptionOffset = 60;
constexpr UINT kFieldDate = 547;
constexpr UINT kFieldTime = 548;
constexpr UINT kFieldMake = 549;
constexpr UINT kFieldModel = 550;
constexpr UINT kShortestText = 611;
constexpr UINT kLongestText = 612;
constexpr UINT kSlider = 761;
constexpr UINT kClose = 1101;
constexpr UINT kCopy = 1103;
constexpr UINT kEditExif = 581;

// The stored position of the floating bar: a place beyond the screen or
// with a negative coordinate becomes (0, 0).
POINT ClampStoredPosition(int x, int y, int screenWidth, int screenHeight);
// Less than a quarter of the window's width or height on the desktop.
bool MostlyOffDesktop(const RECT& window, int desktopWidth, int desktopHeight);
// Longest ÷ shortest in whole numbers; the longest itself when the shortest is 0.
int ZoomFactor(int shortest, int longest);
// The copied text: for each field its caption, a blank and its value when
// there is one, and a line break.
std::string CopyText(const std::vector<std::string>& captions, const std::vector<std::string>& values);
// The shooting time of a RAW file: the date in the locale's long form and
// the time without seconds.
std::string LongDate(std::time_t when);
std::string ShortTime(std::time_t when);
// Fills "%d" placeholders of a text in order.
std::string FormatNumbers(const std::string& tmpl, int a, int b);

}  // namespace camera_info

// A web address that the logo may open: http or https only, no blanks or
// control characters.
bool IsOpenableWebLink(const std::string& link);
