#pragma once
// The device enumerator component: the process's device list by index.
// Indexes hold from one change of the list (Rescan, AddFileDrive,
// RemoveFileDrive through this object) to the next.

#include <memory>
#include <vector>

#include "Drive.h"
#include "platform/ComObject.h"

namespace burnhub {

class DeviceEnum final : public platform::ComObject<IBurnDeviceEnum> {
 public:
  explicit DeviceEnum(platform::ServerLock* lock = nullptr);

  HRESULT Rescan() override;
  HRESULT AddFileDrive(LPCSTR name, LPCSTR path, DWORD mediaFlags, DWORD capacity) override;
  HRESULT GetDeviceCount(LONG* count) override;
  HRESULT GetDeviceName(LONG index, LPSTR name, LONG size) override;
  HRESULT GetDeviceAddress(LONG index, LPSTR address, LONG size) override;
  HRESULT RemoveFileDrive(LPCSTR name) override;
  HRESULT GetDevice(LONG index, IUnknown** device) override;

 private:
  Drive* At(LONG index) const;
  std::vector<std::shared_ptr<Drive>> drives_;
};

}  // namespace burnhub
