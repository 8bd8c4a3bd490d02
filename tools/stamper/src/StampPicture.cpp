/*
 * Turns an image file into a packed 24-bit DIB that a stamp can be burned into, and writes that
 * DIB back to a file. Load goes from file data to buffer to DIB and remembers the source's data
 * type, format id, quality and metadata. Save takes the same road backwards and depends on those
 * remembered values, so it follows a successful Load.
 */
#include "stamper/StampPicture.h"

#include <cstdlib>
#include <memory>

#include "VmbExif/VmbExif.h"
#include "k32Base/OwnedHandles.h"
#include "k32Cvt/k32Cvt.h"
#include "k32File/OwnedFileData.h"
#include "exifcarry/ExifCarry.h"
#include "platform/TextCodec.h"
#include "platform/ui/Dib.h"
#include "vmbBuf/vmbBuf.h"

namespace stamper {

namespace {

// Image types the stamp works on: 24-bit colour; others are converted to it
// and back. 1-bit, 48-bit, and the two high types are refused.
constexpr DWORD kTypeColour24 = 2;
bool RefusedType(DWORD type) { return type == 1 || type == 4096 || type == 8192 || type == 16384; }

}  // namespace

PictureError CStampPicture::Load(const std::string& path) {
  // Emptied first, so that a Load failing before the copy leaves no earlier picture behind; Save
  // answers kNotWritten for an empty DIB.
  m_dib.clear();
  char name[16] = {};
  k32file::OwnedFileData data(kfFileGetFileData(path.c_str(), name));
  if (!data) return PictureError::kNoFileData;
  m_extension = platform::AsciiLower(name);
  if (m_extension == "kfo" || m_extension == "tpx" || m_extension == "kpx" || m_extension == "tpl")
    return PictureError::kRefusedKind;
  m_formatId = k32FileGetFormatID(name, 0);
  k32base::OwnedPalette palette;
  DWORD type = 0;
  int status = 0;
  k32base::OwnedBuffer buffer(gfnReadFileToBuffer(data.get(), &palette.handle, &type, &status, nullptr, 0));
  if (!buffer) return PictureError::kNotRead;
  if (RefusedType(type)) return PictureError::kRefusedKind;
  m_dataType = type;
  if (type != kTypeColour24) {
    // The conversion takes the handle by address, so the owner lets go first and adopts the result
    // afterwards. On failure nothing owns raw, hence the free by hand.
    HBUF32 raw = buffer.release();
    if (!gfnConvertDataType(&raw, &palette.handle, type, kTypeColour24)) {
      buf32Free(raw);
      return PictureError::kNotConverted;
    }
    buffer.reset(raw);
  }
  HGLOBAL dib = nullptr;
  if (!cvt32BufToDIB(buffer.get(), &dib, palette.handle) || !dib) return PictureError::kNotConverted;
  const bool copied = platform::ui::CopyPackedDib(dib, m_dib);
  // Freed before the result is tested, so that both outcomes release it.
  std::free(dib);
  if (!copied) return PictureError::kNotConverted;
  // Read now because Save may write over this same path.
  m_exif = metadata::ReadMetadataSegments(path);
  m_quality = kfFileGetJpegQuality(path.c_str());
  return PictureError::kNone;
}

PictureError CStampPicture::Save(const std::string& path) const {
  if (m_dib.empty()) return PictureError::kNotWritten;
  k32base::OwnedPalette palette;
  DWORD type = 0;
  HBUF32 raw = nullptr;
  if (!k32cvt::DibToBuf(m_dib, &raw, &palette.handle, &type) || !raw) return PictureError::kNotConverted;
  k32base::OwnedBuffer buffer(raw);
  if (m_dataType != 0 && type != m_dataType) {
    raw = buffer.release();
    if (!gfnConvertDataType(&raw, &palette.handle, type, m_dataType)) {
      buf32Free(raw);
      return PictureError::kNotConverted;
    }
    buffer.reset(raw);
    // The writer is told the type separately, so it must match the converted buffer.
    type = m_dataType;
  }
  // A JPEG photo keeps its own quality; others are written at the stamp's.
  const KFJPEGOPTIONS jpeg{m_quality > 0 ? m_quality : kStampJpegQuality, kStampJpegSample, 1};
  // The writer replaces the target only by a whole file.
  if (kfFileWriteBufferJpeg(path.c_str(), m_formatId, buffer.get(), palette.handle, type, 0, 0, &jpeg, nullptr,
                            nullptr) != KF_OK)
    return PictureError::kNotWritten;
  if (!m_exif.empty()) metadata::CarryMetadata(path, m_exif);
  return PictureError::kNone;
}

}  // namespace stamper
