/*
 * Turns three kinds of input into one continuous run of bytes: MPEG video chunks in an AVI file, a
 * plain or CD-XA sector file, and a list of files read one after another. Open checks the input,
 * prepares the position and ends in Rewind; Read then delivers bytes until a short count marks the
 * end, or returns a negative error code. The AVI reader indexes its chunks in Open, while the
 * CD-XA reader unpacks sector by sector as it goes. Percent compares the progress with the total
 * size found by Open.
 */
#include "kdvdrec/media/ContainerReaders.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "kdvdrec/media/KdvdResult.h"
#include "platform/ByteOrder.h"

namespace kdvdrec {

namespace {

bool Tag(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, std::strlen(tag)) == 0; }

// Reads exactly `bytes` at `offset`; false when fewer are there.
bool ReadAt(IKdvdByteStream* s, std::uint64_t offset, void* buffer, std::uint32_t bytes) {
  std::uint32_t got = 0;
  return SUCCEEDED(s->Seek(offset)) && SUCCEEDED(s->Read(buffer, bytes, &got)) && got == bytes;
}

ByteStreamPtr Hold(IKdvdByteStream* s) {
  s->AddRef();
  return ByteStreamPtr(s);
}

}  // namespace

// --- AVI --------------------------------------------------------------------

HRESULT CAviReader::Open(IKdvdByteStream* stream) {
  m_extents.clear();
  m_total = 0;
  if (!stream) return E_INVALIDARG;
  std::uint64_t size = 0;
  if (FAILED(stream->GetSize(&size))) return KDVD_E_READ;
  if (size == 0) return KDVD_E_READ;
  m_fileSize = size;
  std::uint8_t head[1024] = {};
  const std::uint32_t want = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, sizeof head));
  if (!ReadAt(stream, 0, head, want) || want < 64) return KDVD_E_MEDIA;
  if (!Tag(head, "RIFF") || !Tag(head + 8, "AVI LIST") || !Tag(head + 20, "hdrlavih")) return KDVD_E_MEDIA;
  const std::uint32_t avihSize = platform::LoadLE32(head + 28);
  // Bounds the size before it is used as an offset into head. The usual 56 bytes put the stream
  // list at 32 + 56 = 88.
  if (avihSize > 996 - 32) return KDVD_E_MEDIA;
  const std::size_t strl = 32 + avihSize;
  if (strl + 32 > want) return KDVD_E_MEDIA;
  if (!Tag(head + strl, "LIST") || !Tag(head + strl + 8, "strlstrh") || !Tag(head + strl + 20, "vids") ||
      !(Tag(head + strl + 24, "MMES") || Tag(head + strl + 24, "mmes")))
    return KDVD_E_MEDIA;

  // The RIFF lists: the first "AVI " one and any "AVIX" extensions after it.
  // Every size read is bounded by the list that holds it and by the file.
  m_stream = Hold(stream);
  std::uint64_t riff = 0;
  bool first = true;
  while (riff + 12 <= size) {
    std::uint8_t h[12];
    if (!ReadAt(stream, riff, h, 12) || !Tag(h, "RIFF")) break;
    if (!first && !Tag(h + 8, "AVIX")) break;
    const std::uint64_t end = std::min<std::uint64_t>(riff + 8 + platform::LoadLE32(h + 4), size);
    // The step is at least the 8 bytes of a chunk header, so a size of 0 cannot stall the loop.
    for (std::uint64_t at = riff + 12; at + 12 <= end;) {
      std::uint8_t c[12];
      if (!ReadAt(stream, at, c, 12)) break;
      const std::uint64_t chunkEnd = at + 8 + platform::LoadLE32(c + 4);
      if (Tag(c, "LIST") && Tag(c + 8, "movi")) WalkMovi(at + 12, std::min(chunkEnd, end), 0);
      // Chunks start at even offsets: one ending at 113 is followed by the next at 114.
      at = chunkEnd + (chunkEnd & 1);
    }
    riff = end + (end & 1);
    first = false;
  }
  return Rewind();
}

