#pragma once
// A title's file as the title stream that the disc tools read: untranslated
// bytes, one reader at a time.

#include <cstdio>
#include <mutex>
#include <string>

#include "ContentObject.h"
#include "kdvdrec/mux/TitleStreamSource.h"

namespace discplan {

class KXFileStream final : public KXRefCounted, public kdvdrec::IKdvdTitleStream {
 public:
  ~KXFileStream() override;
  // E_FAIL when the file does not exist or cannot be opened; the stream
  // has one reference, the caller's.
  static HRESULT Create(const std::string& path, KXFileStream** stream);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return AddRefCount(); }
  ULONG Release() override { return ReleaseCount(); }
  HRESULT GetSize(std::uint64_t* size) override;
  HRESULT Seek(std::uint64_t position) override;
  HRESULT Read(void* buffer, std::uint32_t bytes, std::uint32_t* read) override;
  // A caller's lock waits for a read in progress and holds nothing after.
  HRESULT Lock() override {
    std::lock_guard<std::mutex> guard(lock_);
    return S_OK;
  }
  HRESULT Unlock() override {
    std::lock_guard<std::mutex> guard(lock_);
    return S_OK;
  }

 private:
  KXFileStream() = default;
  std::mutex lock_;
  std::FILE* file_ = nullptr;
};

}  // namespace discplan
