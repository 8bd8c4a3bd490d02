#include "browser/ThumbnailMaker.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "K32VIDEO/K32Video.h"
#include "VmbExif/VmbExif.h"
#include "browser/FolderModel.h"
#include "k32Base/k32Base.h"
#include "k32Base/k32Palette.h"
#include "k32Cvt/k32Cvt.h"
#include "k32File/k32File.h"
#include "platform/Files.h"
#include "platform/ui/Dib.h"
#include "vmbBuf/vmbBuf.h"

namespace {

// Buffers, palettes, file data and DIB blocks of the outside libraries,
// freed on every way out.
struct BufferFree {
  void operator()(HBUF32__* b) const { buf32Free(b); }
};
using Buffer = std::unique_ptr<HBUF32__, BufferFree>;
struct FileDataFree {
  void operator()(void* d) const { k32FileFreeFileData(d); }
};
using FileData = std::unique_ptr<void, FileDataFree>;
struct MallocFree {
  void operator()(void* p) const { std::free(p); }
};
using Block = std::unique_ptr<void, MallocFree>;

class Palette {
 public:
  ~Palette() {
    if (handle) pal32Delete(handle);
  }
  HPALETTE handle = nullptr;
};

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

// A DIB block handed out by an outside library, copied after its header was
// checked against the length it states.
bool CopyDib(const void* block, std::vector<uint8_t>* out) {
  if (!block) return false;
  size_t length = 0;
  if (!platform::ui::PackedDibLength(static_cast<const uint8_t*>(block), length)) return false;
  const auto* bytes = static_cast<const uint8_t*>(block);
  platform::ui::DibInfo info;
  if (!platform::ui::ParseDibHeader(std::span<const uint8_t>(bytes, length), info)) return false;
  out->assign(bytes, bytes + length);
  return true;
}

// A 24-bit buffer resampled to the size and turned into a packed DIB.
bool BufferToDib(Buffer buffer, HPALETTE* palette, DWORD type, int width, int height,
                 std::vector<uint8_t>* out) {
  HBUF32 raw = buffer.release();
  // Thumbnails are shown in colour: everything becomes 24-bit first, so that
  // the resampler works on colours, not on palette indexes.
  if (type != IMGTYPE_RGB24 && !gfnConvertDataType(&raw, palette, type, IMGTYPE_RGB24)) {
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
  return CopyDib(dib, out);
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
  return BufferToDib(Buffer(raw), &palette.handle, type, width, height, out);
}

bool CThumbnailMaker::ReadExifInfo(const std::string& path, CThumbnailLoader::Made* out,
                                   std::vector<uint8_t>* thumbnail) {
  if (thumbnail) thumbnail->clear();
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
    if (thumbnail && exif.fnIsThumbnailExist(nullptr, 1)) {
      Block dib(exif.fnGetOrgThumbnailAsDIB());
      if (!CopyDib(dib.get(), thumbnail)) thumbnail->clear();
    }
    if (exif.fnIsAudioExist(nullptr, 1)) out->flags |= BI_FLAG_AUDIO_NOTE;
    else out->flags &= ~DWORD{BI_FLAG_AUDIO_NOTE};
    std::string note;
    if (exif.fnGetRelatedAudioFilename(note) && !note.empty() && note[0] != ' ' &&
        note.size() < sizeof(BROWSERITEM::szVoiceNote)) {
      out->voiceNote = note;
      out->flags |= BI_FLAG_VOICE_NOTE;
    } else {
      out->flags &= ~DWORD{BI_FLAG_VOICE_NOTE};
    }
    return true;
  });
}

