#pragma once
// The outside colour-picker plug-in "KCP1.KCP": a library with the entry
// ShowColorPickerDlg(record, owner) that shows its own colour dialog.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

namespace albumgen {

// The record the plug-in takes; every byte not named here stays zero.
struct COLORPICKERINFO {
  uint32_t size;      // 188
  uint32_t flags;     // 1
  uint8_t reserved1[28];
  uint8_t current[3];  // red, green, blue of the colour shown first
  uint8_t reserved2[17];
  uint8_t chosen[3];  // red, green, blue the plug-in chose
  uint8_t reserved3[129];
};
static_assert(sizeof(COLORPICKERINFO) == 188);
static_assert(offsetof(COLORPICKERINFO, current) == 36);
static_assert(offsetof(COLORPICKERINFO, chosen) == 56);

inline constexpr char kColorPickerFile[] = "KCP1.KCP";

// The plug-in's path: "KCP1.KCP" in `folder`, else in its "PlugIn" folder.
std::string ColorPickerPath(const std::string& folder);

enum : int { kPickChosen = 1, kPickUnchanged = 2 };

// Runs the plug-in of `folder` over `color` (0x00BBGGRR), owned by `owner`.
// True when it ran: `result` is kPickChosen with `color` changed, or
// kPickUnchanged. False when there is no plug-in, no entry, or the plug-in
// declined (answer -1): the caller shows the standard colour dialog.
bool PickColorByPlugin(const std::string& folder, HWND owner, uint32_t& color, int& result);

}  // namespace albumgen
