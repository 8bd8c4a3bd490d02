#pragma once
// EXIF objects of pictures for the program's callers: one file's shooting
// data read and changed, its embedded thumbnail and voice note, the 35 mm
// focal length conversion, and lossless JPEG rotation and flips. Written over
// kExifLib (tags, thumbnails, notes) and TurboJPEG (lossless transforms).
//
// Texts are UTF-8. Device-independent bitmaps are packed (a 40-byte
// BITMAPINFOHEADER followed by bottom-up 24-bit rows padded to 4 bytes) in a
// malloc() block that the caller frees with free().

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "kExifLib/kExifLib.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

// Tag numbers and field types are kExifLib's: KEXIF_TAG_* and KEXIF_TYPE_*.

// Which IFD a tag is addressed in; tags of the Exif IFD ignore it.
enum emExifTagType : int { EXIF_TAG_IFD0 = 0, EXIF_TAG_IFD1 = 1, EXIF_TAG_ANY = 255 };

// Identifiers of CVmbExifObj::fnGetDataString.
enum : int {
  VMBEXIF_DATA_DATE = 1000,          // "2021/05/06"
  VMBEXIF_DATA_TIME = 1001,          // "07:08:09"
  VMBEXIF_DATA_FLASH = 1002,         // "Flash fired" / "Flash did not fire"
  VMBEXIF_DATA_EXPOSURE_KEY = 1003,  // exposure time, zero-padded seconds (sorts as text)
  VMBEXIF_DATA_FNUMBER_KEY = 1004,   // F number, zero-padded (sorts as text)
  VMBEXIF_DATA_METERING = 1005,      // metering mode name
  VMBEXIF_DATA_FOCAL = 1006,         // "50.0 mm (75 mm in 35 mm)"
  VMBEXIF_DATA_LIGHT = 1007,         // light source name
  VMBEXIF_DATA_ISO = 1008,           // "400"
  VMBEXIF_DATA_EXPOSURE = 1009,      // "1/250"
  VMBEXIF_DATA_FNUMBER = 1010,       // "F/2.8"
  VMBEXIF_DATA_BIAS = 1011,          // "+0.3 EV"
};

class VMB_EXPORT CVmbExifObj {
 public:
  CVmbExifObj();
  ~CVmbExifObj();
  CVmbExifObj(const CVmbExifObj&) = delete;
  CVmbExifObj& operator=(const CVmbExifObj&) = delete;

  // Loads a file for reading and changing; non-null when loaded.
  EXIFHANDLE fnLoadFile(const char* path, int flag);
  // TRUE when the file has EXIF data, which the object then holds. With
  // flag 1 the file is only read (cheaply); changes load it fully on demand.
  // A null path asks about the file already held.
  BOOL fnIsExifExist(const char* path, int flag);
  BOOL fnReLoadFile();
  std::string fnGetFileName() const;
  // Writes the held data back into the file (renewing the thumbnail when
  // m_bRenewThumbnail is set); TRUE on success.
  BOOL fnSaveFile();
  void fnFree();

  // Values; TRUE when present.
  BOOL fnGetInfo_ExposureTime(double& seconds);
  BOOL fnGetInfo_FNumber(double& f);
  BOOL fnGetInfo_ExposureBias(double& ev);
  BOOL fnGetInfo_IsFlashOn(int& on);
  BOOL fnGetInfo_PictureTakenDate(SYSTEMTIME& local);
  BOOL fnGetInfo_PictureTakenDate(std::time_t& local);
  BOOL fnGetInfo_ISOSpeedRatings(WORD& iso);
  BOOL fnGetInfo_MeteringMode(WORD& mode);
  BOOL fnGetInfo_LightSource(WORD& source);
  BOOL fnGetInfo_SubjectLocation(POINT& pt);
  // The main picture's orientation tag, 1 to 8 (see kExifLib/Orientation.h).
  BOOL fnGetInfo_Orientation(int& orientation);
  BOOL fnGetInfo_ManufacturerName(std::string& text);
  BOOL fnGetInfo_InputEquipmentModelName(std::string& text);
  BOOL fnGetInfo_UserComment(std::string& text);
  BOOL fnGetInfo_ImageDescription(std::string& text);
  // The focal length in 35 mm terms: the camera's own figure, else the
  // focal length scaled by the sensor's size (from the focal plane
  // resolution), else times the conversion factor.
  BOOL fnGetInfo_E35mmFocalLength(double& mm);
  // The lens's shortest and longest focal length in 35 mm terms: the lens
  // focal range of tag 42034 where the file has one, else the zoom range set, widened
  // to hold the picture's own focal length.
  BOOL fnGetEXInfo_E35mmFocalLength_Range(double& shortest, double& longest);

