/*
 * Moves sectors between callers and a drive through a single buffer that the drive lends out in
 * Open and gets back through ReleaseBuffer. Written sectors collect in the buffer and reach the
 * drive in Flush, which also runs before anything else reuses the buffer or moves the position.
 * While sectors are pending, m_position is the drive sector of the start of the buffer, and
 * m_cursor and m_buffered count sectors inside it.
 */
#include "kdvdrec/image/DriveSectorBuffer.h"

#include <algorithm>
#include <cstring>

namespace kdvdrec {


CDriveSectorBuffer::CDriveSectorBuffer(burnhub::IBurnRandomAccess* drive) : m_drive(drive) {
  if (m_drive) m_drive->AddRef();
}

// Does not flush: sectors still pending are dropped unless Flush or Close ran before.
CDriveSectorBuffer::~CDriveSectorBuffer() {
  if (m_drive) {
    if (m_buffer) m_drive->ReleaseBuffer();
    m_drive->Release();
  }
}

HRESULT CDriveSectorBuffer::Open(std::uint32_t dataAreaStart, DWORD mode) {
  m_dataAreaStart = dataAreaStart;
  if (!m_drive) return S_OK;
  if (m_buffer) {
    m_drive->ReleaseBuffer();
    m_buffer = nullptr;
  }
  BYTE* buffer = nullptr;
  DWORD capacity = 0;
  const HRESULT hr = m_drive->Open(mode, &buffer, &capacity);
  if (FAILED(hr)) return hr;
  if (!buffer || capacity == 0) return E_FAIL;
  m_buffer = buffer;
  m_capacity = capacity;
  m_cursor = m_buffered = 0;
  m_dirty = m_holdsUpdateBlock = false;
  m_lastSector = nullptr;
  return S_OK;
}

// When the write fails, the buffer, its counters and the dirty flag stay as they were, so the
// pending sectors are not lost. On success the position moves past what was written, and a block
// held for update must be read again.
HRESULT CDriveSectorBuffer::Flush() {
  HRESULT hr = S_OK;
  if (m_buffer && m_dirty && m_buffered > 0) {
    hr = m_drive->Write(m_position, m_buffered);
    if (SUCCEEDED(hr)) m_position += m_buffered;
  }
  if (FAILED(hr)) return hr;
  m_cursor = m_buffered = 0;
  m_dirty = m_holdsUpdateBlock = false;
  m_lastSector = nullptr;
  return S_OK;
}

HRESULT CDriveSectorBuffer::SetPosition(std::uint32_t sector) {
  // The pending sectors belong at the old position, so they have to go out before it changes.
  const HRESULT hr = Flush();
  m_position = sector;
  return hr;
}

HRESULT CDriveSectorBuffer::ReadSectors(std::uint8_t* destination, std::uint32_t count, std::uint32_t* read) {
  if (read) *read = 0;
  if (!m_buffer) return E_FAIL;
  HRESULT hr = Flush();
  if (FAILED(hr)) return hr;
  std::uint32_t done = 0;
  while (done < count) {
    // A request larger than the buffer is split: 100 sectors with a capacity of 32 are read as 32,
    // 32, 32 and 4.
    const std::uint32_t piece = std::min(count - done, m_capacity);
    DWORD got = 0;
    hr = m_drive->Read(m_position, piece, &got);
    if (FAILED(hr)) return hr;
    if (got < piece) return E_FAIL;
    std::memcpy(destination + std::size_t{done} * kSectorBytes, m_buffer, std::size_t{piece} * kSectorBytes);
    m_position += piece;
    done += piece;
    // Updated after each piece, so that after an error the caller knows how many sectors were
    // copied.
    if (read) *read = done;
  }
  return S_OK;
}

HRESULT CDriveSectorBuffer::WriteSectors(const std::uint8_t* source, std::uint32_t count) {
  if (!m_buffer || count == 0) return S_OK;
  std::uint32_t done = 0;
  while (done < count) {
    const std::uint32_t piece = std::min(count - done, m_capacity - m_cursor);
    std::memcpy(m_buffer + std::size_t{m_cursor} * kSectorBytes, source + std::size_t{done} * kSectorBytes,
                std::size_t{piece} * kSectorBytes);
    m_cursor += piece;
    m_buffered = std::max(m_buffered, m_cursor);
    m_dirty = true;
    done += piece;
    if (m_cursor == m_capacity) {
      const HRESULT hr = Flush();
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

HRESULT CDriveSectorBuffer::ReadSectorForUpdate(std::uint32_t sector, std::uint8_t* destination) {
  if (!m_buffer || m_capacity < kEccBlockSectors) return E_FAIL;
  // Rounds down to the start of the block: with 16 sectors to a block, sector 37 gives 32.
  const std::uint32_t block = sector / kEccBlockSectors * kEccBlockSectors;
  // Further sectors of the block already held are served from the buffer, so several updates cost
  // one read and one write.
  if (!(m_holdsUpdateBlock && m_position == block)) {
    HRESULT hr = Flush();
    if (FAILED(hr)) return hr;
    DWORD got = 0;
    hr = m_drive->Read(block, kEccBlockSectors, &got);
    if (FAILED(hr)) return hr;
    if (got < kEccBlockSectors) return E_FAIL;
    m_position = block;
    // The whole block counts as buffered, so that a later Flush writes it back complete.
    m_cursor = m_buffered = kEccBlockSectors;
    m_holdsUpdateBlock = true;
  }
  m_lastSector = m_buffer + std::size_t{sector - block} * kSectorBytes;
  std::memcpy(destination, m_lastSector, kSectorBytes);
  return S_OK;
}

// Must follow ReadSectorForUpdate with no Flush between them, as Flush clears m_lastSector.
HRESULT CDriveSectorBuffer::WriteBackSector(const std::uint8_t* source) {
  if (!m_lastSector) return E_FAIL;
  // An unchanged sector leaves the dirty flag alone, which spares the write of a block nobody
  // altered.
  if (std::memcmp(m_lastSector, source, kSectorBytes) != 0) {
    std::memcpy(m_lastSector, source, kSectorBytes);
    m_dirty = true;
  }
  return S_OK;
}

HRESULT CDriveSectorBuffer::Close(int mode) {
  if (!m_drive) return S_OK;
  const HRESULT flushed = Flush();
  HRESULT finished = S_OK;
  if (m_buffer && mode != 0) {
    finished = m_drive->Finish(mode == 2 ? 0x80000000u : 0u);
    m_drive->CloseSession();
  }
  if (m_buffer) m_drive->ReleaseBuffer();
  m_buffer = nullptr;
  // An error from the flush takes precedence over one from Finish.
  return FAILED(flushed) ? flushed : finished;
}

}  // namespace kdvdrec
