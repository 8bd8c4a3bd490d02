// Descriptions that come from the pictures themselves: the EXIF user comment
// and image description, read when an entry is refreshed and written when a
// description is saved.

#include "ExifBridge.h"
#include "VmbExif/VmbExif.h"
#include "vmbDesc/CvmbDescList.h"

namespace vmbdesc {

namespace {
constexpr int kTagUserComment = 37510;
constexpr int kTagImageDescription = 270;
}  // namespace

bool IsExifCapable(const char* path) { return path && VmbExif_IsFileWithExifExtension(path); }

bool ReadExifTexts(const char* path, ExifTexts& texts) {
  CVmbExifObj exif;
  if (!exif.fnIsExifExist(path, 1)) return false;
  texts.hasUserComment = exif.fnGetInfo_UserComment(texts.userComment);
  texts.hasImageDescription = exif.fnGetInfo_ImageDescription(texts.imageDescription);
  return true;
}

void WriteDescriptionToPicture(const char* path, const std::string& text) {
  if (!IsExifCapable(path)) return;
  CVmbExifObj exif;
  if (!exif.fnIsExifExist(path, 0)) return;
  if (!text.empty()) {
    exif.fnSetInfo_UserComment(text);
    if (IsAsciiText(text)) exif.fnSetInfo_ImageDescription(text);
  } else {
    exif.fnDelInfo(kTagUserComment, EXIF_TAG_ANY);
    exif.fnDelInfo(kTagImageDescription, EXIF_TAG_ANY);
  }
  exif.fnSaveFile();
}

}  // namespace vmbdesc

void CvmbDescList::fnUpdateDescFromFile(CvmbDescItem& item) {
  if (item.fnIfUpDated()) return;
  // The picture lies in the list's folder, whatever the entry's own folder.
  const std::string path = m_strPath + item.FileName();
  if (!vmbdesc::IsExifCapable(path.c_str())) return;
  vmbdesc::ExifTexts texts;
  if (vmbdesc::ReadExifTexts(path.c_str(), texts)) {
    if (texts.hasUserComment) {
      item.fnSetItemText(texts.userComment.c_str());
    } else if (texts.hasImageDescription) {
      std::string current;
      item.fnGetItemText(current);
      if (current.empty() || IsAsciiText(current) || m_nUseJfifDesc) {
        item.fnSetItemText(texts.imageDescription.c_str());
      }
    }
  }
  item.fnSetIfUpdated(1);
}
