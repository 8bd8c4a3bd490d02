// The entry points of the RAW options library.

#include "k32RawOption/RawOption.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "RawOptionObject.h"
#include "k32RawAdjust/RawAdjust.h"
#include "klibraw/KLibRaw.h"

namespace {

// Holds the one set of RAW options that the exported functions share, and runs the dialog and the
// full-size development from it. SetRawOption creates the object and has to come first; without it
// the other calls do nothing or return 0, and GetRawOption gives an empty structure.
// SetRawDataFile or InvokeRawOptionDB then adds the path and size that GetRawImageData checks the
// decoded picture against. GetRawOption releases the object, so it belongs at the end of the
// sequence.
std::unique_ptr<CRawOptionObject>& Object() {
  static std::unique_ptr<CRawOptionObject> object;
  return object;
}

}  // namespace

// Tint, brightness, saturation and shadow are kept in the dialog's units and converted here. The
// dialog calls this as well, so the preview and the final picture get their settings by the same
// conversions.
void HandOverRawSettings(const CRawOptionObject& o) {
  SetWhiteBalance(o.mode, o.temperature, rawopt::TintToEngine(o.tint));
  SetExposureValue(o.exposure);
  SetBright(rawopt::BrightToEngine(o.brightness));
  SetSaturation(rawopt::SaturationToEngine(o.saturation));
  SetShadow(rawopt::ShadowToEngine(o.shadow));
  SetLumSmooth(o.luminanceNoise);
  SetColorNoiseReduction(o.colorNoise);
  SetSharpenValue(o.sharpness);
}

