#pragma once
// One picture of the stamp batch: read from its file into a packed DIB that
// the preview shows and stamps are burnt into, and written back in its own
// format and image type. JPEG pictures are written with quality 90 and
// 2x2 sampling given for the write (the user's JPEG settings stay as they
// are) and keep their EXIF segment. Display-free.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace stamper {

// Why a picture was not read or written.
enum class PictureError {
  kNone,
  kNoFileData,   // the file cannot be identified (text 26420)
  kRefusedKind,  // an editor object, project file or an unusable image type (text 26427)
  kNotRead,      // the picture cannot be read (text 26421)
  kNotConverted, // the image type cannot be converted (text 26422)
  kNotWritten,   // the file cannot be written (text 26423)
};

class CStampPicture {
 public:
  PictureError Load(const std::string& path);
  // Writes the DIB to `path`: a temporary file renamed over the target, and
  // only then the EXIF data brought along.
  PictureError Save(const std::string& path) const;

  std::vector<uint8_t>& Dib() { return m_dib; }
  const std::vector<uint8_t>& Dib() const { return m_dib; }
  const std::string& Extension() const { return m_extension; }
  bool Loaded() const { return !m_dib.empty(); }

 private:
  std::vector<uint8_t> m_dib;
  std::string m_extension;  // the format's short name, lower case
  int m_formatId = 0;
  DWORD m_dataType = 0;
  std::string m_exif;  // the source's metadata segments
  int m_quality = 0;   // the source's JPEG quality (0: none known)
};

// The JPEG writer's settings of a stamp write (the quality where the
// picture's own is not known).
constexpr int kStampJpegQuality = 90;
constexpr int kStampJpegSample = 2;

}  // namespace stamper
