#pragma once
// CMYK colour management: the installed CMYK profiles, the settings given
// by gfnSetCmykDefault, and turning a CMYK buffer into RGB with them.

#include <lcms2.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "k32Base/k32Base.h"

namespace vmbbuf {

// An lcms2 profile handle that closes itself.
struct ProfileCloser {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;

// Every CMYK profile (*.icc, *.icm) in the usual folders, by file name.
std::vector<std::filesystem::path> FindCmykProfiles();

// The profile that colour management uses now: the one named by
// gfnSetCmykDefault. Empty when it is off, no profile is named or the named
// one is not installed; CMYK then converts by the ink formula.
std::filesystem::path ActiveCmykProfile(int& intent);

// An lcms2 transform that deletes itself.
struct TransformDeleter {
  void operator()(void* t) const { cmsDeleteTransform(t); }
};
using TransformPtr = std::unique_ptr<void, TransformDeleter>;

// The transform a CMYK picture's inks (0 = no ink) take to sRGB, with the
// colour settings' rendering intent: through the photo's own profile (the
// CMYK profile a JPEG file carries; `jpegPath` may be null), else through
// the profile the settings name while colour management is on. Null when
// neither profile gives a transform: the inks then convert by the ink
// formula.
TransformPtr CmykToRgbTransform(const char* jpegPath);

// A new 24-bit RGB buffer from a 32-bit CMYK one (0 = no ink) through the
// transform. Null on failure.
HBUF32 CmykToRgb(HBUF32 cmyk, void* transform);

// Whether printed pictures are colour matched: colour management is on in
// the preferences and not turned off for the screen and the printer.
bool PrintColorMatchOn();

// The ICC profile a JPEG file carries (its APP2 chunks joined), empty when
// it has none, a chunk is missing or repeated, or the file is not a regular
// JPEG file.
std::string EmbeddedJpegIccProfile(const char* path);

}  // namespace vmbbuf
