#pragma once
// What the file system's sources and the drives tell the main window.
//
// The sources report through one plain callback (OnSourceNotify) from any
// thread; every report is handled on the user-interface thread while the
// reporting thread waits for the answer, so the questions a source needs
// answered (a zip password, a zip error) are always asked there. The search
// worker's found results are throttled and wait meanwhile in the notifier's
// pending list. Drives that are mounted or unmounted reach the frame from
// the volume watcher and go through the device event filter; nothing
// happens while the frame is busy. Command 10231 rebuilds the folder tree.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "mainframeui/FrameCommands.h"
#include "mainframeui/PaneOperations.h"
#include "notify/DeviceEvents.h"
#include "notify/SourceNotify.h"
#include "platform/VolumeMonitor.h"

class CSourceEventCommands : public CFrameCommands {
 public:
  CSourceEventCommands(CCommandHost& frame, CFolderPaneOperations& folders);
  ~CSourceEventCommands() override;

  void OnFrameCreated() override;
  void OnFrameClosing() override;

  // The callback handed to every source (any thread).
  static int OnSourceNotify(int kind, int code, int value, CVfsSource* source);
  // The program's notifier: the throttle and the waiting search results.
  static CSourceNotifier& Notifier();
  // The group while the frame lives (user-interface thread only).
  static CSourceEventCommands* Instance();

  // One report on the user-interface thread; answers the source.
  int OnSourceMessage(SOURCENOTIFY& record);
  // A drive mounted or unmounted, on the user-interface thread.
  void OnMountChange(const platform::MountChange& change);
  // The same for a drive of a known kind (its kind now, for an arrival).
  void OnDriveChange(bool arrival, const std::string& root, UINT driveType);
  // Rebuilds the folder tree, keeping its place.
  void RebuildTree();

  // Asks for a zip entry's password: true with the typed text for OK. The
  // password dialog unless replaced (tests).
  std::function<bool(const std::string& entry, std::string& typed)> m_askPassword;
  // Reports handled, by kind (tests look at them).
  int HandledCount() const { return m_handled; }

 private:
  CFolderPaneOperations& m_folders;
  int OnZipReport(const SOURCENOTIFY& record);
  int OnSearchReport(const SOURCENOTIFY& record);
  int OnCameraReport(const SOURCENOTIFY& record);
  // A disc arrived: offers to add it to the disc catalog when it is not
  // catalogued yet.
  void OfferToCatalog(const std::string& root);

  CDeviceEventFilter m_devices;
  platform::VolumeMonitor m_monitor;
  int m_handled = 0;
};
