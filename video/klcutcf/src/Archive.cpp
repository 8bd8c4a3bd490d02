/*
 * Turns integers, doubles and strings into a little-endian byte stream and back. Writing appends
 * to m_out; reading moves m_pos forward over m_in and throws CArchiveException when too few bytes
 * are left. No type tags are stored, so values must be read in the order and with the types they
 * were written in.
 */
#include "klcutcf/Archive.h"

#include <bit>
#include <cstring>

#include "platform/TextCodec.h"

namespace klcutcf {

void CArchive::Write(const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  m_out.insert(m_out.end(), p, p + size);
}

void CArchive::Read(void* data, size_t size) {
  // Checked before the copy, so a refused read leaves m_pos where it was.
  if (size > Remaining()) throw CArchiveException();
  std::memcpy(data, m_in.data() + m_pos, size);
  m_pos += size;
}

void CArchive::WriteInt(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                        static_cast<uint8_t>(u >> 24)};
  Write(b, 4);
}

int32_t CArchive::ReadInt() {
  uint8_t b[4];
  Read(b, 4);
  return static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
}

void CArchive::WriteDouble(double v) {
  const uint64_t u = std::bit_cast<uint64_t>(v);
  WriteInt(static_cast<int32_t>(static_cast<uint32_t>(u)));
  WriteInt(static_cast<int32_t>(static_cast<uint32_t>(u >> 32)));
}

double CArchive::ReadDouble() {
  const uint64_t low = static_cast<uint32_t>(ReadInt());
  const uint64_t high = static_cast<uint32_t>(ReadInt());
  return std::bit_cast<double>(low | high << 32);
}

void CArchive::WriteString(const std::string& s) {
  const size_t n = s.size();
  // Lengths up to 254 take one byte; 300 becomes FF 2C 01. From 65534 on, FF FF FF and a 32-bit
  // length are written, since FFFE and FFFF are markers in the 16-bit field.
  if (n < 0xFF) {
    const uint8_t b = static_cast<uint8_t>(n);
    Write(&b, 1);
  } else if (n < 0xFFFE) {
    const uint8_t b[3] = {0xFF, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
    Write(b, 3);
  } else {
    const uint8_t b[3] = {0xFF, 0xFF, 0xFF};
    Write(b, 3);
    WriteInt(static_cast<int32_t>(n));
  }
  Write(s.data(), n);
}

std::string CArchive::ReadString() {
  uint8_t b = 0;
  Read(&b, 1);
  size_t n = b;
  if (b == 0xFF) {
    uint8_t w[2];
    Read(w, 2);
    n = static_cast<size_t>(w[0] | w[1] << 8);
    if (n == 0xFFFF) n = static_cast<uint32_t>(ReadInt());
    // 0xFFFE marks wide text, which this archive never holds.
    else if (n == 0xFFFE) throw CArchiveException();
  }
  if (n > Remaining()) throw CArchiveException();
  std::string s(reinterpret_cast<const char*>(m_in.data() + m_pos), n);
  m_pos += n;
  // m_pos has already moved by the stored byte count, so a conversion that changes the text's
  // length does not shift the next read.
  return platform::ToUtf8Lenient(s);
}

}  // namespace klcutcf
