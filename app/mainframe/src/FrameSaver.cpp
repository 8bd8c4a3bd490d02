/*
 * Writes one frame of an image file out as a JPEG. SaveOneFrame checks the frame number against
 * FrameCountOf, decodes that frame and encodes it with the format id and resolution of the source.
 * Failures go through Fail, which reports path and code and supplies the 0 to return.
 */
#include "mainframe/FrameSaver.h"

#include "k32Base/k32Base.h"
#include "k32Base/k32Palette.h"
#include "k32Comm/ErrorRecord.h"
#include "k32File/k32File.h"

namespace browsecmd {

namespace {

// Errors of this module for the common library's report.
constexpr int kModule = 16313;
constexpr int kErrorRead = 4005;  // the file cannot be read
constexpr int kErrorWrite = 2000;  // a file operation failed

int Fail(const std::string& path, int code) {
  c32SetDLLErrInfo(path.c_str(), code, kModule, 0, 0, __LINE__);
  return 0;
}

}  // namespace

// No data gives 0, so no frame number passes the check in SaveOneFrame; data with a count of 0 is
// taken as a single frame.
int FrameCountOf(HGLOBAL fileData) {
  if (!fileData) return 0;
  const auto* info = static_cast<const IMAGEFILEINFO*>(fileData);
  return info->nFrames > 0 ? static_cast<int>(info->nFrames) : 1;
}

int SaveOneFrame(const std::string& sourcePath, int number, HGLOBAL fileData, const std::string& outputPath) {
  const int count = FrameCountOf(fileData);
  if (number < 1 || number > count) return Fail(sourcePath, kErrorRead);
  const auto* info = static_cast<const IMAGEFILEINFO*>(fileData);
  KFREADREQUEST request{};
  request.cbSize = sizeof request;
  // Callers count frames from 1, the request from 0: frame 3 is asked for as 2.
  request.nFrame = number - 1;
  KFREADRESULT result{};
  HBUF32 buffer = nullptr;
  if (kfFileReadBuffer(fileData, &request, &buffer, &result) != KF_OK || !buffer) {
    if (buffer) buf32Free(buffer);
    // Released here as well, in case a failed read has already set it.
    if (result.hPalette) pal32Delete(result.hPalette);
    return Fail(sourcePath, kErrorRead);
  }
  KFJPEGOPTIONS jpeg{};
  kfFileGetJpegOptionsFor(sourcePath.c_str(), &jpeg);
  const int written = kfFileWriteBufferJpeg(outputPath.c_str(), static_cast<int>(info->dwFormatId), buffer,
                                            result.hPalette, result.dwImageType, info->image.nXResolution,
                                            info->image.nYResolution, &jpeg, nullptr, nullptr);
  buf32Free(buffer);
  if (result.hPalette) pal32Delete(result.hPalette);
  return written == KF_OK ? 1 : Fail(outputPath, kErrorWrite);
}

}  // namespace browsecmd
