#include "browser/ThumbnailMaker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "K32VIDEO/K32Video.h"
#include "VmbExif/VmbExif.h"
#include "browser/CellGeometry.h"
#include "k32Base/k32Base.h"
#include "k32Base/k32Palette.h"
#include "k32Cvt/k32Cvt.h"
#include "k32File/k32File.h"
#include "k32File/OwnedFileData.h"
#include "k32File/PictureBound.h"
#include "kExifLib/Orientation.h"
#include "platform/PathAlias.h"
#include "platform/Files.h"
#include "platform/LastError.h"
#include "platform/ui/Dib.h"
#include "k32Base/OwnedHandles.h"
#include "vmbBuf/vmbBuf.h"

namespace {

// Buffers, palettes, file data and DIB blocks of the outside libraries,
// freed on every way out.
using Buffer = k32base::OwnedBuffer;
using Palette = k32base::OwnedPalette;
using FileData = k32file::OwnedFileData;
struct MallocFree {
  void operator()(void* p) const { std::free(p); }
};
using Block = std::unique_ptr<void, MallocFree>;

// The abort test of the decode running on this thread: the preview reader's
// continue callback carries no data of its own.
thread_local const CThumbnailMaker::AbortFn* tAborted = nullptr;

// The decoders' continue callback: 0 (stop) once the abort test says so.
int KeepGoing(int /*percent*/, void* /*data*/) { return tAborted && *tAborted && (*tAborted)() ? 0 : 1; }

class AbortScope {
 public:
  explicit AbortScope(const CThumbnailMaker::AbortFn* aborted) : saved_(tAborted) { tAborted = aborted; }
  ~AbortScope() { tAborted = saved_; }
  AbortScope(const AbortScope&) = delete;
  AbortScope& operator=(const AbortScope&) = delete;

 private:
  const CThumbnailMaker::AbortFn* saved_;
};

bool IsAborted(const CThumbnailMaker::AbortFn* aborted) { return aborted && *aborted && (*aborted)(); }

// A buffer made 24-bit, turned as its orientation says (`turn`, a
// kexif::Turn), resampled to the size and made into a packed DIB.
bool BufferToDib(Buffer buffer, HPALETTE* palette, DWORD type, int width, int height, int turn,
                 std::vector<uint8_t>* out) {
  HBUF32 raw = buffer.release();
  // Thumbnails are shown in colour: everything becomes 24-bit first, so that
  // the resampler works on colours, not on palette indexes.
  if (type != IMGTYPE_RGB24 && !gfnConvertDataType(&raw, palette, type, IMGTYPE_RGB24)) {
    buf32Free(raw);
    return false;
  }
  if (!gfnTurnImage(&raw, turn)) {
    buf32Free(raw);
    return false;
  }
  buffer.reset(raw);
  int w = 0, h = 0;
  if (!buf32GetWHU(buffer.get(), &w, &h, nullptr)) return false;
  if (w != width || h != height) {
    raw = buffer.release();
    if (!gfnResampleImage(&raw, nullptr, IMGTYPE_RGB24, width, height, GFN_RESAMPLE_AREA)) {
      buf32Free(raw);
      return false;
    }
    buffer.reset(raw);
  }
  HGLOBAL dib = nullptr;
  if (!cvt32BufToDIB(buffer.get(), &dib, nullptr) || !dib) return false;
  Block owned(dib);
  return platform::ui::CopyPackedDib(dib, *out);
}

int DibWidth(std::span<const uint8_t> dib) {
  platform::ui::DibInfo info;
  return platform::ui::ParseDibHeader(dib, info) ? info.width : 0;
}

int DibHeight(std::span<const uint8_t> dib) {
  platform::ui::DibInfo info;
  return platform::ui::ParseDibHeader(dib, info) ? info.height : 0;
}

int Orientation(int width, int height) { return width > height ? 1 : (width < height ? -1 : 0); }

// Calls into the outside libraries may throw on damaged input; the item
// then gets no thumbnail in this pass.
template <typename Fn>
bool Guarded(Fn&& fn) {
  try {
    return fn();
  } catch (...) {
    return false;
  }
}

}  // namespace

