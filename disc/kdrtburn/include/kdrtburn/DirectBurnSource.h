#pragma once
// The image-description burn source: a "KLUDFISO" description file lists
// the image's sectors in disc order as runs of zeros, sectors stored inline
// and runs taken from other files by name; a producer thread replays it
// into the sector pump, which the burn engine drains.
//
// Description file (little-endian 32-bit numbers): header "KLUDFISO",
// sector count (at least 32), 0; then records of {type, count, name length,
// unused} followed by: type 0 nothing (count zero sectors), type 1
// count * 2048 bytes, type 2 an 8-bit name, type 3 a UTF-16 name (name
// length in bytes, below 2047). A named file gives its first count sectors;
// its last sector may be partly past the file's end (filled with zeros), but
// a file that ends before the run's last sector fails the burn.

#include <memory>
#include <string>

#include "burnhub/BurnInterfaces.h"
#include "kdrt/SectorPump.h"
#include "platform/ComObject.h"

namespace kdrtburn {

platform::ServerLock& ModuleLock();

class DescriptionReader;

class DirectBurnSource final
    : public platform::ComObject<burnhub::IDirectBurnSourceSetup, burnhub::ISectorSource> {
 public:
  explicit DirectBurnSource(platform::ServerLock* lock = nullptr);
  ~DirectBurnSource() override;

  // IDirectBurnSourceSetup
  HRESULT GetSourceKind(DWORD* kind) override;
  HRESULT SetBufferBlocks(DWORD blocks) override;
  HRESULT OpenDescription(DWORD flags, LPCSTR path) override;
  HRESULT OpenDescriptionW(DWORD flags, LPCWSTR path) override;
  HRESULT Reserved7(void*) override { return E_NOTIMPL; }
  HRESULT Reserved8(void*) override { return E_NOTIMPL; }

  // ISectorSource
  HRESULT Prepare() override;
  HRESULT GetSectorCount(DWORD* count) override;
  HRESULT GetSectorMode(DWORD* mode) override;
  HRESULT GetTrackHeader(BYTE* buffer, DWORD length, DWORD* copied) override;
  HRESULT ReadSectors(DWORD count, BYTE* buffer, DWORD* bytes, DWORD* total) override;

 private:
  HRESULT Open(const std::string& path);

  kdrt::SectorPump pump_;
  // Shared with the pump's worker, which may outlive a stop.
  std::shared_ptr<DescriptionReader> reader_;
  std::string path_;
};

}  // namespace kdrtburn
