/*
 * Presents a list of sector extents, taken from VOB files or from a drive buffer, as one
 * continuous byte stream. Both Create overloads end in Finish, which seeks to byte 0 before the
 * object is handed out. Seek turns a byte position into an extent and a sector, and Read pulls
 * whole sectors through ReadSectors, which crosses extent borders and shifts the pack times of
 * each extent. The sources deliver whole sectors only, so the unread tail of a split sector waits
 * at the front of m_sector, m_kept bytes long, and is served first by the next Read.
 */
#include "kdvdrec/mux/TitleStreamSource.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "kdvdrec/image/DriveSectorBuffer.h"
#include "kdvdrec/media/PackLayout.h"

namespace kdvdrec {
namespace {

constexpr std::uint32_t kSector = 2048;

// Adds modulo 2^32 to the low 32 bits and carries bit 32 over unchanged. A shift can therefore
// also move time back: low bits of 5 with a shift of 0xFFFFFFFF give 4. The top nibble of the
// first byte is the field's prefix and is written back as it was.
void AddToTimeStamp(std::uint8_t* p, std::uint32_t shift) {
  const std::int64_t ts = ReadTimeStamp(p);
  const std::uint64_t low = (static_cast<std::uint64_t>(ts) & 0xFFFFFFFFull) + shift;
  const std::uint64_t shifted = (static_cast<std::uint64_t>(ts) & 0x100000000ull) | (low & 0xFFFFFFFFull);
  WriteTimeStamp(p, p[0] >> 4, static_cast<std::int64_t>(shifted));
}

}  // namespace

// Rewrites one 2048-byte pack in place; a sector that does not begin with the pack start code 00
// 00 01 BA is left untouched.
void ShiftPackTimes(std::uint8_t* pack, std::uint32_t ptsShift, std::uint32_t scrShift) {
  if (!(pack[0] == 0 && pack[1] == 0 && pack[2] == 1 && pack[3] == 0xBA)) return;
  if (scrShift != 0) {
    std::uint8_t* s = pack + 4;
    // The 33-bit SCR base is split around marker bits: bits 32-30 and 29-28 lie in s[0], 27-20 in
    // s[1], 19-15 and 14-13 in s[2], 12-5 in s[3] and 4-0 in s[4].
    std::uint64_t base = (std::uint64_t{s[0] & 0x38u} << 27) | (std::uint64_t{s[0] & 0x03u} << 28) | (std::uint64_t{s[1]} << 20) |
                         (std::uint64_t{s[2] & 0xF8u} << 12) | (std::uint64_t{s[2] & 0x03u} << 13) | (std::uint64_t{s[3]} << 5) |
                         (s[4] >> 3);
    base = (base & 0x100000000ull) | (((base & 0xFFFFFFFFull) + scrShift) & 0xFFFFFFFFull);
    // The masks 0xC4, 0x04 and 0x07 keep the marker bits, the leading 01 and the top bits of the
    // SCR extension, which is not shifted.
    s[0] = static_cast<std::uint8_t>((s[0] & 0xC4) | ((base >> 27) & 0x38) | ((base >> 28) & 0x03));
    s[1] = static_cast<std::uint8_t>(base >> 20);
    s[2] = static_cast<std::uint8_t>((s[2] & 0x04) | ((base >> 12) & 0xF8) | ((base >> 13) & 0x03));
    s[3] = static_cast<std::uint8_t>(base >> 5);
    s[4] = static_cast<std::uint8_t>((s[4] & 0x07) | ((base << 3) & 0xF8));
  }
  const std::uint8_t* pes = pack + kPackHeaderSize;
  const std::uint8_t id = pes[3];
  // Only private stream 1, the audio streams and the first video stream are shifted; other packets
  // keep their bytes.
  if (ptsShift == 0 || !(pes[0] == 0 && pes[1] == 0 && pes[2] == 1) || !(id == 0xBD || (id >= 0xC0 && id <= 0xE0))) return;
  const std::uint8_t flags = pes[7];
  // Bit 7 of the flags announces a PTS at byte 9 of the PES header. With bit 6 also set, a DTS
  // follows five bytes later, at 14.
  if (flags & 0x80) AddToTimeStamp(pack + kPackHeaderSize + 9, ptsShift);
  if (flags >= 0xC0) AddToTimeStamp(pack + kPackHeaderSize + 14, ptsShift);
}

HRESULT KdvdTitleStreamSource::Create(const std::string& vobPrefix, const std::vector<std::uint64_t>& vobSizes,
                                      const std::vector<TitleExtent>& extents, KdvdTitleStreamSource** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* source = new (std::nothrow) KdvdTitleStreamSource;
  if (!source) return E_OUTOFMEMORY;
  source->m_extents = extents;
  source->m_readerResult = source->m_reader.Open(vobPrefix, vobSizes);
  return Finish(source, out);
}

HRESULT KdvdTitleStreamSource::Create(CDriveSectorBuffer* drive, const std::vector<TitleExtent>& extents,
                                      KdvdTitleStreamSource** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!drive) return E_POINTER;
  if (!drive->IsOpen()) return E_UNEXPECTED;
  auto* source = new (std::nothrow) KdvdTitleStreamSource;
  if (!source) return E_OUTOFMEMORY;
  source->m_extents = extents;
  source->m_drive = drive;
  return Finish(source, out);
}

