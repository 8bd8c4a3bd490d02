#pragma once
// Whether a picture file carries print image matching data: the "PrintIM"
// block (TIFF tag 0xC4A5) in the first directory of its EXIF data (JPEG) or
// of the file itself (TIFF). Such data describes the picture as the camera
// made it and no longer fits once the picture is changed.

#include <cstdint>
#include <span>
#include <string>
#include "res/Vmb_Res.h"

// The warning shown before such a picture is edited (the "EnablePIM"
// preference switches it off).
constexpr unsigned kIdsPrintMatchingWarning = res::Vmb_Res::text::PrintMatching;

// False when the file cannot be read or holds no such block.
bool IsPimImageFile(const std::string& path);
// The same on the file's first bytes (a JPEG's segments up to the picture
// data, or a TIFF file); every length is checked against what is there.
bool HasPrintMatchingBlock(std::span<const uint8_t> bytes);
