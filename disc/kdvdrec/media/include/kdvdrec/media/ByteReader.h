#pragma once
// Buffered big-endian reading over a container reader, for the
// demultiplexer and the probe. Past the end of data every read gives zeros
// and sets the end flag.

#include <cstdint>
#include <vector>

#include "kdvdrec/media/ContainerReaders.h"

namespace kdvdrec {

class CByteReader {
 public:
  explicit CByteReader(IContainerReader* source = nullptr) : m_source(source) {}
  void SetSource(IContainerReader* source) {
    m_source = source;
    Reset();
  }
  // Allocates the buffer and starts over at the source's current position.
  void SetBuffer(std::size_t size);
  void Reset();

  std::uint8_t ReadByte();
  std::uint32_t ReadBE(int bytes);
  void Skip(std::uint64_t bytes);
  // The next byte without taking it (0 at the end).
  std::uint8_t Peek();
  // Copies up to n bytes; returns the bytes copied.
  std::size_t ReadBlock(std::uint8_t* out, std::size_t n);
  // Moves to just after the next 00 00 01 and returns the byte after it
  // (the start code's value); -1 at the end.
  int NextStartCode();

  bool AtEnd() const { return m_end; }
  std::uint64_t Position() const { return m_position; }
  HRESULT Error() const { return m_error; }

 private:
  bool Fill();
  IContainerReader* m_source;
  std::vector<std::uint8_t> m_buffer;
  std::size_t m_at = 0;
  std::size_t m_have = 0;
  std::uint64_t m_position = 0;
  bool m_end = false;
  HRESULT m_error = S_OK;
};

}  // namespace kdvdrec
