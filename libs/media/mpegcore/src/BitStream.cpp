/*
 * Reads an MPEG stream bit by bit from a file or from memory and cuts packet payloads out of it.
 * The byte sources only deliver and skip bytes; the bit reader keeps some of them in one buffer,
 * the unread ones lying from m_begin to m_end, with m_bitOffset counting the bits already used of
 * the first. A peek tops the buffer up through Ensure and RefillBitStream, and a read is a peek
 * followed by a move. m_endBs tells whether the source has more (BS_MORE), is exhausted while the
 * buffer may still hold bytes (BS_END), or nothing is left (BS_REACHED).
 */
#include "mpegcore/BitStream.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cstring>

namespace kvmpeg2 {

std::unique_ptr<CFileSource> CFileSource::Open(const std::string& path, std::int64_t start) {
  std::FILE* f = platform::OpenRegularFileStream(path.c_str());
  if (!f) return nullptr;
  auto src = std::unique_ptr<CFileSource>(new CFileSource);
  src->m_file = f;
  if (fseeko(f, 0, SEEK_END) == 0) src->m_size = ftello(f);
  // `src` owns the handle by now, so returning null closes it through the destructor. A start
  // exactly at the end is accepted.
  if (start > src->m_size || fseeko(f, start, SEEK_SET) != 0) return nullptr;
  src->m_pos = start;
  return src;
}

CFileSource::~CFileSource() {
  if (m_file) std::fclose(m_file);
}

long CFileSource::Read(std::uint8_t* data, std::size_t size) {
  const std::size_t n = std::fread(data, 1, size, m_file);
  // An error is reported only when nothing was read; bytes that came before it are handed out
  // first.
  if (n == 0 && std::ferror(m_file)) return -1;
  m_pos += static_cast<std::int64_t>(n);
  return static_cast<long>(n);
}

bool CFileSource::Skip(std::int64_t count) {
  const std::int64_t target = m_pos + count;
  // Landing exactly on the end fails too: in a file of 100 bytes, skipping 40 from position 60
  // gives false, since no byte is left to read.
  if (count < 0 || target >= m_size || fseeko(m_file, target, SEEK_SET) != 0) {
    m_pos = m_size;
    return false;
  }
  m_pos = target;
  return true;
}

long CMemorySource::Read(std::uint8_t* data, std::size_t size) {
  const std::size_t n = std::min(size, m_bytes.size() - m_pos);
  if (n) std::memcpy(data, m_bytes.data() + m_pos, n);
  m_pos += n;
  return static_cast<long>(n);
}

bool CMemorySource::Skip(std::int64_t count) {
  if (count < 0 || static_cast<std::uint64_t>(count) >= m_bytes.size() - m_pos) {
    m_pos = m_bytes.size();
    return false;
  }
  m_pos += static_cast<std::size_t>(count);
  return true;
}

// The buffer holds at least two sectors because sector mode refills only while more than one
// sector is free.
CBitStream::CBitStream(std::unique_ptr<CByteSource> source, std::size_t bufferSize, bool vcdSectors)
    : m_source(std::move(source)), m_buffer(std::max<std::size_t>(bufferSize, 2 * kVcdSectorSize)),
      m_vcd(vcdSectors) {
  if (!m_source) m_endBs = BS_REACHED;
}

bool CBitStream::RefillBitStream() {
  if (m_endBs != BS_MORE) return false;
  // Unread bytes move to the start of the buffer.
  const std::size_t unread = m_end - m_begin;
  if (m_begin) std::memmove(m_buffer.data(), m_buffer.data() + m_begin, unread);
  m_begin = 0;
  m_end = unread;
  std::size_t free = m_buffer.size() - m_end;
  std::uint8_t* dest = m_buffer.data() + m_end;
  long got = 0;
  if (m_vcd) {
    // Whole sectors; those that do not begin with a pack are dropped.
    if (free <= kVcdSectorSize) return true;
    for (;;) {
      got = m_source->Read(dest, kVcdSectorSize);
      if (got < 0) break;
      if (static_cast<std::size_t>(got) < kVcdSectorSize) {
        got = 0;  // a partial sector at the end holds no pack
        m_endBs = BS_END;
        return true;
      }
      if (dest[0] == 0 && dest[1] == 0 && dest[2] == 1 && dest[3] == 0xBA) break;
    }
  } else {
    got = m_source->Read(dest, free);
    // A last read of just these four bytes is the program end code; it is kept out of the buffer.
    if (got == 4 && nStreamType >= SYS_STREAM && dest[0] == 0 && dest[1] == 0 && dest[2] == 1 &&
        dest[3] == 0xB9) {
      m_endBs = BS_REACHED;
      return true;
    }
  }
  if (got < 0) {
    m_endBs = BS_END;
    return false;
  }
  m_end += static_cast<std::size_t>(got);
  if (static_cast<std::size_t>(got) < free && !m_vcd) m_endBs = BS_END;
  return true;
}

bool CBitStream::Ensure(std::size_t bytes) {
  while (m_end - m_begin < bytes && m_endBs == BS_MORE) {
    const std::size_t before = m_end - m_begin;
    if (!RefillBitStream()) break;
    if (m_end - m_begin == before && m_endBs == BS_MORE && m_vcd) break;  // no room left
  }
  return m_end - m_begin >= bytes;
}

std::uint32_t CBitStream::PeekBits(int n) {
  if (n <= 0) return 0;
  n = std::min(n, 32);
  // Bytes the wanted bits touch, at most (7 + 32 + 7) / 8 = 5, hence the five-byte window. With
  // m_bitOffset 3 and n 7 it is 2, and the window is shifted right by 40 - 3 - 7 = 30. Bytes past
  // the end read as 0.
  const std::size_t need = static_cast<std::size_t>((m_bitOffset + n + 7) / 8);
  Ensure(need);
  std::uint64_t window = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    const std::size_t at = m_begin + i;
    window = (window << 8) | (at < m_end ? m_buffer[at] : 0u);
  }
  // 40 bits in the window; drop the used bits, keep n.
  return static_cast<std::uint32_t>((window >> (40 - m_bitOffset - n)) & ((1ull << n) - 1));
}

