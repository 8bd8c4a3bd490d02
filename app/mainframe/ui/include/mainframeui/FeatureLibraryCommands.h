#pragma once
// The commands that hand their work to feature libraries loaded by name from
// the program folder when they run: the web site download (10610, the
// "download" library, held while its run goes on and answered through
// message 1226) and the video front end's dialogs (10721-10728, the
// "vmbVideo" library, freed after each call).

#include <string>

#include "mainframeui/FrameCommands.h"
#include "mainframeui/PaneOperations.h"
#include "platform/WinTypes.h"
#include "platform/uiframe/CmdUICache.h"

class CCmdUI;

namespace featurelib {

constexpr UINT kCmdWebDownload = 10610;
constexpr UINT kCmdVideoCapture = 10721;
constexpr UINT kCmdStillCapture = 10722;
constexpr UINT kCmdConvertVideo = 10723;
constexpr UINT kCmdConvertVideoMail = 10724;
constexpr UINT kCmdTrimVideo = 10725;
constexpr UINT kCmdCapturePlugin = 10726;
constexpr UINT kCmdTrimVideoClips = 10728;
// The downloader's notification (its codes: CMainFrame::OnDownloadNotify).
constexpr UINT kMsgDownloadNotify = 0x4CA;

constexpr char kDownloadLibrary[] = "download.dll";
constexpr char kVideoLibrary[] = "vmbVideo.dll";

}  // namespace featurelib

class CFeatureLibraryCommands : public CFrameCommands {
 public:
  CFeatureLibraryCommands(CCommandHost& frame, CListOperations& list);
  ~CFeatureLibraryCommands() override;

  // A library file to load in place of the program folder's `name`; for
  // tests (empty: the program's own).
  static void UseLibraryPath(const std::string& name, const std::string& path);

  void OnFolderShown(const std::string& folder) override;
  void OnSelectionChanged() override;
  void OnFrameClosing() override;

  void WebDownload();
  LRESULT OnDownloadNotify(WPARAM code, LPARAM value);
  bool DownloadRunning() const { return m_download != nullptr; }

  void VideoCommand(UINT command);

 private:
  CListOperations& m_list;
  void StopDownloadSteps();
  void UpdateConvert(CCmdUI* ui);
  void UpdateTrim(CCmdUI* ui);

  HMODULE m_download = nullptr;
  CCmdUICache m_cache;
};

CFeatureLibraryCommands* FindFeatureLibraryCommands(CCommandHost& frame);
