/*
 * Answers the COM calls on one device by checking pointers and ranges and passing the work to its
 * Drive. The two views move sectors through buffers of their own: Open allocates the buffer and
 * holds the drive, transfers then use the buffer from its start, and Close or ReleaseBuffer frees
 * it and lifts the hold. A non-empty buffer is what marks a view as open, so transfers before Open
 * fail with E_UNEXPECTED.
 */
#include "BurnDevice.h"

#include <algorithm>
#include <cstring>

#include "SectorFeed.h"

namespace burnhub {

namespace {

constexpr DWORD kTransferSectors = 64;  // a multiple of the 16-sector ECC block

// Cuts the text to fit and always terminates it: "abcdef" with size 4 gives "abc". A size of 0 or
// less writes nothing, not even the terminator.
void CopyName(const std::string& text, LPSTR out, LONG size) {
  if (out == nullptr || size <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Stores the low byte first whatever the host's byte order; 0x00AA becomes AA 00.
void Put16(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
void Put32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

}  // namespace

// Built on the first call, so it exists before any BurnDevice passes it to its base class.
platform::ServerLock& ModuleLock() {
  static platform::ServerLock lock;
  return lock;
}

BurnDevice::BurnDevice(std::shared_ptr<Drive> drive) : ComObject(&ModuleLock()), drive_(std::move(drive)) {}

// A client may drop its last reference with a view still open. Closing the views here lifts their
// holds, which would otherwise outlast this object on the shared Drive.
BurnDevice::~BurnDevice() {
  if (random_.IsOpen()) random_.ReleaseBuffer();
  if (source_.IsOpen()) source_.Close();
}

HRESULT BurnDevice::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (IsEqualIID(riid, IBurnSourceDrive::Iid())) {
    *ppv = static_cast<IBurnSourceDrive*>(&source_);
  } else if (IsEqualIID(riid, IBurnRandomAccess::Iid())) {
    // Random access depends on the medium present at the time of the query, so the same object can
    // refuse this interface now and grant it after a disc change.
    DWORD flags = 0;
    if (FAILED(drive_->GetMediaInfo(&flags, nullptr)) || !(flags & kMediaRandomAccessMask)) return E_NOINTERFACE;
    *ppv = static_cast<IBurnRandomAccess*>(&random_);
  } else {
    return ComObject::QueryInterface(riid, ppv);
  }
  // Reached only for the two views; ComObject answers for the other interfaces itself, so they
  // must not be counted here too.
  AddRef();
  return S_OK;
}

HRESULT BurnDevice::GetName(LPSTR name, LONG size) {
  if (name == nullptr) return E_POINTER;
  CopyName(drive_->Name(), name, size);
  return S_OK;
}

HRESULT BurnDevice::GetMediaInfo(DWORD* flags, DWORD* capacity) {
  // Cleared first, so the caller finds zeros if the drive fails without filling them. Either
  // pointer may be null.
  if (flags) *flags = 0;
  if (capacity) *capacity = 0;
  return drive_->GetMediaInfo(flags, capacity);
}

HRESULT BurnDevice::Burn(ISectorSource* source, DWORD options, IKCDRProgress* progress) {
  if (source == nullptr) return E_POINTER;
  return drive_->Burn(source, options, progress);
}

HRESULT BurnDevice::Erase(DWORD fast, IKCDRProgress* progress) { return drive_->Erase(fast != 0, progress); }

HRESULT BurnDevice::Abort() {
  drive_->Abort();
  return S_OK;
}

HRESULT BurnDevice::GetSpeeds(LONG* speeds, LONG capacity, LONG* count) {
  if (count == nullptr) return E_POINTER;
  const std::vector<LONG> known = drive_->Speeds();
  *count = static_cast<LONG>(known.size());
  for (LONG i = 0; speeds && i < capacity && i < *count; ++i) speeds[i] = known[static_cast<size_t>(i)];
  return S_OK;
}

HRESULT BurnDevice::SetSpeed(LONG speed) {
  drive_->SetSpeed(speed);
  return S_OK;
}

// ------------------------------------------------------------ source view

HRESULT BurnDevice::SourceView::Open(DWORD, BYTE** buffer, DWORD* bytes) {
  if (buffer == nullptr || bytes == nullptr) return E_POINTER;
  // Only the first Open takes the hold. Opening again just zeroes the buffer, so the single
  // release in Close still balances it.
  if (buffer_.empty()) owner_.drive_->Hold(true);
  // Sized for raw sectors, the larger form, so that Read and ReadRaw can share it.
  buffer_.assign(static_cast<size_t>(kTransferSectors) * kRawSector, 0);
  *buffer = buffer_.data();
  *bytes = static_cast<DWORD>(buffer_.size());
  return S_OK;
}

HRESULT BurnDevice::SourceView::GetLastSector(DWORD* last) {
  if (last == nullptr) return E_POINTER;
  // An empty medium gives 0, as does a medium of one sector; the track count from ReadToc tells
  // them apart.
  const DWORD sectors = owner_.drive_->SectorsOnMedium();
  *last = sectors ? sectors - 1 : 0;
  return S_OK;
}

HRESULT BurnDevice::SourceView::ReadToc(DWORD* tracks, DWORD, DWORD capacity, BYTE* entries, DWORD* filled) {
  if (tracks == nullptr) return E_POINTER;
  const DWORD sectors = owner_.drive_->SectorsOnMedium();
  *tracks = sectors ? 1 : 0;
  if (filled) *filled = 0;
  if (capacity == 0 || entries == nullptr || sectors == 0) return S_OK;
  // One data track from sector 0, then the lead-out.
  const DWORD n = std::min<DWORD>(capacity, 2);
  // Entries are 8 bytes each, with the track number at byte 2 and the start sector at byte 4. A
  // medium of 1000 sectors gives track 1 at 0 and the lead-out, 0xAA, at 1000; with a capacity of
  // 1 only the first is written.
  std::memset(entries, 0, n * 8);
  Put16(entries + 2, 1);
  Put32(entries + 4, 0);
  if (n > 1) {
    Put16(entries + 8 + 2, 0xAA);
    Put32(entries + 8 + 4, sectors);
  }
  if (filled) *filled = n;
  return S_OK;
}

HRESULT BurnDevice::SourceView::GetTrackInfo(DWORD, DWORD track, BYTE* record) {
  if (record == nullptr) return E_POINTER;
  const DWORD sectors = owner_.drive_->SectorsOnMedium();
  if (track != 1 || sectors == 0) return BURN_E_NOMEDIA;
  // The caller's record must have room for 72 bytes. Only the start sector at byte 16, the sector
  // count at byte 24 and the two leading 16-bit ones are set; the rest stays zero.
  std::memset(record, 0, 72);
  Put16(record, 1);
  Put16(record + 2, 1);
  Put32(record + 16, 0);
  Put32(record + 24, sectors);
  return S_OK;
}

HRESULT BurnDevice::SourceView::Read(DWORD first, DWORD count, DWORD* read) {
  if (read == nullptr) return E_POINTER;
  *read = 0;
  if (buffer_.empty()) return E_UNEXPECTED;
  // The limit is the buffer's size in bytes, not kTransferSectors: 64 raw sectors of 2352 bytes
  // are 150528 bytes, which hold up to 73 sectors of 2048.
  if (static_cast<size_t>(count) * kUserSector > buffer_.size()) return E_INVALIDARG;
  return owner_.drive_->ReadSectors(first, count, buffer_.data(), read);
}

HRESULT BurnDevice::SourceView::ReadRaw(DWORD, DWORD first, DWORD count, DWORD* read) {
  if (read == nullptr) return E_POINTER;
  *read = 0;
  if (buffer_.empty()) return E_UNEXPECTED;
  if (static_cast<size_t>(count) * kRawSector > buffer_.size()) return E_INVALIDARG;
  return owner_.drive_->ReadRawSectors(first, count, buffer_.data(), read);
}

HRESULT BurnDevice::SourceView::Close() {
  // The test makes a second Close harmless: the hold is lifted only if this view took it.
  if (!buffer_.empty()) owner_.drive_->Hold(false);
  buffer_.clear();
  buffer_.shrink_to_fit();
  return S_OK;
}

// ----------------------------------------------------- random-access view

HRESULT BurnDevice::RandomView::Open(DWORD, BYTE** buffer, DWORD* capacity) {
  if (buffer == nullptr || capacity == nullptr) return E_POINTER;
  DWORD flags = 0;
  const HRESULT hr = owner_.GetMediaInfo(&flags, nullptr);
  if (FAILED(hr)) return hr;
  // Checked again because the medium may have changed since QueryInterface handed out this view.
  if (!(flags & kMediaRandomAccessMask)) return BURN_E_NOMEDIA;
  if (buffer_.empty()) owner_.drive_->Hold(true);
  // This view reports its capacity in sectors, while the source view's Open reports bytes.
  buffer_.assign(static_cast<size_t>(kTransferSectors) * kUserSector, 0);
  *buffer = buffer_.data();
  *capacity = kTransferSectors;
  return S_OK;
}

HRESULT BurnDevice::RandomView::Read(DWORD first, DWORD count, DWORD* read) {
  if (read == nullptr) return E_POINTER;
  *read = 0;
  if (buffer_.empty()) return E_UNEXPECTED;
  if (count > kTransferSectors) return E_INVALIDARG;
  return owner_.drive_->ReadSectors(first, count, buffer_.data(), read);
}

HRESULT BurnDevice::RandomView::Write(DWORD first, DWORD count) {
  // The caller puts the data at the start of the buffer from Open before calling; at most 64
  // sectors go out per call.
  if (buffer_.empty()) return E_UNEXPECTED;
  if (count > kTransferSectors) return E_INVALIDARG;
  return owner_.drive_->WriteSectorsAt(first, count, buffer_.data());
}

HRESULT BurnDevice::RandomView::Finish(DWORD flags) { return owner_.drive_->FinishRandomAccess(flags); }

HRESULT BurnDevice::RandomView::GetCapacity(DWORD* sectors) {
  if (sectors == nullptr) return E_POINTER;
  return owner_.GetMediaInfo(nullptr, sectors);
}

HRESULT BurnDevice::RandomView::ReleaseBuffer() {
  if (!buffer_.empty()) owner_.drive_->Hold(false);
  buffer_.clear();
  buffer_.shrink_to_fit();
  return S_OK;
}

}  // namespace burnhub
