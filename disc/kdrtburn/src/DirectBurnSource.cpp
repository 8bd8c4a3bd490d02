/*
 * Checks an image description's header when it is opened, then turns its records into 2048-byte
 * blocks on the pump's worker thread while the engine collects them through ReadSectors.
 * DescriptionReader parses the file and is the pump's producer; DirectBurnSource holds it and
 * starts and stops the pump. The file position inside the reader is shared state: Prepare sets it
 * to the first record, and from then on the running pass moves it. A successful open must come
 * before Prepare, and Prepare before the first read.
 */
#include "kdrtburn/DirectBurnSource.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kdrt/KdrtFile.h"
#include "platform/TextCodec.h"

namespace kdrtburn {

using burnhub::BURN_E_BADSOURCE;
using burnhub::BURN_E_FLAGS;
using burnhub::BURN_E_SHORTSOURCE;
using kdrt::KDRT_E_NOTREADY;

namespace {

constexpr DWORD kSector = 2048;
constexpr DWORD kHeaderBytes = 16;
constexpr DWORD kRecordBytes = 16;
constexpr DWORD kMinimumSectors = 32;
// Exclusive: the longest name accepted has 2046 bytes, or 1023 units in UTF-16.
constexpr DWORD kNameLimit = 2047;
constexpr char kMagic[8] = {'K', 'L', 'U', 'D', 'F', 'I', 'S', 'O'};

enum RecordType : DWORD { kZeros = 0, kInline = 1, kNamed = 2, kNamedWide = 3 };

// The top byte is widened before its shift, because as an int a byte of 0x80 or more would reach
// the sign bit. The bytes 28 00 00 00 give 40.
DWORD Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

}  // namespace

// A static inside the function is built at the first call, so the lock is ready even for a global
// in another file whose constructor asks for it.
platform::ServerLock& ModuleLock() {
  static platform::ServerLock lock;
  return lock;
}

// The open description and its replay into the pump.
class DescriptionReader final : public kdrt::ISectorProducer {
 public:
  HRESULT Open(const std::string& path) {
    HRESULT hr = file_.OpenRead(path);
    if (FAILED(hr)) return hr;
    BYTE header[kHeaderBytes];
    DWORD got = 0;
    hr = file_.Read(header, kHeaderBytes, &got);
    if (FAILED(hr)) return hr;
    // Twelve bytes hold the magic and the sector count. A shorter read is refused first, so the
    // unset rest of the array is not looked at.
    if (got < 12 || std::memcmp(header, kMagic, sizeof kMagic) != 0) return BURN_E_BADSOURCE;
    sectorCount_ = Le32(header + 8);
    if (sectorCount_ < kMinimumSectors || sectorCount_ > burnhub::kLargestMediumSectors) return BURN_E_BADSOURCE;
    if (got < kHeaderBytes || Le32(header + 12) != 0) return BURN_E_BADSOURCE;
    return S_OK;
  }

  // The sum goes back together with the position; otherwise a second pass would start with the
  // first pass's sectors still counted against the medium's limit.
  HRESULT Rewind() {
    produced_ = 0;
    return file_.Seek(kHeaderBytes);
  }
  DWORD SectorCount() const { return sectorCount_; }

  void Produce(kdrt::IPumpBuffer& pump) override {
    for (;;) {
      BYTE record[kRecordBytes];
      DWORD got = 0;
      HRESULT hr = file_.Read(record, kRecordBytes, &got);
      if (FAILED(hr)) {
        pump.Commit(hr);
        return;
      }
      if (got == 0) return;  // the end of the description at a record boundary
      if (got < kRecordBytes) {
        pump.Commit(BURN_E_BADSOURCE);
        return;
      }
      const DWORD type = Le32(record);
      const DWORD count = Le32(record + 4);
      const DWORD nameLength = Le32(record + 8);
      // The records together never describe more than the largest medium
      // holds: a run of 0xFFFFFFFF zero sectors would be 8 TB.
      if (count > burnhub::kLargestMediumSectors - produced_) {
        pump.Commit(BURN_E_BADSOURCE);
        return;
      }
      // The check above keeps this sum at or below the medium's limit, so neither the addition nor
      // the subtraction for the next record can wrap.
      produced_ += count;
      bool stop = false;
      switch (type) {
        case kZeros:
          stop = Zeros(pump, count);
          break;
        case kInline:
          stop = Inline(pump, count);
          break;
        case kNamed:
        case kNamedWide:
          stop = Named(pump, count, nameLength, type == kNamedWide);
          break;
        default:
          pump.Commit(BURN_E_BADSOURCE);
          return;
      }
      // Whoever asked to stop has already given the pump its status, or the pump itself said stop,
      // so nothing is committed here.
      if (stop) return;
    }
  }

 private:
  static bool Zeros(kdrt::IPumpBuffer& pump, DWORD count) {
    for (DWORD i = 0; i < count; ++i) {
      std::memset(pump.GetBuffer(), 0, kSector);
      if (pump.Commit(0)) return true;
    }
    return false;
  }

  // Reads straight into the pump's block. A block that was only partly filled is not delivered,
  // since only a Commit of 0 counts it.
  bool Inline(kdrt::IPumpBuffer& pump, DWORD count) {
    for (DWORD i = 0; i < count; ++i) {
      DWORD got = 0;
      const HRESULT hr = file_.Read(pump.GetBuffer(), kSector, &got);
      if (FAILED(hr) || got < kSector) {
        pump.Commit(FAILED(hr) ? hr : BURN_E_BADSOURCE);
        return true;
      }
      if (pump.Commit(0)) return true;
    }
    return false;
  }

