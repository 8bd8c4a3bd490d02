/*
 * Maps disc sectors onto one file, sector n at byte n times 2048, and moves data through one
 * buffer of 32 sectors. Open lends that buffer to the caller; Read fills it from the file, and
 * Write sends to the file what the caller has put there, so a Read overwrites data not yet
 * written. Lookup hands out this same drive with its media facts.
 */
#include "dvd/FileImageDrive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "kdvdrec/image/DriveFacts.h"

namespace discplan {

FileImageDrive::FileImageDrive(const std::string& path, bool truncate)
    : buffer_(static_cast<size_t>(kBufferSectors) * 2048) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0644);
}

FileImageDrive::~FileImageDrive() {
  if (fd_ >= 0) ::close(fd_);
}

HRESULT FileImageDrive::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (riid != IUnknown::Iid() && riid != IBurnRandomAccess::Iid()) return E_NOINTERFACE;
  *object = static_cast<IBurnRandomAccess*>(this);
  // Release only counts and deletes nothing, so the owner must keep the object alive as long as
  // pointers to it are in use.
  AddRef();
  return S_OK;
}

HRESULT FileImageDrive::Open(DWORD, BYTE** buffer, DWORD* capacity) {
  if (fd_ < 0 || buffer == nullptr || capacity == nullptr) return E_FAIL;
  *buffer = buffer_.data();
  *capacity = kBufferSectors;
  return S_OK;
}

HRESULT FileImageDrive::Read(DWORD first, DWORD count, DWORD* read) {
  if (count > kBufferSectors || read == nullptr) return E_INVALIDARG;
  const size_t bytes = static_cast<size_t>(count) * 2048;
  const ssize_t n = ::pread(fd_, buffer_.data(), bytes, static_cast<off_t>(first) * 2048);
  if (n < 0) return E_FAIL;
  // Past the end of the file a formatted disc reads zeros.
  std::memset(buffer_.data() + n, 0, bytes - static_cast<size_t>(n));
  *read = count;
  return S_OK;
}

// A short write counts as failure: with first 3 and count 2, 4096 bytes must land at offset 6144.
HRESULT FileImageDrive::Write(DWORD first, DWORD count) {
  if (count > kBufferSectors) return E_INVALIDARG;
  const size_t bytes = static_cast<size_t>(count) * 2048;
  const ssize_t n = ::pwrite(fd_, buffer_.data(), bytes, static_cast<off_t>(first) * 2048);
  return n == static_cast<ssize_t>(bytes) ? S_OK : E_FAIL;
}

HRESULT FileImageDrive::GetCapacity(DWORD* sectors) {
  if (sectors == nullptr) return E_POINTER;
  *sectors = kCapacity;
  return S_OK;
}

HRESULT FileImageDrive::GetMediaInfo(DWORD* flags, DWORD* capacity) {
  if (flags == nullptr || capacity == nullptr) return E_POINTER;
  *flags = burnhub::kMediaRandomWrite | burnhub::kMediaDvd | burnhub::kMediaPresent;
  *capacity = kCapacity;
  return S_OK;
}

// With no open file the facts stay untouched; otherwise the pointer stored in them carries a
// reference of its own.
void FileImageDrive::Lookup(const std::string&, kdvdrec::DiscDriveFacts* facts) {
  if (fd_ < 0) return;
  facts->mediaFlags = burnhub::kMediaRandomWrite | burnhub::kMediaDvd | burnhub::kMediaPresent;
  facts->capacity = kCapacity;
  facts->recordable = kdvdrec::RecordableCapacity(facts->mediaFlags, kCapacity);
  AddRef();
  facts->drive = this;
}

}  // namespace discplan
