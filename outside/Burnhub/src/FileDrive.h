#pragma once
// A drive that is a file: the medium is the file's bytes, 2048 per sector
// (or 2352 after a raw CD-XA burn), and what the medium is (blank,
// appendable, rewritable, in-place writable) and its capacity are set when
// the drive is added. The tests burn, erase, copy from and write in place
// on it as on a real drive.

#include <mutex>

#include "Drive.h"

namespace burnhub {

class FileDrive final : public Drive {
 public:
  FileDrive(std::string name, std::string path, DWORD mediaFlags, DWORD capacity);

  bool IsFileDrive() const override { return true; }
  HRESULT GetMediaInfo(DWORD* flags, DWORD* capacity) override;
  HRESULT Burn(ISectorSource* source, DWORD options, IKCDRProgress* progress) override;
  HRESULT Erase(bool fast, IKCDRProgress* progress) override;
  std::vector<LONG> Speeds() override { return {11080, 5540}; }

  DWORD SectorsOnMedium() override;
  HRESULT ReadSectors(DWORD first, DWORD count, BYTE* out, DWORD* read) override;
  HRESULT WriteSectorsAt(DWORD first, DWORD count, const BYTE* data) override;
  HRESULT FinishRandomAccess(DWORD flags) override;

 private:
  std::mutex mutex_;
  DWORD flags_;
  DWORD capacity_;
};

}  // namespace burnhub
