// A camera RAW file into an image buffer through the entry points.

#include "k32RawOption/RawFileReader.h"

#include <cstring>
#include <memory>
#include <vector>

#include "k32RawAdjust/RawAdjust.h"
#include "klibraw/KLibRaw.h"
#include "ktx/CTxEngine.h"
#include "platform/LargeBlock.h"
#include "RawOptionObject.h"

namespace {

int Bits(float f) {
  int bits = 0;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// 48-bit to 24-bit: the high byte of each sample.
HBUF32 To24(HBUF32 deep) {
  int w = 0, h = 0;
  if (!buf32GetWHU(deep, &w, &h, nullptr)) return nullptr;
  HBUF32 out = nullptr;
  if (!buf32AllocUncleared(&out, 24, w, h)) return nullptr;
  std::vector<WORD> row(static_cast<size_t>(w) * 3);
  std::vector<BYTE> narrow(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    buf32GetMem(deep, 0, y, w, 1, reinterpret_cast<BYTE*>(row.data()));
    for (size_t i = 0; i < row.size(); ++i) narrow[i] = static_cast<BYTE>(row[i] >> 8);
    buf32MergeMem(out, 0, y, narrow.data(), w, 1);
  }
  return out;
}

// Gives a block of TakeLargeBlock back.
struct GiveBack {
  size_t bytes;
  void operator()(WORD* block) const { platform::GiveLargeBlock(block, bytes); }
};

}  // namespace

extern "C" HBUF32 ReadRawFileToBuffer(const char* path, _RAW_OPTION* options, BOOL showSettings, void* parent,
                                      RAWDEMOSAICPROC progress, int* status) {
  int ignored = 0;
  int& st = status ? *status : ignored;
  st = 0;
  if (!path || !options) return nullptr;
  if (!InitDCRaw(path)) return nullptr;
  if (options->halfSize) SetHalfSize();
  if (IdentifyRawData() != 0) return nullptr;
  int w = 0, h = 0;
  if (!GetImageDimension(&w, &h) || w <= 0 || h <= 0) return nullptr;
  const _RAW_OPTION& o = *options;
  SetRawOption(o.applyToAll, o.whiteBalance, o.temperature, o.tint, Bits(o.exposure), o.brightness, o.saturation,
               o.shadow, o.sharpness, o.luminanceNoise, o.colorNoise, o.rotation, o.colorType, parent, o.halfSize,
               o.quickInterpolate, 0, 0, 0);
  SetDemosaicCB(progress);
  if (showSettings) {
    if (!InvokeRawOptionDB(path, w, h)) {
      // Cancelled by the user: a status; a file the dialog could not read
      // fails as a read does, without one, so that the caller says so.
      st = RawOptionDialogCouldNotRead() ? 0 : 1;
      return nullptr;
    }
  } else {
    SetRawDataFile(path, w, h);
  }
  int type = kRawColor24, rotation = 0;
  GetRawImageInfo(&w, &h, &type, &rotation);
  // The development writes every value: a block not zeroed first, in huge
  // pages (a fresh 4 KB page's first touch costs more on a virtual machine
  // than writing it).
  const size_t bytes = static_cast<size_t>(w) * h * 6;
  size_t got = 0;
  const std::unique_ptr<WORD, GiveBack> block(static_cast<WORD*>(platform::TakeLargeBlock(bytes, &got)),
                                              GiveBack{got});
  if (!block) {
    GetRawOption(options);
    return nullptr;
  }
  const int rc = GetRawImageData(block.get(), bytes);
  GetRawOption(options);
  if (rc <= 0) {
    st = rc == -1 ? 1 : 0;
    return nullptr;
  }
  HBUF32 deep = nullptr;
  if (!buf32AllocUncleared(&deep, 48, w, h)) return nullptr;
  buf32MergeMem(deep, 0, 0, reinterpret_cast<const BYTE*>(block.get()), w, h);
  if (rotation % 360 != 0) {
    HBUF32 turned = nullptr;
    CTxEngine engine(nullptr, 1, nullptr, 0, 0);
    if (engine.Rotate(deep, IMGTYPE_RGB48, &turned, rotation % 360) && turned) {
      buf32Free(deep);
      deep = turned;
    }
  }
  if (type == kRawColor48) return deep;
  HBUF32 narrow = To24(deep);
  buf32Free(deep);
  return narrow;
}
