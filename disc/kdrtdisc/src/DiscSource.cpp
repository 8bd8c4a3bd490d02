/*
 * Copies a disc sector by sector through a ring that a worker thread fills. DiscSource takes the
 * calls and hands the drive work to a DiscReader, which examines the disc when the drive is set
 * and later runs as the producer of the pump. A drive has to be set with success before Prepare,
 * and Prepare has to start the pass before ReadSectors gives data. Copy runs the same path itself
 * and writes the sectors to a file. The reader is held by shared pointer, so a worker that is
 * still busy keeps its own reader when the source moves on to a new one.
 */
#include "kdrtdisc/DiscSource.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "burnhub/CdxaImage.h"
#include "kdrt/KdrtFile.h"

namespace kdrtdisc {

using namespace burnhub;
using kdrt::KDRT_E_NOTREADY;

namespace {

constexpr DWORD kUserSector = 2048;
constexpr DWORD kRawSector = kCdxaBlockSize;
constexpr DWORD kMaxTracks = kCdxaMaxTracks;
constexpr DWORD kPregap = kCdxaPregap;  // sector 0 is at 00:02:00
constexpr DWORD kGapSectors = 152; // unreadable sectors this close before a track are its gap

DWORD Le16(const BYTE* p) { return p[0] | (p[1] << 8); }
// The top byte is widened before the shift, because as an int a value of 0x80 or more would be
// shifted into the sign bit.
DWORD Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

// Packs two decimal digits into one byte, so 50 becomes 0x50. Values above 99 have no two-digit
// form and stay binary.
BYTE Bcd(DWORD v) { return v <= 99 ? static_cast<BYTE>(((v / 10) << 4) | (v % 10)) : static_cast<BYTE>(v); }

// A blank sector for a track gap: zeros for data discs; for CD-XA a Mode 2
// Form 2 sector with its sync, address and sub-header and the fixed EDC
// of an all-zero form-2 payload.
void BlankSector(BYTE* out, int mode, DWORD sector) {
  if (mode != 1) {
    std::memset(out, 0, kUserSector);
    return;
  }
  std::memset(out, 0, kRawSector);
  std::memset(out + 1, 0xFF, 10);
  // Sector 1400 gives 1550, which is 0 minutes, 20 seconds and 50 frames at 75 frames a second,
  // stored as 0x00 0x20 0x50.
  const DWORD a = sector + kPregap;
  out[12] = Bcd(a / 4500);
  out[13] = Bcd((a / 75) % 60);
  out[14] = Bcd(a % 75);
  out[15] = 2;
  // The sub-header is stored twice, in bytes 16 to 19 and again in 20 to 23, so the form 2 bit has
  // to be set in both copies.
  out[18] = 0x20;
  out[22] = 0x20;
  const BYTE edc[4] = {0x3F, 0x13, 0xB0, 0xBE};
  std::memcpy(out + 2348, edc, 4);
}

}  // namespace

// A function-local static is built on first use, so a global object elsewhere can take this lock
// in its constructor whatever the order of static initialisation.
platform::ServerLock& ModuleLock() {
  static platform::ServerLock lock;
  return lock;
}

// The analysed disc and its reading, on the pump's thread and for single
// sectors. Drive calls go one at a time through the drive's one buffer.
class DiscReader final : public kdrt::ISectorProducer {
 public:
  ~DiscReader() override { Drop(); }

