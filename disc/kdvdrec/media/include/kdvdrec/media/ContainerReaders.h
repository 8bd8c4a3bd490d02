#pragma once
// The container readers under a media stream source: each delivers the bytes
// that hold the MPEG data of one kind of file.
// - CAviReader: MPEG video stored in AVI "00dc" chunks (handler MMES);
// - CPlainOrCdxaReader: a CD-XA file of raw 2352-byte sectors (video CD
//   .DAT), or any other file as it is;
// - CFileListReader: several files read one after the other.

#include <cstdint>
#include <string>
#include <vector>

#include "kdvdrec/media/ByteStream.h"

namespace kdvdrec {

class IContainerReader {
 public:
  virtual ~IContainerReader() = default;
  // Bytes read (fewer at the end of data), or a negative HRESULT.
  virtual std::int64_t Read(std::uint8_t* buffer, std::size_t bytes) = 0;
  virtual HRESULT Rewind() = 0;
  virtual int Percent() = 0;
  virtual void Close() = 0;
  virtual bool IsCdxa() const { return false; }
};

class CAviReader final : public IContainerReader {
 public:
  // 0x80041399 when the stream is no AVI file of MPEG video (or a malformed
  // one), 0x8004138D when it is empty. Takes a reference to the stream.
  HRESULT Open(IKdvdByteStream* stream);
  std::int64_t Read(std::uint8_t* buffer, std::size_t bytes) override;
  HRESULT Rewind() override;
  int Percent() override;
  void Close() override { m_stream.reset(); }

  struct Extent {
    std::uint64_t offset;
    std::uint32_t size;
    std::uint64_t start;  // bytes of the chunks before it
  };
  const std::vector<Extent>& Extents() const { return m_extents; }

 private:
  HRESULT WalkMovi(std::uint64_t from, std::uint64_t end, int depth);
  ByteStreamPtr m_stream;
  std::uint64_t m_fileSize = 0;
  std::vector<Extent> m_extents;
  std::uint64_t m_total = 0;
  std::size_t m_extent = 0;
  std::uint64_t m_inExtent = 0;
  std::uint64_t m_delivered = 0;
};

class CPlainOrCdxaReader final : public IContainerReader {
 public:
  static constexpr std::size_t kSectorSize = 2352;
  static constexpr std::size_t kSectorUserData = 2324;
  static constexpr int kMaxSkippedSectors = 300;

  // 0x8004138D for an empty stream; 0x80041399 for a CD-XA file whose first
  // sector has no sync pattern.
  HRESULT Open(IKdvdByteStream* stream);
  std::int64_t Read(std::uint8_t* buffer, std::size_t bytes) override;
  HRESULT Rewind() override;
  int Percent() override;
  void Close() override { m_stream.reset(); }
  bool IsCdxa() const override { return m_cdxa; }

 private:
  bool NextSector();
  ByteStreamPtr m_stream;
  std::uint64_t m_size = 0;
  std::uint64_t m_pos = 0;
  bool m_cdxa = false;
  std::vector<std::uint8_t> m_sector;
  std::size_t m_sectorUsed = 0;
  std::size_t m_sectorHave = 0;
};

class CFileListReader final : public IContainerReader {
 public:
  // `names` holds `count` NUL-separated paths.
  HRESULT Open(const char* names, int count);
  std::int64_t Read(std::uint8_t* buffer, std::size_t bytes) override;
  HRESULT Rewind() override;
  int Percent() override;
  void Close() override { m_stream.reset(); }

 private:
  HRESULT OpenFile(std::size_t index);
  std::vector<std::string> m_paths;
  std::vector<std::uint64_t> m_sizes;
  std::uint64_t m_total = 0;
  std::uint64_t m_done = 0;
  std::size_t m_current = 0;
  ByteStreamPtr m_stream;
};

}  // namespace kdvdrec
