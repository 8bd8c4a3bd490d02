// Reads arbitrary bytes as a picture through the EXIF object (the cheap read
// first, then the full one), changes it and saves it, and turns it losslessly.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzFile.h"
#include "VmbExif/VmbExif.h"

namespace {

void Ask(CVmbExifObj& o) {
  std::string text;
  for (int id = VMBEXIF_DATA_DATE; id <= VMBEXIF_DATA_BIAS; ++id) o.fnGetDataString(id, text);
  o.fnGetStr_E35mmFocalLength(text, 0);
  o.fnGetInfo_UserComment(text);
  o.fnGetInfo_ManufacturerName(text);
  o.fnGetRelatedAudioFilename(text);
  POINT pt;
  o.fnGetInfo_SubjectLocation(pt);
  std::free(o.fnGetOrgThumbnailAsDIB());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzFile in(data, size, ".jpg");
  {
    CVmbExifObj o;
    if (o.fnIsExifExist(in.Path(), 1) || o.fnIsThumbnailExist(in.Path(), 1)) Ask(o);
    o.fnIsAudioExist(nullptr, 1);
  }
  {
    CVmbExifObj o;
    if (o.fnLoadFile(in.Path(), 0)) {
      Ask(o);
      o.fnSetInfo_ImageDescription("Fuzz");
      o.fnSetInfo_ExposureTime(0.004);
      o.fnDelInfo(KEXIF_TAG_MAKE, EXIF_TAG_IFD0);
      o.fnSaveFile();
    }
  }
  FuzzFile out(nullptr, 0, ".jpg");
  if (VmbExif_JpgRotate(in.Path(), out.Path(), 90)) VmbExif_UpdateExifInfo(out.Path(), 1, nullptr);
  return 0;
}
