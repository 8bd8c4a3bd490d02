/*
 * Builds the small packed DIB that stands for a picture or video slide, and turns such DIBs by
 * quarter turns. UpdatePreview is the entry for a slide: it returns early when the stored preview
 * was made for the same box, otherwise it calls MakeSlidePreview, applies the slide's rotation and
 * only then replaces the old preview. Pictures come from a large enough EXIF thumbnail or from the
 * file itself, videos from their first frame read. Images pass through raw buffer handles on the
 * way, which owner types hold between the conversion steps.
 */
#include "slideshow/SlidePreview.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "K32VIDEO/K32Video.h"
#include "VmbExif/VmbExif.h"
#include "k32Base/k32Base.h"
#include "k32Base/k32Palette.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Cvt/k32Cvt.h"
#include "k32File/k32File.h"
#include "k32File/OwnedFileData.h"
#include "kExifLib/Orientation.h"
#include "platform/ui/Dib.h"
#include "k32Base/OwnedHandles.h"
#include "vmbBuf/vmbBuf.h"

namespace slideshow {

namespace {

constexpr int kErrNoPreview = 1001;

using Buffer = k32base::OwnedBuffer;
using Palette = k32base::OwnedPalette;
using FileData = k32file::OwnedFileData;
// Block releases with free, so it may hold only memory that came from malloc, as the DIB blocks
// wrapped below are taken to be.
struct MallocFree {
  void operator()(void* p) const { std::free(p); }
};
using Block = std::unique_ptr<void, MallocFree>;

// Turns an exception into an ordinary false, so a failure while decoding one slide does not reach
// the caller of the public functions.
template <typename Fn>
bool Guarded(Fn&& fn) {
  try {
    return fn();
  } catch (...) {
    return false;
  }
}

bool PicturePreview(const std::string& path, int width, int height, bool useExifThumbnail,
                    std::vector<uint8_t>& out) {
  Buffer thumbnail;
  Palette thumbnailPalette;
  DWORD thumbnailType = 0;
  if (useExifThumbnail && VmbExif_IsFileWithExifExtension(path.c_str())) {
    CVmbExifObj exif;
    if (exif.fnIsExifExist(path.c_str(), 1) && exif.fnIsThumbnailExist(nullptr, 1)) {
      Block dib(exif.fnGetOrgThumbnailAsDIB());
      std::vector<uint8_t> copy;
      HBUF32 raw = nullptr;
      if (platform::ui::CopyPackedDib(dib.get(), copy) &&
          k32cvt::DibToBuf(copy, &raw, &thumbnailPalette.handle, &thumbnailType) && raw)
        thumbnail.reset(raw);
    }
  }
  FileData data(kfFileGetFileData(path.c_str(), nullptr));
  if (!data) return false;
  // info points into the memory data owns, so data has to stay alive as long as info is read.
  const auto* info = static_cast<const IMAGEFILEINFO*>(data.get());
  // The picture and its embedded thumbnail lie as stored: both are read for
  // the box as the stored picture lies and turned upright afterwards.
  const int turn = gfnGetUprightTurn(data.get(), 0);
  const bool swap = kexif::TurnSwapsSides(static_cast<kexif::Turn>(turn));
  // For a picture stored on its side, a 160x120 box is asked for as 120x160; after the turn the
  // result fits the box the caller meant.
  const int storedBoxWidth = swap ? height : width, storedBoxHeight = swap ? width : height;
  Buffer buffer;
  Palette palette;
  DWORD type = 0;
  int tw = 0, th = 0;
  // The thumbnail's size is compared with the stored picture and the stored box, so all three lie
  // the same way before any turn.
  if (thumbnail && buf32GetWHU(thumbnail.get(), &tw, &th, nullptr) &&
      IsThumbnailLargeEnough(tw, th, info->image.nWidth, info->image.nHeight, storedBoxWidth, storedBoxHeight)) {
    buffer = std::move(thumbnail);
    std::swap(palette.handle, thumbnailPalette.handle);
    type = thumbnailType;
  } else {
    thumbnail.reset();
    int stopped = 0;
    buffer.reset(gfnGetPreviewImage(data.get(), storedBoxWidth, storedBoxHeight, nullptr, &palette.handle, &type,
                                    &stopped));
  }
  if (!buffer) {
    c32SetDLLErrInfo(nullptr, kErrNoPreview, 0, 0, 0, 0);
    return false;
  }
  // The calls below take the address of the handle and may put another in its place. The owner
  // therefore lets go first, and each failing path frees raw by hand until buffer takes it back.
  HBUF32 raw = buffer.release();
  if (type != IMGTYPE_RGB24 && !gfnConvertDataType(&raw, &palette.handle, type, IMGTYPE_RGB24)) {
    buf32Free(raw);
    return false;
  }
  if (!gfnTurnImage(&raw, turn)) {
    buf32Free(raw);
    return false;
  }
  buffer.reset(raw);
  int bw = 0, bh = 0;
  if (!buf32GetWHU(buffer.get(), &bw, &bh, nullptr) || bw <= 0 || bh <= 0) return false;
  int fw = 0, fh = 0;
  // The reader may return an image larger than the box, and a thumbnail has its own size, so the
  // fit is worked out again from the real, upright dimensions.
  FitSizeInto(width, height, bw, bh, fw, fh);
  if (fw != bw || fh != bh) {
    raw = buffer.release();
    if (!gfnResampleImage(&raw, nullptr, IMGTYPE_RGB24, fw, fh, GFN_RESAMPLE_BILINEAR)) {
      buf32Free(raw);
      return false;
    }
    buffer.reset(raw);
  }
  HGLOBAL dib = nullptr;
  if (!cvt32BufToDIBEx(buffer.get(), &dib, nullptr, 0, 256) || !dib) {
    c32SetDLLErrInfo(nullptr, kErrNoPreview, 0, 0, 0, 0);
    return false;
  }
  Block owned(dib);
  return platform::ui::CopyPackedDib(dib, out);
}

bool VideoPreview(SLIDEENTRY& slide, int width, int height, std::vector<uint8_t>& out) {
  KVIDEOFILEINFO info{};
  // The path and its terminating null must both fit. A longer path is refused, since a cut one
  // would name another file.
  if (slide.strPath.size() >= sizeof(info.szFileName)) return false;
  std::memcpy(info.szFileName, slide.strPath.c_str(), slide.strPath.size() + 1);
  info.dwSize = sizeof(info);
  if (kVideoGetFileInfo(&info) != 1) return false;
  struct InfoFree {
    KVIDEOFILEINFO* info;
    ~InfoFree() { kVideoFreeFileInfo(info); }
  } infoFree{&info};
  // The new kind outlives the failed return: MakeSlidePreview matches neither picture nor video
  // for it, so later calls do not open the file again.
  if (!info.bHasVideo) {
    // Only sound: the slide is a sound slide from now on.
    slide.nKind = kSlideAudio;
    return false;
  }
  KVIDEOREADSTATE state{};
  int mode = 0;
  if (kVideoReadVideoBegin(&info, &mode, &state, nullptr) != 1) return false;
  // Declared after infoFree, so it is destroyed first: the reader is ended while the file info it
  // needs is still valid.
  struct ReaderEnd {
    KVIDEOFILEINFO* info;
    HANDLE reader;
    ~ReaderEnd() { kVideoReadVideoEnd(info, reader); }
  } readerEnd{&info, state.hReader};
  BITMAPINFOHEADER* frame = nullptr;
  DWORD position = 0;
  if (kVideoReadVideo(&info, 0, &frame, &position, state.hReader) != 1 || !frame) return false;
  // The frame is not freed here. The later steps work on a copy, which can also be moved into out
  // when no scaling is needed.
  std::vector<uint8_t> copy;
  if (!platform::ui::CopyPackedDib(frame, copy)) return false;
  platform::ui::DibInfo dibInfo;
  if (!platform::ui::ParseDibHeader(copy, dibInfo)) return false;
  int fw = 0, fh = 0;
  FitSizeInto(width, height, dibInfo.width, dibInfo.height, fw, fh);
  if (fw == dibInfo.width && fh == dibInfo.height) {
    out = std::move(copy);
    return true;
  }
  HBUF32 raw = nullptr;
  Palette palette;
  DWORD type = 0;
  if (!k32cvt::DibToBuf(copy, &raw, &palette.handle, &type) || !raw) return false;
  if (type != IMGTYPE_RGB24 && !gfnConvertDataType(&raw, &palette.handle, type, IMGTYPE_RGB24)) {
    buf32Free(raw);
    return false;
  }
  if (!gfnResampleImage(&raw, nullptr, IMGTYPE_RGB24, fw, fh, GFN_RESAMPLE_AREA)) {
    buf32Free(raw);
    return false;
  }
  Buffer buffer(raw);
  HGLOBAL dib = nullptr;
  if (!cvt32BufToDIB(buffer.get(), &dib, nullptr) || !dib) return false;
  Block owned(dib);
  return platform::ui::CopyPackedDib(dib, out);
}

}  // namespace

// Fits an fw x fh image into a bw x bh box, keeping its proportions and never enlarging it. A
// 640x320 image in a 160x120 box gets s = min(0.25, 0.375) = 0.25 and becomes 160x80. A side that
// rounds down to nothing becomes 3: 2560x8 in the same box gives 160x0.5, hence 160x3.
int FitSizeInto(int bw, int bh, int fw, int fh, int& outWidth, int& outHeight) {
  if (fw <= 0 || fh <= 0 || (bw >= fw && bh >= fh)) {
    outWidth = fw;
    outHeight = fh;
    return 1;
  }
  const float s = std::min(float(bw) / float(fw), float(bh) / float(fh));
  outWidth = int(float(fw) * s);
  outHeight = int(float(fh) * s);
  if (outWidth <= 0) outWidth = 3;
  if (outHeight <= 0) outHeight = 3;
  return 1;
}

// Thumbnail and picture must both be landscape, both portrait or both square, or the thumbnail is
// refused. For landscape, one side reaching the box is enough: 160x120 serves a 160x160 box.
bool IsThumbnailLargeEnough(int tw, int th, int pw, int ph, int bw, int bh) {
  if (tw > th && pw > ph) return tw >= bw || th >= bh;
  if (tw < th && pw < ph) return true;
  return tw == th && pw == ph;
}

std::optional<size_t> GetDibPixelBits(std::span<const uint8_t> dib) {
  platform::ui::DibInfo info;
  if (!platform::ui::ParseDibHeader(dib, info)) return std::nullopt;
  return info.bitsOffset;
}

// Codes 1, 2 and 3 stand for turns of 270, 90 and 180; any other code, 0 included, fails. out is
// written only at the very end, so it keeps its old content on failure.
int RotateDibQuarter(std::span<const uint8_t> dib, std::vector<uint8_t>& out, int code) {
  int turn = kexif::kTurnNone;
  switch (code) {
    case 1: turn = kexif::kTurn270; break;
    case 2: turn = kexif::kTurn90; break;
    case 3: turn = kexif::kTurn180; break;
    default: return 0;
  }
  if (dib.empty()) return 0;
  return Guarded([&] {
    HBUF32 raw = nullptr;
    Palette palette;
    DWORD type = 0;
    if (!k32cvt::DibToBuf(dib, &raw, &palette.handle, &type) || !raw) return false;
    // The turn works on whole bytes a pixel: smaller depths are widened first.
    if ((type == IMGTYPE_BILEVEL || type == IMGTYPE_INDEX4) &&
        !gfnConvertDataType(&raw, &palette.handle, type, IMGTYPE_RGB24)) {
      buf32Free(raw);
      return false;
    }
    if (!gfnTurnImage(&raw, turn)) {
      buf32Free(raw);
      return false;
    }
    Buffer buffer(raw);
    HGLOBAL turned = nullptr;
    if (!cvt32BufToDIB(buffer.get(), &turned, palette.handle) || !turned) return false;
    Block owned(turned);
    std::vector<uint8_t> copy;
    if (!platform::ui::CopyPackedDib(turned, copy)) return false;
    out = std::move(copy);
    return true;
  }) ? 1 : 0;
}

std::vector<uint8_t> MakeSlidePreview(SLIDEENTRY& slide, int width, int height, bool useExifThumbnail) {
  std::vector<uint8_t> out;
  if (width <= 0 || height <= 0) return out;
  if (slide.nKind == kSlidePicture) {
    // A preview that failed part way is cleared, so an empty result is the one sign of failure
    // callers need to test.
    if (!Guarded([&] { return PicturePreview(slide.strPath, width, height, useExifThumbnail, out); })) out.clear();
  } else if (slide.nKind == kSlideVideo) {
    if (!Guarded([&] { return VideoPreview(slide, width, height, out); })) out.clear();
  }
  return out;
}

int SLIDEENTRY::UpdatePreview(int width, int height, bool useExifThumbnail) {
  if (bBlank || nKind == kSlideBlank) return 1;
  // The stored sizes are those of the box asked for, not of the image, which is often smaller.
  // Comparing image sizes would rebuild the preview on each call.
  if (!preview.empty() && nPreviewWidth == width && nPreviewHeight == height) return 1;
  std::vector<uint8_t> made = MakeSlidePreview(*this, width, height, useExifThumbnail);
  if (made.empty()) return 0;
  // No rotation has to be skipped here, because RotateDibQuarter treats code 0 as an error.
  if (nRotation != 0) {
    std::vector<uint8_t> turned;
    if (!RotateDibQuarter(made, turned, nRotation)) return 0;
    made = std::move(turned);
  }
  preview = std::move(made);
  nPreviewWidth = width;
  nPreviewHeight = height;
  return 1;
}

// Turns the existing image without decoding the file again. nRotation is left alone, so a later
// rebuild applies whatever turn is stored there.
int SLIDEENTRY::RotatePreview(int code) {
  if (bBlank || bUnavailable || preview.empty()) return 1;
  std::vector<uint8_t> turned;
  if (!RotateDibQuarter(preview, turned, code)) return 0;
  preview = std::move(turned);
  return 1;
}

}  // namespace slideshow