bool CThumbnailMaker::ResampleDib(std::span<const uint8_t> dib, int width, int height, std::vector<uint8_t>* out) {
  platform::ui::DibInfo info;
  if (width <= 0 || height <= 0 || !platform::ui::ParseDibHeader(dib, info)) return false;
  if (info.bitCount == 24 && !info.topDown && info.width == width && info.height == height) {
    out->assign(dib.begin(), dib.begin() + static_cast<ptrdiff_t>(info.totalSize));
    return true;
  }
  HBUF32 raw = nullptr;
  Palette palette;
  DWORD type = 0;
  // The converter reads the header for its own length; the DIB was checked.
  if (!cvt32DIBToBuf(const_cast<uint8_t*>(dib.data()), &raw, &palette.handle, &type, 0) || !raw) return false;
  return BufferToDib(Buffer(raw), &palette.handle, type, width, height, kexif::kTurnNone, out);
}

bool CThumbnailMaker::ReadExifInfo(const std::string& path, CThumbnailLoader::Made* out,
                                   std::vector<uint8_t>* thumbnail, int* orientation) {
  if (thumbnail) thumbnail->clear();
  if (orientation) *orientation = 1;
  if (!VmbExif_IsFileWithExifExtension(path.c_str())) return false;
  return Guarded([&] {
    CVmbExifObj exif;
    if (!exif.fnIsExifExist(path.c_str(), 1)) {
      out->flags &= ~DWORD{BI_FLAG_EXIF | BI_FLAG_AUDIO_NOTE | BI_FLAG_VOICE_NOTE};
      return true;
    }
    out->flags |= BI_FLAG_EXIF;
    SYSTEMTIME taken{};
    FILETIME time{};
    if (exif.fnGetInfo_PictureTakenDate(taken) && SystemTimeToFileTime(&taken, &time)) {
      out->flags |= BI_FLAG_TAKEN_VALID;
      out->taken = time;
    }
    if (orientation && !exif.fnGetInfo_Orientation(*orientation)) *orientation = 1;
    if (thumbnail && exif.fnIsThumbnailExist(nullptr, 1)) {
      Block dib(exif.fnGetOrgThumbnailAsDIB());
      if (!platform::ui::CopyPackedDib(dib.get(), *thumbnail)) thumbnail->clear();
    }
    if (exif.fnIsAudioExist(nullptr, 1)) out->flags |= BI_FLAG_AUDIO_NOTE;
    else out->flags &= ~DWORD{BI_FLAG_AUDIO_NOTE};
    std::string note;
    if (exif.fnGetRelatedAudioFilename(note) && !note.empty() && note[0] != ' ' &&
        note.size() <= BrowserItemText::kMaxLength) {
      out->voiceNote = note;
      out->flags |= BI_FLAG_VOICE_NOTE;
    } else {
      out->flags &= ~DWORD{BI_FLAG_VOICE_NOTE};
    }
    return true;
  });
}

