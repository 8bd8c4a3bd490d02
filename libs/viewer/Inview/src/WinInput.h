#pragma once
// Numbers of the mouse and key messages that the view hands to its host,
// with their Windows values, and the key codes the host hands to the view.

#include "platform/ui/WinMessages.h"

namespace inview {

constexpr UINT kMsgRButtonDblClk = 0x0206;
constexpr UINT kMsgMButtonDown = 0x0207;
constexpr UINT kMsgMButtonUp = 0x0208;
constexpr UINT kMsgMButtonDblClk = 0x0209;

// Private: rows of the picture being read have arrived (to the view).
constexpr UINT kMsgRowsArrived = WM_USER + 1;

constexpr WPARAM kMkLButton = 0x0001;
constexpr WPARAM kMkRButton = 0x0002;
constexpr WPARAM kMkShift = 0x0004;
constexpr WPARAM kMkControl = 0x0008;
constexpr WPARAM kMkMButton = 0x0010;

constexpr int kVkShift = 0x10;
constexpr int kVkEscape = 0x1B;
constexpr int kVkLeft = 0x25;
constexpr int kVkUp = 0x26;
constexpr int kVkRight = 0x27;
constexpr int kVkDown = 0x28;
constexpr int kVkG = 'G';
constexpr int kVkZ = 'Z';

constexpr LPARAM MakeLParam(int x, int y) {
  return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                             static_cast<uint16_t>(x));
}

}  // namespace inview
