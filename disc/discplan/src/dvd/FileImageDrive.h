#pragma once
// A rewritable DVD that is a file: the recorder writes its sectors in place
// (sectors never written stay holes), and every folder it opens is looked up
// to this one drive.

#include <string>
#include <vector>

#include "burnhub/BurnInterfaces.h"
#include "kdvdrec/area/DiscReader.h"

namespace discplan {

class FileImageDrive final : public burnhub::IBurnRandomAccess, public kdvdrec::IDiscDriveLookup {
 public:
  // A blank single-layer disc's sectors.
  static constexpr DWORD kCapacity = 2295104;
  // `truncate` starts a blank disc; otherwise the file's sectors are kept.
  FileImageDrive(const std::string& path, bool truncate);
  ~FileImageDrive() override;
  FileImageDrive(const FileImageDrive&) = delete;
  FileImageDrive& operator=(const FileImageDrive&) = delete;
  bool IsOpen() const { return fd_ >= 0; }

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG Release() override { return static_cast<ULONG>(--refs_); }
  HRESULT Open(DWORD mode, BYTE** buffer, DWORD* capacity) override;
  HRESULT Read(DWORD first, DWORD count, DWORD* read) override;
  HRESULT Write(DWORD first, DWORD count) override;
  HRESULT Finish(DWORD) override { return S_OK; }
  HRESULT GetCapacity(DWORD* sectors) override;
  HRESULT GetMediaInfo(DWORD* flags, DWORD* capacity) override;
  HRESULT SyncCache() override { return S_OK; }
  HRESULT CloseSession() override { return S_OK; }
  HRESULT ReleaseBuffer() override { return S_OK; }

  void Lookup(const std::string& folder, kdvdrec::DiscDriveFacts* facts) override;

 private:
  static constexpr DWORD kBufferSectors = 32;
  int fd_ = -1;
  std::vector<BYTE> buffer_;
  long refs_ = 1;  // the owner's
};

}  // namespace discplan
