/*
 * Gives COM callers the process's device list by index. Each object holds its own snapshot of the
 * shared list and takes a new one after every change made through it, so changes made elsewhere do
 * not shift its indexes. GetDevice wraps an entry in a device object.
 */
#include "DeviceEnum.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "BurnDevice.h"
#include "DeviceList.h"

namespace burnhub {

namespace {
// The size counts the terminator, and longer text is cut without an error: "Drive" into 4 bytes
// becomes "Dri".
HRESULT CopyText(const std::string& text, LPSTR out, LONG size) {
  if (out == nullptr) return E_POINTER;
  if (size <= 0) return E_INVALIDARG;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return S_OK;
}
}  // namespace

DeviceEnum::DeviceEnum(platform::ServerLock* lock) : ComObject(lock), drives_(DeviceList::Instance().Drives()) {}

HRESULT DeviceEnum::Rescan() {
  DeviceList::Instance().Rescan();
  drives_ = DeviceList::Instance().Drives();
  return S_OK;
}

HRESULT DeviceEnum::AddFileDrive(LPCSTR name, LPCSTR path, DWORD mediaFlags, DWORD capacity) {
  if (name == nullptr || path == nullptr) return E_POINTER;
  const HRESULT hr = DeviceList::Instance().AddFileDrive(name, path, mediaFlags, capacity);
  // Refreshed even when adding failed, so indexes may shift if the shared list changed meanwhile.
  drives_ = DeviceList::Instance().Drives();
  return hr;
}

HRESULT DeviceEnum::RemoveFileDrive(LPCSTR name) {
  if (name == nullptr) return E_POINTER;
  const HRESULT hr = DeviceList::Instance().RemoveFileDrive(name);
  drives_ = DeviceList::Instance().Drives();
  return hr;
}

HRESULT DeviceEnum::GetDeviceCount(LONG* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<LONG>(drives_.size());
  return S_OK;
}

// The pointer is borrowed from drives_ and holds until the snapshot is next replaced. An index out
// of range gives null.
Drive* DeviceEnum::At(LONG index) const {
  if (index < 0 || static_cast<size_t>(index) >= drives_.size()) return nullptr;
  return drives_[static_cast<size_t>(index)].get();
}

HRESULT DeviceEnum::GetDeviceName(LONG index, LPSTR name, LONG size) {
  const Drive* d = At(index);
  if (!d) return BURN_E_NODEVICE;
  return CopyText(d->Name(), name, size);
}

HRESULT DeviceEnum::GetDeviceAddress(LONG index, LPSTR address, LONG size) {
  const Drive* d = At(index);
  if (!d) return BURN_E_NODEVICE;
  return CopyText(d->Address(), address, size);
}

HRESULT DeviceEnum::GetDevice(LONG index, IUnknown** device) {
  if (device == nullptr) return E_POINTER;
  *device = nullptr;
  if (!At(index)) return BURN_E_NODEVICE;
  auto* object = new (std::nothrow) BurnDevice(drives_[static_cast<size_t>(index)]);
  if (!object) return E_OUTOFMEMORY;
  // Keeps the object alive through the query. The Release below leaves the caller with the
  // reference from QueryInterface, or destroys the object if the query failed.
  object->AddRef();
  const HRESULT hr = object->QueryInterface(IBurnDevice::Iid(), reinterpret_cast<void**>(device));
  object->Release();
  return hr;
}

}  // namespace burnhub
