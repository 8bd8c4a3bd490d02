/*
 * Adapts the burn engine to IWvcdBurner, so the disc run can query devices and media and start a
 * burn or erase through one interface. The inline methods forward to the device manager and hand
 * back its answers, converting between bool and BOOL where the two sides differ. Nothing is cached
 * here, so an answer reflects the manager's state at the time of the call.
 */
#pragma once
// The run's view of the burn engine over its classes: the device manager,
// the burn parameters and the factory, all owned by the finish page.

#include "burnhub/CBurnDevUIParam.h"
#include "burnhub/CBurningDeviceMgr.h"
#include "burnhub/CXBurnFactory.h"
#include "vmbwvcd/WvcdServices.h"

namespace vmbwvcd {

class CBurnhubBurner final : public IWvcdBurner {
 public:
  // Binds references without taking ownership, so all three objects must outlive this adapter.
  CBurnhubBurner(burnhub::CBurningDeviceMgr& devices, burnhub::CBurnDevUIParam& params,
                 burnhub::CXBurnFactory& factory)
      : m_devices(devices), m_params(params), m_factory(factory) {}

  HRESULT EnumDevices(std::vector<burnhub::DeviceInfo>& devices) override;
  // As a parameter, `identity` is a plain pointer: its length is not checked, and the caller must
  // supply room for three DWORDs.
  HRESULT GetLastActiveIndex(LONG* first, LONG* second, DWORD identity[3]) override {
    return m_devices.GetLastActiveIndex(first, second, identity);
  }
  HRESULT SetActiveDevice(LONG first, LONG second) override { return m_devices.SetActiveDevice(first, second); }
  LONG VerifySpeed(LONG speed) override { return m_devices.VerifySpeed(speed); }
  void GetSpeedRange(LONG* maximum, LONG* minimum) override { m_devices.GetSpeedRange(maximum, minimum); }
  std::string GetSpeedText(LONG speed) override { return m_devices.GetSpeedText(speed); }
  bool IsDVDMedia() override { return m_devices.IsDVDMedia(); }
  bool IsDVDPlusRW() override { return m_devices.IsDVDPlusRW(); }
  bool IsBlankDisc() override { return m_devices.IsBlankDisc(); }
  bool IsErasableDisc() override { return m_devices.IsErasableDisc(); }
  bool HasBufferUnderRunFree() override { return m_devices.HasBufferUnderRunFree(); }
  bool HasWriteTestBeforeRecording() override { return m_devices.HasWriteTestBeforeRecording(); }
  bool HasLeaveDiscOpen() override { return m_devices.HasLeaveDiscOpen(); }
  bool HasLeaveCDXADiscOpen() override { return m_devices.HasLeaveCDXADiscOpen(); }
  bool HasEraseDiscFunction() override { return m_devices.HasEraseDiscFunction(); }
  HRESULT GetFreeCapacity(DWORD* sectors) override { return m_devices.GetFreeCapacity(sectors); }
  HRESULT GetDriveInfoNumber(LONG* value) override { return m_devices.GetDriveInfoNumber(value); }
  // Comparing with FALSE maps every nonzero BOOL to true, so 2 counts as well as 1.
  bool IsImageFileDrive() override { return m_devices.IsImageFileDrive() != FALSE; }
  HRESULT SetImageFile(const std::string& path, bool dvd) override {
    return m_devices.SetImageFile(path.c_str(), dvd ? TRUE : FALSE);
  }
  // Hands out the shared object itself, not a copy: a change made through it is seen by every
  // other holder.
  burnhub::CBurnDevUIParam& Params() override { return m_params; }
  HRESULT Burn(burnhub::CBurnDataSource* source, burnhub::ICallBack* callback) override;
  HRESULT Erase(burnhub::ICallBack* callback) override;

 private:
  // References cannot be reseated, so the adapter has no copy assignment and keeps the same three
  // objects for life.
  burnhub::CBurningDeviceMgr& m_devices;
  burnhub::CBurnDevUIParam& m_params;
  burnhub::CXBurnFactory& m_factory;
};

}  // namespace vmbwvcd
