#include <cstring>

#include "Commands.h"
#include "FrontEnd.h"
#include "K32VIDEO/Writers.h"
#include "k32Comm/ErrorRecord.h"
#include "vmbvideo/VideoSave.h"

namespace vmbvideo::ui {

namespace {

// The formats the save offers: those with pictures that can be written.
DWORD WritableVideoFormats() {
  static DWORD mask = [] {
    DWORD bits = 0;
    for (int i = 0; i < kVideoGetFileFmtNum(); ++i) {
      KVIDEOFORMATINFO format{};
      if (kVideoGetFormatInfo(i, &format) && (format.dwFlags & KVF_VIDEO) &&
          k32video::WriterForExtension(format.szExt))
        bits |= format.dwFormatBit;
    }
    return bits;
  }();
  return mask;
}

}  // namespace

int ConvertVideo(HWND owner, const std::string& path, int& /*mail*/, std::string& output) {
  KVIDEOFILEINFO source;
  if (ReadFileInfo(path, source) != 1 || !source.bHasVideo || source.nFrames == 0) {
    if (!c32IsReportableError(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr)))
      c32SetDLLErrInfo(path.c_str(), kErrUnsupported, kErrorModule, 16013, 1, 0);
    ReportVideoError(owner, 0);
    return kSaveFailed;
  }
  KVIDEOSAVEINFO save{};
  FillSaveFromSource(save, source);
  KVIDEOSAVEDLG request{};
  request.dwFormatMask = WritableVideoFormats();
  request.pszInitialName = path.c_str();
  request.pSaveInfo = &save;
  request.nFormatIndex = save.nFormatIndex;
  request.dwStructSize = 88;
  const int chosen = kVideoGetSaveFileName(owner, &request);
  if (chosen == 0) return kSaveCancelled;
  if (chosen < 0) {
    ReportVideoError(owner, 0);
    return kSaveFailed;
  }
  if (!source.bHasAudio) save.bAudio = 0;
  const int result = RunInWaitDialog(WindowOf(owner), Text(32781), Text(32782), [&](const SaveProgress& progress) {
    return ConvertSave(source, save, progress);
  });
  kVideoFreeSaveFileInfo(&save);
  if (result == kSaveFailed) ReportVideoError(owner, 0);
  if (result == kSaveDone) output = save.szFileName;
  return result;
}

}  // namespace vmbvideo::ui
