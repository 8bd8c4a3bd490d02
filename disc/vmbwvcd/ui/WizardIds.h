#pragma once
// Template and control numbers of the wizard's settings pages.

#include "platform/WinTypes.h"
#include "res/VMBWVCD_Res.h"

namespace wvcd::ids {

constexpr UINT kVideoSettingsPage = res::VMBWVCD_Res::dialog::VideoSettingsPage;
constexpr UINT kPCSettingsPage = res::VMBWVCD_Res::dialog::PCSettingsPage;

constexpr int kNtsc = res::VMBWVCD_Res::VideoSettingsPage::Ntsc;
constexpr int kPal = res::VMBWVCD_Res::VideoSettingsPage::Pal;
constexpr int kVolume = res::VMBWVCD_Res::VideoSettingsPage::Volume;
constexpr int kFolder = res::VMBWVCD_Res::VideoSettingsPage::Folder;
constexpr int kBrowse = res::VMBWVCD_Res::VideoSettingsPage::Browse;
constexpr int kDiscKind = res::VMBWVCD_Res::VideoSettingsPage::DiscKind;
constexpr int kArchive = res::VMBWVCD_Res::VideoSettingsPage::Archive;
constexpr int kJoliet = res::VMBWVCD_Res::VideoSettingsPage::Joliet;
constexpr int kAutorun = res::VMBWVCD_Res::PCSettingsPage::Autorun;
// How many pictures, videos and sounds the wizard was given, and its text.
constexpr int kSlideCounts = res::VMBWVCD_Res::VideoSettingsPage::SlideCounts;
constexpr UINT kSlideCountsText = 4066;  // (pictures, videos, sounds)

}  // namespace wvcd::ids
