#pragma once
// Helpers of the EXIF library's tests: running the independent reference
// tools, and looking at the segments of JPEG bytes.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace exiftest {

// Runs a program with arguments (no shell) and gives its standard output;
// the exit status goes to `status`.
std::string RunTool(const std::vector<std::string>& argv, int* status = nullptr);

// exiftool -s3 -<tag> <file>, trimmed.
std::string ExifTool(const std::filesystem::path& file, const std::string& tag);
// Whether exiftool can be run.
bool HaveExifTool();
// Every tag exiftool reads in a file (exiftool -args -a -G0:1 -n), keyed
// "Family0:Family1:Name" ("Family0:Name" where the two groups are one);
// a tag met more than once gets "#2", "#3" appended.
std::map<std::string, std::string> ExifToolTags(const std::filesystem::path& file);

// The real camera files of testing/data/camera-exif (their README says what
// each one holds).
std::filesystem::path CameraFile(const std::string& name);
std::vector<std::string> CameraFileNames();
// A writable copy of a camera file in `dir`.
std::filesystem::path CopyCameraFile(const std::string& name, const std::filesystem::path& dir);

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
