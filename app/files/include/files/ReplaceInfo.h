#pragma once
// What the replace dialog shows of the two files of a name clash: pixel
// size, file size and date, and how each compares with the other.

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

class CVfsManager;

// Texts of the replace dialog.
constexpr UINT kIdsPixelSize = res::Vmb_Res::text::PixelSize;  // "%d x %d pixels, %d bits"
constexpr UINT kIdsUnitMegabytes = res::Vmb_Res::text::MB;
constexpr UINT kIdsUnitKilobytes = res::Vmb_Res::text::KB;
constexpr UINT kIdsUnitBytes = res::Vmb_Res::text::Bytes;
constexpr UINT kIdsDateFormat = res::Vmb_Res::text::DateFormat;  // strftime form
constexpr UINT kIdsFewerPixels = res::Vmb_Res::text::FewerPixels;
constexpr UINT kIdsMorePixels = res::Vmb_Res::text::MorePixels;
constexpr UINT kIdsSmaller = res::Vmb_Res::text::Smaller;
constexpr UINT kIdsLarger = res::Vmb_Res::text::Larger;
constexpr UINT kIdsOlder = res::Vmb_Res::text::Older;
constexpr UINT kIdsNewer = res::Vmb_Res::text::Newer;
constexpr UINT kIdsSame = res::Vmb_Res::text::Same;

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
