/*
 * Builds the path of the sound file that a picture's EXIF data names, beside the picture, and a
 * temporary WAV path in a folder of this process; both give an empty string on failure.
 */
#include "viewer/ExifAudio.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/KnownFolders.h"

namespace viewer {

namespace {
constexpr const char* kTempName = "~Exif.wav";
}  // namespace

std::string RelatedAudioCandidate(const std::string& picturePath, const std::string& exifName) {
  if (exifName.empty() || exifName == "." || exifName == "..") return {};
  // The explicit length of 3 brings the NUL character into the set, where a plain literal would
  // end before it.
  if (exifName.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return {};
  const size_t slash = picturePath.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : picturePath.substr(0, slash + 1);
  return folder + exifName;
}

std::string ExifAudioTempPath() {
  std::error_code ec;
  const std::filesystem::path root = platform::PrivateTempRoot(ec);
  if (ec || root.empty()) return {};
  const std::filesystem::path folder = root / ("viewer-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder, ec);
  if (ec) return {};
  return (folder / kTempName).string();
}

}  // namespace viewer