  // Reads the record's name and replays the named file's first `count`
  // sectors. True when the pass ends here.
  bool Named(kdrt::IPumpBuffer& pump, DWORD count, DWORD nameLength, bool wide) {
    if (nameLength >= kNameLimit || (wide && nameLength % 2 != 0)) {
      pump.Commit(BURN_E_BADSOURCE);
      return true;
    }
    std::string raw(nameLength, '\0');
    DWORD got = 0;
    HRESULT hr = file_.Read(raw.data(), nameLength, &got);
    if (FAILED(hr) || got < nameLength) {
      pump.Commit(FAILED(hr) ? hr : BURN_E_BADSOURCE);
      return true;
    }
    std::string path;
    if (wide) {
      std::u16string name(nameLength / 2, u'\0');
      // The length is even by now, so the units take up exactly the bytes read: 10 bytes give 5
      // units.
      std::memcpy(name.data(), raw.data(), nameLength);
      path = platform::Utf16ToUtf8(name);
    } else {
      path = raw;
    }
    // A name with a zero inside would open some other, shorter name.
    if (path.empty() || path.find('\0') != std::string::npos) {
      pump.Commit(BURN_E_BADSOURCE);
      return true;
    }
    // Opened even for a run of 0 sectors, so a missing file fails the burn whatever the count. The
    // destructor closes it on each way out.
    kdrt::KdrtFile named;
    hr = named.OpenRead(path);
    if (FAILED(hr)) {
      pump.Commit(hr);
      return true;
    }
    // With a file of 5000 bytes and a count of 3 the reads give 2048, 2048 and 904 bytes, and the
    // last block gets 1144 zeros. A count of 4 would read 0 bytes next and fail.
    for (DWORD i = 0; i < count; ++i) {
      BYTE* block = pump.GetBuffer();
      hr = named.Read(block, kSector, &got);
      if (SUCCEEDED(hr) && got == 0) hr = BURN_E_SHORTSOURCE;  // the file ends before its run
      if (FAILED(hr)) {
        pump.Commit(hr);
        return true;
      }
      std::memset(block + got, 0, kSector - got);
      if (pump.Commit(0)) return true;
    }
    return false;
  }

  kdrt::KdrtFile file_;
  DWORD sectorCount_ = 0;
  DWORD produced_ = 0;  // sectors the records of this pass have described so far
};

DirectBurnSource::DirectBurnSource(platform::ServerLock* lock) : ComObject(lock) {}

DirectBurnSource::~DirectBurnSource() { pump_.Stop(); }

HRESULT DirectBurnSource::GetSourceKind(DWORD* kind) {
  if (kind == nullptr) return E_POINTER;
  *kind = 1;
  return S_OK;
}

HRESULT DirectBurnSource::SetBufferBlocks(DWORD blocks) {
  pump_.SetCapacity(blocks);
  return S_OK;
}

// The earlier description is dropped before the new one is tried, and the new reader is kept only
// once its header has passed. After a failure there is therefore no reader, and Prepare answers
// not ready.
HRESULT DirectBurnSource::Open(const std::string& path) {
  pump_.Stop();
  reader_.reset();
  path_.clear();
  auto reader = std::make_shared<DescriptionReader>();
  const HRESULT hr = reader->Open(path);
  if (FAILED(hr)) return hr;
  reader_ = std::move(reader);
  path_ = path;
  return S_OK;
}

HRESULT DirectBurnSource::OpenDescription(DWORD flags, LPCSTR path) {
  if (flags != 0) return BURN_E_FLAGS;
  if (path == nullptr) return E_POINTER;
  return Open(path);
}

HRESULT DirectBurnSource::OpenDescriptionW(DWORD flags, LPCWSTR path) {
  if (flags != 0) return BURN_E_FLAGS;
  if (path == nullptr) return E_POINTER;
  return Open(platform::Utf16ToUtf8(path));
}

HRESULT DirectBurnSource::Prepare() {
  if (!reader_) return KDRT_E_NOTREADY;
  // The reader's file is the worker's until it has ended; one still stuck
  // in a read keeps it, and this pass reads the description afresh.
  if (!pump_.Stop()) {
    const HRESULT reopened = Open(path_);
    if (FAILED(reopened)) return reopened;
  }
  const HRESULT hr = reader_->Rewind();
  if (FAILED(hr)) return hr;
  // Start waits until the ring is full or the pass has ended, so an error early in the description
  // already comes back from here, before any read.
  return pump_.Start(reader_, kSector);
}

// Gives the number in the header, not a sum over the records.
HRESULT DirectBurnSource::GetSectorCount(DWORD* count) {
  if (count == nullptr) return E_POINTER;
  if (!reader_) return KDRT_E_NOTREADY;
  *count = reader_->SectorCount();
  return S_OK;
}

HRESULT DirectBurnSource::GetSectorMode(DWORD* mode) {
  if (mode == nullptr) return E_POINTER;
  *mode = 0;
  return S_OK;
}

HRESULT DirectBurnSource::GetTrackHeader(BYTE*, DWORD, DWORD*) { return E_NOTIMPL; }

HRESULT DirectBurnSource::ReadSectors(DWORD count, BYTE* buffer, DWORD* bytes, DWORD* total) {
  return pump_.Read(count, buffer, bytes, total);
}

}  // namespace kdrtburn