// Collects the "00dc" chunks between from and end in file order, each with its place in the joined
// stream. A read failure ends the walk and keeps the chunks found so far, and the depth limit
// stops lists nested without end.
HRESULT CAviReader::WalkMovi(std::uint64_t from, std::uint64_t end, int depth) {
  for (std::uint64_t at = from; at + 8 <= end;) {
    std::uint8_t c[12];
    if (!ReadAt(m_stream.get(), at, c, 8)) break;
    const std::uint32_t chunkSize = platform::LoadLE32(c + 4);
    const std::uint64_t chunkEnd = at + 8 + chunkSize;
    if (Tag(c, "00dc")) {
      // A chunk running past its list keeps what the list holds.
      const auto size = static_cast<std::uint32_t>(std::min<std::uint64_t>(chunkSize, end - (at + 8)));
      if (size) {
        m_extents.push_back({at + 8, size, m_total});
        m_total += size;
      }
    } else if (Tag(c, "LIST") && depth < 4 && at + 12 <= end) {
      WalkMovi(at + 12, std::min(chunkEnd, end), depth + 1);  // "rec " lists
    }
    at = chunkEnd + (chunkEnd & 1);
  }
  return S_OK;
}

HRESULT CAviReader::Rewind() {
  m_extent = 0;
  m_inExtent = 0;
  m_delivered = 0;
  return m_stream ? S_OK : KDVD_E_NOTOPEN;
}

std::int64_t CAviReader::Read(std::uint8_t* buffer, std::size_t bytes) {
  if (!m_stream) return KDVD_E_NOTOPEN;
  std::size_t done = 0;
  while (done < bytes && m_extent < m_extents.size()) {
    const Extent& e = m_extents[m_extent];
    if (m_inExtent >= e.size) {
      ++m_extent;
      m_inExtent = 0;
      continue;
    }
    const auto take = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes - done, e.size - m_inExtent));
    std::uint32_t got = 0;
    // The chunks lie apart in the file, so each piece is sought first. With chunks of 100 and 50
    // bytes, a read of 120 takes 100 from the first and 20 from the second.
    if (FAILED(m_stream->Seek(e.offset + m_inExtent)) || FAILED(m_stream->Read(buffer + done, take, &got)))
      return KDVD_E_READ;
    done += got;
    m_inExtent += got;
    m_delivered += got;
    if (got < take) break;  // the file is shorter than its index said
  }
  return static_cast<std::int64_t>(done);
}

int CAviReader::Percent() { return m_total ? static_cast<int>(m_delivered * 100 / m_total) : 0; }

}  // namespace kdvdrec

