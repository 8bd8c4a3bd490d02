/*
 * Finds the burn device behind a folder and fills in what is known of its medium. The folder is
 * first matched to a mounted volume, whose device name then picks the entry in the burn device
 * list. When a step before the drive query fails, the facts stay as the caller set them, and no
 * error is reported.
 */
#include "kdvdrec/recorder/BurnDriveLookup.h"

#include "burnhub/BurnInterfaces.h"
#include "kdvdrec/image/DriveFacts.h"
#include "platform/Volumes.h"

namespace kdvdrec {

// The deepest mount wins. For "/media/disc/VIDEO", both "/" and "/media/disc/" hold the folder,
// and 12 characters beat 1.
std::string BurnDriveLookup::DriveOf(const std::string& folder) {
  std::string device;
  std::size_t longest = 0;
  for (const platform::VolumeInfo& volume : platform::ListVolumes()) {
    std::string root = volume.root;
    if (root.empty()) continue;
    // The closing slash keeps "/media/disc" from claiming "/media/disc2".
    if (root.back() != '/') root += '/';
    const bool holds = folder.compare(0, root.size(), root) == 0 || folder + "/" == root;
    if (holds && root.size() > longest) {
      longest = root.size();
      device = volume.device;
    }
  }
  return device;
}

void BurnDriveLookup::Lookup(const std::string& folder, DiscDriveFacts* facts) {
  if (facts == nullptr) return;
  const std::string device = DriveOf(folder);
  if (device.empty()) return;
  // The brackets make the match exact: "<sr1>" does not match a name that starts with "<sr10>".
  const std::string prefix = "<" + device + ">";
  burnhub::IBurnDeviceEnum* devices = nullptr;
  if (FAILED(CoCreateInstance(burnhub::CLSID_BurnDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                              burnhub::IBurnDeviceEnum::Iid(), reinterpret_cast<void**>(&devices)))) {
    return;  // the open goes on without drive facts
  }
  LONG count = 0;
  devices->GetDeviceCount(&count);
  for (LONG i = 0; i < count; ++i) {
    char name[256] = {};
    if (FAILED(devices->GetDeviceName(i, name, sizeof name))) continue;
    if (std::string(name).compare(0, prefix.size(), prefix) != 0) continue;
    IUnknown* object = nullptr;
    if (FAILED(devices->GetDevice(i, &object)) || object == nullptr) break;
    burnhub::IBurnDevice* drive = nullptr;
    if (SUCCEEDED(object->QueryInterface(burnhub::IBurnDevice::Iid(), reinterpret_cast<void**>(&drive)))) {
      DWORD flags = 0, capacity = 0;
      drive->GetMediaInfo(&flags, &capacity);
      facts->mediaFlags = flags;
      facts->capacity = capacity;
      facts->recordable = RecordableCapacity(flags, capacity);
      if (CanWriteInPlace(flags)) {
        burnhub::IBurnRandomAccess* access = nullptr;
        if (SUCCEEDED(object->QueryInterface(burnhub::IBurnRandomAccess::Iid(), reinterpret_cast<void**>(&access)))) {
          // The reference passes to the facts and is therefore not released here.
          facts->drive = access;
        }
      }
      drive->Release();
    }
    object->Release();
    break;
  }
  devices->Release();
}

}  // namespace kdvdrec
