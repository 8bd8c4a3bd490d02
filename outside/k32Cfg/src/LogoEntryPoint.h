#pragma once
// What the logo part of the library (k32CfgUi, the only part that needs a
// display and the toolkit) exports to the display-free core. The core loads
// it by name the first time the logo is asked for, so that the modules that
// only read the product information never load the toolkit.

#include "platform/WinTypes.h"

// Shows the logo window with the product name and version texts centred in
// `area` (null: the screen) and answers its handle; null off the
// user-interface thread or without an application running.
using K32CFGUI_DISPLOGO = HWND (*)(const RECT* area, const char* product, const char* version);
constexpr char kK32CfgUiDispLogo[] = "k32CfgUiDispLogo";
