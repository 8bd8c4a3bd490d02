// CBuf: reading pictures from files (whole, or reduced to at most 256 pixels
// a side) as 24-bit buffers, and writing buffers to files. Everything a read
// needs lives in the call, so two threads may read at once.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "Bufwrap/CBuf.h"
#include "Bufwrap/CGifImageFile.h"
#include "ErrorPlaces.h"
#include "FileConversions.h"
#include "k32Base/k32Image.h"
#include "k32Base/k32Palette.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Cvt/k32Cvt.h"
#include "k32File/k32File.h"
#include "platform/TextCodec.h"

using namespace bufwrap;

namespace {

constexpr int kThumbnailSide = 256;
constexpr LONG kResolutionScale = 10000;

// The maker's object formats, which are always read through the reduced path.
bool IsObjectFormat(const char* path) {
  const std::string_view p(path);
  if (p.size() <= 4 || p[p.size() - 4] != '.') return false;
  const std::string_view ext = p.substr(p.size() - 3);
  for (const char* known : {"kfo", "tpl", "wmt", "wdt", "wnt", "wst"})
    if (platform::EqualsNoCaseAscii(ext, known)) return true;
  return false;
}

bool HasGifExtension(const char* path) {
  const std::string_view p(path);
  return p.size() >= 4 && platform::EqualsNoCaseAscii(p.substr(p.size() - 4), ".gif");
}

struct FileData {
  IMAGEFILEINFO* info = nullptr;
  explicit FileData(const char* path) : info(static_cast<IMAGEFILEINFO*>(kfFileGetFileData(path, nullptr))) {}
  ~FileData() {
    if (info) k32FileFreeFileData(info);
  }
  FileData(const FileData&) = delete;
  FileData& operator=(const FileData&) = delete;
};

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// The size of the thumbnail a written file carries: the long side at most
// 255, the short side in proportion (at least 1).
SIZE ThumbnailSize(LONG width, LONG height) {
  constexpr uint64_t kLongest = 255;
  const auto w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
  uint64_t tw, th;
  if (w > h) {
    tw = std::min(w, kLongest);
    th = h * tw / w;
  } else {
    th = std::min(h, kLongest);
    tw = w * th / h;
  }
  return {static_cast<LONG>(std::max<uint64_t>(tw, 1)), static_cast<LONG>(std::max<uint64_t>(th, 1))};
}

// Reduced reading: the embedded thumbnail when there is one, else the
// picture, reduced by a whole factor to at most 256 pixels a side.
HBUF32 ReadReduced(const IMAGEFILEINFO& info, HPALETTE* palette, DWORD* type) {
  const KFIMAGEGROUP& group = info.bThumbnail ? info.thumbnail : info.image;
  int w = group.nWidth, h = group.nHeight;
  if (w == -1 && h == -1) {
    w = info.image.nWidth;
    h = info.image.nHeight;
    if (w > kThumbnailSide || h > kThumbnailSide) {
      if (w >= h) {
        h = std::max(1, kThumbnailSide * h / w);
        w = kThumbnailSide;
      } else {
        w = std::max(1, kThumbnailSide * w / h);
        h = kThumbnailSide;
      }
    }
  }
  int factor = 1;
  if (w > kThumbnailSide || h > kThumbnailSide)
    factor = std::max(CeilDiv(h, kThumbnailSide), CeilDiv(w, kThumbnailSide));
  const int tw = w > 0 ? CeilDiv(w, factor) : 0;
  const int th = h > 0 ? CeilDiv(h, factor) : 0;
  if (tw < 1 || th < 1) {
    c32SetDLLErrInfo(nullptr, kErrTooSmall, 0, kSourceReader, 8, 2);
    return nullptr;
  }
  KFREADREQUEST request{sizeof(KFREADREQUEST), 0, tw, th, KFREAD_PREVIEW, nullptr, nullptr};
  HBUF32 read = nullptr;
  KFREADRESULT result{};
  if (kfFileReadBuffer(const_cast<IMAGEFILEINFO*>(&info), &request, &read, &result) != KF_OK || !read)
    return nullptr;
  *palette = result.hPalette;
  *type = result.dwImageType;
  int rw = 0, rh = 0;
  buf32GetWHU(read, &rw, &rh, nullptr);
  if (rw == tw && rh == th) return read;
  // The decoder reduces by what the format allows; the rest is averaged here.
  const int size[2] = {tw, th};
  HBUF32 reduced = nullptr;
  const BOOL done = k32BufferResampleEx(size, read, &reduced, nullptr, result.hPalette, K32_RESAMPLE_AREA);
  buf32Free(read);
  return done ? reduced : nullptr;
}

// Reads a file as a new 24-bit buffer (null on failure, with the reason in
// the error record).
HBUF32 ReadFileToBuf(const char* path, long* xdpi, long* ydpi, bool thumbnail, HBUF32* mask) {
  FileData data(path);
  if (!data.info) return nullptr;
  const IMAGEFILEINFO& info = *data.info;
  if (!info.bSupported) {
    c32SetDLLErrInfo(nullptr, kErrUnrecognisedFile, 0, kSourceReader, 4, 1);
    return nullptr;
  }
  if (info.image.nImageType == static_cast<LONG>(IMGTYPE_RGBA32)) return nullptr;
  if (xdpi) *xdpi = info.image.nXResolution / kResolutionScale;
  if (ydpi) *ydpi = info.image.nYResolution / kResolutionScale;

  HBUF32 picture = nullptr;
  HPALETTE palette = nullptr;
  DWORD type = 0;
  if (info.image.nImageType != static_cast<LONG>(IMGTYPE_RGB48) && (thumbnail || IsObjectFormat(path))) {
    picture = ReadReduced(info, &palette, &type);
    if (!picture) return nullptr;
  } else {
    switch (info.image.nBitsPerPixel) {
      case 1: case 8: case 16: case 24: case 32: case 48: break;
      default:
        c32SetDLLErrInfo(nullptr, kErrUnsupportedDepth, 0, kSourceReader, 4, 2);
        return nullptr;
    }
    KFREADREQUEST request{sizeof(KFREADREQUEST), 0, 0, 0, 0, nullptr, nullptr};
    KFREADRESULT result{};
    if (kfFileReadBuffer(data.info, &request, &picture, &result) != KF_OK || !picture) return nullptr;
    palette = result.hPalette;
    type = result.dwImageType;
    if (mask && info.nExtraChannels >= 1) {
      // The file library hands the extra channel over as an 8-bit buffer.
      KFREADREQUEST alphaRequest = request;
      alphaRequest.dwFlags = KFREAD_ALPHA;
      KFREADRESULT alphaResult{};
      HBUF32 alpha = nullptr;
      if (kfFileReadBuffer(data.info, &alphaRequest, &alpha, &alphaResult) == KF_OK) *mask = alpha;
      if (alphaResult.hPalette) pal32Delete(alphaResult.hPalette);
    }
  }
  HBUF32 rgb = To24Bit(picture, type, palette);
  if (palette) pal32Delete(palette);
  if (rgb != picture) buf32Free(picture);
  if (!rgb && mask && *mask) {
    buf32Free(*mask);
    *mask = nullptr;
  }
  return rgb;
}

}  // namespace

