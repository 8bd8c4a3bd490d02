/*
 * Drives a title stream from its first byte to its reported size into a new file.
 * CopyTitleStreamToFile gets the stream interface, brackets the copy with Lock and Unlock and
 * gives back its reference, while CopyLocked moves the pieces. One HRESULT carries the first
 * failure through both.
 */
#include "read/TitleCopy.h"

#include <cstdio>
#include <vector>

#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/mux/TitleStreamSource.h"

namespace discplan {

namespace {

HRESULT CopyLocked(kdvdrec::IKdvdTitleStream* stream, std::FILE* file, IKLXCopyProgress* progress) {
  std::uint64_t size = 0;
  HRESULT hr = stream->GetSize(&size);
  if (FAILED(hr)) return hr;
  // Each full piece adds the same share: for 262144 bytes the step is 25, so the callback hears 0,
  // 25, 50 and 75. An empty title skips the loop and must not divide by zero.
  const double step = size > 0 ? 100.0 * kTitleCopyPiece / static_cast<double>(size) : 0.0;
  double percent = 0.0;
  std::vector<std::uint8_t> buffer(kTitleCopyPiece);
  for (std::uint64_t position = 0; position < size;) {
    if (progress != nullptr) {
      LONG abort = 0;
      progress->Progress(static_cast<LONG>(percent), &abort);
      if (abort != 0) return E_ABORT;
    }
    if (FAILED(hr = stream->Seek(position))) return hr;
    std::uint32_t got = 0;
    if (FAILED(hr = stream->Read(buffer.data(), kTitleCopyPiece, &got))) return hr;
    // A stream that ends before the size it reported would never finish.
    if (got == 0) return kdvdrec::KDVD_E_READ;
    if (std::fwrite(buffer.data(), 1, got, file) != got) return kdvdrec::KDVD_E_WRITE;
    // Advances by what was read, so a short read is continued from where it stopped.
    position += got;
    percent += step;
  }
  return S_OK;
}

}  // namespace

HRESULT CopyTitleStreamToFile(HRESULT opened, IUnknown* unknown, const char* path, IKLXCopyProgress* progress) {
  HRESULT hr = opened;
  kdvdrec::IKdvdTitleStream* stream = nullptr;
  if (SUCCEEDED(hr)) {
    if (unknown == nullptr) {
      hr = KLX_E_NO_STREAM;
    } else {
      hr = unknown->QueryInterface(kdvdrec::IKdvdTitleStream::Iid(), reinterpret_cast<void**>(&stream));
    }
  }
  if (SUCCEEDED(hr)) {
    stream->Lock();
    std::FILE* file = path != nullptr ? std::fopen(path, "w+be") : nullptr;
    if (file == nullptr) {
      hr = KLX_E_TARGET_FILE;
    } else {
      hr = CopyLocked(stream, file, progress);
      // Buffered bytes may fail to reach the disk only at the close; an earlier failure keeps its
      // own code.
      if (std::fclose(file) != 0 && SUCCEEDED(hr)) hr = kdvdrec::KDVD_E_WRITE;
    }
    stream->Unlock();
    stream->Release();
  }
  if (progress != nullptr) {
    LONG ignored = 0;
    progress->Progress(100, &ignored);
  }
  return hr;
}

}  // namespace discplan
