/*
 * Feeds the image to the drive buffer sector by sector and keeps the count. Zeros, memory blocks,
 * files and streams all end in WriteSector, the one place that counts, reports running progress
 * and accepts a cancel. Files and streams are padded with zeros to whole sectors, and Finish
 * compares the count with the total given at construction.
 */
#include "kdvdrec/image/KudfDriveWriter.h"

#include <cstring>
#include <vector>

#include "kdvdrec/image/KFile.h"
#include "kdvdrec/image/RecLog.h"

namespace kdvdrec {

namespace {
constexpr std::uint32_t kProgressEvery = 64;
// Files are read in pieces of this many sectors and written sector by sector.
constexpr std::uint32_t kReadSectors = 128;
}  // namespace

CKudfDriveWriter::CKudfDriveWriter(IKdvdProgress* progress, CDriveSectorBuffer& buffer, std::uint32_t totalBlocks)
    : m_progress(progress), m_buffer(buffer), m_total(totalBlocks) {
  Begin();
}

HRESULT CKudfDriveWriter::Begin() {
  if (m_progress) m_progress->Stage(kStageImageWriter);
  return S_OK;
}

HRESULT CKudfDriveWriter::WriteSector(const std::uint8_t* sector) {
  const HRESULT hr = m_buffer.WriteSectors(sector, 1);
  if (FAILED(hr)) return hr;
  ++m_written;
  if (m_progress && m_written % kProgressEvery == 0) {
    int cancel = 0;
    // 64-bit arithmetic keeps the product from wrapping; 1024 of 4096 sectors gives 25, and a zero
    // total shows as 100.
    const int percent = m_total ? static_cast<int>(std::uint64_t{m_written} * 100 / m_total) : 100;
    m_progress->Progress(percent, &cancel);
    if (cancel) return KDVD_E_ABORT;
  }
  return S_OK;
}

HRESULT CKudfDriveWriter::WriteZeros(std::uint32_t count) {
  static const std::uint8_t zero[kSectorBytes] = {};
  for (std::uint32_t i = 0; i < count; ++i) {
    const HRESULT hr = WriteSector(zero);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CKudfDriveWriter::WriteBlocks(const std::uint8_t* data, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const HRESULT hr = WriteSector(data + std::size_t{i} * kSectorBytes);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CKudfDriveWriter::CopyFile(CKFile& file, std::uint32_t* blocks) {
  std::vector<std::uint8_t> piece(std::size_t{kReadSectors} * kSectorBytes);
  std::uint32_t written = 0;
  HRESULT hr = S_OK;
  for (;;) {
    const std::uint32_t got = file.Read(piece.data(), static_cast<std::uint32_t>(piece.size()));
    if (FAILED(file.LastResult())) {
      hr = file.LastResult();
      break;
    }
    if (got == 0) break;
    const std::uint32_t sectors = (got + kSectorBytes - 1) / kSectorBytes;
    // The last piece is padded: with 2048-byte sectors, 5000 bytes take 3 sectors and 1144 zero
    // bytes follow.
    std::memset(piece.data() + got, 0, std::size_t{sectors} * kSectorBytes - got);
    hr = WriteBlocks(piece.data(), sectors);
    if (FAILED(hr)) break;
    written += sectors;
    // CKFile::Read succeeds with a short count just at the end of the file, so no further read is
    // needed.
    if (got < piece.size()) break;
  }
  // After a failure this leaves out the piece that broke off, though some of its sectors may be in
  // m_written.
  if (blocks) *blocks = written;
  return hr;
}

HRESULT CKudfDriveWriter::WriteFileW(const std::u16string& path, std::uint32_t* blocks) {
  CKFile file;
  if (blocks) *blocks = 0;
  const HRESULT hr = file.OpenW(path);
  return FAILED(hr) ? hr : CopyFile(file, blocks);
}

HRESULT CKudfDriveWriter::WriteFileA(const std::string& path, std::uint32_t* blocks) {
  CKFile file;
  if (blocks) *blocks = 0;
  const HRESULT hr = file.OpenA(path);
  return FAILED(hr) ? hr : CopyFile(file, blocks);
}

HRESULT CKudfDriveWriter::WriteStream(CChunkStream& stream, std::uint32_t* blocks) {
  std::uint8_t sector[kSectorBytes];
  std::uint32_t written = 0;
  // Rewinding lets the same stream be written more than once, as the build does for an IFO and its
  // BUP.
  stream.SetPosition(0);
  HRESULT hr = S_OK;
  for (;;) {
    const std::size_t got = stream.Read(sector, kSectorBytes);
    if (got == 0) break;
    std::memset(sector + got, 0, kSectorBytes - got);
    hr = WriteSector(sector);
    if (FAILED(hr)) break;
    ++written;
  }
  if (blocks) *blocks = written;
  return hr;
}

HRESULT CKudfDriveWriter::Finish() {
  // A count that is off means the plan and the written data disagree, so success is withheld even
  // if every write succeeded.
  if (m_written == m_total) {
    if (m_progress) m_progress->Progress(100, nullptr);
    return S_OK;
  }
  RecLog().Print("*Err in CKudfDriveWriter: m_nBlock(%d) does not match m_nTotalBlocks(%d)\n",
                 static_cast<int>(m_written), static_cast<int>(m_total));
  return KDVD_E_SEQUENCE;
}

}  // namespace kdvdrec
