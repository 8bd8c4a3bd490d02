/*
 * Buffers a byte source and serves it as single bytes, big-endian numbers, blocks or MPEG start
 * codes. The reading methods go through Fill, which refills only when the buffer is used up and
 * records the end or an error. Reset clears this state but does not rewind the source.
 */
#include "kdvdrec/media/ByteReader.h"

#include <algorithm>
#include <cstring>

namespace kdvdrec {

void CByteReader::SetBuffer(std::size_t size) {
  m_buffer.assign(size, 0);
  Reset();
}

void CByteReader::Reset() {
  m_at = m_have = 0;
  m_position = 0;
  m_end = false;
  m_error = S_OK;
}

bool CByteReader::Fill() {
  if (m_at < m_have) return true;
  if (!m_source || m_buffer.empty() || m_error != S_OK) {
    m_end = true;
    return false;
  }
  const std::int64_t n = m_source->Read(m_buffer.data(), m_buffer.size());
  // A negative count is the source's error code; once it is kept, the source is not asked again.
  if (n < 0) m_error = static_cast<HRESULT>(n);
  if (n <= 0) {
    m_end = true;
    return false;
  }
  m_at = 0;
  m_have = static_cast<std::size_t>(n);
  return true;
}

std::uint8_t CByteReader::ReadByte() {
  if (!Fill()) return 0;
  ++m_position;
  return m_buffer[m_at++];
}

std::uint32_t CByteReader::ReadBE(int bytes) {
  std::uint32_t v = 0;
  // Bytes past the end read as 0: if only 12 34 are left, a 4-byte read gives 0x12340000.
  for (int i = 0; i < bytes; ++i) v = v << 8 | ReadByte();
  return v;
}

void CByteReader::Skip(std::uint64_t bytes) {
  while (bytes && Fill()) {
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, m_have - m_at));
    m_at += take;
    m_position += take;
    bytes -= take;
  }
}

std::uint8_t CByteReader::Peek() { return Fill() ? m_buffer[m_at] : 0; }

std::size_t CByteReader::ReadBlock(std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n && Fill()) {
    const std::size_t take = std::min(n - done, m_have - m_at);
    std::memcpy(out + done, m_buffer.data() + m_at, take);
    m_at += take;
    m_position += take;
    done += take;
  }
  return done;
}

int CByteReader::NextStartCode() {
  // Starts as all ones so that missing bytes cannot pass for zeros. It outlives a refill, so a
  // code split between two buffers is found.
  std::uint32_t window = 0xFFFFFFFF;
  while (Fill()) {
    // Scan the buffered bytes for 00 00 01.
    while (m_at < m_have) {
      window = (window << 8) | m_buffer[m_at++];
      ++m_position;
      if ((window & 0xFFFFFF) == 0x000001) {
        const int code = ReadByte();
        return m_end ? -1 : code;
      }
    }
  }
  return -1;
}

}  // namespace kdvdrec
