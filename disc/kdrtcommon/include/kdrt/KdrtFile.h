#pragma once
// The burn sources' file calls on POSIX, with the results the burn engine
// knows: what an open, a read or a write failed with, as an HRESULT.
// Paths are UTF-8 ("A" calls) or UTF-16 ("W" calls, converted for the
// system).

#include <cstdint>
#include <string>

#include "burnhub/BurnInterfaces.h"

namespace kdrt {

constexpr HRESULT KDRT_E_NOTREADY = burnhub::BURN_E_NOTREADY;
constexpr HRESULT KDRT_E_OPEN = burnhub::BURN_E_OPEN;  // missing file, too many open files, other open errors
constexpr HRESULT KDRT_E_CREATE = burnhub::BURN_E_CREATE;
constexpr HRESULT KDRT_E_READ = burnhub::BURN_E_READ;  // read or seek failed
constexpr HRESULT KDRT_E_WRITE = burnhub::BURN_E_WRITEFILE;
constexpr HRESULT KDRT_E_DISKFULL = burnhub::BURN_E_DISKFULL;

// errno to an HRESULT: ENOMEM, EFAULT -> E_OUTOFMEMORY; ENOSPC, EDQUOT ->
// disk full; everything else -> `otherwise` (the failing call's own code).
HRESULT MapErrno(int error, HRESULT otherwise);

class KdrtFile {
 public:
  KdrtFile() = default;
  ~KdrtFile() { Close(); }
  KdrtFile(const KdrtFile&) = delete;
  KdrtFile& operator=(const KdrtFile&) = delete;

  // Existing files only, for reading.
  HRESULT OpenRead(const std::string& path);
  HRESULT OpenReadW(const std::u16string& path);
  // Creates or empties the file, for writing.
  HRESULT Create(const std::string& path);
  HRESULT CreateW(const std::u16string& path);
  // Reads up to `size` bytes (fewer only at the end of the file).
  HRESULT Read(void* buffer, DWORD size, DWORD* got);
  HRESULT Write(const void* data, DWORD size);
  HRESULT Seek(std::uint64_t offset);
  void Close();
  // Closes the file and removes it (a copy that failed).
  void CloseAndRemove();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace kdrt