HRESULT KdvdTitleStreamSource::Finish(KdvdTitleStreamSource* source, KdvdTitleStreamSource** out) {
  if (FAILED(source->m_readerResult)) {
    const HRESULT hr = source->m_readerResult;
    source->Release();
    return hr;
  }
  // No real position equals -1, so Seek(0) cannot take its early return and really places the
  // source.
  source->m_position = -1;
  if (HRESULT hr = source->Seek(0); FAILED(hr)) {
    source->Release();
    return hr;
  }
  *out = source;
  return S_OK;
}

HRESULT KdvdTitleStreamSource::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid != IUnknown::Iid() && riid != IKdvdTitleStream::Iid()) return E_NOINTERFACE;
  *object = static_cast<IKdvdTitleStream*>(this);
  AddRef();
  return S_OK;
}

ULONG KdvdTitleStreamSource::AddRef() {
  std::lock_guard guard(m_refLock);
  return ++m_refs;
}

ULONG KdvdTitleStreamSource::Release() {
  ULONG left = 0;
  {
    std::lock_guard guard(m_refLock);
    left = --m_refs;
  }
  // The delete waits until the guard is gone, since m_refLock is a member and must not be
  // destroyed while held.
  if (left == 0) delete this;
  return left;
}

HRESULT KdvdTitleStreamSource::GetSize(std::uint64_t* size) {
  if (!size) return E_POINTER;
  std::uint64_t total = 0;
  // Widened before multiplying: 2,097,152 sectors already make 2^32 bytes.
  for (const TitleExtent& e : m_extents) total += std::uint64_t{e.sectors} * kSector;
  *size = total;
  return S_OK;
}

HRESULT KdvdTitleStreamSource::MoveToExtent(std::size_t index, std::uint32_t sectorWithin) {
  m_extent = index;
  // An index past the last extent is the valid end state, with nothing left to read.
  if (index >= m_extents.size()) {
    m_left = 0;
    return S_OK;
  }
  const TitleExtent& e = m_extents[index];
  m_left = e.sectors - sectorWithin;
  if (m_drive) {
    const std::uint64_t sector = std::uint64_t{e.firstSector} + sectorWithin;
    m_readerResult = sector > 0xFFFFFFFFull ? E_INVALIDARG : m_drive->SetPosition(static_cast<std::uint32_t>(sector));
  } else {
    m_readerResult = m_reader.Seek((std::uint64_t{e.firstSector} + sectorWithin) * kSector);
  }
  return m_readerResult;
}

HRESULT KdvdTitleStreamSource::Seek(std::uint64_t position) {
  if (static_cast<std::int64_t>(position) == m_position) return S_OK;
  std::uint64_t sector = position / kSector;
  const std::uint32_t offset = static_cast<std::uint32_t>(position % kSector);
  // Example with extents of 10 and 20 sectors: position 25000 is sector 12, offset 424, which
  // becomes sector 2 of the second extent with 1624 bytes kept. Extents of zero sectors are
  // stepped over.
  m_kept = 0;
  std::size_t i = 0;
  while (i < m_extents.size() && sector >= m_extents[i].sectors) sector -= m_extents[i++].sectors;
  m_position = static_cast<std::int64_t>(position);
  if (i >= m_extents.size()) return MoveToExtent(m_extents.size(), 0);  // at the end, not an error
  if (HRESULT hr = MoveToExtent(i, static_cast<std::uint32_t>(sector)); FAILED(hr)) return hr;
  if (offset != 0) {
    std::uint32_t got = 0;
    if (HRESULT hr = ReadSectors(m_sector, 1, &got); FAILED(hr)) return hr;
    if (got == 1) {
      m_kept = kSector - offset;
      std::memmove(m_sector, m_sector + offset, m_kept);
    }
  }
  return S_OK;
}

