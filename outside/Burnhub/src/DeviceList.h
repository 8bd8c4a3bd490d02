#pragma once
// The process's devices: the burners found on the system, the drives that
// are files, added by name, and the image file drive, always last. Every
// enumerator object sees the same list.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Drive.h"
#include "ImageFileDrive.h"

namespace burnhub {

class DeviceList {
 public:
  static DeviceList& Instance();

  // Looks for burners again (once before the first use).
  void Rescan();
  // Looks again when the system's optical drives are not those of the last
  // look (a burner was plugged in or out) and no burner is burning or
  // erasing; the recording library must not scan while a drive is in use.
  void RescanIfChanged();
  // The optical drive nodes ("sr" and a number) of `folder` with their
  // device numbers, as one text that changes when a drive comes or goes.
  static std::string OpticalDrives(const std::string& folder = "/dev");
  HRESULT AddFileDrive(const std::string& name, const std::string& path, DWORD flags, DWORD capacity);
  HRESULT RemoveFileDrive(const std::string& name);
  std::vector<std::shared_ptr<Drive>> Drives();

 private:
  void ScanOnce();
  std::mutex mutex_;
  bool scanned_ = false;
  std::string seen_;  // OpticalDrives() at the last look
  std::vector<std::shared_ptr<Drive>> burners_;
  std::vector<std::shared_ptr<Drive>> files_;
  const std::shared_ptr<ImageFileDrive> image_ = std::make_shared<ImageFileDrive>();
};

}  // namespace burnhub
