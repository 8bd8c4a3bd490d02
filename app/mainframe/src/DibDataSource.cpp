/*
 * Turns an image file into clipboard data, and clipboard data into a BMP file. OnRenderGlobalData
 * decodes the file at m_path into a buffer and copies it out as a packed DIB. DibToBmpFile takes
 * such bytes and puts a file header in front. Both take from PackedDibLength the number of bytes
 * that belong to the DIB.
 */
#include "mainframe/DibDataSource.h"

#include <cstdlib>

#include "k32Base/k32Base.h"
#include "k32Base/k32Palette.h"
#include "k32Cvt/k32Cvt.h"
#include "k32File/k32File.h"
#include "platform/ByteOrder.h"
#include "platform/ui/Dib.h"
#include "vmbBuf/vmbBuf.h"

namespace {
// Reading for the clipboard is never interrupted.
int NeverInterrupt(int, void*) { return 1; }

constexpr size_t kBmpFileHeader = 14;
constexpr size_t kDibHeaderSize = 40;
}  // namespace

BOOL CDibDataSource::OnRenderGlobalData(UINT format, std::vector<uint8_t>& out) const {
  out.clear();
  if (format != CF_DIB || m_path.empty()) return FALSE;
  HGLOBAL fileData = kfFileGetFileData(m_path.c_str(), nullptr);
  if (!fileData) return FALSE;
  HPALETTE palette = nullptr;
  int status = 0;
  HBUF32 buffer = gfnReadFileToBuffer(fileData, &palette, nullptr, &status, NeverInterrupt, 0);
  HGLOBAL dib = nullptr;
  // The result is tested only after the buffer, palette and file data are released, so a failed
  // conversion frees them too.
  const BOOL made = buffer && cvt32BufToDIB(buffer, &dib, palette) && dib;
  if (buffer) buf32Free(buffer);
  if (palette) pal32Delete(palette);
  k32FileFreeFileData(fileData);
  if (!made) return FALSE;
  size_t length = 0;
  const auto* bytes = static_cast<const uint8_t*>(dib);
  if (platform::ui::PackedDibLength(bytes, length)) out.assign(bytes, bytes + length);
  std::free(dib);
  return out.empty() ? FALSE : TRUE;
}

std::vector<uint8_t> DibToBmpFile(const std::vector<uint8_t>& dib) {
  size_t length = 0;
  if (dib.size() < kDibHeaderSize || !platform::ui::PackedDibLength(dib.data(), length) || length > dib.size())
    return {};
  // The pixels follow the header, its colour masks and its colour table.
  platform::ui::DibInfo info;
  if (!platform::ui::ParseDibHeader(std::span(dib.data(), length), info)) return {};
  std::vector<uint8_t> file(kBmpFileHeader + length);
  file[0] = 'B';
  file[1] = 'M';
  platform::StoreLE32(&file[2], static_cast<uint32_t>(file.size()));
  // Offset of the pixels from the start of the file: with a 40-byte header and no masks or table,
  // 14 + 40 = 54.
  platform::StoreLE32(&file[10], static_cast<uint32_t>(kBmpFileHeader + info.bitsOffset));
  std::copy(dib.begin(), dib.begin() + static_cast<std::ptrdiff_t>(length), file.begin() + kBmpFileHeader);
  return file;
}
