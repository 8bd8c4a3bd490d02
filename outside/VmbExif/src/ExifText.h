#pragma once
// Conversions between EXIF values and the numbers and texts callers see.

#include <cstdint>
#include <string>
#include <vector>

namespace vmbexif {

// A positive number as a RATIONAL (numerator, denominator), reduced.
void ToRational(double v, uint32_t& num, uint32_t& den);
void ToSRational(double v, int32_t& num, int32_t& den);

// "1/250" below half a second, else "%.1f".
std::string ExposureText(double seconds);

// Text read from a file: UTF-8 as it stands, else Windows-1252 converted.
std::string ToUtf8(const std::string& bytes);
// Trailing NULs and blanks removed.
std::string TrimValue(std::string s);

// The user comment's 8-byte character code and text, both ways.
std::string DecodeUserComment(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> EncodeUserComment(const std::string& utf8);

const char* MeteringModeName(int mode);
const char* LightSourceName(int source);

}  // namespace vmbexif
