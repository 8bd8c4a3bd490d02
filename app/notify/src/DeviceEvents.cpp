#include "notify/DeviceEvents.h"

#include "platform/Volumes.h"

DeviceActions CDeviceEventFilter::OnEvent(DeviceEvent event, const std::string& root, UINT driveType,
                                          const DeviceContext& ctx) {
  DeviceActions actions;
  UINT kind = driveType;
  if (event == DeviceEvent::Arrival) {
    m_kinds[root] = driveType;
  } else if (auto it = m_kinds.find(root); it != m_kinds.end()) {
    kind = it->second;
    m_kinds.erase(it);
  }
  if (!ctx.idle) return actions;
  if (kind == DRIVE_CDROM) {
    if (event == DeviceEvent::Arrival) {
      actions.refreshDriveItem = true;
      actions.returnToDrive = ctx.rootSelected && ctx.returnFlag;
      actions.askCatalog = ctx.autoDetectCd && ctx.catalogExists;
    } else {
      actions.treeRemoval = true;
    }
    return actions;
  }
  // Every mount point is a drive here, so any other drive that comes or
  // goes changes the tree's drives.
  if (kind != DRIVE_UNKNOWN) actions.rebuildPosts = 2;
  return actions;
}
