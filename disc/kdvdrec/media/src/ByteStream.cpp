/*
 * Gives files and memory blocks the same seekable, reference-counted stream interface. Read tries
 * to deliver the full count, so a short count with S_OK means the end of the data; the container
 * readers build on this. File streams come from Create, which opens regular files only, and the
 * last Release deletes them and closes the descriptor.
 */
#include "kdvdrec/media/ByteStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "kdvdrec/media/KdvdResult.h"
#include "platform/RegularFile.h"

namespace kdvdrec {

HRESULT CFileByteStream::Create(const std::string& path, CFileByteStream** out) {
  *out = nullptr;
  const int fd = platform::OpenRegularFile(path.c_str());
  if (fd < 0) return KDVD_E_FILENOTFOUND;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return KDVD_E_FILENOTFOUND;
  }
  auto* s = new (std::nothrow) CFileByteStream;
  if (!s) {
    ::close(fd);
    return E_OUTOFMEMORY;
  }
  s->m_fd = fd;
  // Taken once here, so GetSize does not follow a file that changes its length later.
  s->m_size = static_cast<std::uint64_t>(st.st_size);
  *out = s;
  return S_OK;
}

CFileByteStream::~CFileByteStream() {
  if (m_fd >= 0) ::close(m_fd);
}

HRESULT CFileByteStream::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IUnknown::Iid()) {
    *object = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CFileByteStream::AddRef() { return ++m_refs; }

ULONG CFileByteStream::Release() {
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

HRESULT CFileByteStream::GetSize(std::uint64_t* size) {
  *size = m_size;
  return S_OK;
}

HRESULT CFileByteStream::Seek(std::uint64_t position) {
  // A position past the end is accepted for a file, and the next Read then delivers 0 bytes. The
  // memory stream refuses it.
  return ::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0 ? KDVD_E_READ : S_OK;
}

HRESULT CFileByteStream::Read(void* buffer, std::uint32_t bytes, std::uint32_t* read) {
  std::uint32_t done = 0;
  auto* p = static_cast<std::uint8_t*>(buffer);
  while (done < bytes) {
    const ssize_t n = ::read(m_fd, p + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The bytes read before the failure are still reported to the caller.
      if (read) *read = done;
      return KDVD_E_READ;
    }
    if (n == 0) break;
    done += static_cast<std::uint32_t>(n);
  }
  if (read) *read = done;
  return S_OK;
}

HRESULT CMemoryByteStream::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid != IUnknown::Iid()) return E_NOINTERFACE;
  *object = static_cast<IUnknown*>(this);
  AddRef();
  return S_OK;
}

HRESULT CMemoryByteStream::GetSize(std::uint64_t* size) {
  *size = m_size;
  return S_OK;
}

HRESULT CMemoryByteStream::Seek(std::uint64_t position) {
  if (position > m_size) return KDVD_E_READ;
  m_pos = static_cast<std::size_t>(position);
  return S_OK;
}

HRESULT CMemoryByteStream::Read(void* buffer, std::uint32_t bytes, std::uint32_t* read) {
  // Cannot wrap below zero: Seek refuses positions beyond m_size, and Read moves on by no more
  // than what is left.
  const std::size_t take = std::min<std::size_t>(bytes, m_size - m_pos);
  if (take) std::memcpy(buffer, m_data + m_pos, take);
  m_pos += take;
  if (read) *read = static_cast<std::uint32_t>(take);
  return S_OK;
}

}  // namespace kdvdrec