bool CThumbnailMaker::DecodeThumbnail(const std::string& path, int cellWidth, int cellHeight,
                                      const AbortFn* aborted, CThumbnailLoader::Made* out, int orientation) {
  if (cellWidth <= 0 || cellHeight <= 0) return false;
  return Guarded([&] {
    FileData data(kfFileGetFileData(path.c_str(), nullptr));
    if (!data) return false;
    const auto* info = static_cast<const IMAGEFILEINFO*>(data.get());
    if (info->image.nWidth <= 0 || info->image.nHeight <= 0) return false;
    // A JPEG picture is shown as its orientation tag says; the size given
    // out is the size it shows at.
    const auto turn = static_cast<kexif::Turn>(gfnGetUprightTurn(data.get(), orientation > 0 ? orientation : 0));
    const bool swap = kexif::TurnSwapsSides(turn);
    out->width = swap ? info->image.nHeight : info->image.nWidth;
    out->height = swap ? info->image.nWidth : info->image.nHeight;
    out->bitCount = info->image.nBitsPerPixel;
    if (info->nFrames > 1) out->flags |= BI_FLAG_MULTI_FRAME;
    if (IsAborted(aborted)) return false;

    Palette palette;
    DWORD type = 0;
    int stopped = 0;
    HBUF32 raw = nullptr;
    {
      AbortScope scope(aborted);
      // The box is the cell as the stored picture lies.
      raw = gfnGetPreviewImage(data.get(), swap ? cellHeight : cellWidth, swap ? cellWidth : cellHeight, KeepGoing,
                               &palette.handle, &type, &stopped);
    }
    if (!raw) {
      // Past what a read may take even reduced (a few kilobytes may claim
      // 30000 x 30000 pixels): the file never gives a thumbnail, and its
      // item keeps the placeholder without being read again.
      const bool pastBound = !stopped && GetLastError() == ERROR_NOT_ENOUGH_MEMORY &&
                             !k32file::PictureFits(info->image.nWidth, info->image.nHeight, info->image.nBitsPerPixel);
      out->dib.clear();
      return pastBound;
    }
    Buffer preview(raw);
    if (IsAborted(aborted)) return false;
    const ThumbSize fit = FitToCell({out->width, out->height}, {cellWidth, cellHeight});
    return BufferToDib(std::move(preview), &palette.handle, type, fit.width, fit.height, turn, &out->dib);
  });
}

bool CThumbnailMaker::VideoFirstFrame(const std::string& path, int cellWidth, int cellHeight, const AbortFn* aborted,
                                      std::vector<uint8_t>* dib, int* frameWidth, int* frameHeight) {
  KVIDEOFILEINFO info{};
  if (path.size() >= sizeof(info.szFileName)) return false;
  std::memcpy(info.szFileName, path.c_str(), path.size() + 1);
  info.dwSize = sizeof(info);
  if (kVideoGetFileInfo(&info) != 1) return false;
  struct InfoFree {
    KVIDEOFILEINFO* info;
    ~InfoFree() { kVideoFreeFileInfo(info); }
  } infoFree{&info};
  if (!info.bHasVideo || info.nWidth == 0 || info.nHeight == 0) return false;
  if (frameWidth) *frameWidth = info.nWidth;
  if (frameHeight) *frameHeight = info.nHeight;
  ThumbSize size{info.nWidth, info.nHeight};
  if (size.width > cellWidth || size.height > cellHeight) size = FitToCell(size, {cellWidth, cellHeight});
  const int width = size.width, height = size.height;
  if (IsAborted(aborted)) return false;
  KVIDEOREADSTATE state{};
  int mode = 0;
  if (kVideoReadVideoBegin(&info, &mode, &state, nullptr) != 1) return false;
  struct ReaderEnd {
    KVIDEOFILEINFO* info;
    HANDLE reader;
    ~ReaderEnd() { kVideoReadVideoEnd(info, reader); }
  } readerEnd{&info, state.hReader};
  if (IsAborted(aborted)) return false;
  BITMAPINFOHEADER* frame = nullptr;
  DWORD position = 0;
  if (kVideoReadVideo(&info, 0, &frame, &position, state.hReader) != 1 || !frame) return false;
  if (IsAborted(aborted)) return false;
  std::vector<uint8_t> copy;
  if (!platform::ui::CopyPackedDib(frame, copy)) return false;
  return Guarded([&] { return ResampleDib(copy, width, height, dib); });
}

