/*
 * Plays a recorder whose medium is an ordinary file. Burn checks the medium's state and the
 * source's size, then streams the sectors into the file and updates the flags; Erase empties the
 * file and clears them. ReadSectors and WriteSectorsAt address the same file in 2048-byte sectors.
 * The mutex guards the flags, while busy_ keeps burns and erases from overlapping.
 */
#include "FileDrive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "SectorFeed.h"

namespace burnhub {

namespace {

// Closes a descriptor when it goes.
struct Fd {
  // A negative value means no file, as in a test burn, and is not closed.
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// One pwrite may store just part of the data, so the loop moves on by what was taken. An
// interrupted call is repeated; a return of 0 counts as failure, or the loop might never end.
bool WriteAll(int fd, const BYTE* data, size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

}  // namespace

FileDrive::FileDrive(std::string name, std::string path, DWORD mediaFlags, DWORD capacity)
    : Drive(std::move(name), std::move(path)), flags_(mediaFlags | kMediaPresent), capacity_(capacity) {}

HRESULT FileDrive::GetMediaInfo(DWORD* flags, DWORD* capacity) {
  std::lock_guard lock(mutex_);
  if (flags) *flags = flags_;
  if (capacity) *capacity = capacity_;
  return S_OK;
}

HRESULT FileDrive::Burn(ISectorSource* source, DWORD options, IKCDRProgress* progress) {
  if (busy_.exchange(true)) return BURN_E_BUSY;
  // Clears the flag on every return below. It is set up after the exchange, so a call refused as
  // busy does not clear the running job's flag.
  struct Idle {
    std::atomic<bool>& busy;
    ~Idle() { busy = false; }
  } idle{busy_};
  abort_ = false;
  DWORD flags = 0, capacity = 0;
  GetMediaInfo(&flags, &capacity);
  // A written medium is accepted only if it is appendable or can be written in place.
  const bool writable = !(flags & kMediaWritten) || (flags & (kMediaAppendable | kMediaRandomAccessMask));
  if (!writable) return BURN_E_NOMEDIA;

  SourceShape shape;
  HRESULT hr = PrepareSource(source, &shape);
  if (FAILED(hr)) return hr;
  // A capacity of 0 means no limit.
  if (capacity != 0 && shape.sectors > capacity) return BURN_E_TOOLARGE;
  // Raw sectors come with their track layout, which a recorder needs whole.
  if (shape.mode == 1) {
    std::vector<DWORD> starts;
    hr = ReadCdxaTracks(source, shape.sectors, &starts);
    if (FAILED(hr)) return hr;
  }
  const bool test = (options & kBurnTestWrite) != 0;
  // Opened without truncation; old bytes past the new image remain until the ftruncate after the
  // feed. A test burn opens nothing, yet still reads the whole source.
  Fd file(test ? -1 : ::open(Address().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (!test && file.fd < 0) return BURN_E_WRITE;
  // Re-formatting a DVD+RW leaves nothing of what it held.
  if (!test && (options & kBurnReformat) && (flags & kMediaDvdPlusRw)) {
    if (::ftruncate(file.fd, 0) != 0) return BURN_E_WRITE;
    std::lock_guard lock(mutex_);
    flags_ &= ~(kMediaWritten | kMediaAppendable);
  }
  off_t at = 0;
  hr = FeedSource(source, shape, progress, abort_, [&](const BYTE* data, DWORD sectors) -> HRESULT {
    const size_t bytes = static_cast<size_t>(sectors) * shape.sectorSize;
    if (!test && !WriteAll(file.fd, data, bytes, at)) return BURN_E_WRITE;
    // The offset also advances in a test burn, but there nothing uses it. Otherwise it ends as the
    // image size: 16 sectors of 2048 bytes bring it to 32768.
    at += static_cast<off_t>(bytes);
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  // A test run leaves before the flags change, so the medium's state is as before.
  if (test) return S_OK;
  // The medium now holds exactly the image.
  if (::ftruncate(file.fd, at) != 0 || ::fsync(file.fd) != 0) return BURN_E_WRITE;
  std::lock_guard lock(mutex_);
  flags_ |= kMediaWritten;
  if (options & kBurnLeaveOpen) {
    flags_ |= kMediaAppendable;
  } else {
    flags_ &= ~kMediaAppendable;
  }
  return S_OK;
}

HRESULT FileDrive::Erase(bool, IKCDRProgress* progress) {
  if (busy_.exchange(true)) return BURN_E_BUSY;
  struct Idle {
    std::atomic<bool>& busy;
    ~Idle() { busy = false; }
  } idle{busy_};
  std::lock_guard lock(mutex_);
  if (!(flags_ & kMediaErasable)) return BURN_E_NOTERASABLE;
  // A file that does not exist yet counts as already empty.
  if (::truncate(Address().c_str(), 0) != 0 && errno != ENOENT) return BURN_E_WRITE;
  flags_ &= ~(kMediaWritten | kMediaAppendable);
  if (progress) progress->Progress(100, nullptr);
  return S_OK;
}

DWORD FileDrive::SectorsOnMedium() {
  struct stat st {};
  if (::stat(Address().c_str(), &st) != 0) return 0;
  // A partial last sector is not counted: 5000 bytes give 2 sectors.
  return static_cast<DWORD>(st.st_size / kUserSector);
}

// Reads sector by sector and counts the complete ones in *read; reaching the end is S_OK with a
// smaller count. With a 3000-byte file, reading from sector 0 gives 1 sector on an ordinary
// medium. On an in-place writable one, sector 1 gets its 952 bytes plus 1096 zeros, and later
// sectors within the capacity are all zeros.
HRESULT FileDrive::ReadSectors(DWORD first, DWORD count, BYTE* out, DWORD* read) {
  *read = 0;
  Fd file(::open(Address().c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return BURN_E_NOMEDIA;
  DWORD flags = 0, capacity = 0;
  GetMediaInfo(&flags, &capacity);
  for (DWORD i = 0; i < count; ++i) {
    const off_t at = static_cast<off_t>(first + i) * kUserSector;
    BYTE* sector = out + static_cast<size_t>(i) * kUserSector;
    size_t got = 0;
    // pread may return less than asked, so a sector is gathered until it is full or the file ends.
    while (got < kUserSector) {
      const ssize_t n = ::pread(file.fd, sector + got, kUserSector - got, at + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return BURN_E_DRIVEREAD;
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    if (got < kUserSector) {
      // Past the recorded data: an in-place writable medium reads zeros up
      // to its capacity, any other medium ends there.
      const bool blankArea = (flags & kMediaRandomAccessMask) && (capacity == 0 || first + i < capacity);
      if (!blankArea) break;
      std::memset(sector + got, 0, kUserSector - got);
    }
    ++*read;
  }
  return S_OK;
}

HRESULT FileDrive::WriteSectorsAt(DWORD first, DWORD count, const BYTE* data) {
  DWORD flags = 0, capacity = 0;
  GetMediaInfo(&flags, &capacity);
  if (!(flags & kMediaRandomAccessMask)) return BURN_E_NOMEDIA;
  // Written as a subtraction so that first + count cannot overflow; testing first beforehand keeps
  // the difference positive. With capacity 100 and first 98, a count of 2 fits and 3 is refused.
  if (capacity != 0 && (first >= capacity || count > capacity - first)) return BURN_E_TOOLARGE;
  Fd file(::open(Address().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (file.fd < 0) return BURN_E_WRITE;
  if (!WriteAll(file.fd, data, static_cast<size_t>(count) * kUserSector, static_cast<off_t>(first) * kUserSector)) {
    return BURN_E_WRITE;
  }
  std::lock_guard lock(mutex_);
  flags_ |= kMediaWritten;
  return S_OK;
}

HRESULT FileDrive::FinishRandomAccess(DWORD) { return S_OK; }

}  // namespace burnhub
