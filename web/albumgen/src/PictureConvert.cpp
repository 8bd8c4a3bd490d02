/*
 * Reads picture files through the k32File and gfn routines and gives back their size, packed
 * three-byte pixels for a preview, or a rewritten copy fitted to a side and byte limit. The file
 * data is opened first and its header consulted before pixels are decoded. ScaledSize does the
 * arithmetic for the conversion, while the preview fits its own box. No state is kept here between
 * calls, and file data and pixel buffers are released on every return.
 */
#include "albumgen/PictureConvert.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "albumgen/AlbumTextIds.h"
#include "k32Base/OwnedHandles.h"
#include "k32File/k32File.h"
#include "platform/Paths.h"
#include "vmbBuf/vmbBuf.h"

namespace albumgen {

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Gives -1 when the file cannot be examined; that is never above a positive byte limit, so it ends
// the quality loop in ConvertPicture.
int64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

struct FileData {
  HGLOBAL h = nullptr;
  ~FileData() {
    if (h) k32FileFreeFileData(h);
  }
};

}  // namespace

// A picture within maxSide both ways keeps its size, as does any picture when maxSide is zero or
// less. Otherwise the longer side becomes maxSide: 900 x 1200 at 96 gives 96 * 900 / 1200 = 72 by
// 96. With sameHeight the height is always the side that is set, so 1600 x 1200 gives 128 x 96 and
// the width may pass maxSide.
void ScaledSize(int w, int h, int maxSide, bool sameHeight, int& outW, int& outH) {
  outW = w;
  outH = h;
  if (maxSide <= 0 || w <= 0 || h <= 0 || (w <= maxSide && h <= maxSide)) return;
  const int64_t m = maxSide;
  if (sameHeight || w <= h) {
    outH = maxSide;
    outW = static_cast<int>(m * w / h);
  } else {
    outW = maxSide;
    outH = static_cast<int>(m * h / w);
  }
  // The division rounds down: 3000 x 2 at 100 would otherwise get a height of 0.
  outW = std::max(outW, 1);
  outH = std::max(outH, 1);
}

bool ReadPictureSize(const std::string& path, int& w, int& h) {
  FileData data{kfFileGetFileData(path.c_str(), nullptr)};
  if (!data.h) return false;
  const auto* info = static_cast<const IMAGEFILEINFO*>(static_cast<void*>(data.h));
  if (!info->bSupported) return false;
  w = info->image.nWidth;
  h = info->image.nHeight;
  return w > 0 && h > 0;
}

bool IsTextureFile(const std::string& path) {
  const std::string ext = Lower(std::string(platform::PathExtension(path)));
  return ext == "jpg" || ext == "jpeg" || ext == "gif";
}

bool ReadPreviewPicture(const std::string& path, int maxW, int maxH, std::vector<uint8_t>& rgb, int& w,
                        int& h) {
  FileData data{kfFileGetFileData(path.c_str(), nullptr)};
  if (!data.h) return false;
  const auto* info = static_cast<const IMAGEFILEINFO*>(static_cast<void*>(data.h));
  if (!info->bSupported || info->image.nWidth <= 0 || info->image.nHeight <= 0) return false;
  // The picture's proportions inside the box.
  int nw = info->image.nWidth, nh = info->image.nHeight;
  // The tighter of the two ratios wins, and nothing is enlarged: 1600 x 1200 in a 400 x 150 box
  // has ratios 0.25 and 0.125 and becomes 200 x 150.
  if (maxW > 0 && maxH > 0 && (nw > maxW || nh > maxH)) {
    const double scale = std::min(static_cast<double>(maxW) / nw, static_cast<double>(maxH) / nh);
    nw = std::max(1, static_cast<int>(nw * scale));
    nh = std::max(1, static_cast<int>(nh * scale));
  }
  k32base::OwnedPalette palette;
  DWORD type = 0;
  int aborted = 0;
  k32base::OwnedBuffer buffer(gfnGetPreviewImage(data.h, nw, nh, nullptr, &palette.handle, &type, &aborted));
  if (!buffer) return false;
  if (type != 2) {
    // The converter gets the handle's address and may replace it, so ownership is given up first
    // and taken back before the result is checked.
    HBUF32 b = buffer.release();
    const bool ok = gfnConvertDataType(&b, &palette.handle, type, 2) != 0;
    buffer.reset(b);
    if (!ok) return false;
  }
  int bytesPerPixel = 0;
  // The decoded buffer's own size counts from here on; it need not equal the nw x nh asked for.
  buf32GetWHU(buffer.get(), &w, &h, &bytesPerPixel);
  if (w <= 0 || h <= 0 || bytesPerPixel != 3) return false;
  rgb.resize(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    const BYTE* row = buf32PointAddr(buffer.get(), 0, y);
    if (!row) return false;
    std::copy(row, row + static_cast<size_t>(w) * 3, rgb.begin() + static_cast<ptrdiff_t>(y) * w * 3);
  }
  return true;
}

