#pragma once
// Byte streams the media side reads: the stream objects callers hand in
// (files, title streams of an opened disc) and a file-backed one of our own.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Com.h"

namespace kdvdrec {

struct IKdvdByteStream : IUnknown {
  virtual HRESULT GetSize(std::uint64_t* size) = 0;                       // slot 3
  virtual HRESULT Seek(std::uint64_t position) = 0;                       // slot 4
  virtual HRESULT Read(void* buffer, std::uint32_t bytes, std::uint32_t* read) = 0;  // slot 5
};

// A read-only file as a byte stream (reference counted; starts with one
// reference owned by the creator).
class CFileByteStream final : public IKdvdByteStream {
 public:
  // 0x8004138B when the file cannot be opened.
  static HRESULT Create(const std::string& path, CFileByteStream** out);

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetSize(std::uint64_t* size) override;
  HRESULT Seek(std::uint64_t position) override;
  HRESULT Read(void* buffer, std::uint32_t bytes, std::uint32_t* read) override;

 private:
  CFileByteStream() = default;
  ~CFileByteStream();
  int m_fd = -1;
  std::uint64_t m_size = 0;
  ULONG m_refs = 1;
};

// Bytes held in memory as a byte stream (the caller keeps them alive; the
// object lives on the caller's stack or heap and is not deleted by Release).
class CMemoryByteStream final : public IKdvdByteStream {
 public:
  CMemoryByteStream(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override { return --m_refs; }
  HRESULT GetSize(std::uint64_t* size) override;
  HRESULT Seek(std::uint64_t position) override;
  HRESULT Read(void* buffer, std::uint32_t bytes, std::uint32_t* read) override;

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
  ULONG m_refs = 1;
};

// A reference to a byte stream released on destruction.
struct ByteStreamRelease {
  void operator()(IKdvdByteStream* s) const {
    if (s) s->Release();
  }
};
using ByteStreamPtr = std::unique_ptr<IKdvdByteStream, ByteStreamRelease>;

}  // namespace kdvdrec
