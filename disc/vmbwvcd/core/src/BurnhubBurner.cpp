/*
 * Passes device listing, burning and erasing on to burnhub, with the parameter block and device
 * list held by the object going into both requests.
 */
#include "vmbwvcd/BurnhubBurner.h"

namespace vmbwvcd {
namespace {

// Copies the record into the caller's vector, which EnumDevices hands over as the untyped user
// pointer.
BOOL CollectDevice(const burnhub::DeviceInfo* record, DWORD /*value*/, void* user) {
  static_cast<std::vector<burnhub::DeviceInfo>*>(user)->push_back(*record);
  return 1;
}

}  // namespace

HRESULT CBurnhubBurner::EnumDevices(std::vector<burnhub::DeviceInfo>& devices) {
  devices.clear();
  LONG count = 0;
  return m_devices.EnumDevice(&CollectDevice, 0, &count, &devices);
}

HRESULT CBurnhubBurner::Burn(burnhub::CBurnDataSource* source, burnhub::ICallBack* callback) {
  const burnhub::BurnRequest request{source, &m_params, callback, &m_devices, {0, 0, 0, 0, 0, 0}};
  return m_factory.Burn(request);
}

HRESULT CBurnhubBurner::Erase(burnhub::ICallBack* callback) {
  const burnhub::EraseRequest request{2, &m_params, callback, &m_devices, 0, 0, 1, {0, 0, 0, 0, 0, 0}};
  return m_factory.Erase(request);
}

}  // namespace vmbwvcd
