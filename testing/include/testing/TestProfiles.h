#pragma once
// ICC profiles made by tests with Little CMS, for the colour management
// tests of the screen and the printer: a monitor that shows values
// linearly, a printer that cannot print deep shadows, and a JPEG file
// carrying a profile of its own.

#include <filesystem>
#include <string>

namespace vmbtest {

// An RGB profile with sRGB's primaries and white and a linear tone curve.
bool WriteLinearRgbProfile(const std::filesystem::path& path);

// A CMYK output profile (both directions) of a printer whose darkest ink
// reflects a fifth of the light: sRGB black prints as a dark grey. Its
// device values are RGB = 255 - CMY (K unused).
bool WriteShallowPrinterProfile(const std::filesystem::path& path);

// The JPEG bytes with the profile in APP2 "ICC_PROFILE" segments of at most
// `chunk` profile bytes each, right after the start marker.
std::string WithIccProfile(const std::string& jpeg, const std::string& profile, size_t chunk = 65519);

}  // namespace vmbtest
