#pragma once
// The disc-copy burn source: a disc in a source drive of the burn engine as
// a stream of sectors, to copy it onto a blank disc or into an image file.
// Plain data discs give 2048-byte sectors; discs whose ISO 9660 volume is
// marked CD-XA (video CDs) give 2352-byte raw sectors, with a track header
// block ("KCDXAIMGtrk", the track count and each track's start as minutes,
// seconds and frames) for the recorder. Unreadable sectors in the gap
// before a track become blank sectors; any other unreadable sector ends the
// copy with an error.

#include <memory>

#include "burnhub/BurnInterfaces.h"
#include "kdrt/SectorPump.h"
#include "platform/ComObject.h"

namespace kdrtdisc {

platform::ServerLock& ModuleLock();

class DiscReader;

constexpr LONG kCopyStatus = 5938;  // the status announced to the progress sink before a copy

class DiscSource final : public platform::ComObject<burnhub::IDiscSourceSetup, burnhub::ISectorSource> {
 public:
  explicit DiscSource(platform::ServerLock* lock = nullptr);
  ~DiscSource() override;

  // IDiscSourceSetup (GetSectorMode and GetSectorCount serve both interfaces)
  HRESULT GetSourceKind(DWORD* kind) override;
  HRESULT SetBufferBlocks(DWORD blocks) override;
  HRESULT SetSourceDrive(IUnknown* drive) override;
  HRESULT ReadSector(DWORD ignored, DWORD sector, BYTE* buffer) override;
  HRESULT CopyToImageFile(DWORD flags, LPCSTR path, burnhub::IKCDRProgress* progress) override;
  HRESULT CopyToImageFileW(DWORD flags, LPCWSTR path, burnhub::IKCDRProgress* progress) override;

  // ISectorSource
  HRESULT Prepare() override;
  HRESULT GetSectorCount(DWORD* count) override;
  HRESULT GetSectorMode(DWORD* mode) override;
  HRESULT GetTrackHeader(BYTE* buffer, DWORD length, DWORD* copied) override;
  HRESULT ReadSectors(DWORD count, BYTE* buffer, DWORD* bytes, DWORD* total) override;

 private:
  HRESULT Copy(bool wide, const std::string& path, const std::u16string& widePath, burnhub::IKCDRProgress* progress);

  kdrt::SectorPump pump_;
  // Shared with the pump's worker, which may outlive a stop.
  std::shared_ptr<DiscReader> reader_;
};

}  // namespace kdrtdisc
