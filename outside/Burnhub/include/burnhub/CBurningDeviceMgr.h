#pragma once
// The burning devices as the disc wizard sees them: a record per device for
// its list, the active device and what it and its medium can do, speeds,
// and free capacity. Devices are the engine's (IBurnDeviceEnum).

#include <memory>
#include <string>
#include <vector>

#include "burnhub/BurnInterfaces.h"
#include "burnhub/CBurnDevUIParam.h"

namespace burnhub {

class Drive;

// One entry of the device list ("%s (%s)" of the two names).
struct DeviceInfo {
  char name[260];       // the device's name
  char address[260];    // where it is ("/dev/sr0", "stdio:/…", a file)
  LONG firstAdapter;    // its index in the list
  LONG secondAdapter;   // 0
  DWORD identity[3];    // stable across listings: hashes of the address and name, and 0
};

// Called per device; return 0 to stop the listing.
using EnumDeviceCallback = BOOL (*)(const DeviceInfo* record, DWORD value, void* user);

class CBurningDeviceMgr {
 public:
  CBurningDeviceMgr();
  ~CBurningDeviceMgr();
  CBurningDeviceMgr(const CBurningDeviceMgr&) = delete;
  CBurningDeviceMgr& operator=(const CBurningDeviceMgr&) = delete;

  HRESULT EnumDevice(EnumDeviceCallback callback, DWORD value, LONG* count, void* user);
  // The device used last (from the generic device block).
  HRESULT GetLastActiveIndex(LONG* first, LONG* second, DWORD identity[3]) const;
  // Negative when no such device.
  HRESULT SetActiveDevice(LONG first, LONG second);
  // The next speed the active device offers below `speed` (kB/s); 0 at the end.
  LONG VerifySpeed(LONG speed);
  void GetSpeedRange(LONG* maximum, LONG* minimum);
  // "8x (11080 kB/s)" style text of a speed.
  std::string GetSpeedText(LONG speed) const;

  BOOL IsDVDMedia();
  BOOL IsDVDPlusRW();
  BOOL IsBlankDisc();
  BOOL IsErasableDisc();
  BOOL HasBufferUnderRunFree();
  BOOL HasWriteTestBeforeRecording();
  BOOL HasLeaveDiscOpen();
  BOOL HasLeaveCDXADiscOpen();
  BOOL HasEraseDiscFunction();
  // The active device is the image file drive, which writes the disc to a
  // file named before each burn.
  BOOL IsImageFileDrive();
  // Names the image file the next burn writes and what it stands for (a
  // DVD, else a CD); BURN_E_NODEVICE unless the image file drive is active.
  HRESULT SetImageFile(const char* path, BOOL dvd);
  // Free capacity of the medium in 2048-byte sectors (the image file drive:
  // the room in its file's folder, in sectors of the disc it stands for).
  HRESULT GetFreeCapacity(DWORD* sectors);
  // The drive's buffer in kilobytes (0 when it does not say).
  HRESULT GetDriveInfoNumber(LONG* value);

  CGenericBurnDevParam& GenericDevParam() { return generic_; }
  // The active device's object (a reference for the caller), null without one.
  IBurnDevice* GetActiveDevice();

 private:
  DWORD MediaFlags();
  std::vector<std::shared_ptr<Drive>> drives_;
  std::shared_ptr<Drive> active_;
  CGenericBurnDevParam generic_;
};

}  // namespace burnhub
