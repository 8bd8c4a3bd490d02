#pragma once
// The viewer's commands on the shown file that the main window carries
// out: opening more pictures into the list, saving the picture in another
// file and format, the file's properties and file information, copying
// the file or the picture, renaming, turning and flipping through the
// lossless rotator, the Adjust Image tool, the picture plug-ins, the wallpaper, sending,
// uploading, opening with the desktop's program, a second viewer window,
// showing the file again, and printing the shown file. Each works on a local copy of the file that it gives back on
// every way out (written back when the tool changed it), keeps the slide
// show still while it runs, and shows the file again, decoded afresh, when
// it changed it.

#include <string>

#include "mainframeui/FrameCommands.h"
#include "mainframe/ViewerCommandRules.h"
#include "res/Vmb_Res.h"

namespace viewer {
class IViewerControl;
}

namespace viewer_cmd {
constexpr UINT kOpenMore = 10802;
constexpr UINT kSaveAs = 10803;
constexpr UINT kFileProperties = 10811;
constexpr UINT kFileInformation = 10814;
constexpr UINT kCopyFile = 10901;
constexpr UINT kCopyPicture = 10902;
constexpr UINT kRenameShown = 10904;
constexpr UINT kRotate270 = 11101;
constexpr UINT kRotate90 = 11102;
constexpr UINT kRotate180 = 11103;
constexpr UINT kFlipVertical = 11110;
constexpr UINT kFlipHorizontal = 11111;
constexpr UINT kAdjustImage = 11106;
// The picture plug-ins on the shown file: background cleaning, red-eye
// removal and the lens distortion corrector.
constexpr UINT kCleanBackground = 11107;
constexpr UINT kRedEye = 11113;
constexpr UINT kLensDistortion = 11115;
constexpr UINT kWallpaper = 11108;
constexpr UINT kUpload = 10809;
constexpr UINT kEmail = 10810;
constexpr UINT kOpenWith = 11104;
constexpr UINT kExternalViewer = 11112;
constexpr UINT kRedisplay = 11023;
// The rank dialog, and ranks 1, 2, 3 and none for the shown file.
constexpr UINT kRankDialog = 11030;
constexpr UINT kRank1 = 11031;
constexpr UINT kRankNone = 11034;
// The main window's own Adjust Image command, which runs the tool.
constexpr UINT kFrameAdjustImage = 10416;
// "Camera RAW files cannot be ..." and "Turning %s".
constexpr UINT kIdsRawRefused = res::Vmb_Res::text::RawRefused;
constexpr UINT kIdsTurning = res::Vmb_Res::text::Turning;
// No picture among the files chosen to open.
constexpr UINT kIdsNoPicture = res::Vmb_Res::text::UnknownFormat;
// The common library's "not enough memory" for a clipboard that takes nothing.
constexpr UINT kIdsClipboardFailed = 1001;
// Save As: the source cannot be decoded, the copy cannot be written, no
// name was given.
constexpr UINT kIdsNotDecoded = res::Vmb_Res::text::NotDecoded;
constexpr UINT kIdsNotWritten = res::Vmb_Res::text::RawNotWritten;
constexpr UINT kIdsNoName = res::Vmb_Res::text::NoName;
// File information: the file cannot be identified.
constexpr UINT kIdsNoFileData = res::Vmb_Res::text::NoFileData;
// The open dialog's result buffer.
constexpr int kOpenResultSize = 67600;
}  // namespace viewer_cmd

class CViewerFileCommands : public CFrameCommands {
 public:
  CViewerFileCommands(CCommandHost& frame, viewer::IViewerControl& viewer);

  // The rotator's mode for a viewer command, 0 for none.
  static int TurnModeOf(UINT id);
  // The plug-in a viewer command runs ("Barrelfix" for 11115); empty for
  // other commands.
  static std::string PluginOf(UINT id);

 private:
  bool ShownPath(std::string* path) const;
  viewerrules::ShownFile Facts() const;
  bool CanEdit() const;
  bool CanTurn() const;
  // Shows the RAW message and answers true for a camera RAW file.
  bool RefuseRaw(const std::string& path);
  void Turn(UINT id);
  void AdjustImage();
  // Runs the picture plug-in of command `id` on the shown file.
  void RunPlugin(UINT id);
  void Wallpaper();
  void Upload();
  void Email();
  void OpenWith();
  void SecondViewer();
  void SetRank(int rank);
  void RankDialog();
  void OpenMore();
  void SaveAs();
  void Properties();
  void FileInformation();
  void CopyFile();
  void CopyPicture();
  void Rename();

  viewer::IViewerControl& m_viewer;
};
