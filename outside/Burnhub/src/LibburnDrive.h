#pragma once
// A drive of the recording library: a real burner ("/dev/sr0") or one of
// its stdio: pseudo-drives (a file as the library sees it). The drive is
// taken for each operation and given back after it, so that other programs
// can use it in between.

#include <memory>
#include <string>
#include <vector>

#include "Drive.h"

namespace burnhub {

class LibburnDrive final : public Drive {
 public:
  LibburnDrive(std::string name, std::string address, LONG bufferKb = 0)
      : Drive(std::move(name), std::move(address)), bufferKb_(bufferKb) {}
  ~LibburnDrive() override;
  LONG BufferKb() const override { return bufferKb_; }
  void Hold(bool hold) override;

  HRESULT GetMediaInfo(DWORD* flags, DWORD* capacity) override;
  HRESULT Burn(ISectorSource* source, DWORD options, IKCDRProgress* progress) override;
  HRESULT Erase(bool fast, IKCDRProgress* progress) override;
  std::vector<LONG> Speeds() override;

  DWORD SectorsOnMedium() override;
  HRESULT ReadSectors(DWORD first, DWORD count, BYTE* out, DWORD* read) override;
  HRESULT WriteSectorsAt(DWORD first, DWORD count, const BYTE* data) override;

  struct Held;

 private:
  LONG bufferKb_;
  std::unique_ptr<Held> held_;
  int holds_ = 0;
};

struct FoundDrive {
  std::string address;
  std::string vendor;
  std::string product;
  LONG bufferKb = 0;
};

// The burners the library finds on the system (no pseudo-drives).
std::vector<FoundDrive> ScanLibburnDrives();

}  // namespace burnhub
