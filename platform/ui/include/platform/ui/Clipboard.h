#pragma once
// The clipboard with packed DIBs and file lists. User-interface thread only.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

constexpr UINT CF_DIB = 8;
constexpr UINT CF_HDROP = 15;

namespace platform::ui {

// Puts the DIB's own bytes and a picture other programs can paste.
bool SetClipboardDib(std::span<const uint8_t> packed);
// The DIB as it was put there; for a picture from another program, a 24- or
// 32-bit DIB of it.
bool GetClipboardDib(std::vector<uint8_t>& packed);

bool SetClipboardFiles(const std::vector<std::string>& paths);
bool GetClipboardFiles(std::vector<std::string>& paths);

// CF_DIB or CF_HDROP waiting on the clipboard.
bool IsClipboardFormatAvailable(UINT format);

}  // namespace platform::ui
