#include "metadata/ImageRotator.h"

#include <cstddef>

#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <thread>

#include "VmbExif/VmbExif.h"
#include "exifcarry/ExifCarry.h"
#include "files/PathUtils.h"
#include "k32Base/k32Base.h"
#include "k32Base/k32Palette.h"
#include "k32File/k32File.h"
#include "ktx/BufferCallbacks.h"
#include "ktx/ktx.h"
#include "platform/MessageBoxCodes.h"
#include "platform/TextCodec.h"

namespace metadata {

namespace {

bool IsJpegName(const std::string& path) {
  return files::HasFileExtension(path, "jpg") || files::HasFileExtension(path, "jpeg");
}

// The camera RAW format's extensions as the file library knows them.
bool HasRawExtension(const std::string& path) {
  char list[MAX_PATH] = {};
  if (!kfFileGetFormatExt(KF_FORMAT_RAW, list, 1)) return false;
  std::string_view rest(list);
  while (!rest.empty()) {
    const size_t semi = rest.find(';');
    std::string_view ext = rest.substr(0, semi);
    if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
    if (ext.starts_with("*.")) ext.remove_prefix(2);
    if (!ext.empty() && files::HasFileExtension(path, ext)) return true;
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  return false;
}

bool IsReadOnly(const std::string& path, struct stat& st) {
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

// Owns what one decoding run holds.
struct DecodeRun {
  HGLOBAL data = nullptr;
  HBUF32 source = nullptr;
  HBUF32 result = nullptr;
  HPALETTE palette = nullptr;
  ~DecodeRun() {
    if (result) buf32Free(result);
    if (source) buf32Free(source);
    if (palette) pal32Delete(palette);
    if (data) k32FileFreeFileData(data);
  }
};

// The picture's width and height from its file data; false when unknown.
bool PictureSize(const std::string& path, int& w, int& h) {
  HGLOBAL data = kfFileGetFileData(path.c_str(), nullptr);
  if (!data) return false;
  const auto* info = static_cast<const IMAGEFILEINFO*>(data);
  w = info->image.nWidth;
  h = info->image.nHeight;
  k32FileFreeFileData(data);
  return w > 0 && h > 0;
}

}  // namespace

POINT MoveSubjectLocation(POINT pt, int w, int h, int mode) {
  switch (mode) {
    case kRotate90: return {h - pt.y, pt.x};
    case kRotate180: return {w - pt.x, h - pt.y};
    case kRotate270: return {pt.y, w - pt.x};
    case kFlipTopToBottom: return {pt.x, h - pt.y};
    case kMirrorLeftToRight: return {w - pt.x, pt.y};
    default: return pt;
  }
}

int CImageRotator::RotateByDegrees(const char* path, int degrees, HWND owner) {
  switch (degrees) {
    case 90: return RotateFile(path, kRotate90, owner);
    case 180: return RotateFile(path, kRotate180, owner);
    case 270: return RotateFile(path, kRotate270, owner);
    default: return 0;
  }
}

int CImageRotator::Flip(const char* path, BOOL topToBottom, HWND owner) {
  return RotateFile(path, topToBottom ? kFlipTopToBottom : kMirrorLeftToRight, owner);
}

int CImageRotator::RotateFile(const char* cpath, int mode, HWND /*owner*/) {
  if (lastAnswer == kAnswerCancelAll) return kAnswerCancelAll;
  if (!cpath || mode < kRotate90 || mode > kMirrorLeftToRight) return 0;
  const std::string path(cpath);

  if (files::HasFileExtension(path, "kfo")) {
    m_prompts.Message(kMsgKfoRefused, path, MB_OK);
    return 0;
  }
  if (HasRawExtension(path)) {
    m_prompts.Message(kMsgRawRefused, path, MB_OK);
    return 0;
  }
  for (const char* ext : {"tpx", "kpx", "tpl"}) {
    if (files::HasFileExtension(path, ext)) {
      m_prompts.Message(kMsgProjectRefused, path, MB_OK);
      return 0;
    }
  }

  struct stat st {};
  if (IsReadOnly(path, st)) {
    if (lastAnswer != kAnswerYesToAll) {
      if (multiFile) {
        const int answer = m_prompts.AskReadOnly(path);
        if (answer == kAnswerNo) return 0;
        if (answer == kAnswerCancelAll) {
          lastAnswer = kAnswerCancelAll;
          return 0;
        }
        if (answer == kAnswerYesToAll) lastAnswer = kAnswerYesToAll;
      } else {
        const int answer = m_prompts.Message(kMsgReadOnlyQuestion, path, MB_YESNO);
        if (answer != IDYES) return answer;
      }
    }
    if (::chmod(path.c_str(), st.st_mode | S_IWUSR) != 0) {
      m_prompts.ReportLibraryError(kMsgCannotChange, path);
      lastAnswer = 0;
      return 0;
    }
  }

  // The subject location moves with the picture, measured on its size
  // before the turn.
  int w = 0, h = 0;
  const bool sized = PictureSize(path, w, h);

  if (IsJpegName(path)) {
    const BOOL ok = mode <= kRotate270
                        ? VmbExif_JpgRotate(cpath, cpath, mode == kRotate90 ? 90 : mode == kRotate180 ? 180 : 270)
                        : VmbExif_JpgFlip(cpath, cpath, mode == kFlipTopToBottom ? 1 : 0);
    if (!ok) {
      m_prompts.Message(mode <= kRotate270 ? kMsgRotateFailed : kMsgFlipFailed, path, MB_OK | MB_ICONEXCLAMATION);
      return 0;
    }
    // The turn kept every segment and turned the EXIF with the picture; the
    // XMP's orientation and size, and Photoshop's thumbnail, follow here.
    CarryMetadata(path, ReadMetadataSegments(path), true, Thumbnail::kKept);
  } else {
    RotateByDecoding(path, mode, std::time(nullptr));
  }

  CVmbExifObj exif;
  if (sized && exif.fnIsExifExist(cpath, 0)) {
    POINT pt{};
    bool changed = false;
    if (exif.fnGetInfo_SubjectLocation(pt)) {
      exif.fnSetInfo_SubjectLocation(MoveSubjectLocation(pt, w, h, mode));
      changed = true;
    }
    // A lossless turn already rewrote the EXIF block; it is written again
    // only when something in it moved.
    if (changed) exif.fnSaveFile();
  }
  return 0;
}

void CImageRotator::RotateByDecoding(const std::string& path, int mode, std::time_t start) {
  DecodeRun run;
  run.data = kfFileGetFileData(path.c_str(), nullptr);
  if (!run.data) {
    m_prompts.ReportLibraryError(kMsgCannotRead, path);
    return;
  }
  const auto* info = static_cast<const IMAGEFILEINFO*>(run.data);
  const int format = static_cast<int>(info->dwFormatId);
  if (!info->bSupported || format == KF_FORMAT_RAW) {
    m_prompts.ReportLibraryError(kMsgCannotChange, path);
    return;
  }
  // The reader marks a file it must not have written back in a flag byte
  // of the record.
  static_assert(offsetof(IMAGEFILEINFO, reserved680) == 680);
  if (static_cast<const BYTE*>(run.data)[kFileDataFlagOffset] & kFileDataRefuseBit) {
    m_prompts.ReportLibraryError(kMsgFileRefused, path);
    return;
  }
  if (info->nFrames > 1) {
    m_prompts.Message(kMsgSeveralImages, path, MB_OK);
    return;
  }
  // The writers here store no alpha channel: a picture with one is left as
  // it is rather than written back without its transparency.
  if (info->nExtraChannels > 0) {
    m_prompts.Message(kMsgAlphaLost, path, MB_OK);
    return;
  }

  KFREADREQUEST request{};
  request.cbSize = sizeof request;
  KFREADRESULT result{};
  if (kfFileReadBuffer(run.data, &request, &run.source, &result) != KF_OK || !run.source) return;
  run.palette = result.hPalette;
  const DWORD type = result.dwImageType;
  if (result.nColourSpace == KF_COLOUR_CMYK || ktx::EngineTypeOf(type) == 0 || type == IMGTYPE_GREY16 ||
      type == IMGTYPE_RGB48 || type == IMGTYPE_RGBA64) {
    m_prompts.Message(kMsgColourModeRefused, path, MB_OK);
    return;
  }

  RotateParam turn{};
  FlipParam flip{};
  TransformProgress progress{sizeof(TransformProgress), nullptr, nullptr, nullptr, nullptr};
  TransformContext ctx{};
  ctx.cbSize = sizeof ctx;
  ctx.pProgress = &progress;
  ctx.hSrc = run.source;
  ctx.nQuality = KTX_QUALITY_NEAREST;
  ctx.pCallbacks = ktx::BufferCallbacks();
  int action;
  if (mode <= kRotate270) {
    turn.dAngle = mode == kRotate90 ? 90.0 : mode == kRotate180 ? 180.0 : 270.0;
    ctx.cbParam = sizeof turn;
    ctx.pParam = &turn;
    action = KTX_ROTATE;
  } else {
    flip.nDirection = mode == kFlipTopToBottom ? 1 : 2;
    ctx.cbParam = sizeof flip;
    ctx.pParam = &flip;
    action = KTX_FLIP;
  }
  TransformError error{};
  if (TransformEffect(action, &ctx, &error) != KTX_OK || !ctx.hDest) {
    m_prompts.ReportLibraryError(0, path);
    return;
  }
  run.result = static_cast<HBUF32>(ctx.hDest);
  buf32Free(run.source);
  run.source = nullptr;

  LONG xres = info->image.nXResolution, yres = info->image.nYResolution;
  if (mode == kRotate90 || mode == kRotate270) std::swap(xres, yres);

  // The write time of the new file is always at least two seconds on, so
  // that watchers comparing times see the change.
  while (std::time(nullptr) < start + m_nSettleSeconds)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  // The photo's metadata, read before the write replaces it; the picture
  // is written turned as it showed.
  const std::string segments = ReadMetadataSegments(path);
  // The writer replaces the file in one step: a temporary file beside it,
  // flushed to disk, then renamed over it, keeping its permissions.
  // A JPEG photo keeps its own quality where the user has set none.
  KFJPEGOPTIONS jpeg{};
  kfFileGetJpegOptionsFor(path.c_str(), &jpeg);
  const int written =
      kfFileWriteBufferJpeg(path.c_str(), format, run.result, run.palette, type, xres, yres, &jpeg, nullptr, nullptr);
  if (written == KF_ABORTED) return;
  if (written != KF_OK) {
    m_prompts.Message(kMsgCannotWrite, path, MB_OK);
    return;
  }
  CarryMetadata(path, segments, true);
}

}  // namespace metadata
