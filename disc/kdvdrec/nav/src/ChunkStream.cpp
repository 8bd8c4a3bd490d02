/*
 * Holds a growing byte stream in equal, zero-filled heap chunks, so growth does not move the bytes
 * already stored. One position serves both reading and writing and is kept between 0 and the size;
 * a write overwrites or extends from there. Big-endian fields can be patched after later data is
 * known, and each patch finishes with SeekEnd so that appending can go on. Padding rounds the size
 * up to whole chunks.
 */
#include "kdvdrec/nav/ChunkStream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kdvdrec {

void CChunkStream::Init(std::size_t chunkSize) {
  m_chunks.clear();
  m_chunkSize = chunkSize == 0 ? kNavChunkSize : chunkSize;
  m_size = 0;
  m_position = 0;
}

void CChunkStream::Reset(std::size_t chunkSize) { Init(chunkSize); }

void CChunkStream::Clear() {
  m_chunks.clear();
  m_size = 0;
  m_position = 0;
}

// Null data writes count zeros. A chunk is added when the position reaches the end of the last
// one; a budget of 0 or a failed allocation gives E_OUTOFMEMORY, and the bytes written up to then
// stay. A budget below 0 is not counted down.
HRESULT CChunkStream::Write(const void* data, std::size_t count) {
  const auto* from = static_cast<const std::uint8_t*>(data);
  while (count > 0) {
    const std::size_t index = static_cast<std::size_t>(m_position / m_chunkSize);
    const std::size_t inside = static_cast<std::size_t>(m_position % m_chunkSize);
    if (index >= m_chunks.size()) {
      if (m_budget == 0) return E_OUTOFMEMORY;
      std::unique_ptr<std::uint8_t[]> chunk(new (std::nothrow) std::uint8_t[m_chunkSize]());
      if (!chunk) return E_OUTOFMEMORY;
      if (m_budget > 0) --m_budget;
      m_chunks.push_back(std::move(chunk));
    }
    const std::size_t n = std::min(count, m_chunkSize - inside);
    std::uint8_t* to = m_chunks[index].get() + inside;
    if (from) {
      std::memcpy(to, from, n);
      from += n;
    } else {
      std::memset(to, 0, n);
    }
    count -= n;
    m_position += n;
    m_size = std::max(m_size, m_position);
  }
  return S_OK;
}

std::uint64_t CChunkStream::PadToChunk() {
  m_position = m_size;
  // With 2,048-byte chunks a size of 5,000 leaves 904, so 1,144 are added to reach 6,144; an exact
  // multiple stays as it is.
  const std::size_t rest = static_cast<std::size_t>(m_size % m_chunkSize);
  if (rest != 0) {
    // The last chunk exists and is zero-filled beyond the size already.
    m_size += m_chunkSize - rest;
    m_position = m_size;
  }
  return m_position;
}

// A null destination only advances the position. The subtraction below cannot wrap, because the
// position is kept at or below the size.
std::size_t CChunkStream::Read(void* destination, std::size_t count) {
  auto* to = static_cast<std::uint8_t*>(destination);
  const std::size_t total = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_size - m_position));
  std::size_t left = total;
  while (left > 0) {
    const std::size_t index = static_cast<std::size_t>(m_position / m_chunkSize);
    const std::size_t inside = static_cast<std::size_t>(m_position % m_chunkSize);
    const std::size_t n = std::min(left, m_chunkSize - inside);
    if (to) {
      std::memcpy(to, m_chunks[index].get() + inside, n);
      to += n;
    }
    left -= n;
    m_position += n;
  }
  return total;
}

void CChunkStream::SetPosition(std::int64_t position) {
  if (position < 0) position = 0;
  m_position = std::min<std::uint64_t>(static_cast<std::uint64_t>(position), m_size);
}

std::vector<std::uint8_t> CChunkStream::Bytes() const {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(m_size));
  std::size_t at = 0;
  for (const auto& chunk : m_chunks) {
    if (at >= out.size()) break;
    const std::size_t n = std::min(m_chunkSize, out.size() - at);
    std::memcpy(out.data() + at, chunk.get(), n);
    at += n;
  }
  return out;
}

HRESULT CChunkStream::WriteU16(std::uint16_t v) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  return Write(b, 2);
}

HRESULT CChunkStream::WriteU32(std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                             static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  return Write(b, 4);
}

// The field must exist already: an offset past the end is clamped to the end, and the value would
// be appended there.
HRESULT CChunkStream::PatchU16(std::uint64_t offset, std::uint16_t v) {
  SetPosition(static_cast<std::int64_t>(offset));
  const HRESULT hr = WriteU16(v);
  SeekEnd();
  return hr;
}

HRESULT CChunkStream::PatchU32(std::uint64_t offset, std::uint32_t v) {
  SetPosition(static_cast<std::int64_t>(offset));
  const HRESULT hr = WriteU32(v);
  SeekEnd();
  return hr;
}

}  // namespace kdvdrec
