/*
 * Wraps one POSIX descriptor and turns errno values into the burn engine's HRESULTs. Opening or
 * creating first closes what was open, and later calls share that descriptor and its position.
 * Read and Write repeat short and interrupted transfers, so a successful Write has passed on all
 * its bytes and a successful Read is short only at the file's end.
 */
#include "kdrt/KdrtFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/TextCodec.h"
#include "platform/RegularFile.h"

namespace kdrt {

HRESULT MapErrno(int error, HRESULT otherwise) {
  switch (error) {
    case 0:
      return S_OK;
    case ENOMEM:
    case EFAULT:
      return E_OUTOFMEMORY;
    case ENOSPC:
    case EDQUOT:
      return KDRT_E_DISKFULL;
    default:
      return otherwise;
  }
}

HRESULT KdrtFile::OpenRead(const std::string& path) {
  Close();
  // Regular files only: a FIFO would hold the open, a device never ends.
  fd_ = platform::OpenRegularFile(path.c_str());
  if (fd_ < 0) return MapErrno(errno, KDRT_E_OPEN);
  path_ = path;
  return S_OK;
}

HRESULT KdrtFile::OpenReadW(const std::u16string& path) { return OpenRead(platform::Utf16ToUtf8(path)); }

HRESULT KdrtFile::Create(const std::string& path) {
  Close();
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) return MapErrno(errno, KDRT_E_CREATE);
  path_ = path;
  return S_OK;
}

HRESULT KdrtFile::CreateW(const std::u16string& path) { return Create(platform::Utf16ToUtf8(path)); }

// The count is kept up to date as the loop goes, so after an error it tells how many bytes had
// already arrived.
HRESULT KdrtFile::Read(void* buffer, DWORD size, DWORD* got) {
  *got = 0;
  if (fd_ < 0) return KDRT_E_READ;
  auto* out = static_cast<char*>(buffer);
  while (*got < size) {
    const ssize_t n = ::read(fd_, out + *got, size - *got);
    if (n < 0) {
      // A signal came before any byte was moved; the same read is tried again.
      if (errno == EINTR) continue;
      return MapErrno(errno, KDRT_E_READ);
    }
    if (n == 0) break;
    *got += static_cast<DWORD>(n);
  }
  return S_OK;
}

HRESULT KdrtFile::Write(const void* data, DWORD size) {
  if (fd_ < 0) return KDRT_E_WRITE;
  const auto* in = static_cast<const char*>(data);
  DWORD done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, in + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return MapErrno(errno, KDRT_E_WRITE);
    }
    done += static_cast<DWORD>(n);
  }
  return S_OK;
}

HRESULT KdrtFile::Seek(std::uint64_t offset) {
  if (fd_ < 0) return KDRT_E_READ;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return MapErrno(errno, KDRT_E_READ);
  return S_OK;
}

// Can be called again without effect. The path is kept, which CloseAndRemove relies on.
void KdrtFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void KdrtFile::CloseAndRemove() {
  // Noted before Close clears the descriptor. Without it, a file closed normally earlier would be
  // deleted, since its path is still remembered.
  const bool wasOpen = fd_ >= 0;
  Close();
  if (wasOpen && !path_.empty()) ::unlink(path_.c_str());
}

}  // namespace kdrt
