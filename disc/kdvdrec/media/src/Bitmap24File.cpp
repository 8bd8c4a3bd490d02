/*
 * Checks the headers of an uncompressed-style 24-bit BMP and hands out its rows in file order.
 * Open must succeed before ReadRow, which relies on the file position that Open and the previous
 * ReadRow left behind.
 */
#include "Bitmap24File.h"

#include "kdvdrec/media/KdvdResult.h"
#include "platform/ByteOrder.h"
#include "platform/RegularFile.h"

namespace kdvdrec {

HRESULT Bitmap24File::Open(const char* path) {
  m_file.reset(path ? platform::OpenRegularFileStream(path) : nullptr);
  m_width = m_height = 0;
  if (!m_file) return KDVD_E_FILENOTFOUND;
  std::uint8_t header[54];
  if (std::fread(header, 1, sizeof header, m_file.get()) != sizeof header) return KDVD_E_NOTBITMAP;
  if (header[0] != 'B' || header[1] != 'M' || platform::LoadLE32(header + 14) != 40) return KDVD_E_NOTBITMAP;
  if (platform::LoadLE16(header + 26) != 1 || platform::LoadLE16(header + 28) != 24) return KDVD_E_BITMAPFORMAT;
  m_width = static_cast<std::int32_t>(platform::LoadLE32(header + 18));
  m_height = static_cast<std::int32_t>(platform::LoadLE32(header + 22));
  // The pixel data start where the file header says (54 in the usual file).
  const std::uint32_t offset = platform::LoadLE32(header + 10);
  // An offset inside the 54 header bytes, such as 0, cannot be right, so the usual start is taken
  // instead.
  if (std::fseek(m_file.get(), offset >= sizeof header ? static_cast<long>(offset) : 54L, SEEK_SET) != 0)
    return KDVD_E_READ;
  return S_OK;
}

HRESULT Bitmap24File::ReadRow(std::uint8_t* row) {
  if (!m_file || m_width <= 0) return KDVD_E_READ;
  const std::size_t bytes = static_cast<std::size_t>(m_width) * 3;
  if (std::fread(row, 1, bytes, m_file.get()) != bytes) return KDVD_E_READ;
  // Rows are stored in multiples of 4 bytes: a width of 5 gives 15 bytes and 1 of padding, a width
  // of 4 gives 12 and none.
  const std::size_t pad = (4 - bytes % 4) % 4;
  if (pad && std::fseek(m_file.get(), static_cast<long>(pad), SEEK_CUR) != 0) return KDVD_E_READ;
  return S_OK;
}

}  // namespace kdvdrec
