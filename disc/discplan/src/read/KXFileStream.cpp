/*
 * Presents a regular file on disk as a kdvdrec title stream. Create opens the file before it makes
 * the object, so a stream that reaches a caller has its file open until the destructor closes it.
 * GetSize, Seek and Read share one file position under lock_, which makes each call whole but does
 * not tie a Seek to the Read after it.
 */
#include "read/KXFileStream.h"
#include "platform/RegularFile.h"

#include <new>

namespace discplan {

KXFileStream::~KXFileStream() {
  if (file_ != nullptr) std::fclose(file_);
}

HRESULT KXFileStream::Create(const std::string& path, KXFileStream** stream) {
  if (stream == nullptr) return E_POINTER;
  *stream = nullptr;
  std::FILE* file = platform::OpenRegularFileStream(path.c_str());
  if (file == nullptr) return E_FAIL;
  auto* created = new (std::nothrow) KXFileStream;
  if (created == nullptr) {
    std::fclose(file);
    return E_OUTOFMEMORY;
  }
  created->file_ = file;
  created->AddRef();
  *stream = created;
  return S_OK;
}

HRESULT KXFileStream::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, kdvdrec::IKdvdTitleStream::Iid())) return E_NOINTERFACE;
  *ppv = static_cast<kdvdrec::IKdvdTitleStream*>(this);
  AddRef();
  return S_OK;
}

HRESULT KXFileStream::GetSize(std::uint64_t* size) {
  if (size == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> guard(lock_);
  // Measuring moves the shared position to the end of the file, so a caller has to Seek before it
  // reads on.
  if (file_ == nullptr || fseeko(file_, 0, SEEK_END) != 0) return E_FAIL;
  const off_t end = ftello(file_);
  if (end < 0) return E_FAIL;
  *size = static_cast<std::uint64_t>(end);
  return S_OK;
}

HRESULT KXFileStream::Seek(std::uint64_t position) {
  std::lock_guard<std::mutex> guard(lock_);
  if (file_ == nullptr || fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) return E_FAIL;
  return S_OK;
}

HRESULT KXFileStream::Read(void* buffer, std::uint32_t bytes, std::uint32_t* read) {
  if (read != nullptr) *read = 0;
  std::lock_guard<std::mutex> guard(lock_);
  if (buffer == nullptr || file_ == nullptr) return E_FAIL;
  const size_t n = std::fread(buffer, 1, bytes, file_);
  // A short count alone is the end of the file and succeeds: 100 bytes asked with 30 left gives
  // S_OK and 30.
  if (n < bytes && std::ferror(file_)) {
    std::clearerr(file_);
    return E_FAIL;
  }
  if (read != nullptr) *read = static_cast<std::uint32_t>(n);
  return S_OK;
}

}  // namespace discplan