  // Takes the drive, opens it and analyses the disc; on failure the drive
  // is closed and let go.
  HRESULT Attach(IUnknown* object) {
    if (object == nullptr) return E_NOINTERFACE;
    IBurnSourceDrive* drive = nullptr;
    // QueryInterface hands over a reference, which drive_ owns from here until ReleaseDrive gives
    // it back.
    if (FAILED(object->QueryInterface(IBurnSourceDrive::Iid(), reinterpret_cast<void**>(&drive))) || !drive) {
      return E_NOINTERFACE;
    }
    std::lock_guard lock(mutex_);
    drive_ = drive;
    HRESULT hr = drive_->Open(0, &buffer_, &bufferSize_);
    if (FAILED(hr)) {
      ReleaseDrive();
      return hr;
    }
    if (buffer_ == nullptr) {
      ReleaseDrive();
      return BURN_E_DRIVEREAD;
    }
    hr = Analyse();
    if (FAILED(hr)) {
      // Close has to come before ReleaseDrive, which clears the pointer. Drop then finds no drive
      // and does not close it a second time.
      drive_->Close();
      ReleaseDrive();
    }
    return hr;
  }

  // Closes and lets go of the drive.
  void Drop() {
    std::lock_guard lock(mutex_);
    if (drive_) drive_->Close();
    ReleaseDrive();
  }

  // mode_ becomes 0 or more only as the last step of a successful Analyse, so a ready reader also
  // has its sector count and, for CD-XA, its header.
  bool Ready() const { return drive_ != nullptr && mode_ >= 0; }
  int Mode() const { return mode_; }
  DWORD SectorCount() const { return sectorCount_; }
  DWORD SectorSize() const { return mode_ == 1 ? kRawSector : kUserSector; }
  const std::vector<BYTE>& Header() const { return header_; }

  // Reads one 2048-byte user sector, also on a CD-XA disc, so `out` needs room for 2048 bytes
  // whatever SectorSize says. The copy is made under the lock because the next drive call reuses
  // the buffer.
  HRESULT ReadOne(DWORD sector, BYTE* out) {
    std::lock_guard lock(mutex_);
    if (!drive_ || !buffer_) return KDRT_E_NOTREADY;
    DWORD read = 0;
    const HRESULT hr = drive_->Read(sector, 1, &read);
    if (FAILED(hr)) return hr;
    if (read < 1) return BURN_E_DRIVEREAD;
    std::memcpy(out, buffer_, kUserSector);
    return S_OK;
  }

  // Runs on the pump's worker. It reads as many sectors at once as the drive's buffer holds and
  // commits them singly, and goes to single reads only where a run comes back short. A nonzero
  // Commit result ends the pass with that error; a plain return is a normal end.
  void Produce(kdrt::IPumpBuffer& pump) override {
    if (!Ready() || !buffer_) {
      pump.Commit(KDRT_E_NOTREADY);
      return;
    }
    const DWORD size = SectorSize();
    // Whole sectors only: a buffer of 18816 bytes takes 8 raw sectors of 2352 bytes or 9 data
    // sectors of 2048.
    const DWORD chunk = bufferSize_ / size;
    if (chunk == 0) {
      pump.Commit(BURN_E_DRIVEREAD);
      return;
    }
    DWORD sector = 0;
    while (sector < sectorCount_) {
      const DWORD n = std::min(chunk, sectorCount_ - sector);
      std::unique_lock lock(mutex_);
      // A short run commits nothing, so the single reads below can start again at its first sector
      // without sending a block twice.
      if (ReadRun(sector, n) == n) {
        for (DWORD i = 0; i < n; ++i) {
          std::memcpy(pump.GetBuffer(), buffer_ + static_cast<size_t>(i) * size, size);
          if (pump.Commit(0)) return;
        }
        sector += n;
        continue;
      }
      // Something in the run did not read: sector by sector.
      DWORD next = sector + n;
      for (DWORD s = sector; s < sector + n; ++s) {
        if (ReadRun(s, 1) == 1) {
          std::memcpy(pump.GetBuffer(), buffer_, size);
          if (pump.Commit(0)) return;
          continue;
        }
        const DWORD trackStart = GapEnd(s);
        if (trackStart == 0) {
          pump.Commit(BURN_E_DRIVEREAD);
          return;
        }
        // Once one sector of a gap fails, the rest of the gap is blanked without trying it, even
        // past the end of the current run. Every sector number still gets one block, which keeps
        // the later tracks at their places.
        for (DWORD b = s; b < trackStart && b < sectorCount_; ++b) {
          BlankSector(pump.GetBuffer(), mode_, b);
          if (pump.Commit(0)) return;
        }
        next = trackStart;
        break;
      }
      sector = next;
    }
  }

