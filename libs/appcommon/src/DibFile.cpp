/*
 * Turns picture files into DIBs and resizes DIBs, in both cases by way of an image buffer with an
 * optional palette. The reader brings other data types to 24 bits before the conversion. Callers
 * own the resulting handle and release it with free.
 */
#include "appcommon/DibFile.h"
#include "appcommon/AppText.h"

#include <cstdlib>

#include "k32Base/k32Base.h"
#include "k32Base/k32Palette.h"
#include "k32Cvt/k32Cvt.h"
#include "k32File/k32File.h"
#include "platform/ui/Dib.h"
#include "platform/ui/MessageBox.h"
#include "vmbBuf/vmbBuf.h"

namespace {

constexpr DWORD kType32 = 1;
constexpr DWORD kType24 = 2;
constexpr int kOutOfMemoryText = 1001;
constexpr int kMaxDibColours = 256;

int AlwaysContinue(int, void*) { return 1; }

}  // namespace

// Answers 0 for success, 1 when the file cannot be read, 2 when no DIB can be made and 3 when the
// type conversion fails. *dib is set only on success.
int ReadImageFileToDib(const char* path, HGLOBAL* dib) {
  if (!path || !dib) return 1;
  HGLOBAL fileData = kfFileGetFileData(path, nullptr);
  if (!fileData) return 1;
  HPALETTE palette = nullptr;
  DWORD type = 0;
  int status = 0;
  int result = 0;
  HBUF32 buffer = gfnReadFileToBuffer(fileData, &palette, &type, &status, AlwaysContinue, 0);
  if (!buffer) {
    result = 1;
  } else if (type != kType32 && type != kType24 &&
             !gfnConvertDataType(&buffer, &palette, type, kType24)) {
    appcommon::ShowCommonText(nullptr, kOutOfMemoryText);
    result = 3;
  } else {
    HGLOBAL made = nullptr;
    if (cvt32BufToDIBEx(buffer, &made, palette, 0, kMaxDibColours) && made) {
      *dib = made;
    } else {
      result = 2;
    }
  }
  // Every outcome after the file data was obtained passes here, so each piece is freed once.
  if (buffer) buf32Free(buffer);
  if (palette) pal32Delete(palette);
  k32FileFreeFileData(fileData);
  return result;
}

int ReadImageFileToPackedDib(const char* path, std::vector<uint8_t>& dib) {
  HGLOBAL made = nullptr;
  int result = ReadImageFileToDib(path, &made);
  // A failed copy counts as 2 as well.
  if (result == 0 && !platform::ui::CopyPackedDib(made, dib)) result = 2;
  std::free(made);
  return result;
}

BOOL ResampleDib(HGLOBAL* dib, int width, int height) {
  if (!dib || !*dib) return FALSE;
  HBUF32 buffer = nullptr;
  HPALETTE palette = nullptr;
  DWORD type = 0;
  const BOOL converted = cvt32DIBToBuf(*dib, &buffer, &palette, &type, 0);
  // The old DIB is given up before resampling, so on failure, even for a width of 0, the caller is
  // left with null and not the original.
  std::free(*dib);
  *dib = nullptr;
  BOOL ok = FALSE;
  if (converted && buffer && width > 0 && height > 0 &&
      gfnResampleImage(&buffer, &palette, type, width, height, GFN_RESAMPLE_AREA)) {
    ok = cvt32BufToDIB(buffer, dib, palette) && *dib;
  }
  if (buffer) buf32Free(buffer);
  if (palette) pal32Delete(palette);
  if (!ok) *dib = nullptr;
  return ok;
}
