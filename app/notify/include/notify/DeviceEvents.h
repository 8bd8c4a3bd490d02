#pragma once
// What the main window does when a drive comes or goes: the volume
// watcher reports mounts and unmounts; a disc (optical drive) refreshes its
// item, returns to its root when the tree was sent to the desktop by its
// removal, and may offer to catalog it; any other drive rebuilds the tree.
// Nothing happens while a busy bracket is open.

#include <map>
#include <string>

#include "platform/WinTypes.h"

enum class DeviceEvent { Arrival, Removal };

struct DeviceActions {
  bool refreshDriveItem = false;  // refresh the drive's item without expanding
  bool returnToDrive = false;     // browse the drive's root again
  bool askCatalog = false;        // offer to add the disc to the catalog
  bool treeRemoval = false;       // the tree's handling of a removed disc
  int rebuildPosts = 0;           // times command 10231 is posted
};

// Command that rebuilds the folder tree.
constexpr UINT kCmdRebuildTree = 10231;

struct DeviceContext {
  bool idle = true;              // no busy bracket open
  bool rootSelected = false;     // the tree's selected item is its root
  bool returnFlag = false;       // the tree's removed-drive flag
  bool autoDetectCd = false;     // preference AutoDetectCDInsertedforScanCD is 1
  bool catalogExists = false;    // the disc catalog source is installed
};

class CDeviceEventFilter {
 public:
  // A drive present before the watcher started.
  void Remember(const std::string& root, UINT driveType) { m_kinds[root] = driveType; }

  // `driveType` is the kind the drive reports now (for a removal the drive
  // is gone, so the kind remembered at its arrival decides).
  DeviceActions OnEvent(DeviceEvent event, const std::string& root, UINT driveType, const DeviceContext& ctx);

 private:
  std::map<std::string, UINT> m_kinds;
};