namespace {

// The strip a camera's fixed-shape thumbnail (160 x 120) holds around a
// picture of another shape: black bars above and below a wider picture,
// or left and right of a narrower one. The rectangle of the thumbnail that
// holds the picture, or the whole thumbnail when the bars are not there
// (a thumbnail squeezed to the fixed shape holds the whole picture).
RECT PictureArea(std::span<const uint8_t> dib, int width, int height) {
  platform::ui::DibInfo info;
  RECT whole{0, 0, 0, 0};
  if (!platform::ui::ParseDibHeader(dib, info)) return whole;
  const int tw = info.width, th = info.height;
  whole = RECT{0, 0, tw, th};
  if (info.bitCount != 24 || width <= 0 || height <= 0) return whole;
  // Bars are black, a little noise from the compression aside: a line of
  // the thumbnail is dark when its pixels' brightest channels average 24 or
  // less.
  auto brightness = [&](int x, int y) {
    const uint8_t* p = &platform::ui::DibRow(dib, info, y)[static_cast<size_t>(x) * 3];
    return std::max({p[0], p[1], p[2]});
  };
  auto darkRow = [&](int y) {
    int sum = 0;
    for (int x = 0; x < tw; ++x) sum += brightness(x, y);
    return sum <= 24 * tw;
  };
  auto darkColumn = [&](int x) {
    int sum = 0;
    for (int y = 0; y < th; ++y) sum += brightness(x, y);
    return sum <= 24 * th;
  };
  const int64_t wide = int64_t{width} * th, tall = int64_t{tw} * height;
  const bool rows = wide > tall;  // a wider picture has bars above and below, a narrower one beside it
  if (wide == tall) return whole;
  const int length = rows ? th : tw;
  // The picture's extent across the bars, in the thumbnail's scale.
  const int64_t inner = rows ? (int64_t{tw} * height + width / 2) / width : (int64_t{th} * width + height / 2) / height;
  const int extent = static_cast<int>(std::clamp<int64_t>(inner, 1, length));
  if (length - extent < 2) return whole;
  // The bars are about as wide on both sides: the picture starts within a
  // line of the middle, where the first bar ends. The line next to the
  // picture on each side may hold some of it (the compression blurs the
  // edge); every other line cut off must be dark, or the thumbnail holds
  // the picture squeezed whole.
  int lead = 0;
  while (lead < length && (rows ? darkRow(lead) : darkColumn(lead))) ++lead;
  const int middle = (length - extent) / 2;
  int start = -1;
  for (int c : {lead, lead - 1, lead + 1, middle, middle - 1, middle + 1}) {
    if (c < std::max(0, middle - 1) || c > std::min(length - extent, middle + 1)) continue;
    bool bars = true;
    for (int i = 0; i < length && bars; ++i)
      if (i < c - 1 || i > c + extent) bars = rows ? darkRow(i) : darkColumn(i);
    if (bars) {
      start = c;
      break;
    }
  }
  if (start < 0) return whole;
  return rows ? RECT{0, start, tw, start + extent} : RECT{start, 0, start + extent, th};
}

}  // namespace

