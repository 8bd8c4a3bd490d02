#pragma once
// Where a picture's voice note is looked for and where an extracted note is
// kept while it plays.

#include <string>

namespace viewer {

// The companion sound file a picture's EXIF data names, in the picture's
// own folder; empty when the name is not a bare file name (a separator,
// "." or ".." would lead elsewhere).
std::string RelatedAudioCandidate(const std::string& picturePath, const std::string& exifName);

// "~Exif.wav" in a folder of this program instance inside the user's
// private temporary folder (made when missing); empty when there is none.
std::string ExifAudioTempPath();

}  // namespace viewer
