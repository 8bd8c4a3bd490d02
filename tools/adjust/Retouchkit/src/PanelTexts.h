#pragma once
// Text ids of the variation and tone panels in the editing tools' resource
// library, and the one tip whose id the library gives to a paper name.

#include <string>

#include "AdjustImageDlg.h"
#include "res/KIPARES.h"

namespace retouch {

constexpr UINT kTextToolFailed = res::KIPARES::text::CropFailed;
constexpr UINT kTextNoTimer = res::KIPARES::text::NoTimer;
constexpr UINT kTipPreviewPick = res::KIPARES::text::ClickToTakeVariationShown;
constexpr UINT kTipGrid = res::KIPARES::text::ClickVariationToTake;
constexpr UINT kTipSwatch = res::KIPARES::text::ClickColourToMoveBalance;
constexpr UINT kTipZoomIn = res::KIPARES::text::ZoomIn;
constexpr UINT kTipZoomOut = res::KIPARES::text::ZoomOut;
constexpr UINT kTipActualSize = res::KIPARES::text::ActualSize;
constexpr UINT kTipFit = res::KIPARES::text::FitInWindow;
constexpr UINT kTipCentre = res::KIPARES::text::CentrePicture;
constexpr UINT kTextFirstChannel = res::KIPARES::text::AllColours;  // composite, red, green, blue

// Id 120 of the shared library is a photo paper's name, so this tip lives
// here.
constexpr char kTipPreviewAnimate[] = "Click to show the variations one after another";

inline std::string PanelText(UINT id) { return ToolText(id); }
inline std::string PanelText(const char* text) { return text; }

}  // namespace retouch
