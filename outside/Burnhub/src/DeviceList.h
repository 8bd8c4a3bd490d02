#pragma once
// The process's devices: the burners found on the system and the drives
// that are files, added by name. Every enumerator object sees the same list.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Drive.h"

namespace burnhub {

class DeviceList {
 public:
  static DeviceList& Instance();

  // Looks for burners again (once before the first use).
  void Rescan();
  HRESULT AddFileDrive(const std::string& name, const std::string& path, DWORD flags, DWORD capacity);
  HRESULT RemoveFileDrive(const std::string& name);
  std::vector<std::shared_ptr<Drive>> Drives();

 private:
  void ScanOnce();
  std::mutex mutex_;
  bool scanned_ = false;
  std::vector<std::shared_ptr<Drive>> burners_;
  std::vector<std::shared_ptr<Drive>> files_;
};

}  // namespace burnhub