int CBuf::Create(const char* path, HPALETTE* palette, long* xdpi, long* ydpi, void** mask) {
  (void)palette;
  Free();
  if (!path) return 0;
  if (mask) *mask = nullptr;
  if (HasGifExtension(path)) {
    CGifImageFile gif(path);
    void* image = nullptr;
    if (gif.fnReadFrameImage(0, &image, mask) == 0) m_hBuf = static_cast<HBUF32>(image);
  }
  if (!m_hBuf) {
    HBUF32 alpha = nullptr;
    m_hBuf = ReadFileToBuf(path, xdpi, ydpi, false, mask ? &alpha : nullptr);
    if (mask && alpha) *mask = alpha;
  }
  return m_hBuf ? 1 : 0;
}

int CBuf::CreateThumbnail(const char* path, HPALETTE* palette, long* xdpi, long* ydpi) {
  (void)palette;
  Free();
  if (!path) return 0;
  m_hBuf = ReadFileToBuf(path, xdpi, ydpi, true, nullptr);
  return m_hBuf ? 1 : 0;
}

int CBuf::SaveBuf(const char* path, HWND window, int dpi, const char* format) {
  (void)window;
  if (!path || !format) return 0;
  BUFINFO info{};
  DWORD type = 0;
  if (GetInfo(&info)) {
    switch (info.bitsPerPixel) {
      case 1: type = IMGTYPE_BILEVEL; break;
      case 8: type = IMGTYPE_GREY8; break;
      case 16: type = IMGTYPE_GREY16; break;
      case 24: type = IMGTYPE_RGB24; break;
      case 48: type = IMGTYPE_RGB48; break;
      default: type = 0; break;
    }
  }
  if (format[0] == '.') ++format;
  const int formatId = k32FileGetFormatID(format, 0);
  const LONG resolution = dpi * kResolutionScale;
  // Formats that store a thumbnail get one of at most 255 pixels a side: the
  // picture itself when it is that small, else a reduced copy (none when the
  // copy cannot be made).
  HBUF32 thumbnail = nullptr;
  CBuf reduced;
  if (kfFileFormatStoresThumbnail(formatId) && info.width > 0 && info.height > 0) {
    const SIZE size = ThumbnailSize(info.width, info.height);
    if (size.cx == info.width && size.cy == info.height) {
      thumbnail = m_hBuf;
    } else {
      const int target[2] = {size.cx, size.cy};
      HBUF32 copy = nullptr;
      if (k32BufferResampleEx(target, m_hBuf, &copy, nullptr, nullptr, K32_RESAMPLE_AREA))
        reduced = copy;
      thumbnail = static_cast<HBUF32>(reduced.GetBuffer());
    }
  }
  const int written = kfFileWriteBufferEx(path, formatId, m_hBuf, nullptr, type, resolution,
                                          resolution, thumbnail, nullptr, nullptr);
  if (written == KF_OK) return 1;
  if (written == KF_ABORTED) return kErrCancelled;
  return written;
}
