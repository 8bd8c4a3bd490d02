/*
 * Finds the machine's optical drives and reads the volume record of the disc in one of them.
 * Callers go through Current, which gives the built-in object unless another was set.
 */
#include "vfscatalog/DiscDrives.h"

#include <atomic>
#include <cstring>

#include "platform/Volumes.h"

namespace {
std::atomic<CDiscDrives*> g_current{nullptr};
}  // namespace

std::vector<std::string> CDiscDrives::ListDrives() {
  std::vector<std::string> roots;
  for (const platform::VolumeInfo& v : platform::ListVolumes())
    if (v.driveType == DRIVE_CDROM) roots.push_back(v.root);
  return roots;
}

// A label HOLIDAY at /media/cd gives "HOLIDAY (/media/cd)"; without a label the bare root is
// shown.
std::string CDiscDrives::DisplayName(const std::string& root) {
  platform::VolumeInfo v;
  if (!platform::QueryVolume(root, v) || v.label.empty()) return root;
  return v.label + " (" + root + ")";
}

bool CDiscDrives::ReadVolume(const std::string& root, VOLUMEINFO* out) {
  if (!out) return false;
  char label[256] = {}, fsName[256] = {};
  DWORD serial = 0, maxComponent = 0, flags = 0;
  if (!GetVolumeInformationA(root.c_str(), label, sizeof label, &serial, &maxComponent, &flags, fsName,
                             sizeof fsName))
    return false;
  // Whole fields are copied, so a long label is cut and needs its terminator set by hand.
  std::memcpy(out->VolumeName, label, sizeof out->VolumeName);
  std::memcpy(out->FileSystemName, fsName, sizeof out->FileSystemName);
  out->VolumeName[sizeof out->VolumeName - 1] = '\0';
  out->FileSystemName[sizeof out->FileSystemName - 1] = '\0';
  out->SerialNumber = serial;
  out->MaxComponentLength = maxComponent;
  out->FileSystemFlags = flags;
  return true;
}

// A chosen object is not owned, so it has to live until SetCurrent replaces it.
CDiscDrives& CDiscDrives::Current() {
  static CDiscDrives machine;
  CDiscDrives* chosen = g_current.load();
  return chosen ? *chosen : machine;
}

void CDiscDrives::SetCurrent(CDiscDrives* drives) { g_current.store(drives); }
