/*
 * Turns a GIF on disk into a 24-bit buffer and, on request, an 8-bit mask of its transparent
 * pixels. The constructor stores the path and has _fnReadGII fill the info records; slot 4 of
 * m_info is the flag without which fnReadFrameImage refuses to run. fnReadFrameImage opens the
 * file again, converts the indexed picture and builds the mask from the same indexes. The object
 * keeps neither result, so the caller must free both.
 */
#include "Bufwrap/CGifImageFile.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "Bufwrap/CBuf.h"
#include "KSSGifsa/KSSGifsa.h"
#include "k32Base/k32Palette.h"
#include "k32Cvt/k32Cvt.h"
#include "platform/TextCodec.h"

namespace {

constexpr long kEFail = static_cast<long>(0x80004005u);
constexpr DWORD kInfoRecordSize = 20;
constexpr DWORD kFrameRecordSize = 12;

bool HasGifExtension(const char* path) {
  const std::string_view p(path);
  return p.size() >= 4 && platform::EqualsNoCaseAscii(p.substr(p.size() - 4), ".gif");
}

// The transparent index of the first image, -1 when it names none.
int TransparentIndex(const char* path) {
  // Zeroed first, so the copy below, one byte short of the array, stays terminated.
  FORMATIOPARAM param{};
  std::strncpy(param.szPath, path, sizeof(param.szPath) - 1);
  if (GifAction(GIFACTION_INFO, nullptr, nullptr, &param, nullptr) <= 0) return -1;
  if (auto* info = static_cast<IMAGEFILEINFO*>(param.hFileInfo)) {
    if (info->hPalette) pal32Delete(info->hPalette);
    std::free(info);
  }
  return param.bTransparent ? static_cast<int>(param.nTransparent) : -1;
}

}  // namespace

CGifImageFile::CGifImageFile(const char* path) {
  if (!path || !HasGifExtension(path) || std::strlen(path) >= sizeof(m_szPath)) return;
  std::strcpy(m_szPath, path);
  _fnReadGII();
}

long CGifImageFile::_fnReadGII() {
  // Clearing before the query leaves slot 4 at zero if GifGetInfo fails.
  std::memset(m_info, 0, sizeof(m_info));
  std::memset(m_frame, 0, sizeof(m_frame));
  m_info[0] = kInfoRecordSize;
  m_frame[0] = kFrameRecordSize;
  if (GifGetInfo(m_szPath, &m_info[1], &m_info[2], &m_info[3]) != 1) return kEFail;
  m_info[4] = 1;
  return 0;
}

long CGifImageFile::fnReadFrameImage(int frame, void** image, void** mask) {
  (void)frame;
  if (!m_info[4] || !image) return kEFail;
  HBUF32 indexed = nullptr;
  HPALETTE palette = nullptr;
  DWORD type = 0;
  if (GifReadFile(m_szPath, &indexed, &palette, &type, nullptr) != 1) return kEFail;
  // Owns the indexed buffer from here on, so each return below frees it.
  CBuf source(indexed);
  HBUF32 rgb = nullptr;
  const BOOL converted = cvt32BufType(2, nullptr, type, IMGTYPE_RGB24, indexed, &rgb, nullptr,
                                      palette, 0, 0, 0);
  if (palette) pal32Delete(palette);
  if (!converted || !rgb) return kEFail;

  if (mask) {
    *mask = nullptr;
    const int transparent = TransparentIndex(m_szPath);
    int w = 0, h = 0;
    BUFINFO info{};
    if (transparent >= 0 && source.GetWHU(&w, &h, nullptr) && source.GetInfo(&info)) {
      std::vector<BYTE> indexes(size_t(h) * size_t(info.bytesPerLine));
      std::vector<BYTE> opacity(size_t(w) * size_t(h));
      if (source.GetMem(0, 0, w, h, indexes.data())) {
        for (int y = 0; y < h; ++y) {
          const BYTE* row = indexes.data() + size_t(y) * info.bytesPerLine;
          for (int x = 0; x < w; ++x) {
            // One-bit rows hold the leftmost pixel in the top bit: x = 10 is bit 5 of byte 1.
            const int index = info.bitsPerPixel == 1 ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x];
            opacity[size_t(y) * size_t(w) + size_t(x)] = index == transparent ? 0 : 255;
          }
        }
        CBuf made;
        if (made.Alloc(8, w, h) && made.MergeMem(0, 0, opacity.data(), w, h)) {
          *mask = made.GetBuffer();
          // Detaches the handle, or the destructor would free the mask just handed out.
          made = nullptr;
        } else {
          made.Free();
        }
      }
    }
  }
  *image = rgb;
  return 0;
}
