#pragma once
// One device of the engine, whatever stands behind it: a drive of the
// recording library (a real burner or a stdio: pseudo-drive) or our own
// file-backed drive. The COM device object (BurnDevice) is a thin view of it.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "burnhub/BurnInterfaces.h"

namespace burnhub {

class Drive {
 public:
  virtual ~Drive() = default;

  const std::string& Name() const { return name_; }
  const std::string& Address() const { return address_; }
  virtual bool IsFileDrive() const { return false; }

  virtual HRESULT GetMediaInfo(DWORD* flags, DWORD* capacity) = 0;
  // Records the source; blocks until the burn ends.
  virtual HRESULT Burn(ISectorSource* source, DWORD options, IKCDRProgress* progress) = 0;
  virtual HRESULT Erase(bool fast, IKCDRProgress* progress) = 0;
  void Abort() { abort_ = true; }
  // A burn or erase is running.
  bool IsBusy() const { return busy_; }
  virtual std::vector<LONG> Speeds() { return {}; }
  // The drive's own buffer in kilobytes, 0 when it does not say.
  virtual LONG BufferKb() const { return 0; }
  void SetSpeed(LONG speed) { speed_ = speed; }

  // Reading as a copy source: 2048-byte sectors, and raw 2352-byte ones
  // where the medium has them. Both return the sectors read.
  virtual DWORD SectorsOnMedium() = 0;
  virtual HRESULT ReadSectors(DWORD first, DWORD count, BYTE* out, DWORD* read) = 0;
  virtual HRESULT ReadRawSectors(DWORD first, DWORD count, BYTE* out, DWORD* read);

  // In-place writing (media of kMediaRandomAccessMask).
  virtual HRESULT WriteSectorsAt(DWORD first, DWORD count, const BYTE* data);
  virtual HRESULT FinishRandomAccess(DWORD flags);
  // Keeps the drive taken while a view's transfer buffer is open (counted:
  // each true is matched by one false), so that many small reads and writes
  // do not take and give back the drive each time.
  virtual void Hold(bool) {}

 protected:
  Drive(std::string name, std::string address) : name_(std::move(name)), address_(std::move(address)) {}
  std::atomic<bool> abort_{false};
  std::atomic<bool> busy_{false};
  std::atomic<LONG> speed_{0};

 private:
  std::string name_;
  std::string address_;
};

}  // namespace burnhub
