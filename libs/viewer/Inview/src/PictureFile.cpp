#include "PictureFile.h"

#include <algorithm>
#include <cstring>

#include "k32File/k32File.h"
#include "platform/TextCodec.h"
#include "vmbBuf/vmbBuf.h"

namespace inview {

void FileDataFree::operator()(void* p) const {
  if (p) k32FileFreeFileData(p);
}

bool IsAniName(const std::string& path) {
  return path.size() >= 4 && platform::EqualsNoCase(std::string_view(path).substr(path.size() - 4), ".ani");
}

bool ReadFacts(const void* data, PictureFacts& facts) {
  const auto* info = static_cast<const IMAGEFILEINFO*>(data);
  if (!info) return false;
  facts = PictureFacts{};
  facts.formatId = static_cast<int>(info->dwFormatId);
  std::memcpy(facts.shortName, info->szFormatName, sizeof facts.shortName);
  facts.shortName[sizeof facts.shortName - 1] = 0;
  facts.hasInfo = info->bSupported != 0;
  facts.fileSize = info->dwFileSize;
  static const int rawId = k32FileGetFormatID("RAW", 0);
  facts.raw = rawId != 0 && facts.formatId == rawId && info->raw.nWidth > 0;
  const KFIMAGEGROUP& g = facts.raw ? info->raw : info->image;
  facts.bitsPerPixel = g.nBitsPerPixel;
  facts.width = g.nWidth;
  facts.height = g.nHeight;
  facts.dataType = g.nImageType;
  facts.xResolution = g.nXResolution;
  facts.yResolution = g.nYResolution;
  facts.pageCount = std::max<LONG>(info->nFrames, 1);
  return true;
}

int OpenPictureFile(const std::string& path, FileData& data, PictureFacts& facts) {
  data.reset();
  if (kfFileGetFileFmtNum() <= 0) return DECODE_NO_FORMATS;
  if (path.empty() || path.size() >= MAX_PATH) return DECODE_UNREADABLE;
  char name[8] = {};
  FileData got(kfFileGetFileData(path.c_str(), name));
  if (!got) return DECODE_UNREADABLE;
  if (!ReadFacts(got.get(), facts) || !facts.hasInfo) return DECODE_NO_PICTURE_INFO;
  if (facts.width <= 0 || facts.height <= 0) return DECODE_NO_PICTURE_INFO;
  data = std::move(got);
  return DECODE_OK;
}

namespace {

struct StopContext {
  const StopTest* stop;
};

int Continue(int, void* context) {
  const auto* c = static_cast<const StopContext*>(context);
  return (*c->stop && (*c->stop)()) ? 0 : 1;
}

int ContinueVmb(int percent, void* context) { return Continue(percent, context); }

}  // namespace

int ReadPage(void* data, const PictureFacts& facts, int page, const StopTest& stop, Buffer& out,
             ReadingProgress* progress) {
  out.reset();
  WatchRows watch(progress);
  if (!data) return DECODE_UNREADABLE;
  switch (facts.bitsPerPixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: case 48: case 64:
      break;
    default:
      return DECODE_NO_PICTURE_INFO;
  }
  StopContext context{&stop};
  HBUF32 raw = nullptr;
  HPALETTE palette = nullptr;
  DWORD type = 0;
  // 48-bit RGB is shown by its high bytes: readers that can deliver those
  // while reading save a second pass over twice the memory.
  if (page <= 1 && static_cast<const IMAGEFILEINFO*>(data)->nColourSpace == KF_COLOUR_CMYK) {
    int stopped = 0;
    raw = gfnReadFileToBuffer(data, &palette, &type, &stopped, ContinueVmb,
                              reinterpret_cast<INT_PTR>(&context));
    if (!raw) return stopped ? DECODE_ABORTED : DECODE_UNREADABLE;
  } else {
    KFREADREQUEST request{sizeof(KFREADREQUEST), std::max(page, 1) - 1, 0, 0, KFREAD_RGB24, Continue, &context};
    KFREADRESULT result{};
    const int rc = kfFileReadBuffer(data, &request, &raw, &result);
    if (rc == KF_ABORTED) return DECODE_ABORTED;
    if (rc != KF_OK || !raw) return DECODE_UNREADABLE;
    palette = result.hPalette;
    type = result.dwImageType;
  }
  Palette paletteGuard(palette);
  Buffer picture = ToRgb24(Buffer(raw), palette, type);
  if (!picture) return DECODE_NO_MEMORY;
  if (stop && stop()) return DECODE_ABORTED;
  out = std::move(picture);
  return DECODE_OK;
}

}  // namespace inview
