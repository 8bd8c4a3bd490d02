#include "DeviceList.h"

#include <algorithm>

#include "FileDrive.h"
#include "LibburnDrive.h"

namespace burnhub {

namespace {
constexpr char kStdioPrefix[] = "stdio:";
}

DeviceList& DeviceList::Instance() {
  static DeviceList list;
  return list;
}

void DeviceList::Rescan() {
  std::vector<std::shared_ptr<Drive>> found;
  for (const FoundDrive& d : ScanLibburnDrives()) {
    found.push_back(
        std::make_shared<LibburnDrive>("<" + d.address + "> " + d.vendor + " " + d.product, d.address, d.bufferKb));
  }
  std::lock_guard lock(mutex_);
  burners_ = std::move(found);
  scanned_ = true;
}

void DeviceList::ScanOnce() {
  {
    std::lock_guard lock(mutex_);
    if (scanned_) return;
  }
  Rescan();
}

HRESULT DeviceList::AddFileDrive(const std::string& name, const std::string& path, DWORD flags, DWORD capacity) {
  if (name.empty() || path.empty()) return E_INVALIDARG;
  std::shared_ptr<Drive> drive;
  if (path.rfind(kStdioPrefix, 0) == 0) {
    if (path.size() == sizeof kStdioPrefix - 1) return E_INVALIDARG;
    drive = std::make_shared<LibburnDrive>(name, path);
  } else {
    drive = std::make_shared<FileDrive>(name, path, flags, capacity);
  }
  std::lock_guard lock(mutex_);
  const auto taken = [&](const std::shared_ptr<Drive>& d) { return d->Name() == name; };
  if (std::any_of(files_.begin(), files_.end(), taken) || std::any_of(burners_.begin(), burners_.end(), taken)) {
    return BURN_E_BUSY;
  }
  files_.push_back(std::move(drive));
  return S_OK;
}

HRESULT DeviceList::RemoveFileDrive(const std::string& name) {
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(files_.begin(), files_.end(), [&](const auto& d) { return d->Name() == name; });
  if (it == files_.end()) return S_FALSE;
  files_.erase(it);
  return S_OK;
}

std::vector<std::shared_ptr<Drive>> DeviceList::Drives() {
  ScanOnce();
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<Drive>> all = burners_;
  all.insert(all.end(), files_.begin(), files_.end());
  return all;
}

}  // namespace burnhub
