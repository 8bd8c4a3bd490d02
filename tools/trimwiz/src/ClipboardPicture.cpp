/*
 * Moves pictures between the clipboard's packed DIB and k32 buffers, with the resolution carried
 * along in pixels per metre. Reading yields a 24-bit RGB buffer that the caller must free; writing
 * builds a DIB and stamps the resolution into its header. Both refuse data shorter than the
 * 40-byte info header, so the fixed offsets stay inside it.
 */
#include "trimwiz/ClipboardPicture.h"

#include <cstring>
#include <vector>

#include <wx/gdicmn.h>

#include "BufferImage.h"
#include "k32Base/k32Palette.h"
#include "k32Cvt/k32Cvt.h"
#include "platform/ui/Clipboard.h"

namespace trimwiz {
namespace {

// The pixels-per-metre fields of a packed DIB's info header.
constexpr size_t kXPelsPerMeter = 24;
constexpr size_t kYPelsPerMeter = 28;
constexpr size_t kInfoHeaderSize = 40;

int32_t ReadInt(const std::vector<uint8_t>& dib, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, dib.data() + at, sizeof v);
  return v;
}

void WriteInt(std::vector<uint8_t>& dib, size_t at, int32_t v) { std::memcpy(dib.data() + at, &v, sizeof v); }

}  // namespace

bool ReadClipboardPicture(HBUF32* picture, int* pixelsPerMetreX, int* pixelsPerMetreY) {
  *picture = nullptr;
  std::vector<uint8_t> dib;
  if (!platform::ui::GetClipboardDib(dib) || dib.size() < kInfoHeaderSize) return false;
  int x = ReadInt(dib, kXPelsPerMeter);
  int y = ReadInt(dib, kYPelsPerMeter);
  if (x == 0 && y == 0) {
    const wxSize dpi = wxGetDisplayPPI();
    // Dots per inch become pixels per metre in whole numbers: 96 * 10000 / 254 gives 3779.
    x = dpi.x * 10000 / 254;
    y = dpi.y * 10000 / 254;
  }
  HBUF32 buffer = nullptr;
  HPALETTE palette = nullptr;
  DWORD type = 0;
  if (!k32cvt::DibToBuf(dib, &buffer, &palette, &type)) return false;
  HBUF32 converted = buffer;
  if (type != IMGTYPE_RGB24) {
    converted = nullptr;
    const BOOL ok = cvt32BufType(2, nullptr, type, IMGTYPE_RGB24, buffer, &converted, nullptr, palette, 0, 0, 0);
    // The unconverted buffer goes whether or not the conversion worked; the palette has to live
    // until here because the conversion reads it.
    buf32Free(buffer);
    if (!ok) converted = nullptr;
  }
  if (palette) pal32Delete(palette);
  if (!converted) return false;
  *picture = converted;
  *pixelsPerMetreX = x;
  *pixelsPerMetreY = y;
  return true;
}

bool PutPictureOnClipboard(HBUF32 picture, int pixelsPerMetreX, int pixelsPerMetreY) {
  std::vector<uint8_t> dib;
  if (!BufferToDib(picture, dib) || dib.size() < kInfoHeaderSize) return false;
  WriteInt(dib, kXPelsPerMeter, pixelsPerMetreX);
  WriteInt(dib, kYPelsPerMeter, pixelsPerMetreY);
  return platform::ui::SetClipboardDib(dib);
}

}  // namespace trimwiz
