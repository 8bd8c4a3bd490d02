// Descriptions that come from the pictures themselves: the EXIF user comment
// and image description (else the XMP or IPTC caption), read when an entry
// is refreshed, and written into each of them when a description is saved.

#include "ExifBridge.h"
#include "VmbExif/VmbExif.h"
#include "vmbDesc/CvmbDescList.h"

namespace vmbdesc {

bool IsExifCapable(const char* path) { return path && VmbExif_IsFileWithExifExtension(path); }

bool ReadExifTexts(const char* path, ExifTexts& texts) {
  CVmbExifObj exif;
  if (!exif.fnIsExifExist(path, 1)) return false;
  texts.hasUserComment = exif.fnGetInfo_UserComment(texts.userComment);
  texts.hasImageDescription = exif.fnGetInfo_ImageDescription(texts.imageDescription);
  if (!texts.hasUserComment && !texts.hasImageDescription)
    texts.hasOtherCaption = exif.fnGetInfo_XmpIptcCaption(texts.otherCaption);
  return true;
}

void WriteDescriptionToPicture(const char* path, const std::string& text) {
  if (!IsExifCapable(path)) return;
  CVmbExifObj exif;
  if (!exif.fnIsExifExist(path, 0)) return;
  // The user comment, the image description when the text is plain ASCII
  // (else an older one goes, so that the two never disagree), and the XMP
  // and IPTC captions the file holds.
  exif.fnSetInfo_Description(text);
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
    } else if (texts.hasOtherCaption) {
      // What other programs wrote where EXIF holds no description.
      item.fnSetItemText(texts.otherCaption.c_str());
    }
  }
  item.fnSetIfUpdated(1);
}