 private:
  // The caller holds mutex_. Resetting mode_ along with the pointers makes Ready false, and
  // calling it with no drive does no harm.
  void ReleaseDrive() {
    if (drive_) drive_->Release();
    drive_ = nullptr;
    buffer_ = nullptr;
    bufferSize_ = 0;
    mode_ = -1;
    sectorCount_ = 0;
    tracks_.clear();
    header_.clear();
  }

  // Reads a run into the drive's buffer; the number of sectors read.
  DWORD ReadRun(DWORD first, DWORD count) {
    DWORD read = 0;
    const HRESULT hr = mode_ == 1 ? drive_->ReadRaw(0, first, count, &read) : drive_->Read(first, count, &read);
    // A failed call counts as nothing read, and a drive that reports more than was asked for is
    // cut to the request, so callers need only compare with `count`.
    return SUCCEEDED(hr) ? std::min(read, count) : 0;
  }

  // The start of track 2..T when `sector` lies in the gap before it, else 0.
  DWORD GapEnd(DWORD sector) const {
    // Entry 0 is skipped because nothing lies before track 1, and the last entry because it is the
    // end of the disc, not a track. With track 2 at 1500, sector 1348 is the first that counts as
    // gap (1348 + 152 = 1500); 1347 is an error.
    for (size_t i = 1; i + 1 < tracks_.size(); ++i) {
      const DWORD start = tracks_[i];
      if (sector < start && sector + kGapSectors >= start) return start;
    }
    return 0;
  }

  // Finds the sector count and the mode from the volume descriptor, the last sector and, for
  // CD-XA, the track table. The caller holds mutex_ and has opened the drive. The members get
  // their final values only on success.
  HRESULT Analyse() {
    mode_ = -1;
    sectorCount_ = 0;
    DWORD read = 0;
    HRESULT hr = drive_->Read(16, 1, &read);
    if (FAILED(hr)) return hr;
    if (read < 1) return BURN_E_DRIVEREAD;
    static const BYTE kPvd[7] = {1, 'C', 'D', '0', '0', '1', 1};
    if (std::memcmp(buffer_, kPvd, sizeof kPvd) != 0) return BURN_E_NOTISO;
    // The descriptor holds the volume's size in sectors at offset 80, low byte first.
    const DWORD volumeSize = Le32(buffer_ + 80);
    const bool cdxa = std::memcmp(buffer_ + 1024, "CD-XA001", 8) == 0;
    DWORD last = 0;
    hr = drive_->GetLastSector(&last);
    if (FAILED(hr)) return hr;
    if (last == 0) return BURN_E_NODISC;
    const DWORD capacity = last + 1;
    if (!cdxa) {
      // Rounds up to a multiple of 16, so 1000 becomes 1008. Sizes so near the top that adding 15
      // would wrap round to a small number are left as they are.
      DWORD count = volumeSize > 0xFFFFFFF0u ? volumeSize : (volumeSize + 15) / 16 * 16;
      BYTE record[72] = {};
      // The track length can only lower the count. A drive that gives no track information, or a
      // record that does not fit a first track starting at 0, leaves the volume size in charge.
      if (SUCCEEDED(drive_->GetTrackInfo(0, 1, record)) && Le16(record) == 1 && Le16(record + 2) == 1 &&
          Le32(record + 16) == 0 && Le32(record + 24) != 0) {
        count = std::min(count, Le32(record + 24));
      }
      sectorCount_ = std::min(count, capacity);
      mode_ = 0;
      return S_OK;
    }
    DWORD trackCount = 0, filled = 0;
    // The first call asks only for the number of tracks; the second fetches the entries, with one
    // more for the lead-out.
    hr = drive_->ReadToc(&trackCount, 1, 0, nullptr, &filled);
    if (FAILED(hr)) return hr;
    if (trackCount == 0 || trackCount > kMaxTracks) return BURN_E_BADTOC;
    std::vector<BYTE> entries((trackCount + 1) * 8, 0);
    DWORD again = 0;
    hr = drive_->ReadToc(&again, 1, trackCount + 1, entries.data(), &filled);
    if (FAILED(hr)) return hr;
    if (Le32(&entries[4]) != 0) return BURN_E_BADTOC;
    for (DWORD i = 0; i < trackCount; ++i) {
      if (Le16(&entries[i * 8 + 2]) != i + 1) return BURN_E_BADTOC;
    }
    std::vector<DWORD> taken;
    for (DWORD i = 0; i <= trackCount; ++i) {
      const DWORD start = Le32(&entries[i * 8 + 4]);
      // A start beyond the volume ends the list at the volume's size. With a volume of 3000, an
      // entry at 5000 passes 3150, so 3000 is stored and later entries are dropped.
      if (start > volumeSize + kPregap) {
        taken.push_back(volumeSize);
        break;
      }
      if (start > capacity) {
        taken.push_back(capacity);
        break;
      }
      taken.push_back(start);
    }
    // A track needs a start and an end, so a single entry describes nothing to copy.
    if (taken.size() < 2) return BURN_E_BADTOC;
    // The image writer's header: tracks that do not rise from 0 have no
    // place in it, nor in a copy.
    std::vector<BYTE> header(kRawSector);
    if (!BuildCdxaTrackHeader(taken, header.data())) return BURN_E_BADTOC;
    tracks_ = taken;
    header_ = std::move(header);
    sectorCount_ = taken.back();
    mode_ = 1;
    return S_OK;
  }

