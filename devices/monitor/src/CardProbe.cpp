/*
 * Finds mounted volumes with a picture folder and reports those that arrive after the probe was
 * built. The probe asks its roots function for the mounted paths once on construction, to remember
 * cards already in place, and again on every Detect, which compares the fresh list with the
 * remembered set. MountedVolumeRoots builds such a list from GIO's mounts and an environment
 * variable.
 */
#include "monitor/CardProbe.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace monitor {

const char kCardArrivalEvent[] = "MemoryCardArrival";

std::string DcimFolderOf(const std::string& root) {
  // The error_code overload makes a missing or unreadable path count as "no folder" instead of
  // throwing.
  std::error_code ec;
  // Cameras write "DCIM"; some readers mount the card with lower-case names.
  for (const char* name : {"DCIM", "dcim"}) {
    const std::filesystem::path dcim = std::filesystem::path(root) / name;
    if (std::filesystem::is_directory(dcim, ec)) return dcim.string();
  }
  return {};
}

CCardProbe::CCardProbe(RootsFn roots) : m_roots(std::move(roots)) {
  for (const std::string& root : m_roots())
    if (!DcimFolderOf(root).empty()) m_known.insert(root);
}

bool CCardProbe::Detect(CardDetectInfo& info) {
  const std::vector<std::string> roots = m_roots();
  // A card that went away (or lost its picture folder) counts as new when it
  // comes back.
  std::erase_if(m_known, [&](const std::string& root) {
    return std::find(roots.begin(), roots.end(), root) == roots.end() || DcimFolderOf(root).empty();
  });
  for (const std::string& root : roots) {
    if (m_known.count(root)) continue;
    std::string dcim = DcimFolderOf(root);
    if (dcim.empty()) continue;
    // Only the card being returned is remembered: with two arrivals, the next call still finds the
    // second.
    m_known.insert(root);
    info.dcimPath = std::move(dcim);
    info.eventName = kCardArrivalEvent;
    return true;
  }
  return false;
}

std::vector<std::string> MountedVolumeRoots() {
  std::vector<std::string> out;
  GVolumeMonitor* volumes = g_volume_monitor_get();
  GList* mounts = g_volume_monitor_get_mounts(volumes);
  for (GList* item = mounts; item; item = item->next) {
    GFile* root = g_mount_get_root(G_MOUNT(item->data));
    // Null for a mount with no local path; it is skipped.
    if (char* path = g_file_get_path(root)) {
      out.emplace_back(path);
      g_free(path);
    }
    g_object_unref(root);
  }
  g_list_free_full(mounts, g_object_unref);
  g_object_unref(volumes);
  if (const char* extra = std::getenv("VMB_CARD_MOUNTS")) {
    const std::string list = extra;
    size_t start = 0;
    while (start <= list.size()) {
      const size_t end = list.find(';', start);
      std::string one = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
      // Empty pieces are dropped, so "/a;;/b;" adds "/a" and "/b".
      if (!one.empty()) out.push_back(std::move(one));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return out;
}

}  // namespace monitor