namespace kdvdrec {

// --- plain files and CD-XA sector files --------------------------------------

HRESULT CPlainOrCdxaReader::Open(IKdvdByteStream* stream) {
  if (!stream) return E_INVALIDARG;
  std::uint64_t size = 0;
  if (FAILED(stream->GetSize(&size))) return KDVD_E_READ;
  if (size == 0) return KDVD_E_READ;
  m_size = size;
  std::uint8_t head[44] = {};
  m_cdxa = size >= 44 && ReadAt(stream, 0, head, 44) && Tag(head, "RIFF") && Tag(head + 8, "CDXAfmt ");
  m_stream = Hold(stream);
  if (m_cdxa) {
    static constexpr std::uint8_t kSync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    std::uint8_t sync[12];
    // The first sector must follow the 44-byte RIFF header directly and begin with the CD sync
    // pattern; otherwise the stream is let go and Open fails.
    if (!ReadAt(stream, 44, sync, 12) || std::memcmp(sync, kSync, 12) != 0) {
      m_stream.reset();
      return KDVD_E_MEDIA;
    }
    m_sector.resize(kSectorSize);
  }
  return Rewind();
}

HRESULT CPlainOrCdxaReader::Rewind() {
  if (!m_stream) return KDVD_E_NOTOPEN;
  m_pos = m_cdxa ? 44 : 0;
  // Equal counts mark the sector as used up, so the next Read fetches a new one.
  m_sectorUsed = m_sectorHave = 0;
  return m_stream->Seek(m_pos);
}

bool CPlainOrCdxaReader::NextSector() {
  // Sectors whose user data do not begin with a pack start code (empty or
  // padding sectors) are passed over, up to 300 in a row.
  for (int skipped = 0; skipped <= kMaxSkippedSectors; ++skipped) {
    std::uint32_t got = 0;
    if (FAILED(m_stream->Seek(m_pos)) ||
        FAILED(m_stream->Read(m_sector.data(), static_cast<std::uint32_t>(kSectorSize), &got)) || got < 24 + 4)
      return false;
    m_pos += got;
    if (std::memcmp(m_sector.data() + 24, "\x00\x00\x01\xBA", 4) == 0) {
      m_sectorUsed = 24;
      // A last sector cut short yields only the bytes that were read; a full one leaves out what
      // follows the user data.
      m_sectorHave = std::min<std::size_t>(got, 24 + kSectorUserData);
      return true;
    }
  }
  return false;
}

std::int64_t CPlainOrCdxaReader::Read(std::uint8_t* buffer, std::size_t bytes) {
  if (!m_stream) return KDVD_E_NOTOPEN;
  if (!m_cdxa) {
    std::uint32_t got = 0;
    const auto want = static_cast<std::uint32_t>(std::min<std::size_t>(bytes, 0x7FFFFFFF));
    if (FAILED(m_stream->Seek(m_pos)) || FAILED(m_stream->Read(buffer, want, &got))) return KDVD_E_READ;
    m_pos += got;
    return got;
  }
  std::size_t done = 0;
  while (done < bytes) {
    if (m_sectorUsed >= m_sectorHave && !NextSector()) break;
    const std::size_t take = std::min(bytes - done, m_sectorHave - m_sectorUsed);
    std::memcpy(buffer + done, m_sector.data() + m_sectorUsed, take);
    m_sectorUsed += take;
    done += take;
  }
  return static_cast<std::int64_t>(done);
}

// For CD-XA m_pos counts whole sectors with their headers, which suits m_size, the size of the
// whole file.
int CPlainOrCdxaReader::Percent() { return m_size ? static_cast<int>(std::min<std::uint64_t>(m_pos, m_size) * 100 / m_size) : 0; }

// --- a list of files ----------------------------------------------------------

HRESULT CFileListReader::Open(const char* names, int count) {
  m_paths.clear();
  m_sizes.clear();
  m_total = 0;
  if (!names || count < 1) return E_INVALIDARG;
  const char* p = names;
  for (int i = 0; i < count; ++i) {
    std::string path = p;
    // names holds the paths back to back, each ended by a zero byte, and must contain at least
    // count of them.
    p += path.size() + 1;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return KDVD_E_FILENOTFOUND;
    m_sizes.push_back(static_cast<std::uint64_t>(st.st_size));
    m_total += static_cast<std::uint64_t>(st.st_size);
    m_paths.push_back(std::move(path));
  }
  return Rewind();
}

HRESULT CFileListReader::OpenFile(std::size_t index) {
  m_stream.reset();
  m_current = index;
  // Going past the last file is no failure: the empty m_stream is what ends the loop in Read.
  if (index >= m_paths.size()) return S_OK;
  CFileByteStream* s = nullptr;
  if (const HRESULT hr = CFileByteStream::Create(m_paths[index], &s); FAILED(hr)) return hr;
  m_stream.reset(s);
  return S_OK;
}

HRESULT CFileListReader::Rewind() {
  m_done = 0;
  return OpenFile(0);
}

std::int64_t CFileListReader::Read(std::uint8_t* buffer, std::size_t bytes) {
  std::size_t done = 0;
  while (done < bytes && m_stream) {
    std::uint32_t got = 0;
    const auto want = static_cast<std::uint32_t>(std::min<std::size_t>(bytes - done, 0x7FFFFFFF));
    if (FAILED(m_stream->Read(buffer + done, want, &got))) return KDVD_E_READ;
    done += got;
    m_done += got;
    // A short count means this file is at its end. One that ends exactly at want is left on the
    // next round with 0 bytes, and empty files are passed over the same way.
    if (got < want) {
      if (const HRESULT hr = OpenFile(m_current + 1); FAILED(hr)) return hr;
    }
  }
  return static_cast<std::int64_t>(done);
}

// The sizes were taken in Open, so a file that has grown since could push m_done past the total;
// the cap keeps the result at 100.
int CFileListReader::Percent() { return m_total ? static_cast<int>(std::min(m_done, m_total) * 100 / m_total) : 0; }

}  // namespace kdvdrec
