/*
 * Makes the sector sources that a burn reads from, either over an image file or through the
 * DirectBurnSource component. For an image, CreateSource opens the file and settles its form and
 * sector count before handing the source out, so a bad file is refused before a burn begins. The
 * engine then calls Prepare to start at sector 0 and ReadSectors to take the sectors in order.
 */
#include "burnhub/BurnSources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "SectorFeed.h"
#include "platform/ComObject.h"
#include "platform/RegularFile.h"

namespace burnhub {

namespace {

constexpr char kCdxaTag[] = "KCDXAIMGtrk";

// An image file read front to back.
class ImageFileSource final : public platform::ComObject<ISectorSource> {
 public:
  explicit ImageFileSource(std::string path) : path_(std::move(path)) {}
  ~ImageFileSource() override { Close(); }

  // Called once, before the source is handed out. On failure the descriptor may stay open; the
  // destructor closes it.
  HRESULT Open() {
    // Regular files only: a FIFO would hold the open, a device never ends.
    fd_ = platform::OpenRegularFile(path_.c_str());
    if (fd_ < 0) return BURN_E_OPEN;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return BURN_E_READ;
    BYTE tag[11] = {};
    // A file shorter than the tag reads fewer than 11 bytes and simply counts as a plain image.
    const bool cdxa = ::pread(fd_, tag, sizeof tag, 0) == static_cast<ssize_t>(sizeof tag) &&
                      std::memcmp(tag, kCdxaTag, sizeof tag) == 0;
    if (cdxa) {
      if (st.st_size < static_cast<off_t>(kRawSector)) return BURN_E_BADSOURCE;
      header_.resize(kRawSector);
      if (::pread(fd_, header_.data(), kRawSector, 0) != static_cast<ssize_t>(kRawSector)) return BURN_E_BADSOURCE;
      // From here on the header block is skipped and sectors are 2352 bytes long.
      mode_ = 1;
      start_ = kRawSector;
      size_ = kRawSector;
    }
    // For a CD-XA file of 25872 bytes the body is 25872 - 2352 = 23520 bytes, which is 10 raw
    // sectors.
    const off_t body = st.st_size - start_;
    // Whole sectors, and at least one: an empty image is no disc.
    if (body <= 0 || body % size_ != 0 || body / size_ > 0xFFFFFFFFLL) return BURN_E_BADSOURCE;
    sectors_ = static_cast<DWORD>(body / size_);
    return S_OK;
  }

  HRESULT Prepare() override {
    // Rewinding here lets the same source be read again from the start.
    next_ = 0;
    return fd_ >= 0 ? S_OK : E_UNEXPECTED;
  }
  HRESULT GetSectorCount(DWORD* count) override {
    if (count == nullptr) return E_POINTER;
    *count = sectors_;
    return S_OK;
  }
  HRESULT GetSectorMode(DWORD* mode) override {
    if (mode == nullptr) return E_POINTER;
    *mode = mode_;
    return S_OK;
  }
  HRESULT GetTrackHeader(BYTE* buffer, DWORD length, DWORD* copied) override {
    if (copied) *copied = 0;
    // Only a CD-XA image has a header block. A shorter buffer gets just its first bytes, and the
    // number copied is reported.
    if (mode_ != 1) return BURN_E_NOTREADY;
    if (buffer == nullptr) return E_POINTER;
    const DWORD n = std::min<DWORD>(length, kRawSector);
    std::memcpy(buffer, header_.data(), n);
    if (copied) *copied = n;
    return S_OK;
  }
  HRESULT ReadSectors(DWORD count, BYTE* buffer, DWORD* bytes, DWORD* total) override {
    if (bytes) *bytes = 0;
    // next_ never passes sectors_, so the subtraction cannot wrap. With 10 sectors and 8 read, a
    // request for 5 yields 2; at the end the call succeeds with 0 bytes.
    const DWORD n = std::min(count, sectors_ - next_);
    size_t want = static_cast<size_t>(n) * size_, got = 0;
    const off_t at = start_ + static_cast<off_t>(next_) * size_;
    // pread may return less than asked, so the loop goes on until the whole request is in the
    // buffer, which must hold count sectors of this image's size.
    while (got < want) {
      const ssize_t r = ::pread(fd_, buffer + got, want - got, at + static_cast<off_t>(got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return BURN_E_READ;
      if (r == 0) return BURN_E_SHORTSOURCE;  // the file shrank under the burn
      got += static_cast<size_t>(r);
    }
    // Advances only after a complete read, so a failed call leaves the position where it was.
    next_ += n;
    if (bytes) *bytes = static_cast<DWORD>(want);
    if (total) *total = next_;
    return S_OK;
  }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string path_;
  int fd_ = -1;
  // The defaults describe a plain image: mode 0, 2048-byte sectors and data from byte 0. Open
  // changes them for CD-XA.
  DWORD mode_ = 0;
  DWORD size_ = kUserSector;
  off_t start_ = 0;
  DWORD sectors_ = 0;
  DWORD next_ = 0;
  std::vector<BYTE> header_;
};

}  // namespace

CBurnDataSource::~CBurnDataSource() = default;

void CBurnDataSource::Reset() { path_.clear(); }

void CBurnDataSource::SetFilename(const char* path) { path_ = path ? path : ""; }

HRESULT CDiscImageSource::CreateSource(ISectorSource** source) {
  if (source == nullptr) return E_POINTER;
  *source = nullptr;
  if (path_.empty()) return E_UNEXPECTED;
  auto* image = new (std::nothrow) ImageFileSource(path_);
  if (!image) return E_OUTOFMEMORY;
  // This reference passes to the caller on success and is given up if Open fails.
  image->AddRef();
  const HRESULT hr = image->Open();
  if (FAILED(hr)) {
    image->Release();
    return hr;
  }
  *source = image;
  return S_OK;
}

HRESULT CDirectBurnSource::CreateSource(ISectorSource** source) {
  if (source == nullptr) return E_POINTER;
  *source = nullptr;
  if (path_.empty()) return E_UNEXPECTED;
  IDirectBurnSourceSetup* setup = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_DirectBurnSource, nullptr, CLSCTX_INPROC_SERVER, IDirectBurnSourceSetup::Iid(),
                                reinterpret_cast<void**>(&setup));
  if (FAILED(hr)) return hr;
  hr = setup->OpenDescription(0, path_.c_str());
  if (SUCCEEDED(hr)) hr = setup->QueryInterface(ISectorSource::Iid(), reinterpret_cast<void**>(source));
  // Drops only the setup reference; after a successful query the caller's ISectorSource reference
  // keeps the object alive.
  setup->Release();
  return hr;
}

}  // namespace burnhub
