/*
 * Lists the burning devices for the page, remembers the chosen one and answers questions about it.
 * EnumDevice takes a snapshot of the process's device list, and SetActiveDevice picks from that
 * snapshot by index. The speed, medium and capacity queries then go to the active drive, and with
 * none chosen they give zero, FALSE or BURN_E_NODEVICE. GetActiveDevice wraps the drive in a COM
 * object for the burn itself.
 */
#include "burnhub/CBurningDeviceMgr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "BurnDevice.h"
#include "DeviceList.h"
#include "ImageFileDrive.h"

namespace burnhub {

namespace {

// 32-bit FNV-1a hash; the product wraps modulo 2^32 by design. Equal text gives an equal hash,
// which lets a device be recognised by its address and name. Empty text gives the starting value,
// 2166136261.
DWORD Fnv(const std::string& text) {
  DWORD h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

// Text longer than 259 bytes is cut, so there is always room for the terminator.
void Copy(char (&out)[260], const std::string& text) {
  const size_t n = std::min(text.size(), sizeof out - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

constexpr LONG kDvd1x = 1385;  // kB/s
constexpr LONG kCd1x = 176;

}  // namespace

CBurningDeviceMgr::CBurningDeviceMgr() = default;
CBurningDeviceMgr::~CBurningDeviceMgr() = default;

HRESULT CBurningDeviceMgr::EnumDevice(EnumDeviceCallback callback, DWORD value, LONG* count, void* user) {
  // A burner plugged in since the last listing is found now.
  DeviceList::Instance().RescanIfChanged();
  drives_ = DeviceList::Instance().Drives();
  // The count is that of the whole list, even when the callback ends the walk early by returning
  // zero.
  if (count) *count = static_cast<LONG>(drives_.size());
  for (size_t i = 0; i < drives_.size(); ++i) {
    DeviceInfo record{};
    Copy(record.name, drives_[i]->Name());
    Copy(record.address, drives_[i]->Address());
    // The index into drives_ is what SetActiveDevice expects back as its first argument; the
    // second must be 0.
    record.firstAdapter = static_cast<LONG>(i);
    record.secondAdapter = 0;
    record.identity[0] = Fnv(drives_[i]->Address());
    record.identity[1] = Fnv(drives_[i]->Name());
    if (callback && !callback(&record, value, user)) break;
  }
  return S_OK;
}

// Each output may be null. S_FALSE means that the stored index is negative, so no device is
// recorded.
HRESULT CBurningDeviceMgr::GetLastActiveIndex(LONG* first, LONG* second, DWORD identity[3]) const {
  if (first) *first = generic_.firstAdapter;
  if (second) *second = generic_.secondAdapter;
  if (identity) std::memcpy(identity, generic_.identity, sizeof generic_.identity);
  return generic_.firstAdapter >= 0 ? S_OK : S_FALSE;
}

HRESULT CBurningDeviceMgr::SetActiveDevice(LONG first, LONG second) {
  // Without an earlier EnumDevice the list is fetched here; otherwise the index must mean what the
  // last listing showed.
  if (drives_.empty()) drives_ = DeviceList::Instance().Drives();
  if (first < 0 || second != 0 || static_cast<size_t>(first) >= drives_.size()) return BURN_E_NODEVICE;
  // Shared ownership keeps the drive alive even after the device list is rebuilt without it.
  active_ = drives_[static_cast<size_t>(first)];
  generic_.firstAdapter = first;
  generic_.secondAdapter = second;
  generic_.identity[0] = Fnv(active_->Address());
  generic_.identity[1] = Fnv(active_->Name());
  generic_.identity[2] = 0;
  return S_OK;
}

// Finds the next speed below the given one; the speed itself does not count. With speeds 11080 and
// 5540, 11080 gives 5540, and 5540 gives 0 because nothing is lower.
LONG CBurningDeviceMgr::VerifySpeed(LONG speed) {
  if (!active_) return 0;
  LONG best = 0;
  for (LONG s : active_->Speeds()) {
    if (s < speed) best = std::max(best, s);
  }
  return best;
}

void CBurningDeviceMgr::GetSpeedRange(LONG* maximum, LONG* minimum) {
  LONG hi = 0, lo = 0;
  if (active_) {
    // Held in a local because Speeds returns a new vector on each call, and both ends of a search
    // must come from the same one.
    const std::vector<LONG> speeds = active_->Speeds();
    if (!speeds.empty()) {
      hi = *std::max_element(speeds.begin(), speeds.end());
      lo = *std::min_element(speeds.begin(), speeds.end());
    }
  }
  if (maximum) *maximum = hi;
  if (minimum) *minimum = lo;
}

// Picks the 1x rate by the medium: 11080 on a DVD is 11080 / 1385, shown as "8.0x (11080 kB/s)".
// Without CD media the DVD rate applies, also when no drive is active.
std::string CBurningDeviceMgr::GetSpeedText(LONG speed) const {
  DWORD flags = 0;
  if (active_) active_->GetMediaInfo(&flags, nullptr);
  const LONG unit = (flags & kMediaCd) ? kCd1x : kDvd1x;
  char text[64];
  std::snprintf(text, sizeof text, "%.1fx (%ld kB/s)", static_cast<double>(speed) / unit, static_cast<long>(speed));
  return text;
}

DWORD CBurningDeviceMgr::MediaFlags() {
  DWORD flags = 0;
  if (active_) active_->GetMediaInfo(&flags, nullptr);
  return flags;
}

BOOL CBurningDeviceMgr::IsDVDMedia() { return (MediaFlags() & (kMediaDvd | kMediaDvdPlusRw | kMediaOverwritable)) != 0; }
BOOL CBurningDeviceMgr::IsDVDPlusRW() { return (MediaFlags() & kMediaDvdPlusRw) != 0; }
// An empty drive is not a blank disc: a medium must be present and unwritten.
BOOL CBurningDeviceMgr::IsBlankDisc() {
  const DWORD f = MediaFlags();
  return (f & kMediaPresent) && !(f & kMediaWritten);
}
BOOL CBurningDeviceMgr::IsErasableDisc() { return (MediaFlags() & kMediaErasable) != 0; }
// An image file has no buffer to run dry, no trial run, no sessions and
// nothing to erase.
BOOL CBurningDeviceMgr::HasBufferUnderRunFree() { return active_ != nullptr && !IsImageFileDrive(); }
BOOL CBurningDeviceMgr::HasWriteTestBeforeRecording() { return active_ != nullptr && !IsImageFileDrive(); }
BOOL CBurningDeviceMgr::HasLeaveDiscOpen() { return active_ != nullptr && !IsImageFileDrive(); }
BOOL CBurningDeviceMgr::HasLeaveCDXADiscOpen() { return active_ != nullptr && active_->IsFileDrive(); }
BOOL CBurningDeviceMgr::HasEraseDiscFunction() { return active_ != nullptr && !IsImageFileDrive(); }

// The cast of a null pointer is null, so this is also FALSE with no active drive. That is why the
// callers above test active_ separately.
BOOL CBurningDeviceMgr::IsImageFileDrive() { return dynamic_cast<ImageFileDrive*>(active_.get()) != nullptr; }

HRESULT CBurningDeviceMgr::SetImageFile(const char* path, BOOL dvd) {
  auto* image = dynamic_cast<ImageFileDrive*>(active_.get());
  if (image == nullptr) return BURN_E_NODEVICE;
  if (path == nullptr || *path == '\0') return E_INVALIDARG;
  image->SetTarget(path, dvd != FALSE);
  return S_OK;
}

HRESULT CBurningDeviceMgr::GetFreeCapacity(DWORD* sectors) {
  if (sectors == nullptr) return E_POINTER;
  *sectors = 0;
  if (!active_) return BURN_E_NODEVICE;
  DWORD flags = 0, capacity = 0;
  const HRESULT hr = active_->GetMediaInfo(&flags, &capacity);
  if (FAILED(hr)) return hr;
  if (!(flags & kMediaPresent)) return BURN_E_NOMEDIA;
  // A written, closed medium has no room left (unless it is rewritten in place).
  const bool closed = (flags & kMediaWritten) && !(flags & (kMediaAppendable | kMediaRandomAccessMask));
  *sectors = closed ? 0 : capacity;
  return S_OK;
}

HRESULT CBurningDeviceMgr::GetDriveInfoNumber(LONG* value) {
  if (value == nullptr) return E_POINTER;
  *value = 0;
  if (!active_) return BURN_E_NODEVICE;
  *value = active_->BufferKb();
  return S_OK;
}

// Each call makes a new object that shares the active drive. The reference added here belongs to
// the caller, who must release it; null means no active drive or no memory.
IBurnDevice* CBurningDeviceMgr::GetActiveDevice() {
  if (!active_) return nullptr;
  auto* device = new (std::nothrow) BurnDevice(active_);
  if (device) device->AddRef();
  return device;
}

}  // namespace burnhub
