#pragma once
// Text ids of the variation and tone panels in the editing tools' resource
// library, and the one tip whose id the library gives to a paper name.

#include <string>

#include "AdjustImageDlg.h"

namespace retouch {

constexpr UINT kTextToolFailed = 7;
constexpr UINT kTextNoTimer = 217;
constexpr UINT kTipPreviewPick = 110;
constexpr UINT kTipGrid = 111;
constexpr UINT kTipSwatch = 112;
constexpr UINT kTipZoomIn = 220;
constexpr UINT kTipZoomOut = 221;
constexpr UINT kTipActualSize = 222;
constexpr UINT kTipFit = 223;
constexpr UINT kTipCentre = 224;
constexpr UINT kTextFirstChannel = 61304;  // composite, red, green, blue

// Id 120 of the shared library is a photo paper's name, so this tip lives
// here.
constexpr char kTipPreviewAnimate[] = "Click to show the variations one after another";

inline std::string PanelText(UINT id) { return ToolText(id); }
inline std::string PanelText(const char* text) { return text; }

}  // namespace retouch
