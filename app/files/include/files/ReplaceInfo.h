#pragma once
// What the replace dialog shows of the two files of a name clash: pixel
// size, file size and date, and how each compares with the other.

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

class CVfsManager;

// Texts of the replace dialog.
constexpr UINT kIdsPixelSize = 24422;  // "%d x %d pixels, %d bits"
constexpr UINT kIdsUnitMegabytes = 24423;
constexpr UINT kIdsUnitKilobytes = 24424;
constexpr UINT kIdsUnitBytes = 24425;
constexpr UINT kIdsDateFormat = 24426;  // strftime form
constexpr UINT kIdsFewerPixels = 24427;
constexpr UINT kIdsMorePixels = 24428;
constexpr UINT kIdsSmaller = 24429;
constexpr UINT kIdsLarger = 24430;
constexpr UINT kIdsOlder = 24431;
constexpr UINT kIdsNewer = 24432;
constexpr UINT kIdsSame = 24433;

// Colours of the comparison texts (0x00BBGGRR).
constexpr COLORREF kLessColour = 0x0000FF;
constexpr COLORREF kMoreColour = 0xFF0000;
constexpr COLORREF kSameColour = 0x808080;

struct ReplaceFileInfo {
  bool valid = false;  // the picture could be read
  int bitDepth = 0;
  int width = 0;
  int height = 0;
  int64_t size = -1;   // -1: unknown
  int64_t time = -1;   // seconds since 1970, -1: unknown
};

// Reads a local file's information (pixel size through the file-format
// library, size and time from the file system).
ReplaceFileInfo ReadReplaceFileInfo(const std::string& localPath);

// A comparison of this file with the other: the text id and its colour.
struct Comparison {
  UINT textId = 0;
  COLORREF colour = kSameColour;
};
Comparison ComparePixels(const ReplaceFileInfo& self, const ReplaceFileInfo& other);
Comparison CompareSizes(const ReplaceFileInfo& self, const ReplaceFileInfo& other);
Comparison CompareTimes(const ReplaceFileInfo& self, const ReplaceFileInfo& other);

// The date text in local time with a strftime format; empty for no time.
std::string FormatReplaceDate(int64_t time, const std::string& format);
