// The DVD data image: the DVD engine's bridge builder (UDF 1.02 with ISO
// 9660 and Joliet) writing into the image file through a drive that is the
// file. A data disc holds the hook's files alone: the tree has none of the
// video folders, and the files follow the file-system structures.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "DataImageWriters.h"
#include "kdvdrec/image/DriveSectorBuffer.h"
#include "kdvdrec/image/KFile.h"
#include "kdvdrec/image/KudfFileSystem.h"
#include "platform/TextCodec.h"

namespace discplan {

namespace {

using namespace kdvdrec;

constexpr DWORD kTransferSectors = 512;

// The image file as a drive written in place: the transfer buffer goes to
// and comes from the file at the sector asked for.
class ImageFileDrive final : public burnhub::IBurnRandomAccess {
 public:
  explicit ImageFileDrive(const char* path) : buffer_(std::size_t{kTransferSectors} * 2048) {
    fd_ = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) error_ = MapErrno(errno);
  }
  ~ImageFileDrive() {
    if (fd_ >= 0) ::close(fd_);
  }
  HRESULT OpenResult() const { return fd_ >= 0 ? S_OK : (error_ == KDVD_E_SYSTEM ? KDVD_E_CREATE : error_); }
  // Closes the file, reporting a failed close (data that did not reach the disk).
  HRESULT CloseFile() {
    const int fd = fd_;
    fd_ = -1;
    return fd >= 0 && ::close(fd) != 0 ? KDVD_E_WRITE : S_OK;
  }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (riid != IUnknown::Iid() && riid != IBurnRandomAccess::Iid()) return E_NOINTERFACE;
    *object = static_cast<IBurnRandomAccess*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return 1; }   // lives on the builder's stack
  ULONG Release() override { return 1; }
  HRESULT Open(DWORD, BYTE** buffer, DWORD* capacity) override {
    if (fd_ < 0) return OpenResult();
    *buffer = buffer_.data();
    *capacity = kTransferSectors;
    return S_OK;
  }
  HRESULT Read(DWORD first, DWORD count, DWORD* read) override {
    const std::size_t bytes = std::size_t{count} * 2048;
    if (count > kTransferSectors) return E_INVALIDARG;
    const ssize_t n = ::pread(fd_, buffer_.data(), bytes, static_cast<off_t>(first) * 2048);
    if (n < 0) return KDVD_E_READ;
    // Sectors past the end of the file read as zeros, as on a blank disc.
    std::fill(buffer_.begin() + n, buffer_.begin() + static_cast<std::ptrdiff_t>(bytes), 0);
    *read = count;
    return S_OK;
  }
  HRESULT Write(DWORD first, DWORD count) override {
    if (count > kTransferSectors) return E_INVALIDARG;
    const std::size_t bytes = std::size_t{count} * 2048;
    std::size_t done = 0;
    while (done < bytes) {
      const ssize_t n = ::pwrite(fd_, buffer_.data() + done, bytes - done,
                                 static_cast<off_t>(first) * 2048 + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n < 0 && MapErrno(errno) != KDVD_E_SYSTEM ? MapErrno(errno) : KDVD_E_WRITE;
      done += static_cast<std::size_t>(n);
    }
    return S_OK;
  }
  HRESULT Finish(DWORD) override { return S_OK; }
  HRESULT GetCapacity(DWORD*) override { return E_NOTIMPL; }
  HRESULT GetMediaInfo(DWORD*, DWORD*) override { return E_NOTIMPL; }
  HRESULT SyncCache() override { return S_OK; }
  HRESULT CloseSession() override { return S_OK; }
  HRESULT ReleaseBuffer() override { return S_OK; }

 private:
  int fd_ = -1;
  HRESULT error_ = S_OK;
  std::vector<BYTE> buffer_;
};

// The engine's progress sink over the caller's COM one.
class ProgressLink final : public kdvdrec::IKdvdProgress {
 public:
  explicit ProgressLink(burnhub::IKdvdProgress* sink) : sink_(sink) {}
  HRESULT Stage(int stage) override { return sink_->Function(stage); }
  HRESULT Progress(int percent, int* cancel) override {
    LONG flag = cancel != nullptr ? *cancel : 0;
    const HRESULT hr = sink_->Progress(percent, cancel != nullptr ? &flag : nullptr);
    if (cancel != nullptr) *cancel = flag;
    return hr;
  }

 private:
  burnhub::IKdvdProgress* sink_;
};

class DvdImageWriter final : public IDataImageWriter {
 public:
  HRESULT Initialise() override {
    root_ = CreateImageRoot(NowTime(), false);
    return S_OK;
  }
  HRESULT GetSink(IKdvdFileFolder** root) override {
    if (root == nullptr) return E_POINTER;
    if (!root_) return E_FAIL;
    *root = root_->folder.get();
    return S_OK;
  }
  HRESULT Build(DWORD option, LONG, const char* imagePath, const char* label,
                burnhub::IKdvdProgress* progress) override {
    if (!root_) return E_FAIL;
    if (imagePath == nullptr || *imagePath == '\0') return E_INVALIDARG;
    ProgressLink link(progress);
    KudfBuildInput in;
    in.root = root_.get();
    in.label = label != nullptr ? label : "";
    in.wideLabel = platform::Utf8ToUtf16(in.label);
    in.flags = (option & kImageOptionJoliet) != 0 ? kBuildJoliet : 0;
    in.dataOnly = true;
    in.progress = progress != nullptr ? &link : nullptr;
    HRESULT hr = S_OK;
    {
      ImageFileDrive drive(imagePath);
      if (FAILED(hr = drive.OpenResult())) return hr;
      CDriveSectorBuffer buffer(&drive);
      if (SUCCEEDED(hr = buffer.Open(kDefaultDataAreaStart, 0))) {
        CKudfFileSystem fileSystem;
        hr = fileSystem.Build(in, buffer);
        const HRESULT closed = buffer.Close(0);
        if (SUCCEEDED(hr)) hr = closed;
      }
      const HRESULT fileClosed = drive.CloseFile();
      if (SUCCEEDED(hr)) hr = fileClosed;
    }
    if (FAILED(hr)) std::remove(imagePath);
    return hr;
  }

 private:
  std::unique_ptr<CImageEntry> root_;
};

}  // namespace

std::unique_ptr<IDataImageWriter> NewDvdImageWriter() { return std::make_unique<DvdImageWriter>(); }

std::unique_ptr<IDataImageWriter> CreateDataImageWriter(REFCLSID clsid) {
  if (IsEqualCLSID(clsid, CLSID_DvdImageWriter)) return NewDvdImageWriter();
  if (IsEqualCLSID(clsid, CLSID_CdImageWriter)) return NewCdImageWriter();
  return nullptr;
}

}  // namespace discplan