  BOOL fnSetInfo_ExposureTime(double seconds);
  BOOL fnSetInfo_FNumber(double f);
  BOOL fnSetInfo_ExposureBias(double ev);
  BOOL fnSetInfo_IsFlashOn(int on);
  BOOL fnSetInfo_DateTimeOriginal(const SYSTEMTIME& local);
  BOOL fnSetInfo_ISOSpeedRatings(WORD iso);
  BOOL fnSetInfo_MeteringMode(WORD mode);
  BOOL fnSetInfo_LightSource(WORD source);
  BOOL fnSetInfo_SubjectLocation(const POINT& pt);
  BOOL fnSetInfo_ImageDescription(const std::string& text);
  BOOL fnSetInfo_UserComment(const std::string& text);
  BOOL fnDelInfo(int tag, int ifd);
  // The photo's description, wherever the file keeps one: the user comment,
  // the image description (plain ASCII text only; a non-ASCII text takes an
  // older one away so that the two never disagree), and the XMP and IPTC
  // captions the file already holds. An empty text takes them all away.
  BOOL fnSetInfo_Description(const std::string& text);
  // The caption of a file whose EXIF holds none, as other programs keep
  // it: the XMP description, else the IPTC caption.
  BOOL fnGetInfo_XmpIptcCaption(std::string& text);

  // Texts; TRUE when available.
  BOOL fnGetStr_PictureTakenDate(std::string& text);  // "2021/05/06"
  BOOL fnGetStr_PictureTakenTime(std::string& text);  // " 07:08:09", to follow the date
  BOOL fnGetStr_ExposureTime(std::string& text);
  BOOL fnGetStr_FNumber(std::string& text);
  BOOL fnGetStr_ExposureBais(std::string& text);
  // "N mm" in 35 mm terms. `factor` (0 or less: the library's conversion
  // factor) applies only when the file tells neither the 35 mm figure nor
  // the sensor's size.
  BOOL fnGetStr_E35mmFocalLength(std::string& text, double factor);
  BOOL fnGetDataString(int id, std::string& text);

  // Thumbnails.
  BOOL fnIsThumbnailExist(const char* path, int flag);
  void* fnGetOrgThumbnailAsDIB();  // the stored thumbnail
  void* fnGetNewThumbnailAsDIB();  // a thumbnail made from the picture now
  BOOL fnReplaceOrgThumbWithNewThumb(int replace);
  BOOL fnRemvoeAllExifInfo();
  int m_bRenewThumbnail = 0;

  // Voice notes.
  BOOL fnIsAudioExist(const char* path, int flag);
  BOOL fnGetAudioToFile(const char* wavPath);
  int fnSetAudioFromFile(const char* wavPath);  // 0 on success
  BOOL fnRemoveEmbeddedAudio();
  BOOL fnIsRelatedAudioExist();
  BOOL fnGetRelatedAudioFilename(std::string& name);

  struct Impl;

 private:
  // The sensor's conversion factor from the focal plane resolution (0: not told).
  double SensorCropFactor();
  bool E35mm(double& mm, double factor);
  std::unique_ptr<Impl> m_;
};

// Several files edited together and written at once.
class VMB_EXPORT CVmbExifMgr {
 public:
  CVmbExifMgr();
  ~CVmbExifMgr();
  BOOL fnAdd(const char* path);  // TRUE when the file was taken
  BOOL fnSaveAll();              // TRUE when every file was written
  int GetCount() const { return static_cast<int>(m_objs.size()); }
  CVmbExifObj* GetAt(int i) const {
    return i >= 0 && i < GetCount() ? m_objs[static_cast<size_t>(i)].get() : nullptr;
  }

 private:
  std::vector<std::unique_ptr<CVmbExifObj>> m_objs;
};

// TRUE for file names whose extension can carry EXIF data (JPEG and TIFF).
VMB_EXPORT BOOL VmbExif_IsFileWithExifExtension(const char* path);

// Lossless JPEG transforms: angle 90, 180 or 270 clockwise; direction 1 top
// to bottom, 0 left to right. The EXIF data is carried over, the picture is
// stored upright (orientation 1) and the thumbnail and pixel size follow.
// Source and target may be the same path. Non-zero on success.
VMB_EXPORT BOOL VmbExif_JpgRotate(const char* source, const char* target, int angle);
VMB_EXPORT BOOL VmbExif_JpgFlip(const char* source, const char* target, int direction);

// After a picture was rewritten: its EXIF pixel size follows the new picture,
// and with renewThumbnail its thumbnail is made again. A progress callback may
// be given (it is told 0 and 100). TRUE on success or when there is no EXIF.
using VmbExifProgress = BOOL (*)(int percent, void* user);
VMB_EXPORT BOOL VmbExif_UpdateExifInfo(const char* path, int renewThumbnail, VmbExifProgress progress,
                                       void* user = nullptr);

// The 35 mm conversion: the factor applied to focal lengths without the
// camera's own 35 mm figure, and the zoom range shown for a lens.
// The 35 mm conversion factor of a sensor from the focal plane resolution
// (pixels per unit across and down, the EXIF unit code) and the picture's
// size in pixels: the film frame's diagonal over the sensor's. 0 when the
// figures give no size.
VMB_EXPORT double VmbExif_FocalPlaneCropFactor(double xRes, double yRes, int unit, double width, double height);
VMB_EXPORT double VmbExif_GetE35mmConvertFactor();
VMB_EXPORT void VmbExif_SetE35mmConvertFactor(double factor);
VMB_EXPORT void VmbExif_GetE35mmZoomRange(double& lower, double& upper);
VMB_EXPORT void VmbExif_SetE35mmZoomRange(double lower, double upper);