HRESULT KdvdTitleStreamSource::ReadSectors(std::uint8_t* to, std::uint32_t count, std::uint32_t* got) {
  *got = 0;
  while (*got < count) {
    while (m_left == 0) {
      if (m_extent >= m_extents.size()) return S_OK;
      if (HRESULT hr = MoveToExtent(m_extent + 1, 0); FAILED(hr)) return hr;
      if (m_extent >= m_extents.size()) return S_OK;
    }
    // A single read never crosses an extent border, so one pair of shifts holds for all its
    // sectors.
    const std::uint32_t n = std::min(count - *got, m_left);
    std::uint32_t whole = 0;
    if (m_drive) {
      // The buffer may be shared with its writer: place it before every read.
      const TitleExtent& e = m_extents[m_extent];
      m_readerResult = m_drive->SetPosition(e.firstSector + (e.sectors - m_left));
      if (SUCCEEDED(m_readerResult)) m_readerResult = m_drive->ReadSectors(to + std::size_t{*got} * kSector, n, &whole);
    } else {
      std::size_t bytes = 0;
      m_readerResult = m_reader.Read(to + std::size_t{*got} * kSector, std::size_t{n} * kSector, &bytes);
      whole = static_cast<std::uint32_t>(bytes / kSector);
    }
    if (FAILED(m_readerResult)) return m_readerResult;
    const TitleExtent& e = m_extents[m_extent];
    if (e.ptsShift != 0 || e.scrShift != 0)
      for (std::uint32_t k = 0; k < whole; ++k) ShiftPackTimes(to + std::size_t{*got + k} * kSector, e.ptsShift, e.scrShift);
    *got += whole;
    m_left -= whole;
    if (whole < n) return S_OK;  // the files end early
  }
  return S_OK;
}

HRESULT KdvdTitleStreamSource::Read(void* buffer, std::uint32_t bytes, std::uint32_t* read) {
  if (!buffer || !read) return E_POINTER;
  auto* to = static_cast<std::uint8_t*>(buffer);
  std::uint32_t done = 0;
  const std::uint32_t fromKept = std::min(bytes, m_kept);
  std::memcpy(to, m_sector, fromKept);
  std::memmove(m_sector, m_sector + fromKept, m_kept - fromKept);
  m_kept -= fromKept;
  done += fromKept;
  HRESULT hr = S_OK;
  if (done < bytes) {
    std::uint32_t got = 0;
    hr = ReadSectors(to + done, (bytes - done) / kSector, &got);
    done += got * kSector;
    const std::uint32_t rest = bytes - done;
    // The last, partial sector is fetched only if every whole sector before it arrived. m_sector
    // is free by now, because reaching this point means the kept bytes were used up. Example: 1624
    // kept and 5000 asked leaves 3376, which is one whole sector plus 1328 bytes, and 720 bytes
    // are kept for the next call.
    if (SUCCEEDED(hr) && rest > 0 && rest < kSector && got == (bytes - fromKept) / kSector) {
      std::uint32_t one = 0;
      hr = ReadSectors(m_sector, 1, &one);
      if (one == 1) {
        std::memcpy(to + done, m_sector, rest);
        std::memmove(m_sector, m_sector + rest, kSector - rest);
        m_kept = kSector - rest;
        done += rest;
      }
    }
  }
  // Bytes delivered before a failure still count, in the position and in *read.
  m_position += done;
  *read = done;
  return FAILED(hr) ? hr : m_readerResult;
}

// Read and Seek do not take this lock themselves; callers sharing the stream hold it around a Seek
// and the Reads that depend on it.
HRESULT KdvdTitleStreamSource::Lock() {
  m_userLock.lock();
  return S_OK;
}

HRESULT KdvdTitleStreamSource::Unlock() {
  m_userLock.unlock();
  return S_OK;
}

}  // namespace kdvdrec
