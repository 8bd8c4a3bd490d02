// The library's free functions: which files carry EXIF, the 35 mm
// conversion settings, EXIF upkeep after a picture was rewritten, and
// lossless JPEG rotation and flips.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <strings.h>
#include <unistd.h>

#include "JpegCodec.h"
#include "VmbExif/VmbExif.h"
#include "k32File/k32File.h"
#include "platform/AtomicFile.h"
#include "platform/TemporaryName.h"
#include "platform/TextCodec.h"

using namespace vmbexif;

namespace {

std::mutex g_settingsLock;
double g_convertFactor = 1.0;
double g_zoomLower = 35.0;
double g_zoomUpper = 105.0;

constexpr int kOrientation = KEXIF_TAG_ORIENTATION;
constexpr int kPixelX = KEXIF_TAG_PIXEL_X_DIMENSION;
constexpr int kPixelY = KEXIF_TAG_PIXEL_Y_DIMENSION;

struct Exif {
  EXIFHANDLE h;
  explicit Exif(const std::string& p) : h(kExifLoadFile(p.c_str())) {}
  ~Exif() { kExifDestroy(h); }
};

bool HasTag(EXIFHANDLE h, int tag, int ifd, EXIFTAGVALUE& v) {
  if (kExifGetTag(h, tag, &v, ifd) != 0) return false;
  return true;
}

// Sets a SHORT or LONG tag that is already there, keeping its type.
void UpdateNumber(EXIFHANDLE h, int tag, int ifd, uint32_t value) {
  EXIFTAGVALUE v{};
  if (!HasTag(h, tag, ifd, v)) return;
  const int type = v.type;
  std::free(v.data);
  if (type == KEXIF_TYPE_SHORT) {
    uint16_t s = static_cast<uint16_t>(value);
    EXIFTAGVALUE n{KEXIF_TYPE_SHORT, 1, &s};
    kExifSetTag(h, tag, &n, ifd);
  } else if (type == KEXIF_TYPE_LONG) {
    EXIFTAGVALUE n{KEXIF_TYPE_LONG, 1, &value};
    kExifSetTag(h, tag, &n, ifd);
  }
}

int ReadOrientation(EXIFHANDLE h) {
  EXIFTAGVALUE v{};
  if (!h || !HasTag(h, kOrientation, 0, v)) return 1;
  int o = 1;
  if (v.type == KEXIF_TYPE_SHORT && v.count >= 1) o = *static_cast<uint16_t*>(v.data);
  std::free(v.data);
  return o;
}

std::string ThumbnailOf(EXIFHANDLE h) {
  EXIFBLOCK b{};
  if (kExifGetThumbnailData(h, &b) != 0) return {};
  std::string s(reinterpret_cast<char*>(b.data), b.size);
  std::free(b.data);
  return s;
}

// Stores a new thumbnail; IFD1's own width and height (where a writer put
// them) follow it.
bool SetThumbnail(EXIFHANDLE h, std::string t) {
  EXIFBLOCK b{reinterpret_cast<unsigned char*>(t.data()), static_cast<uint32_t>(t.size())};
  if (t.empty() || kExifSetThumbnailData(h, &b) != 0) return false;
  int w = 0, ht = 0;
  if (JpegSize(t, w, ht)) {
    UpdateNumber(h, KEXIF_TAG_IMAGE_WIDTH, 1, static_cast<uint32_t>(w));
    UpdateNumber(h, KEXIF_TAG_IMAGE_LENGTH, 1, static_cast<uint32_t>(ht));
  }
  return true;
}

// A temporary file beside `target` holding `bytes`; empty on failure.
std::string WriteBeside(const std::string& target, const std::string& bytes) {
  std::string name;
  const int fd = platform::CreateTemporaryBeside(target, name);
  if (fd < 0) return {};
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  if (close(fd) != 0 || done != bytes.size()) {
    unlink(name.c_str());
    return {};
  }
  return name;
}

// Transforms a JPEG losslessly and stores it upright: the EXIF orientation is
// applied to the pixels as well and becomes 1; the thumbnail and the pixel
// size follow. The target is replaced in one step.
BOOL TransformFile(const char* source, const char* target, kexif::Turn userOp) {
  if (!source || !target) return FALSE;
  std::string bytes;
  std::error_code ec;
  if (!platform::ReadWholeFile(source, bytes, ec)) return FALSE;
  int orientation;
  {
    Exif src(source);
    orientation = ReadOrientation(src.h);
  }
  const kexif::Turn op = kexif::ComposeTurns(kexif::TurnForOrientation(orientation), userOp);
  std::string out = TransformJpeg(bytes, op, kfFileGetJpegQuality(source));
  int w = 0, h = 0;
  if (out.empty() || !JpegSize(out, w, h)) return FALSE;
  const std::string temp = WriteBeside(target, out);
  if (temp.empty()) return FALSE;
  bool ok;
  {
    Exif e(temp);
    if (!e.h) {
      ok = platform::WriteFileAtomic(target, out, ec);
    } else {
      if (kExifIsExifExist(e.h) || kExifIsThumbnailExist(e.h)) {
        UpdateNumber(e.h, kOrientation, 0, 1);
        UpdateNumber(e.h, kPixelX, 0, static_cast<uint32_t>(w));
        UpdateNumber(e.h, kPixelY, 0, static_cast<uint32_t>(h));
        if (kExifIsThumbnailExist(e.h)) {
          // The thumbnail was stored the way the picture was: it takes the
          // same turn.
          std::string thumb = TurnThumbnail(ThumbnailOf(e.h), op);
          if (thumb.empty() || !SetThumbnail(e.h, thumb)) SetThumbnail(e.h, MakeThumbnail(out));
        }
      }
      ok = kExifSaveFile(e.h, target) == 0;
    }
  }
  unlink(temp.c_str());
  return ok;
}

}  // namespace