bool ConvertPicture(const std::string& source, const std::string& target, int maxSide,
                    int64_t maxBytes, bool sameHeight, const PictureMessage& message) {
  auto fail = [&](unsigned id, const std::string& path) {
    if (message) message(id, path);
    return false;
  };
  char format[16] = {};
  FileData data{kfFileGetFileData(source.c_str(), format)};
  if (!data.h) return fail(kTextCannotRead, source);
  const std::string formatName = Lower(format);
  // The maker's object and template files hold no picture of their own.
  for (const char* refused : {"kfo", "tpx", "kpx", "tpl"})
    if (formatName == refused) return fail(kTextCannotConvert, source);

  // The size the picture gets, from the file's own size; a picture made
  // smaller is read reduced while it is decoded (JPEG's scaled decoding),
  // never smaller than the box, and then fitted exactly.
  const auto* info = static_cast<const IMAGEFILEINFO*>(static_cast<void*>(data.h));
  int nw = info->image.nWidth, nh = info->image.nHeight;
  ScaledSize(info->image.nWidth, info->image.nHeight, maxSide, sameHeight, nw, nh);
  // Without usable header sizes the picture is read whole, and its target size is worked out again
  // from the decoded buffer.
  const bool reduce = info->bSupported && info->image.nWidth > 0 && info->image.nHeight > 0 &&
                      (nw < info->image.nWidth || nh < info->image.nHeight);
  k32base::OwnedPalette palette;
  DWORD type = 0;
  int aborted = 0;
  k32base::OwnedBuffer buffer(
      reduce ? gfnGetPreviewImage(data.h, nw, nh, nullptr, &palette.handle, &type, &aborted)
             : gfnReadFileToBuffer(data.h, &palette.handle, &type, nullptr, nullptr, 0));
  if (!buffer) return fail(kTextCannotDecode, source);
  if (type != 1) {
    HBUF32 b = buffer.release();
    const bool ok = gfnConvertDataType(&b, &palette.handle, type, 2) != 0;
    buffer.reset(b);
    if (!ok) return fail(kTextCannotConvert, source);
    type = 2;
  }
  int w = 0, h = 0, bpp = 0;
  buf32GetWHU(buffer.get(), &w, &h, &bpp);
  if (!reduce) ScaledSize(w, h, maxSide, sameHeight, nw, nh);
  if (nw != w || nh != h) {
    HBUF32 b = buffer.release();
    const bool ok = gfnResampleImage(&b, &palette.handle, type, nw, nh, GFN_RESAMPLE_AREA) != 0;
    buffer.reset(b);
    if (!ok) return fail(kTextCannotConvert, source);
  }
  const std::string ext = Lower(std::string(platform::PathExtension(target)));
  const std::string bare = !ext.empty() && ext[0] == '.' ? ext.substr(1) : ext;
  const int formatId = k32FileGetFormatID(bare.c_str(), 0);
  if (!formatId) return fail(kTextCannotWrite, target);
  const bool jpeg = bare == "jpg" || bare == "jpeg";
  KFJPEGOPTIONS options{};
  kfFileGetJpegOptions(&options);
  auto write = [&]() {
    // The quality goes with this write only: the shared setting stays.
    return kfFileWriteBufferJpeg(target.c_str(), formatId, buffer.get(), palette.handle, type, 0, 0,
                                 jpeg ? &options : nullptr, nullptr, nullptr) == KF_OK;
  };
  if (!write()) return fail(kTextCannotWrite, target);
  if (jpeg && maxBytes > 0) {
    // Each pass writes the target again from the same decoded buffer, so losses do not add up. A
    // quality of 75 goes down through 70, 65 and 60 to 55 and stops there. The byte limit is an
    // aim: a file still above it at the end counts as success.
    while (FileSize(target) > maxBytes && options.nQuality >= 56) {
      options.nQuality -= 5;
      if (!write()) return fail(kTextCannotWrite, target);
    }
  }
  return true;
}

}  // namespace albumgen
