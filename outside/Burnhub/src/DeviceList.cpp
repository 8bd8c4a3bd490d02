/*
 * Holds the one list of devices that the process shares. Burners come from a library scan, made at
 * the first request and again on demand, while file drives are added and removed by name. The
 * mutex guards the lists but is not held during a scan, and callers get copies that stay usable
 * after later changes.
 */
#include "DeviceList.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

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

// For example, an sr0 node with device number 2816 gives "sr0:2816;". A folder that cannot be read
// gives an empty text.
std::string DeviceList::OpticalDrives(const std::string& folder) {
  std::vector<std::string> nodes;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The length test rejects a bare "sr", which the digit test alone would let through.
    if (name.size() < 3 || name.compare(0, 2, "sr") != 0 ||
        !std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    struct stat st {};
    const auto device = ::stat(it->path().c_str(), &st) == 0 ? static_cast<unsigned long long>(st.st_rdev) : 0ull;
    nodes.push_back(name + ":" + std::to_string(device));
  }
  // Directory order is not fixed; sorting keeps the text equal while the drives are the same.
  std::sort(nodes.begin(), nodes.end());
  std::string all;
  for (const std::string& n : nodes) all += n + ";";
  return all;
}

void DeviceList::RescanIfChanged() {
  {
    std::lock_guard lock(mutex_);
    // Before the first scan there is nothing to compare, and Drives will scan anyway.
    if (!scanned_ || OpticalDrives() == seen_) return;
    if (std::any_of(burners_.begin(), burners_.end(), [](const auto& d) { return d->IsBusy(); })) return;
  }
  // Called after the lock is gone, because Rescan takes the same non-recursive mutex.
  Rescan();
}

void DeviceList::Rescan() {
  // Taken before the scan, so a drive that appears during it makes the next comparison differ and
  // brings another look.
  const std::string seen = OpticalDrives();
  std::vector<std::shared_ptr<Drive>> found;
  for (const FoundDrive& d : ScanLibburnDrives()) {
    found.push_back(
        std::make_shared<LibburnDrive>("<" + d.address + "> " + d.vendor + " " + d.product, d.address, d.bufferKb));
  }
  std::lock_guard lock(mutex_);
  burners_ = std::move(found);
  seen_ = seen;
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
    // A path that is just "stdio:", 6 characters, names no target.
    if (path.size() == sizeof kStdioPrefix - 1) return E_INVALIDARG;
    drive = std::make_shared<LibburnDrive>(name, path);
  } else {
    drive = std::make_shared<FileDrive>(name, path, flags, capacity);
  }
  std::lock_guard lock(mutex_);
  // Names must be unique across burners, file drives and the image drive, since RemoveFileDrive
  // finds entries by name.
  const auto taken = [&](const std::shared_ptr<Drive>& d) { return d->Name() == name; };
  if (std::any_of(files_.begin(), files_.end(), taken) || std::any_of(burners_.begin(), burners_.end(), taken) ||
      taken(image_)) {
    return BURN_E_BUSY;
  }
  files_.push_back(std::move(drive));
  return S_OK;
}

// Looks through the added drives alone. S_FALSE means no such name, and anyone still holding the
// removed drive can go on using it.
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
  all.push_back(image_);
  return all;
}

}  // namespace burnhub