BOOL VmbExif_IsFileWithExifExtension(const char* path) {
  if (!path) return FALSE;
  const char* name = std::strrchr(path, '/');
  const char* dot = std::strrchr(name ? name : path, '.');
  if (!dot) return FALSE;
  // Measured once: a folder's worth of names is asked about at a time.
  const std::string_view extension(dot);
  using namespace std::string_view_literals;
  for (const std::string_view ext : {".jpg"sv, ".jpeg"sv, ".jpe"sv, ".jfif"sv, ".tif"sv, ".tiff"sv})
    if (platform::EqualsNoCaseAscii(extension, ext)) return TRUE;
  return FALSE;
}

BOOL VmbExif_JpgRotate(const char* source, const char* target, int angle) {
  switch (angle) {
    case 90: return TransformFile(source, target, kexif::kTurn90);
    case 180: return TransformFile(source, target, kexif::kTurn180);
    case 270: return TransformFile(source, target, kexif::kTurn270);
    default: return FALSE;
  }
}

BOOL VmbExif_JpgFlip(const char* source, const char* target, int direction) {
  return TransformFile(source, target, direction == 1 ? kexif::kTurnFlipV : kexif::kTurnFlipH);
}

BOOL VmbExif_UpdateExifInfo(const char* path, int renewThumbnail, VmbExifProgress progress, void* user) {
  if (!path) return FALSE;
  if (progress) progress(0, user);
  Exif e(path);
  BOOL ok = TRUE;
  if (e.h && kExifIsExifExist(e.h)) {
    int w = 0, h = 0;
    std::string bytes;
    std::error_code ec;
    if (kExifGetFileFormat(e.h) == KEXIF_FILE_JPEG) {
      if (platform::ReadWholeFile(path, bytes, ec)) JpegSize(bytes, w, h);
    } else {
      EXIFTAGVALUE v{};
      for (int* dim : {&w, &h}) {
        if (kExifGetTag(e.h, dim == &w ? KEXIF_TAG_IMAGE_WIDTH : KEXIF_TAG_IMAGE_LENGTH, &v, 0) != 0) continue;
        *dim = v.type == KEXIF_TYPE_SHORT ? *static_cast<uint16_t*>(v.data) : v.type == KEXIF_TYPE_LONG ? static_cast<int>(*static_cast<uint32_t*>(v.data)) : 0;
        std::free(v.data);
      }
    }
    if (w > 0 && h > 0) {
      UpdateNumber(e.h, kPixelX, 0, static_cast<uint32_t>(w));
      UpdateNumber(e.h, kPixelY, 0, static_cast<uint32_t>(h));
    }
    if (renewThumbnail && kExifIsThumbnailExist(e.h) && !bytes.empty()) SetThumbnail(e.h, MakeThumbnail(bytes));
    ok = kExifSaveFile(e.h, path) == 0;
  }
  if (progress) progress(100, user);
  return ok;
}

double VmbExif_FocalPlaneCropFactor(double xRes, double yRes, int unit, double width, double height) {
  // Millimetres per unit of the resolution (EXIF: 2 inch, 3 cm, 4 mm, 5 µm;
  // 1, "no unit", gives no size).
  double mmPerUnit = 0;
  switch (unit) {
    case 2: mmPerUnit = 25.4; break;
    case 3: mmPerUnit = 10; break;
    case 4: mmPerUnit = 1; break;
    case 5: mmPerUnit = 0.001; break;
    default: return 0;
  }
  if (!(xRes > 0) || !(width > 0)) return 0;
  const double sensorWidth = width / xRes * mmPerUnit;
  // Without a height the sensor is taken in the 3:2 of the film frame.
  const double sensorHeight = yRes > 0 && height > 0 ? height / yRes * mmPerUnit : sensorWidth * 2 / 3;
  const double diagonal = std::hypot(sensorWidth, sensorHeight);
  const double factor = std::hypot(36.0, 24.0) / diagonal;
  return std::isfinite(factor) && factor > 0 ? factor : 0;
}

double VmbExif_GetE35mmConvertFactor() {
  std::lock_guard lock(g_settingsLock);
  return g_convertFactor;
}

void VmbExif_SetE35mmConvertFactor(double factor) {
  std::lock_guard lock(g_settingsLock);
  if (factor > 0) g_convertFactor = factor;
}

void VmbExif_GetE35mmZoomRange(double& lower, double& upper) {
  std::lock_guard lock(g_settingsLock);
  lower = g_zoomLower;
  upper = g_zoomUpper;
}

void VmbExif_SetE35mmZoomRange(double lower, double upper) {
  std::lock_guard lock(g_settingsLock);
  g_zoomLower = lower;
  g_zoomUpper = upper;
}
