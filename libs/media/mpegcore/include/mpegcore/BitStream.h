#pragma once
// A small buffered reader of start codes, bits and packet payloads over an
// MPEG file or a block of memory, used by the information scan to walk the
// first packs of a program stream; and a bit getter over a byte array for
// the captured sequence header.
//
// Every read is bounded by the bytes actually read: peeks past the valid data
// see zero bits, and payload copies are zero-filled past the end.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kvmpeg2 {

// Stream types of the reader.
constexpr int SYS_STREAM = 3;
constexpr int MPEG1_PACK_STREAM = 4;
constexpr int MPEG2_PACK_STREAM = 5;

// End states.
constexpr int BS_MORE = 0;
constexpr int BS_END = 1;      // the source is exhausted
constexpr int BS_REACHED = 2;  // the end has been reached

// Size of a raw sector of a video CD image and where its sector data start in
// a RIFF/CDXA file.
constexpr std::size_t kVcdSectorSize = 2352;
constexpr std::int64_t kVcdDataStart = 68;

// Where the reader's bytes come from.
class CByteSource {
 public:
  virtual ~CByteSource() = default;
  // Reads up to `size` bytes; -1 on a failed read.
  virtual long Read(std::uint8_t* data, std::size_t size) = 0;
  // Moves forward by `count` bytes; false when that passes the end.
  virtual bool Skip(std::int64_t count) = 0;
};

// A file opened for reading.
class CFileSource : public CByteSource {
 public:
  // `start` is the first byte read (68 for a video CD sector file).
  static std::unique_ptr<CFileSource> Open(const std::string& path, std::int64_t start = 0);
  ~CFileSource() override;
  long Read(std::uint8_t* data, std::size_t size) override;
  bool Skip(std::int64_t count) override;

 private:
  std::FILE* m_file = nullptr;
  std::int64_t m_size = 0;
  std::int64_t m_pos = 0;
};

// Bytes held in memory (the fuzz targets and tests read through this).
class CMemorySource : public CByteSource {
 public:
  explicit CMemorySource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
  long Read(std::uint8_t* data, std::size_t size) override;
  bool Skip(std::int64_t count) override;

 private:
  std::span<const std::uint8_t> m_bytes;
  std::size_t m_pos = 0;
};

class CBitStream {
 public:
  // `vcdSectors`: the source is a video CD sector file; refills then add
  // whole 2352-byte sectors that begin with a pack start code.
  CBitStream(std::unique_ptr<CByteSource> source, std::size_t bufferSize, bool vcdSectors = false);

  int nStreamType = SYS_STREAM;

  int EndState() const { return m_endBs; }
  // Bytes between the reader's position and the end of valid data.
  std::size_t BytesLeft() const { return m_end - m_begin; }

  std::uint32_t PeekStartCode() { return PeekBits(32); }
  std::uint32_t PeekBits(int n);
  std::uint32_t ReadBits(int n);
  void SkipBytes(std::int64_t count);
  bool RefillBitStream();
  // The reader stands on a packet start code; copies `count` bytes from the
  // payload start into `dest` (zero-filled past the valid data), then moves
  // to the next packet. `*copied` gets the bytes that were real data.
  bool CopyPacketPayload(std::uint8_t* dest, std::size_t count, std::size_t* copied);

 private:
  bool Ensure(std::size_t bytes);

  std::unique_ptr<CByteSource> m_source;
  std::vector<std::uint8_t> m_buffer;
  std::size_t m_begin = 0;  // byte position
  std::size_t m_end = 0;    // end of valid data
  int m_bitOffset = 0;      // bits used of the byte at m_begin
  int m_endBs = BS_MORE;
  bool m_vcd = false;
};

// Bit getter over a byte array; bits past the array read as zero.
struct CBufferBits {
  std::span<const std::uint8_t> bytes;
  std::size_t byteIndex = 0;
  int bitOffset = 0;

  std::uint32_t PeekBufferBits(int n) const;
  void SkipBufferBits(int n);
  void AlignBufferBits();
};

}  // namespace kvmpeg2
