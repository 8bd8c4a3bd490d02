// The pictures' data for the add-or-replace operation, through VmbExif and
// k32File.

#include <algorithm>

#include "VmbExif/VmbExif.h"
#include "k32File/k32File.h"
#include "renamer/RenameSession.h"

namespace renamer {

namespace {

class FileMetadata : public IRenameMetadata {
 public:
  bool HasExif(const std::string& path) override { return Object(path) != nullptr; }

  bool ShotDate(const std::string& path, std::time_t& when) override {
    CVmbExifObj* exif = Object(path);
    return exif && exif->fnGetInfo_PictureTakenDate(when);
  }

  // Builds the text in a local and assigns `value` only at the end, so a false answer leaves the
  // caller's string untouched. Fields outside 0 to 6 answer false.
  bool ExifField(const std::string& path, int32_t field, std::string& value) override {
    CVmbExifObj* exif = Object(path);
    if (!exif) return false;
    std::string s;
    switch (field) {
      case 0:
        if (!exif->fnGetDataString(VMBEXIF_DATA_EXPOSURE, s)) return false;
        // A "/" cannot stand in a file name: "1/250" becomes "1-250".
        std::replace(s.begin(), s.end(), '/', '-');
        break;
      case 1:
        if (!exif->fnGetDataString(VMBEXIF_DATA_FNUMBER, s)) return false;
        // The slash is dropped here, not replaced: "F/2.8" becomes "F2.8".
        s.erase(std::remove(s.begin(), s.end(), '/'), s.end());
        break;
      case 2: {
        if (!exif->fnGetDataString(VMBEXIF_DATA_FOCAL, s)) return false;
        // Only the part before the bracket is used: "50mm(75mm)" gives "50mm". A text without a
        // bracket gives an empty string.
        const size_t paren = s.find('(');
        s = paren == std::string::npos ? std::string() : s.substr(0, paren);
        break;
      }
      case 3:
        if (!exif->fnGetDataString(VMBEXIF_DATA_BIAS, s)) return false;
        break;
      case 4: {
        int on = 0;
        if (!exif->fnGetInfo_IsFlashOn(on)) return false;
        // SourceText compares with this "1" to choose the flash wording.
        s = on ? "1" : "0";
        break;
      }
      case 5:
        if (!exif->fnGetInfo_ManufacturerName(s)) return false;
        break;
      case 6:
        if (!exif->fnGetInfo_InputEquipmentModelName(s)) return false;
        break;
      default: return false;
    }
    value = s;
    return true;
  }

  bool PixelSize(const std::string& path, int32_t& width, int32_t& height) override {
    // The block belongs to the caller, so the sizes are copied out before it is freed.
    HGLOBAL data = kfFileGetFileData(path.c_str(), nullptr);
    if (!data) return false;
    const auto* info = static_cast<const IMAGEFILEINFO*>(data);
    width = info->image.nWidth;
    height = info->image.nHeight;
    k32FileFreeFileData(data);
    return true;
  }

 private:
  // One object for the file last asked about.
  CVmbExifObj* Object(const std::string& path) {
    // Repeated questions about one path, such as HasExif followed by ShotDate, share one object
    // and its remembered answer. The returned pointer holds only until another path is asked
    // about, which replaces the object.
    if (path != m_path) {
      m_path = path;
      m_exif = std::make_unique<CVmbExifObj>();
      m_has = m_exif->fnIsExifExist(path.c_str(), 1) != 0;
    }
    return m_has ? m_exif.get() : nullptr;
  }

  std::string m_path;
  std::unique_ptr<CVmbExifObj> m_exif;
  bool m_has = false;
};

}  // namespace

std::unique_ptr<IRenameMetadata> MakeFileMetadata() { return std::make_unique<FileMetadata>(); }

}  // namespace renamer