bool CThumbnailMaker::DecodeThumbnail(const std::string& path, int cellWidth, int cellHeight,
                                      const AbortFn* aborted, CThumbnailLoader::Made* out) {
  if (cellWidth <= 0 || cellHeight <= 0) return false;
  return Guarded([&] {
    FileData data(kfFileGetFileData(path.c_str(), nullptr));
    if (!data) return false;
    const auto* info = static_cast<const IMAGEFILEINFO*>(data.get());
    if (info->image.nWidth <= 0 || info->image.nHeight <= 0) return false;
    out->width = info->image.nWidth;
    out->height = info->image.nHeight;
    out->bitCount = info->image.nBitsPerPixel;
    if (info->nFrames > 1) out->flags |= BI_FLAG_MULTI_FRAME;
    if (IsAborted(aborted)) return false;

    Palette palette;
    DWORD type = 0;
    int stopped = 0;
    HBUF32 raw = nullptr;
    {
      AbortScope scope(aborted);
      raw = gfnGetPreviewImage(data.get(), cellWidth, cellHeight, KeepGoing, &palette.handle, &type, &stopped);
    }
    if (!raw) return false;
    Buffer preview(raw);
    if (IsAborted(aborted)) return false;
    int w = 0, h = 0;
    if (!buf32GetWHU(preview.get(), &w, &h, nullptr)) return false;
    int fitWidth = 0, fitHeight = 0;
    FitRectKeepAspect(out->width, out->height, cellWidth, cellHeight, &fitWidth, &fitHeight);
    return BufferToDib(std::move(preview), &palette.handle, type, fitWidth, fitHeight, &out->dib);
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
  int width = info.nWidth, height = info.nHeight;
  if (width > cellWidth || height > cellHeight) FitRectKeepAspect(info.nWidth, info.nHeight, cellWidth, cellHeight, &width, &height);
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
  if (!CopyDib(frame, &copy)) return false;
  return Guarded([&] { return ResampleDib(copy, width, height, dib); });
}

bool CThumbnailMaker::FromExifThumbnail(const std::string& path, std::span<const uint8_t> thumbnail, int cellWidth,
                                        int cellHeight, CThumbnailLoader::Made* out, bool* sizeUnknown) const {
  *sizeUnknown = false;
  FileData data(kfFileGetFileData(path.c_str(), nullptr));
  const auto* info = static_cast<const IMAGEFILEINFO*>(data.get());
  if (!info || info->image.nWidth <= 0 || info->image.nHeight <= 0) {
    *sizeUnknown = true;
    return false;
  }
  out->width = info->image.nWidth;
  out->height = info->image.nHeight;
  out->bitCount = info->image.nBitsPerPixel;
  if (info->nFrames > 1) out->flags |= BI_FLAG_MULTI_FRAME;
  const int tw = DibWidth(thumbnail), th = DibHeight(thumbnail);
  if (tw <= 0 || th <= 0) return false;
  // Large enough for the cell, and not a thumbnail of a turned picture
  // (its rows would show the picture on its side).
  if (tw < cellWidth && th < cellHeight) return false;
  if (Orientation(tw, th) != Orientation(out->width, out->height)) return false;
  int width = 0, height = 0;
  FitRectKeepAspect(out->width, out->height, cellWidth, cellHeight, &width, &height);
  return Guarded([&] { return ResampleDib(thumbnail, width, height, &out->dib); });
}

bool CThumbnailMaker::Create(const BROWSERITEM& item, const std::string& path, int cellWidth, int cellHeight,
                             const AbortFn& aborted, CThumbnailLoader::Made* out) const {
  if (item.nThumbBytes == -1) return false;
  // A name without an extension never gives a thumbnail.
  const size_t slash = path.find_last_of('/');
  if (path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) {
    out->dib.clear();
    return true;
  }
  std::string picture = path;
  std::string rendered;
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
    const bool exif = ReadExifInfo(path, out, useExifThumbnail_ ? &thumbnail : nullptr);
    if (exif && !thumbnail.empty()) {
      bool sizeUnknown = false;
      if (FromExifThumbnail(path, thumbnail, cellWidth, cellHeight, out, &sizeUnknown)) return true;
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
  return DecodeThumbnail(picture, cellWidth, cellHeight, test, out) && !out->dib.empty();
}
