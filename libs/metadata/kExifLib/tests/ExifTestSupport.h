#pragma once
// Helpers of the EXIF library's tests: running the independent reference
// tools, and looking at the segments of JPEG bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace exiftest {

// Runs a program with arguments (no shell) and gives its standard output;
// the exit status goes to `status`.
std::string RunTool(const std::vector<std::string>& argv, int* status = nullptr);

// exiftool -s3 -<tag> <file>, trimmed.
std::string ExifTool(const std::filesystem::path& file, const std::string& tag);

struct JpegSegment {
  uint8_t marker;
  std::string payload;
};
// The segments before the first SOS (SOS included), then the rest as one
// segment with marker 0.
std::vector<JpegSegment> Segments(const std::string& jpeg);
// Everything but the APPn segments: the picture's own data.
std::string ImageData(const std::string& jpeg);

// A plain JPEG picture (with the encoder's APP0) written to `path`.
std::filesystem::path MakeJpeg(const std::filesystem::path& path, int w = 64, int h = 48, int seed = 0);

// A RIFF (WAV-like) file of `size` bytes.
std::string MakeRiff(size_t size);

}  // namespace exiftest