std::uint32_t CBitStream::ReadBits(int n) {
  const std::uint32_t v = PeekBits(n);
  // From bit offset 6, reading 5 bits makes 11: one byte forward and offset 3.
  const int total = m_bitOffset + std::clamp(n, 0, 32);
  m_begin = std::min(m_begin + static_cast<std::size_t>(total / 8), m_end);
  m_bitOffset = total % 8;
  return v;
}

void CBitStream::SkipBytes(std::int64_t count) {
  // Counting starts at the first bit of the current byte, even when that byte is partly read.
  m_bitOffset = 0;
  if (count <= 0) return;
  const std::size_t left = m_end - m_begin;
  if (static_cast<std::uint64_t>(count) < left) {
    m_begin += static_cast<std::size_t>(count);
    return;
  }
  std::int64_t rest = count - static_cast<std::int64_t>(left);
  m_begin = m_end = 0;
  if (m_endBs == BS_REACHED) return;
  if (m_endBs == BS_END) {
    if (rest > 0) m_endBs = BS_REACHED;
    return;
  }
  if (!m_vcd) {
    if (rest > 0 && !m_source->Skip(rest)) {
      m_endBs = BS_REACHED;
      return;
    }
    RefillBitStream();
    return;
  }
  // Sector files: consume whole buffers.
  while (rest > 0) {
    // The refill drops sectors without a pack and these do not count towards `rest`, so the
    // distance cannot become a seek on the source.
    if (!RefillBitStream() || m_end == 0) {
      m_endBs = BS_REACHED;
      m_begin = m_end = 0;
      return;
    }
    const std::size_t take = std::min<std::size_t>(m_end, static_cast<std::size_t>(rest));
    m_begin = take;
    rest -= static_cast<std::int64_t>(take);
  }
}

bool CBitStream::CopyPacketPayload(std::uint8_t* dest, std::size_t count, std::size_t* copied) {
  if (!dest || !copied || count == 0 || nStreamType < SYS_STREAM) return false;
  *copied = 0;
  std::int64_t length = 0;
  if (nStreamType == MPEG1_PACK_STREAM) {
    SkipBytes(4);
    length = ReadBits(16);
    while (length > 0 && PeekBits(8) == 0xFF) {
      SkipBytes(1);
      --length;
    }
    if (PeekBits(2) == 1) {
      SkipBytes(2);
      length -= 2;
    }
    const std::uint32_t marker = PeekBits(4);
    // Marker 2 announces a presentation stamp (5 bytes), 3 a presentation and a decode stamp (10);
    // otherwise one byte stands here.
    const int stamp = marker == 2 ? 5 : marker == 3 ? 10 : 1;
    SkipBytes(stamp);
    length -= stamp;
  } else if (nStreamType == MPEG2_PACK_STREAM) {
    SkipBytes(4);
    length = ReadBits(16);
    if (PeekBits(2) != 2) return false;
    SkipBytes(2);
    const std::uint32_t headerLength = ReadBits(8);
    SkipBytes(headerLength);
    // Two flag bytes and the length byte make the 3: a packet length of 2028 with headerLength 5
    // leaves 2020.
    length -= 3 + static_cast<std::int64_t>(headerLength);
  } else {
    return false;
  }
  if (length < 0) return false;
  Ensure(count);
  // Copying does not consume: m_begin stays at the payload until SkipBytes passes all of it,
  // however little was asked for.
  const std::size_t real = std::min(count, m_end - m_begin);
  if (real) std::memcpy(dest, m_buffer.data() + m_begin, real);
  std::memset(dest + real, 0, count - real);
  *copied = real;
  SkipBytes(length);
  return true;
}

std::uint32_t CBufferBits::PeekBufferBits(int n) const {
  if (n <= 0) return 0;
  n = std::min(n, 32);
  std::uint64_t window = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    const std::size_t at = byteIndex + i;
    window = (window << 8) | (at < bytes.size() ? bytes[at] : 0u);
  }
  return static_cast<std::uint32_t>((window >> (40 - bitOffset - n)) & ((1ull << n) - 1));
}

void CBufferBits::SkipBufferBits(int n) {
  if (n <= 0) return;
  const std::size_t total = static_cast<std::size_t>(bitOffset) + static_cast<std::size_t>(n);
  byteIndex += total / 8;
  bitOffset = static_cast<int>(total % 8);
}

void CBufferBits::AlignBufferBits() {
  if (bitOffset) {
    ++byteIndex;
    bitOffset = 0;
  }
}

}  // namespace kvmpeg2