extern "C" {

void SetRawOption(int applyToAll, int mode, int temperature, int tint, int exposureBits, int brightness,
                  int saturation, int shadow, int sharpness, int luminanceNoise, int colorNoise, int rotation,
                  int colorType, void* parent, int halfSize, int quick, int disableApplyToAll, int, int) {
  // A second call replaces the first object, which is released.
  auto o = std::make_unique<CRawOptionObject>();
  o->applyToAll = applyToAll;
  o->mode = mode;
  o->temperature = temperature;
  o->tint = tint;
  // The exposure arrives as the bit pattern of a float inside an int, so the bytes are copied, not
  // converted: 0x3F800000 becomes 1.0.
  std::memcpy(&o->exposure, &exposureBits, 4);
  o->brightness = brightness;
  o->saturation = saturation;
  o->shadow = shadow;
  o->sharpness = sharpness;
  o->luminanceNoise = luminanceNoise;
  o->colorNoise = colorNoise;
  o->rotation = rotation;
  o->colorType = colorType;
  o->parent = static_cast<wxWindow*>(parent);
  o->halfSize = halfSize;
  o->quick = quick;
  o->disableApplyToAll = disableApplyToAll;
  Object() = std::move(o);
}

void SetDemosaicCB(RAWDEMOSAICPROC callback) {
  if (!Object()) return;
  Object()->callback = callback;
  SetDemosaicCallBack(callback);
  SetAdjustCallBack(callback);
}

void SetHalfSizeImage(int flag) {
  if (Object()) Object()->halfSize = flag;
}

void SetQuickInterpolate(int flag) {
  if (Object()) Object()->quick = flag;
}

int SetRawDataFile(const char* path, int width, int height) {
  if (!Object() || !path || std::strlen(path) >= 260) return 0;
  Object()->path = path;
  Object()->width = width;
  Object()->height = height;
  return 1;
}

int InvokeRawOptionDB(const char* path, int width, int height) {
  if (!SetRawDataFile(path, width, height)) return 0;
  const int ok = RunRawOptionDialog(*Object());
  if (!ok) {
    // After a cancel or a failure the object goes too, so a following GetRawImageData returns 0.
    // After OK it stays for that call.
    FreeRawData();
    Object().reset();
  }
  return ok ? 1 : 0;
}

int GetRawImageInfo(int* width, int* height, int* colorType, int* rotation) {
  const auto& o = Object();
  if (!o || o->width <= 0 || o->height <= 0) return 0;
  const bool foveon = o->foveonWidth > 0 && o->foveonHeight > 0;
  if (width) *width = foveon ? o->foveonWidth : o->width;
  if (height) *height = foveon ? o->foveonHeight : o->height;
  if (colorType) *colorType = o->colorType;
  if (rotation) *rotation = o->rotation;
  return 1;
}

int GetRawImageData(WORD* dest, size_t size) {
  const auto& o = Object();
  if (!o || !dest || o->width <= 0 || o->height <= 0) return 0;
  // The size is in bytes and must match exactly, at three 16-bit samples a pixel: 100 x 50 needs
  // 30000.
  if (size != static_cast<size_t>(o->width) * o->height * 6) return 0;
  if (!InitDCRaw(o->path.c_str())) return 0;
  if (o->quick) QuickInterpolate();
  if (o->halfSize) SetHalfSize();
  // Each setting that is not zero takes ten off the value given to the decoder: none gives 90, all
  // three give 60.
  const int stages = (o->sharpness != 0) + (o->luminanceNoise != 0) + (o->colorNoise != 0);
  SetProgress((9 - stages) * 10);
  const int decoded = ConvertRawToRGB();
  if (decoded <= 0) return decoded;
  // The decoded picture must be the size the caller was told.
  int w = 0, h = 0;
  if (!GetImageDimension(&w, &h) || w != o->width || h != o->height) {
    FreeDCRaw();
    return 0;
  }
  WORD bits = 0;
  // A half-size picture is handed out as decoded, without the development settings.
  if (o->halfSize) {
    const int got = GetImageData16(dest, size, &bits);
    FreeDCRaw();
    return got ? decoded : 0;
  }
  HandOverRawSettings(*o);
  // Developed where the decoder holds the picture, then copied out once.
  if (WORD* pixels = GetImageData16InPlace()) {
    const int rc = DevelopRawImageInPlace(pixels, w, h);
    // The copy has to come before FreeDCRaw, because pixels points into the decoder's own picture.
    // On failure dest is left untouched.
    if (rc > 0) CopyFirstThree(pixels, dest, static_cast<size_t>(w) * h);
    FreeDCRaw();
    return rc;
  }
  std::vector<WORD> block;
  try {
    block.resize(size / 2);
  } catch (const std::bad_alloc&) {
    FreeDCRaw();
    return kRawAdjustFailed;
  }
  // The fallback takes its own copy of the picture, so the decoder can be released before the
  // development starts.
  const int got = GetImageData16(block.data(), size, &bits);
  FreeDCRaw();
  if (!got) return 0;
  SetRawImageData(block.data(), w, h, bits);
  return GetAdjustedRawImageData(dest);
}

_RAW_OPTION* GetRawOption(_RAW_OPTION* option) {
  if (!option) return option;
  *option = _RAW_OPTION{};
  auto& o = Object();
  if (!o) return option;
  option->applyToAll = o->applyToAll;
  option->whiteBalance = o->mode;
  option->temperature = o->temperature;
  option->tint = o->tint;
  option->exposure = o->exposure;
  option->brightness = o->brightness;
  option->saturation = o->saturation;
  option->shadow = o->shadow;
  option->sharpness = o->sharpness;
  option->luminanceNoise = o->luminanceNoise;
  option->colorNoise = o->colorNoise;
  option->rotation = o->rotation;
  option->colorType = o->colorType;
  option->halfSize = o->halfSize;
  option->quickInterpolate = o->quick;
  option->foveonWidth = o->foveonWidth;
  option->foveonHeight = o->foveonHeight;
  // Reading the options ends their life: a second call finds no object and returns the empty
  // structure.
  o.reset();
  return option;
}

_RAW_OPTION* GetDefaultRawOption(_RAW_OPTION* option) {
  if (!option) return option;
  *option = _RAW_OPTION{};
  option->applyToAll = 1;
  option->temperature = 4750;
  option->tint = -43;
  option->sharpness = 5;
  option->colorType = kRawColor24;
  option->quickInterpolate = 1;
  return option;
}
}
