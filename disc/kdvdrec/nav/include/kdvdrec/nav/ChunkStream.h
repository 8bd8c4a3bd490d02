#pragma once
// A growable byte stream in equal zero-filled chunks. The navigation files
// are assembled in it (one 2,048-byte chunk is one disc sector) and patched
// afterwards: write a structure, write on, SetPosition back, Write the
// patched bytes, SeekEnd. Chunks never move once allocated.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Com.h"

namespace kdvdrec {

constexpr std::size_t kNavChunkSize = 2048;

class CChunkStream {
public:
  explicit CChunkStream(std::size_t chunkSize = kNavChunkSize) { Init(chunkSize); }
  CChunkStream(const CChunkStream&) = delete;
  CChunkStream& operator=(const CChunkStream&) = delete;

  void Init(std::size_t chunkSize);
  void Reset(std::size_t chunkSize);
  void Clear();

  // Copies count bytes at the position (zeros for a null source); grows the
  // stream as needed. E_OUTOFMEMORY when a chunk cannot be had; the bytes
  // written before that stay.
  HRESULT Write(const void* data, std::size_t count);
  // Fills the last chunk with zeros; returns the new position (the size).
  std::uint64_t PadToChunk();
  // Copies min(count, size - position) bytes (skips them for a null
  // destination); returns the number of bytes.
  std::size_t Read(void* destination, std::size_t count);
  // Clamped to 0 .. size.
  void SetPosition(std::int64_t position);
  void SeekEnd() { SetPosition(static_cast<std::int64_t>(m_size)); }

  std::uint64_t Size() const { return m_size; }
  std::uint64_t Position() const { return m_position; }
  std::size_t ChunkSize() const { return m_chunkSize; }
  std::size_t ChunkCount() const { return m_chunks.size(); }
  // The whole stream as one buffer (for writing out and for tests).
  std::vector<std::uint8_t> Bytes() const;

  // Big-endian helpers used by the navigation writers.
  HRESULT WriteU8(std::uint8_t v) { return Write(&v, 1); }
  HRESULT WriteU16(std::uint16_t v);
  HRESULT WriteU32(std::uint32_t v);
  HRESULT WriteZeros(std::size_t count) { return Write(nullptr, count); }
  // Patches a 16/32-bit big-endian value at offset and returns to the end.
  HRESULT PatchU16(std::uint64_t offset, std::uint16_t v);
  HRESULT PatchU32(std::uint64_t offset, std::uint32_t v);

  // Test hook: the number of further chunks that may be allocated (-1 no limit).
  void SetChunkBudgetForTest(long budget) { m_budget = budget; }

private:
  std::vector<std::unique_ptr<std::uint8_t[]>> m_chunks;
  std::size_t m_chunkSize = kNavChunkSize;
  std::uint64_t m_size = 0;
  std::uint64_t m_position = 0;
  long m_budget = -1;
};

// One stream per title set; a new set appends an empty stream of 2,048-byte chunks.
class CChunkStreamList {
public:
  CChunkStream& Append() { return *m_streams.emplace_back(std::make_unique<CChunkStream>(kNavChunkSize)); }
  std::size_t Count() const { return m_streams.size(); }
  CChunkStream& operator[](std::size_t i) { return *m_streams[i]; }

private:
  std::vector<std::unique_ptr<CChunkStream>> m_streams;
};

}  // namespace kdvdrec
