#pragma once
// A drive written in place that is a file (sectors never written stay holes),
// with a transfer buffer of a chosen size and a record of the calls made.
// Used by the image tests and the image build bench.

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "burnhub/BurnInterfaces.h"

namespace kdvdrec_test {

class FileDrive final : public burnhub::IBurnRandomAccess {
public:
  FileDrive(const std::string& path, DWORD capacity) : m_buffer(std::size_t{capacity} * 2048), m_capacity(capacity) {
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  ~FileDrive() {
    if (m_fd >= 0) ::close(m_fd);
  }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid != IUnknown::Iid() && riid != IBurnRandomAccess::Iid()) return E_NOINTERFACE;
    *object = static_cast<IBurnRandomAccess*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT Open(DWORD mode, BYTE** buffer, DWORD* capacity) override {
    calls += "open ";
    openMode = mode;
    if (m_fd < 0) return E_FAIL;
    *buffer = m_buffer.data();
    *capacity = m_capacity;
    return S_OK;
  }
  HRESULT Read(DWORD first, DWORD count, DWORD* read) override {
    calls += "read ";
    const ssize_t n = ::pread(m_fd, m_buffer.data(), std::size_t{count} * 2048, static_cast<off_t>(first) * 2048);
    if (n < 0) return E_FAIL;
    // Sectors past the end of the file read as zeros, as on a formatted disc.
    std::memset(m_buffer.data() + n, 0, std::size_t{count} * 2048 - static_cast<std::size_t>(n));
    *read = shortReads ? count - 1 : count;
    return S_OK;
  }
  HRESULT Write(DWORD first, DWORD count) override {
    calls += "write ";
    ++writes;
    if (failWrites) return failWrites;
    const std::size_t bytes = std::size_t{count} * 2048;
    const ssize_t n = ::pwrite(m_fd, m_buffer.data(), bytes, static_cast<off_t>(first) * 2048);
    return n == static_cast<ssize_t>(bytes) ? S_OK : E_FAIL;
  }
  HRESULT Finish(DWORD flags) override {
    calls += "finish(" + std::to_string(flags >> 31) + ") ";
    return S_OK;
  }
  HRESULT GetCapacity(DWORD* sectors) override { return E_NOTIMPL; }
  HRESULT GetMediaInfo(DWORD* flags, DWORD* capacity) override { return E_NOTIMPL; }
  HRESULT SyncCache() override { return S_OK; }
  HRESULT CloseSession() override {
    calls += "close ";
    return S_OK;
  }
  HRESULT ReleaseBuffer() override {
    calls += "release ";
    return S_OK;
  }

  ULONG refs = 1;
  std::string calls;
  DWORD openMode = 0;
  int writes = 0;
  bool shortReads = false;
  HRESULT failWrites = S_OK;

private:
  int m_fd = -1;
  std::vector<BYTE> m_buffer;
  DWORD m_capacity;
};

}  // namespace kdvdrec_test
