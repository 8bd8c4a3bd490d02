#pragma once
// The main window's commands on the photos' own data: collapsing the chosen
// sub-folders into the shown folder (10507), reading the EXIF dates of the
// folder and sorting by them once (10509), clearing the read-only state of
// the chosen files (10510) and giving the chosen pictures the file times of
// their EXIF date (10511).

#include "mainframeui/FrameCommands.h"
#include "res/Vmb_Res.h"

namespace photocmd {
constexpr UINT kCollapse = 10507;
constexpr UINT kReadExifDates = 10509;
constexpr UINT kClearReadOnly = 10510;
constexpr UINT kTimesFromExif = 10511;
constexpr UINT kAskTimesFailed = 25155;
constexpr UINT kMsgFilesChanged = res::Vmb_Res::text::FilesChanged;
}  // namespace photocmd

class CPhotoDataCommands : public CFrameCommands {
 public:
  CPhotoDataCommands(CBrowseSession& session, CCommandWindow& window);

 private:
  void Collapse();
  void ReadExifDates();
  void ClearReadOnly();
  void TimesFromExif();
};
