#pragma once
// Writes a counted run of sectors through the drive sector buffer and
// reports progress every 64 sectors; the count is checked at the end.

#include <cstdint>
#include <string>

#include "kdvdrec/image/DriveSectorBuffer.h"
#include "kdvdrec/media/KdvdProgress.h"
#include "kdvdrec/nav/ChunkStream.h"

namespace kdvdrec {

class CKudfDriveWriter {
public:
  // Announces the image writer stage to the sink (which may be null).
  CKudfDriveWriter(IKdvdProgress* progress, CDriveSectorBuffer& buffer, std::uint32_t totalBlocks);

  HRESULT Begin();
  HRESULT Seek(std::uint32_t sector) { return m_buffer.SetPosition(sector); }
  HRESULT WriteZeros(std::uint32_t count);
  HRESULT WriteBlocks(const std::uint8_t* data, std::uint32_t count);
  // Copies a file or stream, the last piece filled with zeros; `blocks` gets
  // the sectors written. A read error returns the file's error.
  HRESULT WriteFileW(const std::u16string& path, std::uint32_t* blocks);
  HRESULT WriteFileA(const std::string& path, std::uint32_t* blocks);
  HRESULT WriteStream(CChunkStream& stream, std::uint32_t* blocks);
  // 0x80041394 (logged) when the sectors written differ from the total.
  HRESULT Finish();

  std::uint32_t BlocksWritten() const { return m_written; }
  std::uint32_t TotalBlocks() const { return m_total; }

private:
  HRESULT WriteSector(const std::uint8_t* sector);
  HRESULT CopyFile(class CKFile& file, std::uint32_t* blocks);

  IKdvdProgress* m_progress;
  CDriveSectorBuffer& m_buffer;
  std::uint32_t m_total;
  std::uint32_t m_written = 0;
};

}  // namespace kdvdrec