  // Guards the drive and its buffer. Analyse, ReadRun and ReleaseDrive expect it to be held
  // already; it is not recursive, so they must not lock it themselves.
  std::mutex mutex_;
  IBurnSourceDrive* drive_ = nullptr;
  BYTE* buffer_ = nullptr;
  DWORD bufferSize_ = 0;
  int mode_ = -1;
  DWORD sectorCount_ = 0;
  // Track starts followed by the end of the last track. Empty for data discs, so GapEnd finds no
  // gap there and any unreadable sector is an error.
  std::vector<DWORD> tracks_;
  std::vector<BYTE> header_;
};

DiscSource::DiscSource(platform::ServerLock* lock) : ComObject(lock), reader_(std::make_shared<DiscReader>()) {}

DiscSource::~DiscSource() {
  // The stop comes first because a worker waiting for ring space holds the reader's mutex, which
  // Drop needs; the stop wakes it.
  pump_.Stop();
  reader_->Drop();
}

HRESULT DiscSource::GetSourceKind(DWORD* kind) {
  if (kind == nullptr) return E_POINTER;
  *kind = 0;
  return S_OK;
}

HRESULT DiscSource::SetBufferBlocks(DWORD blocks) {
  // Takes effect at the next Prepare, since the pump sizes its ring when it starts. Zero is raised
  // to one block.
  pump_.SetCapacity(blocks);
  return S_OK;
}

HRESULT DiscSource::SetSourceDrive(IUnknown* drive) {
  pump_.Stop();
  reader_->Drop();
  // A fresh reader: a worker that outlived the stop keeps the old one.
  reader_ = std::make_shared<DiscReader>();
  return reader_->Attach(drive);
}

HRESULT DiscSource::ReadSector(DWORD, DWORD sector, BYTE* buffer) {
  if (buffer == nullptr) return E_POINTER;
  return reader_->ReadOne(sector, buffer);
}

HRESULT DiscSource::Prepare() {
  // Each call starts a new pass from sector 0 and waits until the ring is full or the pass has
  // ended, so an early read error can already be returned here.
  if (!reader_->Ready()) return KDRT_E_NOTREADY;
  return pump_.Start(reader_, reader_->SectorSize());
}

HRESULT DiscSource::GetSectorCount(DWORD* count) {
  if (count == nullptr) return E_POINTER;
  *count = reader_->SectorCount();
  return S_OK;
}

HRESULT DiscSource::GetSectorMode(DWORD* mode) {
  if (mode == nullptr) return E_POINTER;
  if (reader_->Mode() < 0) return KDRT_E_NOTREADY;
  *mode = static_cast<DWORD>(reader_->Mode());
  return S_OK;
}

HRESULT DiscSource::GetTrackHeader(BYTE* buffer, DWORD length, DWORD* copied) {
  if (copied) *copied = 0;
  // Data discs have no header, so they are refused here even when ready. A shorter buffer gets
  // just the beginning of the header.
  if (!reader_->Ready() || reader_->Header().empty()) return KDRT_E_NOTREADY;
  if (buffer == nullptr) return E_POINTER;
  const DWORD n = std::min<DWORD>(length, kRawSector);
  std::memcpy(buffer, reader_->Header().data(), n);
  if (copied) *copied = n;
  return S_OK;
}

HRESULT DiscSource::ReadSectors(DWORD count, BYTE* buffer, DWORD* bytes, DWORD* total) {
  return pump_.Read(count, buffer, bytes, total);
}

HRESULT DiscSource::CopyToImageFile(DWORD flags, LPCSTR path, IKCDRProgress* progress) {
  if (flags != 0) return E_INVALIDARG;
  if (path == nullptr) return E_POINTER;
  return Copy(false, path, {}, progress);
}

HRESULT DiscSource::CopyToImageFileW(DWORD flags, LPCWSTR path, IKCDRProgress* progress) {
  if (flags != 0) return E_INVALIDARG;
  if (path == nullptr) return E_POINTER;
  return Copy(true, {}, path, progress);
}

HRESULT DiscSource::Copy(bool wide, const std::string& path, const std::u16string& widePath,
                         IKCDRProgress* progress) {
  if (progress) progress->Function(kCopyStatus);
  // Started before the file is created, so a disc that cannot be read leaves an existing file at
  // that path untouched.
  HRESULT hr = Prepare();
  if (FAILED(hr)) return hr;
  kdrt::KdrtFile file;
  hr = wide ? file.CreateW(widePath) : file.Create(path);
  if (FAILED(hr)) return hr;
  const DWORD size = reader_->SectorSize();
  const DWORD count = reader_->SectorCount();
  // Sized for the larger sector kind, so one buffer serves both modes and the header.
  std::vector<BYTE> sector(kRawSector);
  const auto copy = [&]() -> HRESULT {
    if (reader_->Mode() == 1) {
      DWORD copied = 0;
      HRESULT h = GetTrackHeader(sector.data(), kRawSector, &copied);
      if (FAILED(h)) return h;
      h = file.Write(sector.data(), kRawSector);
      if (FAILED(h)) return h;
    }
    for (DWORD i = 0; i < count; ++i) {
      DWORD bytes = 0;
      HRESULT h = pump_.Read(1, sector.data(), &bytes, nullptr);
      if (FAILED(h)) return h;
      if (bytes != size) return BURN_E_SHORTSOURCE;  // the disc ended early: no partial image
      h = file.Write(sector.data(), size);
      if (FAILED(h)) return h;
      if (progress && i % 64 != 0) {
        LONG cancel = 0;
        progress->Progress(static_cast<LONG>(static_cast<uint64_t>(i) * 100 / count), &cancel);
        if (cancel) return E_ABORT;
      }
    }
    if (progress) progress->Progress(100, nullptr);
    return S_OK;
  };
  hr = copy();
  pump_.Stop();
  if (FAILED(hr)) {
    // A file that received only part of the disc is deleted, whether the cause was a read error, a
    // write error or a cancel.
    file.CloseAndRemove();
  } else {
    file.Close();
  }
  return hr;
}

}  // namespace kdrtdisc
