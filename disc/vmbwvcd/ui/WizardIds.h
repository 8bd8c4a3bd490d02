#pragma once
// Template and control numbers of the wizard's settings pages.

#include "platform/WinTypes.h"

namespace wvcd::ids {

constexpr UINT kVideoSettingsPage = 100;
constexpr UINT kPCSettingsPage = 225;

constexpr int kNtsc = 1002;
constexpr int kPal = 1003;
constexpr int kVolume = 1005;
constexpr int kFolder = 1022;
constexpr int kBrowse = 1023;
constexpr int kDiscKind = 1025;
constexpr int kArchive = 1026;
constexpr int kJoliet = 1027;
constexpr int kAutorun = 1028;
// How many pictures, videos and sounds the wizard was given, and its text.
constexpr int kSlideCounts = 1036;
constexpr UINT kSlideCountsText = 4066;  // (pictures, videos, sounds)

}  // namespace wvcd::ids