bool CThumbnailMaker::FromExifThumbnail(const std::string& path, std::span<const uint8_t> thumbnail, int orientation,
                                        int cellWidth, int cellHeight, CThumbnailLoader::Made* out,
                                        bool* sizeUnknown) const {
  *sizeUnknown = false;
  FileData data(kfFileGetFileData(path.c_str(), nullptr));
  const auto* info = static_cast<const IMAGEFILEINFO*>(data.get());
  if (!info || info->image.nWidth <= 0 || info->image.nHeight <= 0) {
    *sizeUnknown = true;
    return false;
  }
  // The thumbnail lies as the stored picture does; both turn as the tag says.
  const auto turn = static_cast<kexif::Turn>(gfnGetUprightTurn(data.get(), orientation));
  const bool swap = kexif::TurnSwapsSides(turn);
  const int storedWidth = info->image.nWidth, storedHeight = info->image.nHeight;
  out->width = swap ? storedHeight : storedWidth;
  out->height = swap ? storedWidth : storedHeight;
  out->bitCount = info->image.nBitsPerPixel;
  if (info->nFrames > 1) out->flags |= BI_FLAG_MULTI_FRAME;
  const int tw = DibWidth(thumbnail), th = DibHeight(thumbnail);
  if (tw <= 0 || th <= 0) return false;
  // Not a thumbnail of a picture turned another way (its rows would show the
  // picture on its side).
  if (Orientation(tw, th) != Orientation(storedWidth, storedHeight)) return false;
  // Only the part that holds the picture, and large enough for the cell.
  const RECT area = PictureArea(thumbnail, storedWidth, storedHeight);
  const int aw = area.right - area.left, ah = area.bottom - area.top;
  if (aw < (swap ? cellHeight : cellWidth) && ah < (swap ? cellWidth : cellHeight)) return false;
  const ThumbSize fit = FitToCell({out->width, out->height}, {cellWidth, cellHeight});
  const int width = fit.width, height = fit.height;
  return Guarded([&] {
    HBUF32 raw = nullptr;
    Palette palette;
    DWORD type = 0;
    // The converter reads the header for its own length; the DIB was checked.
    if (!cvt32DIBToBuf(const_cast<uint8_t*>(thumbnail.data()), &raw, &palette.handle, &type, 0) || !raw) return false;
    if ((aw != tw || ah != th) && !gfnAutoCropImage(&raw, nullptr, nullptr, &area, 0)) {
      buf32Free(raw);
      return false;
    }
    return BufferToDib(Buffer(raw), &palette.handle, type, width, height, turn, &out->dib);
  });
}

bool CThumbnailMaker::Create(const std::string& listPath, ThumbSize cell, const AbortFn& aborted,
                             CThumbnailLoader::Made* out) const {
  const int cellWidth = cell.width, cellHeight = cell.height;
  // The readers keep the path in records of MAX_PATH bytes; a longer one (a
  // 255-byte name) is read through a short link to it.
  const std::string alias = platform::ReadablePathAlias(listPath);
  const std::string& path = alias.empty() ? listPath : alias;
  // A name without an extension never gives a thumbnail.
  const size_t slash = path.find_last_of('/');
  if (path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) {
    out->dib.clear();
    return true;
  }
  std::string picture = path;
  std::string rendered;
  bool exif = false;
  int orientation = 1;
  if (out->flags & BI_FLAG_DOCUMENT) {
    if (!renderer_) return false;  // tried again once a renderer is there
    if (!renderer_(path, &rendered)) {
      out->kind = BI_KIND_OTHER;
      out->flags &= ~DWORD{BI_FLAG_DOCUMENT};
      out->dib.clear();
      return true;
    }
    out->kind = BI_KIND_IMAGE;
    picture = rendered;
  } else {
    std::vector<uint8_t> thumbnail;
    exif = ReadExifInfo(path, out, useExifThumbnail_ ? &thumbnail : nullptr, &orientation);
    if (exif && !thumbnail.empty()) {
      bool sizeUnknown = false;
      if (FromExifThumbnail(path, thumbnail, orientation, cellWidth, cellHeight, out, &sizeUnknown)) return true;
      if (sizeUnknown) return false;
      out->dib.clear();
    }
  }
  const AbortFn* test = aborted ? &aborted : nullptr;
  if (IsAborted(test)) return false;
  if (out->kind == BI_KIND_VIDEO) {
    int fw = 0, fh = 0;
    if (!VideoFirstFrame(picture, cellWidth, cellHeight, test, &out->dib, &fw, &fh)) return false;
    return !out->dib.empty();
  }
  // The orientation is known once the EXIF data was read (1 without any).
  // True without a picture: one past the readers' bound, made never.
  return DecodeThumbnail(picture, cellWidth, cellHeight, test, out, picture == path && exif ? orientation : 0) &&
         (!out->dib.empty() || out->width > 0);
}
